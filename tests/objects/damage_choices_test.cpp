// Damage-state choices, markings, hung stores, render states, the engine
// test and the timed-effect runner.
#include <gtest/gtest.h>

#include <cstring>

#include "core/world/entity.h"
#include "flight/model/flight_records.h"
#include "core/resources/model_part_names.h"
#include "core/text/settings.h"
#include "core/base/timer.h"
#include "core/world/armament.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/damage_choices.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"
#include "tests/objects/model_fixture.h"

namespace {

// Each test gets its own aircraft, but the model states and hooks are global, so they are reset
// both before and after a test. Gear starts at retraction 0 because a retracted leg answers
// ChoiceSkip and would mask the damage choice.
struct Choices : ::testing::Test {
  objtest::SceneContext gx;
  AircraftEntity* aircraft = new AircraftEntity;
  void SetUp() override {
    ResetModelStates();
    ObjectHooks = {};
    aircraft->id = 0x01000007;
    for (float& r : aircraft->gearRetraction) r = 0;  // legs extended
  }
  void TearDown() override {
    ResetModelStates();
    ObjectHooks = {};
    // The hardpoint test points this at a local that is gone by now, so the pointer is dropped
    // before the delete.
    aircraft->armament = nullptr;
    delete aircraft;
  }
  AircraftModelState& State() { return *ModelStateOf(aircraft); }
  // Runs a part name through the classifier and then the shown test. The range check matters
  // because an ordinary part id also answers 1, so a misread name could pass as a shown marking.
  int Marking(const char* name) {
    ModelNode n{};
    n.partId = ClassifyPartName(name);
    EXPECT_GE(n.partId, MarkingFirst) << name;
    return IsMarkingShown(aircraft, &n);
  }
};

// A retracted leg is skipped in both shapes. An extended one is shown in exactly one of them,
// picked by its damage.
TEST_F(Choices, GearLegs) {
  aircraft->gearRetraction[0] = 100;  // leg 1
  EXPECT_EQ(ChooseGearNodeMain(aircraft, 1), ChoiceSkip);
  EXPECT_EQ(ChooseGearNodeDamage(aircraft, 1), ChoiceSkip);
  aircraft->gearRetraction[2] = 100;  // the fixed tail wheel still shows
  EXPECT_EQ(ChooseGearNodeMain(aircraft, 4), ChoiceShow);
  EXPECT_EQ(ChooseGearNodeMain(aircraft, 2), ChoiceSkip);
  aircraft->componentDamage[DamageLeftGear + 1] = 40;  // leg 0 moves to the damaged shape
  EXPECT_EQ(ChooseGearNodeMain(aircraft, 0), ChoiceHide);
  EXPECT_EQ(ChooseGearNodeDamage(aircraft, 0), ChoiceShow);
  // The limit of 40 is inclusive and nothing latches: at 39.9 the leg goes back to the main shape.
  aircraft->componentDamage[DamageLeftGear + 1] = 39.9f;
  EXPECT_EQ(ChooseGearNodeMain(aircraft, 0), ChoiceShow);
  EXPECT_EQ(ChooseGearNodeDamage(aircraft, 0), ChoiceHide);
}

// The squadron index counts from 0 and the names from 01, so index 2 matches US03. The country
// letters are not compared: index 0 shows US01 and GE01 alike. Kill marks add up, so a tally of 3
// shows marks 01 to 03 but not 04.
TEST_F(Choices, SquadronMarkingsAndKillMarks) {
  State().squadIndex = 2;
  EXPECT_EQ(Marking("mark_US03_Lft_Grp"), 1);
  EXPECT_EQ(Marking("Lftmark_US03_Rgt_Grp"), 1);
  EXPECT_EQ(Marking("Rgtmark_US03_Lft_Grp"), 1);
  EXPECT_EQ(Marking("mark_US01_Lft_Grp"), 0);
  EXPECT_EQ(Marking("mark_GE04_Rgt_Grp"), 0);
  State().squadIndex = 0;
  EXPECT_EQ(Marking("mark_US01_Rgt_Grp"), 1);
  EXPECT_EQ(Marking("mark_GE01_Lft_Grp"), 1);
  EXPECT_EQ(Marking("mark_US10_Rgt_Grp"), 0);
  State().killTally = 3;
  EXPECT_EQ(Marking("Kill01Lft_Grp"), 1);
  EXPECT_EQ(Marking("Kill03Rgt_Grp"), 1);
  EXPECT_EQ(Marking("Kill04Lft_Grp"), 0);
  State().killTally = 0;
  EXPECT_EQ(Marking("Kill01Rgt_Grp"), 0);
  State().killTally = 20;
  EXPECT_EQ(Marking("Kill20Lft_Grp"), 1);
  // No flight, no squadron marking; other parts are always "shown".
  State().squadIndex = -1;
  EXPECT_EQ(Marking("mark_US01_Lft_Grp"), 0);
  ModelNode plain{};
  plain.partId = 5;
  EXPECT_EQ(IsMarkingShown(aircraft, &plain), 1);
  // A shown marking moves to the damaged shape with the front fuselage.
  State().squadIndex = 0;
  ModelNode n{};
  n.partId = ClassifyPartName("mark_US01_Lft_Grp");
  EXPECT_EQ(ChooseMarkingNodeMain(aircraft, &n), ChoiceShow);
  EXPECT_EQ(ChooseMarkingNodeDamage(aircraft, &n), ChoiceHide);
  aircraft->componentDamage[DamageFrontFuselage] = 40;
  EXPECT_EQ(ChooseMarkingNodeMain(aircraft, &n), ChoiceHide);
  EXPECT_EQ(ChooseMarkingNodeDamage(aircraft, &n), ChoiceShow);
  n.partId = ClassifyPartName("mark_US02_Lft_Grp");
  // The squadron test comes before the damage test: US02 does not match index 0, so it is skipped
  // although the fuselage is at 40.
  EXPECT_EQ(ChooseMarkingNodeDamage(aircraft, &n), ChoiceSkip);
}

TEST_F(Choices, CentreFuselage) {
  aircraft->componentDamage[DamageAftFuselage] = 39.9f;
  EXPECT_EQ(ChooseCenterFuselageMain(aircraft), ChoiceShow);
  EXPECT_EQ(ChooseCenterFuselageDamage(aircraft), ChoiceHide);
  aircraft->componentDamage[DamageAftFuselage] = 40;
  EXPECT_EQ(ChooseCenterFuselageMain(aircraft), ChoiceHide);
  EXPECT_EQ(ChooseCenterFuselageDamage(aircraft), ChoiceShow);
}

TEST_F(Choices, HardpointOffsetsAndDistance) {
  float o[3];
  HardpointStoreOffset(71, o);
  EXPECT_FLOAT_EQ(o[1], 0.2f);
  EXPECT_FLOAT_EQ(o[2], -0.5f);
  HardpointStoreOffset(1, o);
  EXPECT_FLOAT_EQ(o[0], 0.01f);
  EXPECT_FLOAT_EQ(o[1], -0.21f);
  for (int kind : {5, 36, 73, 90, 102}) {
    HardpointStoreOffset(kind, o);
    EXPECT_EQ(o[0] + o[1] + o[2], 0.0f) << kind;
  }
  EXPECT_FLOAT_EQ(StoreDrawDistance(640), 450);
  // Three times the width gives only twice the distance, 900 and not 1350.
  EXPECT_FLOAT_EQ(StoreDrawDistance(1920), 900);
  // At 1.65 the translation is the table's offset: (0, 0.2, -0.5).
  const float saved = ObjectScale;
  ObjectScale = 1.65f;
  objtest::TestModel store;
  store.Node(196, -1, {1});
  StoreNode station{};
  station.partCode = 0x40093;
  station.kind = 71;
  station.count = 1;
  station.shape = store.Build();
  GunNode gun{};
  Armament armament{aircraft, 0, &gun, &station};
  aircraft->armament = &armament;
  Settings.Width = 640;
  // Static because a lambda used as a plain function pointer cannot capture a local.
  static float camera[3];
  ObjectHooks.cameraPosition = [](float out[3]) { std::memcpy(out, camera, sizeof camera); };
  camera[0] = 449.0f;
  GXPushIdentity();
  // The answer is ChoiceSkip whether or not the store is drawn, so only the draw count tells the
  // cases apart. Draws() has to start afresh at each read, as the later checks expect an empty
  // list.
  EXPECT_EQ(DrawStoreAtPivot(aircraft, 0x40093), ChoiceSkip);
  GXPopMatrix();
  EXPECT_EQ(objtest::SceneContext::Draws().size(), 1u);
  // Width 640 gives a limit of 450, and the limit itself is already too far: 449 draws, 450 does
  // not.
  camera[0] = 450.0f;
  EXPECT_EQ(DrawStoreAtPivot(aircraft, 0x40093), ChoiceSkip);
  EXPECT_TRUE(objtest::SceneContext::Draws().empty());
  // The pose the store is drawn at.
  GXPushIdentity();
  // Called directly, the store is drawn with the camera still at 450, so the distance test belongs
  // to DrawStoreAtPivot.
  DrawHardpointStore(&station);
  EXPECT_NEAR(GXCurrent->currentMatrix[3][1], 0.2, 1e-6);
  EXPECT_NEAR(GXCurrent->currentMatrix[3][2], -0.5, 1e-6);
  GXPopMatrix();
  EXPECT_EQ(objtest::SceneContext::Draws().size(), 1u);
  station.count = 0;  // an empty station draws nothing
  // Brings the camera back into range, leaving the zero count as the only reason for no draw.
  camera[0] = 0;
  EXPECT_EQ(DrawStoreAtPivot(aircraft, 0x40093), ChoiceSkip);
  EXPECT_TRUE(objtest::SceneContext::Draws().empty());
  ObjectScale = saved;
}

// Hours 7 and 15 both count as day. Outside them the post pointer stays null and the material
// stack is untouched. Inside, a material is pushed and the callback that undoes it is handed back
// through the pointer.
TEST_F(Choices, DaylightRenderStateOnlyFromSevenToFifteen) {
  GXMaterial* top = GXCurrent->materialTop;
  for (int hour : {6, 16}) {
    MissionClock.hours = hour;
    void* post = nullptr;
    PushDaylightRenderState(&post);
    EXPECT_EQ(post, nullptr) << hour;
    EXPECT_EQ(GXCurrent->materialTop, top) << hour;
  }
  for (int hour : {7, 15}) {
    MissionClock.hours = hour;
    void* post = nullptr;
    PushDaylightRenderState(&post);
    ASSERT_NE(post, nullptr) << hour;
    EXPECT_FLOAT_EQ(GXCurrent->materialTop->power, 10.5f);
    // The caller has to run this after drawing, or the pushed material stays on top of the stack.
    reinterpret_cast<PostDrawFn>(post)(nullptr, nullptr, 0);
    EXPECT_EQ(GXCurrent->materialTop, top);
  }
  MissionClock.hours = 12;
}

// With four engines, 0 and 1 depend on the left wing, 2 and 3 on the right. Damage of 80 lies
// between the two limits, so it stops the outer engine and spares the inner. A single engine
// depends on the front fuselage and fails at exactly 120.
TEST_F(Choices, EngineIntactLimits) {
  aircraft->engineCount = 4;
  aircraft->componentDamage[DamageLeftWing] = 80;
  EXPECT_EQ(IsEngineIntact(aircraft, 0), 0);  // outer, limit 75
  EXPECT_EQ(IsEngineIntact(aircraft, 1), 1);  // inner, limit 95
  aircraft->componentDamage[DamageLeftWing] = 0;
  aircraft->componentDamage[DamageRightWing] = 80;
  EXPECT_EQ(IsEngineIntact(aircraft, 3), 0);
  EXPECT_EQ(IsEngineIntact(aircraft, 2), 1);
  aircraft->engineCount = 1;
  aircraft->componentDamage[DamageFrontFuselage] = 119;
  EXPECT_EQ(IsEngineIntact(aircraft, 0), 1);
  aircraft->componentDamage[DamageFrontFuselage] = 120;
  EXPECT_EQ(IsEngineIntact(aircraft, 0), 0);
}

// Holds what the smoke hook records, since that lambda cannot capture. The list outlives a test,
// so it is cleared before use.
std::vector<float>& Highs() {
  static std::vector<float> h;
  return h;
}

// Effects run from the head of the list. The first has 0.05 s left and a step takes 0.1 s, so it
// still emits once while dropping to about -0.05. On the second run only the other effect emits,
// making three in all. The nodes are locals, so the runner must not free a spent one.
TEST_F(Choices, TimedEffectsRunUntilSpentAndStay) {
  Highs().clear();
  ObjectHooks.emitSmokeTrail = [](SimEntity*, int32_t, float, int, float, float high) { Highs().push_back(high); };
  TimedEffect second{nullptr, 0x20001, 5.0f, 150.0f, 1};
  TimedEffect first{&second, 0x20002, 0.05f, 50.0f, 1};
  aircraft->timedEffects = &first;
  FrameStep = 0.1f;
  RunTimedEffects(aircraft);
  EXPECT_EQ(Highs(), (std::vector<float>{100, 151}));
  EXPECT_LT(first.secondsLeft, 0);  // ran once more, stays in the list
  RunTimedEffects(aircraft);
  EXPECT_EQ(Highs().size(), 3u);
  EXPECT_EQ(aircraft->timedEffects, &first);
  // A burning part sets the state word.
  TimedEffect burn{nullptr, 0x20003, 1.0f, 70.0f, 4};
  aircraft->timedEffects = &burn;
  RunTimedEffects(aircraft);
  EXPECT_EQ(aircraft->stateWord, 1);
  // Detaches the list before its local nodes go out of scope, as the aircraft lives on until
  // TearDown.
  aircraft->timedEffects = nullptr;
}

}  // namespace

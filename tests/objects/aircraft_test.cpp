// The aircraft types' callbacks on the recording back end: node choices of
// every type in every pass from one synthetic model holding every node the
// callbacks name, the balanced render state of a whole draw, night dimming,
// the Bf 109 slats, the Spitfire's wing-flap mode, the bomb-bay frames and
// the flying bomb's engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/timer.h"
#include "core/resources/model_part_names.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/world_events.h"
#include "core/world/armament.h"
#include "flight/model/flight_records.h"
#include "objects/aircraft/aircraft_callbacks.h"
#include "objects/aircraft/aircraft_parts.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"
#include "tests/objects/model_fixture.h"

namespace {

// Every node name the callbacks of some type look at.
const char* const kNames[] = {
#define NAME_TEXT(n) #n,
    AIRCRAFT_PART_NAMES(NAME_TEXT)
#undef NAME_TEXT
};

struct Aircraft : ::testing::Test {
  objtest::SceneContext gx;
  EntityType type{};
  AircraftEntity* a = nullptr;
  float sun = 1.0f;
  static float* SunValue;
  static float Sun() { return *SunValue; }

  void SetUp() override {
    ResetModelStates();
    ObjectHooks = {};
    AircraftEffectHooks = {};
    ClearEntityCallbacks();
    RegisterAircraftCallbacks();
    ResetFighterAnimationState();
    GameTime = 0;
    FrameStep = 0;
    MissionClock.hours = 12;
    Settings.GermanMarkings = 1;
    Settings.EffectDetail = 3;
    Settings.Shadows = 0;
    SunValue = &sun;
    AircraftEffectHooks.sunIntensity = Sun;
  }
  void TearDown() override {
    if (a) {
      a->armament = nullptr;
      delete a;
    }
    ResetModelStates();
    ClearEntityCallbacks();
    ObjectHooks = {};
    AircraftEffectHooks = {};
  }
  // An aircraft of the subtype bound through the model binding, gear down,
  // pilot aboard under a closed canopy.
  void Make(int32_t subtype) {
    if (a) delete a;
    type.category = 0x1000;
    type.subtype = subtype;
    a = new AircraftEntity;
    a->type = &type;
    BindEntityModel(a, 0);
    a->id = 0x01000000u | uint32_t(subtype);
    for (float& r : a->gearRetraction) r = 0;
    a->gearLever = 1;
    a->pilotAboard = 1;
    a->canopyState = 1;
    a->engineCount = 1;
  }
  // The choice for a node of that name; a post-draw function is run at
  // once, so the render state stays balanced.
  int Choose(const char* name, int pass) {
    ModelNode n{};
    n.partId = ClassifyPartName(name);
    void* post = nullptr;
    const int r = a->chooseNode(&post, a, &n, pass);
    if (post) reinterpret_cast<PostDrawFn>(post)(a, &n, pass);
    return r;
  }
  float& Part(int c) { return a->componentDamage[c]; }
};
float* Aircraft::SunValue = nullptr;

struct Row {
  const char* node;
  int pass0, pass1, pass2;
};

void ExpectRows(Aircraft& t, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    SCOPED_TRACE(r.node);
    EXPECT_EQ(t.Choose(r.node, 0), r.pass0);
    EXPECT_EQ(t.Choose(r.node, 1), r.pass1);
    EXPECT_EQ(t.Choose(r.node, 2), r.pass2);
  }
}

constexpr int32_t P51 = 0x1000, P38 = 0x1001, P47 = 0x1002, BF109 = 0x1003, ME262 = 0x1004, FW190 = 0x1005,
                  B24 = 0x1006, AR234 = 0x1007, HE111 = 0x1008, JU88 = 0x1009, B17 = 0x100a, B26 = 0x100b,
                  SPITFIRE = 0x100c, C47 = 0x100e, V1 = 0x100f;
const int32_t kAllTypes[] = {P51, P38, P47, BF109, ME262, FW190, B24, AR234, HE111, JU88, B17, B26, SPITFIRE, C47, V1};

// Every type draws every pass of the synthetic model with its render state,
// matrices and lights balanced, by day and by night, intact and damaged.
TEST_F(Aircraft, EveryTypeDrawsEveryPassBalanced) {
  objtest::TestModel model;
  const int root = model.Node(PartModelRoot, -1, {1});
  for (const char* name : kNames) model.Node(ClassifyPartName(name), root, {1});
  model.Node(ClassifyPartName("WingLftDam"), root, {1});
  model.Node(ClassifyPartName("mark_US01_Lft_Grp"), root, {1});
  Shape* shape = model.Build();
  GXCurrent->caps[0] = GXCurrent->caps[1] = GXCurrent->caps[4] = 1;
  for (int32_t subtype : kAllTypes) {
    Make(subtype);
    a->model = shape;
    for (int night : {0, 1})
      for (float damage : {0.0f, 45.0f}) {
        SCOPED_TRACE(testing::Message() << std::hex << subtype << " night " << night << " damage " << damage);
        MissionClock.hours = night ? 22 : 12;
        for (float& d : a->componentDamage) d = damage;
        a->totalDamage = damage;
        a->engines[0].rpm = a->engines[1].rpm = 1500;
        const GXMaterial* top = GXCurrent->materialTop;
        const int matrices = GXCurrent->matrixStacks[GXStackModel].depth;
        const int lights = GXCurrent->lightStackDepth, states = GXCurrent->stateStackDepth;
        for (int pass : {0, 1, 2}) a->drawModel(a, pass);
        EXPECT_EQ(GXCurrent->materialTop, top);
        EXPECT_EQ(GXCurrent->matrixStacks[GXStackModel].depth, matrices);
        EXPECT_EQ(GXCurrent->lightStackDepth, lights);
        EXPECT_EQ(GXCurrent->stateStackDepth, states);
        EXPECT_FALSE(objtest::SceneContext::Draws().empty());
      }
    a->model = nullptr;
  }
}

// The pass dispatch of every type: the root is hidden in pass 2 and any
// other pass skips.
TEST_F(Aircraft, EveryTypeDispatchesItsPasses) {
  for (int32_t subtype : kAllTypes) {
    SCOPED_TRACE(testing::Message() << std::hex << subtype);
    Make(subtype);
    ASSERT_NE(a->chooseNode, nullptr);
    EXPECT_EQ(Choose("WingLft_Grp", 0), ChoiceShow);
    EXPECT_EQ(Choose("WingLft_Grp", 1), ChoiceHide);
    ModelNode root{};
    root.partId = PartModelRoot;
    void* post = nullptr;
    EXPECT_EQ(a->chooseNode(&post, a, &root, 2), ChoiceHide);
    EXPECT_EQ(a->chooseNode(&post, a, &root, 3), ChoiceSkip);
    EXPECT_EQ(Choose("WingLft_Grp", 4), ChoiceSkip);
  }
}

TEST_F(Aircraft, P51LaddersAndGear) {
  Make(P51);
  Part(DamageLeftWing) = 39.9f;
  ExpectRows(*this, {{"WingLft_Grp", 3, 2, 0}, {"WingTipLft_Grp", 3, 2, 0}});
  Part(DamageLeftWing) = 40;
  ExpectRows(*this, {{"WingLft_Grp", 2, 3, 0}});
  Part(DamageLeftWing) = 75;
  ExpectRows(*this, {{"WingLft_Grp", 2, 3, 0}, {"WingTipLft_Grp", 1, 1, 0}});
  Part(DamageLeftWing) = 95;
  ExpectRows(*this, {{"WingLft_Grp", 1, 1, 0}});
  Part(DamageFrontFuselage) = 0.5f;
  ExpectRows(*this, {{"FuseFntTop", 3, 2, 0}});
  Part(DamageFrontFuselage) = 1;
  ExpectRows(*this, {{"FuseFntTop", 2, 3, 0}});
  Part(DamageFrontFuselage) = 50;
  ExpectRows(*this, {{"FuseFntTop", 1, 1, 0}, {"EngineFntNsp", 1, 3, 0}});
  Part(DamageAftFuselage) = 100;  // never removed
  ExpectRows(*this, {{"FuseAft_Grp", 2, 3, 0}});
  Part(DamageFrontFuselage) = 30;
  Part(DamageFin) = 20;
  ExpectRows(*this, {{"Antenna_Grp", 2, 3, 0}, {"EngineFntNsp", 1, 2, 0}});
  Part(DamageFin) = 95;
  ExpectRows(*this, {{"Antenna_Grp", 1, 1, 0}});
  // Gear fully down: the open bay and the leg door are skipped, the closed
  // cover drawn.
  ExpectRows(*this, {{"GearMainBayLft", 1, 1, 0}, {"GearMainDoorLft01", 1, 1, 0}, {"GearMainBayLftCls", 0, 0, 0}});
  a->gearRetraction[0] = 93;
  ExpectRows(*this, {{"GearMainWheelLft", 1, 1, 0}, {"GearMainBayLft", 0, 0, 0}, {"GearMainBayLftCls", 1, 1, 0}});
  a->gearRetraction[0] = 92.9f;
  ExpectRows(*this, {{"GearMainWheelLft", 0, 0, 0}});
  // Damage-only parts wait for a total damage of 3.
  a->totalDamage = 2.9f;
  EXPECT_EQ(Choose("WingLftDam", 0), ChoiceSkip);
  a->totalDamage = 3;
  EXPECT_EQ(Choose("WingLftDam", 0), ChoiceInherit);
  // A gone canopy takes its frame along in every pass.
  a->canopyState = 2;
  ExpectRows(*this, {{"CanopyFrameMov", 1, 1, 0}, {"CanopyFrameMovRfl", 1, 1, 1}});
  a->canopyState = 1;
  ExpectRows(*this, {{"CanopyFrameMov", 0, 0, 0}, {"CanopyFrameMovRfl", 1, 1, 3}});
  a->pilotAboard = 0;
  ExpectRows(*this, {{"Pilot_Grp", 1, 1, 0}});
  // Hardpoint pivots ask the armament for their store in pass 0 only; a
  // pivot of another type is not the P-51's.
  ExpectRows(*this, {{"HpvtLft", 0, 0, 0}});
  Armament arm{a, 0, nullptr};
  a->armament = &arm;
  ExpectRows(*this, {{"HpvtLft", 1, 0, 0}, {"RpvtRgt03", 1, 0, 0}, {"HpvtCtr", 0, 0, 0}});
}

// Rows in which the fighters differ from the P-51, in an undamaged state
// with the main legs at 90 per cent and the flaps at 0.5 degrees.
TEST_F(Aircraft, FightersDifferWhereTheirRowsSay) {
  struct TypeRows {
    int32_t subtype;
    std::vector<Row> rows;
  };
  const std::vector<TypeRows> cases = {
      {P51, {{"GearMainWheelLft", 0, 0, 0}, {"FuseFntTop", 3, 2, 0}, {"GearTail_Grp", 3, 2, 0}, {"Target", 1, 1, 1}}},
      {P47, {{"GearMainWheelLft", 0, 0, 0}, {"FuseFntTop", 3, 2, 0}, {"GearMainBayLftCls", 0, 0, 0}}},
      {BF109,
       {{"GearMainWheelLft", 1, 1, 0}, {"FuseFntTop", 0, 0, 0}, {"EngineNsp", 1, 2, 0}, {"SlatLft_Grp", 1, 1, 0},
        {"GearTail_Grp", 3, 2, 0}, {"Antenna_Grp", 3, 2, 0}, {"EngineFntNsp", 0, 0, 0}}},
      {FW190, {{"GearMainWheelLft", 0, 0, 0}, {"WingRootLftGun02", 0, 0, 0}, {"EngineNsp", 1, 2, 0}}},
      {ME262,
       {{"GearMainWheelLft", 1, 1, 0}, {"Antenna_Grp", 0, 0, 0}, {"SlatLft01_Grp", 1, 1, 0}, {"SlatLft01", 3, 2, 0},
        {"GearNose_Grp", 3, 2, 0}, {"CanopyFrameAftRfl", 1, 1, 3}, {"Props_Grp", 0, 0, 0}}},
      {SPITFIRE, {{"EngineFntNsp", 1, 2, 0}, {"EngineAftNsp", 0, 0, 0}, {"CanopyFrameAftRfl", 1, 1, 3}}},
      {P38,
       {{"FuseFnt_Grp", 0, 0, 0}, {"FuseCtr_Grp", 3, 2, 0}, {"HstabCtr_Grp", 3, 2, 0}, {"FlapLft_Grp", 1, 1, 0},
        {"GearMainDoorLft", 1, 1, 0}, {"CanopyFrameFntRfl", 0, 0, 0}, {"PropGlareLft01_Grp", 1, 1, 0},
        {"CanopyMovingCtrRfl", 1, 1, 3}, {"Rudder_Grp", 3, 0, 0}, {"RudderRgt_Grp", 0, 2, 0}}},
  };
  for (const TypeRows& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.subtype);
    Make(c.subtype);
    a->gearRetraction[0] = a->gearRetraction[1] = 90;
    a->flapAngle = 0.5f;
    ExpectRows(*this, c.rows);
  }
}

TEST_F(Aircraft, P38BoomsAndFlaps) {
  Make(P38);
  Part(DamageLeftBoomAft) = 120;
  ExpectRows(*this, {{"FuseLftAft_Grp", 1, 1, 0},
                     {"FuseLftFnt_Grp", 2, 3, 0},
                     {"GearMainDoorLft01", 1, 1, 0},
                     {"GearMainBayLft02", 1, 1, 0},
                     {"HstabCtr_Grp", 1, 1, 0},
                     {"FuseRgtFnt_Grp", 3, 2, 0}});
  EXPECT_TRUE(IsHitZone6Or8Destroyed(a));
  a->flapAngle = 1;
  ExpectRows(*this, {{"FlapLft_Grp", 3, 2, 0}, {"FlapRgt02_Grp", 3, 2, 0}});
}

TEST_F(Aircraft, MarkingsAndLoadOuts) {
  Make(BF109);
  Settings.GermanMarkings = 0;
  ExpectRows(*this, {{"Me109_Swastika_Lft_Grp", 1, 1, 0}});
  Make(FW190);
  ExpectRows(*this, {{"Fw190_Swastika_Rgt_Grp", 1, 1, 0}});
  Settings.GermanMarkings = 1;
  ExpectRows(*this, {{"Fw190_Swastika_Rgt_Grp", 0, 0, 0}});
  Armament arm{a, 9, nullptr};
  a->armament = &arm;
  ExpectRows(*this, {{"WingRootLftGun02", 1, 1, 0}, {"WingRootRgtGun02", 1, 1, 0}});
  arm.loadOut = 7;
  ExpectRows(*this, {{"WingRootLftGun02", 0, 0, 0}});
}

TEST_F(Aircraft, NightDimmingRestoresLightZeroAtFullIntensity) {
  Make(P51);
  sun = 0.8f;
  GXLight start{};
  start.type = GXLightTypeAmbient;
  start.intensity = 0.5f;
  for (int hour : {7, 15, 6, 16}) {
    SCOPED_TRACE(hour);
    MissionClock.hours = hour;
    GXSetLight(0, &start);
    ModelNode n{};
    n.partId = ClassifyPartName("P51_S_Grp");
    void* post = nullptr;
    const GXMaterial* top = GXCurrent->materialTop;
    EXPECT_EQ(a->chooseNode(&post, a, &n, 0), ChoiceInherit);
    if (hour == 7 || hour == 15) {
      EXPECT_EQ(post, nullptr);
      EXPECT_EQ(GXCurrent->lights[0].light.intensity, 0.5f);
      continue;
    }
    ASSERT_NE(post, nullptr);
    EXPECT_FLOAT_EQ(GXCurrent->lights[0].light.intensity, 0.3f * 0.8f);
    EXPECT_EQ(GXCurrent->materialTop, top + 1);
    reinterpret_cast<PostDrawFn>(post)(a, &n, 0);
    EXPECT_EQ(GXCurrent->materialTop, top);
    EXPECT_EQ(GXCurrent->lights[0].light.type, GXLightTypeDirectional);
    EXPECT_FLOAT_EQ(GXCurrent->lights[0].light.intensity, 1.0f);
  }
}

TEST_F(Aircraft, Bf109SlatsFollowTheAngleOfAttack) {
  Make(BF109);
  FlightState state{};
  a->flightState = &state;
  ModelNode slat{};
  slat.partId = ClassifyPartName("SlatLft");
  FrameStep = 1.0f / 30.0f;
  state.alpha = 13.01f;
  for (int frame = 0; frame < 60; ++frame) {
    GameTime += FrameStep;
    GXPushMatrix();
    a->animateNode(a, &slat);
    GXPopMatrix();
  }
  EXPECT_NEAR(Bf109SlatTravel(), 0.16f, 1e-5f);
  // Out: the slat groups follow the wing ladder side by side.
  Part(DamageRightWing) = 40;
  ExpectRows(*this, {{"SlatRgt_Grp", 2, 3, 0}, {"SlatLft_Grp", 3, 2, 0}});
  state.alpha = 13.0f;
  for (int frame = 0; frame < 60; ++frame) a->animateNode(a, &slat);
  EXPECT_EQ(Bf109SlatTravel(), 0.0f);
  ExpectRows(*this, {{"SlatLft_Grp", 1, 1, 0}});
  // Without a flight state the slats keep going the way they went.
  a->flightState = nullptr;
  a->animateNode(a, &slat);
  EXPECT_EQ(Bf109SlatTravel(), 0.0f);
}

// The wing moves only while every condition of the gag holds.
TEST_F(Aircraft, SpitfireWingFlapConditions) {
  Make(SPITFIRE);
  a->engines[0].running = 0;
  GunNode gun{};
  gun.ammunition = 5;
  StoreNode bomb{};
  bomb.count = 1;
  Armament arm{a, 39, &gun, &bomb};
  a->armament = &arm;
  ModelNode wing{};
  wing.partId = ClassifyPartName("WingLft_Grp");
  GameTime = 1.0f;
  auto moved = [&] {
    GXPushIdentity();
    a->animateNode(a, &wing);
    bool m = false;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) m = m || std::fabs(GXCurrent->currentMatrix[r][c] - (r == c ? 1.0 : 0.0)) > 1e-6;
    GXPopMatrix();
    GameTime += 0.5f;
    return m;
  };
  EXPECT_FALSE(moved());  // switch off
  ToggleSpitfireWingFlap();
  ASSERT_TRUE(SpitfireWingFlapOn());
  EXPECT_TRUE(moved());
  gun.ammunition = 0;
  EXPECT_FALSE(moved());
  gun.ammunition = 10;
  EXPECT_FALSE(moved());
  gun.ammunition = 5;
  a->engines[0].running = 1;
  EXPECT_FALSE(moved());
  a->engines[0].running = 0;
  a->totalDamage = 1.5f;
  EXPECT_FALSE(moved());
  a->totalDamage = 1.0f;
  bomb.count = 0;
  EXPECT_FALSE(moved());
  bomb.count = 1;
  arm.loadOut = 38;
  EXPECT_FALSE(moved());
  arm.loadOut = 39;
  moved();  // the cycle ran past its last row while off: it starts again
  EXPECT_TRUE(moved());
}

TEST_F(Aircraft, BombersChooseGearBayAndDoorFrames) {
  Make(B24);
  struct Case {
    float closed;
    int drawnFrame;  // 0: none
    int bay;
  };
  for (const Case& c : {Case{85, 1, 0}, Case{100, 0, 1}, Case{5, 8, 0}, Case{80, 1, 0}, Case{79.9f, 2, 0}}) {
    SCOPED_TRACE(c.closed);
    ModelStateOf(a)->bombBayClosed = c.closed;
    for (int k = 1; k <= 8; ++k) {
      const std::string frame = "BombayDoors_Frame" + std::to_string(k);
      EXPECT_EQ(Choose(frame.c_str(), 0), k == c.drawnFrame ? ChoiceInherit : ChoiceSkip) << frame;
    }
    EXPECT_EQ(Choose("Bombay_Grp", 0), c.bay);
  }
  // Gear groups follow the lever, whatever the retraction; struts their
  // damage.
  Make(B17);
  a->gearLever = 0;
  ExpectRows(*this, {{"GearMainLft_Grp", 1, 1, 0}, {"GearTail_Grp", 1, 1, 0}});
  a->gearLever = 1;
  for (float& r : a->gearRetraction) r = 100;
  Part(DamageLeftGear) = 40;
  ExpectRows(*this, {{"GearMainLft_Grp", 0, 0, 0}, {"GearMainStrutLft_Grp", 2, 3, 0}});
  Make(HE111);
  Part(DamageFrontFuselage) = 40;
  ExpectRows(*this, {{"FuseFnt_Grp", 2, 3, 0}, {"Bombay_Grp", 0, 0, 0}});
  Part(DamageFrontFuselage) = 500;
  ExpectRows(*this, {{"FuseFnt_Grp", 2, 3, 0}});
  Make(C47);
  Part(DamageFin) = 40;
  ExpectRows(*this, {{"Vstab_Grp", 2, 3, 0}, {"RudderLft", 2, 3, 0}, {"RudderRgt", 2, 3, 0}});
  Make(JU88);
  ExpectRows(*this, {{"Bombay_Grp", 1, 1, 0}, {"PropGlareLft01", 1, 0, 0}, {"PropGlareLft02_Grp", 0, 1, 0}});
}

// The tail turret turns by the first gun of group 4: yaw, then pitch.
TEST_F(Aircraft, B17TailTurretFollowsItsGunner) {
  Make(B17);
  GunNode other{}, tail{};
  other.group = 0;
  other.next = &tail;
  tail.group = 4;
  tail.mountYaw = 0.5f;
  tail.mountPitch = 0.2f;
  Armament arm{a, 0, &other};
  a->armament = &arm;
  ModelNode n{};
  n.partId = ClassifyPartName("GunsTail_Grp");
  GXPushIdentity();
  a->animateNode(a, &n);
  GXMatrix turned;
  std::memcpy(turned, GXCurrent->currentMatrix, sizeof turned);
  GXPopMatrix();
  GXPushIdentity();
  GXRotateY(0.5f + 3.1415f);
  GXRotateX(0.2f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(turned[r][c], GXCurrent->currentMatrix[r][c], 1e-6) << r << c;
  GXPopMatrix();
  a->armament = nullptr;
  GXPushIdentity();
  a->animateNode(a, &n);  // no armament: the rest pose
  EXPECT_EQ(GXCurrent->currentMatrix[0][0], 1.0);
  GXPopMatrix();
}

TEST_F(Aircraft, FlyingBombWithoutItsEngine) {
  Make(V1);
  a->engines[0].running = 1;
  a->engines[0].rpm = 100;
  GXPushMatrix();
  GXTranslate(0, 0, 20);  // in front of the camera
  objtest::SceneContext::Draws();
  EXPECT_EQ(Choose("V1EngineExhaust01", 2), ChoiceSkip);
  EXPECT_FALSE(objtest::SceneContext::Draws().empty());  // the flame
  a->engines[0].damage = 100;
  ExpectRows(*this, {{"Jet_Grp", 1, 1, 0}, {"V1EngineExhaust01", 0, 0, 1}});
  EXPECT_TRUE(objtest::SceneContext::Draws().empty());
  GXPopMatrix();
  a->engines[0].damage = 40;
  ExpectRows(*this, {{"Jet_Grp", 2, 3, 0}});
}

std::vector<int> Sounds;
void RecordSound(int effect, SimEntity*, int, int) { Sounds.push_back(effect); }

// The Me 262's hinged canopy swings open by itself once the canopy is gone
// and shut again when it is closed, with its sounds at the first step.
TEST_F(Aircraft, Me262CanopySwingsByItself) {
  Make(ME262);
  Sounds.clear();
  WorldEventHooks.playEffect = RecordSound;
  ModelNode canopy{};
  canopy.partId = ClassifyPartName("CanopyMoving");
  FrameStep = 0.5f;
  a->canopyState = 2;
  a->canopyTravel = 0;
  for (int i = 0; i < 10; ++i) a->animateNode(a, &canopy);
  EXPECT_EQ(a->canopyTravel, 100.0f);
  EXPECT_EQ(Sounds, std::vector<int>{38});
  a->canopyState = 1;
  a->animateNode(a, &canopy);
  EXPECT_FLOAT_EQ(a->canopyTravel, 100.0f - 0.5f * 27.625f);
  for (int i = 0; i < 10; ++i) a->animateNode(a, &canopy);
  EXPECT_EQ(a->canopyTravel, 0.0f);
  EXPECT_EQ(Sounds, (std::vector<int>{38, 39}));
  WorldEventHooks.playEffect = nullptr;
}

// What casts a ground shadow: parts broken off and gear folded away cast
// none; engines and propeller effects never; the rest of the airframe does.
TEST_F(Aircraft, ShadowChoiceLeavesOutBrokenPartsAndFoldedGear) {
  Make(P51);
  auto shadow = [this](const char* name) {
    ModelNode n{};
    n.partId = ClassifyPartName(name);
    void* post = nullptr;
    const int r = AircraftShadowChoose(&post, a, &n);
    if (post) reinterpret_cast<PostDrawFn>(post)(a, &n, 4);
    return r;
  };
  struct Case {
    const char* node;
    int component;
    float damage;
    int choice;
  } cases[] = {
      {"WingLft_Grp", DamageLeftWing, 95, ChoiceShow},     {"WingLft_Grp", DamageLeftWing, 96, ChoiceSkip},
      {"WingRgt_Grp", DamageRightWing, 96, ChoiceSkip},    {"WingTipLft_Grp", DamageLeftWing, 76, ChoiceSkip},
      {"AileronLft", DamageLeftAileron, 96, ChoiceSkip},   {"HstabRgt_Grp", DamageRightTailplane, 96, ChoiceSkip},
      {"Vstab_Grp", DamageFin, 95, ChoiceShow},            {"Rudder_Grp", DamageRudder, 101, ChoiceSkip},
      {"FuseFntTop", DamageFrontFuselage, 41, ChoiceSkip}, {"FuseFnt_Grp", DamageFrontFuselage, 100, ChoiceShow},
      {"FuseCtr_Grp", DamageFrontFuselage, 0, ChoiceShow}, {"EngineFnt_Grp", DamageFrontFuselage, 0, ChoiceSkip},
      {"PropGlare_Grp", DamageFrontFuselage, 0, ChoiceSkip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " " + std::to_string(c.damage));
    for (float& d : a->componentDamage) d = 0;
    Part(c.component) = c.damage;
    EXPECT_EQ(shadow(c.node), c.choice);
  }
  for (float& d : a->componentDamage) d = 0;
  // Gear: down casts (inherit), folded all the way with the lever up not.
  EXPECT_EQ(shadow("GearMainLft_Grp"), ChoiceInherit);
  a->gearLever = 0;
  for (float& r : a->gearRetraction) r = 100;
  EXPECT_EQ(shadow("GearMainLft_Grp"), ChoiceSkip);
  EXPECT_EQ(shadow("GearMainRgt_Grp"), ChoiceSkip);
  for (float& r : a->gearRetraction) r = 60;  // still on their way up
  EXPECT_EQ(shadow("GearMainLft_Grp"), ChoiceInherit);
  EXPECT_EQ(shadow("GearMainRgt_Grp"), ChoiceInherit);
}

}  // namespace


// A node's kind comes from its model's table, found once per model: each
// node of the model gets its own name's kind, a model loaded anew at the
// same place gets the new names' kinds, and a node made by hand (outside a
// model's node array) is looked up by its id alone.
TEST(AircraftPartKinds, EachNodeOfAModelHasItsNamesKind) {
  const char* const first[] = {"WingLft_Grp", "Rudder_Grp", "NotAnAircraftPart", "GearTailWheel"};
  const char* const second[] = {"FlapRgt", "Cockpit", "WingLft_Grp", "PropEffect"};
  ModelNode nodes[4]{};
  Shape shape{};
  shape.nodes = nodes;
  shape.root = nodes;
  shape.nodeCount = 4;
  for (const auto* names : {first, second}) {
    for (int i = 0; i < 4; ++i) {
      nodes[i] = ModelNode{};
      nodes[i].partId = ClassifyPartName(names[i]);
      nodes[i].shape = &shape;
    }
    // Asked in another order than the nodes stand, and twice.
    for (int round = 0; round < 2; ++round)
      for (int i : {2, 0, 3, 1}) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(KindOfNode(&nodes[i]), KindOf(nodes[i].partId));
      }
  }
  EXPECT_EQ(KindOfNode(&nodes[0]), KFlapRgt);
  EXPECT_EQ(KindOfNode(&nodes[2]), KWingLft_Grp);
  ModelNode loose = nodes[1];
  EXPECT_EQ(KindOfNode(&loose), KCockpit);
  loose.partId = ClassifyPartName("Vstab_Grp");
  EXPECT_EQ(KindOfNode(&loose), KVstab_Grp);
  EXPECT_EQ(KindOfNode(nullptr), KNone);
}

// The node callbacks' aircraft: the entity itself for an aircraft and for a
// class made from one (which the exact type test does not match), nothing
// for other entities.
TEST(AircraftPartKinds, AircraftOfFindsEveryAircraftAndNothingElse) {
  struct Wreck : AircraftEntity {};
  AircraftEntity plane;
  Wreck wreck;
  SimEntity other;
  VehicleEntity vehicle;
  const struct {
    SimEntity* entity;
    AircraftEntity* expected;
  } cases[] = {{&plane, &plane}, {&wreck, &wreck}, {&other, nullptr}, {&vehicle, nullptr}, {nullptr, nullptr}};
  for (const auto& c : cases) EXPECT_EQ(AircraftOf(c.entity), c.expected);
}

// The cockpit tables, the eye point and the cockpit pass on the recording
// back end with hand-built cockpit models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "flight/model/flight_records.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/cockpit/cockpit.h"
#include "objects/render/model_tree.h"
#include "tests/objects/model_fixture.h"

namespace {

// The rows pin the switch between file sets: details 0 to 2 take the "lo" files and 3 and up the
// full ones, except that a bomber ignores the detail.
TEST(CockpitFiles, BySubtypeAndDetail) {
  struct Case {
    int32_t subtype;
    int detail;
    const char* cockpit;
    const char* damaged;
    // Expected as a plain number, so a renumbering of the family constants shows up here as well
    // as a wrong row.
    int32_t family;
  };
  const Case cases[] = {
      {SubtypeP51, 3, "P51cockpit.k7p", "damp51cockpit.k7p", 2},
      {SubtypeP51, 2, "P51cockpitlo.k7p", "damp51cockpitlo.k7p", 2},
      {SubtypeP38, 2, "P38cockpitlo.k7p", "damp38cockpitlo.k7p", 3},
      {SubtypeP38, 4, "P38cockpit.k7p", "damp38cockpit.k7p", 3},
      {SubtypeP47, 0, "P47cockpitlo.k7p", "damp47cockpitlo.k7p", 1},
      {SubtypeBF109, 3, "me109cockpit.k7p", "damme109cockpit.k7p", 5},
      {SubtypeME262, 1, "me262cockpitlo.k7p", "damme262cockpitlo.k7p", 4},
      {SubtypeFW190, 3, "FW190cockpit.k7p", "damfw190cockpit.k7p", 6},
      {SubtypeSPITFIRE, 2, "spitcockpitlo.k7p", "damspitcockpitlo.k7p", 7},
      // A bomber gets the full P-51 cockpit at any detail.
      {SubtypeB17, 0, "P51cockpit.k7p", "damp51cockpit.k7p", 2},
      {SubtypeB17, 4, "P51cockpit.k7p", "damp51cockpit.k7p", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.subtype) + " detail " + std::to_string(c.detail));
    // The last argument picks the model: 0 for the intact cockpit, 1 for the damaged one.
    EXPECT_STREQ(CockpitFileName(c.subtype, c.detail, 0), c.cockpit);
    EXPECT_STREQ(CockpitFileName(c.subtype, c.detail, 1), c.damaged);
    EXPECT_EQ(CockpitFilesFor(c.subtype).family, c.family);
  }
  // The Spitfire borrows the P-51's radio compass; the Fw 190 spells its rpm
  // gauge in capitals.
  EXPECT_STREQ(CockpitFilesFor(SubtypeSPITFIRE).insets[InsetRadioCompass], "P51RadioCompas.k7p");
  EXPECT_STREQ(CockpitFilesFor(SubtypeFW190).insets[InsetRpm], "FRPM.k7p");
  // A bomber without a cockpit of its own also takes its inset gauges from the P-51.
  EXPECT_STREQ(CockpitFilesFor(SubtypeB24).insets[InsetRpm], "P51Tach.k7p");
}

// Both ends count as day: 7 and 15 give the family's material, 6 and 16 the night one. The
// addresses are compared, so the function must return a reference to the stored material and not
// to a copy.
TEST(CockpitMaterial, DayFromSevenToFifteen) {
  for (int hour : {7, 12, 15}) EXPECT_EQ(&CockpitMaterialForHour(CockpitP51, hour), &FamilyData(CockpitP51).day) << hour;
  for (int hour : {0, 6, 16, 20}) EXPECT_EQ(&CockpitMaterialForHour(CockpitP51, hour), &CockpitNightMaterial) << hour;
  EXPECT_EQ(CockpitNightMaterial.ambient[0], 1.0f);
  EXPECT_EQ(CockpitNightMaterial.ambient[1], 0.0f);
}

// The eye point functions take no aircraft and work from PlayerEntity and Settings, so the fixture
// installs its own aircraft and keeps a copy of the settings, taken before any test changes them.
class EyePoint : public ::testing::Test {
 protected:
  EntityType type{};
  AircraftEntity* a = new AircraftEntity;
  SettingsBlock saved = Settings;
  void SetUp() override {
    a->type = &type;
    type.category = 0x1000;
    PlayerEntity = a;
  }
  // PlayerEntity is cleared before the delete so that the global never points at a freed aircraft.
  void TearDown() override {
    PlayerEntity = nullptr;
    delete a;
    Settings = saved;
  }
};

TEST_F(EyePoint, SeatSettingsAndLoadTermsBySubtype) {
  struct Case {
    int32_t subtype;
    // These point into the global Settings, so writing through them changes what CockpitEyeOffset
    // reads.
    float* seat[3];
    // The k values scale the loads (kx lateral, ky vertical, kz longitudinal); the d values are
    // added whatever the load.
    float kx, dx, dy, ky, kz, dz;
  };
  SettingsBlock& s = Settings;
  const Case cases[] = {
      {SubtypeP47, {&s.P47SeatXOffset, &s.P47SeatYOffset, &s.P47SeatZOffset}, 1 / 6.0f, 0.002f, 1.869f, 1 / 300.0f, 1 / 33.0f, -1.24f},
      {SubtypeP51, {&s.P51SeatXOffset, &s.P51SeatYOffset, &s.P51SeatZOffset}, 1 / 6.0f, -0.01632f, 1.0952f, 1 / 300.0f, 1 / 32.0f, -1.258f},
      {SubtypeP38, {&s.P38SeatXOffset, &s.P38SeatYOffset, &s.P38SeatZOffset}, 1 / 6.0f, 0, 1.2f, 1 / 300.0f, 1 / 33.0f, 0.66f},
      {SubtypeME262, {&s.ME262SeatXOffset, &s.ME262SeatYOffset, &s.ME262SeatZOffset}, 1 / 6.0f, 0.024f, 1.6f, 1 / 300.0f, 1 / 33.0f, -0.39f},
      {SubtypeBF109, {&s.ME109SeatXOffset, &s.ME109SeatYOffset, &s.ME109SeatZOffset}, 2 / 13.0f, 0.002f, 1.15f, 1 / 320.0f, 1 / 35.0f, -0.71f},
      {SubtypeFW190, {&s.FW190SeatXOffset, &s.FW190SeatYOffset, &s.FW190SeatZOffset}, 1 / 6.0f, 0.019f, 1.53f, 1 / 320.0f, 1 / 33.0f, -2.11f},
      {SubtypeSPITFIRE, {&s.SpitfireSeatXOffset, &s.SpitfireSeatYOffset, &s.SpitfireSeatZOffset}, 1 / 6.0f, -0.004f, 1.16f, 1 / 320.0f, 1 / 33.0f, -1.33f},
      // Any other type: the P-51 seat with a row of its own.
      {SubtypeB26, {&s.P51SeatXOffset, &s.P51SeatYOffset, &s.P51SeatZOffset}, 1 / 6.0f, 0, 1.31f, 1 / 320.0f, 1 / 33.0f, -1.38f},
  };
  a->lateralG = 0.6f;
  a->loadFactor = 4.0f;
  a->longitudinalG = -0.5f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    // Undoes the previous row's seat values and RealSize. The assignment overwrites Settings in
    // place, so the pointers in the table stay valid.
    Settings = saved;
    *c.seat[0] = 0.11f, *c.seat[1] = 0.22f, *c.seat[2] = 0.33f;
    type.subtype = c.subtype;
    float normal[3], real[3];
    Settings.RealSize = 0;
    CockpitEyeOffset(normal);
    // The setting named X feeds the third component, Z the first.
    EXPECT_NEAR(normal[0], 0.33f - c.kx * 0.6f + c.dx, 1e-5);
    // Only the load above 1 g lowers the eye: a factor of 4 counts as 3, and level flight adds
    // nothing.
    EXPECT_NEAR(normal[1], 0.22f + c.dy - 3.0f * c.ky, 1e-5);
    EXPECT_NEAR(normal[2], 0.11f + c.kz * -0.5f + c.dz, 1e-5);
    Settings.RealSize = 1;
    CockpitEyeOffset(real);
    // Real size scales the finished offset, seat setting and load terms included, not just one
    // part of it.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(real[i], normal[i] * 0.6060606f, 1e-6);
  }
}

TEST_F(EyePoint, TurnedIntoWorldAxes) {
  type.subtype = SubtypeP51;
  a->loadFactor = 1;
  float local[3], world[3];
  CockpitEyeOffset(local);
  GetCockpitEyePoint(world);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(world[i], local[i], 1e-6);  // level, heading north
  a->yaw = 3.14159265f;  // heading south: x and z change sign
  GetCockpitEyePoint(world);
  EXPECT_NEAR(world[0], -local[0], 1e-5);
  EXPECT_NEAR(world[1], local[1], 1e-5);
  EXPECT_NEAR(world[2], -local[2], 1e-5);
  // The turn keeps the length.
  a->yaw = 0.7f, a->pitch = 0.3f, a->roll = -1.1f;
  GetCockpitEyePoint(world);
  // With three angles at once the single components are awkward to predict, but a pure rotation
  // must keep the length, so a stray scale or a faulty matrix product would show.
  EXPECT_NEAR(std::hypot(world[0], world[1], world[2]), std::hypot(local[0], local[1], local[2]), 1e-5);
}

// What the pass calls beside the model: counted through the slots.
struct PassLog {
  int mode = 6;
  int sight = 0, targetWindow = 0, ambient = 0;
  // -1 means the inset hook has not run, since a call overwrites it with the subtype it was given.
  int32_t insetSubtype = -1;
  InsetGaugeFn insetFn = nullptr;
};
// The hook lambdas capture nothing, so they report through this global; SetUp resets it for each
// test.
PassLog Log;

// The aircraft's choice stand-in: damaged-only parts in the damage pass,
// the rest in the main pass, nothing translucent.
int ChooseByPass(void**, SimEntity*, ModelNode* node, int pass) {
  const bool damagedOnly = node->partId & PartClassDamagedOnly;
  if (pass == PassMain) return damagedOnly ? ChoiceSkip : ChoiceShow;
  // Hide must still let the walk reach the children: the root gets it here, yet its damaged-only
  // child has to be drawn in this pass.
  if (pass == PassDamaged) return damagedOnly ? ChoiceShow : ChoiceHide;
  return ChoiceSkip;
}

class CockpitPass : public ::testing::Test {
 protected:
  objtest::SceneContext gx;
  EntityType type{};
  AircraftEntity* a = new AircraftEntity;
  objtest::TestModel full, damaged;
  SettingsBlock saved = Settings;

  void SetUp() override {
    Log = PassLog{};
    type.category = 0x1000;
    type.subtype = SubtypeP51;
    a->type = &type;
    a->loadFactor = 1;
    a->chooseNode = ChooseByPass;
    PlayerEntity = a;
    CockpitHooks = {};
    // The view mode is read from Log at each call, so a test changes the view by setting Log.mode
    // without installing a new hook.
    CockpitHooks.mainView = [](float* fov, float*, float*, float*) {
      if (fov) *fov = 70;
      return Log.mode;
    };
    CockpitHooks.drawSight = [](int32_t) { ++Log.sight; };
    CockpitHooks.drawTargetWindow = [] { ++Log.targetWindow; };
    CockpitHooks.setLightAsAmbient = [](int, const GXLight*) { ++Log.ambient; };
    CockpitHooks.drawInstrumentInset = [](int32_t subtype, InsetGaugeFn fn) {
      Log.insetSubtype = subtype;
      Log.insetFn = fn;
    };
    // The full cockpit's mesh has 5 triangles, the damaged one's 9; a
    // damaged-only part (drawn in the damage pass) 2.
    full.Node(0, -1, {5});
    // A child of the root. The triangle counts differ from mesh to mesh, so a list of draws such
    // as 5, 2 tells which parts were drawn and in what order.
    full.Node(PartClassDamagedOnly | 1, 0, {2});
    damaged.Node(0, -1, {9});
    CockpitModels = {};
    CockpitModels.cockpit = full.Build();
    CockpitModels.damagedCockpit = damaged.Build();
    // The models are put in by hand instead of through LoadCockpitModels, so the family must be
    // set too; DrawCockpit does nothing for a family it doesn't know.
    CockpitFamily = CockpitP51;
    Settings.ObjectDetail = 3;
    MissionClock.hours = 12;
  }
  void TearDown() override {
    PlayerEntity = nullptr;
    CockpitHooks = {};
    CockpitModels = {};
    CockpitFamily = CockpitNone;
    Settings = saved;
    delete a;
  }
  // Counts over the whole recorded log, so a test clears the log before the frame it wants to
  // measure.
  static int Count(int slot) {
    int n = 0;
    for (const GXNullCall& c : GXNullState().calls) n += c.slot == slot;
    return n;
  }
};

TEST_F(CockpitPass, DrawsTheCockpitSceneInTheCockpitView) {
  GXNullState().calls.clear();
  DrawCockpit();
  EXPECT_EQ(Count(GXNullBeginScene), 1);
  EXPECT_EQ(Count(GXNullEndScene), 1);
  // Depth only: the outside picture stays.
  int clears = 0;
  for (const GXNullCall& c : GXNullState().calls)
    if (c.slot == GXNullClear) {
      EXPECT_EQ(int(c.args.back()), 2);
      ++clears;
    }
  EXPECT_EQ(clears, 1);
  EXPECT_EQ(objtest::SceneContext::Draws(), std::vector<int>{5});
  // The root was built with part id 0, so this id has been written into the model since.
  EXPECT_EQ(CockpitModels.cockpit->root->partId, PartCockpitRoot);
  // The day material replaced the top of the material stack.
  EXPECT_EQ(GXCurrent->materialTop, &GXCurrent->materialStack[0]);
  // The stack holds a copy of the material, so the contents are compared here and not the address.
  EXPECT_EQ(std::memcmp(GXCurrent->materialTop, &FamilyData(CockpitP51).day, sizeof(GXMaterial)), 0);
  EXPECT_EQ(Log.targetWindow, 1);
  EXPECT_EQ(Log.insetSubtype, SubtypeP51);
  EXPECT_EQ(Log.sight, 0);
  EXPECT_EQ(Log.ambient, 0);
  EXPECT_EQ(GXCurrent->lights[0].enabled, 1);
}

// The log isn't cleared between frames, yet each expected list holds only the frame just drawn: 5,
// then 5 and 2, then 9. The damaged model has no damaged-only part, so nothing follows its 9.
TEST_F(CockpitPass, DamageChoosesModelAndPass) {
  a->totalDamage = 0;
  DrawCockpit();
  EXPECT_EQ(objtest::SceneContext::Draws(), std::vector<int>{5});  // no damage pass at exactly 0
  a->totalDamage = 10;
  DrawCockpit();
  EXPECT_EQ(objtest::SceneContext::Draws(), (std::vector<int>{5, 2}));
  // Heavy damage: the damage model's cockpit test picks the damaged cockpit.
  a->totalDamage = 80;
  DrawCockpit();
  EXPECT_EQ(objtest::SceneContext::Draws(), std::vector<int>{9});
}

// Hour and detail both differ from the fixture's noon at detail 3, where the pass uses the day
// material and makes no ambient call.
TEST_F(CockpitPass, NightMaterialAndAmbientLightAtLowDetail) {
  MissionClock.hours = 20;
  Settings.ObjectDetail = 0;
  DrawCockpit();
  EXPECT_EQ(std::memcmp(GXCurrent->materialTop, &CockpitNightMaterial, sizeof(GXMaterial)), 0);
  EXPECT_EQ(Log.ambient, 1);
}

TEST_F(CockpitPass, OtherViewsGetTheInstrumentsButNoCockpit) {
  struct Case {
    int mode;
    int sight;
  };
  for (Case c : {Case{1, 0}, Case{11, 1}, Case{7, 0}}) {
    // A fresh log also puts the mode back to 6, so the mode has to be set after it.
    Log = PassLog{};
    Log.mode = c.mode;
    GXNullState().calls.clear();
    DrawCockpit();
    EXPECT_EQ(Count(GXNullBeginScene), 0) << c.mode;
    EXPECT_TRUE(objtest::SceneContext::Draws().empty()) << c.mode;
    EXPECT_EQ(Log.targetWindow, 1) << c.mode;
    EXPECT_EQ(Log.insetSubtype, SubtypeP51) << c.mode;
    EXPECT_EQ(Log.sight, c.sight) << c.mode;
  }
}

TEST_F(CockpitPass, NothingWithoutPlayerOrFamily) {
  PlayerEntity = nullptr;
  GXNullState().calls.clear();
  DrawCockpit();
  EXPECT_TRUE(GXNullState().calls.empty());
  EXPECT_EQ(Log.targetWindow + Log.sight, 0);
  EXPECT_EQ(Log.insetSubtype, -1);
  PlayerEntity = a;
  // Values just outside the valid families 1 to 7. The counter was still 0 after the frame without
  // a player, so any call here would show.
  for (int32_t family : {0, 8, -1}) {
    CockpitFamily = family;
    DrawCockpit();
    EXPECT_EQ(Log.targetWindow, 0) << family;
  }
}

TEST_F(CockpitPass, ABomberUsesTheP51CockpitAndSubtype) {
  // The model files are not there to load, and this empty handler swallows the messages about
  // them.
  SetShapeMessageHandler([](const char*) {});
  type.subtype = SubtypeB17;
  // Borrows the sight counter as a marker; 100 can't be mistaken for a count of sight draws.
  CockpitHooks.clearViewState = [] { Log.sight = 100; };
  CockpitModels.popupSlots[1] = 3;
  LoadCockpitModels();
  EXPECT_EQ(CockpitFamily, CockpitP51);
  EXPECT_EQ(CockpitModels.popupSlots[1], 0);
  EXPECT_EQ(Log.sight, 100);  // the head pan, padlock and targets cleared
  Log.sight = 0;
  // Without the files the pass draws no model but still the instruments.
  DrawCockpit();
  // The inset hook is given the P-51's subtype although the aircraft's own is still the B-17's.
  EXPECT_EQ(Log.insetSubtype, SubtypeP51);
  EXPECT_NE(Log.insetFn, nullptr);
  // The handler is global and TearDown doesn't reset it, so the test has to remove it itself.
  SetShapeMessageHandler(nullptr);
}

}  // namespace

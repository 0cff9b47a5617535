// The pop-up instrument inset: corners and sizes, the knock-out table, the
// size factors, the fixed places of the slots and the seeded readings.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "flight/damage/damage_model.h"
#include "flight/model/flight_records.h"
#include "objects/cockpit/cockpit.h"
#include "objects/cockpit/insets.h"
#include "tests/objects/model_fixture.h"

namespace {

TEST(InsetLayout, CornersAndSmallPopUps) {
  struct Case {
    int corner, small;
    int rect[4];
  } cases[] = {
      {0, 0, {0, 0, 360, 135}},      {1, 0, {440, 0, 800, 135}},
      {2, 0, {440, 465, 800, 600}},  {3, 0, {0, 465, 360, 600}},
      // 0.315 W by 0.1575 H in the lower right.
      {2, 1, {548, 505, 800, 600}},  {0, 1, {0, 0, 252, 94}},
      // Values the options never offer are held to the nearest corner.
      {-4, 0, {0, 0, 360, 135}},     {9, 0, {0, 465, 360, 600}},
  };
  for (const Case& c : cases) {
    int r[4];
    InsetRectangle(c.corner, c.small, 800, 600, r);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i], c.rect[i]) << "corner " << c.corner << " small " << c.small << " " << i;
  }
  SettingsBlock saved = Settings;
  for (auto [set, read] : {std::pair{-1, 0}, {0, 0}, {3, 3}, {4, 3}, {1000, 3}}) {
    Settings.PopUpCorner = set;
    EXPECT_EQ(PopUpCornerSetting(), read) << set;
  }
  Settings = saved;
}

TEST(InsetLayout, SizeFactors) {
  struct Case {
    int32_t kind, subtype;
    float scale;
  } cases[] = {
      {PopupHorizon, SubtypeP51, 2.24f},          {PopupAirspeed, SubtypeP51, 3.5f},
      {PopupVerticalSpeed, SubtypeBF109, 1.33f * 0.82f * 3.5f},
      {PopupRpm, SubtypeME262, 1.05f * 0.7f * 3.5f}, {PopupAltimeter, SubtypeFW190, 0.9f * 0.85f * 3.5f},
      {PopupAirspeed, SubtypeP38, 0.98f * 1.15f * 3.5f},
      {PopupRadioCompass, SubtypeSPITFIRE, 0.98f * 3.5f},  {PopupHorizon, SubtypeP47, 0.61f * 0.9f * 3.5f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(InsetScale(c.kind, c.subtype), c.scale) << c.kind << " " << c.subtype;
}

// The aircraft whose cockpit damage knocks instruments out.
class Inset : public ::testing::Test {
 protected:
  objtest::SceneContext gx;
  EntityType type{0x1000, SubtypeP51};
  AircraftEntity* a = new AircraftEntity;
  objtest::TestModel models[6];
  SettingsBlock saved = Settings;
  static std::vector<int32_t> Animated;

  void SetUp() override {
    a->type = &type;
    PlayerEntity = a;
    CockpitHooks = {};
    InsetHooks = {};
    CockpitModels = {};
    // Kind k's close-up: a root whose id is 100 + k.
    for (int k = 0; k < 6; ++k) {
      models[k].Node(100 + k + 1, -1, {k + 1});
      CockpitModels.insets[k] = models[k].Build();
    }
    GXCurrent->screenWidth = 800, GXCurrent->screenHeight = 600;
    Settings.SmallPopUps = 0;
    Settings.PopUpCorner = 3;
    Animated.clear();
  }
  void TearDown() override {
    PlayerEntity = nullptr;
    CockpitHooks = {};
    InsetHooks = {};
    CockpitModels = {};
    Settings = saved;
    delete a;
  }
  static int Record(SimEntity* aircraft, ModelNode* node) {
    EXPECT_EQ(aircraft, nullptr);  // the close-ups are animated without an aircraft
    Animated.push_back(node->partId - 100);
    return 0;
  }
  void Slots(int32_t s1, int32_t s2, int32_t s3) {
    CockpitModels.popupSlots[0] = s1, CockpitModels.popupSlots[1] = s2, CockpitModels.popupSlots[2] = s3;
  }
  void DamageCockpit(bool on) { a->componentDamage[DamageFrontFuselage] = on ? 40.0f : 0.0f; }
  // The camera x of each instrument drawn: the view matrix's translation.
  std::vector<int32_t> Draw() {
    Animated.clear();
    DrawInstrumentInset(SubtypeP51, Record);
    return Animated;
  }
  static int Scenes() {
    int n = 0;
    for (const GXNullCall& c : GXNullState().calls) n += c.slot == GXNullBeginScene;
    return n;
  }
};
std::vector<int32_t> Inset::Animated;

TEST_F(Inset, KnockOutTableBySubtype) {
  struct Case {
    int32_t subtype;
    std::vector<int32_t> kinds;
  } cases[] = {
      {SubtypeP51, {3, 4}},     {SubtypeP38, {4, 6}},    {SubtypeP47, {3, 6}},    {SubtypeBF109, {3, 4, 5}},
      {SubtypeFW190, {3, 4, 5}}, {SubtypeME262, {3, 4, 6}}, {SubtypeSPITFIRE, {1, 5}}, {SubtypeB17, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    type.subtype = c.subtype;
    std::vector<int32_t> breakable;
    for (int32_t k = 1; k <= 6; ++k)
      if (IsPopupInstrumentBreakable(k)) breakable.push_back(k);
    EXPECT_EQ(breakable, c.kinds) << c.subtype;
  }
  EXPECT_EQ(IsPopupInstrumentBreakable(0), 0);
  // Destroyed only with a damaged cockpit; a slot number stands for its kind.
  type.subtype = SubtypeP51;
  Slots(PopupAirspeed, PopupHorizon, 0);
  EXPECT_EQ(IsPopupInstrumentDestroyed(PopupRadioCompass), 0);
  DamageCockpit(true);
  EXPECT_EQ(IsPopupInstrumentDestroyed(PopupRadioCompass), 1);
  EXPECT_EQ(IsPopupInstrumentDestroyed(1), 0);  // slot 1: the airspeed
  EXPECT_EQ(IsPopupInstrumentDestroyed(2), 1);  // slot 2: the horizon
  EXPECT_EQ(IsPopupInstrumentDestroyed(3), 0);  // slot 3: empty
  // Without a player every kind can break, and nothing is destroyed.
  PlayerEntity = nullptr;
  EXPECT_EQ(IsPopupInstrumentBreakable(PopupAltimeter), 1);
  EXPECT_EQ(IsPopupInstrumentDestroyed(PopupAltimeter), 0);
}

TEST_F(Inset, NothingWithoutInstrumentsInACinemaOrTheFlyIn) {
  Slots(0, 0, 0);
  EXPECT_TRUE(Draw().empty());
  EXPECT_EQ(Scenes(), 0);
  Slots(PopupAltimeter, 0, 0);
  static int cinema = 1, mode = 6;
  InsetHooks.cinemaRunning = [] { return cinema; };
  CockpitHooks.mainView = [](float*, float*, float*, float*) { return mode; };
  EXPECT_TRUE(Draw().empty());
  cinema = 0, mode = 12;
  EXPECT_TRUE(Draw().empty());
  EXPECT_EQ(Scenes(), 0);
  mode = 1;  // the chase view has the inset too
  EXPECT_EQ(Draw(), std::vector<int32_t>{PopupAltimeter});
  EXPECT_EQ(Scenes(), 1);
}

TEST_F(Inset, SlotsKeepTheirPlaces) {
  // Each instrument's place: the view stack's x when it is drawn.
  static std::vector<double> places;
  places.clear();
  auto record = [](SimEntity*, ModelNode* node) {
    Animated.push_back(node->partId - 100);
    places.push_back(GXCurrent->matrixStacks[GXStackView].matrices[GXCurrent->matrixStacks[GXStackView].depth][3][0]);
    return 0;
  };
  Slots(0, PopupAltimeter, 0);
  Animated.clear();
  DrawInstrumentInset(SubtypeP51, record);
  ASSERT_EQ(Animated, std::vector<int32_t>{PopupAltimeter});
  // The second place: the first camera (x 0.275) moved on by 0.28.
  EXPECT_NEAR(places[0], -0.275 + 0.28, 1e-5);

  // A damaged P-51 cockpit with {airspeed, horizon, radio compass}: the
  // airspeed alone, in the first place.
  DamageCockpit(true);
  Slots(PopupAirspeed, PopupHorizon, PopupRadioCompass);
  places.clear();
  Animated.clear();
  DrawInstrumentInset(SubtypeP51, record);
  EXPECT_EQ(Animated, std::vector<int32_t>{PopupAirspeed});
  EXPECT_NEAR(places[0], -0.275, 1e-5);

  // Intact: all three, one place apart.
  DamageCockpit(false);
  places.clear();
  Animated.clear();
  DrawInstrumentInset(SubtypeP51, record);
  EXPECT_EQ(Animated, (std::vector<int32_t>{PopupAirspeed, PopupHorizon, PopupRadioCompass}));
  ASSERT_EQ(places.size(), 3u);
  EXPECT_NEAR(places[1] - places[0], 0.28, 1e-5);
  EXPECT_NEAR(places[2] - places[1], 0.28, 1e-5);
}

TEST_F(Inset, SceneInTheCornerWithTheNarrowProjection) {
  Settings.SmallPopUps = 1;
  Settings.PopUpCorner = 2;
  Slots(PopupRpm, 0, 0);
  GXNullState().calls.clear();
  EXPECT_EQ(Draw(), std::vector<int32_t>{PopupRpm});
  EXPECT_NEAR(GXCurrent->viewport[0], 548, 0.5);
  EXPECT_NEAR(GXCurrent->viewport[1], 505, 0.5);
  EXPECT_NEAR(GXCurrent->nearZ, 1.8f, 1e-6);
  EXPECT_NEAR(GXCurrent->farZ, 2.4f, 1e-6);
  int clears = 0;
  for (const GXNullCall& c : GXNullState().calls)
    if (c.slot == GXNullClear) {
      EXPECT_EQ(int(c.args.back()), 2);  // depth only
      ++clears;
    }
  EXPECT_EQ(clears, 1);
  // Night outside the hours 7 to 15.
  MissionClock.hours = 22;
  Draw();
  EXPECT_EQ(GXCurrent->materialTop->ambient[1], CockpitNightMaterial.ambient[1]);
}

TEST_F(Inset, SeedingAndTheMissionStartSlots) {
  a->pitch = 0.3f, a->roll = 0.2f;
  a->velocity[1] = -50;  // -9840 ft/min
  a->engines[0].rpm = 2700;
  a->speed = 100;
  a->position[1] = 0;
  PopupSmoothed = {};
  Settings.StartWithInstruments = 1;
  Settings.PopUp1 = PopupHorizon, Settings.PopUp2 = PopupVerticalSpeed, Settings.PopUp3 = PopupRpm;
  LoadPopupInstruments();
  EXPECT_EQ(CockpitModels.popupSlots[0], PopupHorizon);
  EXPECT_NEAR(PopupSmoothed.pitchOffset, 0.3f / 60, 1e-6);
  EXPECT_FLOAT_EQ(PopupSmoothed.roll, 0.2f);
  EXPECT_FLOAT_EQ(PopupSmoothed.verticalSpeed, -5999.5f);
  EXPECT_FLOAT_EQ(PopupSmoothed.rpm, 2700);
  EXPECT_FLOAT_EQ(PopupSmoothed.airspeed, 0);  // not shown: not seeded
  // At sea level the indicated airspeed is the true one.
  Settings.PopUp1 = PopupAirspeed;
  LoadPopupInstruments();
  EXPECT_NEAR(PopupSmoothed.airspeed, 100 * 3.275f * 0.6818f, 0.5f);
  // A kind shown twice or unknown is not loaded; off, no slots at all.
  Settings.PopUp1 = 9, Settings.PopUp3 = PopupVerticalSpeed;
  LoadPopupInstruments();
  EXPECT_EQ(CockpitModels.popupSlots[0], 0);
  EXPECT_EQ(CockpitModels.popupSlots[1], PopupVerticalSpeed);
  EXPECT_EQ(CockpitModels.popupSlots[2], 0);
  Settings.StartWithInstruments = 0;
  LoadPopupInstruments();
  EXPECT_EQ(CockpitModels.popupSlots[1], 0);
}

TEST_F(Inset, CloseUpsOfTheP47AndFw190LagBehindTheLiveValues) {
  objtest::TestModel tach;
  tach.Node(471, -1, {1});  // the rpm needle
  ModelNode* needle = tach.Build()->root;
  a->speed = 0;  // still: no vibration
  a->engines[0].rpm = 2250;
  // The turn the callback gives the model matrix (the needle turns minus).
  auto angle = [&](InsetGaugeFn fn) {
    GXSelectMatrixStack(GXStackModel);
    GXResetMatrixStack();
    EXPECT_EQ(fn(nullptr, needle), 0);  // always drawn
    const GXMatrixStack& m = GXCurrent->matrixStacks[GXStackModel];
    return std::atan2(-m.matrices[m.depth][0][1], m.matrices[m.depth][0][0]);
  };
  const float seeded = 2250.0f / 4500.0f * 1.75f * 3.14159265f + 0.12217f;
  // Half a second of lag: one frame of 0.5 s moves the reading half way.
  FrameTime = 0.5f;
  PopupSmoothed = {};
  EXPECT_NEAR(angle(P47AnimateInsetGauge), 1125.0f / 4500.0f * 1.75f * 3.14159265f + 0.12217f, 1e-4);
  // Seeded, the close-up shows the value at once.
  Slots(PopupRpm, 0, 0);
  UpdatePopupInstruments();
  EXPECT_NEAR(angle(P47AnimateInsetGauge), seeded, 1e-4);
  // The Fw 190's own table: 2250 rpm half way from 1.8 to 2.8.
  EXPECT_NEAR(angle(FW190AnimateInsetGauge), 2.3f, 1e-4);
  // The other families keep the cockpit's rules.
  InsetGaugeFn cockpitRules = [](SimEntity*, ModelNode*) { return 0; };
  EXPECT_EQ(InsetCallbackFor(SubtypeP47, cockpitRules), P47AnimateInsetGauge);
  EXPECT_EQ(InsetCallbackFor(SubtypeFW190, cockpitRules), FW190AnimateInsetGauge);
  EXPECT_EQ(InsetCallbackFor(SubtypeSPITFIRE, cockpitRules), SPITFIREAnimateInsetGauge);
  EXPECT_EQ(InsetCallbackFor(SubtypeP51, cockpitRules), cockpitRules);

  // The Spitfire's altimeter close-up stands still in flight (its cockpit
  // hand vibrates).
  objtest::TestModel altimeter;
  altimeter.Node(414, -1, {1});
  needle = altimeter.Build()->root;
  a->speed = 150;
  a->position[1] = 3000;  // 9825 ft: the hand of 100 000 ft a turn
  TimeFactor = 1;
  const float feet = 3000 * 3.275f * 0.00001f;
  EXPECT_NEAR(angle(SPITFIREAnimateInsetGauge), 2 * 3.14159265f * (feet - std::floor(feet)), 1e-5);
  EXPECT_NEAR(angle(SPITFIREAnimateInsetGauge), 2 * 3.14159265f * (feet - std::floor(feet)), 1e-5);

  // No aircraft passed and no player: the needle stays where it is.
  PlayerEntity = nullptr;
  for (InsetGaugeFn fn : {P47AnimateInsetGauge, FW190AnimateInsetGauge, SPITFIREAnimateInsetGauge})
    EXPECT_NEAR(angle(fn), 0, 1e-9);
}

}  // namespace

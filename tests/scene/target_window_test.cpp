// The target window: its placements, the info texts, the window's own scene,
// the target box and the label pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "scene/text/text_layer.h"
#include "scene/views/target_window.h"
#include "scene/views/views.h"
#include "scene/world/day_colours.h"
#include "tests/gx/gx_null_context.h"
#include "tests/objects/model_fixture.h"

namespace {

// The two aircraft types share their first number and differ in the second. Swapping the player's
// type from one to the other is what turns the distance line from feet to metres further down.
EntityType P51Type{0x1000, 0x1000};
EntityType Bf109Type{0x1000, 0x1003};
EntityType TankType{0x3000, 0x3001};
EntityType HouseType{0x2000, 0x2001};

// A copy of one queued small text, with its own string, so a result stays valid after the layer's
// queue is emptied or refilled.
struct Printed {
  std::string text;
  int x, y;
  uint32_t colour;
};

// The answer of the applicationActive hook. The hook is a lambda without captures, so it has to
// read a global; SetUp puts it back to 1 before each test.
int Active = 1;

// The drawing code works on globals, so SetUp points them at the entities and the text layer held
// here, and TearDown takes them away again. Lock sets the scene up, and Info draws the texts and
// reads them back from the queue, so the tests need no graphics device for them.
class TargetWindow : public ::testing::Test {
 protected:
  AircraftEntity player, enemy;
  // GameTextLayer only borrows this layer. TearDown clears that pointer before the layer is
  // destroyed.
  std::unique_ptr<TextLayer> layer{new TextLayer{}};
  void SetUp() override {
    SetSettingsDefaults();
    Settings.SpinInView = 0;
    Settings.Width = 800;
    ViewHooks = {};
    TargetWindowHooks = {};
    player.type = &P51Type;
    player.side = 1;
    player.position[0] = 0, player.position[1] = 1000, player.position[2] = 0;
    enemy.type = &P51Type;
    enemy.side = 2;
    PlayerEntity = &player;
    ViewSubject = &player;
    ResetViewsRecords(800, 600);
    GameTextLayer = layer.get();
    FrameTime = FrameStep = 0.05f;
    Active = 1;
    TargetWindowHooks.applicationActive = [] { return Active; };
  }
  void TearDown() override {
    GameTextLayer = nullptr;
    // These point at members of the fixture or at locals of a test, so they must not outlive it.
    PlayerEntity = ViewSubject = LockedTarget = TargetWindowSubject = nullptr;
    TargetWindowOn = 0;
    TargetWindowHooks = {};
    ViewHooks = {};
  }
  // The window on the locked target at `offset` from the player.
  void Lock(SimEntity* target, float dx, float dy, float dz) {
    // The target starts from the player's own position, which makes the offsets relative: the
    // player stands at height 1000, and dy = 0 means level with it.
    for (int i = 0; i < 3; ++i) target->position[i] = player.position[i];
    target->position[0] += dx, target->position[1] += dy, target->position[2] += dz;
    LockedTarget = target;
    InitTargetWindowView();
    TargetWindowOn = 1;
    // The subject has to be the locked target, or DrawTargetInfo queues no text at all.
    TargetWindowSubject = target;
  }
  std::vector<Printed> Texts() {
    std::vector<Printed> out;
    for (int i = 0; i < layer->smallCount; ++i)
      out.push_back({layer->smallQueue[i].text, layer->smallQueue[i].x, layer->smallQueue[i].y,
                     layer->smallQueue[i].colour});
    return out;
  }
  std::vector<Printed> Info() {
    // Emptying the queue first means each call returns the texts of its own draw alone. The draw
    // also moves the window's camera and leaves view 1 active.
    layer->smallCount = 0;
    DrawTargetInfo();
    return Texts();
  }
  // The match is exact, so padding blanks and the trailing newline belong to the text looked for.
  // The first match is returned as a copy.
  static std::optional<Printed> Find(const std::vector<Printed>& texts, const std::string& text) {
    for (const Printed& p : texts)
      if (p.text == text) return p;
    return std::nullopt;
  }
};

// Corners run left, top, right, bottom, with a margin of 10. At 800 x 600 the window is 200 x 150,
// so the default left edge is 800 - 10 - 200 = 590 and the top 600 - 10 - 150 = 440. At 1024 x 768
// it is 290 x 220, which gives 724 and 538.
TEST_F(TargetWindow, PlacementsByScreenSize) {
  struct Case {
    int width, height;
    void (*place)();
    int16_t rect[4];
    int16_t placement, readoutAtTop;
  } cases[] = {
      {800, 600, PlaceTargetWindowDefault, {590, 440, 790, 590}, 0, 1},
      {800, 600, PlaceTargetWindowUpperRight, {590, 10, 790, 160}, 1, 0},
      {800, 600, PlaceTargetWindowUpperLeft, {10, 10, 210, 160}, 2, 1},
      {1024, 768, PlaceTargetWindowDefault, {724, 538, 1014, 758}, 0, 1},
      {1024, 768, PlaceTargetWindowUpperRight, {724, 10, 1014, 230}, 1, 0},
      {1024, 768, PlaceTargetWindowUpperLeft, {10, 10, 300, 230}, 2, 1},
  };
  for (const Case& c : cases) {
    // The placing functions take no arguments and read the screen size from the settings, so it
    // must be set before the call.
    Settings.Width = c.width, Settings.Height = c.height;
    c.place();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ViewRecords[1].viewport[i], c.rect[i]) << c.width << " corner " << i;
    EXPECT_EQ(TargetWindowPlacement, c.placement);
    EXPECT_EQ(WeaponReadoutAtTop, c.readoutAtTop);
  }
}

TEST_F(TargetWindow, PlacementByNumberAndAFreshView) {
  // Numbers outside 0 to 2 fall back to the default placement, on either side of the range.
  for (auto [placement, expected] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}}) {
    PlaceTargetWindow(placement);
    EXPECT_EQ(TargetWindowPlacement, expected) << placement;
  }
  // Values a fresh view must not keep, so that the checks below show a reset and not a leftover.
  TargetWindowPitch = 1, TargetWindowYaw = 1;
  ViewRecords[1].mode = ViewChase;
  ViewRecords[1].previousValid = 1;
  InitTargetWindowView();
  EXPECT_EQ(ViewRecords[1].mode, ViewTrack);
  EXPECT_EQ(ViewRecords[1].previousValid, 0);
  EXPECT_FLOAT_EQ(TargetWindowPitch, -0.3f);
  EXPECT_FLOAT_EQ(TargetWindowYaw, 0);
  TargetWindowOn = 1;
  HideTargetWindow();
  EXPECT_EQ(TargetWindowOn, 0);
}

// Feet give way to miles between 1609 and 1613 metres, and metres to kilometres between 999 and
// 1000. Feet are padded to five characters and metres to four; kilometres are rounded to two
// decimals, so 12345 gives 12.35.
TEST_F(TargetWindow, DistanceLines) {
  struct Case {
    float metres;
    int german;
    const char* text;
  } cases[] = {
      {1609, 0, " 5269 ft\n"},   {1613, 0, "1.0 miles\n"}, {10, 0, "   33 ft\n"},
      {999, 1, " 999 meters\n"}, {1000, 1, "1.00 Km\n"},   {12345, 1, "12.35 Km\n"},
  };
  char line[64];
  for (const Case& c : cases) {
    FormatTargetDistance(c.metres, c.german, line, sizeof line);
    EXPECT_STREQ(line, c.text) << c.metres;
  }
}

TEST_F(TargetWindow, InfoTextsStandAtTheirPlaces) {
  struct Case {
    int width;
    int fromRight;  // distance line left of the window's right edge
  } cases[] = {{800, 74}, {1024, 112}, {1280, 112}, {640, 64}};
  std::strcpy(enemy.callSign, "Lt. Brandt");
  for (const Case& c : cases) {
    Settings.Width = c.width;
    // Level and straight along +z, so the clock text is a plain twelve with no height word. The
    // rectangle is read after this call, and the expected places are taken from its edges.
    Lock(&enemy, 0, 0, 1609);
    const auto texts = Info();
    const int16_t* r = ViewRecords[1].viewport;
    const auto d = Find(texts, " 5269 ft\n");
    ASSERT_TRUE(d) << c.width;
    EXPECT_EQ(d->x, r[2] - c.fromRight);
    EXPECT_EQ(d->y, r[1] + 24);
    EXPECT_EQ(d->colour, 0xFFFF0000u);
    const auto name = Find(texts, "Lt. Brandt\n");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->x, r[0] + 4);
    EXPECT_EQ(name->y, r[3] - 4);
    const auto clock = Find(texts, "12 o'clock");
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->y, r[1] + 24);
  }
  // A German fighter's pilot reads metres; a friend is shown in blue.
  player.type = &Bf109Type;
  enemy.side = player.side;
  Lock(&enemy, 999, 0, 0);
  const auto texts = Info();
  ASSERT_TRUE(Find(texts, " 999 meters\n"));
  EXPECT_EQ(Find(texts, " 999 meters\n")->colour, 0xFF0000FFu);
}

TEST_F(TargetWindow, NoTextsForAnotherSubject) {
  Lock(&enemy, 0, 0, 500);
  // The lock itself stays on the enemy; the differing subject alone keeps the queue empty.
  TargetWindowSubject = &player;
  EXPECT_TRUE(Info().empty());
}

TEST_F(TargetWindow, ClockPositionAndBand) {
  VehicleEntity tank;
  tank.type = &TankType;
  struct Case {
    SimEntity* target;
    float dx, dy, dz;
    const char* text;
  } cases[] = {
      {&enemy, -500, 0, 866, "11 o'clock"},   {&enemy, 1000, 0, 0, " 3 o'clock"},
      {&enemy, 0, 0, -1000, " 6 o'clock"},    {&enemy, 0, 500, 1000, "12 o'clock hi"},
      {&enemy, 0, -300, 1000, "12 o'clock lo"}, {&tank, 0, -1000, 1000, "12 o'clock"},
  };
  // An hour is 30 degrees, with +z at twelve and +x at three: 500 left and 866 ahead is 30 degrees
  // to the left, so eleven. An aircraft 500 above or 300 below at 1000 gets "hi" or "lo", while
  // the tank gets neither even at 45 degrees down.
  for (const Case& c : cases) {
    Lock(c.target, c.dx, c.dy, c.dz);
    EXPECT_TRUE(Find(Info(), c.text)) << c.text;
  }
  // The clock turns with the player's heading: a target due east is dead
  // ahead of a player heading east.
  player.yaw = kHalfPi;
  Lock(&enemy, 1000, 0, 0);
  EXPECT_TRUE(Find(Info(), "12 o'clock"));
}

TEST_F(TargetWindow, NamesFromMissionsAndPeersStayWithinTheirField) {
  std::memset(enemy.callSign, 'A', sizeof enemy.callSign);  // no terminator
  std::memset(enemy.mpCallSign, 'B', sizeof enemy.mpCallSign);
  Lock(&enemy, 0, 0, 500);
  // The name is cut to 29 letters before the newline is added, so the read has to stop by count,
  // there being no terminator to find.
  EXPECT_TRUE(Find(Info(), std::string(29, 'A') + "\n"));
  // In a network game the name comes from mpCallSign instead of callSign.
  ViewHooks.networkGame = [] { return 1; };
  EXPECT_TRUE(Find(Info(), std::string(29, 'B') + "\n"));
}

TEST_F(TargetWindow, TownObjectiveAndUnitLines) {
  StructureEntity house;
  house.type = &HouseType;
  std::strcpy(house.cityName, "Hamm");
  Lock(&house, 0, 0, 800);
  const int16_t* r = ViewRecords[1].viewport;
  const size_t withTown = Info().size();
  const auto town = Find(Info(), "Hamm");
  ASSERT_TRUE(town);
  EXPECT_EQ(town->x, r[2] - 70 - 22);
  EXPECT_EQ(town->y, r[3] - 22);
  // A lone structure names no town, and a field without its terminator is
  // read within its bytes.
  std::strcpy(house.cityName, "No City\n");
  // Exactly one text fewer: the town line goes and the others stay. The marker is compared with
  // its newline.
  EXPECT_EQ(Info().size(), withTown - 1);
  std::memset(house.cityName, 'C', sizeof house.cityName);
  EXPECT_TRUE(Find(Info(), std::string(31, 'C')));

  // An objective of its own shows "objective" and no town.
  std::strcpy(house.cityName, "Hamm");
  // Static, because the hook lambda below has no captures and still has to see which object is the
  // objective.
  static SimEntity* objective = nullptr;
  objective = &house;
  TargetWindowHooks.hasTriggerList = [] { return 1; };
  TargetWindowHooks.isObjectiveTarget = [](SimEntity* e) { return int(e == objective); };
  auto texts = Info();
  ASSERT_TRUE(Find(texts, "objective\n"));
  EXPECT_EQ(Find(texts, "objective\n")->x, r[2] - 70);
  EXPECT_FALSE(Find(texts, "Hamm"));

  // A vehicle whose unit is an objective: the line and the unit's name.
  VehicleEntity tank;
  GroupEntity unit;
  tank.type = &TankType;
  tank.owningGroup = &unit;
  // The objective is now the group and not the tank, so the line appears only if the drawer asks
  // about the vehicle's owning group.
  objective = &unit;
  TargetWindowHooks.groupDisplayName = [](SimEntity*) { return "2nd Panzer"; };
  Lock(&tank, 0, 0, 800);
  texts = Info();
  ASSERT_TRUE(Find(texts, "objective\n"));
  // Three quarters of the way down the window, in whole numbers: for a window from 440 to 590 that
  // is (440 + 1770) / 4 = 552.
  EXPECT_EQ(Find(texts, "objective\n")->y, (r[1] + 3 * r[3]) / 4);
  ASSERT_TRUE(Find(texts, "2nd Panzer"));
  EXPECT_EQ(Find(texts, "2nd Panzer")->x, r[2] - 70 - 30);
  // Without a trigger list the unit is still named, the objective is not.
  TargetWindowHooks.hasTriggerList = nullptr;
  texts = Info();
  EXPECT_FALSE(Find(texts, "objective\n"));
  EXPECT_TRUE(Find(texts, "2nd Panzer"));
}

TEST_F(TargetWindow, WindowCameraSeesTheTargetFromAbove) {
  Lock(&enemy, 0, 0, 1000);
  DrawTargetInfo();
  const ViewRecord& v = ViewRecords[1];
  // Along the line of sight, 38 short of the target, a little higher.
  EXPECT_NEAR(std::hypot(v.position[0] - enemy.position[0], v.position[1] - enemy.position[1],
                         v.position[2] - enemy.position[2]),
              38.0f, 0.01f);
  // The camera stands on the player's side of the target, since the player is at the smaller z.
  EXPECT_LT(v.position[2], enemy.position[2]);
  EXPECT_GT(v.position[1], enemy.position[1]);
  EXPECT_EQ(v.previousValid, 1);
  // DrawTargetInfo leaves the window's view active, so the test sets the main view back itself for
  // whatever runs next.
  EXPECT_EQ(ActiveViewIndex, 1);
  ActiveViewIndex = 0;
}

TEST_F(TargetWindow, WindowSceneOnlyWhenOnAndActive) {
  NullContext gx;
  ASSERT_EQ(gx.started, 1);
  auto scenes = [] {
    int n = 0;
    for (const GXNullCall& c : GXNullState().calls) n += c.slot == GXNullBeginScene;
    return n;
  };
  static int objectPasses = 0;
  objectPasses = 0;
  TargetWindowHooks.drawSceneObjects = [] { ++objectPasses; };
  Lock(&enemy, 0, 0, 1000);
  Active = 0;
  // The call record is cleared only here, so the single scene counted further down also shows that
  // the two refused draws opened none.
  GXNullState().calls.clear();
  DrawTargetWindow();
  EXPECT_EQ(scenes(), 0);
  Active = 1;
  TargetWindowOn = 0;
  DrawTargetWindow();
  EXPECT_EQ(scenes(), 0);
  EXPECT_EQ(objectPasses, 0);

  // On: one scene in the window's rectangle, the sky for fog while the sun
  // is low, the scene's colours back afterwards.
  TargetWindowOn = 1;
  // The blue parts differ, 0.5 against 0.8, so one channel tells which colour the objects were
  // drawn with.
  const float fog[3] = {0.5f, 0.5f, 0.5f}, sky[3] = {0.2f, 0.4f, 0.8f};
  std::memcpy(FogColour, fog, sizeof fog);
  std::memcpy(SkyColour, sky, sizeof sky);
  SunVector[1] = 1000;
  MoonUp = 0;
  static float fogSeen[3];
  TargetWindowHooks.drawSceneObjects = [] {
    ++objectPasses;
    // The fog has to be caught during the object pass, because the scene's own colour is back by
    // the time DrawTargetWindow returns.
    std::memcpy(fogSeen, FogColour, sizeof fogSeen);
  };
  DrawTargetWindow();
  EXPECT_EQ(scenes(), 1);
  EXPECT_EQ(objectPasses, 1);
  EXPECT_FLOAT_EQ(fogSeen[2], 0.8f);
  EXPECT_FLOAT_EQ(FogColour[2], 0.5f);
  EXPECT_EQ(ActiveViewIndex, 0);
  // The high sun keeps the scene's fog colour.
  SunVector[1] = 4000;
  DrawTargetWindow();
  EXPECT_FLOAT_EQ(fogSeen[2], 0.5f);
}

// The main view: a scene open with the camera at the origin looking along +z.
class TargetBox : public TargetWindow {
 protected:
  objtest::SceneContext gx;
  void SetUp() override {
    // The base goes first: it resets the settings to their defaults and would undo the box setting
    // made below.
    TargetWindow::SetUp();
    ASSERT_EQ(gx.started, 1);
    Settings.TargetBoxDisplayed = 1;
    // The box is judged from the context's camera at the origin, not from the player at height
    // 1000, so the enemy is placed straight ahead of that camera.
    enemy.position[0] = 0, enemy.position[1] = 0, enemy.position[2] = 200;
    LockedTarget = &enemy;
  }
  int Lines() {
    GXNullState().calls.clear();
    DrawTargetBox();
    int n = 0;
    for (const GXNullCall& c : GXNullState().calls) n += c.slot == GXNullDrawLines;
    return n;
  }
};

TEST_F(TargetBox, FourLinesRoundTheTargetButNotTheSubject) {
  EXPECT_EQ(Lines(), 4);
  ViewSubject = &enemy;
  EXPECT_EQ(Lines(), 0);
  ViewSubject = &player;
  Settings.TargetBoxDisplayed = 0;
  EXPECT_EQ(Lines(), 0);
  Settings.TargetBoxDisplayed = 1;
  // Behind the camera, or wholly off one side: no box.
  enemy.position[2] = -200;
  EXPECT_EQ(Lines(), 0);
  // At 2000 across and 200 deep the target lies about 84 degrees off the axis, far outside the
  // picture.
  enemy.position[0] = 2000, enemy.position[2] = 200;
  EXPECT_EQ(Lines(), 0);
}

TEST_F(TargetWindow, LabelsOfDrawnVehiclesThenAircraftOnlyWhenOn) {
  // The pools come before the registry and the new entities, and the end of the test takes them
  // down in the reverse order.
  ASSERT_EQ(InitMemoryPools(), 1);
  EntityHooks = {};
  ASSERT_EQ(CreateEntityRegistry(), 1);
  auto add = [](auto* e, EntityType* type, bool drawn) {
    e->type = type;
    // The function does nothing; having one at all is what makes the entity count as drawn.
    if (drawn) e->drawModel = [](SimEntity*, int) {};
    EXPECT_EQ(RegisterEntity(e, 0, int32_t(NewEntityId())), 1);
    return static_cast<SimEntity*>(e);
  };
  SimEntity* plane = add(NewEntity<AircraftEntity>(), &P51Type, true);
  SimEntity* tank = add(NewEntity<VehicleEntity>(), &TankType, true);
  add(NewEntity<VehicleEntity>(), &TankType, false);
  add(NewEntity<StructureEntity>(), &HouseType, true);
  static std::vector<SimEntity*> labelled;
  labelled.clear();
  TargetWindowHooks.drawObjectLabel = [](SimEntity* e) { labelled.push_back(e); };
  LabelsOn = 0;
  DrawObjectLabels();
  EXPECT_TRUE(labelled.empty());
  LabelsOn = 1;
  DrawObjectLabels();
  // The aircraft was registered first yet is labelled last, so the order comes from the passes by
  // class. The tank without a drawModel and the drawn structure are both left out.
  EXPECT_EQ(labelled, (std::vector<SimEntity*>{tank, plane}));
  LabelsOn = 0;
  DestroyEntityRegistry();
  ShutdownMemoryPools();
}

}  // namespace

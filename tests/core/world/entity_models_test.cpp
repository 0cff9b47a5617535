/*
 * Checks what BindEntityModel does to an entity from its type alone: the side, the draw and hit
 * callbacks, and the models it loads with their scales. The tests build types by hand, bind
 * entities to them, and compare the load requests gathered in Loaded. Later steps bind the same
 * aircraft again to separate a rebind in place from a fresh bind. ObjectScale and Settings.Shadows
 * are shared settings that change the result.
 */
#include "tests/core/world/events_fixture.h"

using namespace events_test;

namespace {

void TankDraw(SimEntity*, int) {}
void P51Draw(SimEntity*, int) {}
int P51Hit(SimEntity*, float, int, int) { return 0; }

EntityType Type(int32_t subtype, const char* model) {
  EntityType t{};
  t.category = subtype & 0xF000;
  t.subtype = subtype;
  // The type starts zeroed and the copy stops one byte short, so a name that is too long is cut
  // but still terminated.
  std::strncpy(t.modelFile, model, sizeof t.modelFile - 1);
  return t;
}

class EntityModelsTest : public EventsTest {
 protected:
  void TearDown() override {
    // One test sets the scale to 1.0, while the table of the other expects 1.65, so the value is
    // put back after each test.
    ObjectScale = 1.65f;
    EventsTest::TearDown();
  }
};

TEST_F(EntityModelsTest, TypesGetCallbacksSidesAndModels) {
  RegisterDrawModel("TankDrawModel", TankDraw);
  RegisterDrawModel("P51DrawModel", P51Draw);
  RegisterHitHandler("P51ApplyHit", P51Hit);
  struct Case {
    int32_t subtype;
    const char* model;
    int32_t side;
    DrawModelFn draw;
    // Expected loads, in order. Vehicles with a model file also load a damaged model, the city and
    // marker rows use scales of their own, and 0x7001 loads nothing although it names a model.
    std::vector<std::pair<std::string, float>> loads;
  } cases[] = {
      {0x3000, "KT.k7d", 2, TankDraw, {{"KT.k7d", 1.65f}, {"DAMKINGTIGERL1.k7d", 1.65f}}},
      {0x3001, "JEEP.k7d", 1, static_cast<DrawModelFn>(NoOp), {{"JEEP.k7d", 1.65f}, {"JEEPD1.k7d", 1.65f}}},
      {0x3003, "", 0, static_cast<DrawModelFn>(NoOp), {}},  // no model file: no damaged model either
      {0x1000, "P51.LST", 1, P51Draw, {{"P51.LST", 1.65f}}},
      {0x1003, "BF109.LST", 2, static_cast<DrawModelFn>(NoOp), {{"BF109.LST", 1.65f}}},
      {0x2007, "CITY.k7d", 0, static_cast<DrawModelFn>(NoOp), {{"CITY.k7d", 1.0f}}},
      {0x8000, "WP.k7d", 0, static_cast<DrawModelFn>(NoOp), {{"WP.k7d", 15.0f}}},
      {0x7001, "SHELL.k7d", 0, static_cast<DrawModelFn>(NoOp), {}},
  };
  for (const Case& c : cases) {
    EntityType type = Type(c.subtype, c.model);
    // The object must be of the class its subtype calls for, since the binding writes
    // class-specific fields and the hit handler is read below through a cast to AircraftEntity.
    SimEntity* e = c.subtype < 0x2000   ? static_cast<SimEntity*>(NewEntity<AircraftEntity>())
                   : c.subtype < 0x3000 ? static_cast<SimEntity*>(NewEntity<StructureEntity>())
                   : c.subtype < 0x4000 ? static_cast<SimEntity*>(NewEntity<VehicleEntity>())
                   : c.subtype < 0x8000 ? NewEntity<SimEntity>()
                                        : static_cast<SimEntity*>(NewEntity<MarkerEntity>());
    e->type = &type;
    // No row expects 9, so a side that was never written would fail the check.
    e->side = 9;
    Loaded.clear();
    BindEntityModel(e, 0);
    EXPECT_EQ(e->side, c.side) << std::hex << c.subtype;
    EXPECT_EQ(e->drawModel, c.draw) << std::hex << c.subtype;
    ASSERT_EQ(Loaded.size(), c.loads.size()) << std::hex << c.subtype;
    for (size_t i = 0; i < Loaded.size(); ++i) {
      EXPECT_EQ(Loaded[i].name, c.loads[i].first);
      EXPECT_FLOAT_EQ(Loaded[i].scale, c.loads[i].second);
    }
    if (c.subtype == 0x1000) {
      EXPECT_EQ(reinterpret_cast<AircraftHitFn>(static_cast<AircraftEntity*>(e)->hitHandler), P51Hit);
      EXPECT_EQ(e->translucent, 1);
    }
    DestroyEntity(e, 1);
  }
}

TEST_F(EntityModelsTest, ShadowsRealSizeAndRebinding) {
  Settings.Shadows = 1;
  ObjectScale = 1.0f;  // RealSize on
  EntityType p51 = Type(0x1000, "P51.LST"), b24 = Type(0x1006, "B24.LST"), tank = Type(0x3000, "KT.k7d");
  for (auto [type, count] : {std::pair{&p51, 3u}, std::pair{&b24, 2u}, std::pair{&tank, 2u}}) {
    Loaded.clear();
    SimEntity* e = type == &tank ? static_cast<SimEntity*>(NewEntity<VehicleEntity>()) : NewEntity<AircraftEntity>();
    e->type = type;
    BindEntityModel(e, 0);
    EXPECT_EQ(Loaded.size(), count);
    for (auto& l : Loaded) EXPECT_FLOAT_EQ(l.scale, 1.0f);
    DestroyEntity(e, 1);
  }

  // Rebinding in place keeps the place and side and rebuilds the flight model.
  static int FlightModels;
  FlightModels = 0;
  WorldEventHooks.initFlightModel = [](AircraftEntity*) { ++FlightModels; };
  auto* a = NewEntity<AircraftEntity>();
  a->type = &p51;
  BindEntityModel(a, 0);
  EXPECT_EQ(FlightModels, 0);
  a->position[0] = 77;
  a->side = 2;
  a->flags = EntityFlagRemote;
  // A second argument of 1 rebinds in place: position and flags stay and the flight model is built
  // once. The bind with 0 further down clears both again.
  BindEntityModel(a, 1);
  EXPECT_FLOAT_EQ(a->position[0], 77);
  EXPECT_EQ(a->flags, EntityFlagRemote);
  EXPECT_EQ(FlightModels, 1);
  BindEntityModel(a, 0);
  EXPECT_FLOAT_EQ(a->position[0], 0);
  EXPECT_EQ(a->flags, 0u);
  DestroyEntity(a, 1);

  // A new Flight starts in V formation.
  EntityType flight = Type(0x6000, "");
  auto* g = NewEntity<GroupEntity>();
  int32_t info[4] = {0, 0, 0, 2};
  g->groupInfo = info;
  g->type = &flight;
  BindEntityModel(g, 0);
  EXPECT_EQ(info[3], 1);
  // The array is on the stack, so the group lets go of it before it is destroyed.
  g->groupInfo = nullptr;
  DestroyEntity(g, 1);
}

}  // namespace

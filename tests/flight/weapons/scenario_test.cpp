// Whole frames of combat without a screen: a P-51 shoots at a B-17 flying
// ahead of it, and a P-47 bombs a tank on the sample terrain. The frames
// run as the flight frame runs them: fire, move the rounds and stores,
// test the hits, dispatch the world events.
#include <filesystem>

#include "core/resources/resource_manager.h"
#include "flight/damage/hit_handlers.h"
#include "scene/world/terrain.h"
#include "tests/flight/weapons/weapons_fixture.h"

using namespace weapons_test;

namespace {

// The B-17's own hit handler, with the zones it was handed noted.
std::vector<int> ZonesHit;
int RecordHit(SimEntity* entity, float amount, int zone, int kind) {
  ZonesHit.push_back(zone);
  return HitHandlerForSubtype(0x100a)(entity, amount, zone, kind);
}

class ScenarioTest : public WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    InstallWorldEventServices();
    InstallWeaponServices();
    InstallDamageModel();
    ZonesHit.clear();
  }
  void TearDown() override {
    TerrainResetTiles();
    UnmountAllResources();
    ResetShapeCache();
    WeaponsTest::TearDown();
  }
  // One flight frame of `dt` seconds.
  void Frame(float dt) {
    FrameTime = FrameStep = dt;
    GameTime += dt;
    for (SimEntity* e = FirstAircraft(); e; e = NextAircraft())
      if (Armament* a = e->GetArmament()) a->FireGuns();
    for (SimEntity* e = FirstAircraft(); e; e = NextAircraft())
      for (int i = 0; i < 3; ++i) e->position[i] += e->velocity[i] * dt;
    SimEntity* next = nullptr;
    for (SimEntity* e = FirstShell(); e; e = next) {
      next = NextShell();
      e->Update(dt);
    }
    for (SimEntity* e = FirstStore(); e; e = next) {
      next = NextStore();
      e->Update(dt);
    }
    UpdateProjectileHits();
    DispatchWorldEvents();
  }
};

TEST_F(ScenarioTest, AFighterShootsABomberInTheZonesItHits) {
  AircraftEntity* p51 = Aircraft("P51", 29, 0, 1000, 0, 1);
  AircraftEntity* b17 = Aircraft("B17", 50, 0, 1000, 80, 2);
  b17->hitHandler = reinterpret_cast<void*>(RecordHit);
  for (AircraftEntity* a : {p51, b17}) a->velocity[2] = 120;
  ASSERT_EQ(p51->armament->TriggerAllGuns(), 1);
  float before = p51->armament->TotalAmmo();
  for (int i = 0; i < 60; ++i) Frame(1.0f / 60.0f);
  EXPECT_LT(p51->armament->TotalAmmo(), before);
  // The wing guns converge on the inner wings ahead of them.
  ASSERT_FALSE(ZonesHit.empty());
  bool left = false, right = false;
  for (int zone : ZonesHit) {
    EXPECT_TRUE(zone == 1 || zone == 3) << zone;
    left = left || zone == 1;
    right = right || zone == 3;
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(right);
  EXPECT_GT(b17->totalDamage, 1.0f);
  float wings = 0, rest = 0;
  for (int i = 0; i < AircraftDamageComponents; ++i) (i < 2 || i == 4 || i == 5 ? wings : rest) += b17->componentDamage[i];
  EXPECT_GT(wings, 0.0f);  // the wings took it
  EXPECT_EQ(p51->totalDamage, 0.0f);  // its own rounds never hit it
}

TEST_F(ScenarioTest, ABombDestroysATankOnTheSampleTerrain) {
  const std::filesystem::path game = VARNHOLD_GAME_FOLDER;
  std::string pattern = "C:" + game.string() + "/*.sqi";
  for (char& c : pattern)
    if (c == '/') c = '\\';
  ASSERT_EQ(MountResources(pattern.c_str()), 1);
  InstallTerrainServices();
  TerrainResetTiles();
  float spot[3] = {86086, 0, 66500};
  float ground = EntityTerrainHeight(spot, nullptr, 0);
  ASSERT_GT(ground, 1.0f);  // not sea level: the bomb must meet the ground itself
  auto* tank = Spawn<VehicleEntity>("KINGTIGER", spot[0], ground, spot[2], 2);
  AircraftEntity* p47 = Aircraft("P47", 28, spot[0], ground + 300, spot[2], 1);
  p47->armament->ArmAllBombs();
  p47->armament->ReleaseStores();
  EXPECT_EQ(p47->armament->bombCount, 0);
  for (int i = 0; i < 30 * 12 && tank->damage < 100; ++i) Frame(1.0f / 30.0f);
  EXPECT_GE(tank->damage, 100.0f);
  EXPECT_EQ(FirstStore(), nullptr);  // both bombs are gone
}

}  // namespace

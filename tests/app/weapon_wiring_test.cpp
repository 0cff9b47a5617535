// The weapons through the program's own wiring: after the spine's start-up
// a round's hit leaves its sparks, dust, crater and burst where it struck,
// shakes the vehicle and marks a deer, the stick feels the player's guns and
// collisions, the player's gun assist aims, the mission's unlimited rounds
// are honoured and a rocket leaves from the hardpoint of the model the
// player sees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "app/application.h"
#include "core/input/force_feedback.h"
#include "core/world/vehicle_motion.h"
#include "flight/ground/callback_object.h"
#include "missions/files/mission_records.h"
#include "missions/session/results.h"
#include "objects/cockpit/cockpit.h"
#include "scene/effects/particles.h"
#include "scene/views/views.h"
#include "scene/world/terrain_rays.h"
#include "tests/flight/weapons/weapons_fixture.h"

using namespace weapons_test;

namespace {

// Flat grass at height 0: where the path behind a moving point crosses it.
int FlatGround(GXVec4* hit, uint32_t* colour, const float* pos, const float* vel, uint32_t) {
  if (vel[1] == 0) return 0;
  const float t = pos[1] / vel[1];
  if (t < 0) return 0;
  *hit = {pos[0] - vel[0] * t, 0.0f, pos[2] - vel[2] * t, 1.0f};
  *colour = 0x406020;
  return 1;
}

// The particles of one kind near a point.
int ParticlesNear(ParticleList* const* lists, const float* at, float within) {
  int n = 0;
  for (int b = 0; b < ParticleBands; ++b)
    for (Particle* p = lists[b] ? lists[b]->head : nullptr; p; p = p->next) {
      const float dx = p->position[0] - at[0], dy = p->position[1] - at[1], dz = p->position[2] - at[2];
      n += std::sqrt(dx * dx + dy * dy + dz * dz) <= within;
    }
  return n;
}

std::string ProjectFile() { return std::string(std::getenv("VARNHOLD_TEST_DATA")) + "/input/forcefeedback.ifr"; }

RecordingForceDevice* Stick = nullptr;

class WeaponWiring : public WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    InstallProgramSlots();
    // The flat ground of height 0 stands in for the terrain.
    EntityHooks.terrainGetHeight = nullptr;
    InitParticleEffects();
    ParticleBlendCapable = 1;
    ImpactRayHit = FlatGround;
    CraterPoolSize = 100;
    CratersInitialised = 0;
    MissionHeader.forceUnlimitedGuns = 0;
    MissionStatistics.hotseats = 0;
    Settings.GunneryDifficulty = 0;
    ViewSubject = nullptr;
    ViewRecords[0].mode = 0;
  }
  void TearDown() override {
    StopForceFeedback();
    SetForceDeviceOpener(nullptr);
    SetForceFeedbackProjectPath(nullptr);
    Stick = nullptr;
    FreeParticleEffects();
    ImpactRayHit = TerrainRayHit;
    CockpitModels.cockpit = nullptr;
    ViewSubject = nullptr;
    Settings.UseForceFeedback = 0;
    MissionHeader.forceUnlimitedGuns = 0;
    MissionStatistics.hotseats = 0;
    Settings.GunneryDifficulty = 0;
    WeaponsTest::TearDown();
  }

  // A registered round of `calibre` from `shooter` falling at 700 units a
  // second, now at (x, y, z): the frame's path above it is what it hit.
  ShellEntity* Round(SimEntity* shooter, int32_t calibre, float x, float y, float z) {
    auto* shell = NewEntity<ShellEntity>();
    shell->type = GetTypeByCode(CategoryShell, calibre);
    shell->ownerId = shooter->id;
    shell->position[0] = x;
    shell->position[1] = y;
    shell->position[2] = z;
    shell->velocity[1] = -700;
    shell->speed = 700;
    shell->lifetime = 1;
    RegisterEntity(shell, 1, -1);
    return shell;
  }

  // A stick with the flight's effects, as the flight's start leaves it.
  void StartStick() {
    SetForceDeviceOpener([]() -> ForceDevice* { return Stick = new RecordingForceDevice; });
    SetForceFeedbackProjectPath(ProjectFile().c_str());
    StartForceFeedback();
    StartForceFeedbackEffects();
    ASSERT_NE(Stick, nullptr);
    Settings.UseForceFeedback = Settings.FFGun = Settings.FFCollision = 1;
  }
  // The device's effects made from the project's effect of that name.
  std::vector<const RecordingForceDevice::Effect*> Effects(const char* name) {
    ForceEffectProject project;
    EXPECT_EQ(LoadForceEffectProject(ProjectFile().c_str(), &project), 1);
    std::vector<const RecordingForceDevice::Effect*> out;
    for (const auto& named : project.effects) {
      if (named.name != name) continue;
      for (const auto& e : Stick->effects)
        if (e.alive && e.desc.type == named.desc.type && e.desc.lengthMs == named.desc.lengthMs &&
            e.desc.params.magnitude == named.desc.params.magnitude && e.desc.params.periodMs == named.desc.params.periodMs)
          out.push_back(&e);
    }
    return out;
  }
  int Starts(const char* name) {
    int n = 0;
    for (const auto* e : Effects(name)) n += e->starts;
    return n;
  }
  bool Playing(const char* name) {
    std::vector<const RecordingForceDevice::Effect*> effects = Effects(name);
    EXPECT_FALSE(effects.empty()) << name;
    for (const auto* e : effects)
      if (!e->playing) return false;
    return !effects.empty();
  }
};

// Sparks where a round strikes an aircraft or a building, dust where a round
// meets the ground.
TEST_F(WeaponWiring, HitEffectsLandWhereTheRoundStruck) {
  struct Case {
    const char* name;
    ParticleList** lists;
    float within;  // how far from the point the effect may lie
    // Fires the round (again and again while nothing shows) and says where
    // the effect belongs.
    std::function<void(float at[3])> fire;
  };
  const Case cases[] = {
      {"an enemy's round through the player's wing", SparkLists, 3.0f,
       [&](float at[3]) {
         auto* player = Spawn<AircraftEntity>("P51", 0, 1000, 0, 1);
         auto* enemy = Spawn<AircraftEntity>("BF109", 0, 1000, -400, 2);
         PlayerEntity = player;
         const float edge = AircraftShapeRowOf(0x1000)[ShapeRadius] * 0.8f;
         Round(enemy, Calibre50Cal, edge, 995, 0);
         UpdateProjectileHits();
         at[0] = edge, at[1] = 1000, at[2] = 0;
       }},
      {"the player's rounds on a farm house", SparkLists, 0.01f,
       [&](float at[3]) {
         auto* player = Spawn<AircraftEntity>("P51", 0, 400, -300, 1);
         auto* house = Spawn<StructureEntity>("FARMHSE1", 2000, 0, 2000, 2);
         house->extents[0] = house->extents[1] = house->extents[2] = 8;
         house->tileX = static_cast<uint8_t>(WorldTileIndex(2000));
         house->tileZ = static_cast<uint8_t>(WorldTileIndex(2000));
         PlayerEntity = player;
         // A building throws up little: one spark at most a round, not the
         // shower of an aircraft's hit.
         for (int i = 0; i < 60 && ParticlesNear(SparkLists, house->position, 0.01f) == 0; ++i) {
           Round(player, Calibre50Cal, 2000, 4, 2000);
           UpdateProjectileHits();
           EXPECT_LE(ParticlesNear(SparkLists, house->position, 0.01f), 1);
         }
         for (int k = 0; k < 3; ++k) at[k] = house->position[k];
       }},
      {"the player's round into the ground", SurfaceDustLists, 0.01f,
       [&](float at[3]) {
         auto* player = Spawn<AircraftEntity>("P51", 0, 400, -300, 1);
         PlayerEntity = player;
         ShellEntity* shell = Round(player, Calibre50Cal, 500, -3.5f, 700);
         shell->velocity[0] = 100;
         UpdateProjectileHits();
         at[0] = 500 - 100 * (3.5f / 700), at[1] = 0, at[2] = 700;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    float at[3];
    c.fire(at);
    EXPECT_GE(ParticlesNear(c.lists, at, c.within), 1);
  }
}

// A tank's shell by an enemy truck: a crater under it, the ground thrown up
// at the vehicle, smoke where it burst, and the vehicle shaken.
TEST_F(WeaponWiring, AShellByAVehicleCratersBurstsAndShakesIt) {
  auto* tank = Spawn<VehicleEntity>("KINGTIGER", 0, 0, -200, 2);
  auto* target = Spawn<VehicleEntity>("KINGTIGER", 1000, 0, 1000, 1);
  ASSERT_EQ(InitVehicleMotion(target), 1);
  const int cratersBefore = LiveCraters;
  Round(tank, CalibreTankShell, 1000, -0.5f, 1000);
  UpdateProjectileHits();
  EXPECT_EQ(LiveCraters, cratersBefore + 1);
  const float ground[3] = {1000, 0, 1000};
  EXPECT_GE(ParticlesNear(SparkLists, target->position, 0.01f), 4);  // the burst's sparks at the vehicle
  EXPECT_GE(ParticlesNear(SmokePuffLists, ground, 0.01f), 4);        // the impact's smoke on the ground
  EXPECT_GT(target->motionState->shakeAmount, 0.0f);
  EXPECT_FLOAT_EQ(target->motionState->shakeRate, 4.5f * target->joltScale);
}

// Only the player's rounds mark a deer, whose own callbacks then end it.
TEST_F(WeaponWiring, ADeerStruckByThePlayerIsMarkedHit) {
  static EntityType deerType{};
  deerType.category = CategoryEffect;
  deerType.subtype = 0x4015;
  auto* player = Spawn<AircraftEntity>("P51", 0, 400, -300, 1);
  auto* enemy = Spawn<AircraftEntity>("BF109", 0, 400, 300, 2);
  CallbackObject* deer = NewCallbackObject();
  ASSERT_NE(deer, nullptr);
  deer->type = &deerType;
  deer->position[0] = 800, deer->position[2] = 800;
  ASSERT_EQ(RegisterEntity(deer, 0, static_cast<int32_t>(NewEntityId())), 1);
  PlayerEntity = player;
  Round(enemy, Calibre50Cal, 800, 1, 800);
  UpdateProjectileHits();
  EXPECT_EQ(deer->partMask, 0u);
  Round(player, Calibre50Cal, 800, 1, 800);
  UpdateProjectileHits();
  EXPECT_EQ(deer->partMask, 1u);
}

// The bombers' hit box is not widened like the fighters'.
TEST_F(WeaponWiring, BombersAreSmallerTargetsThanFighters) {
  auto* shooter = Spawn<AircraftEntity>("P51", 0, 1000, -900, 1);
  auto hits = [&](const char* type, int32_t subtype, float radii) {
    auto* target = Spawn<AircraftEntity>(type, 0, 1000, 0, 2);
    const float edge = AircraftShapeRowOf(subtype)[ShapeRadius] * radii;
    Round(shooter, Calibre50Cal, edge, 995, 0);
    UpdateProjectileHits();
    int hit = 0;
    for (const Posted& p : DrainEvents()) hit += p.code == EventEntityHit;
    UnregisterEntity(target, 1, 1);
    return hit;
  };
  EXPECT_EQ(hits("P51", 0x1000, 1.1f), 1);
  EXPECT_EQ(hits("B17", 0x100a, 1.1f), 0);
}

// The guns and cannons kick the stick while the player fires them and stop
// when they run dry; not in an aircraft taken over; a collision jolts it.
TEST_F(WeaponWiring, TheStickFeelsThePlayersGunsAndCollisions) {
  StartStick();
  AircraftEntity* p51 = Aircraft("P51", 29, 0, 1000, 0, 1);
  PlayerEntity = ViewSubject = p51;
  Armament* arm = p51->armament;
  for (GunNode* g = arm->guns; g; g = g->next) g->lastShot = GameTime - 1;
  ASSERT_EQ(arm->TriggerAllGuns(), 1);
  arm->FireGuns();
  EXPECT_TRUE(Playing("Guns"));
  for (GunNode* g = arm->guns; g; g = g->next) g->ammunition = 0.01f, g->lastShot = GameTime - 1;
  arm->SumAmmo();
  GameTime += 1;
  arm->FireGuns();
  EXPECT_FALSE(Playing("Guns"));

  MissionStatistics.hotseats = 1;  // the player flies an aircraft taken over
  arm->ReloadGuns();
  const int starts = Starts("Guns");
  for (GunNode* g = arm->guns; g; g = g->next) g->lastShot = GameTime - 1;
  arm->TriggerAllGuns();
  arm->FireGuns();
  EXPECT_EQ(Starts("Guns"), starts);

  uint8_t collision[36] = {};
  SetEventWord(collision, 3, 3);  // a mid-air collision
  SetEventFloat(collision, 4, 30);
  ASSERT_NE(WorldEventHooks.playDamageEventSounds, nullptr);
  Settings.FFCollision = 0;
  WorldEventHooks.playDamageEventSounds(p51, collision, 0);
  EXPECT_EQ(Starts("BigCollision"), 0);
  Settings.FFCollision = 1;
  WorldEventHooks.playDamageEventSounds(p51, collision, 0);
  EXPECT_TRUE(Playing("BigCollision"));
}

// The player's forward gun deflects toward the pilot's current target by
// the gun-assist setting; a computer pilot's turret is left where its
// gunner turned it.
TEST_F(WeaponWiring, ThePlayersGunAssistAimsAndLeavesComputerTurretsAlone) {
  auto* enemy = Spawn<AircraftEntity>("BF109", 30, 1000, 300, 2);
  struct Case {
    float difficulty;
    bool deflected;
  };
  for (Case c : {Case{1.0f, true}, Case{0.0f, false}}) {
    SCOPED_TRACE(c.difficulty);
    Settings.GunneryDifficulty = c.difficulty;
    AircraftEntity* p51 = Aircraft("P51", 29, 0, 1000, 0, 1);
    p51->flags |= EntityFlagPlayer | EntityFlagPlayerToo;
    PlayerEntity = p51;
    PilotBrain brain;
    p51->controller = &brain;
    brain.Brain::Attach(p51);
    TargetNode node{};
    node.objectId = static_cast<int32_t>(enemy->id);
    node.object = enemy;
    node.aim[0] = 30, node.aim[2] = 300;
    node.distance = 302;
    brain.enemyAircraft = &node;
    brain.targetIds[0] = node.objectId;
    GunNode* gun = p51->armament->guns;
    const float rest = gun->mountYaw;
    gun->lastShot = GameTime - 1;
    p51->armament->TriggerAllGuns();
    p51->armament->FireGuns();
    if (c.deflected) EXPECT_GT(gun->mountYaw, rest + 0.03f);
    else EXPECT_FLOAT_EQ(gun->mountYaw, rest);
    brain.enemyAircraft = nullptr;
    p51->controller = nullptr;
    UnregisterEntity(p51, 1, 1);
    PlayerEntity = nullptr;
  }
  Settings.GunneryDifficulty = 1.0f;
  AircraftEntity* b17 = Aircraft("B17", 50, 0, 1000, -500, 1);
  PilotBrain gunner;
  b17->controller = &gunner;
  gunner.Brain::Attach(b17);
  GunNode* turret = b17->armament->guns;
  turret->mountYaw = 1.5f;
  turret->lastShot = GameTime - 1;
  b17->armament->TriggerAllGuns();
  b17->armament->FireGuns();
  EXPECT_FLOAT_EQ(turret->mountYaw, 1.5f);
  b17->controller = nullptr;
}

// A computer pilot's stores go through its armament: it knows its jet
// rockets, fires them side after side and jettisons the rest; its targets'
// contact radius comes from the collision shapes.
TEST_F(WeaponWiring, AComputerPilotsStoresGoThroughItsArmament) {
  AircraftEntity* me262 = Aircraft("ME262", 13, 0, 1000, 0, 2);
  auto rockets = [] {
    int n = 0;
    for (SimEntity* e = FirstStore(); e; e = NextStore()) n += e->Subtype() == 0x5008;
    return n;
  };
  EXPECT_TRUE(CarriesJetRockets(me262));
  EXPECT_FALSE(CarriesRockets(me262));
  ASSERT_NE(PilotHooks.armRocketPair, nullptr);
  ASSERT_NE(PilotHooks.releaseStores, nullptr);
  for (int fired = 1; fired <= 2; ++fired) {  // one rocket a call, side after side
    PilotHooks.armRocketPair(me262);
    PilotHooks.releaseStores(me262);
    EXPECT_EQ(rockets(), fired);
  }
  ASSERT_NE(PilotHooks.jettisonStores, nullptr);
  PilotHooks.jettisonStores(me262);
  EXPECT_FALSE(CarriesJetRockets(me262));
  ASSERT_NE(PilotHooks.shapeRow, nullptr);
  EXPECT_GT(PilotHooks.shapeRow(0x100a)[ShapeRadius], 10.0f);  // a B17's radius, not none
}

// ".ForceUnlimitedGuns" keeps every gun's rounds; without it they are spent.
TEST_F(WeaponWiring, AMissionOfUnlimitedGunsSpendsNoRounds) {
  for (int forced : {0, 1}) {
    SCOPED_TRACE(forced);
    MissionHeader.forceUnlimitedGuns = forced;
    AircraftEntity* a = Aircraft("BF109", 1, 0, 1000, 300 * forced, 2);
    GunNode* gun = a->armament->guns;
    const float before = gun->ammunition;
    gun->lastShot = GameTime - 1;
    a->armament->TriggerAllGuns();
    a->armament->FireGuns();
    if (forced) EXPECT_FLOAT_EQ(gun->ammunition, before);
    else EXPECT_LT(gun->ammunition, before);
  }
}

// A rocket leaves from its station's node in the outside model, or in the
// cockpit model while the player looks from the cockpit.
TEST_F(WeaponWiring, ARocketLeavesFromTheHardpointOfTheModelInView) {
  struct Case {
    int viewMode;
    float x;  // where the node stands in that view's model
  };
  for (Case c : {Case{0, 3.0f}, Case{6, -1.25f}}) {
    SCOPED_TRACE(c.viewMode);
    AircraftEntity* me262 = Aircraft("ME262", 13, 0, 1000, 0, 1);
    PlayerEntity = me262;
    ViewRecords[0].mode = c.viewMode;
    StoreNode* station = me262->armament->stores;
    while (station && station->kind != 10) station = station->next;
    ASSERT_NE(station, nullptr);
    ModelNode outsideNode{}, cockpitNode{};
    outsideNode.partId = cockpitNode.partId = station->partCode;
    outsideNode.offsetX = 3.0f;
    cockpitNode.offsetX = -1.25f;
    Shape outside{}, cockpit{};
    outside.nodes = &outsideNode, outside.nodeCount = 1;
    cockpit.nodes = &cockpitNode, cockpit.nodeCount = 1;
    me262->model = &outside;
    CockpitModels.cockpit = &cockpit;
    for (SimEntity* e = FirstStore(); e; e = FirstStore()) UnregisterEntity(e, 1, 1);
    me262->armament->FireSelected();
    SimEntity* rocket = FirstStore();
    ASSERT_NE(rocket, nullptr);
    EXPECT_NEAR(rocket->position[0] - me262->position[0], c.x, 1e-3f);
    me262->model = nullptr;
    UnregisterEntity(me262, 1, 1);
    PlayerEntity = nullptr;
  }
}

}  // namespace

/*
 * Checks the registry that gives entities their ids, files them in lists by kind and by local or
 * remote origin, and walks those lists with built-in cursors. Each test gets a new registry, with
 * hooks that record creation announcements and report whether a network game is on. Entities are
 * made in the pool, registered, then deactivated, reactivated, removed or purged, and the tests
 * look at the lists, the id lookups and the cursors after each step. Much of the work goes into
 * removal while a loop is running, because a cursor must never be left on an entity that is gone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/base/memory_pools.h"

namespace {

EntityType MakeType(int32_t subtype) {
  EntityType t{};
  t.category = subtype & 0xF000;
  t.subtype = subtype;
  return t;
}

// The types have static storage because entities keep a pointer to them until the registry is
// destroyed in TearDown.
EntityType AircraftType = MakeType(0x1000);
EntityType VehicleType = MakeType(0x3000);
EntityType StructureType = MakeType(0x2005);
EntityType EffectType = MakeType(0x4000);
EntityType ParachuteType = MakeType(0x4014);
EntityType StoreType = MakeType(0x5000);
EntityType ShellType = MakeType(0x7001);
EntityType GroupType = MakeType(0x6000);

struct Announcement {
  uint32_t id;
  int destination;
};
std::vector<Announcement> Announced;
int Network = 0;

class EntityRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    EntityHooks = {};
    EntityHooks.postCreationEvent = [](SimEntity* e, int destination, int) { Announced.push_back({e->id, destination}); };
    // Network is read at each call, so a test can switch to a network game halfway through by
    // setting the variable.
    EntityHooks.isNetworkGame = [] { return Network; };
    Announced.clear();
    Network = 0;
    SetEntityIdBase(0);
    ASSERT_EQ(CreateEntityRegistry(), 1);
  }
  void TearDown() override {
    // The registry goes first, since the entities it still holds live in pool memory.
    DestroyEntityRegistry();
    EntityHooks = {};
    ShutdownMemoryPools();
  }

  template <typename T = SimEntity>
  T* Make(EntityType* type, uint32_t flags = 0) {
    // The entity is not registered yet. Until a register call succeeds the test still owns it,
    // which is why refused entities are destroyed by hand.
    T* e = NewEntity<T>();
    e->type = type;
    e->flags = flags;
    return e;
  }
  SimEntity* Local(EntityType* type, uint32_t flags = 0) {
    SimEntity* e = Make(type, flags);
    // An id of -1 asks the registry for the next free one. Other tests pass a specific id instead,
    // which is refused if another entity holds it.
    EXPECT_EQ(RegisterEntity(e, 1, -1), 1);
    return e;
  }
};

TEST_F(EntityRegistryTest, IdsCountUpAndWrap) {
  // The base fills the top byte and the counter the lower part, so the first id is 0x03000001.
  SetEntityIdBase(3u << 24);
  SimEntity* first = Local(&VehicleType);
  EXPECT_EQ(first->id, (3u << 24) + 1);
  EXPECT_EQ(Local(&VehicleType)->id, (3u << 24) + 2);
  SetEntityIdCounter(0xFFFE);
  EXPECT_EQ(Local(&VehicleType)->id, (3u << 24) + 0xFFFE);
  // 0xFFFE is the last number handed out. The counter then goes back to 300 and not to 1, and it
  // stands at 301 once 300 has been given away.
  EXPECT_EQ(Local(&VehicleType)->id, (3u << 24) + 300);
  EXPECT_EQ(EntityIdCounter(), 301);

  // After the wrap, ids still held are skipped: live, inactive and markers.
  SetEntityIdCounter(299);
  SimEntity* e = Local(&VehicleType);  // takes 299
  EXPECT_EQ(e->id, (3u << 24) + 299);
  DeactivateEntity(e);
  auto* marker = Make<MarkerEntity>(nullptr);
  SetEntityIdCounter(302);
  ASSERT_EQ(RegisterMarkerEntity(marker), 1);
  SetEntityIdCounter(299);
  SimEntity* next = Local(&VehicleType);
  // 299 inactive, then 300 live: 301 is the first free id.
  EXPECT_EQ(next->id, (3u << 24) + 301);
  EXPECT_EQ(Local(&VehicleType)->id, (3u << 24) + 303);  // 302 is the marker's
  EXPECT_EQ(FindEntity(next->id), next);
}

TEST_F(EntityRegistryTest, HeldIdIsNotRegisteredTwice) {
  SimEntity* a = Local(&AircraftType);
  SimEntity* b = Make(&AircraftType);
  // A refused registration must leave the lists and the holder of the id untouched. The second
  // aircraft stays with the test, which destroys it at the end.
  EXPECT_EQ(RegisterEntity(b, 0, static_cast<int32_t>(a->id)), 0);
  EXPECT_EQ(FindEntity(a->id), a);
  EXPECT_EQ(GetEntityList(ListAircraft)->count, 1);
  EXPECT_EQ(RegisterEntity(a, 0, -1), 1);  // the same entity again: nothing changes
  EXPECT_EQ(GetEntityList(ListAll)->count, 1);
  DestroyEntity(b, 1);
}

TEST_F(EntityRegistryTest, AnnouncementsAndReplicas) {
  Network = 1;
  SimEntity* plane = Local(&AircraftType);
  SimEntity* shell = Local(&ShellType);
  SimEntity* smoke = Local(&EffectType);
  SimEntity* chute = Local(&ParachuteType);
  SimEntity* kept = Local(&StructureType, EntityFlagKeep);
  // Five entities were registered but only four are announced. Aircraft and parachutes go to all
  // players, while the plain effect and the structure with the keep flag are announced on this
  // machine only.
  ASSERT_EQ(Announced.size(), 4u);  // never the shell
  EXPECT_EQ(Announced[0].id, plane->id);
  EXPECT_EQ(Announced[0].destination, EventDestinationAll);
  EXPECT_EQ(Announced[1].id, smoke->id);
  EXPECT_EQ(Announced[1].destination, EventDestinationLocal);
  EXPECT_EQ(Announced[2].id, chute->id);
  EXPECT_EQ(Announced[2].destination, EventDestinationAll);
  EXPECT_EQ(Announced[3].id, kept->id);
  EXPECT_EQ(Announced[3].destination, EventDestinationLocal);
  EXPECT_NE(FindEntity(shell->id), nullptr);

  SimEntity* replica = Make(&AircraftType, EntityFlagRemote);
  // A replica keeps the id its owner gave it, here with 5 in the top byte. The remote shell below
  // loses its id and gets one with the local base, 0. Neither of them adds an announcement.
  replica->id = (5u << 24) + 17;
  ASSERT_EQ(RegisterRemoteEntity(replica), 1);
  EXPECT_EQ(replica->id, (5u << 24) + 17);
  SimEntity* remoteShell = Make(&ShellType, EntityFlagRemote);
  remoteShell->id = (5u << 24) + 18;
  ASSERT_EQ(RegisterRemoteEntity(remoteShell), 1);
  EXPECT_EQ(remoteShell->id >> 24, 0u);  // a local id for a locally made shell
  EXPECT_EQ(FirstRemoteAircraft(), replica);
  EXPECT_EQ(FirstLocalAircraft(), plane);
  EXPECT_EQ(Announced.size(), 4u);
}

// Removes entities from inside every kind of loop; each loop must still see
// every entity it did not remove, in order.
TEST_F(EntityRegistryTest, RemovalDuringEveryLoop) {
  // Each row pairs a first and a next function with a type and flags that put the entities in that
  // list, so one body covers every kind of loop.
  struct Loop {
    const char* name;
    EntityType* type;
    uint32_t flags;
    SimEntity* (*first)();
    SimEntity* (*next)();
  } loops[] = {
      {"all", &VehicleType, 0, FirstEntity, NextEntity},
      {"local", &VehicleType, 0, FirstLocalEntity, NextLocalEntity},
      {"remote", &VehicleType, EntityFlagRemote, FirstRemoteEntity, NextRemoteEntity},
      {"aircraft", &AircraftType, 0, FirstAircraft, NextAircraft},
      {"local aircraft", &AircraftType, 0, FirstLocalAircraft, NextLocalAircraft},
      {"remote aircraft", &AircraftType, EntityFlagRemote, FirstRemoteAircraft, NextRemoteAircraft},
      {"shells", &ShellType, 0, FirstShell, NextShell},
      {"local shells", &ShellType, 0, FirstLocalShell, NextLocalShell},
      {"vehicles", &VehicleType, 0, FirstVehicle, NextVehicle},
      {"local vehicles", &VehicleType, 0, FirstLocalVehicle, NextLocalVehicle},
      {"structures", &StructureType, 0, FirstStructure, NextStructure},
      {"effects", &EffectType, 0, FirstEffect, NextEffect},
      {"local effects", &EffectType, 0, FirstLocalEffect, NextLocalEffect},
      {"remote effects", &EffectType, EntityFlagRemote, FirstRemoteEffect, NextRemoteEffect},
      {"stores", &StoreType, 0, FirstStore, NextStore},
      {"local stores", &StoreType, 0, FirstLocalStore, NextLocalStore},
      {"groups", &GroupType, 0, FirstGroup, NextGroup},
      {"local groups", &GroupType, 0, FirstLocalGroup, NextLocalGroup},
  };
  for (const Loop& loop : loops) {
    // Empties the lists left by the previous row. None of these entities has the keep flag, so all
    // of them go and the count at the end starts from zero.
    PurgeEntities();
    std::vector<SimEntity*> made;
    for (int i = 0; i < 6; ++i) {
      SimEntity* e = Make(loop.type, loop.flags);
      if (loop.flags & EntityFlagRemote) {
        e->id = (7u << 24) + static_cast<uint32_t>(i + 1);
        ASSERT_EQ(RegisterRemoteEntity(e), 1);
      } else {
        ASSERT_EQ(RegisterEntity(e, 0, static_cast<int32_t>(100 + i)), 1);
      }
      made.push_back(e);
    }
    // Remove the first, the one after the current (2 while on 1) and the
    // current one in the middle and at the end.
    std::vector<SimEntity*> seen;
    for (SimEntity* e = loop.first(); e; e = loop.next()) {
      // Noted before any removal. From here on the pointers are only compared, never followed, so
      // it does not matter that some entities are gone.
      seen.push_back(e);
      if (e == made[0]) UnregisterEntity(e, 1, 0);
      if (e == made[1]) UnregisterEntity(made[2], 1, 0);
      if (e == made[3] || e == made[5]) UnregisterEntity(e, 1, 0);
    }
    // Entity 2 is removed while the loop stands on 1, so the step from 1 must land on 3. Entities
    // 0, 3 and 5 remove themselves and are still seen. That leaves 1 and 4, the two counted below.
    std::vector<SimEntity*> expected = {made[0], made[1], made[3], made[4], made[5]};
    EXPECT_EQ(seen, expected) << loop.name;
    EXPECT_EQ(GetEntityList(ListAll)->count, 2) << loop.name;
  }
}

TEST_F(EntityRegistryTest, SavedCursorsSurviveRemovalAndAreBounded) {
  std::vector<SimEntity*> planes;
  for (int i = 0; i < 4; ++i) planes.push_back(Local(&AircraftType));
  ASSERT_EQ(FirstAircraft(), planes[0]);
  ASSERT_EQ(NextAircraft(), planes[1]);
  // Saves the cursor while it stands on planes[1]. The nested loop uses the same cursor and
  // removes that very plane, so the saved copy must be corrected too: after the pop, the next
  // plane is planes[2].
  ASSERT_EQ(PushAircraftCursor(), 1);
  // A nested loop removes the entity under the saved cursor.
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft())
    if (e == planes[1]) UnregisterEntity(e, 1, 0);
  ASSERT_EQ(PopAircraftCursor(), 1);
  EXPECT_EQ(NextAircraft(), planes[2]);
  EXPECT_EQ(PopAircraftCursor(), 0);

  for (int i = 0; i < CursorStackDepth; ++i) EXPECT_EQ(PushVehicleCursor(), 1);
  // The stack holds CursorStackDepth entries. One push more returns 0 and stores nothing, so
  // exactly as many pops succeed afterwards.
  EXPECT_EQ(PushVehicleCursor(), 0);
  for (int i = 0; i < CursorStackDepth; ++i) EXPECT_EQ(PopVehicleCursor(), 1);
  EXPECT_EQ(PopVehicleCursor(), 0);
}

TEST_F(EntityRegistryTest, PrevLastAndAfter) {
  std::vector<SimEntity*> v;
  for (int i = 0; i < 3; ++i) v.push_back(Local(&VehicleType));
  // LastVehicle also places the cursor, and PrevVehicle steps back from there. Stepping past the
  // first entity empties the cursor, and it does not start over in either direction.
  EXPECT_EQ(LastVehicle(), v[2]);
  EXPECT_EQ(PrevVehicle(), v[1]);
  EXPECT_EQ(PrevVehicle(), v[0]);
  EXPECT_EQ(PrevVehicle(), nullptr);
  EXPECT_EQ(NextVehicle(), nullptr);  // the cursor is empty now
  // Looks up the id and returns the entity behind it, going round from the last to the first. An
  // id that is not in the list gives the first entity, and an empty list gives null.
  EXPECT_EQ(VehicleAfter(v[0]->id), v[1]);
  EXPECT_EQ(VehicleAfter(v[2]->id), v[0]);
  EXPECT_EQ(EntityAfter(0x12345), v[0]);
  EXPECT_EQ(AircraftAfter(1), nullptr);
  EXPECT_EQ(LastAircraft(), nullptr);
  EXPECT_EQ(NextShell(), nullptr);
}

TEST_F(EntityRegistryTest, DeactivateReactivateAndFind) {
  SimEntity* player = Local(&AircraftType, EntityFlagPlayer);
  PlayerEntity = player;
  SimEntity* tank = Local(&VehicleType);
  tank->missionTag = 42;
  DeactivateEntity(player);
  // The player's entity can still be found by its id after DeactivateEntity. The tank below
  // cannot, and shows up only in searches that include inactive entities.
  EXPECT_EQ(FindEntity(player->id), player);
  DeactivateEntity(tank);
  EXPECT_EQ(tank->inactive, 1);
  EXPECT_EQ(FindEntity(tank->id), nullptr);
  EXPECT_EQ(FindEntityOrInactive(tank->id, 0), nullptr);
  // The second argument admits inactive entities. The search by mission tag finds them without
  // being asked.
  EXPECT_EQ(FindEntityOrInactive(tank->id, 1), tank);
  EXPECT_EQ(FindEntityByMissionTag(42), tank);
  EXPECT_EQ(FirstVehicle(), nullptr);
  ReactivateEntity(tank);
  EXPECT_EQ(tank->inactive, 0);
  EXPECT_EQ(FindEntity(tank->id), tank);
  EXPECT_EQ(FindInactiveEntity(tank->id), nullptr);
  EXPECT_EQ(FirstVehicle(), tank);

  // In a network game the player's entity is removed only by force.
  Network = 1;
  UnregisterEntity(player, 1, 0);
  EXPECT_EQ(FindEntity(player->id), player);
  // Copied beforehand, so that the lookup after the forced removal does not have to read the
  // entity.
  uint32_t playerId = player->id;
  UnregisterEntity(player, 1, 1);
  EXPECT_EQ(FindEntity(playerId), nullptr);
  EXPECT_EQ(PlayerEntity, nullptr);
}

TEST_F(EntityRegistryTest, ReactivationKeepsEveryEntityListed) {
  // A remote store comes back with a new local id and leaves no node behind.
  SimEntity* store = Make(&StoreType, EntityFlagRemote);
  ASSERT_EQ(RegisterRemoteEntity(store), 1);
  DeactivateEntity(store);
  uint32_t parkedId = store->id;
  // Moves the counter well away from the parked id, so the two cannot match by chance.
  // Reactivation has to remove the old id from the inactive list before the store is filed under
  // its new one.
  SetEntityIdCounter(500);
  ReactivateEntity(store);
  EXPECT_NE(store->id, parkedId);
  EXPECT_EQ(FindEntity(store->id), store);
  EXPECT_EQ(FindInactiveEntity(parkedId), nullptr);
  EXPECT_EQ(GetEntityList(ListInactive)->count, 0);

  // One whose id a live entity took meanwhile stays parked.
  SimEntity* tank = Local(&VehicleType);
  DeactivateEntity(tank);
  SimEntity* usurper = Make(&VehicleType);
  // A parked entity still holds its id, so this registration is refused and the tank remains the
  // one found under it.
  ASSERT_EQ(RegisterEntity(usurper, 0, static_cast<int32_t>(tank->id)), 0);  // held by the parked tank
  EXPECT_EQ(FindInactiveEntity(tank->id), tank);
  DestroyEntity(usurper, 1);
}

TEST_F(EntityRegistryTest, DestroyingTheRegistryDestroysParkedEntities) {
  static int stopped = 0;
  stopped = 0;
  EntityHooks.stopEntitySounds = [](SimEntity*) { ++stopped; };
  for (int i = 0; i < 3; ++i) Local(&VehicleType)->soundsAttached = 1;
  SimEntity* parked = Local(&VehicleType);
  parked->soundsAttached = 1;
  DeactivateEntity(parked);
  auto* marker = Make<MarkerEntity>(nullptr);
  marker->soundsAttached = 1;
  ASSERT_EQ(RegisterMarkerEntity(marker), 1);
  DestroyEntityRegistry();
  // Three live vehicles, one parked vehicle and one marker each stop their sounds once, which
  // makes five. A missed list would lower the count.
  EXPECT_EQ(stopped, 5);
  EXPECT_EQ(EntityRegistryLive(), 0);
  ASSERT_EQ(CreateEntityRegistry(), 1);  // for TearDown
  EXPECT_EQ(FirstEntity(), nullptr);
  // A new registry starts counting again, so with a base of 0 the first id is 1.
  EXPECT_EQ(NewEntityId(), 1u);
}

// The views let go of an entity before it is removed.
TEST_F(EntityRegistryTest, RemovalReleasesTheViews) {
  static SimEntity* subject;
  static SimEntity* target;
  static int fixedViews, trackViews, windowToggles;
  static float lifetime;
  fixedViews = trackViews = windowToggles = 0;
  EntityHooks.mainViewSubject = [] { return subject; };
  EntityHooks.setMainViewSubject = [](SimEntity* e) { subject = e; };
  // This hook clears the subject, as if the view had let go of the entity. The track view hook
  // leaves it in place on purpose, so that the registry has to hand the view to the player itself.
  EntityHooks.setFixedPointView = [](float distance, const float*) {
    EXPECT_FLOAT_EQ(distance, 4.5f);
    ++fixedViews;
    subject = nullptr;
  };
  EntityHooks.setTrackView = [] { ++trackViews; };  // leaves the subject in place
  EntityHooks.lockedTarget = [] { return target; };
  EntityHooks.clearTargetLock = [] { target = nullptr; };
  EntityHooks.targetWindowSubject = [] { return target; };
  EntityHooks.targetWindowOpen = [] { return 1; };
  EntityHooks.toggleTargetWindow = [] { ++windowToggles; };
  EntityHooks.storeLifetimeLeft = [](SimEntity*) { return lifetime; };

  SimEntity* player = Local(&AircraftType, EntityFlagPlayer);
  PlayerEntity = player;
  SimEntity* bomb = Local(&StoreType);
  subject = bomb;
  // The bomb is a store with lifetime left and ends in the fixed view, while the tank, which is no
  // store, goes through the track view.
  lifetime = 2.0f;
  UnregisterEntity(bomb, 1, 0);
  EXPECT_EQ(fixedViews, 1);
  EXPECT_EQ(subject, nullptr);

  SimEntity* tank = Local(&VehicleType);
  subject = tank;
  target = tank;
  UnregisterEntity(tank, 1, 0);
  EXPECT_EQ(trackViews, 1);
  EXPECT_EQ(subject, player);  // the track view kept it: the player takes over
  EXPECT_EQ(target, nullptr);
  // The lock and the target window share one target here. Clearing the lock first leaves the
  // window without a subject, so it has no reason to be toggled.
  EXPECT_EQ(windowToggles, 0);  // the lock was cleared first
}

TEST_F(EntityRegistryTest, EditorCreationIsAnnouncedLocally) {
  Network = 1;
  SimEntity* plane = Make(&AircraftType);
  // A preset id that registration must replace: the first id from the new registry is 1.
  plane->id = 77;
  ASSERT_EQ(RegisterEntityNotifyLocal(plane), 1);
  EXPECT_EQ(plane->id, 1u);  // always a new id
  ASSERT_EQ(Announced.size(), 1u);
  EXPECT_EQ(Announced[0].destination, EventDestinationLocal);
  EXPECT_EQ(FirstLocalAircraft(), plane);
}

TEST_F(EntityRegistryTest, PurgeKeepsFlaggedEntities) {
  SimEntity* kept = Local(&StructureType, EntityFlagKeep);
  Local(&StructureType);
  SimEntity* parked = Local(&VehicleType);
  DeactivateEntity(parked);
  SimEntity* parkedKept = Local(&VehicleType, EntityFlagKeep);
  DeactivateEntity(parkedKept);
  auto* marker = Make<MarkerEntity>(nullptr);
  ASSERT_EQ(RegisterMarkerEntity(marker), 1);
  static int cleared = 0;
  cleared = 0;
  // Any non-null address will do, because the hook below only counts its calls and never reads the
  // route point.
  marker->routePoint = reinterpret_cast<RoutePoint*>(&cleared);
  EntityHooks.routePointClearMarker = [](RoutePoint*) { ++cleared; };
  PurgeEntities();
  // The keep flag protects both live and parked entities. The structure without it, the parked
  // tank without it and the marker are all removed.
  EXPECT_EQ(FirstEntity(), kept);
  EXPECT_EQ(NextEntity(), nullptr);
  EXPECT_EQ(FirstInactiveEntity(), parkedKept);
  EXPECT_EQ(FirstMarkerEntity(), nullptr);
  EXPECT_EQ(cleared, 1);
}

}  // namespace

#include <algorithm>
#include <cmath>

#include "core/base/net_interface.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/world/event_dispatch.h"
#include "core/world/armament.h"
#include "tests/core/world/events_fixture.h"

using namespace events_test;

namespace {

std::vector<uint8_t> Frame(int32_t code, std::vector<uint8_t> payload) {
  std::vector<uint8_t> f(256);
  int n = BuildWorldEventFrame(f.data(), f.size(), code, static_cast<int32_t>(payload.size()), payload.data());
  f.resize(static_cast<size_t>(n));
  return f;
}
std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
  std::vector<uint8_t> p(words.size() * 4);
  int i = 0;
  for (int32_t w : words) SetEventWord(p.data(), i++, w);
  return p;
}

struct Scheduled {
  HitRecord hit;
  float time;
};
std::vector<Scheduled> ScheduledHits;
std::vector<std::string> Messages;
std::vector<int> Sounds;
int SurfaceClass = 0;
int Craters = 0;

class WorldEventsTest : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    ScheduledHits.clear();
    Messages.clear();
    Sounds.clear();
    SurfaceClass = 0;
    Craters = 0;
    HookServices();
  }
  static void HookServices() {
    WorldEventHooks.scheduleDamage = [](const HitRecord* h, float t) { ScheduledHits.push_back({*h, t}); };
    WorldEventHooks.addMessage = [](const char* text, uint32_t) { Messages.emplace_back(text); };
    WorldEventHooks.playEffectAt = [](int effect, const float*, int, int) { Sounds.push_back(effect); };
    WorldEventHooks.playDamageEventSounds = [](SimEntity*, const uint8_t*, float) { Sounds.push_back(-1); };
    WorldEventHooks.spawnImpactEffect = [](const float*, const float*, float, int) { return SurfaceClass; };
    WorldEventHooks.addCrater = [](const float*, const float*, float) { ++Craters; };
  }
  void PostHit(uint32_t source, uint32_t target, float amount, int zone = 1, int kind = 2) {
    HitRecord h{static_cast<int32_t>(source), static_cast<int32_t>(target), zone, kind, amount, {0, 0, 0}, 0};
    uint8_t p[36];
    HitRecordToPayload(h, p);
    PostWorldEvent(36, EventEntityHit, p, WorldEventLocal);
  }
};

TEST_F(WorldEventsTest, FramesAreByteExactAndBoundedAt246) {
  std::vector<uint8_t> f = Frame(EventEntityRemoved, Words({0x01000007}));
  EXPECT_EQ(f, (std::vector<uint8_t>{13, 0x05, 0x00, 0x02, 0x00, 4, 0, 0, 0, 0x07, 0, 0, 0x01}));

  uint8_t big[247] = {};
  EXPECT_EQ(PostWorldEvent(246, EventChatLine, big, WorldEventAll), 1);
  ASSERT_EQ(Net.sent.size(), 1u);
  EXPECT_EQ(Net.sent[0].bytes.size(), 255u);
  EXPECT_EQ(Net.sent[0].bytes[0], 255);
  // One byte more would overflow the frame buffer: refused, nothing queued or sent.
  DrainQueue();
  EXPECT_EQ(PostWorldEvent(247, EventChatLine, big, WorldEventAll), 0);
  EXPECT_EQ(Net.sent.size(), 1u);
  EXPECT_TRUE(DrainQueue().empty());
}

TEST_F(WorldEventsTest, DestinationsChooseQueueAndPeers) {
  uint8_t p[4] = {1, 0, 0, 0};
  struct Case {
    int destination;
    int network;
    size_t queued;
    int sentTo;  // -2 nothing, -1 all
  } cases[] = {{WorldEventLocal, 1, 1, -2}, {WorldEventAll, 1, 1, -1}, {WorldEventPeers, 1, 0, -1},
               {3, 1, 0, 3},                {WorldEventAll, 0, 1, -2}};
  for (const Case& c : cases) {
    NetworkOn = c.network;
    Net.sent.clear();
    PostWorldEvent(4, EventKillCredit, p, c.destination);
    EXPECT_EQ(DrainQueue().size(), c.queued) << c.destination;
    if (c.sentTo == -2) {
      EXPECT_TRUE(Net.sent.empty()) << c.destination;
    } else {
      ASSERT_EQ(Net.sent.size(), 1u) << c.destination;
      EXPECT_EQ(Net.sent[0].to, c.sentTo);
    }
  }
  // The motion update goes to queue 1 only.
  uint8_t motion[76] = {};
  PostWorldEvent(76, EventMotionUpdate, motion, WorldEventLocal);
  EXPECT_TRUE(DrainQueue().empty());
  WorldEvent e;
  ASSERT_EQ(ReadWorldEvent(MotionEventQueueIndex, &e), 1);
  EXPECT_EQ(e.code, EventMotionUpdate);
}

TEST_F(WorldEventsTest, ReceivedFramesAreCheckedBeforeQueueing) {
  std::vector<uint8_t> good = Frame(EventKillCredit, Words({0x01000001}));
  std::vector<uint8_t> badLengthByte = good;
  badLengthByte[0] = 12;
  std::vector<uint8_t> badLengthWord = good;
  badLengthWord[5] = 5;
  std::vector<uint8_t> wrongSize = Frame(EventKillCredit, Words({1, 2}));
  std::vector<uint8_t> unknown = Frame(0x20002, Words({1}));
  std::vector<uint8_t> cut(good.begin(), good.begin() + 8);
  for (auto* f : {&badLengthByte, &badLengthWord, &wrongSize, &unknown, &cut}) Net.inbox[1].push_back(*f);
  Net.inbox[1].push_back(good);
  PollNetworkEvents();
  WorldEvent e;
  ASSERT_EQ(ReadWorldEvent(0, &e), 1);
  EXPECT_EQ(e.code, EventKillCredit);
  EXPECT_EQ(e.origin, 1);
  EXPECT_EQ(ReadWorldEvent(0, &e), 0);
}

TEST_F(WorldEventsTest, RingQueueWrapsGrowsAndDrops) {
  uint8_t payload[20] = {};
  auto put = [&](WorldEventQueue* q, int32_t tag) {
    payload[0] = static_cast<uint8_t>(tag);
    WorldEventHeader h{EventKillCredit, 20};
    return EventQueuePut(q, 20, &h, payload);
  };
  auto get = [](WorldEventQueue* q) {
    const uint8_t* e = EventQueueGet(q);
    return e ? DecodeQueueEntry(e).payload[0] : -1;
  };

  // Wrap: entries take length + 11 bytes; the fourth does not fit before the end.
  WorldEventQueue q{};
  ASSERT_EQ(EventQueueInit(&q, 100), 1);
  EXPECT_EQ(put(&q, 1), 31);
  EXPECT_EQ(put(&q, 2), 62);
  EXPECT_EQ(put(&q, 3), 93);
  EXPECT_EQ(get(&q), 1);
  EXPECT_EQ(get(&q), 2);
  EXPECT_EQ(put(&q, 4), 31);
  EXPECT_EQ(q.wrapped, 1);
  EXPECT_EQ(q.wrapMark, 93);
  EXPECT_EQ(get(&q), 3);
  EXPECT_EQ(get(&q), 4);
  EXPECT_EQ(q.wrapped, 0);
  EXPECT_EQ(get(&q), -1);
  EventQueueFree(&q);

  // Growth: the reader blocks the wrapped writer, so the buffer doubles with
  // the unread data moved to its start.
  ASSERT_EQ(EventQueueInit(&q, 100), 1);
  for (int i = 1; i <= 4; ++i) put(&q, i);
  EXPECT_EQ(q.capacity, 200);
  EXPECT_EQ(q.growthCount, 1);
  EXPECT_EQ(q.write, 124);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(get(&q), i);
  EXPECT_EQ(get(&q), -1);
  EventQueueFree(&q);

  // An entry larger than the buffer can become is refused once it has grown
  // twice (dropping everything would not make room), and the queue goes on.
  ASSERT_EQ(EventQueueInit(&q, 100), 1);
  {
    std::vector<uint8_t> big(390, 0);
    WorldEventHeader h{EventKillCredit, 390};
    EXPECT_EQ(EventQueuePut(&q, 390, &h, big.data()), -1);
  }
  EXPECT_EQ(q.growthCount, 2);
  EXPECT_EQ(q.capacity, 400);
  EXPECT_EQ(put(&q, 7), 31);
  EXPECT_EQ(get(&q), 7);
  EXPECT_EQ(get(&q), -1);
  EventQueueFree(&q);

  // After two enlargements the oldest entries are dropped instead.
  ASSERT_EQ(EventQueueInit(&q, 100), 1);
  q.growthCount = 2;
  for (int i = 1; i <= 4; ++i) put(&q, i);
  EXPECT_EQ(q.capacity, 100);
  EXPECT_EQ(get(&q), 3);
  EXPECT_EQ(get(&q), 4);
  EXPECT_EQ(get(&q), -1);
  // Dropping past the end mark keeps the entries written after the wrap.
  for (int i = 5; i <= 10; ++i) put(&q, i);
  std::vector<int> left;
  for (int v = get(&q); v >= 0; v = get(&q)) left.push_back(v);
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(left.back(), 10);
  for (size_t i = 1; i < left.size(); ++i) EXPECT_EQ(left[i], left[i - 1] + 1);
  EventQueueFree(&q);
}

TEST_F(WorldEventsTest, EffectBatchHoldsTwentyDistinctPairs) {
  for (int i = 0; i < 19; ++i) QueueEntityEffectEvent(100 + i, 0x01000000u + static_cast<uint32_t>(i));
  QueueEntityEffectEvent(100, 0x01000000u);  // already batched
  EXPECT_EQ(EffectBatchCount(), 19);
  EXPECT_TRUE(DrainQueue().empty());
  QueueEntityEffectEvent(200, 7);
  EXPECT_EQ(EffectBatchCount(), 0);
  auto events = DrainQueue();
  ASSERT_EQ(events.size(), 20u);
  EXPECT_EQ(Net.sent.size(), 20u);
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(events[i].first, EventEntityEffect);
    EXPECT_EQ(EventWord(events[i].second.data(), 0), 100 + i);
  }
  EXPECT_EQ(EventWord(events[19].second.data(), 1), 7);
}

TEST_F(WorldEventsTest, CreationRecordsHaveTheirSizes) {
  NetworkOn = 0;
  auto* group = Spawn<GroupEntity>("Flight");
  group->groupInfo = static_cast<int32_t*>(AllocBlock(Pools::SimNoFree, 16, 0));
  for (int i = 0; i < 4; ++i) group->groupInfo[i] = 10 + i;
  auto* a = Spawn<AircraftEntity>("P51", 1, 2, 3);
  a->owningGroup = group;
  a->missionTag = 42;
  a->waypointSet = 5;
  a->currentWaypoint = 6;
  std::strcpy(a->mpCallSign, "Ace");
  std::strcpy(a->callSign, "Red 1");
  a->velocity[2] = 9;
  a->yaw = 0.5f;
  uint8_t r[144];
  ASSERT_EQ(BuildCreationRecord(a, r, 0), 144);
  EXPECT_EQ(static_cast<uint32_t>(EventWord(r, 0)), a->id);
  EXPECT_EQ(EventWord(r, 1), 42);
  EXPECT_EQ(static_cast<uint32_t>(EventWord(r, 2)), group->id);
  EXPECT_EQ(EventWord(r, 3), 0x1000);
  EXPECT_EQ(EventWord(r, 4), 0x1000);
  EXPECT_EQ(EventFloat(r, 5), 1.0f);
  EXPECT_EQ(EventFloat(r, 7), 3.0f);
  EXPECT_EQ(EventFloat(r, 10), 9.0f);
  EXPECT_EQ(EventFloat(r, 11), 0.5f);
  EXPECT_EQ(EventWord(r, 17), 1);   // side from the binding
  EXPECT_EQ(EventWord(r, 18), -1);  // no armament
  EXPECT_EQ(EventWord(r, 19), 5);
  EXPECT_EQ(EventWord(r, 20), 6);
  EXPECT_STREQ(reinterpret_cast<char*>(r + 84), "Ace");
  EXPECT_STREQ(reinterpret_cast<char*>(r + 114), "Red 1");

  EXPECT_EQ(BuildCreationRecord(group, r, 0), 88);
  EXPECT_EQ(EventWord(r, 18), 10);
  EXPECT_EQ(EventWord(r, 21), 13);
  EXPECT_EQ(BuildCreationRecord(Spawn<VehicleEntity>("KINGTIGER"), r, 0), 76);
  EXPECT_EQ(BuildCreationRecord(Spawn<StructureEntity>("CHATEAU"), r, 0), 72);
  EXPECT_EQ(EventWord(r, 2), -1);
  EXPECT_EQ(BuildCreationRecord(Spawn<SimEntity>("BOMB_250LBS"), r, 0), 80);

  // Registration posts the record to the local queue.
  std::vector<size_t> sizes;
  for (auto& [code, payload] : DrainQueue())
    if (code == EventEntityCreated) sizes.push_back(payload.size());
  EXPECT_EQ(sizes, (std::vector<size_t>{88, 144, 76, 72, 80}));
}

TEST_F(WorldEventsTest, ExplosionDamageFollowsTheFormulas) {
  auto* source = Spawn<AircraftEntity>("P51", 5000, 100, 5000);
  auto* near = Spawn<AircraftEntity>("P51", 30, 8, 40);       // d 50
  auto* fast = Spawn<AircraftEntity>("BF109", 0, 8, 100);     // d 100
  fast->speed = 30;
  auto* tank = Spawn<VehicleEntity>("KINGTIGER", 0, 8, 50);   // d 50
  auto* house = Spawn<StructureEntity>("CHATEAU", 0, 8, -100);  // d 100
  auto* bridge = Spawn<StructureEntity>("STONEBRIDGE", 200, 8, 0);
  bridge->scale = 1.0f;
  DrainQueue();
  GameTime = 10.0f;

  auto explode = [&](int32_t source, int32_t store, float power) {
    uint8_t p[36] = {};
    SetEventWord(p, 0, source);
    SetEventWord(p, 1, store);
    SetEventFloat(p, 2, power);
    PostWorldEvent(36, EventExplosion, p, WorldEventLocal);
    RuntimeSrand(1234);
    DispatchWorldEvents();
  };
  explode(static_cast<int32_t>(source->id), 0x5000, 1000.0f);
  auto amountFor = [](const SimEntity* e, int zone = -1) {
    for (const Scheduled& s : ScheduledHits)
      if (static_cast<uint32_t>(s.hit.target) == e->id && (zone < 0 || s.hit.zone == zone)) return s.hit.amount;
    return -1.0f;
  };
  EXPECT_FLOAT_EQ(amountFor(near), 200.0f);  // (110 - 50)^2 x 0.15 = 540, capped
  EXPECT_NEAR(amountFor(fast), 9.0f, 1e-3);  // (110 - 100)^2 x 0.15 x 0.6
  EXPECT_NEAR(amountFor(tank), 573.1236f, 0.01);  // (0.18 x 950 x 0.14)^2
  EXPECT_NEAR(amountFor(house), 66.66667f, 1e-3);  // (300 - 100) / 3
  float side = std::sqrt(200.0f * 200.0f + 53.333332f * 53.333332f);
  EXPECT_NEAR(amountFor(bridge, 0), (400 - side) * 0.15f, 1e-3);
  EXPECT_NEAR(amountFor(bridge, 1), 30.0f, 1e-3);
  EXPECT_NEAR(amountFor(bridge, 2), (400 - side) * 0.15f, 1e-3);
  EXPECT_EQ(amountFor(source), -1.0f);  // out of range
  for (const Scheduled& s : ScheduledHits) {
    EXPECT_EQ(s.hit.kind, 7);
    EXPECT_EQ(static_cast<uint32_t>(s.hit.source), source->id);
    if (s.hit.target != static_cast<int32_t>(bridge->id) && s.hit.target != static_cast<int32_t>(house->id)) {
      EXPECT_GE(s.hit.zone, 1);
      EXPECT_LE(s.hit.zone, 6);
    }
  }
  EXPECT_NEAR(ScheduledHits[0].time, 10.0f + 50.0f / 300.0f, 1e-4);
  EXPECT_EQ(Craters, 1);
  EXPECT_EQ(Sounds, std::vector<int>{79});

  // The same seed gives the same zones.
  std::vector<int32_t> zones;
  for (auto& s : ScheduledHits) zones.push_back(s.hit.zone);
  ScheduledHits.clear();
  explode(static_cast<int32_t>(source->id), 0x5000, 1000.0f);
  for (size_t i = 0; i < zones.size(); ++i) EXPECT_EQ(ScheduledHits[i].hit.zone, zones[i]);

  // On water no crater and no sound; a drop tank makes neither but damages;
  // a source of another machine computes no damage here.
  SurfaceClass = 2;
  Sounds.clear();
  Craters = 0;
  explode(static_cast<int32_t>(source->id), 0x5000, 1000.0f);
  EXPECT_EQ(Craters, 0);
  EXPECT_TRUE(Sounds.empty());
  SurfaceClass = 0;
  ScheduledHits.clear();
  explode(static_cast<int32_t>(source->id), 0x5009, 1000.0f);
  EXPECT_EQ(Craters, 0);
  EXPECT_TRUE(Sounds.empty());
  EXPECT_FALSE(ScheduledHits.empty());
  ScheduledHits.clear();
  explode(0x02000001, 0x5000, 1000.0f);
  EXPECT_TRUE(ScheduledHits.empty());
}

TEST_F(WorldEventsTest, HitsOnVehiclesStructuresAndThePlayer) {
  std::vector<int32_t> tallied;
  static std::vector<int32_t>* Tallied;
  Tallied = &tallied;
  WorldEventHooks.tallyKill = [](int32_t subtype, float) { Tallied->push_back(subtype); };
  auto* tank = Spawn<VehicleEntity>("KINGTIGER");
  tank->damage = 55;
  auto* fuel = Spawn<StructureEntity>("FULCMPLX1", 10, 0, 20);
  auto* player = Spawn<AircraftEntity>("P51");
  PlayerEntity = player;
  DrainQueue();

  // 55 + 10 crosses 60 (tallied once) but not 100 (no impact sound).
  PostHit(0xFFFFFFFF, tank->id, 10);
  DispatchWorldEvents();
  EXPECT_FLOAT_EQ(tank->damage, 65);
  EXPECT_EQ(tallied, std::vector<int32_t>{0x3000});
  EXPECT_EQ(std::count(Sounds.begin(), Sounds.end(), 79), 0);

  // A fuel complex below 10 damage sets off a secondary explosion, handled
  // in the same pass; at 10 it no longer does.
  PostHit(0xFFFFFFFF, fuel->id, 5);
  DispatchWorldEvents();
  EXPECT_FLOAT_EQ(fuel->damage, 5);
  ASSERT_FALSE(ScheduledHits.empty());
  EXPECT_EQ(static_cast<uint32_t>(ScheduledHits[0].hit.source), fuel->id);
  PostHit(0xFFFFFFFF, fuel->id, 5);
  DispatchWorldEvents();
  ScheduledHits.clear();
  PostHit(0xFFFFFFFF, fuel->id, 5);
  DispatchWorldEvents();
  EXPECT_FLOAT_EQ(fuel->damage, 15);
  EXPECT_TRUE(ScheduledHits.empty());

  // Revive grace time: no effect at all, not even sounds.
  Sounds.clear();
  ReviveCountdown = 2.0f;
  PostHit(0xFFFFFFFF, player->id, 50);
  DispatchWorldEvents();
  EXPECT_FLOAT_EQ(player->totalDamage, 0);
  EXPECT_TRUE(Sounds.empty());
  ReviveCountdown = 0;
  // Invulnerable 2: no damage, but the damage sounds play.
  Settings.Invulnerable = 2;
  PostHit(0xFFFFFFFF, player->id, 50);
  DispatchWorldEvents();
  EXPECT_FLOAT_EQ(player->totalDamage, 0);
  EXPECT_EQ(Sounds, std::vector<int>{-1});
  Settings.Invulnerable = 1;
  PostHit(0xFFFFFFFF, player->id, 50);
  DispatchWorldEvents();
  EXPECT_FLOAT_EQ(player->totalDamage, 20);
  Settings.Invulnerable = 0;
}

// Aircraft hits: bomber multipliers, the smoke threshold, the kill rules,
// one tally per loss, the statistics by class and side, and fast kills.
TEST_F(WorldEventsTest, HitsOnAircraftFollowTheKillRules) {
  static std::vector<std::pair<int32_t, float>> Tallies;
  static int Smokes, Ufos;
  Tallies.clear();
  Smokes = Ufos = 0;
  WorldEventHooks.tallyKill = [](int32_t subtype, float share) { Tallies.push_back({subtype, share}); };
  WorldEventHooks.emitDamageSmoke = [](SimEntity*) { ++Smokes; };
  WorldEventHooks.killCreditShare = [](SimEntity*, uint32_t) { return 0.5f; };
  WorldEventHooks.spawnUfo = [](SimEntity*, int) { ++Ufos; };
  auto* player = Spawn<AircraftEntity>("P51");
  player->side = 1;
  PlayerEntity = player;
  auto make = [&](const char* type, int side, float speed = 100) {
    auto* a = Spawn<AircraftEntity>(type);
    a->side = side;
    a->speed = speed;
    return a;
  };
  DrainQueue();
  UfoAllowed = 1;
  PlayerUsedRevive = 0;
  Settings.UnlimitedGuns = Settings.UnlimitedWeapons = 0;

  // Multipliers for projectile and damage kinds (3, 4) only; smoke above 25.
  const struct {
    const char* type;
    int kind;
    float amount, damage;
    int smoke;
  } cases[] = {
      {"JU88", 3, 10, 16, 0},   // medium bomber x 1.6
      {"B17", 4, 10, 25, 0},    // heavy x 2, B-17 x 1.25: 25 is not above 25
      {"B17", 3, 12, 30, 1},    // the multiplied amount passes the threshold
      {"B17", 2, 20, 20, 0},    // flak: no multiplier
      {"BF109", 3, 26, 26, 1},
      {"BF109", 3, 25, 25, 0},
  };
  for (const auto& c : cases) {
    auto* a = make(c.type, 2);
    Smokes = 0;
    PostHit(player->id, a->id, c.amount, 1, c.kind);
    DispatchWorldEvents();
    EXPECT_FLOAT_EQ(a->totalDamage, c.damage) << c.type << " kind " << c.kind;
    EXPECT_EQ(Smokes, c.smoke) << c.type << " kind " << c.kind;
    EXPECT_EQ(static_cast<uint32_t>(a->lastAttacker), player->id);
  }
  EXPECT_TRUE(Tallies.empty());

  // Killed below 100: over 72 at low speed, or over 40 from a damage kind 4.
  auto* slow = make("BF109", 2, 10);
  PostHit(player->id, slow->id, 73);
  auto* crashed = make("BF109", 2);
  PostHit(player->id, crashed->id, 41, 1, 4);
  auto* flying = make("BF109", 2);
  PostHit(player->id, flying->id, 73);
  DispatchWorldEvents();
  EXPECT_EQ(slow->killCounted, 1);
  EXPECT_EQ(crashed->killCounted, 1);
  EXPECT_EQ(flying->killCounted, 0);
  ASSERT_EQ(Tallies.size(), 2u);
  EXPECT_EQ(Tallies[0], std::make_pair(int32_t{0x1003}, 0.5f));
  // A second hit on a counted loss tallies nothing more.
  PostHit(player->id, slow->id, 50);
  DispatchWorldEvents();
  EXPECT_EQ(Tallies.size(), 2u);
  EXPECT_EQ(MissionKills.kills[0], 2);
  EXPECT_FLOAT_EQ(MissionKills.killCredit[0], 1.0f);

  // A loss on the player's side, a bomber kill, and fast kills: a fighter
  // moving faster than 20 on any axis adds its share; at 7 the UFO gate
  // rolls (seed 0 draws a pass).
  auto* friendBomber = make("B17", 1);
  PostHit(-1, friendBomber->id, 100, 1, 2);
  auto* fast = make("BF109", 2);
  fast->velocity[1] = 21;
  fast->flags |= EntityFlagPlayerToo;
  MissionKills.fastKillTotal = 6.6f;
  PostHit(player->id, fast->id, 100);
  RuntimeSrand(0);
  DispatchWorldEvents();
  EXPECT_EQ(MissionKills.losses[1], 1);
  EXPECT_FLOAT_EQ(MissionKills.lossCredit[1], 0.5f);
  EXPECT_NEAR(MissionKills.fastKillTotal, 7.1f, 1e-5);
  EXPECT_FLOAT_EQ(MissionKills.fighterCredit[1], 0.5f);
  EXPECT_FLOAT_EQ(MissionKills.fighterCredit[0], 1.0f);  // the two slow kills
  EXPECT_EQ(Ufos, 1);
  EXPECT_EQ(static_cast<int>(Tallies.size()), 4);
}

// The statistics of a lost aircraft, counted alike for hits and for the
// computer pilots: only a kill of an enemy fighter feeds the fighter sums
// and the fast-kill total, and without a player every loss is the player's.
TEST_F(WorldEventsTest, AircraftLossesCountByClassAndSide) {
  static int Ufos;
  Ufos = 0;
  WorldEventHooks.spawnUfo = [](SimEntity*, int) { ++Ufos; };
  UfoAllowed = 1;
  PlayerUsedRevive = 0;
  Settings.UnlimitedGuns = Settings.UnlimitedWeapons = 0;
  MissionKills = {};
  MissionKills.fastKillTotal = 6.9f;
  auto* player = Spawn<AircraftEntity>("P51");
  player->side = 1;
  auto* wingman = Spawn<AircraftEntity>("P51");
  wingman->side = 1;
  wingman->velocity[2] = 50;
  wingman->flags |= EntityFlagPlayerToo;
  auto* enemy = Spawn<AircraftEntity>("BF109");
  enemy->side = 2;
  auto* bomber = Spawn<AircraftEntity>("B17");
  bomber->side = 2;

  PlayerEntity = player;
  CountAircraftKill(wingman, 0.5f);  // a fast fighter of the player's side
  EXPECT_EQ(MissionKills.losses[0], 1);
  EXPECT_FLOAT_EQ(MissionKills.lossCredit[0], 0.5f);
  EXPECT_FLOAT_EQ(MissionKills.fastKillTotal, 6.9f);
  EXPECT_FLOAT_EQ(MissionKills.fighterCredit[0] + MissionKills.fighterCredit[1], 0.0f);
  EXPECT_EQ(Ufos, 0);

  PlayerEntity = nullptr;
  CountAircraftKill(enemy, 0.25f);
  EXPECT_EQ(MissionKills.losses[0], 2);
  EXPECT_EQ(MissionKills.kills[0], 0);

  PlayerEntity = player;
  CountAircraftKill(enemy, 0.25f);  // slow: no fast-kill share
  CountAircraftKill(bomber, 1.0f);
  EXPECT_EQ(MissionKills.kills[0], 1);
  EXPECT_FLOAT_EQ(MissionKills.fighterCredit[0], 0.25f);
  EXPECT_FLOAT_EQ(MissionKills.fastKillTotal, 6.9f);
  EXPECT_EQ(MissionKills.kills[1], 1);
  EXPECT_FLOAT_EQ(MissionKills.killCredit[1], 1.0f);
  EXPECT_EQ(Ufos, 0);
  PlayerEntity = nullptr;
}

// Vehicles crossing 100 explode and may lose their crew; structures crossing
// 100 count a loss for their side with the player's credit.
TEST_F(WorldEventsTest, VehiclesAndStructuresDestroyedAt100) {
  static std::vector<int32_t> Tallied;
  static int Impacts, Soldiers;
  Tallied.clear();
  Impacts = Soldiers = 0;
  WorldEventHooks.tallyKill = [](int32_t subtype, float) { Tallied.push_back(subtype); };
  WorldEventHooks.spawnImpactEffect = [](const float*, const float*, float size, int) {
    EXPECT_GE(size, 60.0f);
    ++Impacts;
    return 0;
  };
  WorldEventHooks.spawnRunningSoldier = [](const float*) { ++Soldiers; };
  auto* player = Spawn<AircraftEntity>("P51");
  PlayerEntity = player;
  auto* tank = Spawn<VehicleEntity>("KINGTIGER");
  tank->damage = 95;
  auto* house = Spawn<StructureEntity>("CHATEAU");
  house->side = 2;
  house->damage = 95;
  DrainQueue();

  // The crew: two draws after the effect size, each > 5 of 1..10 a soldier.
  const uint32_t seed = 99;
  RuntimeSrand(seed);
  RandomFloat(100);
  int expected = (RandomOneToN(10) > 5) + (RandomOneToN(10) > 5);
  RuntimeSrand(seed);
  PostHit(player->id, tank->id, 10);
  DispatchWorldEvents();
  EXPECT_FLOAT_EQ(tank->damage, 105);
  EXPECT_EQ(Impacts, 1);
  EXPECT_EQ(Soldiers, expected);
  EXPECT_EQ(std::count(Sounds.begin(), Sounds.end(), 79), 1);
  EXPECT_TRUE(Tallied.empty());  // 60 was crossed before
  // Once past 100 nothing explodes again.
  PostHit(player->id, tank->id, 10);
  DispatchWorldEvents();
  EXPECT_EQ(Impacts, 1);

  PostHit(player->id, house->id, 5);
  DispatchWorldEvents();
  EXPECT_EQ(Tallied, std::vector<int32_t>{0x2005});
  EXPECT_EQ(MissionKills.structureLosses[2], 1);
  EXPECT_FLOAT_EQ(MissionKills.structureCredit[2], 1.0f);
  EXPECT_EQ(Impacts, 2);
  // Not the player's: no credit.
  house->damage = 99;
  auto* other = Spawn<StructureEntity>("CHATEAU");
  other->side = 1;
  other->damage = 99;
  DrainQueue();
  PostHit(0xFFFFFFFF, other->id, 5);
  DispatchWorldEvents();
  EXPECT_EQ(MissionKills.structureLosses[1], 1);
  EXPECT_FLOAT_EQ(MissionKills.structureCredit[1], 0.0f);
}

TEST_F(WorldEventsTest, ChatLinesAndObjectives) {
  auto* a = Spawn<AircraftEntity>("P51");
  std::strcpy(a->callSign, "Red 1");
  DrainQueue();
  uint8_t p[132];
  std::memset(p, 'x', sizeof p);  // text without a terminator
  SetEventWord(p, 0, -1);
  PostWorldEvent(132, EventChatLine, p, WorldEventLocal);
  std::memcpy(p + 4, "hello", 6);
  SetEventWord(p, 0, static_cast<int32_t>(a->id));
  PostWorldEvent(132, EventChatLine, p, WorldEventLocal);
  SetEventWord(p, 0, 0x01000999);  // unknown speaker: the text alone
  PostWorldEvent(132, EventChatLine, p, WorldEventLocal);
  uint8_t open[4] = {};
  PostWorldEvent(4, EventObjectivesComplete, open, WorldEventLocal);
  DispatchWorldEvents();
  ASSERT_EQ(Messages.size(), 4u);
  EXPECT_EQ(Messages[0], std::string(127, 'x'));
  EXPECT_EQ(Messages[1], "Red 1: hello");
  EXPECT_EQ(Messages[2], "hello");
  EXPECT_EQ(Messages[3], "You have completed all of the mission objectives.");
}

TEST_F(WorldEventsTest, ReviveAndStoreCountsCheckTheArmament) {
  static int Reloads, StoreSets;
  Reloads = StoreSets = 0;
  WorldEventHooks.reloadGuns = [](Armament*) { ++Reloads; };
  WorldEventHooks.resetStores = [](Armament*) {};
  WorldEventHooks.storeCount = [](Armament*) { return 2; };
  WorldEventHooks.setStoreCount = [](Armament*, int, int) { ++StoreSets; };
  auto* bare = Spawn<AircraftEntity>("P51");
  bare->killCount = 3;
  bare->lastAttacker = 5;
  bare->gearLever = 1;
  bare->gearRetraction[0] = 0;
  bare->flapAngle = 40;
  bare->throttle = 0.2f;
  auto* armed = Spawn<AircraftEntity>("P51");
  Armament armament{armed, 1, nullptr};
  armed->armament = &armament;
  DrainQueue();

  for (auto* a : {bare, armed}) {
    uint8_t p[32] = {};
    SetEventWord(p, 0, static_cast<int32_t>(a->id));
    SetEventFloat(p, 1, 250.0f);
    SetEventFloat(p, 5, 1.5f);
    PostWorldEvent(32, EventAircraftRevived, p, WorldEventLocal);
  }
  DispatchWorldEvents();
  EXPECT_EQ(Reloads, 1);  // only the armed one
  EXPECT_FLOAT_EQ(bare->position[1], 250.0f);
  EXPECT_FLOAT_EQ(bare->yaw, 1.5f);
  EXPECT_EQ(bare->killCount, 2);
  EXPECT_EQ(bare->lastAttacker, -1);
  EXPECT_EQ(bare->pilotAboard, 1);
  EXPECT_EQ(bare->gearLever, 0);
  EXPECT_EQ(bare->gearRetraction[0], 100.0f);
  EXPECT_EQ(bare->flapAngle, 0.0f);
  EXPECT_FLOAT_EQ(bare->throttle, 0.9f);

  for (int32_t index : {-1, 0, 1, 2, 99}) {
    std::vector<uint8_t> p = Words({static_cast<int32_t>(armed->id), index, 1});
    PostWorldEvent(12, EventArmament, p.data(), WorldEventLocal);
  }
  std::vector<uint8_t> p = Words({static_cast<int32_t>(bare->id), 0, 1});
  PostWorldEvent(12, EventArmament, p.data(), WorldEventLocal);
  for (int32_t count : {-1, 2, 4}) {  // a station holds one store or none
    std::vector<uint8_t> q = Words({static_cast<int32_t>(armed->id), 0, count});
    PostWorldEvent(12, EventArmament, q.data(), WorldEventLocal);
  }
  DispatchWorldEvents();
  EXPECT_EQ(StoreSets, 2);  // indices 0 and 1 of the armed aircraft
}

// The network start gate: machine 2 waits (time factor 0) for a line from
// the player of slot 1, Hank. Hank's "Ready" may reach it before the
// replica of Hank's aircraft: the line counts once the replica is made, and
// only for a replica flown under a name of the player list.
TEST_F(WorldEventsTest, AReadyAheadOfItsSpeakersReplicaPassesTheStartGateOnceTheReplicaIsMade) {
  struct Case {
    bool readyFirst;
    const char* callSign;
    float timeFactor;  // after the events
  };
  const Case cases[] = {{false, "Hank", 1.0f}, {true, "Hank", 1.0f}, {true, "Red 1", 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.readyFirst ? "ready first, " : "replica first, ") + c.callSign);
    StopMachine();
    Net = FakeNetwork{};
    StartMachine(1);
    auto* a = NewEntity<AircraftEntity>();
    a->type = GetEntityType("P51");
    ASSERT_NE(a->type, nullptr);
    BindEntityModel(a, 0);
    std::strcpy(a->callSign, c.callSign);
    ASSERT_EQ(RegisterEntity(a, 1, -1), 1);  // its creation goes to every peer
    std::vector<uint8_t> ready(132, 0);
    SetEventWord(ready.data(), 0, static_cast<int32_t>(a->id));
    std::memcpy(ready.data() + 4, "Ready", 6);
    const uint32_t id = a->id;
    SwitchMachine(1, 2);
    ASSERT_FALSE(Net.inbox[1].empty());
    if (c.readyFirst)
      Net.inbox[1].push_front(Frame(EventChatLine, ready));
    else
      Net.inbox[1].push_back(Frame(EventChatLine, ready));
    TheNetInterface.getPlayers = [](NetPlayerList* out) {
      std::strcpy(out->names[1], "Hank");
      std::strcpy(out->names[2], "Jill");
      out->presentMask = 1u << 1;
      out->ownSlot = 2;
      out->playerCount = 2;
      return 1;
    };
    TimeFactor = 0.0f;
    PollNetworkEvents();
    DispatchWorldEvents();
    ASSERT_NE(FindEntity(id), nullptr);  // the replica
    EXPECT_EQ(TimeFactor, c.timeFactor);
    TheNetInterface = NetInterface{};
    TimeFactor = 1.0f;
  }
}

TEST_F(WorldEventsTest, PeersChangeOnlyTheEntitiesTheyOwn) {
  // Machine 1 creates an aircraft; machine 2 receives its replica.
  auto* a = Spawn<AircraftEntity>("P51", 100, 200, 300);
  uint32_t id = a->id;
  SwitchMachine(1, 2);
  HookServices();
  PollNetworkEvents();
  DispatchWorldEvents();
  SimEntity* replica = FindEntity(id);
  ASSERT_NE(replica, nullptr);
  auto* r = static_cast<AircraftEntity*>(replica);

  // Slot 3 does not own it: removal, deactivation, control state, waypoint
  // and a hit with its source all change nothing.
  auto send = [](int from, int32_t code, std::vector<uint8_t> payload) {
    Net.inbox[from].push_back(Frame(code, std::move(payload)));
  };
  int32_t sid = static_cast<int32_t>(id);
  send(3, EventEntityRemoved, Words({sid}));
  send(3, EventDeactivateEntity, Words({sid}));
  send(3, EventControlState, Words({sid, 1, 20}));
  send(3, EventSetWaypointSet, Words({sid, 9}));
  send(3, EventAircraftState, Words({sid}));
  std::vector<uint8_t> hit(36, 0);
  SetEventWord(hit.data(), 0, sid);  // a source slot 3 does not own
  SetEventWord(hit.data(), 1, sid);
  SetEventWord(hit.data(), 2, 5);  // a cannon shell on the nose
  SetEventWord(hit.data(), 3, 1);
  SetEventFloat(hit.data(), 4, 30.0f);
  send(3, EventEntityHit, hit);
  SetEventWord(hit.data(), 0, -1);  // no source, on a target slot 3 does not own
  send(3, EventEntityHit, hit);
  std::vector<uint8_t> chat(132, 0);
  SetEventWord(chat.data(), 0, sid);  // a speaker slot 3 does not own
  std::memcpy(chat.data() + 4, "spoofed", 8);
  send(3, EventChatLine, chat);
  Messages.clear();
  PollNetworkEvents();
  DispatchWorldEvents();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(FindEntity(id), replica);
  EXPECT_EQ(r->inactive, 0);
  EXPECT_EQ(r->gearLever, 0);
  EXPECT_EQ(r->waypointSet, -1);
  EXPECT_EQ(r->canopyState, 1);
  EXPECT_FLOAT_EQ(r->totalDamage, 0);

  // The owner may.
  send(1, EventControlState, Words({sid, 1, 20}));
  send(1, EventEntityHit, hit);
  send(1, EventChatLine, chat);
  PollNetworkEvents();
  DispatchWorldEvents();
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_EQ(r->gearLever, 1);
  EXPECT_FLOAT_EQ(r->flapAngle, 20.0f);
  EXPECT_FLOAT_EQ(r->totalDamage, 30.0f);
  // Removal is posted by each machine for itself: not even the owner's
  // removal is taken from the network.
  send(1, EventEntityRemoved, Words({sid}));
  PollNetworkEvents();
  DispatchWorldEvents();
  EXPECT_EQ(FindEntity(id), replica);
  PostWorldEvent(4, EventEntityRemoved, Words({sid}).data(), WorldEventLocal);
  DispatchWorldEvents();
  EXPECT_EQ(FindEntity(id), nullptr);
}

// A peer that writes this machine's byte into an explosion's source would
// have the damage computed and sent from here as this machine's own.
TEST_F(WorldEventsTest, LocalOnlyEventsFromPeersAreDropped) {
  SwitchMachine(1, 2);
  HookServices();
  auto* target = Spawn<AircraftEntity>("P51", 0, 8, 10);
  DrainQueue();
  std::vector<uint8_t> blast(36, 0);
  SetEventWord(blast.data(), 0, static_cast<int32_t>(target->id));  // machine 2's byte
  SetEventWord(blast.data(), 1, 0x5002);
  SetEventFloat(blast.data(), 2, 1000.0f);
  for (int32_t code : {EventExplosion, EventEntityRemoved, EventTypeLoaded}) {
    std::vector<uint8_t> p = code == EventExplosion ? blast : std::vector<uint8_t>(code == EventTypeLoaded ? 40 : 4, 0);
    if (code == EventEntityRemoved) SetEventWord(p.data(), 0, static_cast<int32_t>(target->id));
    Net.inbox[3].push_back(Frame(code, p));
    Net.inbox[2].push_back(Frame(code, p));  // even under this machine's own slot
  }
  PollNetworkEvents();
  EXPECT_TRUE(DrainQueue().empty());
  DispatchWorldEvents();
  EXPECT_TRUE(ScheduledHits.empty());
  EXPECT_EQ(FindEntity(target->id), target);
  EXPECT_EQ(PostReceivedWorldEvent(36, EventExplosion, blast.data(), 3), 0);
  // Posted here, the same explosion does its damage.
  PostWorldEvent(36, EventExplosion, blast.data(), WorldEventLocal);
  DispatchWorldEvents();
  EXPECT_FALSE(ScheduledHits.empty());
}

// Replicas of a flight, a V1 and a fighter in it; then the machine removes
// the flight first and its members after, and in the other order.
TEST_F(WorldEventsTest, RemovalUnlinksGroupsAndTheirMembers) {
  auto* flight = Spawn<GroupEntity>("Flight");
  flight->groupInfo = static_cast<int32_t*>(AllocBlock(Pools::SimNoFree, 16, 0));
  std::memset(flight->groupInfo, 0, 16);
  auto member = [&](const char* type) {
    auto* a = NewEntity<AircraftEntity>();
    a->type = GetEntityType(type);
    BindEntityModel(a, 0);
    a->owningGroup = flight;
    EXPECT_EQ(RegisterEntity(a, 1, -1), 1);
    return a->id;
  };
  const uint32_t flightId = flight->id;
  const uint32_t fighterA = member("P51"), v1 = member("V1"), fighterB = member("P51");
  SwitchMachine(1, 2);
  HookServices();
  PollNetworkEvents();
  DispatchWorldEvents();
  auto* replica = dynamic_cast<GroupEntity*>(FindEntity(flightId));
  ASSERT_NE(replica, nullptr);
  ASSERT_EQ(replica->memberCount, 3);
  ASSERT_EQ(FindEntity(v1)->owningGroup, replica);
  auto remove = [](uint32_t id) {
    uint8_t p[4];
    SetEventWord(p, 0, static_cast<int32_t>(id));
    PostWorldEvent(4, EventEntityRemoved, p, WorldEventLocal);
    DispatchWorldEvents();
  };

  // The V1 goes first: the last member takes its slot.
  remove(v1);
  ASSERT_EQ(replica->memberCount, 2);
  EXPECT_EQ(replica->members[0], FindEntity(fighterA));
  EXPECT_EQ(replica->members[1], FindEntity(fighterB));
  EXPECT_EQ(replica->members[2], nullptr);
  replica->Update(0.1f);  // walks live members only

  // The flight goes before its members: they keep no link to it, and their
  // own removal later touches nothing freed.
  remove(flightId);
  EXPECT_EQ(FindEntity(flightId), nullptr);
  ASSERT_NE(FindEntity(fighterA), nullptr);
  EXPECT_EQ(FindEntity(fighterA)->owningGroup, nullptr);
  EXPECT_EQ(FindEntity(fighterB)->owningGroup, nullptr);
  remove(fighterA);
  remove(fighterB);
  EXPECT_EQ(FindEntity(fighterB), nullptr);
}

TEST_F(WorldEventsTest, ArmamentSyncTakesTheIdEvenWithoutAReplica) {
  static std::vector<uint32_t> Synced;
  Synced.clear();
  WorldEventHooks.armamentSyncAdd = [](uint32_t id) { Synced.push_back(id); };
  // An aircraft record cut to the common part builds no replica.
  std::vector<uint8_t> record(72, 0);
  SetEventWord(record.data(), 0, 0x03000077);
  SetEventWord(record.data(), 3, 0x1000);
  SetEventWord(record.data(), 4, 0x1000);
  Net.inbox[3].push_back(Frame(EventEntityCreated, record));
  PollNetworkEvents();
  DispatchWorldEvents();
  EXPECT_EQ(FindEntity(0x03000077u), nullptr);
  EXPECT_EQ(Synced, std::vector<uint32_t>{0x03000077u});
}

TEST_F(WorldEventsTest, CreationWithMachineByteFFBuildsNoReplica) {
  uint8_t r[144] = {};
  SetEventWord(r, 0, static_cast<int32_t>(0xFF000005u));
  SetEventWord(r, 3, 0x1000);
  SetEventWord(r, 4, 0x1000);
  PostWorldEvent(144, EventEntityCreated, r, WorldEventLocal);
  SetEventWord(r, 0, 0x03000005);
  PostWorldEvent(144, EventEntityCreated, r, WorldEventLocal);
  DispatchWorldEvents();
  EXPECT_EQ(FindEntity(0xFF000005u), nullptr);
  EXPECT_NE(FindEntity(0x03000005u), nullptr);
}

}  // namespace

// Hits that peers send are applied only from a machine that owns the
// shooter (or, without one, the target), for the source kinds peers post,
// on zones hit events carry, and with the amount held to the kind's
// largest possible hit.
#include "tests/core/world/events_fixture.h"

using namespace events_test;

namespace {

struct Applied {
  float amount;
  int zone, kind;
};
std::vector<Applied> Handled;
std::vector<Applied> Kinds;

int RecordHit(SimEntity*, float amount, int zone, int kind) {
  Handled.push_back({amount, zone, kind});
  return 0;
}

class PeerHitsTest : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    Handled.clear();
    Kinds.clear();
    WorldEventHooks.applyAircraftDamage = [](SimEntity*, int kind, float amount) { Kinds.push_back({amount, kind, 0}); };
    target_ = Spawn<AircraftEntity>("P51");
    target_->hitHandler = reinterpret_cast<void*>(&RecordHit);
  }
  // A hit as peer `slot` sends it.
  void Receive(int slot, int32_t source, int32_t target, int zone, int kind, float amount) {
    HitRecord h{source, target, zone, kind, amount, {0, 0, 0}, 0};
    uint8_t p[36];
    HitRecordToPayload(h, p);
    PostReceivedWorldEvent(36, EventEntityHit, p, slot);
    DispatchWorldEvents();
  }
  int32_t Peer(int slot, int n) const { return static_cast<int32_t>((static_cast<uint32_t>(slot) << 24) | n); }
  int32_t Target() const { return static_cast<int32_t>(target_->id); }
  AircraftEntity* target_ = nullptr;
};

TEST_F(PeerHitsTest, AmountsAreHeldToTheirKindsMaximum) {
  struct Case {
    int kind;
    float sent, applied;
  } cases[] = {
      {0, 3, 3},         {0, 50, 4.5f * 1.22f},  {1, 20, 20}, {1, 500, 85 * 1.22f},
      {9, 100, 18 * 1.22f}, {10, 150, 150},      {10, 1e9f, 200}, {3, 1e30f, 200},
  };
  for (const Case& c : cases) {
    Handled.clear();
    Receive(3, Peer(3, 5), Target(), 2, c.kind, c.sent);
    ASSERT_EQ(Handled.size(), 1u) << c.kind << " " << c.sent;
    EXPECT_FLOAT_EQ(Handled[0].amount, c.applied) << c.kind << " " << c.sent;
    EXPECT_EQ(Handled[0].kind, c.kind);
  }
  // Propeller strikes (zones 10 and 11) reach the damage kinds.
  Receive(3, Peer(3, 5), Target(), 11, 3, 40);
  ASSERT_EQ(Kinds.size(), 1u);
  EXPECT_EQ(Kinds[0].zone, 11);
  EXPECT_EQ(Kinds[0].amount, 40);
}

TEST_F(PeerHitsTest, EveryRefusal) {
  // Source kinds only this machine posts for its own aircraft.
  for (int kind : {2, 4, 5, 6, 7, 8, 11, -1}) Receive(3, Peer(3, 5), Target(), 1, kind, 5);
  // Zones no hit event carries.
  for (int zone : {0, 12, -4, 1000}) Receive(3, Peer(3, 5), Target(), zone, 0, 2);
  // A shooter the sender does not own, and no shooter on a target it does
  // not own.
  Receive(3, Peer(2, 5), Target(), 1, 0, 2);
  Receive(3, Peer(1, 5), Target(), 1, 0, 2);
  Receive(3, -1, Target(), 1, 0, 2);
  EXPECT_TRUE(Handled.empty());
  EXPECT_TRUE(Kinds.empty());
  EXPECT_EQ(target_->totalDamage, 0);
  // The same hits posted on this machine are its own business.
  HitRecord h{-1, Target(), 1, 4, 30, {0, 0, 0}, 0};
  uint8_t p[36];
  HitRecordToPayload(h, p);
  PostWorldEvent(36, EventEntityHit, p, WorldEventLocal);
  DispatchWorldEvents();
  ASSERT_EQ(Handled.size(), 1u);
  EXPECT_EQ(Handled[0].amount, 30);
}

TEST_F(PeerHitsTest, ZonesAreCheckedOnAircraftOnly) {
  // A ground target's hit carries no zone that matters.
  auto* tank = Spawn<VehicleEntity>("KINGTIGER");
  Receive(3, Peer(3, 5), static_cast<int32_t>(tank->id), 0, 1, 500);
  EXPECT_FLOAT_EQ(tank->damage, 85 * 1.22f);
}

}  // namespace

#include "flight/damage/hit_handlers.h"

namespace {

TEST_F(PeerHitsTest, InstalledHandlersAreBoundByType) {
  InstallDamageModel();
  auto* fighter = Spawn<AircraftEntity>("BF109");
  EXPECT_EQ(reinterpret_cast<AircraftHitFn>(fighter->hitHandler), BF109ApplyHit);
  EXPECT_NE(WorldEventHooks.applyAircraftDamage, nullptr);
  EXPECT_NE(WorldEventHooks.killCreditShare, nullptr);
  EXPECT_NE(WorldEventHooks.repairAircraft, nullptr);
}

}  // namespace

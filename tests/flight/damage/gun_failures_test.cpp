/*
 * Checks how guns and stores are lost: by hits on a gun, by disabling it outright, and with the
 * part that carries it. A gun's damage field holds its state as well as its wear: it adds up until
 * the gun fails, then becomes GunFailed, and becomes GunAnnounced once a report has dealt with it.
 * The tests build an aircraft with the fixture, make it the player's where a report should be
 * heard, and then read its armament and the messages and radio calls gathered in Log. Log outlives
 * a single aircraft, so the table tests clear its messages before each row.
 */
#include "flight/damage/gun_failures.h"

#include "tests/flight/damage/damage_fixture.h"

namespace {

using damage_test::DamageTest;
using damage_test::Log;
using Messages = std::vector<std::string>;

// Station ids passed to AddStore and LoseStoreAtHardpoint. The rocket ids are consecutive, so
// RpvtLft01 + 1 is 0x400c6, the station between the two named here.
constexpr int32_t HpvtLft = 0x40094, HpvtRgt = 0x4009e, RpvtLft01 = 0x400c5, RpvtLft03 = 0x400c7;

// Damage adds up per gun: 60 leaves it working, and 60 + 50 = 110 fails it. On the player's
// aircraft the same call also reports the failure, so the field ends at GunAnnounced and is never
// seen at GunFailed.
TEST_F(DamageTest, GunFailsAtOneHundredOnceAndIsAnnounced) {
  AircraftEntity* a = Make(SubtypeP51, 1, 6);
  MakePlayer(a);
  GunNode* g = a->armament->FindGun(3);  // group 0
  DamageGun(a, 3, 60);
  EXPECT_EQ(g->damage, 60);
  EXPECT_TRUE(Log.messages.empty());
  DamageGun(a, 3, 50);
  EXPECT_EQ(g->damage, GunAnnounced);
  EXPECT_EQ(a->armament->ammoGroup[0], 100);  // 200 rounds in group 0, this gun's 100 gone
  EXPECT_EQ(Log.radio, std::vector<int>{9});
  EXPECT_EQ(Log.messages, Messages{"One .50-cal machine gun destroyed!"});
  // A gun already announced takes no further damage; otherwise this hit would overwrite the state
  // and repeat the message.
  DamageGun(a, 3, 50);
  EXPECT_EQ(g->damage, GunAnnounced);
  EXPECT_EQ(Log.messages.size(), 1u);
  EXPECT_EQ(Log.radio.size(), 1u);
  DamageGun(a, 42, 500);  // no such gun
  EXPECT_EQ(Log.radio.size(), 1u);
}

TEST_F(DamageTest, FailedGunLeavesTheTotalsOnce) {
  // An AI aircraft's failed gun waits at 200: disabling it again (the tail
  // guard of a bomber does so every pass) or hitting it again takes nothing
  // more off its group.
  AircraftEntity* a = Make(SubtypeB17, 4, 7);
  // Nobody hears this failure, so the gun stays at GunFailed, the state in which a second
  // subtraction from the group would be easiest to miss.
  DisableGun(a, 4);
  EXPECT_EQ(a->armament->FindGun(4)->damage, GunFailed);
  EXPECT_EQ(a->armament->ammoGroup[1], 100);  // guns 1 and 4, 100 rounds each
  DisableGun(a, 4);
  DamageGun(a, 4, 100);
  EXPECT_EQ(a->armament->ammoGroup[1], 100);
  EXPECT_EQ(a->armament->FindGun(4)->damage, GunFailed);
  EXPECT_TRUE(Log.radio.empty());
  // An unknown gun id, and an aircraft made without armament, must both be ignored. There is
  // nothing to compare here; the calls only have to return.
  DisableGun(a, 99);
  AircraftEntity* bare = Make(SubtypeB17, 4, 0, false);
  DisableGun(bare, 0);
  DamageGun(bare, 0, 100);
}

// The mode picks the last word: 0 destroyed, 1 jammed, 2 disabled. Guns of one kind share a
// message, and the messages are compared in order, so the order of kinds is part of what is
// tested.
TEST_F(DamageTest, ReportNamesCountKindAndState) {
  struct Case {
    int32_t subtype;
    std::vector<int> guns;
    int mode;
    Messages expected;
  } cases[] = {
      {SubtypeFW190, {0, 1}, 0, {"Two 20mm cannons destroyed!"}},
      {SubtypeFW190, {7}, 0, {}},  // not announceable, but marked
      {SubtypeFW190, {6, 8, 4}, 2, {"One 13mm cannon disabled!", "Two 30mm cannons disabled!"}},
      {SubtypeBF109, {0}, 1, {"One 30mm cannon jammed!"}},
      {SubtypeSPITFIRE, {4, 0, 1, 2}, 0, {"One 20mm cannon destroyed!", "Three .303-cal machine guns destroyed!"}},
      {SubtypeP38, {0, 1}, 0, {"One .50-cal machine gun destroyed!", "One 20mm cannon destroyed!"}},
      {SubtypeB17, {0, 1}, 0, {}},
  };
  for (const Case& c : cases) {
    Log.messages.clear();
    AircraftEntity* a = Make(c.subtype, 1, 10);
    MakePlayer(a);
    for (int g : c.guns) DisableGun(a, g);
    ReportGunFailure(a, c.mode);
    EXPECT_EQ(Log.messages, c.expected) << std::hex << c.subtype;
    // Rows that print nothing are marked too. The B17's guns end at GunAnnounced although its
    // expected list is empty, so a later report won't pick them up again.
    for (int g : c.guns) EXPECT_EQ(a->armament->FindGun(g)->damage, GunAnnounced);
  }
}

// A report that is refused must leave the gun at GunFailed. That is what lets the last call, with
// the pilot active again, still name a gun that failed two reports earlier.
TEST_F(DamageTest, OnlyThePlayersActivePilotHearsOfFailures) {
  AircraftEntity* a = Make(SubtypeP51, 1, 6);
  DisableGun(a, 0);
  ReportGunFailure(a, 0);  // an AI aircraft
  EXPECT_EQ(a->armament->FindGun(0)->damage, GunFailed);
  MakePlayer(a);
  pilot_.pilotStatus = 0;  // bailed out
  ReportGunFailure(a, 0);
  EXPECT_TRUE(Log.messages.empty());
  EXPECT_EQ(a->armament->FindGun(0)->damage, GunFailed);
  pilot_.pilotStatus = 3;
  ReportGunFailure(a, 0);
  EXPECT_EQ(Log.messages, Messages{"One .50-cal machine gun destroyed!"});
}

TEST_F(DamageTest, LostWingRootTakesGunsAndStoresWithTheHoldBack) {
  AircraftEntity* a = Make(SubtypeP47, 1, 8);
  MakePlayer(a);
  StoreNode* bomb = AddStore(a, HpvtLft, 86, 1);
  StoreNode* rocket = AddStore(a, RpvtLft01, 12, 1);
  StoreNode* rocket2 = AddStore(a, RpvtLft01 + 1, 12, 1);
  StoreNode* tip = AddStore(a, RpvtLft03, 12, 1);
  StoreNode* right = AddStore(a, HpvtRgt, 3, 1);
  // The counters are set by hand to match the stores hung above: two bombs, one of them the 500 lb
  // kind 86, and three rockets.
  a->armament->bombCount = 2;
  a->armament->bomb500LbCount = 1;
  a->armament->rocketCount = 3;

  // A fighter that has just taken damage of its own holds the message back.
  ResetGunReportClock();
  // 2.9 seconds after the reset is still inside the three-second hold, so the guns fail but stay
  // at GunFailed, waiting for a later report.
  GameTime += 2.9f;
  EXPECT_EQ(LoseArmamentWithPart(a, PartCode::LeftWingRoot), 1);
  EXPECT_TRUE(Log.messages.empty());
  for (int g : {4, 5, 6, 7}) EXPECT_EQ(a->armament->FindGun(g)->damage, GunFailed);
  EXPECT_EQ(a->armament->FindGun(0)->damage, 0);
  EXPECT_EQ(bomb->broken + rocket->broken + rocket2->broken, 3);
  // The outermost rocket station is not lost with the root, which is why one of the three rockets
  // is still counted below.
  EXPECT_EQ(tip->broken + right->broken, 0);
  EXPECT_EQ(a->armament->bombCount, 1);
  EXPECT_EQ(a->armament->bomb500LbCount, 0);
  EXPECT_EQ(a->armament->rocketCount, 1);

  // Three seconds on, the other root goes and every waiting gun is named.
  GameTime += 0.1f;
  EXPECT_EQ(LoseArmamentWithPart(a, PartCode::RightWingRoot), 1);
  // Eight is the four left guns held back earlier plus the four right guns lost now, counted in
  // one report.
  EXPECT_EQ(Log.messages, Messages{"Eight .50-cal machine guns destroyed!"});
  EXPECT_EQ(a->armament->bombCount, 0);
}

// A result of 1 goes with rows where guns are lost, 0 with rows where the part carries none. Gun 0
// is the BF109's 30mm cannon, yet its message follows the 13mm pair, so messages do not follow gun
// ids.
TEST_F(DamageTest, PartsCarryTheirTypesArmament) {
  struct Case {
    int32_t subtype;
    DamagePartCode code;
    int result;
    std::vector<int> disabled;
    Messages expected;
  } cases[] = {
      {SubtypeP47, PartCode::LeftWingRoot, 1, {7, 6, 5, 4}, {"Four .50-cal machine guns destroyed!"}},
      {SubtypeSPITFIRE, PartCode::RightWingTip, 1, {3, 2}, {"Two .303-cal machine guns destroyed!"}},
      {SubtypeSPITFIRE, PartCode::RightWing, 1, {5, 3, 2},
       {"One 20mm cannon destroyed!", "Two .303-cal machine guns destroyed!"}},
      {SubtypeP38, PartCode::FrontFuselage, 1, {0, 1, 2, 3, 4},
       {"Four .50-cal machine guns destroyed!", "One 20mm cannon destroyed!"}},
      {SubtypeP38, PartCode::LeftWingRoot, 0, {}, {}},
      {SubtypeBF109, PartCode::FrontFuselageAfterTop, 1, {0, 1, 2},
       {"Two 13mm cannons destroyed!", "One 30mm cannon destroyed!"}},
      {SubtypeME262, PartCode::LeftWingTip, 0, {}, {}},
      {SubtypeFW190, PartCode::LeftWingRoot, 1, {2, 3, 6}, {"Two 20mm cannons destroyed!", "One 30mm cannon destroyed!"}},
      {SubtypeB17, PartCode::FrontFuselage, 0, {}, {}},
      {SubtypeP51, PartCode::Fin, 0, {}, {}},
  };
  for (const Case& c : cases) {
    Log.messages.clear();
    AircraftEntity* a = Make(c.subtype, 1, 10);
    MakePlayer(a);
    EXPECT_EQ(LoseArmamentWithPart(a, c.code), c.result) << std::hex << c.subtype << " " << c.code;
    int failed = 0;
    // Counting the failed guns as well as checking the listed ones proves that no other gun went
    // with the part.
    for (GunNode* g = a->armament->guns; g; g = g->next) failed += g->damage != 0;
    EXPECT_EQ(failed, static_cast<int>(c.disabled.size())) << std::hex << c.subtype << " " << c.code;
    for (int g : c.disabled) EXPECT_NE(a->armament->FindGun(g)->damage, 0) << g;
    EXPECT_EQ(Log.messages, c.expected) << std::hex << c.subtype << " " << c.code;
  }
}

// Each row hangs two stores of one kind and lists how far each counter must drop. Kind 86 counts
// both as a bomb and as a 500 lb bomb; kinds 1 and 56 break without touching a counter.
TEST_F(DamageTest, StoreClassesAndStationsAlreadyGone) {
  AircraftEntity* a = Make(SubtypeP51, 1, 0);
  struct Case {
    int32_t kind;
    int rockets, bombs, bombs500, other;
  } cases[] = {
      {10, 2, 0, 0, 0}, {80, 2, 0, 0, 0}, {4, 0, 2, 0, 0}, {85, 0, 2, 0, 0}, {86, 0, 2, 2, 0},
      {0, 0, 0, 0, 2},  {83, 0, 0, 0, 2}, {1, 0, 0, 0, 0}, {56, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    a->armament->stores = nullptr;
    // Starting from zero turns a loss into a negative count: two rockets lost leave -2, which the
    // checks below negate to 2.
    a->armament->rocketCount = a->armament->bombCount = a->armament->bomb500LbCount = a->armament->otherCount = 0;
    StoreNode* s = AddStore(a, HpvtLft, c.kind, 2);
    LoseStoreAtHardpoint(a, HpvtLft);
    EXPECT_EQ(s->broken, 1);
    EXPECT_EQ(-a->armament->rocketCount, c.rockets) << c.kind;
    EXPECT_EQ(-a->armament->bombCount, c.bombs) << c.kind;
    EXPECT_EQ(-a->armament->bomb500LbCount, c.bombs500) << c.kind;
    EXPECT_EQ(-a->armament->otherCount, c.other) << c.kind;
    LoseStoreAtHardpoint(a, HpvtLft);  // already lost: nothing more
    EXPECT_EQ(-a->armament->rocketCount - a->armament->bombCount - a->armament->otherCount,
              c.rockets + c.bombs + c.other);
  }
  a->armament->stores = nullptr;
  // A quantity of -1 stands for a station with nothing left on it, so the loss must not mark it
  // broken.
  StoreNode* empty = AddStore(a, HpvtRgt, 10, -1);
  LoseStoreAtHardpoint(a, HpvtRgt);
  EXPECT_EQ(empty->broken, 0);
  LoseStoreAtHardpoint(a, 0x40093);  // no station there
}

// Gun kinds run from 0 to 5 and count words from 1 to 10; values outside get a fallback text
// instead of reading past a table. The buffer must hold the longest name and its terminator.
TEST(GunWords, NamesAndCounts) {
  char b[32];
  EXPECT_STREQ(GunKindName(b, 0), "machine gun");
  EXPECT_STREQ(GunKindName(b, 5), ".303-cal machine gun");
  EXPECT_STREQ(GunKindName(b, 6), "unknown gun type");
  EXPECT_STREQ(GunKindName(b, -1), "unknown gun type");
  EXPECT_STREQ(CountWord(b, 1), "One");
  EXPECT_STREQ(CountWord(b, 10), "Ten");
  EXPECT_STREQ(CountWord(b, 11), "Many");
  EXPECT_STREQ(CountWord(b, 0), "Many");
}

}  // namespace

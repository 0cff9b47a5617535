// The airfield traffic: parking and runway spots, the take-off waves with
// their release, the landing queue with the tower's refusals, and the
// tower's radio for the player.
#include <cmath>

#include "tests/ai/airfield_fixture.h"

namespace {

using airfield_test::AirfieldTest;
using airfield_test::Radio;
using airfield_test::TowerLines;

TEST_F(AirfieldTest, FighterSpotsRunAlongTheParkingLineAndBomberSpotsAlternate) {
  // Enna mirrors nothing: the spots lie as the table says.
  ASSERT_EQ(AirbaseTable[enna_].flipX, 0);
  ASSERT_EQ(AirbaseTable[enna_].flipZ, 0);
  const float x = AirbaseTable[enna_].x, z = AirbaseTable[enna_].z;
  const float along[3] = {260, 235, 210};
  for (int i = 0; i < 3; ++i) {
    AircraftEntity* a = Parked(SubtypeBF109, enna_, 2);
    // The return value is the airbase actually used, which can differ from the one asked for when
    // the queue is full.
    EXPECT_EQ(PlaceFighterOnParking(a, enna_, i), enna_);
    EXPECT_FLOAT_EQ(a->position[0] - x, along[i]);
    EXPECT_FLOAT_EQ(a->position[2] - z, 70.0f);
    EXPECT_NEAR(a->yaw, WrapPi(AirbaseTable[enna_].runwayHeading + 3.14158f), 1e-4f) << "facing down the line";
    // Parking also enters the aircraft in the take-off queue, in the order of the calls.
    EXPECT_EQ(Traffic.takeoffQueue[enna_][i], static_cast<int32_t>(a->id));
  }
  EXPECT_EQ(Traffic.takeoffCount[enna_], 3);
  const float across[4] = {-100, -70, -100, -70};
  for (int i = 0; i < 4; ++i) {
    AircraftEntity* b = Parked(SubtypeHE111, enna_, 2);
    // Bombers are given no spot number. The field's own counter moves on with each call, 45 m
    // further down the line: 260, 215, 170, 125.
    PlaceBomberOnParking(b, enna_);
    EXPECT_FLOAT_EQ(b->position[0] - x, 260.0f - 45.0f * i);
    EXPECT_FLOAT_EQ(b->position[2] - z, across[i]) << "the same side, 100 and 70 m out";
  }
  // Florennes mirrors both ways.
  AircraftEntity* f = Parked(SubtypeP51, florennes_, 1);
  // Both flip flags negate the offsets, so the first fighter spot of 260 and 70 becomes -260 and
  // -70.
  PlaceFighterOnParking(f, florennes_, 0);
  EXPECT_FLOAT_EQ(f->position[0] - AirbaseTable[florennes_].x, -260.0f);
  EXPECT_FLOAT_EQ(f->position[2] - AirbaseTable[florennes_].z, -70.0f);
}

TEST_F(AirfieldTest, ABomberSpotSkipsStructuresAndAFieldCoveredByOneGivesUpInTime) {
  const float x = AirbaseTable[enna_].x, z = AirbaseTable[enna_].z;
  // A building on the first bomber spot.
  auto* hangar = Spawn<StructureEntity>("CHATEAU", x + 260, z - 100, 2);
  // Tiles are 4004 m wide and counted from 1. A coordinate of 10000 gives 10000 / 4004 + 1 = 3.49,
  // cut to tile 3.
  hangar->tileX = static_cast<uint8_t>(x / 4004 + 1);
  hangar->tileZ = static_cast<uint8_t>(z / 4004 + 1);
  hangar->extents[0] = hangar->extents[2] = 10;
  AircraftEntity* b = Parked(SubtypeHE111, enna_, 2);
  PlaceBomberOnParking(b, enna_);
  EXPECT_FLOAT_EQ(b->position[0] - x, 215.0f) << "the next spot";
  // The blocked spot is used up as well: one count for the hangar's spot and one for the spot
  // taken.
  EXPECT_EQ(Traffic.bomberSpotCount[enna_], 2);
  // One that covers the whole field: the search ends.
  hangar->extents[0] = hangar->extents[2] = 5000;
  AircraftEntity* c = Parked(SubtypeHE111, enna_, 2);
  PlaceBomberOnParking(c, enna_);
  // No spot is free now, so the search needs a limit to end at all. It may add at most 64 tries to
  // the 2 already counted.
  EXPECT_LE(Traffic.bomberSpotCount[enna_], 2 + 64);
}

// Spots come in pairs 30 m apart: k = 0 stands at 117, k = 1 stands 8 m further on across the
// centre line, and k = 2 starts the next pair at 147. The P38 and B17 stand 17 m out instead of
// 14. The ME262 starts 300 m further along, and its k = 3 gives 425, the place beside the first,
// with no pair step added.
TEST_F(AirfieldTest, RunwaySpotsPairUpAcrossTheCentreLine) {
  struct Case {
    int k;
    int32_t type;
    float x, z;
  } cases[] = {
      {0, SubtypeP51, 117, 14},   {1, SubtypeP51, 125, -14}, {2, SubtypeP51, 147, 14},
      {0, SubtypeP38, 117, 17},   {1, SubtypeB17, 125, -17}, {0, SubtypeC47, 117, 14},
      {0, SubtypeME262, 417, 14}, {3, SubtypeME262, 425, -14},
  };
  for (const Case& c : cases) {
    float s[3];
    RunwaySpot(s, c.k, c.type, enna_);
    EXPECT_FLOAT_EQ(s[0] - AirbaseTable[enna_].x, c.x) << c.k << " " << c.type;
    EXPECT_FLOAT_EQ(s[2] - AirbaseTable[enna_].z, c.z) << c.k << " " << c.type;
    RunwaySpot(s, c.k, c.type, florennes_);
    EXPECT_FLOAT_EQ(s[0] - AirbaseTable[florennes_].x, -c.x) << "mirrored";
    EXPECT_FLOAT_EQ(s[2] - AirbaseTable[florennes_].z, -c.z) << "mirrored";
  }
}

// Lines up every computer aircraft of the wave that has been sent.
void LineUpSent(int a, std::vector<AircraftEntity*>& planes) {
  for (AircraftEntity* p : planes) {
    PilotBrain* b = PilotBrainOf(p);
    // Stands in for the taxiing. The test on legIndex counts each aircraft once, although the
    // helper is called again every second; counting twice would make linedUp exceed the aircraft
    // really waiting.
    if (b->state == PilotOnGround && b->legIndex < 3 && b->airbaseIndex == a) {
      b->legIndex = 3;
      Traffic.linedUp[a] += 1;
    }
  }
}

TEST_F(AirfieldTest, AFullTakeOffQueueParksTheRestAtTheNextAirbaseOfTheSide) {
  const int truiden = FindAirbaseByName("St. Truiden");
  std::vector<AircraftEntity*> planes;
  for (int i = 0; i < TakeoffQueueSlots; ++i) {
    planes.push_back(Parked(SubtypeP51, florennes_, 1));
    // The spot number repeats after four, but each call still takes a new queue slot, so the loop
    // fills the queue exactly.
    ASSERT_EQ(PlaceFighterOnParking(planes.back(), florennes_, i % 4), florennes_);
  }
  AircraftEntity* extra = Parked(SubtypeP51, florennes_, 1);
  EXPECT_EQ(PlaceFighterOnParking(extra, florennes_, 0), truiden) << "the nearest Allied field with room";
  EXPECT_EQ(Traffic.takeoffCount[florennes_], TakeoffQueueSlots);
  EXPECT_EQ(Traffic.takeoffQueue[truiden][0], static_cast<int32_t>(extra->id));
  EXPECT_FLOAT_EQ(extra->position[0], AirbaseTable[truiden].x - 260.0f);
  // The Axis fields are never used for Allied aircraft.
  EXPECT_EQ(Traffic.takeoffCount[enna_], 0);
  // Wave after wave, everybody is sent out.
  planes.push_back(extra);
  // A wave is released only after its aircraft have lined up, so both fields must be served
  // between the one-second steps. Otherwise the first wave would block the queue for the whole 300
  // s.
  for (int second = 0; second < 300; ++second) {
    Service(1.0f);
    LineUpSent(florennes_, planes);
    LineUpSent(truiden, planes);
  }
  // State 0 is an aircraft still parked; any other state means that the tower has sent it.
  for (AircraftEntity* a : planes) EXPECT_NE(Brain(a)->state, 0) << "nobody stays parked";
}

TEST_F(AirfieldTest, EveryFiveSecondsOneMoreAircraftGoesAndAFullWaveIsReleasedWhenLinedUp) {
  std::vector<AircraftEntity*> planes;
  for (int i = 0; i < 9; ++i) {
    planes.push_back(Parked(SubtypeP51, florennes_, 1));
    PlaceFighterOnParking(planes.back(), florennes_, i % 4);
  }
  Service(4.9f);
  EXPECT_EQ(Brain(planes[0])->state, 0) << "nobody before the first service";
  // The clock passes 5 s here, the first service, and one service sends one aircraft.
  Service(0.2f);
  EXPECT_EQ(Brain(planes[0])->state, PilotOnGround);
  EXPECT_EQ(Brain(planes[0])->airbaseIndex, florennes_);
  EXPECT_EQ(Brain(planes[1])->state, 0);
  // This makes 45.1 s and nine services. The first eight send one aircraft each, and the ninth
  // sends nobody because the wave is full.
  Service(40.0f);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Brain(planes[i])->parkingSlot, i);
  EXPECT_EQ(Traffic.waveClosed[florennes_], 1) << "closed at eight";
  EXPECT_EQ(Brain(planes[8])->state, 0) << "the ninth waits for the next wave";
  LineUpSent(florennes_, planes);
  bool released = false;
  // The release flag is sampled on each frame and remembered, because it need not still be set
  // when the five seconds are over.
  for (float t = 0; t < 5.1f; t += FrameTime) {
    UpdateAirfieldTraffic();
    released |= Traffic.releaseWave[florennes_] != 0;
  }
  EXPECT_TRUE(released);
  Service(5.0f);
  EXPECT_EQ(Brain(planes[8])->state, PilotOnGround) << "the next wave opens";
  // Slots are numbered within a wave, so the ninth aircraft starts again at 0.
  EXPECT_EQ(Brain(planes[8])->parkingSlot, 0) << "slot 8 lines up first";
}

TEST_F(AirfieldTest, JetsGoInWavesOfTheirOwnAndAShortWaveClosedByAJetIsReleased) {
  // Three piston fighters, then two jets, then one more piston fighter.
  std::vector<AircraftEntity*> planes;
  const int32_t types[6] = {SubtypeP51, SubtypeP51, SubtypeP51, SubtypeME262, SubtypeME262, SubtypeP51};
  for (int i = 0; i < 6; ++i) {
    planes.push_back(Parked(types[i], florennes_, 1));
    PlaceFighterOnParking(planes.back(), florennes_, i);
  }
  // The services at 5, 10 and 15 s send the three P51s. The one at 20 s finds a jet at the head of
  // the queue and closes the wave at three.
  Service(20.1f);
  EXPECT_EQ(Traffic.waveSize[florennes_], 3);
  EXPECT_EQ(Traffic.waveClosed[florennes_], 1) << "the jet may not join";
  EXPECT_EQ(Brain(planes[3])->state, 0);
  LineUpSent(florennes_, planes);
  // Three of three lined up: the runway is free for them, however few;
  // the same service opens the jets' wave.
  bool released = false;
  for (float t = 0; t < 5.0f; t += FrameTime) {
    UpdateAirfieldTraffic();
    released |= Traffic.releaseWave[florennes_] != 0;
  }
  EXPECT_TRUE(released);
  EXPECT_EQ(Brain(planes[3])->state, PilotOnGround);
  Service(5.0f);
  EXPECT_EQ(Brain(planes[4])->state, PilotOnGround);
  EXPECT_EQ(Traffic.waveJets[florennes_], 2);
  EXPECT_EQ(Traffic.waveClosed[florennes_], 1) << "two jets close a wave";
  // Two more services pass without effect, because the jets have been sent but have not lined up.
  Service(10.0f);
  EXPECT_EQ(Brain(planes[5])->state, 0) << "the fighter behind the jets waits";
  LineUpSent(florennes_, planes);
  Service(15.0f);
  EXPECT_EQ(Brain(planes[5])->state, PilotOnGround) << "and goes with the next wave";
}

TEST_F(AirfieldTest, AFlightWithItsBrainsOffWaitsAtTheHeadOfTheQueue) {
  auto* flight = Spawn<GroupEntity>("Flight", AirbaseTable[florennes_].x, AirbaseTable[florennes_].z, 1);
  AircraftEntity* a = Parked(SubtypeP51, florennes_, 1);
  SimEntity* members[1] = {a};
  // The group points at an array on the stack, so the pointer has to be taken back before the test
  // returns.
  flight->members = members;
  flight->memberCount = 1;
  flight->brainSwitch = 0;
  a->owningGroup = flight;
  PlaceFighterOnParking(a, florennes_, 0);
  // Four services go by and send nobody, as the head of the queue belongs to a flight that is
  // switched off.
  Service(20.0f);
  EXPECT_EQ(Brain(a)->state, 0);
  flight->brainSwitch = 1;
  // One service after the switch is enough, so the aircraft has kept its place in the queue.
  Service(5.0f);
  EXPECT_EQ(Brain(a)->state, PilotOnGround);
  a->owningGroup = nullptr;
  flight->members = nullptr;
  flight->memberCount = 0;
}

TEST_F(AirfieldTest, TheLandingQueueTakesTwentyOneAndTheTowerThenRefusesOnceIn300Seconds) {
  std::vector<AircraftEntity*> planes;
  for (int i = 0; i < 21; ++i) {
    planes.push_back(Plane(SubtypeP51, AirbaseTable[florennes_].x, AirbaseTable[florennes_].z + 3000, 1));
    std::snprintf(planes.back()->callSign, sizeof planes.back()->callSign, "Ambrose%d", i + 1);
    ASSERT_EQ(RequestLanding(planes.back(), florennes_), 1) << i;
    EXPECT_EQ(Brain(planes.back())->legIndex, 5 + i) << "later landers fly more circuits";
  }
  // A landed aircraft leaves its slot, which is not handed out again.
  LeaveLandingQueue(planes[0], florennes_);
  AircraftEntity* late = Plane(SubtypeP51, 0, 0, 1);
  std::snprintf(late->callSign, sizeof late->callSign, "Blue4");
  EXPECT_EQ(RequestLanding(late, florennes_), 0) << "full at 21";
  ASSERT_EQ(TowerLines.size(), 2u);
  EXPECT_EQ(TowerLines[0], "Faculty Tower: This airbase is full.\n");
  EXPECT_TRUE(TowerLines[1] == "Blue4: Acknowledged.\n" ||
              TowerLines[1] == "Blue4: Well, what am I supposed to do now? \n")
      << TowerLines[1];
  EXPECT_EQ(RequestLanding(late, florennes_), 0);
  EXPECT_EQ(TowerLines.size(), 2u) << "silent for 300 s after a refusal";
  Service(299.0f);
  // A silent refusal does not restart the 300 s. This request comes at 299 s, and the tower still
  // speaks at 300.1 s.
  EXPECT_EQ(RequestLanding(late, florennes_), 0);
  EXPECT_EQ(TowerLines.size(), 2u);
  Service(1.1f);
  EXPECT_EQ(RequestLanding(late, florennes_), 0);
  EXPECT_EQ(TowerLines.size(), 4u) << "and speaks again after it";
}

TEST_F(AirfieldTest, BombersAreRefusedWithTheirSidesReply) {
  struct Case {
    int side;
    const char* reply;
  } cases[] = {{1, "Lead: Acknowledged.  Diverting to England.\n"},
               {2, "Lead: Ach!  I will return to the Fatherland.\n"}};
  for (const Case& c : cases) {
    // Without the reset, the refusal in the first case would keep the tower silent for 300 s and
    // the second case would collect no lines.
    ResetAirfieldTraffic();
    TowerLines.clear();
    // A fixed seed makes the choice between the two possible replies repeatable.
    SeedRandom(3);
    AircraftEntity* b = Plane(SubtypeB17, 0, 0, c.side);
    std::snprintf(b->callSign, sizeof b->callSign, "Lead");
    EXPECT_EQ(RequestLanding(b, florennes_), 0);
    ASSERT_EQ(TowerLines.size(), 2u);
    EXPECT_EQ(TowerLines[0], "Faculty Tower: You can't land a bomber here!\n");
    // The reply is drawn at random, and one of the two lines is shared by both sides. The text for
    // the side is compared when the other line is drawn.
    if (TowerLines[1] != "Lead: Well, what am I supposed to do now? \n") {
      EXPECT_EQ(TowerLines[1], c.reply);
    }
  }
}

TEST_F(AirfieldTest, TheTowerSpeaksToThePlayerAndAnAILanderUsesItsOwnCallsign) {
  // The player and the others get different codes and channels, so a message made up for the wrong
  // aircraft shows in its numbers.
  AirfieldTrafficHooks.callsignCodes = [](SimEntity* a, int32_t* squadron, int32_t* flight) {
    *squadron = a == PlayerEntity ? 11 : 22;
    *flight = a == PlayerEntity ? 1 : 2;
  };
  AirfieldTrafficHooks.channelOf = [](SimEntity* a) { return a == PlayerEntity ? 2 : 5; };
  AircraftEntity* player = Parked(SubtypeP51, florennes_, 1);
  player->flags |= EntityFlagPlayer;
  // The player has to be known before parking, because the parking call itself sends the take-off
  // request.
  PlayerEntity = player;
  PlaceFighterOnParking(player, florennes_, 0);
  EXPECT_EQ(Traffic.playerAirbase, florennes_);
  ASSERT_EQ(Radio.size(), 3u) << "the take-off request on parking";
  EXPECT_EQ(Radio[0].kind, 33);
  EXPECT_EQ(Radio[0].channel, 2);
  EXPECT_EQ(Radio[0].args, (std::vector<int32_t>{florennes_, 1}));
  EXPECT_EQ(Radio[1].kind, 29);
  EXPECT_EQ(Radio[1].channel, TowerChannel);
  ASSERT_EQ(Radio[1].args.size(), 4u);
  EXPECT_EQ(Radio[1].args[0], 11);
  // Runway numbers are tens of degrees: a heading of 90 degrees gives 9.
  EXPECT_EQ(Radio[1].args[2], 9) << "runway 09 for a field heading east";
  EXPECT_EQ(Radio[2].kind, 21);

  Radio.clear();
  AircraftEntity* wingman = Plane(SubtypeP51, AirbaseTable[florennes_].x, AirbaseTable[florennes_].z + 4000, 1);
  RadioLandingRequest(wingman, 1);
  ASSERT_EQ(Radio.size(), 2u);
  EXPECT_EQ(Radio[0].kind, 29);
  EXPECT_EQ(Radio[0].args, (std::vector<int32_t>{22, 2, 9, 3})) << "the lander's own squadron and flight";
  // The answer goes out on the wingman's channel 5, not on the player's channel 2.
  EXPECT_EQ(Radio[1].channel, 5);
  PlayerEntity = nullptr;
}

TEST_F(AirfieldTest, ThePlayerStandingOffTheRunwayIsCalledAfterTheWaitAndAPlayerWhoLeftEarlyIsNotWaitedFor) {
  AircraftEntity* player = Parked(SubtypeP51, florennes_, 1);
  player->flags |= EntityFlagPlayer;
  // On wheels the player counts as still on the field; the later switch to airborne is what tells
  // the tower that he has gone.
  player->motionModel = MotionOnWheels;
  PlayerEntity = player;
  AircraftEntity* mate = Parked(SubtypeP51, florennes_, 1);
  PlaceFighterOnParking(player, florennes_, 0);
  PlaceFighterOnParking(mate, florennes_, 1);
  player->position[2] = AirbaseTable[florennes_].z - 200;  // on the grass
  Radio.clear();
  Service(10.1f);
  EXPECT_EQ(Traffic.playerTakeoffPending, 1);
  // The player was sent about 5 s earlier and the value is still 45, so it holds the length of the
  // wait and not the time left.
  EXPECT_FLOAT_EQ(Traffic.playerNextCall, 45.0f);
  EXPECT_TRUE(TowerSituationFlags & TowerStoppedOff);
  Service(44.0f);
  ASSERT_EQ(Radio.size(), 1u) << "45 s after being sent";
  EXPECT_EQ(Radio[0].kind, 31);
  EXPECT_EQ(Radio[0].args[2], 3) << "stopped off the runway";
  // After the first call the next wait is shorter, 15 s.
  EXPECT_FLOAT_EQ(Traffic.playerNextCall, 15.0f);
  // The player takes off without the tower: the wave goes without him.
  player->motionModel = MotionAirborne;
  PilotBrainOf(mate)->legIndex = 3;
  // One aircraft of a wave of two is lined up. The release can therefore come only if the player
  // is no longer waited for.
  Traffic.linedUp[florennes_] = 1;
  bool released = false;
  for (float t = 0; t < 5.1f; t += FrameTime) {
    UpdateAirfieldTraffic();
    released |= Traffic.releaseWave[florennes_] != 0;
  }
  EXPECT_EQ(Traffic.playerLeftUnreleased, 1);
  EXPECT_TRUE(released);
  PlayerEntity = nullptr;
}

}  // namespace

// Pause and time compression, the difficulty level, the revival with its
// allowance, heights and damage guard, and the peers' events about the
// player's aircraft that only its owner may send.
#include <cmath>

#include "core/world/event_helpers.h"
#include "flight/damage/damage_model.h"
#include "flight/ground/wheels.h"
#include "tests/scene/commands/commands_fixture.h"

using namespace commands_test;

namespace {

// Drives the time, difficulty, revival and quit commands and checks what they leave in the shared
// globals, the status line, the logs and the aircraft. Each test sets the state a command starts
// from, runs it directly or through a key press, then reads the result back. Hook counters are
// static locals, so they are reset at the start of the test. The two tests that use world events
// must create the pool and the queues before anything is posted, and they destroy the queues at
// the end.
class FlightTimeTest : public CommandsTest {};

TEST_F(FlightTimeTest, TheCompressionTablesStepAndFallBackToOne) {
  // Each row is one step from a given factor. Past either end, 8 or 0.1, the step wraps to 1. The
  // text stays up for three times the new factor, so 4X gives 12 seconds and 1/10 X gives 0.3.
  // Landing on 1 plays the knob sound, every other factor the switch sound.
  struct Case {
    float before;
    bool faster;
    float after;
    const char* text;
    float seconds;
    int sound;
  } const cases[] = {
      {1, true, 2, "Time Compression: 2X", 6, SoundCtrlSwitch},
      {2, true, 4, "Time Compression: 4X", 12, SoundCtrlSwitch},
      {4, true, 8, "Time Compression: 8X", 24, SoundCtrlSwitch},
      {8, true, 1, "Time Compression: 1X", 3, SoundCtrlKnob},
      {0.5f, true, 1, "Time Compression: 1X", 3, SoundCtrlKnob},
      {1, false, 0.5f, "Time Compression: 1/2 X", 1.5f, SoundCtrlSwitch},
      {0.5f, false, 0.25f, "Time Compression: 1/4 X", 0.75f, SoundCtrlSwitch},
      {0.25f, false, 0.1f, "Time Compression: 1/10 X", 0.3f, SoundCtrlSwitch},
      {0.1f, false, 1, "Time Compression: 1X", 3, SoundCtrlKnob},
      {2, false, 1, "Time Compression: 1X", 3, SoundCtrlKnob},
  };
  MakePlayer();
  for (const Case& c : cases) {
    TimeFactor = c.before;
    // Without this the exact comparison below would also see the sounds of earlier rows.
    Log.sounds.clear();
    c.faster ? TimeCompressionFaster() : TimeCompressionSlower();
    EXPECT_FLOAT_EQ(TimeFactor, c.after) << c.before << (c.faster ? " faster" : " slower");
    EXPECT_EQ(StatusLine(), c.text);
    EXPECT_FLOAT_EQ(StatusSeconds(), c.seconds) << c.text;
    EXPECT_EQ(Log.sounds, std::vector<int>{c.sound}) << c.text;
  }
}

TEST_F(FlightTimeTest, PauseKeepsTheFactorAndCompressionResumesWithoutStepping) {
  // Static because the hook lambdas capture nothing and could not name ordinary locals. The values
  // outlive the test, hence the reset on the next line.
  static int pauses, resumes;
  pauses = resumes = 0;
  FlightCommandHooks.audioPause = [] { ++pauses; };
  FlightCommandHooks.audioResume = [] { ++resumes; };
  MakePlayer();
  TimeFactor = 4;
  Press(CmdStopTime);
  EXPECT_FLOAT_EQ(TimeFactor, 0.0f);
  EXPECT_EQ(StatusLine(), "Simulation Paused");
  EXPECT_FLOAT_EQ(StatusSeconds(), 1.0f);
  EXPECT_EQ(pauses, 1);
  Press(CmdTimeCompressionFast);
  EXPECT_FLOAT_EQ(TimeFactor, 4.0f);  // resumed at the saved factor, not stepped to 8
  // Resuming overwrites the pause text with a single space, not with an empty string.
  EXPECT_EQ(StatusLine(), " ");
  EXPECT_EQ(resumes, 1);
  Press(CmdStopTime);
  // The slower key also only resumes while paused: the factor returns to 4, not to 2.
  Press(CmdTimeCompressionSlow);
  EXPECT_FLOAT_EQ(TimeFactor, 4.0f);
  Press(CmdStopTime);
  Press(CmdStopTime);
  EXPECT_FLOAT_EQ(TimeFactor, 4.0f);
  // One resume each from the faster key, the slower key and the second press of the pause key.
  EXPECT_EQ(resumes, 3);
}

TEST_F(FlightTimeTest, DifficultyCyclesThroughItsFiveNames) {
  MakePlayer();
  const char* const names[] = {"Difficulty: Rookie", "Difficulty: Cadet", "Difficulty: Average",
                               "Difficulty: Veteran", "Difficulty: Wicked"};
  struct Case {
    // Level 5 wraps to 1, and a level outside 1 to 5, such as 9, 0 or -4, also lands on 1 instead
    // of being stepped.
    int32_t before, after;
  } const cases[] = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}, {9, 1}, {0, 1}, {-4, 1}};
  for (const Case& c : cases) {
    Settings.FlightModelLevel = c.before;
    CycleDifficulty();
    EXPECT_EQ(Settings.FlightModelLevel, c.after) << c.before;
    // Levels count from 1 and the array from 0, so level 1 reads names[0], Rookie.
    EXPECT_EQ(StatusLine(), names[c.after - 1]);
  }
  // The level reaches the player's aircraft: level 5 turns the auto-trim off.
  Settings.FlightModelLevel = 4;
  // Set beforehand so that the 0 checked after the step to level 5 must come from the command.
  AssistedControlsOn = 1;
  CycleDifficulty();
  EXPECT_EQ(Settings.FlightModelLevel, 5);
  EXPECT_EQ(AssistedControlsOn, 0);
}

TEST_F(FlightTimeTest, RevivesCountAgainstTheAllowanceWithTheirMessages) {
  AircraftEntity* a = MakePlayer();
  // With no allowance the revival is refused by a message and the count does not move.
  allowance_ = 0;
  RevivePlayer();
  EXPECT_EQ(Messages(), std::vector<std::string>{"No Revives Allowed In This Mission\n"});
  EXPECT_EQ(FlightCommands.revivesUsed, 0);

  // What remains is the allowance less the revivals used: 2 - 1 = 1 after the first, worded in the
  // singular, then 0. The third is refused and leaves the count at 2.
  allowance_ = 2;
  RevivePlayer();
  EXPECT_EQ(StatusLine(), "You have revived 1 time. 1 revive remains.\n");
  EXPECT_FLOAT_EQ(StatusSeconds(), 4.0f);
  RevivePlayer();
  EXPECT_EQ(StatusLine(), "You have revived 2 times. 0 revives remain.\n");
  RevivePlayer();
  EXPECT_EQ(Messages().back(), "No Revives Left\n");
  EXPECT_EQ(FlightCommands.revivesUsed, 2);

  // PlayerRevive and a thousand allowed are unlimited.
  Settings.PlayerRevive = 1;
  // Unlimited revivals are still counted, so the total goes on from 2 to 3 and then 4.
  RevivePlayer();
  EXPECT_EQ(StatusLine(), "You have revived 3 times. Unlimited revives remain.\n");
  Settings.PlayerRevive = 0;
  allowance_ = 1000;
  RevivePlayer();
  EXPECT_EQ(StatusLine(), "You have revived 4 times. Unlimited revives remain.\n");
  EXPECT_NE(a, nullptr);
}

TEST_F(FlightTimeTest, ARevivalFliesAgainRepairedAboveTheGround) {
  static float hill;
  hill = 0;
  EntityHooks.terrainGetHeight = [](const float*, float*, uint32_t) { return hill; };
  // Large enough that none of the repeated revivals below is refused.
  allowance_ = 9999;
  AircraftEntity* a = MakePlayer();
  // The height is kept between a floor of 170 above the ground and a ceiling of 8000. At 250 over
  // a hill of 200 the floor is 200 + 170 = 370, so the aircraft is lifted; 5000 over 0 lies
  // between the two and stays.
  struct Case {
    float ground, height, revived;
  } const cases[] = {{0, 9000, 8000}, {200, 250, 370}, {0, 5000, 5000}, {0, 20, 170}};
  for (const Case& c : cases) {
    hill = c.ground;
    a->position[1] = c.height;
    RevivePlayer();
    EXPECT_FLOAT_EQ(a->position[1], c.revived) << c.height << " over " << c.ground;
  }

  // A wreck on the ground, paused: it comes back whole, in the air, still
  // paused, with a kill less and nobody to credit.
  hill = 0;
  // Each field checked later starts at a value the revival has to change, except the yaw and the
  // zero time factor, which must survive it.
  a->motionModel = nullptr;
  a->totalDamage = 100;
  a->componentDamage[DamageLeftWing] = 80;
  a->lostPartMask = 0x8000;
  a->engines[0].running = 0;
  a->gearLever = 1;
  a->flapSetting = 40;
  a->onWheels = a->grounded = 1;
  a->killCount = 3;
  a->lastAttacker = 7;
  a->yaw = 1.0f;
  a->roll = 0.5f;
  PilotOfEntity(a)->pilotStatus = 2;
  TimeFactor = 0;
  TouchdownArmed = 0;
  RevivePlayer();
  EXPECT_FLOAT_EQ(TimeFactor, 0.0f);
  EXPECT_EQ(a->motionModel, &MotionAirborne);
  EXPECT_FLOAT_EQ(a->totalDamage, 0.0f);
  EXPECT_FLOAT_EQ(a->componentDamage[DamageLeftWing], 0.0f);
  EXPECT_EQ(a->lostPartMask, 0u);
  EXPECT_EQ(a->engines[0].running, 1);
  EXPECT_EQ(a->gearLever, 0);
  EXPECT_EQ(a->flapSetting, 0);
  EXPECT_EQ(a->onWheels + a->grounded, 0);
  EXPECT_FLOAT_EQ(a->throttle, 0.9f);
  EXPECT_EQ(a->killCount, 2);
  EXPECT_EQ(a->lastAttacker, -1);
  EXPECT_EQ(TouchdownArmed, 1);
  EXPECT_FLOAT_EQ(a->speed, 130.0f);
  EXPECT_FLOAT_EQ(a->pitch, 0.17f);
  EXPECT_FLOAT_EQ(a->roll, 0.0f);
  EXPECT_FLOAT_EQ(a->yaw, 1.0f);
  // Alpha is in degrees while pitch, roll and yaw are in radians, which is why the path check
  // below converts it.
  EXPECT_FLOAT_EQ(a->flightState->alpha, 5.0f);
  EXPECT_FLOAT_EQ(a->flightState->indicatedAirspeed, 130.0f);
  // The path runs 5 degrees below the nose, at 130.
  const float v = std::sqrt(a->velocity[0] * a->velocity[0] + a->velocity[1] * a->velocity[1] +
                            a->velocity[2] * a->velocity[2]);
  EXPECT_NEAR(v, 130.0f, 1e-3f);
  // The climb angle is 0.17 - 0.0873 = 0.0827 radians, so about 10.7 of the 130 points upward.
  EXPECT_NEAR(std::asin(a->velocity[1] / v), 0.17f - 5.0f * 0.0174533f, 1e-4f);
  // Yaw is measured from the z axis toward x, so x is the first argument. The path must follow the
  // kept heading of 1.
  EXPECT_NEAR(std::atan2(a->velocity[0], a->velocity[2]), 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(ReviveCountdown, 0.5f);
  EXPECT_EQ(ViewRecords[0].mode, ViewCockpit);
}

// For half a second after a revival the dispatcher drops the hits on the
// player's aircraft; then they land again.
TEST_F(FlightTimeTest, TheFirstHalfSecondAfterARevivalTakesNoDamage) {
  Pools::SimNoFree = CreateMemoryPool(0);  // the queues live there
  ASSERT_EQ(CreateWorldEventQueues(), 0);
  ASSERT_NE(GetWorldEventQueue(0), nullptr);
  allowance_ = 1;
  AircraftEntity* a = MakePlayer();
  RevivePlayer();
  // A hit that reaches the aircraft clears its hit marker.
  auto hit = [&] {
    // Set again before each hit: 5 afterwards means the hit was dropped, -1 that it arrived.
    a->hitMarker = 5;
    uint8_t p[36] = {};
    SetEventWord(p, 0, -1);
    SetEventWord(p, 1, static_cast<int32_t>(a->id));
    SetEventWord(p, 2, 5);
    SetEventFloat(p, 4, 10.0f);
    PostWorldEvent(36, EventEntityHit, p, WorldEventLocal);
    // Dispatching right after posting lets the caller check the result as soon as the lambda
    // returns.
    DispatchWorldEvents();
  };
  hit();
  EXPECT_FLOAT_EQ(a->hitMarker, 5.0f);
  // Ten frames would end right at the half second, where float rounding could decide the result;
  // the eleventh goes clearly past it.
  for (int frame = 0; frame < 11; ++frame) {  // 0.55 s at 0.05 s a frame
    FrameStep = 0.05f;
    UpdateIntervalTicks();
  }
  hit();
  EXPECT_FLOAT_EQ(a->hitMarker, -1.0f);
  DestroyWorldEventQueues();
}

// Leaving a network game tells the peers, takes this machine's flights and
// divisions out member by member, sends it all, then ends the flight.
TEST_F(FlightTimeTest, QuittingANetworkGameDeactivatesTheLocalFlightsAndDivisions) {
  static int flushes;
  flushes = 0;
  FlightCommandHooks.netFlushAll = [] { ++flushes; };
  Pools::SimNoFree = CreateMemoryPool(0);
  ASSERT_EQ(CreateWorldEventQueues(), 0);
  AircraftEntity* a = MakePlayer();
  auto* flight = static_cast<GroupEntity*>(MakeFlight());
  AircraftEntity* wingman = Make(SubtypeP51, 1, flight);
  // This array lives on the stack and the flight only points at it, so it must be detached before
  // the test returns.
  SimEntity* members[2] = {a, wingman};
  flight->members = members;
  flight->memberCount = 2;
  NetworkGame = 1;
  QuitCurrentFlight();
  std::vector<std::pair<int32_t, int32_t>> events;  // code, first word
  std::string chat;
  WorldEvent e;
  // The queue is read directly instead of dispatched, so the events are seen in posting order and
  // not applied to the aircraft.
  while (ReadWorldEvent(0, &e)) {
    events.push_back({e.code, EventWord(e.payload, 0)});
    // The chat text starts after the first four-byte word, which holds the player's id.
    if (e.code == EventChatLine) chat = reinterpret_cast<const char*>(e.payload + 4);
  }
  const int32_t player = static_cast<int32_t>(a->id);
  // The order matters: the chat line first, then the members in array order, and the group itself
  // last.
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{EventChatLine, player},
                                                              {EventDeactivateEntity, player},
                                                              {EventDeactivateEntity, static_cast<int32_t>(wingman->id)},
                                                              {EventDeactivateEntity, static_cast<int32_t>(flight->id)}}));
  EXPECT_EQ(chat, "Player has quit.\n");
  // One flush covers all the events, not one for each.
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(Log.calls, std::vector<std::string>{"leaveFlight"});
  // Undoes the hand-made links in both directions, so that later cleanup follows neither the stack
  // array nor a group pointer.
  flight->members = nullptr;
  flight->memberCount = 0;
  a->owningGroup = wingman->owningGroup = nullptr;
  DestroyWorldEventQueues();
}

}  // namespace

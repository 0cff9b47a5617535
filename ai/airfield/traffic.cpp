// The airfield traffic (see traffic.h).
#include "ai/airfield/traffic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "ai/pilot/waypoint_actions.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "flight/ground/ballistic.h"
#include "flight/ground/collision_tables.h"
#include "flight/ground/slide.h"
#include "flight/ground/wheels.h"
#include "flight/model/airborne.h"
#include "flight/model/attitude.h"
#include "flight/model/flight_records.h"
#include "flight/model/fuel.h"

// Fighters (P51, P38, P47, BF109, ME262, FW190, SPITFIRE) and the
// aircraft parked and refused as bombers (the bombers and the C47).
static bool IsTrafficBomber(int32_t subtype);

// Runs the ground traffic of each airbase from one shared record of queues and counters. Flights
// are parked and their fighters queued first; then UpdateAirfieldTraffic, once per frame, follows
// the player and at each service releases lined-up waves before sending the next queued aircraft
// to the runway. This code and the pilots' states meet through the brain's state, legIndex,
// airbaseIndex and parkingSlot, and through linedUp, which is only read and cleared here, and
// releaseWave. Queue entries are entity ids with -1 for an empty slot, so ResetAirfieldTraffic has
// to run before the first aircraft is parked.
AirfieldTrafficState Traffic;
uint32_t TowerSituationFlags = 0;
AirfieldTrafficHookTable AirfieldTrafficHooks = {};

namespace {

constexpr float Pi = 3.14158f;
constexpr float MapSquare = 4004.0f;
constexpr float AtSpotDistance = 15.0f;
constexpr float RollingFastSpeed = 22.5f;

bool Valid(int a) { return a >= 0 && a < AirbaseCount; }

AircraftEntity* Player() { return AsAircraftEntity(PlayerEntity); }

// Copies at most five arguments into a zero-filled list and passes on how many were given. An
// unset hook drops the message without an error.
void Say(int kind, int channel, std::initializer_list<int32_t> args) {
  if (!AirfieldTrafficHooks.radioSay) return;
  int32_t list[5] = {};
  int n = 0;
  for (int32_t v : args)
    if (n < 5) list[n++] = v;
  AirfieldTrafficHooks.radioSay(kind, channel, 1, n, list);
}

int ChannelOf(SimEntity* a) {
  return a && AirfieldTrafficHooks.channelOf ? AirfieldTrafficHooks.channelOf(a) : 1;
}
int PilotChannel() { return ChannelOf(PlayerEntity); }

void CallsignCodes(SimEntity* a, int32_t* squadron, int32_t* flight) {
  *squadron = *flight = 0;
  if (a && AirfieldTrafficHooks.callsignCodes) AirfieldTrafficHooks.callsignCodes(a, squadron, flight);
}

// Adding 5 before the division rounds to the nearest ten degrees: 1.5708 rad is 90, then 9.5, cut
// to runway 9, while 1.66 rad is 95.1 and gives 10. An invalid airbase counts as heading 0.
int RunwayNumber(int a) {
  const float degrees = (Valid(a) ? AirbaseTable[a].runwayHeading : 0) * 57.29578f;
  return static_cast<int>((degrees + 5.0f) * 0.1f);
}

int HomeBase(const AircraftEntity* a) { return a ? NearestAirbase(a, a->position, 1) : 0; }
int PlayerHomeBase() { return HomeBase(Player()); }

// The format has to hold exactly one %s, for the name. Text past 79 characters is cut off.
void TowerLine(const char* format, const char* name) {
  char line[80];
  std::snprintf(line, sizeof line, format, name);
  if (AirfieldTrafficHooks.addMessage) AirfieldTrafficHooks.addMessage(line, TowerMessageColour);
}

bool IsJet(const SimEntity* e) { return e && e->Subtype() == SubtypeME262; }

// Release sets the signal and empties the wave.
void Release(int a) {
  // The signal stands until the next UpdateAirfieldTraffic clears it, so a waiting pilot has to
  // see it within a frame. Emptying the counters in the same step reopens the airbase for
  // Dispatch.
  Traffic.releaseWave[a] = 1;
  Traffic.waveClosed[a] = Traffic.waveSize[a] = Traffic.waveJets[a] = Traffic.linedUp[a] = 0;
}

// Used when the player goes with the wave. The playerReleased mark ends the tower's reminder calls
// and makes a second call do nothing.
void ReleaseWithPlayer(int a) {
  if (Traffic.playerReleased) return;
  Release(a);
  Traffic.playerReleased = 1;
}

// The player is judged by a legIndex of 3, which PlayerTower sets, because linedUp may be short by
// the player alone. In a wave of four with three lined up, the wave goes if the player of this
// airbase is on leg 3 or has left, and holds otherwise.
void ApplyReleaseRules(int a) {
  const bool P = Traffic.playerAirbase == a;
  PilotBrain* pb = PilotBrainOf(PlayerEntity);
  const bool H = Traffic.playerTakeoffPending && pb && pb->legIndex == 3;
  const bool L = Traffic.playerLeftUnreleased != 0;
  const int lined = Traffic.linedUp[a], size = Traffic.waveSize[a];
  // The rule of a wave that waits for `full` aircraft: all of them, or all
  // but the player when the player is lined up or has left.
  auto waitFor = [&](int full) {
    if (lined == full) {
      Release(a);
      return true;
    }
    if (lined == full - 1 && P && H) {
      ReleaseWithPlayer(a);
      return true;
    }
    if (lined == full - 1 && P && L) {
      Release(a);
      return true;
    }
    return false;
  };
  // An open wave goes as soon as everybody sent so far stands ready. With one aircraft sent and
  // one lined up it is released at once, without waiting for seven more.
  if (!Traffic.waveClosed[a]) {
    if (size > 0) waitFor(size);
    return;
  }
  if (waitFor(WaveSizeLimit)) return;
  // A wave closed short of eight (jets, or non-jets with a jet next):
  // released once everybody sent in it stands lined up.
  if (size > 0) waitFor(size);
}

// Sends at most one aircraft per call. Only the first filled slot is considered, so an aircraft
// that cannot go yet holds back those behind it and is tried again at the next service.
void Dispatch(int a) {
  if (Traffic.takeoffCount[a] <= 0 || Traffic.waveClosed[a]) return;
  int slot = -1;
  for (int k = 0; k < Traffic.takeoffCount[a] && k < TakeoffQueueSlots; ++k)
    if (Traffic.takeoffQueue[a][k] != -1) {
      slot = k;
      break;
    }
  if (slot < 0) return;
  SimEntity* e = FindEntity(static_cast<uint32_t>(Traffic.takeoffQueue[a][slot]));
  if (!e) return;
  auto* flight = dynamic_cast<GroupEntity*>(e->owningGroup);
  // A flight with brainSwitch 0 keeps its leader parked. The entry stays in the queue, so whoever
  // is queued behind the leader waits too.
  if (flight && flight->members && flight->memberCount > 0 && flight->members[0] == e && flight->brainSwitch == 0)
    return;
  const bool jet = IsJet(e);
  // Jets and other aircraft do not share a wave. A jet fits when the wave holds nothing but jets,
  // which is also true of an empty one (0 == 0); any other aircraft fits when there are no jets. A
  // misfit closes the wave and stays queued until a release has emptied it.
  const bool fits = jet ? Traffic.waveSize[a] == Traffic.waveJets[a] : Traffic.waveJets[a] == 0;
  if (!fits) {
    Traffic.waveClosed[a] = 1;
    return;
  }
  if (PilotBrain* b = PilotBrainOf(e)) {
    b->state = PilotOnGround;
    b->legIndex = 0;
    b->airbaseIndex = a;
    // Folds the 40 parking slots onto eight runway positions: slot 11 lines up at position 3.
    b->parkingSlot = slot % 8;
  }
  if (e == PlayerEntity) {
    Traffic.playerTakeoffPending = 1;
    // The clock restarts here, so the first reminder falls due 45 s after the player is sent out,
    // or 90 s in a jet.
    Traffic.playerTowerClock = 0;
    Traffic.playerNextCall = jet ? 90.0f : 45.0f;
    Traffic.playerCallCount = 0;
  }
  Traffic.takeoffQueue[a][slot] = -1;
  // The limits are tested after counting, so the eighth aircraft or the second jet still belongs
  // to the wave it closes.
  if (++Traffic.waveSize[a] >= WaveSizeLimit) Traffic.waveClosed[a] = 1;
  if (jet && ++Traffic.waveJets[a] >= JetWaveLimit) Traffic.waveClosed[a] = 1;
}

// Builds the situation flags afresh each frame, then decides whether a reminder is due. The flags
// are cleared before the test for a missing player, so none are left over from an earlier frame.
void PlayerTower() {
  Traffic.playerTowerClock += FrameTime;
  TowerSituationFlags = 0;
  AircraftEntity* p = Player();
  if (!p) return;
  uint32_t& f = TowerSituationFlags;
  if (Valid(Traffic.playerAirbase)) {
    // WrapPi keeps the difference within half a turn. The limits are 45 and 10 degrees: 60 degrees
    // off sets both flags, 20 degrees off sets only TowerOffHeading.
    const float d = std::fabs(WrapPi(p->yaw - AirbaseTable[Traffic.playerAirbase].runwayHeading));
    if (d > 0.7854f) f |= TowerWrongWay;
    if (d > 0.174532925f) f |= TowerOffHeading;
  }
  PilotBrain* pb = PilotBrainOf(p);
  const AircraftMotionFn m = p->motionModel;
  if (m == MotionAirborne) {
    f |= TowerAirborne;
  } else if (m == MotionBallistic || m == MotionGroundSlide) {
    f |= TowerWrecked;
  } else if (m == MotionOnWheels) {
    const bool onRunway = InsideAnyAirfield(p->position) != 0;
    const int b = NearestAirbase(p, p->position, 0);
    const float v = p->speed;
    if (v < 1.0f && !onRunway) {
      f |= TowerStoppedOff;
    } else if (v < 1.0f) {
      f |= TowerStoppedOn;
      // Lining up counts only for a player who has been sent out, stands still on an airfield and
      // is within 45 degrees of the runway heading.
      if (!(f & TowerWrongWay) && Traffic.playerTakeoffPending && pb) {
        float s[3];
        RunwaySpot(s, pb->parkingSlot, p->Subtype(), b);
        const bool east = std::fabs(AirbaseTable[b].runwayHeading - 1.57079f) < 1.0f;
        const bool near = std::hypot(s[0] - p->position[0], s[2] - p->position[2]) < AtSpotDistance;
        // With a runway heading within 1 radian of 1.57 this asks for a spot at a larger x than
        // the player's, otherwise for one at a smaller x. It lets a player on that side of the
        // spot count as lined up even when more than 15 m away.
        const bool past = east ? s[0] > p->position[0] : s[0] < p->position[0];
        if (near) {
          Traffic.playerNextCall = 25.0f;
          Traffic.playerCallCount = 0;
        }
        if (near || past) {
          f |= TowerAtSpot;
          // ApplyReleaseRules reads leg 3 as the player standing ready; without it the wave would
          // go on waiting for the player.
          pb->legIndex = 3;
        }
      }
    } else {
      f |= TowerRolling;
      // The limit is waived in the take-off state, where a fast roll is expected.
      if (v > RollingFastSpeed && (!pb || pb->state != PilotTakeOff)) f |= TowerRollingFast;
    }
  }
  // Lets ApplyReleaseRules send the others off one short instead of waiting for a player who is
  // already flying.
  if ((f & TowerAirborne) && !Traffic.playerReleased) Traffic.playerLeftUnreleased = 1;
  if (!Traffic.playerTakeoffPending || Traffic.playerReleased || Traffic.playerTowerClock <= Traffic.playerNextCall)
    return;
  const int k = Traffic.playerCallCount;
  int reason = 0;
  float next = 0;
  // The first matching case wins, so the order matters. Each repeat waits 2 s longer: a player
  // stopped away from the spot is called again after 15 s at k = 0 and after 23 s at k = 4. For a
  // wreck or an airborne player the next wait is 999.9 s.
  if ((f & TowerStoppedOn) && !(f & TowerAtSpot)) {
    reason = 3, next = 2.0f * k + 15.0f;
  } else if ((f & TowerStoppedOn) && (f & TowerWrongWay)) {
    reason = 1, next = 2.0f * k + 12.0f;
  } else if (f & TowerStoppedOff) {
    reason = 3, next = 2.0f * k + 15.0f;
  } else if ((f & TowerRolling) && !(f & TowerRollingFast)) {
    reason = 2, next = 2.0f * k + 17.0f;
  } else if (f & TowerRollingFast) {
    reason = 5, next = 2.0f * k + 15.0f;
  } else if (f & TowerWrecked) {
    reason = 7, next = 999.9f;
  } else if (f & TowerAirborne) {
    reason = 9, next = 999.9f;
  }
  if (reason) {
    Traffic.playerTowerClock = 0;
    RadioTakeoffFailed(reason, k);
    Traffic.playerNextCall = next;
  }
  Traffic.playerCallCount += 1;
}

// The common set-up of a parked aircraft.
void Park(AircraftEntity* m, GroupEntity* flight) {
  m->side = flight->side;
  // A negative nation means the flight has none set, and the aircraft keeps its own code.
  if (flight->nation >= 0) m->nationCode = flight->nation;
  const bool v1 = m->Subtype() == SubtypeV1;
  m->motionModel = v1 ? MotionAirborne : MotionOnWheels;
  // Three components of 0.1 make a speed of sqrt(0.03), about 0.173, so the velocity agrees with
  // the speed fields set below.
  for (float& v : m->velocity) v = 0.1f;
  m->speed = 0.173f;
  if (m->flightState) {
    m->flightState->indicatedAirspeed = 0.173f;
    m->flightState->speedChange = 0;
  }
  InitInternalFuel(m, m->Subtype());
  InitDropTankFuel(m);
  for (AircraftEngine& e : m->engines) {
    e.running = 0;
    e.value5 = 11.0f;
  }
  if (PilotBrain* b = PilotBrainOf(m)) {
    FollowWaypointAction(b);
    b->state = 0;
    b->skill += RandomOneToN(24);
    b->wantedThrottle = 255.0f;
  }
  m->roll = 0;
  // This type does not stand on wheels: it starts in the airborne motion model, level, 10 units
  // above the height its placement gave.
  if (v1) {
    m->gearLever = 0;
    m->pitch = 0;
    m->position[1] += 10.0f;
  } else {
    m->gearLever = 1;
    for (float& g : m->gearRetraction) g = 0;
    m->onWheels = 1;
    m->grounded = 0;
    if (FlightState* f = m->flightState) {
      f->leftBrakeOn = f->rightBrakeOn = 1;
      f->leftBrakePressure = f->rightBrakePressure = 100.0f;
    }
    const float* row = AircraftShapeRowOf(m->Subtype());
    m->pitch = row ? row[ShapeGroundPitch] : 0;
    Vector3 wheels[3];
    GetWheelContactPoints(m, wheels, nullptr);
    // The pitch has to be set before this step, since the wheel's offset is turned by it. Taking
    // off the turned height of the first contact point puts that wheel on the terrain: at pitch 0,
    // with the wheel 1.5 below the origin, the aircraft rises by 1.5.
    m->position[1] -= std::cos(m->pitch) * wheels[0].y + std::sin(m->pitch) * wheels[0].z;
  }
  ResetAttitudeQuaternion(m);
}

// The nearest other airbase of the same side with room in its take-off
// queue, or -1.
int SpillAirbase(const AircraftEntity* a, int full) {
  int best = -1;
  float bestD = 0;
  for (int k = 0; k < AirbaseCount; ++k) {
    if (k == full || Traffic.takeoffCount[k] >= TakeoffQueueSlots) continue;
    if (AirbaseTable[k].x == 0 && AirbaseTable[k].z == 0) continue;  // not on this map
    const SimEntity* base = FindEntity(static_cast<uint32_t>(AirbaseTable[k].objectId));
    if (!base || base->side != a->side) continue;
    const float d = std::hypot(AirbaseTable[k].x - a->position[0], AirbaseTable[k].z - a->position[2]);
    if (best < 0 || d < bestD) best = k, bestD = d;
  }
  return best;
}

}  // namespace

// A type not listed, and so a newly added one too, is treated as a fighter: it is parked in the
// take-off queue and may ask to land.
bool IsTrafficBomber(int32_t t) {
  switch (t) {
    case SubtypeB24:
    case SubtypeAR234:
    case SubtypeHE111:
    case SubtypeJU88:
    case SubtypeB17:
    case SubtypeB26:
    case SubtypeC47: return true;
    default: return false;
  }
}

// landingLast starts at -1 so that the first RequestLanding takes slot 0. Of the player's fields
// only playerAirbase is reset here; the rest belong to ResetPlayerTraffic.
void ResetAirfieldTraffic() {
  for (int a = 0; a < AirbaseCount; ++a) {
    std::fill(std::begin(Traffic.takeoffQueue[a]), std::end(Traffic.takeoffQueue[a]), -1);
    std::fill(std::begin(Traffic.landingQueue[a]), std::end(Traffic.landingQueue[a]), -1);
    Traffic.takeoffCount[a] = Traffic.bomberSpotCount[a] = Traffic.landingCount[a] = 0;
    Traffic.landingLast[a] = -1;
    Traffic.waveClosed[a] = Traffic.waveSize[a] = Traffic.waveJets[a] = Traffic.linedUp[a] = 0;
    Traffic.releaseWave[a] = 0;
  }
  Traffic.playerAirbase = -1;
  Traffic.towerSilence = 0;
}

void ResetPlayerTraffic() {
  Traffic.playerTakeoffPending = Traffic.playerReleased = Traffic.playerLeftUnreleased = 0;
  Traffic.playerTowerClock = 0;
  Traffic.playerNextCall = 999.9f;
  Traffic.playerCallCount = 0;
  Traffic.serviceTimer = WaveServicePeriod;
}

// The order matters. Old signals go first so that each lasts one frame, the player's leg and flags
// are refreshed before the rules read them, and releases come before dispatch so that an emptied
// wave can take its next aircraft in the same service.
void UpdateAirfieldTraffic() {
  for (int32_t& r : Traffic.releaseWave) r = 0;
  PlayerTower();
  // Stops at exactly 0, the value RequestLanding tests for.
  Traffic.towerSilence = std::max(0.0f, Traffic.towerSilence - FrameTime);
  Traffic.serviceTimer -= FrameTime;
  if (Traffic.serviceTimer >= 0) return;
  Traffic.serviceTimer = WaveServicePeriod;
  for (int a = 0; a < AirbaseCount; ++a) ApplyReleaseRules(a);
  for (int a = 0; a < AirbaseCount; ++a) Dispatch(a);
}

// An invalid index falls back to airbase 0. The offset is mirrored before the position is added,
// so under flipX an x of 117 ends up at r.x - 117. With mirrorZ false, z keeps its given side.
void AirbasePoint(float* out, int a, float x, float y, float z, bool mirrorZ) {
  const AirbaseRecord& r = AirbaseTable[Valid(a) ? a : 0];
  if (r.flipX) x = -x;
  if (r.flipZ && mirrorZ) z = -z;
  out[0] = r.x + x;
  out[1] = r.y + y;
  out[2] = r.z + z;
}

void PlaceFlightOnAirbase(GroupEntity* flight) {
  if (!flight || !flight->members || flight->memberCount <= 0) return;
  const int a = NearestAirbase(flight->members[0], flight->position, 1);
  for (int i = 0; i < flight->memberCount; ++i) {
    AircraftEntity* m = AsAircraftEntity(flight->members[i]);
    if (!m) continue;
    if (IsTrafficBomber(m->Subtype()))
      PlaceBomberOnParking(m, a);
    else
      PlaceFighterOnParking(m, a, i);
    // Has to follow the placement, because Park corrects the terrain height set there for the
    // height of the wheels.
    Park(m, flight);
  }
}

void PlaceBomberOnParking(AircraftEntity* m, int a) {
  if (!Valid(a)) return;
  const AirbaseRecord& r = AirbaseTable[a];
  int n = 0;
  // Bounded: a field crowded with structures takes the last spot tried.
  for (int tries = 0; tries < 64; ++tries) {
    n = Traffic.bomberSpotCount[a]++;
    // Two rows with steps of 45 along the runway: before mirroring, n = 0 stands at (260, -100)
    // and n = 3 at (125, -70). A blocked spot uses up its number, so later bombers do not try it
    // again.
    float along = 260.0f - 45.0f * n, across = n % 2 == 0 ? -100.0f : -70.0f;
    if (r.flipX) along = -along;
    if (r.flipZ) across = -across;
    m->position[0] = r.x + along;
    m->position[2] = r.z + across;
    m->position[1] = EntityTerrainHeight(m->position, nullptr, m->id);
    if (IsParkingSpotClear(m)) break;
  }
  m->yaw = n % 2 == 1 ? RandomFloat(0.174532925f) - 0.03491f
                      : RandomFloat(0.174532925f) + Pi - 0.087266462f;
}

int PlaceFighterOnParking(AircraftEntity* m, int a, int member) {
  if (!Valid(a)) return -1;
  // From here on the index is that of the airbase with room, and the caller gets it back.
  if (Traffic.takeoffCount[a] >= TakeoffQueueSlots) {
    a = SpillAirbase(m, a);
    if (a < 0) return -1;
  }
  const AirbaseRecord& r = AirbaseTable[a];
  // The slot number is also the parking place: n = 4 stands at 260 - 100 = 160 along the runway.
  // Dispatch only sets a slot to -1, so places are not handed out again before the reset.
  const int n = Traffic.takeoffCount[a]++;
  float along = 260.0f - 25.0f * n, across = r.flipZ ? -70.0f : 70.0f;
  if (r.flipX) along = -along;
  m->yaw = WrapPi(r.runwayHeading + Pi);
  // Jets are staggered by 4.125 to either side of the row: with the row at 70, even members stand
  // at 74.125 and odd ones at 65.875.
  if (m->Subtype() == SubtypeME262) across -= (member % 2 - 0.5f) * 1.65f * 5.0f;
  const bool network = EntityHooks.isNetworkGame && EntityHooks.isNetworkGame();
  // In a network game the position is left as it is, while heading and queue entry are still set.
  if (!network) {
    m->position[0] = r.x + along;
    m->position[2] = r.z + across;
    m->position[1] = EntityTerrainHeight(m->position, nullptr, m->id);
  }
  Traffic.takeoffQueue[a][n] = static_cast<int32_t>(m->id);
  if (m == PlayerEntity) {
    if (GameType != GameMissionEditor) RadioTakeoffRequest();
    Traffic.playerAirbase = a;
  }
  return a;
}

// Map squares are numbered from 1, so x = 5000 gives 5000 / 4004 + 1 = 2.25, column 2. Structures
// in neighbouring squares are not looked at. Both shapes are taken as circles seen from above, and
// touching circles count as clear.
int IsParkingSpotClear(const AircraftEntity* m) {
  const float* row = AircraftShapeRowOf(m->Subtype());
  const float radius = row ? row[0] : 0;
  const int column = static_cast<int>(m->position[0] / MapSquare + 1);
  const int rowNo = static_cast<int>(m->position[2] / MapSquare + 1);
  for (SimEntity* e = FirstStructure(); e; e = NextStructure()) {
    auto* s = dynamic_cast<StructureEntity*>(e);
    if (!s || s->tileX != column || s->tileZ != rowNo) continue;
    const float reach = radius + s->scale * std::hypot(s->extents[0], s->extents[2]);
    if (reach > std::hypot(s->position[0] - m->position[0], s->position[2] - m->position[2])) return 0;
  }
  return 1;
}

// Even positions lie on one side of the centre line and odd ones on the other: k = 0 gives (117,
// 14) and k = 3 gives (155, -14), with 17 across for wide types. Jets below position 20 go to 20
// or 21 instead, at 417 or 425 along.
void RunwaySpot(float* out, int k, int32_t type, int a) {
  const bool wide = type == SubtypeP38 || (IsTrafficBomber(type) && type != SubtypeC47);
  if (type == SubtypeME262 && k < 20) k = k % 2 == 0 ? 20 : 21;
  float x, z;
  if (k % 2 == 0) {
    x = 117.0f + 15.0f * k;
    z = wide ? 17.0f : 14.0f;
  } else {
    x = 110.0f + 15.0f * k;
    z = wide ? -17.0f : -14.0f;
  }
  AirbasePoint(out, a, x, 0, z);
}

int RequestLanding(AircraftEntity* m, int a) {
  if (!m || !Valid(a)) return 0;
  const bool full = Traffic.landingLast[a] >= LandingQueueLast;
  if (full || IsTrafficBomber(m->Subtype())) {
    // While the silence lasts the refusal is given without any lines, so an aircraft that keeps
    // asking does not fill the log.
    if (Traffic.towerSilence != 0) return 0;
    const bool whine = RandomOneToN(50) == 1;
    if (full) {
      TowerLine("%s Tower: This airbase is full.\n", AirbaseTable[a].towerCallsign);
      TowerLine(whine ? "%s: Well, what am I supposed to do now? \n" : "%s: Acknowledged.\n", m->callSign);
    } else {
      TowerLine("%s Tower: You can't land a bomber here!\n", AirbaseTable[a].towerCallsign);
      TowerLine(whine ? "%s: Well, what am I supposed to do now? \n"
                : m->side == 1 ? "%s: Acknowledged.  Diverting to England.\n"
                               : "%s: Ach!  I will return to the Fatherland.\n",
                m->callSign);
    }
    Traffic.towerSilence = TowerSilenceAfterRefusal;
    return 0;
  }
  const int slot = ++Traffic.landingLast[a];
  int before = 0;
  for (int k = 0; k < slot; ++k) before += Traffic.landingQueue[a][k] != -1;
  Traffic.landingQueue[a][slot] = static_cast<int32_t>(m->id);
  // The leg is 5 plus the number still queued ahead: in slot 4, with one of the four earlier
  // entries cleared, it is 3 + 5 = 8.
  if (PilotBrain* b = PilotBrainOf(m)) b->legIndex = before + 5;
  return 1;
}

// Entries are cleared in place; landingLast is not lowered and nobody moves up. Those who ask
// later get a smaller legIndex, because RequestLanding skips the -1 entries when it counts.
void LeaveLandingQueue(const AircraftEntity* m, int a) {
  if (!m || !Valid(a)) return;
  for (int32_t& id : Traffic.landingQueue[a])
    if (id == static_cast<int32_t>(m->id)) id = -1;
}

// Finds the airbase from the player's position, not from Traffic.playerAirbase, which
// PlaceFighterOnParking sets only after this call.
void RadioTakeoffRequest() {
  AircraftEntity* p = Player();
  int32_t squadron, flight;
  CallsignCodes(p, &squadron, &flight);
  const int base = PlayerHomeBase();
  Say(33, PilotChannel(), {base, 1});
  Say(29, TowerChannel, {squadron, flight, RunwayNumber(base), RandomPercent(50) ? 1 : 2});
  Say(21, PilotChannel(), {3});
}

void RadioTakeoffClearance(int requestOnly) {
  if (requestOnly) {
    Say(33, PilotChannel(), {PlayerHomeBase(), 2});
    return;
  }
  int32_t squadron, flight;
  CallsignCodes(Player(), &squadron, &flight);
  Say(30, TowerChannel, {squadron, flight});
  Say(21, PilotChannel(), {3});
  Say(28, TowerChannel, {});
}

// Callsign, channel and airbase are those of the requester, so any aircraft can be passed. With
// towerOnly the opening request is left out and the tower's last code is 3 instead of 2.
void RadioLandingRequest(AircraftEntity* requester, int towerOnly) {
  if (!requester) return;
  const int base = HomeBase(requester);
  if (!towerOnly) Say(33, ChannelOf(requester), {base, 3});
  int32_t squadron, flight;
  CallsignCodes(requester, &squadron, &flight);
  Say(29, TowerChannel, {squadron, flight, RunwayNumber(base), towerOnly ? 3 : 2});
  Say(21, ChannelOf(requester), {3});
}

void RadioTakeoffFailed(int reason, int k) {
  int32_t squadron, flight;
  CallsignCodes(Player(), &squadron, &flight);
  // The more often the tower has called, the likelier code 9 replaces the reason: not at k = 0,
  // and with a 30 percent chance at k = 3.
  const int said = RandomPercent(static_cast<int16_t>(10 * k)) ? 9 : reason;
  Say(31, TowerChannel, {squadron, flight, said, Settings.MildLanguage, k});
}

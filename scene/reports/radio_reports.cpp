// The radio composers: hits and kills, contacts, waypoints, target updates
// and damage reports, each ending in RadioSay.
#include "scene/reports/radio_reports.h"

#include <cmath>
#include <cstdlib>

#include "ai/pilot/aircraft_groups.h"
#include "audio/audio_system.h"
#include "audio/radio/radio.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "core/world/event_helpers.h"
#include "scene/views/views.h"

namespace {

// What the reports remember between calls.
struct ReportMemory {
  // -1 stands for "never": Within then answers false, so the first contact after a reset is not
  // held back. The same holds for lastUpdateMs.
  int64_t lastContactMs = -1;
  SimEntity* lastGroundGroup = nullptr;
  int64_t lastUpdateMs = -1;
  SimEntity* lastTarget = nullptr;
  int lastClock = 0, lastValue = 0, lastUnit = 0;
} Memory;

int64_t Now() { return TimerMilliseconds(); }

int32_t Mild() { return Audio.mildLanguage; }

// Passes only the number of arguments actually filled in. The array has nine slots and a tenth
// argument would be dropped without notice, so a longer phrase needs a larger list here.
int Say(int kind, int channel, int force, std::initializer_list<int32_t> args) {
  int32_t list[9] = {};
  int n = 0;
  for (int32_t v : args)
    if (n < 9) list[n++] = v;
  return RadioSay(kind, channel, force, n, list);
}

// Answers false for null and for anything that is not an aircraft, because the cast then yields
// null, so ground targets can be passed without testing their category first.
bool Doomed(SimEntity* e) {
  auto* a = dynamic_cast<AircraftEntity*>(e);
  return a && AssessFlightDamage(a) == FlightDoomed;
}

bool Within(int64_t since, int64_t ms) { return since >= 0 && Now() - since < ms; }

int Metric() { return PlayerEntity && PlayerEntity->side == 2; }

}  // namespace

void ResetRadioReports() { Memory = ReportMemory{}; }

// The victim's side decides who speaks. For a hit on the player's side the channel is the victim's
// own flight position, or 8 for a bomber; for a hit on the other side it is the shooter's. A
// shooter id that FindEntity cannot resolve gives no call at all.
void RadioReportHit(SimEntity* victim, int32_t shooterId) {
  SimEntity* shooter = FindEntity(static_cast<uint32_t>(shooterId));
  if (!shooter || !victim || !PlayerEntity) return;
  if (victim->side == PlayerEntity->side) {
    if (shooter->side == victim->side)
      Say(7, PlayerFlightPosition(victim, 1), 1, {victim->Category() == CategoryVehicle ? 1 : 0, Mild()});
    else if (IsBomberType(victim))
      Say(26, 8, 1, {});
    else
      Say(10, PlayerFlightPosition(victim, 0), 1, {Mild()});
    return;
  }
  // The chain makes at most one call: a doomed aircraft comes first, then a vehicle with more than
  // 70 damage, and only when neither applies may a wingman remark on the player's hit, on a 20
  // percent roll.
  if (victim->Category() == CategoryAircraft && Doomed(victim)) {
    const bool mine = shooter == PlayerEntity;
    int kills = 0;
    // The player's total comes from killCredit, anyone else's from the shared kills tally. The
    // call speaks the sum plus one for this victim, so tallies of 1, 0 and 2 are sent as 4.
    for (int i = 0; i < 3; ++i) kills += mine ? int(MissionKills.killCredit[i]) : MissionKills.kills[i];
    Say(37, PlayerFlightPosition(shooter, 0), 0, {victim->speed < 20.0f ? 1 : 0, kills + 1, Mild()});
  } else if (auto* v = dynamic_cast<VehicleEntity*>(victim); v && v->damage > 70.0f) {
    Say(38, PlayerFlightPosition(shooter, 0), 0, {Mild()});
  } else if (shooter == PlayerEntity && RandomPercent(20)) {
    Say(6, PickRandomWingman(0, nullptr, 1), 0, {Mild()});
  }
}

void RadioReportContact(SimEntity* r, SimEntity* t, int forceSpeech, int always) {
  if (!t || !r || !PlayerEntity || t->side == PlayerEntity->side || r->side == t->side) return;
  // `always` lifts only this ten-second wait; the repeat test for ground groups below still
  // applies.
  if (!always && Within(Memory.lastContactMs, 10000)) return;
  if (t->Category() == CategoryVehicle) {
    // Only the most recent ground group is remembered, so a group can be reported again once a
    // vehicle of another group, or of none, has been taken in between.
    if (t->owningGroup && t->owningGroup == Memory.lastGroundGroup) return;
    Memory.lastGroundGroup = t->owningGroup;
  }
  const int category = RadioEntityCategory(t);
  if (!IsBomberType(r)) {
    const int p = PlayerFlightPosition(r, 0);
    if (p == -1) return;
    const float d = EntityDistance(PlayerEntity, t);
    // The distance is measured from the player, not from the reporter. Beyond 1610 the call
    // carries the reporter's call sign, the number of aircraft, the target's heading and a coarse
    // distance; nearer, an aircraft gets one of two shorter forms.
    if (d > 1610.0f) {
      int32_t squadron, flight;
      FlightCallsignCodes(r, &squadron, &flight, 1);
      int unit = 2;
      const int distance = RadioDistanceCode(PlayerEntity, t, &unit, Metric(), 0);
      Say(14, p, forceSpeech,
          {squadron, flight, CountFlightAircraft(t), category, ClockPositionCode(PlayerEntity, t),
           AngleToSector(t->yaw, 8), distance});
    } else if (t->Category() == CategoryAircraft) {
      // The nearer the target, the rarer the form with a distance: at 800 the chance is 50
      // percent, at 160 only 10. Otherwise the call gives a nation code, or 0 on a 25 percent
      // roll, and one of four directions.
      if (RandomPercent(int16_t(d / 16.0f))) {
        int unit = 1;
        const int distance = RadioDistanceCode(PlayerEntity, t, &unit, Metric(), 1);
        Say(34, p, forceSpeech, {category, ClockPositionCode(PlayerEntity, t), distance, unit});
      } else {
        float azimuth = 0;
        RelativeBearing(PlayerEntity, t, &azimuth, nullptr);
        Say(5, p, forceSpeech, {RandomPercent(25) ? 0 : RadioNationCode(t), AngleToSector(azimuth, 4)});
      }
    }
    Memory.lastContactMs = Now();
    return;
  }
  // A bomber as reporter calls only aircraft, on channel 8, the number PlayerFlightPosition also
  // gives to bombers.
  if (t->Category() == CategoryAircraft) {
    Say(25, 8, forceSpeech,
        {CountFlightAircraft(t), RandomPercent(25) ? 0 : RadioNationCode(t), ClockPositionCode(PlayerEntity, t)});
    Memory.lastContactMs = Now();
  }
}

void RadioReportWaypoint(AircraftEntity* a, const float* w, int quiet) {
  if (!a || !w) return;
  if (RadioReportHooks.cinemaRunning && RadioReportHooks.cinemaRunning()) return;
  if (GameTime < 1.0f || (a->onWheels && !quiet)) return;
  GroupEntity* flight = a->owningGroup ? dynamic_cast<GroupEntity*>(a->owningGroup) : nullptr;
  // Only the first member of a flight makes waypoint calls; the player makes his own wherever he
  // flies in it.
  const bool first = flight && flight->members && flight->memberCount > 0 && flight->members[0] == a;
  if (!first && a != PlayerEntity) return;
  int32_t squadron, code;
  FlightCallsignCodes(a, &squadron, &code, 0);
  float distance = 0;
  for (int i = 0; i < 3; ++i) distance += (w[i] - a->position[i]) * (w[i] - a->position[i]);
  // The unit follows the side of the aircraft that speaks, while the other composers take the
  // player's through Metric. All three axes enter the distance, so a height difference lengthens
  // it.
  const int value = RadioDistanceValue(std::sqrt(distance), nullptr, a->side == 2, 0);
  Say(quiet ? 40 : 39, PlayerFlightPosition(a, 0), 1, {code, a->currentWaypoint + 1, ClockPositionToPoint(a, w), value});
}

void RadioTargetUpdate() {
  SimEntity* wingman = nullptr;
  const int w = PickRandomWingman(0, &wingman, 1);
  SimEntity* t = LockedTarget;
  if (w == -1 || !t || t->IsDestroyed() || !PlayerEntity || PlayerEntity->IsDestroyed()) return;
  if (t->side == PlayerEntity->side || Doomed(t) || Doomed(wingman)) return;
  if (Within(Memory.lastUpdateMs, 8000)) return;
  // A setting of 25 skips 75 percent of the updates. The skip also stamps the time; without that
  // the roll would be repeated on every call and soon succeed, and the setting would hardly
  // matter.
  if (RandomPercent(int16_t(100 - Settings.TargetUpdateFreq))) {
    Memory.lastUpdateMs = Now();
    return;
  }
  int c = ClockPositionCode(PlayerEntity, t);
  int k = RadioEntityBroadCategory(RadioEntityCategory(t));
  int u = 1;
  const int v = RadioDistanceCode(PlayerEntity, t, &u, Metric(), 1);
  if (t == Memory.lastTarget && u == Memory.lastUnit) {
    // For the same target in the same unit, each step of change in the distance value adds 30
    // percent to the chance of a call: a change of 2 gives 60, a change of 4 is certain, no change
    // gives 0. Returning here leaves the time unstamped, so the next call tries again.
    if (!RandomPercent(int16_t(std::abs(v - Memory.lastValue) * 30))) return;
    if (u == 2 && c != Memory.lastClock) return;
  }
  if (t == Memory.lastTarget) {
    if (RandomPercent(40)) k = 0;
    if (c == Memory.lastClock && RandomPercent(20)) c = 100;
  }
  Say(19, w, 0, {k, c, v, u});
  Memory.lastUnit = u;
  Memory.lastValue = v;
  Memory.lastClock = c;
  Memory.lastUpdateMs = Now();
  Memory.lastTarget = t;
}

namespace {

constexpr uint32_t kStructureBits = 0xF0000000u;
constexpr uint32_t kControlGroup = 0x03E00000u;

// The first match wins, so the order of the tests is the order of importance. A loss of 0x08010000
// gives 7, and the 9 of its lower bit is never spoken, since RadioReportDamage marks all fresh
// bits as reported. 0 means nothing to say.
int DamageCode(uint32_t fresh) {
  if (fresh & kStructureBits) return 13;
  if (fresh & 0x08000000u) return 7;
  if ((fresh & 0x04000000u) || fresh == 51) return 12;
  if (fresh & 0x01000000u) return 2;
  if (fresh & kControlGroup) return 1;
  if (fresh & 0x00100000u) return 0;
  if (fresh & 0x00080000u) return 11;
  if (fresh & 0x00040000u) return 10;
  if (fresh & 0x00020000u) return 5;
  if (fresh & 0x00010000u) return 9;
  if (fresh & 0x00008000u) return 0;
  if (fresh & 0x00004000u) return 14;
  return 0;
}

}  // namespace

// Handles at most one aircraft per call and leaves the others to later calls, which keeps damage
// reports from piling up. The result is 1 even when the code was 0 and nothing was spoken, because
// the new losses were still taken off the list.
int RadioReportDamage() {
  for (SimEntity* e = FirstEntity(); e; e = NextEntity()) {
    auto* a = dynamic_cast<AircraftEntity*>(e);
    if (!a || a->IsDestroyed() || PlayerFlightPosition(a, 1) == -1) continue;
    // The parts lost since the last report; the lost-part word itself stays.
    const uint32_t fresh = a->lostPartMask & ~a->radioReportedMask;
    if (!fresh) continue;
    if (const int code = DamageCode(fresh)) Say(12, PlayerFlightPosition(a, 0), 0, {code, Mild()});
    a->radioReportedMask |= fresh;
    // One loss from a group silences the whole group: after 0x10000000 is reported, a later
    // 0x80000000 brings no second call. The control group includes 0x01000000, so its code 2 is
    // heard only if that bit goes before or together with the others.
    if (fresh & kStructureBits) a->radioReportedMask |= kStructureBits;
    if (fresh & kControlGroup) a->radioReportedMask |= kControlGroup;
    return 1;
  }
  return 0;
}

int RadioBroadcast(int kind, int channel, int count, const int32_t* args) {
  if (channel < 1 || channel > 9) return channel;
  RadioEvent e{};
  e.kind = kind;
  e.channel = channel;
  // Null arguments or a negative count send none, and a count above kRadioMaxArguments is cut to
  // it, so the copy below stays inside e.args.
  e.count = count < 0 || !args ? 0 : count > kRadioMaxArguments ? kRadioMaxArguments : count;
  e.sender = PlayerEntity ? PlayerEntity->id : 0xFFFFFFFFu;
  for (int i = 0; i < e.count; ++i) e.args[i] = args[i];
  uint8_t payload[kRadioEventBytes];
  EncodeRadioEvent(e, payload);
  return PostWorldEvent(sizeof payload, EventRadioMessage, payload, WorldEventAll);
}

/*
 * Takes guns and stores out of action and announces the player's losses. Damage reaches a gun
 * either directly through DamageGun or through LoseArmamentWithPart, which looks up what the lost
 * part carries in the Carried table. Both lead to DisableGun, which marks the gun as failed, and
 * ReportGunFailure later turns the marked guns into message lines and marks them as announced. The
 * ammunition, rocket and bomb totals of the armament are lowered along the way, so each loss must
 * be counted only once.
 */
#include "flight/damage/gun_failures.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "core/base/timer.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_services.h"
#include "core/world/armament.h"
#include "core/world/entity_types.h"
#include "flight/model/flight_records.h"

float LastGunReportTime = 0;

void ResetGunReportClock() { LastGunReportTime = GameTime; }

namespace {

// Hardpoint pivot nodes of the model.
constexpr int32_t HpvtCtr = 0x40093, HpvtLft = 0x40094, HpvtLft01 = 0x40095, HpvtLft01Mount = 0x40097,
                  HpvtLft02 = 0x40098, HpvtLft03 = 0x4009a, HpvtLft04 = 0x4009b, HpvtRgt = 0x4009e,
                  HpvtRgt01 = 0x4009f, HpvtRgt01Mount = 0x400a0, HpvtRgt02 = 0x400a1, HpvtRgt03 = 0x400a3,
                  HpvtRgt04 = 0x400a4;
// Left pivots 1 to 12 are nodes 0x400c5 to 0x400d0, and the right ones follow directly at 0x400d1
// to 0x400dc.
constexpr int32_t RpvtLft(int n) { return 0x400c5 + n - 1; }  // RpvtLft01..12
constexpr int32_t RpvtRgt(int n) { return 0x400d1 + n - 1; }  // RpvtRgt01..12

// What one part of an aircraft carries: the guns disabled with it, in
// order, and the stores lost (hardpoint nodes, then a run of rocket pivots:
// positive bounds for the left pivots, negative for the right). Lists end at
// -1.
struct PartArmament {
  int32_t subtype;
  int slot;
  // Entries left out of an initialiser are 0, which is a real gun id, so the -1 must be written
  // even for an empty list. It also takes a place: six entries hold at most five guns.
  int guns[6];
  int32_t hardpoints[5];
  int rocketFirst, rocketLast;
};

enum PartSlot { LeftRoot, RightRoot, LeftTip, RightTip, Nose };

constexpr int N = -1;
// One row per subtype and slot, since LosePart stops at the first match. A P51 that loses its
// whole left wing uses two rows: the root takes guns 0, 2 and 1 and the store at HpvtLft, the tip
// takes rockets 1 to 3. Types without rows lose nothing here.
constexpr PartArmament Carried[] = {
    {SubtypeP51, LeftRoot, {0, 2, 1, N}, {HpvtLft, N}, 0, 0},
    {SubtypeP51, RightRoot, {3, 5, 4, N}, {HpvtRgt, N}, 0, 0},
    {SubtypeP51, LeftTip, {N}, {N}, 1, 3},
    {SubtypeP51, RightTip, {N}, {N}, -1, -3},
    {SubtypeP38, LeftRoot, {N}, {HpvtLft01, HpvtLft02, HpvtLft03, N}, 0, 0},
    {SubtypeP38, RightRoot, {N}, {HpvtRgt01, HpvtRgt02, HpvtRgt03, N}, 0, 0},
    {SubtypeP38, LeftTip, {N}, {HpvtLft04, N}, 1, 5},
    {SubtypeP38, RightTip, {N}, {HpvtRgt04, N}, -1, -5},
    {SubtypeP38, Nose, {2, 1, 3, 4, 0, N}, {N}, 0, 0},
    {SubtypeP47, LeftRoot, {7, 6, 5, 4, N}, {HpvtLft, N}, 1, 2},
    {SubtypeP47, RightRoot, {3, 1, 2, 0, N}, {HpvtRgt, N}, -1, -2},
    {SubtypeP47, LeftTip, {N}, {N}, 3, 5},
    {SubtypeP47, RightTip, {N}, {N}, -3, -5},
    {SubtypeBF109, LeftRoot, {3, N}, {HpvtLft, N}, 0, 0},
    {SubtypeBF109, RightRoot, {4, N}, {HpvtRgt, N}, 0, 0},
    {SubtypeBF109, Nose, {0, 1, 2, N}, {HpvtCtr, N}, 0, 0},
    {SubtypeME262, LeftTip, {N}, {HpvtLft01Mount, N}, 1, 12},
    {SubtypeME262, RightTip, {N}, {HpvtRgt01Mount, N}, -1, -12},
    {SubtypeME262, Nose, {1, 2, 0, 3, N}, {HpvtLft, HpvtRgt, HpvtLft01, HpvtRgt01, N}, 0, 0},
    {SubtypeFW190, LeftRoot, {2, 3, 6, N}, {HpvtLft, N}, 0, 0},
    {SubtypeFW190, RightRoot, {0, 1, 8, N}, {HpvtRgt, N}, 0, 0},
    {SubtypeFW190, Nose, {4, 5, N}, {HpvtCtr, N}, 0, 0},
    {SubtypeAR234, LeftRoot, {N}, {HpvtLft, N}, 0, 0},
    {SubtypeAR234, RightRoot, {N}, {HpvtRgt, N}, 0, 0},
    {SubtypeHE111, LeftRoot, {N}, {HpvtLft, N}, 0, 0},
    {SubtypeHE111, RightRoot, {N}, {HpvtRgt, N}, 0, 0},
    {SubtypeJU88, LeftRoot, {N}, {HpvtLft01, HpvtLft02, N}, 0, 0},
    {SubtypeJU88, RightRoot, {N}, {HpvtRgt01, HpvtRgt02, N}, 0, 0},
    {SubtypeSPITFIRE, LeftRoot, {4, N}, {HpvtLft, N}, 0, 0},
    {SubtypeSPITFIRE, RightRoot, {5, N}, {HpvtRgt, N}, 0, 0},
    {SubtypeSPITFIRE, LeftTip, {0, 1, N}, {N}, 0, 0},
    {SubtypeSPITFIRE, RightTip, {3, 2, N}, {N}, 0, 0},
};

// Returns 1 when the matching row lists guns, even if they had all failed before; the caller uses
// it only to decide on a report. The aircraft must not be null.
int LosePart(AircraftEntity* a, PartSlot slot) {
  const int32_t subtype = a->Subtype();
  for (const PartArmament& p : Carried) {
    if (p.subtype != subtype || p.slot != slot) continue;
    int disabled = 0;
    for (int i = 0; p.guns[i] != N; ++i) {
      DisableGun(a, p.guns[i]);
      disabled = 1;
    }
    for (int i = 0; p.hardpoints[i] != N; ++i) LoseStoreAtHardpoint(a, p.hardpoints[i]);
    if (p.rocketFirst > 0)
      for (int n = p.rocketFirst; n <= p.rocketLast; ++n) LoseStoreAtHardpoint(a, RpvtLft(n));
    // Bounds of -1 and -3 run n from 1 to 3 on the right pivots; a first bound of 0 skips both
    // loops.
    if (p.rocketFirst < 0)
      for (int n = -p.rocketFirst; n <= -p.rocketLast; ++n) LoseStoreAtHardpoint(a, RpvtRgt(n));
    return disabled;
  }
  return 0;
}

bool InRanges(int t, std::initializer_list<std::pair<int, int>> ranges) {
  for (auto [lo, hi] : ranges)
    if (t >= lo && t <= hi) return true;
  return false;
}

bool PilotActive(const AircraftEntity* a) {
  auto* pilot = dynamic_cast<const PilotController*>(a->controller);
  return pilot && pilot->IsActive();
}

}  // namespace

void DisableGun(AircraftEntity* a, int32_t gunId) {
  if (!a || !a->armament) return;
  GunNode* g = a->armament->FindGun(gunId);
  // A gun that has already failed (200, or 500 once announced) stays out
  // of the totals: its ammunition left them when it failed.
  if (!g || g->damage >= GunFailed) return;
  // Only groups 0 to 2 have a total. The gun keeps its own ammunition count, so the damage check
  // above is what stops a second subtraction.
  if (g->group >= 0 && g->group < 3) a->armament->ammoGroup[g->group] -= g->ammunition;
  g->damage = GunFailed;
}

void DamageGun(AircraftEntity* a, int32_t gunId, float amount) {
  if (!a || !a->armament) return;
  GunNode* g = a->armament->FindGun(gunId);
  // A failed gun takes no more damage, so it is neither disabled nor
  // reported twice.
  if (!g || g->damage >= GunFailed) return;
  g->damage += amount;
  if (g->damage < 100) return;
  DisableGun(a, gunId);
  // The radio report is asked for whichever aircraft lost the gun, while ReportGunFailure below
  // drops all but the player's.
  if (DamageHooks.radioDamageReport) DamageHooks.radioDamageReport(a, 9);
  ReportGunFailure(a, 0);
}

void LoseStoreAtHardpoint(AircraftEntity* a, int32_t hardpointNode) {
  if (!a || !a->armament) return;
  Armament* arm = a->armament;
  StoreNode* s = arm->FindStoreByNode(hardpointNode);
  // The broken flag makes a store leave the totals only once, although several parts or repeated
  // hits may name the same hardpoint.
  if (!s || s->broken || s->count < 0) return;
  s->broken = 1;
  const int t = s->kind;
  // The kind decides which total shrinks. Kind 86 leaves both the bomb total and the 500 lb total,
  // and a kind in none of the lists, such as 1 or 56, is marked broken without changing a total.
  if (InRanges(t, {{10, 33}, {42, 51}, {59, 68}, {75, 80}})) arm->rocketCount -= s->count;
  else if (InRanges(t, {{3, 4}, {8, 9}, {34, 35}, {52, 55}, {69, 72}, {81, 82}, {84, 85}})) arm->bombCount -= s->count;
  else if (t == 86) {
    arm->bombCount -= s->count;
    arm->bomb500LbCount -= s->count;
  } else if (InRanges(t, {{0, 0}, {5, 5}, {40, 41}, {57, 58}, {73, 74}, {83, 83}}))
    arm->otherCount -= s->count;
}

int LoseLeftWingRootArmament(AircraftEntity* a) { return LosePart(a, LeftRoot); }
int LoseRightWingRootArmament(AircraftEntity* a) { return LosePart(a, RightRoot); }
int LoseLeftWingTipArmament(AircraftEntity* a) { return LosePart(a, LeftTip); }
int LoseRightWingTipArmament(AircraftEntity* a) { return LosePart(a, RightTip); }
int LoseNoseArmament(AircraftEntity* a) { return LosePart(a, Nose); }

int LoseArmamentWithPart(AircraftEntity* a, DamagePartCode code) {
  using namespace PartCode;
  // A whole wing is its root and its tip together, so both are called and either one can set the
  // result. Parts that carry no armament return before the report.
  int disabled = 0;
  switch (code) {
    case LeftWing:
      disabled |= LoseLeftWingRootArmament(a);
      disabled |= LoseLeftWingTipArmament(a);
      break;
    case LeftWingTip: disabled = LoseLeftWingTipArmament(a); break;
    case LeftWingRoot: disabled = LoseLeftWingRootArmament(a); break;
    case RightWing:
      disabled |= LoseRightWingRootArmament(a);
      disabled |= LoseRightWingTipArmament(a);
      break;
    case RightWingTip: disabled = LoseRightWingTipArmament(a); break;
    case RightWingRoot: disabled = LoseRightWingRootArmament(a); break;
    case FrontFuselage:
    case FrontFuselageAfterTop: disabled = LoseNoseArmament(a); break;
    default: return 0;
  }
  // Within 3 s of the last clock reset the guns simply stay at 200, and a later report announces
  // them together with newer failures. Reporting does not restart the clock.
  if (disabled && GameTime - LastGunReportTime >= 3.0f) ReportGunFailure(a, 0);
  return disabled;
}

void ReportGunFailure(AircraftEntity* a, int mode) {
  if (!a || a != PlayerEntity || !a->armament || !PilotActive(a)) return;
  int counts[6] = {};
  for (GunNode* g = a->armament->guns; g; g = g->next) {
    // The comparison is exact because DisableGun stores this very constant. Working guns and those
    // already announced are passed over.
    if (g->damage != GunFailed) continue;
    const int kind = GunReportKind(a, g->gunId);
    // A gun of kind 0 is not counted but is still marked as announced below, so it gets no message
    // now or later.
    if (kind >= 1 && kind <= 5) counts[kind] += 1;
    g->damage = GunAnnounced;
  }
  // A P47 that loses its left wing root has guns 7, 6, 5 and 4 waiting, all of kind 1, and logs
  // "Four .50-cal machine guns destroyed!".
  const char* state = mode == 0 ? "destroyed" : mode == 1 ? "jammed" : "disabled";
  for (int kind = 1; kind <= 5; ++kind) {
    if (counts[kind] == 0) continue;
    char count[8], name[32], plural[40], line[96];
    CountWord(count, counts[kind]);
    GunKindName(name, kind);
    if (counts[kind] > 1) std::snprintf(plural, sizeof plural, "%ss", name);
    else std::snprintf(plural, sizeof plural, "%s", name);
    std::snprintf(line, sizeof line, "%s %s %s!", count, plural, state);
    AddDamageMessage(line, GunReportColour);
  }
}

// The result indexes the names in GunKindName, and 0 means the gun is not reported. On the FW190
// guns 0 to 3 are 20mm, 4 and 5 are 13mm, 6 and 8 are 30mm, and id 7 has no kind. Keep the ids in
// step with Carried.
int GunReportKind(const AircraftEntity* a, int32_t id) {
  switch (a->Subtype()) {
    case SubtypeP51: return id >= 0 && id <= 5 ? 1 : 0;
    case SubtypeP38: return id == 0 ? 3 : (id >= 1 && id <= 4 ? 1 : 0);
    case SubtypeP47: return id >= 0 && id <= 7 ? 1 : 0;
    case SubtypeBF109: return id == 0 ? 4 : (id == 1 || id == 2) ? 2 : (id == 3 || id == 4) ? 3 : 0;
    case SubtypeME262: return id >= 0 && id <= 3 ? 4 : 0;
    case SubtypeFW190: return id >= 0 && id <= 3 ? 3 : (id == 4 || id == 5) ? 2 : (id == 6 || id == 8) ? 4 : 0;
    case SubtypeSPITFIRE: return id >= 0 && id <= 3 ? 5 : (id == 4 || id == 5) ? 3 : 0;
    default: return 0;
  }
}

char* GunKindName(char* buffer, int kind) {
  static const char* const names[] = {"machine gun", ".50-cal machine gun", "13mm cannon", "20mm cannon",
                                      "30mm cannon", ".303-cal machine gun"};
  std::strcpy(buffer, kind >= 0 && kind <= 5 ? names[kind] : "unknown gun type");
  return buffer;
}

char* CountWord(char* buffer, int n) {
  static const char* const words[] = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten"};
  std::strcpy(buffer, n >= 1 && n <= 10 ? words[n - 1] : "Many");
  return buffer;
}

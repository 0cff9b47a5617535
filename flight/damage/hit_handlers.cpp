#include "flight/damage/hit_handlers.h"

#include <initializer_list>

#include "core/base/random.h"
#include "core/world/world_events.h"
#include "flight/damage/damage_kinds.h"
#include "flight/damage/damage_model.h"
#include "flight/damage/gun_failures.h"
#include "flight/ground/callback_object.h"

namespace {

using namespace PartCode;

bool In(int r, int lo, int hi) { return r >= lo && r <= hi; }
bool Any(int r, std::initializer_list<int> values) {
  for (int v : values)
    if (r == v) return true;
  return false;
}

DamagePartCode EngineCode(const AircraftEntity* a, int engine) {
  const int32_t s = a->Subtype();
  if (s == SubtypeV1) return JetEngine;
  if (a->engineCount == 4) {
    static const DamagePartCode four[4] = {LeftOuterEngine, LeftInnerEngine, RightInnerEngine, RightOuterEngine};
    return four[engine & 3];
  }
  if (a->engineCount == 2) return engine == 0 ? LeftInnerEngine : RightInnerEngine;
  return CentreEngine;
}

// Which r of a tail draw hits which tail item: inclusive ranges, 0 for none.
struct TailLayout {
  int fin[2], rudder[2], tailLeft[2], tailRight[2], elevatorLeft[2], elevatorRight[2];
};
constexpr TailLayout FighterTail = {{5, 6}, {7, 7}, {8, 9}, {10, 11}, {12, 12}, {13, 13}};
constexpr TailLayout FW190Tail = {{1, 2}, {3, 3}, {4, 5}, {6, 7}, {8, 8}, {9, 9}};
constexpr TailLayout BomberTail = {{5, 6}, {7, 7}, {1, 2}, {3, 4}, {8, 8}, {9, 9}};
constexpr TailLayout AR234Tail = {{5, 7}, {8, 8}, {1, 2}, {3, 4}, {9, 9}, {10, 10}};
constexpr TailLayout B17Tail = {{1, 4}, {5, 6}, {7, 9}, {10, 12}, {13, 13}, {14, 14}};

// One piece of a hit on one aircraft, with the items of the zone tables.
struct Piece {
  AircraftEntity* a;
  float p;
  bool fighter;
  PartLoss* memo;  // the front-fuselage or wing result kept for the whole call
  float* d() const { return a->componentDamage; }
  AircraftEngine& E(int i) const { return a->engines[i & 3]; }

  PartLoss Add(int c, float k, DamagePartCode code) const { return AddComponentDamage(&d()[c], k * p, a, code); }
  PartLoss Engine(int i) const { return AddComponentDamage(&E(i).damage, p, a, EngineCode(a, i)); }
  PartLoss Prop(int i) const {
    return AddComponentDamage(&E(i).accumulators[EnginePropellerDamage], 2 * p, a, Propeller);
  }
  PartLoss Oil(int i) const { return AddComponentDamage(&E(i).accumulators[EngineOilDamage], 2 * p, a, OilSystem); }
  PartLoss Coolant(int i) const {
    return AddComponentDamage(&E(i).accumulators[EngineCoolantDamage], 2 * p, a, CoolantSystem);
  }
  void Tank(int n, float k = 4) const { Add(DamageFuelTank1 + n - 1, k, FuelTank); }
  float TankValue(int n) const { return d()[DamageFuelTank1 + n - 1]; }
  void Gun(int g) const { DamageGun(a, g, 2 * p); }
  void Guns(std::initializer_list<int> gs) const {
    for (int g : gs) DamageGun(a, g, 2 * p);
  }
  void Pilot() const { Add(DamagePilot, 4, PartCode::Pilot); }
  void Station(int k) const { Add(DamageGunnerStation0 + k, 4, GunnerStation); }
  void LeftGear(float k = 2) const { Add(DamageLeftGear, k, LeftMainGear); }
  void RightGear(float k = 2) const { Add(DamageRightGear, k, RightMainGear); }
  void ThirdGear() const { Add(DamageThirdGear, 2, NoseGear); }
  void Flap(bool left) const { Add(left ? DamageLeftFlap : DamageRightFlap, 5, left ? LeftFlap : RightFlap); }
  void Aileron(bool left) const {
    Add(left ? DamageLeftAileron : DamageRightAileron, 5, left ? LeftAileron : RightAileron);
  }
  // A canopy panel: the first hit on it is heard; half the hits reach the
  // pilot.
  void Canopy(int panel, bool silent = false) const {
    if (!silent && d()[panel] == 0) PlayDamageEffect(EffectHitCanopy, a, 0);
    Add(panel, 4, PartCode::Canopy);
    if (RandomOneToN(10) <= 5) Pilot();
  }
  PartLoss Fin(int c = DamageFin, DamagePartCode code = PartCode::Fin) const {
    return d()[c] < 95 ? Add(c, 1, code) : PartLoss{};
  }
  PartLoss Rudder() const {
    if (!(d()[DamageRudder] < 95)) return {};
    Add(DamageRudder, 3, PartCode::Rudder);
    return Fin();
  }
  void Tailplane(bool left) const {
    const int c = left ? DamageLeftTailplane : DamageRightTailplane;
    if (d()[c] < 95) Add(c, 1.5f, left ? LeftTailplane : RightTailplane);
  }
  void Elevator(bool left, bool withTailplane = true) const {
    const int c = left ? DamageLeftElevator : DamageRightElevator;
    if (!(d()[c] < 95)) return;
    Add(c, 3, left ? LeftElevator : RightElevator);
    if (withTailplane) Tailplane(left);
  }
  // The tail items of a draw; a fin lost by them takes both tailplanes when
  // `finTakesTail`.
  void Tail(int r, const TailLayout& t, bool finTakesTail = false) const {
    PartLoss fin;
    if (In(r, t.fin[0], t.fin[1])) fin = Fin();
    else if (In(r, t.rudder[0], t.rudder[1])) fin = Rudder();
    else if (In(r, t.tailLeft[0], t.tailLeft[1])) Tailplane(true);
    else if (In(r, t.tailRight[0], t.tailRight[1])) Tailplane(false);
    else if (In(r, t.elevatorLeft[0], t.elevatorLeft[1])) Elevator(true);
    else if (In(r, t.elevatorRight[0], t.elevatorRight[1])) Elevator(false);
    if (fin && finTakesTail) {
      ForcePartLoss(a, LeftTailplane);
      ForcePartLoss(a, RightTailplane);
    }
  }
  void AftGuard(std::initializer_list<int> guns) const {
    if (d()[DamageAftFuselage] >= 60)
      for (int g : guns) DisableGun(a, g);
  }
  void Effect(int32_t node, int kind, float seconds, float intensity) const {
    SetTimedEffect(&a->timedEffects, node, kind, seconds, intensity);
  }

  // The zone's main addition with its guard: false when the guard fails and
  // the pass does nothing more in the zone. `nose` receives the result of a
  // front-fuselage addition.
  bool Main(int zone, PartLoss* nose = nullptr) const {
    float* c = d();
    switch (zone) {
      case 1: if (!(c[DamageLeftWing] < 95)) return false; Add(DamageLeftWing, 1, LeftWingRoot); return true;
      case 2: if (!(c[DamageLeftWing] < 75)) return false; Add(DamageLeftWing, 1, LeftWingTip); return true;
      case 3: if (!(c[DamageRightWing] < 95)) return false; Add(DamageRightWing, 1, RightWingRoot); return true;
      case 4: if (!(c[DamageRightWing] < 75)) return false; Add(DamageRightWing, 1, RightWingTip); return true;
      case 5: {
        if (!(c[DamageFrontFuselage] < 120)) return false;
        if (fighter) CheckCockpitDamage(a, p);
        PartLoss lost = Add(DamageFrontFuselage, 1, FrontFuselage);
        if (nose) *nose = lost;
        return true;
      }
      case 6: Add(DamageAftFuselage, 1, AftFuselage); return true;
      default: return false;
    }
  }
  // Main, and on losing the nose the guns listed go at once.
  bool MainNoseGuns(int zone, std::initializer_list<int> noseGuns) const {
    PartLoss nose;
    if (!Main(zone, &nose)) return false;
    if (nose)
      for (int g : noseGuns) DisableGun(a, g);
    return true;
  }
};

using PassFn = void (*)(const Piece& h, int zone);

struct HitType {
  float factor;
  bool fighter;
  PassFn pass;
};

// The frame every handler shares: the amount scaled by the type, a heavy
// hit spread first, then the pieces, then the overall damage.
int RunHit(AircraftHitFn self, const HitType& t, SimEntity* e, float amount, int zone, int source) {
  auto* a = dynamic_cast<AircraftEntity*>(e);
  if (!a || !a->armament) return 0;
  // Zones 10 and 11 are propeller strikes, handled as damage kinds; no
  // event carries any other zone.
  if (zone < 1 || zone > HighestHandlerZone) return 0;
  const float scaled = amount * t.factor;
  int passes = 5, splash = 0;
  if (scaled >= 75) {
    passes = 10;
    splash = SpreadSplashDamage(self, a, scaled, zone, source);
  }
  PartLoss memo;
  float remaining = scaled;
  for (int i = 0; i < passes && remaining > 0; ++i) {
    const float p = RandomFloat(remaining);
    remaining -= p;
    t.pass(Piece{a, p, t.fighter, &memo}, zone);
  }
  if (t.fighter && source == HitSourceOwnFlying) ResetGunReportClock();
  const float old = a->totalDamage;
  a->totalDamage = ComputeOverallDamage(a);
  if (a->totalDamage < 1) a->totalDamage = 1;
  return (old < 100 && a->totalDamage >= 100) || splash;
}

// The front fuselage of the P51 and the SPITFIRE.
void P51Nose(const Piece& h) {
  const int r = RandomOneToN(13);
  if (Any(r, {1, 11})) h.Canopy(DamageCanopyFront);
  else if (Any(r, {2, 12})) h.Canopy(DamageCanopyLeft);
  else if (Any(r, {10, 13})) h.Canopy(DamageCanopyRight);
  else if (In(r, 3, 5)) h.Engine(0);
  else if (r == 6) h.Prop(0);
  else if (r == 7) h.Oil(0);
  else if (In(r, 8, 9)) h.Coolant(0);
}

// A wing draw of n: which r hits the flap, aileron, the engine's oil,
// propeller and engine, and the main gear leg (inclusive ranges; {0, 0}
// for none).
struct WingItems {
  int n;
  int flap[2], aileron[2], oil[2], prop[2], engine[2], gear[2];
};
void WingDraw(const Piece& h, bool left, int e, const WingItems& w) {
  const int r = RandomOneToN(w.n);
  if (In(r, w.flap[0], w.flap[1])) h.Flap(left);
  else if (In(r, w.aileron[0], w.aileron[1])) h.Aileron(left);
  else if (In(r, w.oil[0], w.oil[1])) h.Oil(e);
  else if (In(r, w.prop[0], w.prop[1])) h.Prop(e);
  else if (In(r, w.engine[0], w.engine[1])) h.Engine(e);
  else if (In(r, w.gear[0], w.gear[1])) left ? h.LeftGear() : h.RightGear();
}
// Outer wing of most types: flap 1-3, aileron 4-9 of a draw of n.
void FlapAileron(const Piece& h, bool left, int n) {
  WingDraw(h, left, 0, {n, {1, 3}, {4, 9}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
}

void P51Pass(const Piece& h, int zone) {
  if (!h.Main(zone)) return;
  const bool left = zone <= 2;
  switch (zone) {
    case 1:
    case 3: {
      const int r = RandomOneToN(36);
      const int g = left ? 0 : 3;
      if (In(r, 1, 6)) h.Tank(1);
      else if (In(r, 7, 12)) left ? h.LeftGear() : h.RightGear();
      else if (In(r, 13, 18)) h.Flap(left);
      else if (In(r, 19, 20)) h.Gun(g);
      else if (In(r, 21, 22)) h.Gun(g + 1);
      else if (In(r, 23, 24)) h.Gun(g + 2);
      break;
    }
    case 2:
    case 4: FlapAileron(h, left, 30); break;
    case 5: P51Nose(h); break;
    case 6: {
      const int r = RandomOneToN(16);
      if (In(r, 1, 4)) h.Coolant(0);
      else h.Tail(r, FighterTail);
      break;
    }
  }
}

void SpitfirePass(const Piece& h, int zone) {
  if (!h.Main(zone)) return;
  const bool left = zone <= 2;
  switch (zone) {
    case 1:
    case 3: {
      const int r = RandomOneToN(36);
      if (In(r, 1, 6)) h.Tank(1);
      else if (In(r, 7, 12)) left ? h.LeftGear() : h.RightGear();
      else if (In(r, 13, 18)) h.Flap(left);
      else if (In(r, 19, 20)) h.Gun(left ? 4 : 5);
      break;
    }
    case 2:
    case 4: {
      const int r = RandomOneToN(30);
      if (In(r, 1, 3)) h.Flap(left);
      else if (In(r, 4, 9)) h.Aileron(left);
      else if (In(r, 10, 11)) h.Gun(left ? 0 : 3);
      else if (In(r, 12, 13)) h.Gun(left ? 1 : 2);
      break;
    }
    case 5: P51Nose(h); break;
    case 6: h.Tail(RandomOneToN(16), FighterTail); break;
  }
}

void FW190Pass(const Piece& h, int zone) {
  if (!h.Main(zone)) return;
  const bool left = zone <= 2;
  switch (zone) {
    case 1:
    case 3: {
      const int r = RandomOneToN(8);
      if (In(r, 1, 2)) left ? h.LeftGear() : h.RightGear();
      else if (In(r, 3, 4)) h.Flap(left);
      else if (r == 5) h.Guns(left ? std::initializer_list<int>{2, 6} : std::initializer_list<int>{0, 8});
      else if (r == 6) h.Gun(left ? 3 : 1);
      break;
    }
    case 2:
    case 4:
      if (RandomOneToN(4) == 1) h.Aileron(left);
      break;
    case 5: {
      const int r = RandomOneToN(16);
      if (Any(r, {1, 14})) h.Canopy(DamageCanopyFront);
      else if (Any(r, {12, 15})) h.Canopy(DamageCanopyLeft);
      else if (Any(r, {13, 16})) h.Canopy(DamageCanopyRight);
      else if (In(r, 2, 4)) h.Engine(0);
      else if (r == 5) h.Prop(0);
      else if (r == 6) h.Oil(0);
      else if (r == 7) h.Tank(1);
      else if (In(r, 8, 9)) h.Tank(2);
      else if (r == 10) h.Gun(4);
      else if (r == 11) h.Gun(5);
      break;
    }
    case 6: h.Tail(RandomOneToN(16), FW190Tail); break;
  }
}

void BF109Pass(const Piece& h, int zone) {
  if (!h.Main(zone)) return;
  const bool left = zone <= 2;
  switch (zone) {
    case 1:
    case 3: {
      const int r = RandomOneToN(6);
      if (r == 1) h.Tank(1);
      else if (r == 2) left ? h.LeftGear() : h.RightGear();
      else if (In(r, 3, 4)) h.Flap(left);
      else if (r == 5) h.Gun(left ? 3 : 4);
      break;
    }
    case 2:
    case 4: FlapAileron(h, left, 30); break;
    case 5: {
      const int r = RandomOneToN(17);
      if (Any(r, {1, 17})) h.Canopy(DamageCanopyFront);
      else if (Any(r, {2, 16})) h.Canopy(DamageCanopyLeft);
      else if (In(r, 14, 15)) h.Canopy(DamageCanopyRight);
      else if (In(r, 3, 8)) h.Engine(0);
      else if (r == 9) h.Prop(0);
      else if (r == 10) h.Oil(0);
      else if (r == 11) h.Gun(0);
      else if (r == 12) h.Gun(2);
      else if (r == 13) h.Gun(1);
      break;
    }
    case 6: {
      const int r = RandomOneToN(16);
      if (In(r, 1, 4)) h.Coolant(0);
      else h.Tail(r, FighterTail, true);
      break;
    }
  }
}

// The inner wing of the jet twins: oil, engine, gear, flap of a draw of 36.
void JetInnerWing(const Piece& h, bool left) {
  WingDraw(h, left, left ? 0 : 1, {36, {13, 24}, {0, 0}, {1, 2}, {0, 0}, {3, 8}, {9, 12}});
}

void ME262Pass(const Piece& h, int zone) {
  if (!h.Main(zone)) return;
  const bool left = zone <= 2;
  switch (zone) {
    case 1:
    case 3: JetInnerWing(h, left); break;
    case 2:
    case 4: FlapAileron(h, left, 30); break;
    case 5: {
      const int r = RandomOneToN(19);
      if (r == 1) h.Gun(0);
      else if (r == 2) h.Gun(1);
      else if (r == 3) h.Gun(3);
      else if (r == 4) h.Gun(2);
      else if (Any(r, {5, 17})) h.Canopy(DamageCanopyFront);
      else if (Any(r, {6, 18})) h.Canopy(DamageCanopyLeft);
      else if (Any(r, {7, 19})) h.Canopy(DamageCanopyRight);
      else if (In(r, 10, 13)) h.Tank(1);
      else if (r == 14) h.LeftGear();
      else if (r == 15) h.RightGear();
      else if (r == 16) h.ThirdGear();
      break;
    }
    case 6: {
      const int r = RandomOneToN(16);
      if (In(r, 1, 4) || r == 14) h.Tank(1);
      else h.Tail(r, FighterTail, true);
      break;
    }
  }
}

// Model nodes of the fires the P47 and JU88 light.
constexpr int32_t AmmoLft01Flm = 0x20174, AmmoRgt01Flm = 0x20179, EngCtr01Flm = 0x2017c, FuelCtr01Flm = 0x2017e,
                  CoolerCtr01Flm = 0x2017d;
constexpr int32_t EngLft01Flm = 0x20173, EngRgt01Flm = 0x2017b, WingRootLftFlmRgt = 0x20189,
                  WingRootRgtFlmLft = 0x20194, WingTipLftFlm = 0x20196, WingTipRgtFlm = 0x20199;

void P47Pass(const Piece& h, int zone) {
  AircraftEngine& e = h.E(0);
  float* d = h.d();
  if (zone == 5) {
    // The cockpit test and the draw do not wait for the fuselage: a nose
    // at 120 still takes canopy, engine and tank hits.
    CheckCockpitDamage(h.a, h.p);
    if (d[DamageFrontFuselage] < 120) *h.memo = h.Add(DamageFrontFuselage, 1, FrontFuselage);
    const int r = RandomOneToN(15);
    if (Any(r, {1, 11})) h.Canopy(DamageCanopyFront);
    else if (Any(r, {2, 12})) h.Canopy(DamageCanopyLeft);
    else if (Any(r, {10, 13})) h.Canopy(DamageCanopyRight);
    else if (In(r, 3, 5)) {
      h.Engine(0);
      const float oil = e.accumulators[EngineOilDamage];
      if (e.damage >= 10) h.Effect(EngCtr01Flm, 1, 60, oil + e.damage);
      if (e.damage >= 95) h.Effect(EngCtr01Flm, 4, 30, oil + e.damage);
    } else if (r == 6) {
      h.Prop(0);
    } else if (r == 7) {
      h.Oil(0);
      h.Effect(EngCtr01Flm, 1, 60, e.damage + e.accumulators[EngineOilDamage]);
    } else if (Any(r, {8, 14, 9, 15})) {
      const int tank = Any(r, {8, 14}) ? 1 : 2;
      h.Tank(tank);
      if (h.TankValue(tank) >= 60) {
        const float both = h.TankValue(1) + h.TankValue(2);
        h.Effect(FuelCtr01Flm, 1, 60, both);
        h.Effect(FuelCtr01Flm, 4, 30, both);
      }
    }
    const PartLoss& nose = *h.memo;
    if (nose.fragment && nose.code != CockpitTop) MoveTimedEffects(h.a, nose.fragment, EngCtr01Flm);
    return;
  }
  if (!h.Main(zone)) return;
  const bool left = zone <= 2;
  switch (zone) {
    case 1:
    case 3: {
      const int r = RandomOneToN(36);
      static const int leftGuns[4] = {5, 4, 7, 6}, rightGuns[4] = {3, 2, 0, 1};
      if (In(r, 1, 6)) left ? h.LeftGear() : h.RightGear();
      else if (In(r, 7, 12)) h.Flap(left);
      else if (In(r, 13, 20)) {
        h.Gun((left ? leftGuns : rightGuns)[(r - 13) / 2]);
        h.Effect(left ? AmmoLft01Flm : AmmoRgt01Flm, 3, 0.5f, 6 * h.p);
      }
      break;
    }
    case 2:
    case 4: FlapAileron(h, left, 30); break;
    case 6: {
      const int r = RandomOneToN(16);
      if (In(r, 1, 4)) {
        h.Coolant(0);
        h.Effect(CoolerCtr01Flm, 2, 10, 100);
      } else {
        h.Tail(r, FighterTail);
      }
      break;
    }
  }
}

void P38Pass(const Piece& h, int zone) {
  float* d = h.d();
  switch (zone) {
    case 1:
    case 3: {
      const bool left = zone == 1;
      const int c = left ? DamageLeftWingRoot : DamageRightWingRoot;
      if (!(d[c] < 95)) return;
      h.Add(c, 0.25f, left ? LeftWingRoot : RightWingRoot);
      const int r = RandomOneToN(15);
      if (In(r, 1, 3)) h.Tank(left ? 1 : 2);
      else if (In(r, 4, 5)) h.Tank(left ? 3 : 4);
      else if (In(r, 6, 10)) h.Flap(left);
      return;
    }
    case 2:
    case 4:
      if (!h.Main(zone)) return;
      FlapAileron(h, zone == 2, 20);
      return;
    case 5:
    case 7: {
      const bool left = zone == 5;
      const int c = left ? DamageLeftBoomFront : DamageRightBoomFront;
      if (!(d[c] < 120)) return;
      h.Add(c, 1, left ? LeftBoomFront : RightBoomFront);
      const int e = left ? 0 : 1;
      const int r = RandomOneToN(9);
      if (In(r, 1, 3)) h.Engine(e);
      else if (r == 4) h.Prop(e);
      else if (r == 5) h.Oil(e);
      else if (In(r, 6, 7)) h.Coolant(e);
      else if (In(r, 8, 9)) left ? h.LeftGear() : h.RightGear();
      return;
    }
    case 6:
    case 8: {
      const bool left = zone == 6;
      const int c = left ? DamageLeftBoomAft : DamageRightBoomAft;
      if (!(d[c] < 120)) return;
      h.Add(c, 1, left ? LeftBoomAft : RightBoomAft);
      const int fin = left ? DamageFin : DamageRightFin;
      auto finItem = [&] {
        if (h.Fin(fin, left ? LeftFin : RightFin)) ForcePartLoss(h.a, left ? LeftTailplane : RightTailplane);
      };
      const int r = RandomOneToN(10);
      if (In(r, 1, 2)) {
        finItem();
      } else if (r == 3) {
        const int rudder = left ? DamageRudder : DamageRightRudder;
        if (d[rudder] < 95) {
          h.Add(rudder, 3, left ? LeftRudder : RightRudder);
          finItem();
        }
      } else if (In(r, 4, 5)) {
        h.Tailplane(left);
      } else if (r == 6) {
        h.Elevator(left, false);
      }
      return;
    }
    case 9: {
      if (!(d[DamageFrontFuselage] < 120)) return;
      CheckCockpitDamage(h.a, h.p);
      h.Add(DamageFrontFuselage, 1, FrontFuselage);
      const int r = RandomOneToN(18);
      if (In(r, 1, 3) || r == 18) h.Canopy(DamageCanopyFront);
      else if (In(r, 12, 14)) h.Canopy(DamageCanopyLeft);
      else if (In(r, 15, 17)) h.Canopy(DamageCanopyRight);
      else if (In(r, 5, 6)) h.ThirdGear();
      else if (In(r, 7, 11)) h.Gun(r - 7);
      return;
    }
    default: return;
  }
}

void AR234Pass(const Piece& h, int zone) {
  if (!h.MainNoseGuns(zone, {0})) return;
  const bool left = zone <= 2;
  switch (zone) {
    case 1:
    case 3: JetInnerWing(h, left); break;
    case 2:
    case 4:
      if (In(RandomOneToN(10), 1, 3)) h.Aileron(left);
      break;
    case 5: {
      const int r = RandomOneToN(16);
      if (In(r, 1, 2)) h.Canopy(DamageCanopyFront, true);
      else if (r == 3) h.Pilot();
      else if (In(r, 4, 8)) h.Tank(1);
      else if (In(r, 9, 10)) h.LeftGear();
      else if (In(r, 11, 12)) h.RightGear();
      else if (In(r, 13, 14)) h.ThirdGear();
      break;
    }
    case 6: {
      const int r = RandomOneToN(18);
      if (In(r, 11, 15)) h.Tank(1);
      else if (r == 16) h.Gun(0);
      else h.Tail(r, AR234Tail);
      h.AftGuard({0});
      break;
    }
  }
}

// The inner wing of the four-engine types; engines inner/outer by side.
void FourEngineInnerWing(const Piece& h, bool left, float gear) {
  const int r = RandomOneToN(36);
  const int inner = left ? 1 : 2, outer = left ? 0 : 3;
  if (In(r, 1, 6)) h.Tank(1);
  else if (In(r, 7, 12)) left ? h.LeftGear(gear) : h.RightGear(gear);
  else if (In(r, 13, 18)) h.Flap(left);
  else if (In(r, 19, 21)) h.Engine(inner);
  else if (r == 22) h.Prop(inner);
  else if (r == 23) h.Oil(inner);
  else if (In(r, 24, 26)) h.Engine(outer);
  else if (r == 27) h.Prop(outer);
  else if (r == 28) h.Oil(outer);
}

void B17Pass(const Piece& h, int zone) {
  if (!h.MainNoseGuns(zone, {0, 1, 5, 6, 4, 2, 3})) return;
  const bool left = zone <= 2;
  switch (zone) {
    case 1:
    case 3: FourEngineInnerWing(h, left, 2); break;
    case 2:
    case 4: WingDraw(h, left, left ? 0 : 3, {30, {1, 3}, {4, 9}, {28, 28}, {27, 27}, {24, 26}, {0, 0}}); break;
    case 5: {
      const int r = RandomOneToN(20);
      if (r == 1) h.Canopy(DamageCanopyFront, true);
      else if (r == 2) h.Pilot();
      else if (r == 3) h.Gun(0);
      else if (r == 4) h.Station(0);
      else if (r == 5) h.Gun(1);
      else if (r == 6) h.Station(1);
      else if (r == 7) h.Gun(5);
      else if (r == 8) h.Station(5);
      else if (r == 9) h.Gun(6);
      else if (r == 10) h.Station(6);
      break;
    }
    case 6: {
      const int r = RandomOneToN(20);
      if (r == 15) h.Station(4);
      else if (r == 16) h.Station(2);
      else if (r == 17) h.Station(3);
      else if (r == 18) {
        static const int guns[3] = {3, 2, 4};
        h.Gun(guns[RandomOneToN(3) - 1]);
      } else {
        h.Tail(r, B17Tail);
      }
      h.AftGuard({4, 2, 3});
      break;
    }
  }
}

void B24Pass(const Piece& h, int zone) {
  if (!h.MainNoseGuns(zone, {5, 0, 4, 1, 2, 3})) return;
  const bool left = zone <= 2;
  float* d = h.d();
  switch (zone) {
    case 1: FourEngineInnerWing(h, true, 2); break;
    case 3: FourEngineInnerWing(h, false, 4); break;
    case 2:
    case 4: WingDraw(h, left, left ? 0 : 3, {30, {1, 3}, {4, 9}, {14, 14}, {13, 13}, {10, 12}, {0, 0}}); break;
    case 5: {
      const int r = RandomOneToN(8);
      if (r == 1) h.Pilot();
      else if (In(r, 2, 3)) h.Gun(5);
      else if (In(r, 4, 5)) h.Gun(0);
      else if (r == 6) h.Canopy(DamageCanopyFront, true);
      break;
    }
    case 6: {
      // Two fins and two rudders share the fin and rudder components.
      const int r = RandomOneToN(16);
      if (r == 1) h.Gun(4);
      else if (r == 2) h.Gun(1);
      else if (r == 3) h.Gun(2);
      else if (r == 4) h.Gun(3);
      else if (r == 5) h.Fin(DamageFin, LeftFin);
      else if (r == 6) h.Fin(DamageFin, RightFin);
      else if (r == 7) {
        if (d[DamageRudder] < 95) {
          const bool leftRudder = RandomOneToN(2) == 2;
          h.Add(DamageRudder, 3, leftRudder ? LeftRudder : RightRudder);
          h.Fin(DamageFin, leftRudder ? LeftFin : RightFin);
        }
      } else {
        h.Tail(r, FighterTail);  // tailplanes 8-11, elevators 12-13
      }
      h.AftGuard({4, 1, 2, 3});
      break;
    }
  }
}

// The B26: losing the nose also takes the nose leg.
void B26Pass(const Piece& h, int zone) {
  PartLoss nose;
  if (!h.Main(zone, &nose)) return;
  if (nose) {
    for (int g : {0, 4, 3, 2, 6, 5, 1}) DisableGun(h.a, g);
    AddComponentDamage(&h.d()[DamageThirdGear], 100, h.a, NoseGear);
  }
  const bool left = zone <= 2;
  const int e = left ? 0 : 1;
  switch (zone) {
    case 1:
    case 3: WingDraw(h, left, e, {24, {13, 18}, {0, 0}, {1, 2}, {3, 4}, {5, 8}, {9, 12}}); break;
    case 2:
    case 4: WingDraw(h, left, e, {16, {1, 3}, {4, 9}, {10, 10}, {11, 11}, {12, 14}, {0, 0}}); break;
    case 5: {
      const int r = RandomOneToN(20);
      if (r == 1) h.Gun(0);
      else if (r == 2) h.Gun(4);
      else if (r == 3) h.Gun(3);
      else if (In(r, 4, 5)) h.Canopy(DamageCanopyFront, true);
      else if (r == 6) h.Pilot();
      else if (In(r, 7, 8)) h.ThirdGear();
      break;
    }
    case 6: {
      const int r = RandomOneToN(16);
      if (r == 10) h.Gun(2);
      else if (r == 11) h.Gun(6);
      else if (r == 12) h.Gun(5);
      else if (r == 13) h.Gun(1);
      else h.Tail(r, BomberTail);
      h.AftGuard({2, 6, 5, 1});
      break;
    }
  }
}

void C47Pass(const Piece& h, int zone) {
  const bool left = zone <= 2;
  const int e = left ? 0 : 1;
  if (zone == 5) {
    // The transport's nose has no structure of its own to hit.
    if (!(h.d()[DamageFrontFuselage] < 120)) return;
    const int r = RandomOneToN(8);
    if (In(r, 1, 2)) h.Canopy(DamageCanopyFront, true);
    else if (r == 3) h.Pilot();
    return;
  }
  if (!h.Main(zone)) return;
  switch (zone) {
    case 1:
    case 3: WingDraw(h, left, e, {12, {0, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 6}}); break;
    case 2:
    case 4: WingDraw(h, left, e, {16, {1, 6}, {7, 9}, {10, 10}, {11, 11}, {12, 14}, {0, 0}}); break;
    case 6: h.Tail(RandomOneToN(16), BomberTail); break;
  }
}

void HE111Pass(const Piece& h, int zone) {
  if (!h.MainNoseGuns(zone, {1, 2, 0})) return;
  const bool left = zone <= 2;
  const int e = left ? 0 : 1;
  switch (zone) {
    case 1:
    case 3: {
      const int r = RandomOneToN(36);
      if (In(r, 1, 6)) h.Tank(1);
      else if (In(r, 7, 12)) left ? h.LeftGear() : h.RightGear();
      else if (In(r, 13, 18)) h.Flap(left);
      else if (In(r, 19, 21)) h.Engine(e);
      else if (r == 22) h.Prop(e);
      else if (r == 23) h.Oil(e);
      else if (In(r, 24, 25)) h.Coolant(e);
      break;
    }
    case 2:
    case 4: FlapAileron(h, left, 30); break;
    case 5: {
      const int r = RandomOneToN(5);
      if (r == 1) h.Canopy(DamageCanopyFront, true);
      else if (r == 2) h.Pilot();
      else if (r == 3) h.Gun(1);
      else if (r == 4) h.Gun(2);
      else if (r == 5) h.Gun(0);
      break;
    }
    case 6: {
      const int r = RandomOneToN(16);
      if (In(r, 10, 11)) h.Coolant(0);
      else if (In(r, 12, 13)) h.Coolant(1);
      else h.Tail(r, BomberTail);
      break;
    }
  }
}

// The fires of one JU88 wing go with the piece of wing that breaks off.
void JU88HandOver(const Piece& h, bool left) {
  const PartLoss& f = *h.memo;
  if (!f.fragment) return;
  const int32_t engine = left ? EngLft01Flm : EngRgt01Flm;
  const int32_t root = left ? WingRootLftFlmRgt : WingRootRgtFlmLft;
  const int32_t tip = left ? WingTipLftFlm : WingTipRgtFlm;
  if (f.code == LeftWingTip || f.code == RightWingTip) {
    CopyTimedEffects(h.a, f.fragment, tip);
  } else if (f.code == LeftWingRoot || f.code == RightWingRoot) {
    MoveTimedEffects(h.a, f.fragment, engine);
    CopyTimedEffects(h.a, f.fragment, root);
    MoveTimedEffects(h.a, f.fragment, tip);
  } else if (f.code == LeftWing || f.code == RightWing) {
    MoveTimedEffects(h.a, f.fragment, engine);
    CopyTimedEffects(h.a, f.fragment, root);
  }
}

void JU88Pass(const Piece& h, int zone) {
  float* d = h.d();
  const bool left = zone <= 2;
  const int wing = left ? DamageLeftWing : DamageRightWing;
  const int e = left ? 0 : 1;
  AircraftEngine& eng = h.E(e);
  switch (zone) {
    case 1:
    case 3: {
      if (d[wing] < 95) *h.memo = h.Add(wing, 1, left ? LeftWingRoot : RightWingRoot);
      const int32_t engineFire = left ? EngLft01Flm : EngRgt01Flm;
      const int rootTank = left ? 2 : 3, tipTank = left ? 1 : 4;
      const int r = RandomOneToN(18);
      if (r == 1) {
        h.Oil(e);
        const float oil = eng.accumulators[EngineOilDamage];
        if (oil >= 60 && d[wing] < 95) h.Effect(engineFire, 1, 60, eng.damage + oil);
      } else if (r == 2) {
        h.Prop(e);
      } else if (In(r, 3, 6)) {
        h.Engine(e);
        if (d[wing] < 95) {
          const float intensity = eng.accumulators[EngineOilDamage] + eng.damage;
          if (eng.damage >= 10) h.Effect(engineFire, 1, 60, intensity);
          if (eng.damage >= 95) h.Effect(engineFire, 4, 30, intensity);
        }
      } else if (In(r, 7, 8)) {
        left ? h.LeftGear() : h.RightGear();
      } else if (In(r, 9, 10)) {
        h.Flap(left);
      } else if (In(r, 11, 14)) {
        h.Tank(rootTank, 8);
        if (h.TankValue(rootTank) >= 60) {
          const float seconds = 0.25f * h.a->fuelTank[rootTank - 1];
          h.Effect(left ? WingRootLftFlmRgt : WingRootRgtFlmLft, 1, seconds, h.TankValue(rootTank));
          h.Effect(left ? WingRootLftFlmRgt : WingRootRgtFlmLft, 4, seconds, h.TankValue(rootTank));
        }
      } else if (In(r, 15, 18)) {
        h.Tank(tipTank, 8);
        if (h.TankValue(tipTank) >= 60 && d[wing] < 95) {
          const float seconds = 0.25f * h.a->fuelTank[tipTank - 1];
          h.Effect(left ? WingTipLftFlm : WingTipRgtFlm, 1, seconds, h.TankValue(tipTank));
          h.Effect(left ? WingTipLftFlm : WingTipRgtFlm, 4, seconds, h.TankValue(tipTank));
        }
      }
      JU88HandOver(h, left);
      return;
    }
    case 2:
    case 4: {
      if (!(d[wing] < 75)) return;
      *h.memo = h.Add(wing, 1, left ? LeftWingTip : RightWingTip);
      if (In(RandomOneToN(10), 1, 3)) h.Aileron(left);
      const PartLoss& f = *h.memo;
      if (f.code != LeftWingRoot && f.code != RightWingRoot) JU88HandOver(h, left);
      return;
    }
    case 5: {
      if (!h.MainNoseGuns(zone, {0})) return;
      const int r = RandomOneToN(12);
      if (In(r, 1, 2)) h.Canopy(DamageCanopyFront, true);
      else if (r == 3) h.Pilot();
      else if (r == 11) h.Gun(0);
      return;
    }
    case 6:
      h.Main(zone);
      h.Tail(RandomOneToN(16), BomberTail);
      return;
    default: return;
  }
}

void V1Pass(const Piece& h, int zone) {
  float* d = h.d();
  switch (zone) {
    case 1:
    case 2:
      if (d[DamageLeftWing] < 95) h.Add(DamageLeftWing, 1, LeftWing);
      return;
    case 3:
    case 4:
      if (d[DamageRightWing] < 95) h.Add(DamageRightWing, 1, RightWing);
      return;
    case 5:
      if (d[DamageFrontFuselage] < 120) h.Add(DamageFrontFuselage, 1, FrontFuselage);
      return;
    case 6: {
      if (!(d[DamageAftFuselage] < 100)) return;
      h.Add(DamageAftFuselage, 1, AftFuselage);
      const int r = RandomOneToN(10);
      if (In(r, 1, 2)) h.Tailplane(true);
      else if (In(r, 3, 4)) h.Tailplane(false);
      else if (In(r, 5, 10) && h.E(0).damage < 100) h.Engine(0);
      return;
    }
    default: return;
  }
}

constexpr HitType P51{4, true, P51Pass}, P38{3, true, P38Pass}, P47{2, true, P47Pass}, BF109{4, true, BF109Pass},
    ME262{4, true, ME262Pass}, FW190{4, true, FW190Pass}, B24{2, false, B24Pass}, AR234{2, false, AR234Pass},
    HE111{1, false, HE111Pass}, JU88{2, false, JU88Pass}, B17{0.75f, false, B17Pass}, B26{2, false, B26Pass},
    Spitfire{4, true, SpitfirePass}, C47{4, false, C47Pass}, V1{6, false, V1Pass};

}  // namespace

#define VH_HIT_HANDLER(Name, Type) \
  int Name(SimEntity* e, float amount, int zone, int source) { return RunHit(Name, Type, e, amount, zone, source); }
VH_HIT_HANDLER(P51ApplyHit, P51)
VH_HIT_HANDLER(P38ApplyHit, P38)
VH_HIT_HANDLER(P47ApplyHit, P47)
VH_HIT_HANDLER(BF109ApplyHit, BF109)
VH_HIT_HANDLER(ME262ApplyHit, ME262)
VH_HIT_HANDLER(FW190ApplyHit, FW190)
VH_HIT_HANDLER(B24ApplyHit, B24)
VH_HIT_HANDLER(AR234ApplyHit, AR234)
VH_HIT_HANDLER(HE111ApplyHit, HE111)
VH_HIT_HANDLER(JU88ApplyHit, JU88)
VH_HIT_HANDLER(B17ApplyHit, B17)
VH_HIT_HANDLER(B26ApplyHit, B26)
VH_HIT_HANDLER(SpitfireApplyHit, Spitfire)
VH_HIT_HANDLER(C47ApplyHit, C47)
VH_HIT_HANDLER(V1ApplyHit, V1)
#undef VH_HIT_HANDLER

namespace {
struct NamedHandler {
  const char* name;
  int32_t subtype;
  AircraftHitFn fn;
};
constexpr NamedHandler Handlers[] = {
    {"P51ApplyHit", SubtypeP51, P51ApplyHit},       {"P38ApplyHit", SubtypeP38, P38ApplyHit},
    {"P47ApplyHit", SubtypeP47, P47ApplyHit},       {"BF109ApplyHit", SubtypeBF109, BF109ApplyHit},
    {"ME262ApplyHit", SubtypeME262, ME262ApplyHit}, {"FW190ApplyHit", SubtypeFW190, FW190ApplyHit},
    {"B24ApplyHit", SubtypeB24, B24ApplyHit},       {"AR234ApplyHit", SubtypeAR234, AR234ApplyHit},
    {"HE111ApplyHit", SubtypeHE111, HE111ApplyHit}, {"JU88ApplyHit", SubtypeJU88, JU88ApplyHit},
    {"B17ApplyHit", SubtypeB17, B17ApplyHit},       {"B26ApplyHit", SubtypeB26, B26ApplyHit},
    {"SpitfireApplyHit", SubtypeSPITFIRE, SpitfireApplyHit}, {"C47ApplyHit", SubtypeC47, C47ApplyHit},
    {"V1ApplyHit", SubtypeV1, V1ApplyHit},
};

float KillShare(SimEntity* target, uint32_t player) { return GetKillCreditShare(target, static_cast<int32_t>(player)); }
void Repair(SimEntity* e) {
  if (auto* a = dynamic_cast<AircraftEntity*>(e)) RepairAircraft(a);
}
}  // namespace

AircraftHitFn HitHandlerForSubtype(int32_t subtype) {
  for (const NamedHandler& h : Handlers)
    if (h.subtype == subtype) return h.fn;
  return P51ApplyHit;
}

void InstallDamageModel() {
  for (const NamedHandler& h : Handlers) RegisterHitHandler(h.name, h.fn);
  WorldEventHooks.applyAircraftDamage = ApplyAircraftDamage;
  WorldEventHooks.killCreditShare = KillShare;
  WorldEventHooks.repairAircraft = Repair;
  // A part lost to a hit falls away as a fragment of the aircraft's model.
  DamageHooks.spawnPartFragment = [](SimEntity* aircraft, DamagePartCode code, float seconds) -> SimEntity* {
    return SpawnPartFragment(aircraft, static_cast<int32_t>(code), seconds);
  };
}

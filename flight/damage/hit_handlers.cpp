/*
 * Turns one hit on an aircraft into damage to its components. Each handler goes through RunHit,
 * which scales the amount by type, splits it into random pieces and gives each piece to the type's
 * pass function. A pass typically adds the piece to the zone's structure, then draws a number that
 * decides which tank, gun, engine or control surface it also reaches, from constant tables or in
 * code of its own. The pieces of a hit share one PartLoss, so a fire can follow a part broken off
 * earlier in that hit. InstallDamageModel registers the handlers and fills the hooks.
 */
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

// Engines of a four-engine type are numbered from left to right: 0 outer left, 1 inner left, 2
// inner right, 3 outer right. Twins use the inner codes, with 0 on the left and any other index on
// the right.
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

// One piece of a hit on one aircraft, with the items of the zone tables.
struct Piece {
  AircraftEntity* a;
  // The size of this piece. The items below multiply it by their own factor, so a piece of 10 adds
  // 10 to an engine, 20 to a gun, 40 to a tank and 50 to a flap.
  float p;
  bool fighter;
  PartLoss* memo;  // the front-fuselage or wing result kept for the whole call
  float* d() const { return a->componentDamage; }
  // The mask keeps any index within the four engine records.
  AircraftEngine& E(int i) const { return a->engines[i & 3]; }

  // The result tests true when the addition lost a part, and it then names the part's code and its
  // fragment.
  PartLoss Add(int c, float k, DamagePartCode code) const { return AddComponentDamage(&d()[c], k * p, a, code); }
  PartLoss Engine(int i) const { return AddComponentDamage(&E(i).damage, p, a, EngineCode(a, i)); }
  // Propeller, oil and coolant damage collect in the engine's own accumulators, apart from the
  // engine damage that Engine raises.
  PartLoss Prop(int i) const {
    return AddComponentDamage(&E(i).accumulators[EnginePropellerDamage], 2 * p, a, Propeller);
  }
  PartLoss Oil(int i) const { return AddComponentDamage(&E(i).accumulators[EngineOilDamage], 2 * p, a, OilSystem); }
  PartLoss Coolant(int i) const {
    return AddComponentDamage(&E(i).accumulators[EngineCoolantDamage], 2 * p, a, CoolantSystem);
  }
  // Tanks are numbered from 1, so tank 1 is the first tank component. The JU88 passes a factor of
  // 8 instead of 4.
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
    // The value is tested before the addition, since afterwards it would no longer be 0 and the
    // first hit would go unheard.
    if (!silent && d()[panel] == 0) PlayDamageEffect(EffectHitCanopy, a, 0);
    Add(panel, 4, PartCode::Canopy);
    if (RandomOneToN(10) <= 5) Pilot();
  }
  // A fin at 95 or more takes nothing and returns an empty result, so callers don't treat a fin
  // that is already gone as lost again.
  PartLoss Fin(int c = DamageFin, DamagePartCode code = PartCode::Fin) const {
    return d()[c] < 95 ? Add(c, 1, code) : PartLoss{};
  }
  PartLoss Rudder() const {
    // A rudder hit passes the same piece on to the fin, and it is the fin's result that goes back
    // to the caller. Once the rudder is at 95 the fin can no longer be reached this way.
    if (!(d()[DamageRudder] < 95)) return {};
    Add(DamageRudder, 3, PartCode::Rudder);
    return Fin();
  }
  void Tailplane(bool left) const {
    const int c = left ? DamageLeftTailplane : DamageRightTailplane;
    if (d()[c] < 95) Add(c, 1.5f, left ? LeftTailplane : RightTailplane);
  }
  // Works like the rudder: the elevator takes three times the piece and the tailplane behind it
  // 1.5 times, until the elevator reaches 95. The P38 switches the second step off.
  void Elevator(bool left, bool withTailplane = true) const {
    const int c = left ? DamageLeftElevator : DamageRightElevator;
    if (!(d()[c] < 95)) return;
    Add(c, 3, left ? LeftElevator : RightElevator);
    if (withTailplane) Tailplane(left);
  }
  void AftGuard(std::initializer_list<int> guns) const {
    // From 60 aft fuselage damage on, the listed guns are out. This runs again for later pieces,
    // but DisableGun ignores guns that have already failed.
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
      // Inner and outer zone raise the same wing component but stop at different values. At 80 a
      // wing takes no more from outer hits, while inner hits still count up to 95.
      case 2: if (!(c[DamageLeftWing] < 75)) return false; Add(DamageLeftWing, 1, LeftWingTip); return true;
      case 3: if (!(c[DamageRightWing] < 95)) return false; Add(DamageRightWing, 1, RightWingRoot); return true;
      case 4: if (!(c[DamageRightWing] < 75)) return false; Add(DamageRightWing, 1, RightWingTip); return true;
      case 5: {
        if (!(c[DamageFrontFuselage] < 120)) return false;
        // Only fighters test the cockpit here, with the unscaled piece and before the fuselage
        // takes it.
        if (fighter) CheckCockpitDamage(a, p);
        PartLoss lost = Add(DamageFrontFuselage, 1, FrontFuselage);
        if (nose) *nose = lost;
        return true;
      }
      // The aft fuselage has no limit, so zone 6 goes on to its draw however damaged it is.
      case 6: Add(DamageAftFuselage, 1, AftFuselage); return true;
      // Zones above 6 end here. This also protects the tables, which have entries for zones 1 to 6
      // only.
      default: return false;
    }
  }
  // Main, and on losing the nose the guns listed go at once.
  bool MainNoseGuns(int zone, std::initializer_list<int> noseGuns) const {
    PartLoss nose;
    if (!Main(zone, &nose)) return false;
    // The guns go only with the piece that breaks the nose off. Later pieces get an empty result
    // or stop at the limit of 120.
    if (nose)
      for (int g : noseGuns) DisableGun(a, g);
    return true;
  }
};

using PassFn = void (*)(const Piece& h, int zone);

// What sets one aircraft type apart in RunHit: the factor on the incoming amount, whether the
// fighter rules apply, and the function that deals a single piece.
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
  // An amount of 20 becomes 120 on a V1, which spreads and gets ten passes, but only 15 on a B17,
  // which gets five passes and no splash.
  const float scaled = amount * t.factor;
  int passes = 5, splash = 0;
  if (scaled >= 75) {
    passes = 10;
    // The handler passes itself along so that the spread can hit further zones through the same
    // type's rules. This happens before any piece is dealt.
    splash = SpreadSplashDamage(self, a, scaled, zone, source);
  }
  // Kept outside the loop, so a part lost to one piece is still known to the later pieces of the
  // same hit.
  PartLoss memo;
  float remaining = scaled;
  for (int i = 0; i < passes && remaining > 0; ++i) {
    // Each piece is a random share of what is left. From 100 a first piece of 40 leaves 60 for the
    // second draw, and whatever remains after the last pass is dropped.
    const float p = RandomFloat(remaining);
    remaining -= p;
    t.pass(Piece{a, p, t.fighter, &memo}, zone);
  }
  // Such a hit restarts the 3 s during which guns lost with a part are not announced. It comes
  // after the passes, so parts lost to this very hit were still judged by the earlier clock.
  if (t.fighter && source == HitSourceOwnFlying) ResetGunReportClock();
  const float old = a->totalDamage;
  a->totalDamage = ComputeOverallDamage(a);
  // A handled hit leaves a total of at least 1, even when its pieces found nothing to damage.
  if (a->totalDamage < 1) a->totalDamage = 1;
  // Returns 1 on the hit that takes the total across 100, or when the splash reported something.
  // From 92 to 104 gives 1, from 104 to 110 gives 0 unless there was splash.
  return (old < 100 && a->totalDamage >= 100) || splash;
}

// The items a zone's draw can hit. Gear, flap and aileron items are those of
// the side the draw is made for; `arg` is, by item, the tank number, the gun,
// the gunner station, the gear factor, the engine (or one of the side
// selectors below), or for a canopy panel 1 when the hit is silent.
// clang-format off
enum Hit : uint8_t {
  HitTank, HitGear, HitLeftGear, HitRightGear, HitNoseGear, HitFlap, HitAileron, HitEngine, HitProp, HitOil,
  HitCoolant, HitGun, HitCanopyFront, HitCanopyLeft, HitCanopyRight, HitPilot, HitStation, HitFin, HitRudder,
  HitTailplaneLeft, HitTailplaneRight, HitElevatorLeft, HitElevatorRight,
};
// clang-format on
// Engines by the draw's side: the twins' 0 left and 1 right; the four-engine
// types' inner (1 left, 2 right) and outer (0 left, 3 right) engines.
constexpr int8_t SideEngine = -1, SideInner = -2, SideOuter = -3;

// r from lo to hi (inclusive) hits the item.
struct Item {
  uint8_t lo, hi;
  Hit what;
  int8_t arg;
};

// One draw r := RandomOneToN(n) and what its values hit; the items end at the
// first with lo 0. With `finTakesTail` a fin lost by a fin or rudder item
// takes both tailplanes with it.
struct ZoneDraw {
  uint8_t n;
  bool finTakesTail;
  // Unused entries are zero-filled, which supplies the end mark. A draw starts at 1, so a range
  // from 0 is free to serve as one.
  Item items[15];
};
using ZoneDraws = const ZoneDraw* [6];  // zones 1 to 6

// Negative selectors depend on the side. Other values name an engine directly, as the nose and
// tail tables must.
int EngineOf(int8_t arg, bool left) {
  switch (arg) {
    case SideEngine: return left ? 0 : 1;
    case SideInner: return left ? 1 : 2;
    case SideOuter: return left ? 0 : 3;
    default: return arg;
  }
}

// Deals one item; a fin or rudder item returns what the fin lost.
PartLoss Apply(const Piece& h, bool left, const Item& it) {
  switch (it.what) {
    case HitTank: h.Tank(it.arg); break;
    // The factor for gear comes from the table, while the two one-sided gear items use the default
    // of 2.
    case HitGear: left ? h.LeftGear(it.arg) : h.RightGear(it.arg); break;
    case HitLeftGear: h.LeftGear(); break;
    case HitRightGear: h.RightGear(); break;
    case HitNoseGear: h.ThirdGear(); break;
    case HitFlap: h.Flap(left); break;
    case HitAileron: h.Aileron(left); break;
    case HitEngine: h.Engine(EngineOf(it.arg, left)); break;
    case HitProp: h.Prop(EngineOf(it.arg, left)); break;
    case HitOil: h.Oil(EngineOf(it.arg, left)); break;
    case HitCoolant: h.Coolant(EngineOf(it.arg, left)); break;
    case HitGun: h.Gun(it.arg); break;
    case HitCanopyFront: h.Canopy(DamageCanopyFront, it.arg != 0); break;
    case HitCanopyLeft: h.Canopy(DamageCanopyLeft, it.arg != 0); break;
    case HitCanopyRight: h.Canopy(DamageCanopyRight, it.arg != 0); break;
    case HitPilot: h.Pilot(); break;
    case HitStation: h.Station(it.arg); break;
    case HitFin: return h.Fin();
    case HitRudder: return h.Rudder();
    case HitTailplaneLeft: h.Tailplane(true); break;
    case HitTailplaneRight: h.Tailplane(false); break;
    case HitElevatorLeft: h.Elevator(true); break;
    case HitElevatorRight: h.Elevator(false); break;
  }
  return {};
}

// Draws r for the zone and deals every item it hits; returns r for the
// items a type deals in code of its own.
int Draw(const Piece& h, bool left, const ZoneDraw& z) {
  // Values that no item covers are misses: the piece has then only harmed the zone's main
  // structure.
  const int r = RandomOneToN(z.n);
  PartLoss fin;
  for (const Item& it : z.items) {
    if (it.lo == 0) break;
    // The loop goes on after a hit, because ranges may overlap and one value can then strike
    // several items.
    if (!In(r, it.lo, it.hi)) continue;
    // Only fin and rudder items return a loss, so this stays empty for everything else.
    if (PartLoss lost = Apply(h, left, it)) fin = lost;
  }
  // Done after all items are dealt, so losing the tailplanes cannot interfere with the item that
  // broke the fin.
  if (fin && z.finTakesTail) {
    ForcePartLoss(h.a, LeftTailplane);
    ForcePartLoss(h.a, RightTailplane);
  }
  return r;
}
// The draw of zone 1..6 of a type; zones 1 and 2 are on the left.
int DrawZone(const Piece& h, int zone, const ZoneDraws& zones) { return Draw(h, zone <= 2, *zones[zone - 1]); }

// clang-format off
// The zone tables shared by several types.
constexpr Item FighterTailItems[] = {{5, 6, HitFin, 0},          {7, 7, HitRudder, 0},
                                     {8, 9, HitTailplaneLeft, 0}, {10, 11, HitTailplaneRight, 0},
                                     {12, 12, HitElevatorLeft, 0}, {13, 13, HitElevatorRight, 0}};
// Of 30 values, 3 hit the flap, 6 the aileron and 21 nothing more.
constexpr ZoneDraw FlapAileron30 = {30, false, {{1, 3, HitFlap, 0}, {4, 9, HitAileron, 0}}};
// The shared tail items cover 5 to 13, which leaves 1 to 4 and 14 to 16 free. Other types put
// their coolant, tank or gun items there, so keep these ranges unchanged when adding to a table.
constexpr ZoneDraw FighterTail = {16, false, {FighterTailItems[0], FighterTailItems[1], FighterTailItems[2],
                                              FighterTailItems[3], FighterTailItems[4], FighterTailItems[5]}};
constexpr ZoneDraw FighterCoolerTail = {16, false, {{1, 4, HitCoolant, 0}, FighterTailItems[0], FighterTailItems[1],
                                                    FighterTailItems[2], FighterTailItems[3], FighterTailItems[4],
                                                    FighterTailItems[5]}};
// Uses 1 to 9 only, so that the B26 and HE111 can add their own items from 10 up.
constexpr ZoneDraw BomberTail = {16, false, {{5, 6, HitFin, 0}, {7, 7, HitRudder, 0}, {1, 2, HitTailplaneLeft, 0},
                                             {3, 4, HitTailplaneRight, 0}, {8, 8, HitElevatorLeft, 0},
                                             {9, 9, HitElevatorRight, 0}}};
// The front fuselage of the P51 and the SPITFIRE.
constexpr ZoneDraw P51Nose = {13, false, {{1, 1, HitCanopyFront, 0}, {11, 11, HitCanopyFront, 0},
                                          {2, 2, HitCanopyLeft, 0}, {12, 12, HitCanopyLeft, 0},
                                          {10, 10, HitCanopyRight, 0}, {13, 13, HitCanopyRight, 0},
                                          {3, 5, HitEngine, 0}, {6, 6, HitProp, 0}, {7, 7, HitOil, 0},
                                          {8, 9, HitCoolant, 0}}};
// The inner wing of the jet twins.
constexpr ZoneDraw JetInnerWing = {36, false, {{13, 24, HitFlap, 0}, {1, 2, HitOil, SideEngine},
                                               {3, 8, HitEngine, SideEngine}, {9, 12, HitGear, 2}}};
// The inner wing of the four-engine types, by the factor of their gear.
constexpr ZoneDraw FourEngineInnerWing(int8_t gear) {
  // Reaches both engines of its side: 19 to 23 strike the inner one and 24 to 28 the outer one. 29
  // to 36 are misses.
  return {36, false, {{1, 6, HitTank, 1}, {7, 12, HitGear, gear}, {13, 18, HitFlap, 0},
                      {19, 21, HitEngine, SideInner}, {22, 22, HitProp, SideInner}, {23, 23, HitOil, SideInner},
                      {24, 26, HitEngine, SideOuter}, {27, 27, HitProp, SideOuter}, {28, 28, HitOil, SideOuter}}};
}
constexpr ZoneDraw FourEngineInnerWing2 = FourEngineInnerWing(2), FourEngineInnerWing4 = FourEngineInnerWing(4);

// The gun ids match those the same wing root takes with it in gun_failures.cpp: 0 to 2 on the
// left, 3 to 5 on the right.
constexpr ZoneDraw P51LeftInner = {36, false, {{1, 6, HitTank, 1}, {7, 12, HitGear, 2}, {13, 18, HitFlap, 0},
                                               {19, 20, HitGun, 0}, {21, 22, HitGun, 1}, {23, 24, HitGun, 2}}};
constexpr ZoneDraw P51RightInner = {36, false, {{1, 6, HitTank, 1}, {7, 12, HitGear, 2}, {13, 18, HitFlap, 0},
                                                {19, 20, HitGun, 3}, {21, 22, HitGun, 4}, {23, 24, HitGun, 5}}};
// The order is fixed by the zone number less one: left inner, left outer, right inner, right
// outer, nose, tail.
constexpr ZoneDraws P51Zones = {&P51LeftInner, &FlapAileron30, &P51RightInner, &FlapAileron30, &P51Nose,
                                &FighterCoolerTail};

constexpr ZoneDraw SpitfireLeftInner = {36, false, {{1, 6, HitTank, 1}, {7, 12, HitGear, 2}, {13, 18, HitFlap, 0},
                                                    {19, 20, HitGun, 4}}};
constexpr ZoneDraw SpitfireRightInner = {36, false, {{1, 6, HitTank, 1}, {7, 12, HitGear, 2}, {13, 18, HitFlap, 0},
                                                     {19, 20, HitGun, 5}}};
// Unlike the P51, this type also has guns in its outer wing, so it needs outer tables of its own
// instead of FlapAileron30.
constexpr ZoneDraw SpitfireLeftOuter = {30, false, {{1, 3, HitFlap, 0}, {4, 9, HitAileron, 0}, {10, 11, HitGun, 0},
                                                    {12, 13, HitGun, 1}}};
constexpr ZoneDraw SpitfireRightOuter = {30, false, {{1, 3, HitFlap, 0}, {4, 9, HitAileron, 0}, {10, 11, HitGun, 3},
                                                     {12, 13, HitGun, 2}}};
constexpr ZoneDraws SpitfireZones = {&SpitfireLeftInner, &SpitfireLeftOuter, &SpitfireRightInner,
                                     &SpitfireRightOuter, &P51Nose, &FighterTail};

// A 5 strikes guns 2 and 6 with the same piece, as both items share that value. The right wing
// does the same with guns 0 and 8.
constexpr ZoneDraw FW190LeftInner = {8, false, {{1, 2, HitGear, 2}, {3, 4, HitFlap, 0}, {5, 5, HitGun, 2},
                                                {5, 5, HitGun, 6}, {6, 6, HitGun, 3}}};
constexpr ZoneDraw FW190RightInner = {8, false, {{1, 2, HitGear, 2}, {3, 4, HitFlap, 0}, {5, 5, HitGun, 0},
                                                 {5, 5, HitGun, 8}, {6, 6, HitGun, 1}}};
constexpr ZoneDraw FW190Outer = {4, false, {{1, 1, HitAileron, 0}}};
constexpr ZoneDraw FW190Nose = {16, false, {{1, 1, HitCanopyFront, 0}, {14, 14, HitCanopyFront, 0},
                                            {12, 12, HitCanopyLeft, 0}, {15, 15, HitCanopyLeft, 0},
                                            {13, 13, HitCanopyRight, 0}, {16, 16, HitCanopyRight, 0},
                                            {2, 4, HitEngine, 0}, {5, 5, HitProp, 0}, {6, 6, HitOil, 0},
                                            {7, 7, HitTank, 1}, {8, 9, HitTank, 2}, {10, 10, HitGun, 4},
                                            {11, 11, HitGun, 5}}};
constexpr ZoneDraw FW190Tail = {16, false, {{1, 2, HitFin, 0}, {3, 3, HitRudder, 0}, {4, 5, HitTailplaneLeft, 0},
                                            {6, 7, HitTailplaneRight, 0}, {8, 8, HitElevatorLeft, 0},
                                            {9, 9, HitElevatorRight, 0}}};
constexpr ZoneDraws FW190Zones = {&FW190LeftInner, &FW190Outer, &FW190RightInner, &FW190Outer, &FW190Nose,
                                  &FW190Tail};

constexpr ZoneDraw BF109LeftInner = {6, false, {{1, 1, HitTank, 1}, {2, 2, HitGear, 2}, {3, 4, HitFlap, 0},
                                                {5, 5, HitGun, 3}}};
constexpr ZoneDraw BF109RightInner = {6, false, {{1, 1, HitTank, 1}, {2, 2, HitGear, 2}, {3, 4, HitFlap, 0},
                                                 {5, 5, HitGun, 4}}};
// Every value from 1 to 17 hits something, and the engine has the largest share with 6 of them.
constexpr ZoneDraw BF109Nose = {17, false, {{1, 1, HitCanopyFront, 0}, {17, 17, HitCanopyFront, 0},
                                            {2, 2, HitCanopyLeft, 0}, {16, 16, HitCanopyLeft, 0},
                                            {14, 15, HitCanopyRight, 0}, {3, 8, HitEngine, 0}, {9, 9, HitProp, 0},
                                            {10, 10, HitOil, 0}, {11, 11, HitGun, 0}, {12, 12, HitGun, 2},
                                            {13, 13, HitGun, 1}}};
// Losing the fin takes both tailplanes along, as it also does on the ME262.
constexpr ZoneDraw BF109Tail = {16, true, {{1, 4, HitCoolant, 0}, FighterTailItems[0], FighterTailItems[1],
                                           FighterTailItems[2], FighterTailItems[3], FighterTailItems[4],
                                           FighterTailItems[5]}};
constexpr ZoneDraws BF109Zones = {&BF109LeftInner, &FlapAileron30, &BF109RightInner, &FlapAileron30, &BF109Nose,
                                  &BF109Tail};

// There is no engine item here: this type's engines are reached through the inner wing. 8 and 9
// are misses.
constexpr ZoneDraw ME262Nose = {19, false, {{1, 1, HitGun, 0}, {2, 2, HitGun, 1}, {3, 3, HitGun, 3},
                                            {4, 4, HitGun, 2}, {5, 5, HitCanopyFront, 0}, {17, 17, HitCanopyFront, 0},
                                            {6, 6, HitCanopyLeft, 0}, {18, 18, HitCanopyLeft, 0},
                                            {7, 7, HitCanopyRight, 0}, {19, 19, HitCanopyRight, 0},
                                            {10, 13, HitTank, 1}, {14, 14, HitLeftGear, 0}, {15, 15, HitRightGear, 0},
                                            {16, 16, HitNoseGear, 0}}};
constexpr ZoneDraw ME262Tail = {16, true, {{1, 4, HitTank, 1}, {14, 14, HitTank, 1}, FighterTailItems[0],
                                           FighterTailItems[1], FighterTailItems[2], FighterTailItems[3],
                                           FighterTailItems[4], FighterTailItems[5]}};
constexpr ZoneDraws ME262Zones = {&JetInnerWing, &FlapAileron30, &JetInnerWing, &FlapAileron30, &ME262Nose,
                                  &ME262Tail};

// The outer wing of the jet bomber and the JU88.
constexpr ZoneDraw Aileron10 = {10, false, {{1, 3, HitAileron, 0}}};
// The 1 on the canopy item makes the hit silent; it still damages the panel and can still reach
// the pilot.
constexpr ZoneDraw AR234Nose = {16, false, {{1, 2, HitCanopyFront, 1}, {3, 3, HitPilot, 0}, {4, 8, HitTank, 1},
                                            {9, 10, HitLeftGear, 0}, {11, 12, HitRightGear, 0},
                                            {13, 14, HitNoseGear, 0}}};
constexpr ZoneDraw AR234Aft = {18, false, {{11, 15, HitTank, 1}, {16, 16, HitGun, 0}, {5, 7, HitFin, 0},
                                           {8, 8, HitRudder, 0}, {1, 2, HitTailplaneLeft, 0},
                                           {3, 4, HitTailplaneRight, 0}, {9, 9, HitElevatorLeft, 0},
                                           {10, 10, HitElevatorRight, 0}}};
constexpr ZoneDraws AR234Zones = {&JetInnerWing, &Aileron10, &JetInnerWing, &Aileron10, &AR234Nose, &AR234Aft};

// The outer engine can be hit from here as well as from the inner wing, with the same values 24 to
// 28.
constexpr ZoneDraw B17Outer = {30, false, {{1, 3, HitFlap, 0}, {4, 9, HitAileron, 0}, {28, 28, HitOil, SideOuter},
                                           {27, 27, HitProp, SideOuter}, {24, 26, HitEngine, SideOuter}}};
// Each gun is followed by the station of the same number, so a piece strikes one or the other but
// not both. 11 to 20 are misses.
constexpr ZoneDraw B17Nose = {20, false, {{1, 1, HitCanopyFront, 1}, {2, 2, HitPilot, 0}, {3, 3, HitGun, 0},
                                          {4, 4, HitStation, 0}, {5, 5, HitGun, 1}, {6, 6, HitStation, 1},
                                          {7, 7, HitGun, 5}, {8, 8, HitStation, 5}, {9, 9, HitGun, 6},
                                          {10, 10, HitStation, 6}}};
// 18 draws one of the waist and tail guns (in code).
constexpr ZoneDraw B17Aft = {20, false, {{15, 15, HitStation, 4}, {16, 16, HitStation, 2}, {17, 17, HitStation, 3},
                                         {1, 4, HitFin, 0}, {5, 6, HitRudder, 0}, {7, 9, HitTailplaneLeft, 0},
                                         {10, 12, HitTailplaneRight, 0}, {13, 13, HitElevatorLeft, 0},
                                         {14, 14, HitElevatorRight, 0}}};
constexpr ZoneDraws B17Zones = {&FourEngineInnerWing2, &B17Outer, &FourEngineInnerWing2, &B17Outer, &B17Nose,
                                &B17Aft};

constexpr ZoneDraw B24Outer = {30, false, {{1, 3, HitFlap, 0}, {4, 9, HitAileron, 0}, {14, 14, HitOil, SideOuter},
                                           {13, 13, HitProp, SideOuter}, {10, 12, HitEngine, SideOuter}}};
constexpr ZoneDraw B24Nose = {8, false, {{1, 1, HitPilot, 0}, {2, 3, HitGun, 5}, {4, 5, HitGun, 0},
                                         {6, 6, HitCanopyFront, 1}}};
// 5 to 7 hit the two fins and two rudders (in code).
constexpr ZoneDraw B24Aft = {16, false, {{1, 1, HitGun, 4}, {2, 2, HitGun, 1}, {3, 3, HitGun, 2}, {4, 4, HitGun, 3},
                                         FighterTailItems[2], FighterTailItems[3], FighterTailItems[4],
                                         FighterTailItems[5]}};
constexpr ZoneDraws B24Zones = {&FourEngineInnerWing2, &B24Outer, &FourEngineInnerWing4, &B24Outer, &B24Nose,
                                &B24Aft};

constexpr ZoneDraw B26Inner = {24, false, {{13, 18, HitFlap, 0}, {1, 2, HitOil, SideEngine},
                                           {3, 4, HitProp, SideEngine}, {5, 8, HitEngine, SideEngine},
                                           {9, 12, HitGear, 2}}};
constexpr ZoneDraw B26Outer = {16, false, {{1, 3, HitFlap, 0}, {4, 9, HitAileron, 0}, {10, 10, HitOil, SideEngine},
                                           {11, 11, HitProp, SideEngine}, {12, 14, HitEngine, SideEngine}}};
constexpr ZoneDraw B26Nose = {20, false, {{1, 1, HitGun, 0}, {2, 2, HitGun, 4}, {3, 3, HitGun, 3},
                                          {4, 5, HitCanopyFront, 1}, {6, 6, HitPilot, 0}, {7, 8, HitNoseGear, 0}}};
// Takes over the shared bomber items on 1 to 9 and puts its guns on 10 to 13.
constexpr ZoneDraw B26Aft = {16, false, {{10, 10, HitGun, 2}, {11, 11, HitGun, 6}, {12, 12, HitGun, 5},
                                         {13, 13, HitGun, 1}, BomberTail.items[0], BomberTail.items[1],
                                         BomberTail.items[2], BomberTail.items[3], BomberTail.items[4],
                                         BomberTail.items[5]}};
constexpr ZoneDraws B26Zones = {&B26Inner, &B26Outer, &B26Inner, &B26Outer, &B26Nose, &B26Aft};

constexpr ZoneDraw C47Inner = {12, false, {{1, 1, HitOil, SideEngine}, {2, 2, HitProp, SideEngine},
                                           {3, 4, HitEngine, SideEngine}, {5, 6, HitGear, 2}}};
constexpr ZoneDraw C47Outer = {16, false, {{1, 6, HitFlap, 0}, {7, 9, HitAileron, 0}, {10, 10, HitOil, SideEngine},
                                           {11, 11, HitProp, SideEngine}, {12, 14, HitEngine, SideEngine}}};
constexpr ZoneDraw C47Nose = {8, false, {{1, 2, HitCanopyFront, 1}, {3, 3, HitPilot, 0}}};
constexpr ZoneDraws C47Zones = {&C47Inner, &C47Outer, &C47Inner, &C47Outer, &C47Nose, &BomberTail};

constexpr ZoneDraw HE111Inner = {36, false, {{1, 6, HitTank, 1}, {7, 12, HitGear, 2}, {13, 18, HitFlap, 0},
                                             {19, 21, HitEngine, SideEngine}, {22, 22, HitProp, SideEngine},
                                             {23, 23, HitOil, SideEngine}, {24, 25, HitCoolant, SideEngine}}};
constexpr ZoneDraw HE111Nose = {5, false, {{1, 1, HitCanopyFront, 1}, {2, 2, HitPilot, 0}, {3, 3, HitGun, 1},
                                           {4, 4, HitGun, 2}, {5, 5, HitGun, 0}}};
// Names the engines as 0 and 1 outright. The tail is drawn as a right-hand zone, so the side
// selector would give engine 1 both times.
constexpr ZoneDraw HE111Aft = {16, false, {{10, 11, HitCoolant, 0}, {12, 13, HitCoolant, 1}, BomberTail.items[0],
                                           BomberTail.items[1], BomberTail.items[2], BomberTail.items[3],
                                           BomberTail.items[4], BomberTail.items[5]}};
constexpr ZoneDraws HE111Zones = {&HE111Inner, &FlapAileron30, &HE111Inner, &FlapAileron30, &HE111Nose, &HE111Aft};
// clang-format on

// The types whose zones hold nothing but their tables.
void P51Pass(const Piece& h, int zone) {
  // When the structure is past its limit there is no draw either, so a wing at 95 also shields its
  // guns and tanks. The other table-only types work the same way.
  if (h.Main(zone)) DrawZone(h, zone, P51Zones);
}
void SpitfirePass(const Piece& h, int zone) {
  if (h.Main(zone)) DrawZone(h, zone, SpitfireZones);
}
void FW190Pass(const Piece& h, int zone) {
  if (h.Main(zone)) DrawZone(h, zone, FW190Zones);
}
void BF109Pass(const Piece& h, int zone) {
  if (h.Main(zone)) DrawZone(h, zone, BF109Zones);
}
void ME262Pass(const Piece& h, int zone) {
  if (h.Main(zone)) DrawZone(h, zone, ME262Zones);
}
void HE111Pass(const Piece& h, int zone) {
  if (h.MainNoseGuns(zone, {1, 2, 0})) DrawZone(h, zone, HE111Zones);
}

// Model nodes of the fires the P47 and JU88 light.
constexpr int32_t AmmoLft01Flm = 0x20174, AmmoRgt01Flm = 0x20179, EngCtr01Flm = 0x2017c, FuelCtr01Flm = 0x2017e,
                  CoolerCtr01Flm = 0x2017d;
constexpr int32_t EngLft01Flm = 0x20173, EngRgt01Flm = 0x2017b, WingRootLftFlmRgt = 0x20189,
                  WingRootRgtFlmLft = 0x20194, WingTipLftFlm = 0x20196, WingTipRgtFlm = 0x20199;

// clang-format off
// A gun hit in the P47's wing also lights its ammunition bay (in code).
constexpr ZoneDraw P47LeftInner = {36, false, {{1, 6, HitGear, 2}, {7, 12, HitFlap, 0}, {13, 14, HitGun, 5},
                                               {15, 16, HitGun, 4}, {17, 18, HitGun, 7}, {19, 20, HitGun, 6}}};
// The gun items must stay on 13 to 20, because the pass lights the ammunition fire by testing the
// drawn value against that range.
constexpr ZoneDraw P47RightInner = {36, false, {{1, 6, HitGear, 2}, {7, 12, HitFlap, 0}, {13, 14, HitGun, 3},
                                                {15, 16, HitGun, 2}, {17, 18, HitGun, 0}, {19, 20, HitGun, 1}}};
// The nose (5) is drawn in code: it does not wait for the fuselage.
constexpr ZoneDraws P47Zones = {&P47LeftInner, &FlapAileron30, &P47RightInner, &FlapAileron30, nullptr,
                                &FighterCoolerTail};
// clang-format on

void P47Pass(const Piece& h, int zone) {
  AircraftEngine& e = h.E(0);
  float* d = h.d();
  if (zone == 5) {
    // The cockpit test and the draw do not wait for the fuselage: a nose
    // at 120 still takes canopy, engine and tank hits.
    CheckCockpitDamage(h.a, h.p);
    // The stored result changes only while the fuselage still takes damage. Past 120 it keeps what
    // an earlier piece of this hit left there.
    if (d[DamageFrontFuselage] < 120) *h.memo = h.Add(DamageFrontFuselage, 1, FrontFuselage);
    const int r = RandomOneToN(15);
    if (Any(r, {1, 11})) h.Canopy(DamageCanopyFront);
    else if (Any(r, {2, 12})) h.Canopy(DamageCanopyLeft);
    else if (Any(r, {10, 13})) h.Canopy(DamageCanopyRight);
    else if (In(r, 3, 5)) {
      h.Engine(0);
      // Read after the engine has taken the piece. An engine then at 97 with 20 oil damage passes
      // both tests and starts both effects at 117.
      const float oil = e.accumulators[EngineOilDamage];
      if (e.damage >= 10) h.Effect(EngCtr01Flm, 1, 60, oil + e.damage);
      if (e.damage >= 95) h.Effect(EngCtr01Flm, 4, 30, oil + e.damage);
    } else if (r == 6) {
      h.Prop(0);
    } else if (r == 7) {
      h.Oil(0);
      // The oil hit is dealt first, so its amount is part of the intensity. Unlike the engine
      // case, this has no threshold.
      h.Effect(EngCtr01Flm, 1, 60, e.damage + e.accumulators[EngineOilDamage]);
    } else if (Any(r, {8, 14, 9, 15})) {
      const int tank = Any(r, {8, 14}) ? 1 : 2;
      h.Tank(tank);
      // One tank at 60 is enough, but the intensity adds up both: tank 1 at 70 and tank 2 at 20
      // give 90.
      if (h.TankValue(tank) >= 60) {
        const float both = h.TankValue(1) + h.TankValue(2);
        h.Effect(FuelCtr01Flm, 1, 60, both);
        h.Effect(FuelCtr01Flm, 4, 30, both);
      }
    }
    const PartLoss& nose = *h.memo;
    // Comes after the draw, so a fire lit by this very piece moves too. If only the cockpit top
    // came off, the engine and its fire stay with the aircraft.
    if (nose.fragment && nose.code != CockpitTop) MoveTimedEffects(h.a, nose.fragment, EngCtr01Flm);
    return;
  }
  if (!h.Main(zone)) return;
  const int r = DrawZone(h, zone, P47Zones);
  // 13 to 20 are the gun values in both inner wing tables. A piece of 10 gives an intensity of 60
  // for half a second.
  if ((zone == 1 || zone == 3) && In(r, 13, 20)) h.Effect(zone == 1 ? AmmoLft01Flm : AmmoRgt01Flm, 3, 0.5f, 6 * h.p);
  // 1 to 4 are the coolant values of the tail table.
  if (zone == 6 && In(r, 1, 4)) h.Effect(CoolerCtr01Flm, 2, 10, 100);
}

// clang-format off
constexpr ZoneDraw P38LeftRoot = {15, false, {{1, 3, HitTank, 1}, {4, 5, HitTank, 3}, {6, 10, HitFlap, 0}}};
// Tanks 2 and 4 belong to the right root, 1 and 3 to the left one, so each side needs its own
// table.
constexpr ZoneDraw P38RightRoot = {15, false, {{1, 3, HitTank, 2}, {4, 5, HitTank, 4}, {6, 10, HitFlap, 0}}};
constexpr ZoneDraw P38Tip = {20, false, {{1, 3, HitFlap, 0}, {4, 9, HitAileron, 0}}};
// All nine values hit something, so no piece that reaches a boom front stops at its structure.
constexpr ZoneDraw P38BoomFront = {9, false, {{1, 3, HitEngine, SideEngine}, {4, 4, HitProp, SideEngine},
                                              {5, 5, HitOil, SideEngine}, {6, 7, HitCoolant, SideEngine},
                                              {8, 9, HitGear, 2}}};
constexpr ZoneDraw P38Nacelle = {18, false, {{1, 3, HitCanopyFront, 0}, {18, 18, HitCanopyFront, 0},
                                             {12, 14, HitCanopyLeft, 0}, {15, 17, HitCanopyRight, 0},
                                             {5, 6, HitNoseGear, 0}, {7, 7, HitGun, 0}, {8, 8, HitGun, 1},
                                             {9, 9, HitGun, 2}, {10, 10, HitGun, 3}, {11, 11, HitGun, 4}}};
// clang-format on

void P38Pass(const Piece& h, int zone) {
  // This type has nine zones: 1 to 4 are the wings, 5 and 6 the left boom front and aft, 7 and 8
  // the right boom, and 9 the nacelle. Only the outer wings go through Main, because the other
  // zones use components of their own.
  float* d = h.d();
  switch (zone) {
    case 1:
    case 3: {
      const bool left = zone == 1;
      const int c = left ? DamageLeftWingRoot : DamageRightWingRoot;
      if (!(d[c] < 95)) return;
      // The root takes a quarter of the piece, so 20 adds 5. It has a component separate from the
      // wing that the outer zones damage.
      h.Add(c, 0.25f, left ? LeftWingRoot : RightWingRoot);
      Draw(h, left, left ? P38LeftRoot : P38RightRoot);
      return;
    }
    case 2:
    case 4:
      if (!h.Main(zone)) return;
      Draw(h, zone == 2, P38Tip);
      return;
    case 5:
    case 7: {
      const bool left = zone == 5;
      const int c = left ? DamageLeftBoomFront : DamageRightBoomFront;
      if (!(d[c] < 120)) return;
      h.Add(c, 1, left ? LeftBoomFront : RightBoomFront);
      Draw(h, left, P38BoomFront);
      return;
    }
    case 6:
    case 8: {
      // Each boom carries a fin and rudder of its own; a lost fin takes the
      // boom's tailplane.
      const bool left = zone == 6;
      const int c = left ? DamageLeftBoomAft : DamageRightBoomAft;
      if (!(d[c] < 120)) return;
      h.Add(c, 1, left ? LeftBoomAft : RightBoomAft);
      // The left fin uses the plain fin component and the right one a component of its own. The
      // rudders are split the same way below.
      const int fin = left ? DamageFin : DamageRightFin;
      // Shared by a direct fin hit and by the rudder hit, which passes its piece on to the fin.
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
        // Without the step to the tailplane, which has draw values of its own here.
        h.Elevator(left, false);
      }
      return;
    }
    case 9: {
      if (!(d[DamageFrontFuselage] < 120)) return;
      CheckCockpitDamage(h.a, h.p);
      h.Add(DamageFrontFuselage, 1, FrontFuselage);
      // The side makes no difference, since this table has no left or right items. A 4 is its only
      // miss.
      Draw(h, true, P38Nacelle);
      return;
    }
    default: return;
  }
}

void AR234Pass(const Piece& h, int zone) {
  if (!h.MainNoseGuns(zone, {0})) return;
  DrawZone(h, zone, AR234Zones);
  // Gun 0 can be lost in two ways: with the nose, or once the aft fuselage reaches 60.
  if (zone == 6) h.AftGuard({0});
}

void B17Pass(const Piece& h, int zone) {
  // Losing the nose silences all the type's guns, including those aft of it.
  if (!h.MainNoseGuns(zone, {0, 1, 5, 6, 4, 2, 3})) return;
  const int r = DrawZone(h, zone, B17Zones);
  if (zone != 6) return;
  if (r == 18) {
    // A second draw picks the gun, so each of the three has 1 chance in 60 per piece.
    static const int guns[3] = {3, 2, 4};
    h.Gun(guns[RandomOneToN(3) - 1]);
  }
  // Tested after Main has added this piece, so the piece that brings the aft fuselage to 60
  // already disables the guns.
  h.AftGuard({4, 2, 3});
}

void B24Pass(const Piece& h, int zone) {
  if (!h.MainNoseGuns(zone, {5, 0, 4, 1, 2, 3})) return;
  const int r = DrawZone(h, zone, B24Zones);
  if (zone != 6) return;
  // Two fins and two rudders share the fin and rudder components.
  if (r == 5) {
    // Left and right fin add to one component, so damage to either counts for both. The code
    // passed along only says which part the hit is booked to.
    h.Fin(DamageFin, LeftFin);
  } else if (r == 6) {
    h.Fin(DamageFin, RightFin);
  } else if (r == 7 && h.d()[DamageRudder] < 95) {
    // A 2 means the left side. The rudder and the fin behind it must use the same choice, so it is
    // drawn once and kept.
    const bool leftRudder = RandomOneToN(2) == 2;
    h.Add(DamageRudder, 3, leftRudder ? LeftRudder : RightRudder);
    h.Fin(DamageFin, leftRudder ? LeftFin : RightFin);
  }
  h.AftGuard({4, 1, 2, 3});
}

// The B26: losing the nose also takes the nose leg.
void B26Pass(const Piece& h, int zone) {
  PartLoss nose;
  if (!h.Main(zone, &nose)) return;
  if (nose) {
    for (int g : {0, 4, 3, 2, 6, 5, 1}) DisableGun(h.a, g);
    // Adds a flat 100, whatever the size of the piece, because the leg goes with the structure
    // that held it.
    AddComponentDamage(&h.d()[DamageThirdGear], 100, h.a, NoseGear);
  }
  DrawZone(h, zone, B26Zones);
  if (zone == 6) h.AftGuard({2, 6, 5, 1});
}

void C47Pass(const Piece& h, int zone) {
  if (zone == 5) {
    // The transport's nose has no structure of its own to hit.
    if (h.d()[DamageFrontFuselage] < 120) DrawZone(h, zone, C47Zones);
    return;
  }
  if (h.Main(zone)) DrawZone(h, zone, C47Zones);
}

// The fires of one JU88 wing go with the piece of wing that breaks off.
void JU88HandOver(const Piece& h, bool left) {
  const PartLoss& f = *h.memo;
  // Without a fragment there is nothing for the fires to follow, so they stay on the aircraft.
  if (!f.fragment) return;
  const int32_t engine = left ? EngLft01Flm : EngRgt01Flm;
  const int32_t root = left ? WingRootLftFlmRgt : WingRootRgtFlmLft;
  const int32_t tip = left ? WingTipLftFlm : WingTipRgtFlm;
  if (f.code == LeftWingTip || f.code == RightWingTip) {
    CopyTimedEffects(h.a, f.fragment, tip);
  } else if (f.code == LeftWingRoot || f.code == RightWingRoot) {
    // A moved fire leaves the aircraft, a copied one also stays there. A broken root takes the
    // engine and tip fires away, while the root fire goes on at the stump as well.
    MoveTimedEffects(h.a, f.fragment, engine);
    CopyTimedEffects(h.a, f.fragment, root);
    MoveTimedEffects(h.a, f.fragment, tip);
  } else if (f.code == LeftWing || f.code == RightWing) {
    MoveTimedEffects(h.a, f.fragment, engine);
    CopyTimedEffects(h.a, f.fragment, root);
  }
}

constexpr ZoneDraw JU88Nose = {12, false, {{1, 2, HitCanopyFront, 1}, {3, 3, HitPilot, 0}, {11, 11, HitGun, 0}}};

void JU88Pass(const Piece& h, int zone) {
  float* d = h.d();
  // Nose and tail count as right here, which has no effect because their tables hold no items that
  // depend on the side.
  const bool left = zone <= 2;
  const int wing = left ? DamageLeftWing : DamageRightWing;
  const int e = left ? 0 : 1;
  AircraftEngine& eng = h.E(e);
  switch (zone) {
    case 1:
    case 3: {
      // Only the structure has the limit. The draw below goes on past 95, so engine, oil and tanks
      // can still be damaged.
      if (d[wing] < 95) *h.memo = h.Add(wing, 1, left ? LeftWingRoot : RightWingRoot);
      const int32_t engineFire = left ? EngLft01Flm : EngRgt01Flm;
      // Tanks are numbered across the span: 1 and 2 are left tip and root, 3 and 4 right root and
      // tip.
      const int rootTank = left ? 2 : 3, tipTank = left ? 1 : 4;
      const int r = RandomOneToN(18);
      if (r == 1) {
        h.Oil(e);
        const float oil = eng.accumulators[EngineOilDamage];
        // The wing is tested again after the addition, so a piece that brings it to 95 lights no
        // new engine fire. Oil alone needs 60 to start one.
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
        // At factor 8 a piece of 7.5 is enough to bring a fresh tank to the 60 that sets it on
        // fire.
        h.Tank(rootTank, 8);
        if (h.TankValue(rootTank) >= 60) {
          // The fire lasts a quarter of a second per unit of fuel: 200 left in the tank gives 50
          // s. The fuel array counts from 0, the tanks from 1.
          const float seconds = 0.25f * h.a->fuelTank[rootTank - 1];
          h.Effect(left ? WingRootLftFlmRgt : WingRootRgtFlmLft, 1, seconds, h.TankValue(rootTank));
          h.Effect(left ? WingRootLftFlmRgt : WingRootRgtFlmLft, 4, seconds, h.TankValue(rootTank));
        }
      } else if (In(r, 15, 18)) {
        h.Tank(tipTank, 8);
        // The tip fire also needs the wing below 95, unlike the root fire, which may start at any
        // wing damage.
        if (h.TankValue(tipTank) >= 60 && d[wing] < 95) {
          const float seconds = 0.25f * h.a->fuelTank[tipTank - 1];
          h.Effect(left ? WingTipLftFlm : WingTipRgtFlm, 1, seconds, h.TankValue(tipTank));
          h.Effect(left ? WingTipLftFlm : WingTipRgtFlm, 4, seconds, h.TankValue(tipTank));
        }
      }
      // Runs after the draw, so that fires lit by this piece are handed over too. The stored loss
      // may come from an earlier piece of the same hit.
      JU88HandOver(h, left);
      return;
    }
    case 2:
    case 4: {
      if (!(d[wing] < 75)) return;
      *h.memo = h.Add(wing, 1, left ? LeftWingTip : RightWingTip);
      Draw(h, left, Aileron10);
      const PartLoss& f = *h.memo;
      // A result coded as a wing root hands nothing over from this zone; a lost tip or whole wing
      // does.
      if (f.code != LeftWingRoot && f.code != RightWingRoot) JU88HandOver(h, left);
      return;
    }
    case 5: {
      if (h.MainNoseGuns(zone, {0})) Draw(h, left, JU88Nose);
      return;
    }
    case 6:
      // The result can be ignored because Main has no limit for this zone.
      h.Main(zone);
      Draw(h, left, BomberTail);
      return;
    default: return;
  }
}

void V1Pass(const Piece& h, int zone) {
  float* d = h.d();
  switch (zone) {
    case 1:
    case 2:
      // Inner and outer zone are treated alike and book the whole wing, so the lower limit for
      // outer hits does not apply here.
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
      // This type stops at 100 where Main has no limit, and a tail past it shields the tailplanes
      // and the engine as well.
      if (!(d[DamageAftFuselage] < 100)) return;
      h.Add(DamageAftFuselage, 1, AftFuselage);
      // Every value hits something: 2 in 10 for each tailplane and 6 in 10 for the engine, which
      // takes nothing more from 100 on.
      const int r = RandomOneToN(10);
      if (In(r, 1, 2)) h.Tailplane(true);
      else if (In(r, 3, 4)) h.Tailplane(false);
      else if (In(r, 5, 10) && h.E(0).damage < 100) h.Engine(0);
      return;
    }
    default: return;
  }
}

// The factor, the fighter flag and the pass of each type. A higher factor makes a type easier to
// destroy and also brings it sooner to the spread at 75.
constexpr HitType P51{4, true, P51Pass}, P38{3, true, P38Pass}, P47{2, true, P47Pass}, BF109{4, true, BF109Pass},
    ME262{4, true, ME262Pass}, FW190{4, true, FW190Pass}, B24{2, false, B24Pass}, AR234{2, false, AR234Pass},
    HE111{1, false, HE111Pass}, JU88{2, false, JU88Pass}, B17{0.75f, false, B17Pass}, B26{2, false, B26Pass},
    Spitfire{4, true, SpitfirePass}, C47{4, false, C47Pass}, V1{6, false, V1Pass};

}  // namespace

// Defines one exported handler per type. It names itself as the first argument so that RunHit can
// hand the same function to the splash spread.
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
// Serves both the lookup by subtype and the registration by name, so a new type needs one row here
// besides its HitType and handler.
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

// Adapts the player number to the signed type the kill credit function takes.
float KillShare(SimEntity* target, uint32_t player) { return GetKillCreditShare(target, static_cast<int32_t>(player)); }
void Repair(SimEntity* e) {
  // An entity that is not an aircraft, or a null one, is passed over.
  if (auto* a = dynamic_cast<AircraftEntity*>(e)) RepairAircraft(a);
}
}  // namespace

AircraftHitFn HitHandlerForSubtype(int32_t subtype) {
  for (const NamedHandler& h : Handlers)
    if (h.subtype == subtype) return h.fn;
  // An unlisted subtype is handled as a P51, so the caller gets a usable function in every case.
  return P51ApplyHit;
}

// Connects the damage model to the world events. Hits sent through the registered names or these
// hooks depend on it, so it belongs in the start-up before them.
void InstallDamageModel() {
  for (const NamedHandler& h : Handlers) RegisterHitHandler(h.name, h.fn);
  WorldEventHooks.applyAircraftDamage = ApplyAircraftDamage;
  WorldEventHooks.killCreditShare = KillShare;
  WorldEventHooks.repairAircraft = Repair;
  // A part lost to a hit falls away as a fragment of the aircraft's model.
  DamageHooks.spawnPartFragment = [](SimEntity* aircraft, DamagePartCode code, float seconds) -> SimEntity* {
    // The cast keeps the bits, so a code such as 0x80000006 arrives as a negative number that
    // still carries its group bit.
    return SpawnPartFragment(aircraft, static_cast<int32_t>(code), seconds);
  };
}

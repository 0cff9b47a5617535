/*
 * Turns per-type tables into the six fuel slots and feed flags held by the aircraft entity, the
 * state its functions work on. The internal fill writes every slot, so the drop-tank fill has to
 * come after it: that one replaces single slots and switches internal feeds off. Tank selection
 * then walks the type's feed order and flags the first group that still holds fuel. The load
 * calculation reads the same slots, together with the store list, to add mass and drag to a motion
 * step.
 */
#include "flight/model/fuel.h"

#include <cmath>
#include <initializer_list>
#include <iterator>

#include "core/text/settings.h"
#include "core/world/armament.h"

namespace {

// Internal tanks of a type: gallons per slot (0 = none) and feeding slots.
struct InternalTanks {
  int32_t subtype;  // 0: any other type
  float gallons[6];
  int32_t feeding[6];
};

// Entries left out of a row are zero, so a short row still clears the remaining slots. The FW190
// row fills slots 0 and 1 and starts with only slot 0 feeding.
const InternalTanks InternalTankTable[] = {
    {SubtypeP51, {92, 92, 65}, {0, 0, 1}},
    {SubtypeP38, {93, 93, 60, 60}, {0, 0, 1, 1}},
    {SubtypeP47, {205, 100}, {0, 1}},
    {SubtypeBF109, {105.6f}, {1}},
    {SubtypeME262, {237.6f, 237.6f, 44.4f, 158.4f}, {0, 0, 0, 1}},
    {SubtypeFW190, {77.4f, 61.2f}, {1}},
    {SubtypeB24, {540, 637, 213, 213, 637, 540}, {1, 0, 0, 0, 0, 1}},
    {SubtypeB17, {540, 637, 213, 213, 637, 540}, {1, 0, 0, 0, 0, 1}},
    {SubtypeAR234, {462, 528}, {0, 1}},
    {SubtypeHE111, {264, 184.8f, 184.8f, 264}, {1, 0, 0, 1}},
    {SubtypeJU88, {110, 112, 112, 110}, {1, 0, 0, 1}},
    {SubtypeB26, {100, 300, 300, 100}, {1, 0, 0, 1}},
    {SubtypeSPITFIRE, {43.7f, 56.7f, 34.3f}, {0, 0, 1}},
    {0, {149}, {1}},
};

// A drop-tank station: the store type that fills it, the slot and its
// content, and the slots whose feed the fill switches off.
struct DropTankSlot {
  int32_t stationKind;
  int32_t storeType;
  int32_t slot;
  float gallons;
  int32_t offMask;  // bit n: slot n stops feeding
};

constexpr int32_t DropTank300L = 0x5009;
constexpr int32_t DropTank165G = 0x500a;
constexpr int32_t DropTank75G = 0x500b;
constexpr int32_t DropTank50I = 0x500c;

// A station kind may appear only once, because the search stops at the first match. The masks
// cover only slots below the drop tanks, so a pair does not switch each other off: kinds 73 and 74
// fill slots 3 and 4, and both use 0x7, slots 0 to 2.
const DropTankSlot DropTankTable[] = {
    {0, DropTank300L, 1, 79.2f, 0x1},   {5, DropTank300L, 2, 79.2f, 0x3},  {40, DropTank165G, 4, 165, 0xF},
    {41, DropTank165G, 5, 165, 0xF},    {57, DropTank75G, 2, 75, 0x3},     {58, DropTank75G, 3, 75, 0x3},
    {73, DropTank75G, 3, 75, 0x7},      {74, DropTank75G, 4, 75, 0x7},     {83, DropTank50I, 3, 60, 0x7},
};

const DropTankSlot* FindDropTankSlot(int32_t stationKind) {
  for (const DropTankSlot& d : DropTankTable)
    if (d.stationKind == stationKind) return &d;
  return nullptr;
}

// Feed orders: groups of slots as bit masks, tried first to last.
struct FeedOrder {
  int32_t subtype;  // 0: any other type
  int32_t groups[4];
};

constexpr int32_t Slots(std::initializer_list<int> slots) {
  int32_t m = 0;
  for (int s : slots) m |= 1 << s;
  return m;
}

// Slots({3, 4}) gives 8 + 16 = 24. Groups left out of a row are 0, match no slot and are passed
// over.
const FeedOrder FeedOrderTable[] = {
    {SubtypeP51, {Slots({3, 4}), Slots({2}), Slots({0, 1})}},
    {SubtypeP38, {Slots({4, 5}), Slots({2, 3}), Slots({0, 1})}},
    {SubtypeP47, {Slots({2, 3}), Slots({1}), Slots({0})}},
    {SubtypeME262, {Slots({3}), Slots({2}), Slots({1}), Slots({0})}},
    {SubtypeSPITFIRE, {Slots({3}), Slots({2}), Slots({1}), Slots({0})}},
    {SubtypeBF109, {Slots({1}), Slots({0})}},
    {SubtypeAR234, {Slots({1}), Slots({0})}},
    {SubtypeFW190, {Slots({2, 3}), Slots({0}), Slots({1})}},
    {SubtypeB24, {Slots({4, 5}), Slots({2, 3}), Slots({0, 1})}},
    {SubtypeB17, {Slots({4, 5}), Slots({2, 3}), Slots({0, 1})}},
    {SubtypeHE111, {Slots({0, 3}), Slots({1, 2})}},
    {SubtypeJU88, {Slots({0, 3}), Slots({1, 2})}},
    {SubtypeB26, {Slots({0, 3}), Slots({1, 2})}},
    {0, {Slots({2, 3}), Slots({0}), Slots({1})}},
};

// The table needs at least one row. The loop leaves out the last row, which is the answer for a
// subtype found nowhere else, so the row with subtype 0 must stay last.
template <typename Row>
const Row& RowOf(const Row* table, size_t count, int32_t subtype) {
  for (size_t i = 0; i + 1 < count; ++i)
    if (table[i].subtype == subtype) return table[i];
  return table[count - 1];
}

StoreNode* FirstStation(SimEntity* aircraft) {
  Armament* armament = aircraft ? aircraft->GetArmament() : nullptr;
  return armament ? armament->stores : nullptr;
}

}  // namespace

void InitInternalFuel(SimEntity* aircraft, int32_t typeCode) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a) return;
  const InternalTanks& t = RowOf(InternalTankTable, std::size(InternalTankTable), typeCode);
  for (int i = 0; i < 6; ++i) {
    a->fuelTank[i] = t.gallons[i] * a->fuelFactor;
    a->fuelFeeding[i] = t.feeding[i];
  }
}

void InitDropTankFuel(SimEntity* aircraft) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a) return;
  for (StoreNode* s = FirstStation(a); s; s = s->next) {
    const DropTankSlot* d = FindDropTankSlot(s->kind);
    // A station carrying another store leaves its slot and the feeds as they were.
    if (!d || d->storeType != s->storeType) continue;
    // The drop tank's content takes the slot's place, internal fuel or not.
    a->fuelTank[d->slot] = d->gallons * a->fuelFactor;
    a->fuelFeeding[d->slot] = 1;
    // The masked tanks keep their content and only stop feeding; SelectFuelTanks can flag them
    // again.
    for (int i = 0; i < 6; ++i)
      if (d->offMask & (1 << i)) a->fuelFeeding[i] = 0;
  }
}

// Goes by station kind alone, whatever store hangs there. Feeds that the fill switched off are not
// restored here.
void ClearDropTankFuel(SimEntity* aircraft, int32_t stationKind) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  const DropTankSlot* d = FindDropTankSlot(stationKind);
  if (!a || !d) return;
  a->fuelTank[d->slot] = 0;
  a->fuelFeeding[d->slot] = 0;
}

// Only sets flags and clears none. For a P51 with slots 3 and 4 empty and 65 gallons in slot 2,
// the first group finds nothing, the second flags slot 2 and slots 0 and 1 are not reached.
int32_t SelectFuelTanks(SimEntity* aircraft) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a) return 0;
  const FeedOrder& order = RowOf(FeedOrderTable, std::size(FeedOrderTable), a->Subtype());
  for (int32_t group : order.groups) {
    int found = 0;
    for (int i = 0; i < 6; ++i)
      if ((group & (1 << i)) && a->fuelTank[i] > 0) {
        a->fuelFeeding[i] = 1;
        found = 1;
      }
    if (found) return 1;
  }
  return 0;
}

void AddFuelAndStoresLoad(SimEntity* aircraft, float* dragTerm, float* liftTerm, float* mass) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a) return;
  float fuel = 0;
  for (float t : a->fuelTank) fuel += t;
  float fuelMass = FuelSlugsPerGallon * fuel;
  // A P51 filled at fuel factor 1 holds 92 + 92 + 65 = 249 gallons, about 46.4 slugs; with
  // UnlimitedFuel only about 11.6 count.
  if (Settings.UnlimitedFuel) fuelMass *= 0.25f;
  *mass += fuelMass;
  // Store drag is split by alpha between the two sums: at 10 degrees a drag of 100 takes about
  // 98.5 from the drag sum and 17.4 from the lift sum. Without a FlightState all of it goes to the
  // drag sum.
  float alpha = a->flightState ? a->flightState->alpha * 0.017452f : 0.0f;
  float c = std::cos(alpha), s = std::sin(alpha);
  for (StoreNode* st = FirstStation(a); st; st = st->next)
    for (int32_t n = 0; n < st->count; ++n) {
      *mass += st->mass;
      *dragTerm -= st->drag * c;
      *liftTerm -= st->drag * s;
    }
}

// The side table of aircraft model states.
#include "objects/render/aircraft_model_state.h"

#include <algorithm>
#include <unordered_map>

#include "core/world/entity.h"
#include "flight/model/flight_records.h"

AircraftMarkingSlotsRecord AircraftMarkingSlots;

namespace {
std::unordered_map<const SimEntity*, AircraftModelState>& States() {
  // Built on the first call, so other static initialisers may use it in any order.
  static std::unordered_map<const SimEntity*, AircraftModelState> states;
  return states;
}
}  // namespace

AircraftModelState* ModelStateOf(SimEntity* entity) {
  if (!entity) return nullptr;
  AircraftModelState& s = States()[entity];
  // The key is an address, which a later entity may reuse; the id tells the two apart, and a
  // mismatch clears the old aircraft's angles, stamps and markings.
  if (s.entityId != entity->id) {
    s = AircraftModelState{};
    s.entityId = entity->id;
    // The markings are set once, when the record is made for the aircraft.
    if (AsAircraftEntity(entity)) {
      if (AircraftMarkingSlots.squadIndex) {
        const int32_t squad = AircraftMarkingSlots.squadIndex(entity);
        // An index outside 0..9 counts as no flight: 12 gives -1.
        s.squadIndex = squad >= 0 && squad <= 9 ? squad : -1;
      }
      if (AircraftMarkingSlots.killTally) s.killTally = std::clamp(AircraftMarkingSlots.killTally(entity), 0, 20);
    }
  }
  return &s;
}

// Pointers got from ModelStateOf are dead after this.
void ResetModelStates() { States().clear(); }

float AircraftDamage(SimEntity* entity, int c) {
  AircraftEntity* a = AsAircraftEntity(entity);
  return a && c >= 0 && c < AircraftDamageComponents ? a->componentDamage[c] : 0.0f;
}

float GearRetraction(SimEntity* entity, int leg) {
  AircraftEntity* a = AsAircraftEntity(entity);
  return a ? a->gearRetraction[LegGroup(leg)] : 0.0f;
}

// Adding the leg group needs the three gear components to lie in a row in group order: left,
// right, then legs 2 to 4.
float GearLegDamage(SimEntity* entity, int leg) { return AircraftDamage(entity, DamageLeftGear + LegGroup(leg)); }

// The side table of aircraft model states.
#include "objects/render/aircraft_model_state.h"

#include <unordered_map>

#include "core/world/entity.h"

namespace {
std::unordered_map<const SimEntity*, AircraftModelState>& States() {
  static std::unordered_map<const SimEntity*, AircraftModelState> states;
  return states;
}
}  // namespace

AircraftModelState* ModelStateOf(SimEntity* entity) {
  if (!entity) return nullptr;
  AircraftModelState& s = States()[entity];
  if (s.entityId != entity->id) {
    s = AircraftModelState{};
    s.entityId = entity->id;
  }
  return &s;
}

void ResetModelStates() { States().clear(); }

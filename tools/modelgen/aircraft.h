// Aircraft models built from a type's parameter file: the outside model at
// three levels of detail, its damaged version and its two ground shadows.
#pragma once

#include "tools/modelgen/mesh.h"
#include "tools/modelgen/params.h"

namespace modelgen {

// detail 0 is the most detailed; 1 and 2 use fewer sides per section. The
// damaged version has the same nodes, burnt paint and damage-only parts.
Model BuildAircraft(const Params& p, int detail, bool damaged);
// The ground shadow: the aircraft's outline flat on y = 0, facing up. The
// simple one is the fuselage and wings as four-sided outlines only.
Model BuildAircraftShadow(const Params& p, bool simple);

}  // namespace modelgen

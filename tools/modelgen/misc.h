// Stores, rounds, effect and marker models, and the figures drawn frame by
// frame (soldiers, deer, parachutists).
#pragma once

#include "tools/modelgen/mesh.h"
#include "tools/modelgen/params.h"

namespace modelgen {

// "shape": bomb, rocket (with its RocketFlm point), droptank, pod, mount,
// case, marker, quad, flat (a shadow), ufo or round; "length" and "diameter" in metres.
Model BuildStore(const Params& p);
// "kind": soldier, deer or parachute; "frames" root nodes f0, f1, ...
Model BuildFigure(const Params& p);

}  // namespace modelgen

// Fuzz entry of the model draw: the data is loaded as a .k7d model, bound
// to an aircraft entity as its model and drawn in every pass through the
// model-tree walk on the recording back end, so a tree the loader let
// through that the walk cannot finish (a loop, a deep chain) shows up.
#include <cstddef>
#include <cstdint>

#include "core/base/memory_pools.h"
#include "core/resources/shape_cache.h"
#include "core/world/entity.h"
#include "objects/render/model_tree.h"
#include "tests/gx/gx_null_context.h"

namespace {
void Quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = (InitMemoryPools(), SetShapeMessageHandler(Quiet), true);
  (void)started;
  NullContext gx;
  GXNullState().acceptAnyFile = true;
  GXBeginScene(0, 0, 639, 479);
  GXSelectMatrixStack(GXStackProjection);
  GXPerspective(1.0f, 640.0f / 480.0f, 1.0f, 1000.0f);
  GXSelectMatrixStack(GXStackModel);
  if (Shape* shape = LoadShapeFromMemory("fuzz.k7d", data, size, 1.0f)) {
    AircraftEntity aircraft;
    aircraft.model = shape;
    aircraft.position[2] = 20.0f;
    for (int pass : {PassMain, PassDamaged, PassTranslucent, PassShadow}) DrawModel(&aircraft, aircraft.model, pass);
    ResetMaskedDrawCache();
    DrawModelTreeMasked(shape->root, 1, nullptr, shape, 0, 1, 37, 0);
    // Every walk gives back what it pushed.
    if (GXCurrent->matrixStacks[GXStackModel].depth != 0) __builtin_trap();
  }
  GXEndScene();
  ResetShapeCache();
  return 0;
}

// The input as a .LST model list beside two small models: the list loads or
// not, and every shape of the chain it gives is whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "arkpress/K7.h"
#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"
#include "core/resources/shape_cache.h"
#include "tests/fuzz/temp_folder.h"

namespace {

// Puts the input in a fresh folder as a list file next to two copies of one generated model,
// mounts that folder and walks the chain the list loads to. The model bytes are built once and
// reused, while folder, mount and shape cache last for one input.
void Quiet(const char*) {}

std::vector<uint8_t> Model() {
  arkpress::K7DModel m;
  for (int i = 0; i < 3; ++i) {
    arkpress::K7DVertex v{};
    // The points are (0,0), (1,1) and (2,4), which are not in line, so the single face has an
    // area.
    v.x = float(i);
    v.y = float(i * i);
    m.vertices.push_back(v);
  }
  m.faces = {{0, 1, 2, 0}};
  m.bitmaps = {"skin"};
  arkpress::K7DRecordName node;
  node.name = "Fuselage";
  node.floats = {0, 0, 0, 1, 0, 0, 0};
  node.ids = {-1, 0, -1, -1};
  node.counts = {1, 0, 3, 0};
  node.tail = {0, 0, 0};
  m.nodes = {node};
  return arkpress::writeK7D(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = (InitMemoryPools(), SetResourceMessageHandler(Quiet), SetShapeMessageHandler(Quiet), true);
  (void)started;
  if (size > (1 << 16)) return 0;
  static const std::vector<uint8_t> model = Model();
  auto folder = fuzzfiles::Fresh("model_list");
  fuzzfiles::Write(folder / "near.k7d", model.data(), model.size());
  fuzzfiles::Write(folder / "far.k7d", model.data(), model.size());
  fuzzfiles::Write(folder / "fuzz.LST", data, size);
  MountResources((fuzzfiles::WinPath(folder) + "\\*.*").c_str());
  volatile float sink = 0;
  for (Shape* s = LoadShape("fuzz.LST", 1.0f); s; s = s->next) {
    if (s->nodeCount <= 0 || !s->nodes) std::abort();
    // An empty list name passes; any other must be this list's.
    if (s->listName[0] && std::strcmp(s->listName, "fuzz.LST") != 0) std::abort();
    sink = sink + s->threshold + float(s->listLength);
  }
  // Every input uses the same file names, so a shape left cached could answer for the next list.
  ResetShapeCache();
  UnmountAllResources();
  return 0;
}

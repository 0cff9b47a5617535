// The static geometry register and the switch of the device path for
// meshes (see GXDraw.h).
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "gx/GXDraw.h"

namespace {

struct Declared {
  int vertexCount;
  const int16_t* indices;
  int indexCount;
};

// Keyed by vertex address and holding bare pointers, so declared arrays must stay alive and
// unchanged until forgotten. The local static is built on first use.
std::unordered_map<const K7DVertex*, Declared>& Register() {
  static std::unordered_map<const K7DVertex*, Declared> declared;
  return declared;
}

uint32_t generation = 1;
int deviceMeshes = -1;  // -1: not decided yet

}  // namespace

void GXDeclareStaticMesh(const K7DVertex* vertices, int vertexCount, const int16_t* indices, int indexCount) {
  if (!vertices || !indices || vertexCount <= 0 || indexCount <= 0) return;
  Register()[vertices] = Declared{vertexCount, indices, indexCount};
}

void GXForgetStaticMeshes() {
  Register().clear();
  // Zero is skipped on wrap-around, so it is not a generation number in use.
  if (++generation == 0) generation = 1;
}

// Pointers and counts must match exactly; drawing part of a declared mesh does not count as
// static.
int GXIsStaticMesh(const K7DVertex* vertices, int vertexCount, const int16_t* indices, int indexCount) {
  const auto& declared = Register();
  auto it = declared.find(vertices);
  if (it == declared.end()) return 0;
  const Declared& d = it->second;
  return d.indices == indices && d.vertexCount == vertexCount && d.indexCount == indexCount;
}

uint32_t GXStaticMeshGeneration() { return generation; }

void GXSetDeviceMeshes(int on) { deviceMeshes = on ? 1 : 0; }

int GXDeviceMeshesEnabled() {
  // The environment is read on the first query alone, and an earlier GXSetDeviceMeshes takes
  // precedence. A value other than exactly "1" means off.
  if (deviceMeshes < 0) {
    const char* v = std::getenv("VARNHOLD_DEVICE_MESHES");
    deviceMeshes = (v && std::strcmp(v, "1") == 0) ? 1 : 0;
  }
  return deviceMeshes;
}

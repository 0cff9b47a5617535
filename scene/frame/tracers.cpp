#include <cmath>
#include <cstring>

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "scene/frame/scene_frame.h"
#include "scene/views/views.h"

void (*TracerBatchDraw)(const GXVertex*, int, const int16_t*, int, const float*, int) = GXDrawLitMesh;

namespace {

// The streak (four vertices) and the head (four) of one tracer.
const K7DVertex TracerTemplate[8] = {
    {0.8f, 0, 0, 1, 0, 0, -1, 0, 0, 0.5f},         {0.8f, 0, -1, 1, 0, 0, -1, 0, 0.5f, 0.5f},
    {-0.8f, 0, -1, 1, 0, 0, -1, 0, 0.5f, 1},       {-0.8f, 0, 0, 1, 0, 0, -1, 0, 0, 1},
    {-0.18f, 0.18f, 0, 1, 0, 0, -1, 0, 0, 0},      {0.18f, 0.18f, 0, 1, 0, 0, -1, 0, 0.5f, 0},
    {0.18f, -0.18f, 0, 1, 0, 0, -1, 0, 0.5f, 0.5f}, {-0.18f, -0.18f, 0, 1, 0, 0, -1, 0, 0, 0.5f},
};
const int16_t TracerIndices[12] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7};
const float TracerPlanes[4][4] = {{0, -1, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, -1, 0}};
const GXMaterial TracerMaterial = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, 0};

struct Batch {
  GXVertex vertices[20 * 8];
  int16_t indices[20 * 12];
  float planes[20 * 4 * 4];
  int count;
};
Batch TheBatch;

void Flush(Batch& b) {
  if (!b.count) return;
  TracerBatchDraw(b.vertices, b.count * 8, b.indices, b.count * 12, b.planes, 1);
  b.count = 0;
}

// Rotation of a row vector by heading, then pitch and roll as the model
// matrix of an instance applies them.
void Turn(const TracerInstance& t, float v[3]) {
  Matrix4 m = IdentityMatrix();
  RotateMatrixZ(-t.roll, &m);
  RotateMatrixX(-t.pitch, &m);
  RotateMatrixY(t.heading, &m);
  Vector3 p{v[0], v[1], v[2]};
  TransformPoint(&p, m);
  v[0] = p.x, v[1] = p.y, v[2] = p.z;
}

}  // namespace

void TracerSize(uint32_t id, float d2, float travelled, float* length, float* width) {
  const float k = float(id & 3);
  const float a = d2 * 6.9444445e-7f * 16.0f;
  *length = std::fmin(a + 8.0f * (k + 3.0f), travelled);
  *width = a + 2.0f;
}

int DrawTracerList(const TracerInstance* list, int count, int opaque, float nearLimit, const float camera[3]) {
  GXVertex lit[8];
  GXLightMesh(lit, TracerTemplate, 8, TracerIndices, 12);
  Batch& b = TheBatch;
  b.count = 0;
  int drawn = 0;
  for (int i = 0; i < count; ++i) {
    const TracerInstance& t = list[i];
    const float dx = t.position[0] - camera[0], dy = t.position[1] - camera[1], dz = t.position[2] - camera[2];
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (d2 >= 1.44e6f) continue;
    if (opaque ? d2 < nearLimit * nearLimit : d2 >= nearLimit * nearLimit) continue;
    const GXVec3 c{t.position[0], t.position[1], t.position[2]};
    if (!GXSphereInView(&c, 30)) continue;
    float length, width;
    TracerSize(t.id, d2, t.travelled, &length, &width);
    const float k = float(t.id & 3);
    for (int v = 0; v < 8; ++v) {
      GXVertex& out = b.vertices[b.count * 8 + v];
      out = lit[v];
      // The streak sits k behind the shell, the head one unit further on.
      float p[3] = {TracerTemplate[v].x * width, TracerTemplate[v].y * width,
                    TracerTemplate[v].z * length + (v < 4 ? k : -1.0f)};
      Turn(t, p);
      out.x = p[0] + t.position[0], out.y = p[1] + t.position[1], out.z = p[2] + t.position[2];
      if (v < 4 && (t.id & 1)) out.u += 0.5f;
    }
    for (int f = 0; f < 4; ++f) {
      float n[3] = {TracerPlanes[f][0], TracerPlanes[f][1], TracerPlanes[f][2]};
      Turn(t, n);
      float* p = &b.planes[(b.count * 4 + f) * 4];
      p[0] = n[0], p[1] = n[1], p[2] = n[2], p[3] = 0;
    }
    for (int x = 0; x < 12; ++x) b.indices[b.count * 12 + x] = int16_t(TracerIndices[x] + b.count * 8);
    ++b.count;
    ++drawn;
    if (b.count == TracerBatchSize) Flush(b);
  }
  Flush(b);
  return drawn;
}

void DrawTracers(int opaque, float nearLimit) {
  if (!FirstShell() || !SceneHooks.shellTracer) return;
  static TracerInstance list[2048];
  int n = 0;
  for (SimEntity* s = FirstShell(); s && n < 2048; s = NextShell()) {
    float travelled = 0;
    if (!SceneHooks.shellTracer(s, &travelled)) continue;
    list[n++] = TracerInstance{{s->position[0], s->position[1], s->position[2]}, s->yaw, s->pitch, s->roll, s->id,
                               travelled};
  }
  if (!n) return;
  GXPushState();
  GXSetState(6, opaque ? 1 : 2);
  GXSetState(17, 1);
  GXSetState(4, opaque ? 1 : 0);
  GXPushTextureByName("tracer1bit", 37, 3);
  GXPushMaterial(&TracerMaterial);
  GXPushIdentity();
  float camera[3];
  GetCameraPosition(camera);
  DrawTracerList(list, n, opaque, nearLimit, camera);
  GXPopMatrix();
  GXPopState();
  GXPopTexture();
  GXPopMaterial();
}

void DrawBulletCases() {
  // Spent cases are stores of subtype 0x5006; their model comes with the
  // weapons' store types.
}

/*
 * Draws tracers and bullet cases in batches of vertices transformed on the CPU. Shells or stores
 * are gathered into TracerInstance lists; a template mesh is lit once per call, copied through
 * each instance's matrix and submitted by TracerBatchDraw. The callers push an identity matrix
 * first because the batch already holds placed vertices, and each instance's matrix is popped
 * before a flush. Tracers are split at nearLimit between an opaque far pass and a near pass, so
 * both passes need the same limit if each tracer is to be drawn once.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/resources/shape_cache.h"
#include "core/base/strings.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "gx/GXContext.h"
#include "objects/aircraft/gun_flashes.h"
#include "scene/frame/scene_frame.h"
#include "scene/views/views.h"

// Tracers and bullet cases are both submitted through this pointer, so a replacement must cope
// with either kind of batch.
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
// One direction per triangle: the first two belong to the streak, which lies in the template's xz
// plane, the last two to the head in its xy plane.
const float TracerPlanes[4][4] = {{0, -1, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, -1, 0}};
const GXMaterial TracerMaterial = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, 0};

struct Batch {
  // Room for 20 tracers. The count is both the number stored and the slot being filled, and the
  // flush comes only when it reaches TracerBatchSize, so that constant must not exceed 20.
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

// The template's vertices `first`..`first + 3` and face planes `plane`,
// `plane + 1` through the current model matrix into the batch.
void TransformInto(Batch& b, const GXVertex* lit, int first, int plane, bool otherHalf) {
  // Fills slot b.count without advancing it. DrawTracerList calls this twice per tracer, under
  // different matrices, and raises the count itself once the indices are written.
  const auto m = GXCurrent->currentMatrix;
  for (int v = first; v < first + 4; ++v) {
    GXVertex& out = b.vertices[b.count * 8 + v];
    out = lit[v];
    GXVec4 in{TracerTemplate[v].x, TracerTemplate[v].y, TracerTemplate[v].z, 1}, p{};
    GXTransformVec4(&p, &in, m);
    out.x = p.x, out.y = p.y, out.z = p.z;
    // Moves the streak's u range from 0..0.5 to 0.5..1, so tracers with odd ids show the other
    // half of the texture's width.
    if (otherHalf) out.u += 0.5f;
  }
  for (int f = plane; f < plane + 2; ++f) {
    // A fourth component of 0 keeps the matrix's translation out: a face direction must turn with
    // the tracer but not move with it.
    GXVec4 in{TracerPlanes[f][0], TracerPlanes[f][1], TracerPlanes[f][2], 0}, n{};
    GXTransformVec4(&n, &in, m);
    float* out = &b.planes[(b.count * 4 + f) * 4];
    out[0] = n.x, out[1] = n.y, out[2] = n.z, out[3] = 0;
  }
}

}  // namespace

void TracerSize(uint32_t id, float d2, float travelled, float* length, float* width) {
  // Size grows with squared distance so that far tracers stay visible; a reaches 16 at the
  // 1200-unit limit. At 600 units a is 4, so id 2 gives a length of 4 + 8 * 5 = 44 and a width of
  // 6. The cap by travelled keeps a fresh shell's streak from reaching back past its start.
  const float k = float(id & 3);
  const float a = d2 * 6.9444445e-7f * 16.0f;
  *length = std::fmin(a + 8.0f * (k + 3.0f), travelled);
  *width = a + 2.0f;
}

int DrawTracerList(const TracerInstance* list, int count, int opaque, float nearLimit, const float camera[3]) {
  if (!GXCurrent) return 0;
  GXVertex lit[8];
  GXLightMesh(lit, TracerTemplate, 8, TracerIndices, 12);
  Batch& b = TheBatch;
  b.count = 0;
  int drawn = 0;
  for (int i = 0; i < count; ++i) {
    const TracerInstance& t = list[i];
    const float dx = t.position[0] - camera[0], dy = t.position[1] - camera[1], dz = t.position[2] - camera[2];
    const float d2 = dx * dx + dy * dy + dz * dz;
    // 1.44e6 is 1200 squared; comparing squares saves a root for each shell.
    if (d2 >= 1.44e6f) continue;
    // The opaque pass takes tracers at nearLimit or beyond, the other pass those closer. One
    // exactly at the limit belongs to the opaque pass alone.
    if (opaque ? d2 < nearLimit * nearLimit : d2 >= nearLimit * nearLimit) continue;
    const GXVec3 c{t.position[0], t.position[1], t.position[2]};
    if (!GXSphereInView(&c, 30)) continue;
    float length, width;
    TracerSize(t.id, d2, t.travelled, &length, &width);
    const float k = float(t.id & 3);
    GXPushMatrix();
    GXTranslate(t.position[0], t.position[1], t.position[2]);
    GXRotateY(t.heading);
    GXRotateX(-t.pitch);
    GXRotateZ(-t.roll);
    // The streak turns about the shell's path to face the eye, k behind
    // the shell; the head sits one unit further on.
    GXPushMatrix();
    FaceCameraAboutZ();
    GXTranslate(0, 0, k);
    GXScale(width, width, length);
    TransformInto(b, lit, 0, 0, (t.id & 1) != 0);
    GXPopMatrix();
    GXTranslate(0, 0, -1);
    // The head is not turned to the eye, since that matrix has been popped. Its vertices all have
    // z 0, so length does not affect them and width alone sets its size.
    GXScale(width, width, length);
    TransformInto(b, lit, 4, 2, false);
    GXPopMatrix();
    // Each copy's indices shift by 8 for every tracer before it: in the third slot, template index
    // 5 becomes 21.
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
  // The list holds 2048 tracers and further shells are left out of the pass. The hook decides
  // whether a shell shows a tracer and fills in the distance that TracerSize uses as its cap.
  for (SimEntity* s = FirstShell(); s && n < 2048; s = NextShell()) {
    float travelled = 0;
    if (!SceneHooks.shellTracer(s, &travelled)) continue;
    list[n++] = TracerInstance{{s->position[0], s->position[1], s->position[2]}, s->yaw, s->pitch, s->roll, s->id,
                               travelled};
  }
  if (!n) return;
  float camera[3];
  GetCameraPosition(camera);
  DrawTracerPass(list, n, opaque, nearLimit, camera);
}

int DrawTracerPass(const TracerInstance* list, int count, int opaque, float nearLimit, const float camera[3]) {
  if (!GXCurrent || count <= 0) return 0;
  // Blended tracers where the device has alpha textures, colour-keyed ones
  // elsewhere.
  const bool alpha = GXCurrent->caps[5] != 0;
  GXPushState();
  // The opaque pass uses value 1 even where alpha textures exist, while the texture below depends
  // on the device alone.
  GXSetState(6, opaque ? 1 : alpha ? 2 : 1);
  GXSetState(17, 1);
  GXSetState(4, opaque ? 1 : 0);
  if (alpha)
    GXPushTextureByName("tracer128", 68, 3);
  else
    GXPushTextureByName("tracer1bit", 37, 3);
  GXPushMaterial(&TracerMaterial);
  GXPushIdentity();
  const int drawn = DrawTracerList(list, count, opaque, nearLimit, camera);
  GXPopMatrix();
  GXPopState();
  GXPopTexture();
  GXPopMaterial();
  return drawn;
}

namespace {

const GXMaterial BulletCaseMaterial = {{1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};

// The cases' batch: up to 20 copies of the template's vertices, indices and
// face planes, drawn every 19 cases.
struct CaseBatch {
  // Sized for a full batch on each DrawBulletCaseList call, because the vertex and face counts
  // come from the mesh passed in.
  std::vector<GXVertex> vertices;
  std::vector<int16_t> indices;
  std::vector<float> planes;
  int count = 0;
};

}  // namespace

int DrawBulletCaseList(const TracerInstance* list, int count, const TerrainMesh* mesh, const float camera[3]) {
  if (!GXCurrent || !mesh || mesh->vertexCount <= 0 || count <= 0) return 0;
  const int n = mesh->vertexCount, faces = mesh->faceCount;
  // Indices are signed 16-bit and a full batch holds 20 copies, so a mesh may have at most 1638
  // vertices, 32760 in all. A larger one is not drawn.
  if (n * 20 > 32767) return 0;
  std::vector<GXVertex> lit(static_cast<size_t>(n));
  const auto* vertices = reinterpret_cast<const K7DVertex*>(mesh->vertices);
  GXLightMesh(lit.data(), vertices, n, mesh->indices, 3 * faces);
  CaseBatch b;
  b.vertices.resize(static_cast<size_t>(20 * n));
  b.indices.resize(static_cast<size_t>(20 * 3 * faces));
  b.planes.resize(static_cast<size_t>(20 * 4 * faces));
  auto flush = [&b, n, faces] {
    if (b.count)
      TracerBatchDraw(b.vertices.data(), b.count * n, b.indices.data(), b.count * 3 * faces, b.planes.data(), 1);
    b.count = 0;
  };
  int drawn = 0;
  for (int i = 0; i < count; ++i) {
    const TracerInstance& c = list[i];
    const float dx = c.position[0] - camera[0], dy = c.position[1] - camera[1], dz = c.position[2] - camera[2];
    if (dx * dx + dy * dy + dz * dz >= 115600.0f) continue;  // 340 units
    const GXVec3 centre{c.position[0], c.position[1], c.position[2]};
    if (!GXSphereInView(&centre, 0.33f)) continue;
    GXPushMatrix();
    GXTranslate(c.position[0], c.position[1], c.position[2]);
    GXRotateY(c.heading);
    GXRotateX(-c.pitch);
    GXRotateZ(-c.roll);
    const auto m = GXCurrent->currentMatrix;
    for (int v = 0; v < n; ++v) {
      GXVertex& out = b.vertices[static_cast<size_t>(b.count * n + v)];
      out = lit[static_cast<size_t>(v)];
      GXVec4 in{vertices[v].x, vertices[v].y, vertices[v].z, 1}, p{};
      GXTransformVec4(&p, &in, m);
      out.x = p.x, out.y = p.y, out.z = p.z, out.w = 1;
    }
    for (int f = 0; f < faces; ++f) {
      // As with the tracers, the 0 leaves translation out. The mesh supplies one plane per face,
      // hence the stride of faces per case.
      GXVec4 in{mesh->planes[f].x, mesh->planes[f].y, mesh->planes[f].z, 0}, p{};
      GXTransformVec4(&p, &in, m);
      float* out = &b.planes[static_cast<size_t>((b.count * faces + f) * 4)];
      out[0] = p.x, out[1] = p.y, out[2] = p.z, out[3] = 0;
    }
    for (int x = 0; x < 3 * faces; ++x)
      b.indices[static_cast<size_t>(b.count * 3 * faces + x)] = int16_t(mesh->indices[x] + b.count * n);
    GXPopMatrix();
    ++b.count;
    ++drawn;
    if (b.count == TracerBatchSize) flush();
  }
  flush();
  return drawn;
}

void DrawBulletCases() {
  if (!GXCurrent || !FirstStore()) return;
  // The case model at the world's unit: the first mesh of its first node.
  // The shape cache holds it for the flight (and goes with the flight), so
  // it is looked up there; a missing file is tried again only now and then.
  static float lastTry = -1e9f;
  Shape* model = nullptr;
  for (Shape* c = FirstCachedShape(); c && !model; c = c->next)
    if (EqualNoCase(c->modelName, "bulletcase.k7d")) model = c;
  // The start value of lastTry lets the first attempt through at once. The second test covers a
  // clock that has gone back: after a try at 300, a restart from 0 would otherwise block loading
  // until 305.
  if (!model && (GameTime - lastTry > 5.0f || GameTime < lastTry)) {
    lastTry = GameTime;
    model = LoadShape("bulletcase.k7d", ObjectScale);
  }
  const TerrainMesh* mesh = nullptr;
  if (model && model->root) mesh = model->root->meshes ? model->root->meshes
                                 : model->root->child ? model->root->child->meshes : nullptr;
  if (!mesh) return;
  // Cleared but not freed, so the storage is reused from one call to the next.
  static std::vector<TracerInstance> cases;
  cases.clear();
  for (SimEntity* s = FirstStore(); s; s = NextStore())
    if (s->Subtype() == 0x5006)
      cases.push_back(TracerInstance{{s->position[0], s->position[1], s->position[2]}, s->yaw, s->pitch, s->roll, s->id, 0});
  if (cases.empty()) return;
  float camera[3];
  GetCameraPosition(camera);
  GXPushTextureByName("P1Common-64", 37, 3);
  GXPushMaterial(&BulletCaseMaterial);
  GXPushIdentity();
  DrawBulletCaseList(cases.data(), int(cases.size()), mesh, camera);
  GXPopMatrix();
  GXPopMaterial();
  GXPopTexture();
}

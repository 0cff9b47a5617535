// Structure and bridge walks and the generic draws.
#include "objects/types/structures.h"

#include <cmath>

#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/resources/shape_cache.h"
#include "core/base/vector_math.h"
#include "gx/GX.h"
#include "objects/render/articulation.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"
#include "flight/ground/callback_object.h"

const GXMaterial StructureMaterial = {
    {0.65f, 0.65f, 0.7f, 1}, {0.8f, 0.8f, 0.9f, 1}, {0.22f, 0.22f, 0.19f, 1}, {0, 0, 0, 0}, 15.5f};

namespace {

constexpr int32_t SubtypeAirfieldMarker = 0x2058;
constexpr int StructureTextureFormat = GXFormatPal8;  // 18
constexpr int StructureTextureFlags = 515;

// An entity that is not a StructureEntity counts as undamaged, so its intact meshes are drawn in
// pass 0 and nothing in pass 1.
float StructureDamage(SimEntity* e) {
  auto* s = dynamic_cast<StructureEntity*>(e);
  return s ? s->damage : 0.0f;
}
float StructureScale(SimEntity* e) {
  auto* s = dynamic_cast<StructureEntity*>(e);
  return s ? s->scale : 1.0f;
}

// The meshes of a node drawn in this pass: intact ones in pass 0 while the
// structure stands, damaged ones in pass 1 once destroyed. A mesh without a
// bitmap is never drawn.
void DrawNodeMeshes(ModelNode* node, Shape* shape, SimEntity* e, int pass, bool byDistance) {
  // Exactly 100 already counts as destroyed: at 99.9 pass 0 draws and pass 1 returns here, at 100
  // it is the other way round.
  const bool destroyed = StructureDamage(e) >= 100.0f;
  if ((pass == PassMain && destroyed) || (pass == PassDamaged && !destroyed) || (pass != PassMain && pass != PassDamaged))
    return;
  const bool marker = e->Subtype() == SubtypeAirfieldMarker;
  for (TerrainMesh* m = node->meshes; m; m = m->next) {
    const char* name = MeshBitmapName(shape, m);
    if (!name) continue;
    int flags = StructureTextureFlags;
    // The airfield marker skips the distance rule: it gets flags 3 and leaves the residency level
    // as it is. Bridges come with byDistance false and keep both the default flags and the level
    // their draw has set.
    if (byDistance && !marker) {
      float d;
      GetCameraDistance(e, &d);
      // Set before the texture is pushed, so that the level is in force when the texture is bound
      // for this mesh.
      GXSetState(GXStateResidencyLevel, StructureResidency(d));
    } else if (byDistance) {
      flags = 3;
    }
    GXPushTextureByName(name, StructureTextureFormat, flags);
    GXDrawMesh(reinterpret_cast<const K7DVertex*>(m->vertices), m->vertexCount, m->indices, 3 * m->faceCount,
               reinterpret_cast<const float*>(m->planes), 1);
    GXPopTexture();
  }
}

// Siblings are taken by the loop and children by recursion inside the parent's matrix, so offsets
// add up downwards but not sideways. With a parent at x 10 and its child at x 2, the child is
// drawn at 12, while the parent's next sibling starts again from the matrix the parent started
// from.
void Walk(ModelNode* node, Shape* shape, SimEntity* e, int pass, bool byDistance) {
  for (; node; node = node->sibling) {
    GXPushMatrix();
    GXTranslate(node->offsetX, node->offsetY, node->offsetZ);
    DrawNodeMeshes(node, shape, e, pass, byDistance);
    if (node->child) Walk(node->child, shape, e, pass, byDistance);
    GXPopMatrix();
  }
}

// Leaves one material and one matrix pushed. Each caller must pop both after its walk, or the
// stacks grow with every structure drawn.
void PlaceStructure(SimEntity* e, bool alwaysScale) {
  GXPushMaterial(&StructureMaterial);
  GXPushMatrix();
  GXTranslate(e->position[0], e->position[1], e->position[2]);
  GXRotateY(-e->yaw);
  const float scale = StructureScale(e);
  // Structures skip a scale of 1, which would change nothing; bridges pass alwaysScale and issue
  // it regardless.
  if (alwaysScale || scale != 1.0f) GXScale(scale, scale, scale);
}

// Falls back to filter 2 when there is no current GX context to ask for its preference.
void PreferredFilters() {
  GXSetState(GXStateMinFilter, GXCurrent ? GXCurrent->preferredMinFilter : 2);
  GXSetState(GXStateMagFilter, GXCurrent ? GXCurrent->preferredMagFilter : 2);
}

}  // namespace

// The limits are strict, so a distance of exactly 1200 gets 8, 1950 gets 7 and 2550 gets 6.
int StructureResidency(float d) { return d < 1200.0f ? 9 : d < 1950.0f ? 8 : d < 2550.0f ? 7 : 6; }

void GetCameraDistance(SimEntity* e, float* out) {
  float c[3];
  CameraPosition(c);
  const float dx = c[0] - e->position[0], dy = c[1] - e->position[1], dz = c[2] - e->position[2];
  *out = std::sqrt(dx * dx + dy * dy + dz * dz);
}

void DrawStructureNodes(ModelNode* node, Shape* shape, SimEntity* e, int pass) { Walk(node, shape, e, pass, true); }
void DrawBridgeNodes(ModelNode* node, Shape* shape, SimEntity* e, int pass) { Walk(node, shape, e, pass, false); }

void StructureDrawModel(SimEntity* e, int pass) {
  Shape* shape = SelectLod(e, pass);
  // Returns before anything is pushed, so the early exit leaves the material, matrix and state
  // stacks balanced.
  if (!shape || (pass != PassMain && pass != PassDamaged)) return;
  PlaceStructure(e, false);
  // Pushed before the filters, depth states and per-mesh residency levels are changed, so that the
  // pop after the walk ends their effect.
  GXPushState();
  PreferredFilters();
  GXSetState(GXStateDepthWrite, 1);
  GXSetState(GXStateDepthCompare, 4);
  DrawStructureNodes(shape->root, shape, e, pass);
  GXPopState();
  GXPopMatrix();
  GXPopMaterial();
}

void BridgeDrawModel(SimEntity* e, int pass) {
  Shape* shape = SelectLod(e, pass);
  if (!shape || (pass != PassMain && pass != PassDamaged)) return;
  PlaceStructure(e, true);
  // This draw does not push the whole state, so the two filters are read here and put back by hand
  // after the walk.
  const int mag = GXGetState(GXStateMagFilter), min = GXGetState(GXStateMinFilter);
  PreferredFilters();
  // One level for the whole bridge: its walk does not choose a level per mesh by distance.
  GXSetState(GXStateResidencyLevel, 9);
  DrawBridgeNodes(shape->root, shape, e, pass);
  GXSetState(GXStateMinFilter, min);
  GXSetState(GXStateMagFilter, mag);
  GXPopMatrix();
  GXPopMaterial();
}

int StructureChooseNode(void**, SimEntity*, ModelNode*, int pass) {
  return pass == PassMain || pass == PassDamaged ? ChoiceInherit : ChoiceSkip;
}

void DefaultDrawModel(SimEntity* e, int pass) {
  const int32_t subtype = e->Subtype();
  float carried[3], cockpit[3];
  Shape* cockpitShape = nullptr;
  uint32_t owner = 0;
  // The hook is tested before it is called, and it fills both offsets, the cockpit shape and the
  // owner's id. When it is absent or returns false, the store is drawn like any other entity at
  // the bottom.
  if (e->Category() == CategoryStore && (subtype == 0x5007 || subtype == 0x5008) && ObjectHooks.rocketMounting &&
      ObjectHooks.rocketMounting(e, carried, cockpit, &cockpitShape, &owner)) {
    SimEntity* player = PlayerAircraft();
    const int mode = MainViewMode();
    // In view mode 6 a rocket of the player's own aircraft is drawn with the cockpit shape at the
    // cockpit offset. Rockets of other owners go on to the carried offset below.
    if (mode == 6 && player && player->id == owner) {
      GXPushMatrix();
      GXTranslate(cockpit[0], cockpit[1], cockpit[2]);
      DrawModel(e, cockpitShape, pass);
      GXPopMatrix();
      return;
    }
    // Mode 9 falls through to the plain draw, without the carried offset.
    if (mode != 9) {
      GXPushMatrix();
      GXTranslate(carried[0], carried[1], carried[2]);
      DrawModel(e, e->model, pass);
      GXPopMatrix();
      return;
    }
  }
  DrawModel(e, e->model, pass);
}

void WaypointMarkerDrawModel(SimEntity* marker, int pass) {
  float c[3];
  CameraPosition(c);
  float yaw = 0;
  ComputeBearing(Vector3{c[0], c[1], c[2]}, Vector3{marker->position[0], marker->position[1], marker->position[2]},
                 &yaw, nullptr, nullptr);
  // Turns the marker by its bearing from the camera less about a quarter turn (1.57 radians), so
  // it follows the viewer. The yaw is written into the entity and stays there after the draw.
  marker->yaw = yaw - 1.57f;
  DrawModel(marker, marker->model, pass);
}

// Draws nothing, but gives the registered name a valid callback.
void ShellDrawModel(SimEntity*, int) {}

void FragmentDrawModel(SimEntity* e, int pass) {
  auto* f = dynamic_cast<CallbackObject*>(e);
  if (!f) return;
  float d;
  GetCameraDistance(e, &d);
  // Parts farther than 2500 from the camera are dropped before the model is searched for their
  // node.
  if (d > 2500.0f || !ObjectHooks.partCodeToModelPart) return;
  const int32_t part = ObjectHooks.partCodeToModelPart(f->partCode);
  if (!part) return;
  (void)pass;
  GXPushMatrix();
  GXTranslate(e->position[0], e->position[1], e->position[2]);
  GXRotateY(e->yaw);
  GXRotateX(-e->pitch);
  GXRotateZ(-e->roll);
  // The pass argument is ignored: a broken-off part is drawn from its node down with the damaged
  // pass. A model without that node draws nothing, and the matrix is still popped.
  if (ModelNode* node = FindModelNode(e->model, part)) DrawModelTree(e, node, PassDamaged, ModeShown);
  GXPopMatrix();
}

void RegisterStructureCallbacks() {
  RegisterDrawModel("StructureDrawModel", StructureDrawModel);
  RegisterDrawModel("BridgeDrawModel", BridgeDrawModel);
  RegisterChooseNode("StructureChooseNode", StructureChooseNode);
  RegisterDrawModel("DefaultDrawModel", DefaultDrawModel);
  RegisterDrawModel("WaypointMarkerDrawModel", WaypointMarkerDrawModel);
  RegisterDrawModel("ShellDrawModel", ShellDrawModel);
  RegisterDrawModel("FragmentDrawModel", FragmentDrawModel);
  RegisterChooseNode("DefaultChooseNode", DefaultChooseNode);
}

// The model-tree walk, the entity-free masked walk and the canopy choices.
#include "objects/render/model_tree.h"

#include <cmath>

#include "core/world/entity.h"
#include "core/resources/model_part_names.h"
#include "core/text/settings.h"
#include "core/resources/shape_cache.h"
#include "gx/GX.h"
#include "objects/render/render_services.h"

// 1 when the node's meshes carry bitmaps of the shape's names.
static int NodeIsTextured(const ModelNode* node);

// The cached texture of a mesh, loaded on first use (null: untextured).
static struct GXTexture* MeshTexture(const Shape* shape, TerrainMesh* mesh, int format, int flags);

namespace {

// In radians, about 0.06 degrees; a smaller rest angle costs no matrix call.
constexpr float AngleThreshold = 0.001f;
constexpr int ModelTextureFormat = GXFormatARGB1555;  // 37
constexpr int ModelTextureFlags = 259;
constexpr int CanopyTextureFormat = GXFormatARGB8332;  // 67
constexpr int CanopyTextureFlags = 3;

// Cached mesh handles are valid for one texture generation: a new display
// (another context, or the same context started again) begins a new one.
uint32_t TextureGeneration = 1;
const GXC* GenerationContext = nullptr;
const void* GenerationTextures = nullptr;

// Compares the GX context and its texture list with the pair seen last. A difference in either
// raises the generation, so the numbers stored in the meshes stop matching and MeshTexture reloads
// each one on its next use.
void CheckTextureGeneration() {
  const void* list = GXCurrent ? static_cast<const void*>(GXCurrent->textureList) : nullptr;
  if (GXCurrent != GenerationContext || list != GenerationTextures) {
    GenerationContext = GXCurrent;
    GenerationTextures = list;
    ++TextureGeneration;
  }
}

// How deep the current walks are (see ModelTreeMaxDepth).
thread_local int TreeDepth = 0;
thread_local int MaskedDepth = 0;
// Adds one level on construction and takes it back on destruction, so an early return cannot leave
// the thread's counter raised. It holds a reference because the two walks count separately.
struct DepthGuard {
  int& depth;
  explicit DepthGuard(int& d) : depth(d) { ++depth; }
  ~DepthGuard() { --depth; }
  bool TooDeep() const { return depth > ModelTreeMaxDepth; }
};

// Masked walk state kept across calls.
int MaskedKey = 0;
// The bitmap index the masked walk bound last: -1 means nothing can be reused, 255 stands for the
// null texture of a mesh without a name.
int MaskedBitmap = -1;
int MaskedPushed = 0;

// The turns do not commute: yaw, roll, pitch is part of the pose, so changing the order would
// change how nodes with two or more angles stand.
void Rotate(float yaw, float pitch, float roll) {
  if (yaw > AngleThreshold || yaw < -AngleThreshold) GXRotateY(yaw);
  if (roll > AngleThreshold || roll < -AngleThreshold) GXRotateZ(roll);
  if (pitch > AngleThreshold || pitch < -AngleThreshold) GXRotateX(pitch);
}

void DrawMeshRecord(const TerrainMesh* m) {
  GXDrawMesh(reinterpret_cast<const K7DVertex*>(m->vertices), m->vertexCount, m->indices, 3 * m->faceCount,
             reinterpret_cast<const float*>(m->planes), 1);
}

// Starts from the current top material, so its colours carry over; level is ignored unless
// emissive is set.
void PushMaterialCopy(float diffuseAlpha, bool emissive, float level) {
  GXMaterial copy = GXCurrent ? *GXCurrent->materialTop : GXMaterial{};
  copy.diffuse[3] = diffuseAlpha;
  if (emissive) copy.emissive[0] = copy.emissive[1] = copy.emissive[2] = level;
  GXPushMaterial(&copy);
}

// Depth writes go off so that a see-through surface does not block what is drawn behind it later.
// The caller's post-draw function must pop the state again.
void PushBlendedStates() {
  GXPushState();
  GXSetState(GXStateBlendMode, 2);
  GXSetState(GXStateDepthWrite, 0);
}

// Must run before the walk draws the node: MeshTexture keeps the handle already loaded in a
// generation, so loading here settles the canopy format before DrawModelTree asks with the model
// format.
void LoadCanopyTextures(ModelNode* node) {
  for (TerrainMesh* m = node->meshes; m; m = m->next) MeshTexture(node->shape, m, CanopyTextureFormat, CanopyTextureFlags);
}

bool AlphaBlending() { return GXCurrent && GXCurrent->caps[capAlphaBlend]; }

}  // namespace

const char* MeshBitmapName(const Shape* shape, const TerrainMesh* mesh) {
  if (!shape || !mesh || !shape->bitmapNames || mesh->bitmapIndex >= shape->bitmapCount) return nullptr;
  return shape->bitmapNames[mesh->bitmapIndex];
}

int NodeIsTextured(const ModelNode* node) {
  for (const TerrainMesh* m = node->meshes; m; m = m->next)
    if (MeshBitmapName(node->shape, m)) return 1;
  return 0;
}

// The format and flags count only when a load takes place; a valid cached handle is returned
// whatever they say. A load that gave null is tried again on the next call.
GXTexture* MeshTexture(const Shape* shape, TerrainMesh* mesh, int format, int flags) {
  const char* name = MeshBitmapName(shape, mesh);
  if (!name) return nullptr;
  CheckTextureGeneration();
  if (!mesh->texture || mesh->textureGeneration != TextureGeneration) {
    mesh->texture = GXLoadTexture(name, format, flags);
    mesh->textureGeneration = TextureGeneration;
  }
  return mesh->texture;
}

void ForgetModelTextures() {
  ++TextureGeneration;
  MaskedBitmap = -1;
}

void PushMaterialRecord(const GXMaterial& material) { GXPushMaterial(&material); }

void DrawModel(SimEntity* entity, Shape* shape, int pass) {
  if (shape && shape->root) DrawModelTree(entity, shape->root, pass, ModeShown);
}

// The entity's position applies at the model root only, its attitude at the cockpit root as well,
// so a cockpit turns with the aircraft but is not moved to its world position here. Without an
// entity just the node's own offset and angles apply.
void ApplyNodePose(SimEntity* entity, ModelNode* node) {
  if (entity && node->partId == PartModelRoot)
    GXTranslate(entity->position[0], entity->position[1], entity->position[2]);
  if (entity && (node->partId == PartModelRoot || node->partId == PartCockpitRoot)) {
    GXRotateY(entity->yaw);
    GXRotateX(-entity->pitch);
    GXRotateZ(-entity->roll);
  }
  // The node's rest angles are stored yaw, pitch, roll.
  const float yaw = node->rotationX, pitch = node->rotationY, roll = node->rotationZ;
  // Rotating first makes the offset run along the node's turned axes; otherwise it runs along the
  // parent's.
  if (node->flags & NodeFlagRotateFirst) {
    Rotate(yaw, pitch, roll);
    GXTranslate(node->offsetX, node->offsetY, node->offsetZ);
  } else {
    GXTranslate(node->offsetX, node->offsetY, node->offsetZ);
    Rotate(yaw, pitch, roll);
  }
  // Runs last, so the callback's turns are about the node's own origin.
  if (entity && entity->animateNode) entity->animateNode(entity, node);
}

int DefaultChooseNode(void**, SimEntity*, ModelNode*, int pass) { return pass == PassMain ? ChoiceInherit : ChoiceSkip; }

// Recursion carries the mode down: a node's choice replaces it for that subtree, while the
// caller's copy stays as it was for the siblings. Matrix, texture and post-draw work are each
// undone before returning.
void DrawModelTree(SimEntity* entity, ModelNode* node, int pass, int mode) {
  DepthGuard depth(TreeDepth);
  if (!node || depth.TooDeep()) return;
  // Such a node is still posed and offered to chooseNode, which lets a callback draw flames or
  // emit effects at its place; its meshes and children are left out.
  const bool neverDrawn = (node->partId & PartNeverDrawnBits) != 0;
  GXPushMatrix();
  ApplyNodePose(entity, node);
  void* post = nullptr;
  int choice = entity && entity->chooseNode ? entity->chooseNode(&post, entity, node, pass)
                                            : DefaultChooseNode(&post, nullptr, node, pass);
  // Hide and show share their values, 2 and 3, with DrawMode, so the choice can be stored as the
  // mode.
  if (choice == ChoiceHide || choice == ChoiceShow) mode = choice;
  // Skip cuts off the subtree, but hide still visits the children, and one of them may choose to
  // show itself again.
  if (choice != ChoiceSkip && !neverDrawn) {
    if (mode == ModeShown && node->meshes && !(node->partId & PartNoMeshBits)) {
      // An untextured node draws its first mesh only; the textured branch goes through the whole
      // list.
      if (!NodeIsTextured(node)) {
        GXPushNullTexture();
        DrawMeshRecord(node->meshes);
        GXPopTexture();
      } else {
        for (TerrainMesh* m = node->meshes; m; m = m->next) {
          GXTexture* t = MeshTexture(node->shape, m, ModelTextureFormat, ModelTextureFlags);
          if (t)
            GXPushTexture(t);
          else
            GXPushNullTexture();
          DrawMeshRecord(m);
          GXPopTexture();
        }
      }
    }
    for (ModelNode* child = node->child; child; child = child->sibling) DrawModelTree(entity, child, pass, mode);
  }
  // Tested whatever the choice was, so a callback that sets a post-draw function gets it run even
  // after a skip.
  if (post) reinterpret_cast<PostDrawFn>(post)(entity, node, pass);
  GXPopMatrix();
}

void DrawFrameMeshes(ModelNode* node) {
  if (node && node->meshes) DrawMeshRecord(node->meshes);
}

void ResetMaskedDrawCache() { MaskedKey = 0; }

// At most one texture is kept pushed during the walk and is changed only when the bitmap changes.
// The top call resets that state and pops the last texture, so nested calls must pass top as 0.
void DrawModelTreeMasked(ModelNode* node, int key, int (*test)(int, ModelNode*), Shape* shape, int filtered,
                         int top, int format, uint32_t formatMask) {
  DepthGuard depth(MaskedDepth);
  if (depth.TooDeep()) return;
  if (top) {
    if (filtered) GXSetState(GXStateResidencyLevel, 10);
    MaskedPushed = 0;
    // Every top call binds its first mesh's texture again: the texture the
    // remembered bitmap named was popped by the previous call.
    MaskedBitmap = -1;
  }
  // The top call handles its one node; nested calls go through the siblings too.
  for (; node; node = top ? nullptr : node->sibling) {
    if (node->flags & NodeFlagSkipMasked) continue;
    GXPushMatrix();
    GXTranslate(node->offsetX, node->offsetY, node->offsetZ);
    const int skip = test ? test(key, node) : 0;
    if (!skip && node->meshes) {
      // Bitmap indices mean something only within one key, so a new key forces a fresh bind.
      if (key != MaskedKey) {
        MaskedKey = key;
        MaskedBitmap = -1;
      }
      for (TerrainMesh* m = node->meshes; m; m = m->next) {
        if (node->flags & NodeFlagTextured) {
          const int bitmap = MeshBitmapName(shape, m) ? m->bitmapIndex : 255;
          if (bitmap != MaskedBitmap) {
            if (MaskedPushed) GXPopTexture();
            MaskedBitmap = bitmap;
            GXTexture* t = nullptr;
            if (bitmap != 255) {
              // Each set bit picks ARGB1555 for one bitmap: a mask of 5 does so for bitmaps 0 and
              // 2. The index wraps at 32, so bitmap 34 shares the bit of 2.
              const int f = (formatMask >> (bitmap & 31)) & 1 ? GXFormatARGB1555 : format;
              t = MeshTexture(shape, m, f, filtered ? 771 : 259);
            }
            if (t)
              GXPushTexture(t);
            else
              GXPushNullTexture();
            MaskedPushed = 1;
          }
        }
        if (filtered) {
          const int mag = GXGetState(GXStateMagFilter), min = GXGetState(GXStateMinFilter);
          GXSetState(GXStateMinFilter, GXCurrent ? GXCurrent->preferredMinFilter : 2);
          GXSetState(GXStateMagFilter, GXCurrent ? GXCurrent->preferredMagFilter : 2);
          DrawMeshRecord(m);
          GXSetState(GXStateMinFilter, min);
          GXSetState(GXStateMagFilter, mag);
        } else {
          DrawMeshRecord(m);
        }
      }
    }
    if (!skip && node->child) DrawModelTreeMasked(node->child, key, test, shape, filtered, 0, format, formatMask);
    GXPopMatrix();
  }
  if (top && MaskedPushed) {
    GXPopTexture();
    MaskedPushed = 0;
  }
}

int32_t PartId(const char* name) { return ClassifyPartName(name); }

// The roll slides the texture and fades the glass: at 90 degrees u is 0.05 and alpha 0.25, upside
// down they are 0.1 and 0. The checks come before the first push, so a skip leaves nothing to
// undo.
int CanopyGlassChooseNode(void** out, SimEntity* aircraft, ModelNode* glass) {
  if (MainViewMode() != 6 || !glass || !AlphaBlending() || !NodeIsTextured(glass) || !aircraft) return ChoiceSkip;
  const float deg = aircraft->roll * 57.29578f;
  const float u = deg * (1.0f / 180.0f) * 0.1f;
  // The texture stack stays selected until PopCanopyGlassState, which must select the model stack
  // again before DrawModelTree pops the node's matrix.
  GXSelectMatrixStack(GXStackTexture);
  GXPushMatrix();
  GXTranslate(u, 0, 0);
  LoadCanopyTextures(glass);
  PushMaterialCopy((1.0f - std::fabs(deg) / 180.0f) * 0.5f, true,
                   ObjectHooks.emissiveLevel ? ObjectHooks.emissiveLevel() : 0.0f);
  PushBlendedStates();
  SetPostDraw(out, PopCanopyGlassState);
  return ChoiceShow;
}

void PopCanopyGlassState(SimEntity*, ModelNode*, int) {
  GXPopState();
  GXPopMaterial();
  GXPopMatrix();  // the texture stack, still current
  GXSelectMatrixStack(GXStackModel);
}

int CanopyOverlayChooseNode(void** out, SimEntity*, ModelNode* overlay, int32_t partId) {
  static const int32_t bloodLeft = PartId("Blood_L_Grp"), bloodRight = PartId("Blood_R_Grp");
  if ((partId == bloodLeft || partId == bloodRight) && !Settings.Gore) return ChoiceSkip;
  if (MainViewMode() != 6 || !overlay || !AlphaBlending() || !NodeIsTextured(overlay)) return ChoiceSkip;
  LoadCanopyTextures(overlay);
  GXMaterial white = GXCurrent ? *GXCurrent->materialTop : GXMaterial{};
  for (float& c : white.diffuse) c = 1.0f;
  GXPushMaterial(&white);
  PushBlendedStates();
  SetPostDraw(out, PopCanopyOverlayState);
  return ChoiceShow;
}

void PopCanopyOverlayState(SimEntity*, ModelNode*, int) {
  GXPopState();
  GXPopMaterial();
  GXSelectMatrixStack(GXStackModel);
}

int DrawNodeTranslucent(void** out, SimEntity*, ModelNode*) {
  PushMaterialCopy(0.25f, false, 0.0f);
  PushBlendedStates();
  SetPostDraw(out, PopNodeTransform);
  return ChoiceShow;
}

// Undoes the state and material pushes of DrawNodeTranslucent; it touches no matrix.
void PopNodeTransform(SimEntity*, ModelNode*, int) {
  GXPopState();
  GXPopMaterial();
}

void PopRenderState(SimEntity*, ModelNode*, int) { GXPopMaterial(); }

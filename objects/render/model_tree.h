// The model-tree renderer: one recursive walk over a model's node tree draws
// every 3D model (aircraft, vehicles, structures' effects, cockpits). The walk
// poses each node on the GX model stack, lets the owning entity animate it
// and choose whether it is drawn, binds one texture per mesh and draws.
//
// Node choices (the ChooseNodeFn result): 0 keep the inherited mode, 1 skip
// the node and its subtree, 2 hide the node and its subtree, 3 show them (a
// child may choose again for its own subtree). A choice may hand back a
// post-draw function, run once after the node's subtree and before its
// matrix is popped, that undoes what the choice pushed.
//
// Passes: 0 main, 1 damaged, 2 translucent, 4 shadow.
#pragma once

#include <cstdint>

class SimEntity;
struct ModelNode;
struct Shape;
struct TerrainMesh;

enum RenderPass : int { PassMain = 0, PassDamaged = 1, PassTranslucent = 2, PassShadow = 4 };
enum NodeChoice : int { ChoiceInherit = 0, ChoiceSkip = 1, ChoiceHide = 2, ChoiceShow = 3 };
enum DrawMode : int { ModeHidden = 2, ModeShown = 3 };

using PostDrawFn = void (*)(SimEntity* entity, ModelNode* node, int pass);

// Part ids and class bits the walk tests.
constexpr int32_t PartModelRoot = 196;
constexpr int32_t PartCockpitRoot = 238;
constexpr int32_t PartClassGroup = 0x10000;
constexpr int32_t PartClassDamagedOnly = 0x2000000;
constexpr int32_t PartClassMarking = 0x10000000;
// Flame, effect and light, exhaust, tyre, coolant and hydraulic points.
constexpr int32_t PartNeverDrawnBits = 0x1F20000;
// The above, groups and hardpoint pivots: nodes whose own meshes are not drawn.
constexpr int32_t PartNoMeshBits = 0x1FF0000;

// Node file flags.
constexpr uint16_t NodeFlagTextured = 0x02;
constexpr uint16_t NodeFlagRotateFirst = 0x04;
constexpr uint16_t NodeFlagSkipMasked = 0x08;

// Stores a post-draw function through a choice's out slot.
inline void SetPostDraw(void** out, PostDrawFn fn) {
  if (out) *out = reinterpret_cast<void*>(fn);
}

// Walks stop this many nodes below where they started: a damaged tree that
// slipped past the load checks draws partly instead of overflowing the stack
// (each level pushes a matrix; GX's stack holds 16, and the scene holds a few).
constexpr int ModelTreeMaxDepth = 12;

// DrawModelTree(entity, root of shape, pass, shown). The entity may be null:
// no entity pose, no animation, the default choice.
void DrawModel(SimEntity* entity, Shape* shape, int pass);
void DrawModelTree(SimEntity* entity, ModelNode* node, int pass, int inheritedMode);
// One node's transform on the current GX matrix, then the entity's animation.
void ApplyNodePose(SimEntity* entity, ModelNode* node);
// 0 in pass 0, 1 in every other pass.
int DefaultChooseNode(void** out, SimEntity* entity, ModelNode* node, int pass);
// The node's first mesh with whatever texture is current (animation frames).
void DrawFrameMeshes(ModelNode* node);

// The entity-free walk of the inset gauges and the target arrow: no
// rotation, no animation; test(key, node) != 0 skips a node.
void DrawModelTreeMasked(ModelNode* node, int key, int (*test)(int key, ModelNode* node), Shape* shape,
                         int filtered, int top, int format, uint32_t formatMask);
void ResetMaskedDrawCache();

// The bitmap name of a mesh, or null when its index lies beyond the shape's
// names (such a mesh is drawn untextured).
const char* MeshBitmapName(const Shape* shape, const TerrainMesh* mesh);
// Forgets every cached mesh texture (a new display's textures).
void ForgetModelTextures();

// Canopy glass and canopy overlays of the 3D cockpit view (the aircraft's
// translucent pass passes the group's first child).
int CanopyGlassChooseNode(void** out, SimEntity* aircraft, ModelNode* glass);
int CanopyOverlayChooseNode(void** out, SimEntity* aircraft, ModelNode* overlay, int32_t partId);
// Pushes a copy of the material at a quarter alpha and blended states: 3.
int DrawNodeTranslucent(void** out, SimEntity* entity, ModelNode* node);
void PopNodeTransform(SimEntity* entity, ModelNode* node, int pass);
void PopCanopyGlassState(SimEntity* entity, ModelNode* node, int pass);
void PopCanopyOverlayState(SimEntity* entity, ModelNode* node, int pass);
// Pops the top material only.
void PopRenderState(SimEntity* entity, ModelNode* node, int pass);
// Pushes a material record onto the GX material stack.
void PushMaterialRecord(const struct GXMaterial& material);

// Part ids of the overlays the canopy code names.
int32_t PartId(const char* name);

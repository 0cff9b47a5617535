// Clouds: up to six horizontal layers divide the air into bands (the band of
// a height is the number of layers at or below it); the bands order the
// translucent draw list so particles, puffs, planes and objects on either
// side of a layer composite in the right order. Three kinds of layer are
// drawn: the overcast of the mission visibility (two textured planes and the
// fly-through overlay while the eye is inside), the 3D cloud layer of seeded
// puffs (the same in every frame, stored nowhere), and the top layer at 50000
// that closes the highest band. Without alpha blending a field of flat sky
// sprites stands in for the overcast planes.
//
// The frame rebuilds the table every frame (ResetCloudLayers), queues the
// entries through the sink it hands over (its draw list) and calls back into
// DrawCloudPuffEntry and DrawCloudLayer for them.
#pragma once

#include <cstdint>

#include "gx/GXLight.h"

enum CloudLayerKind : int32_t { CloudLayerEmpty = 0, CloudLayerOvercast = 1, CloudLayer3D = 2, CloudLayerTop = 3 };

struct CloudLayer {
  int32_t kind;
  float base;       // the sort key of the table
  float top;        // the upper plane of an overcast layer
  float lowerEdge;  // the fly-through fades in from here (below base)
  float upperEdge;  // and out to here (above top)
  float density;    // puff density of a 3D layer
  char textureName[32];
  GXMaterial material;
};

constexpr int CloudLayerSlots = 6;
constexpr int MaxCloudPuffs = 300;
constexpr float CloudCellSize = 4000.0f;
constexpr float CloudPuffRadius = 468.0f;

extern const CloudLayer TopCloudLayer, EmptyCloudLayer, Clouds3DLayer;
// Visibility 1..4 (index 0..3); SelectCloudTextures rewrites their textures.
extern CloudLayer VisibilityCloudLayers[4];

extern CloudLayer CloudLayerTable[CloudLayerSlots];
extern int32_t CloudLayerOrder[CloudLayerSlots];
extern int32_t CameraCloudBand;
// The mission visibility (0..4) of the frame's table.
extern int32_t CloudVisibility;

struct CloudPuffRecord {
  float x, y, z, radius;
};
extern CloudPuffRecord CloudPuffs[MaxCloudPuffs];
extern int32_t CloudPuffCount;
extern uint32_t CloudPuffSeed;

// The draw-list entry kinds this room queues (the frame's list keeps them).
enum CloudEntryKind : int32_t { CloudPuffEntry = 1, CloudLayerEntry = 2, ParticleBandEntry = 3 };
// Appends one entry; 0 once the list is full.
using CloudEntrySink = int (*)(int32_t kind, float depth, int32_t layer, void* payload);

// The layer definition of a visibility, null for 0 or out of range.
const CloudLayer* VisibilityCloudLayer(int visibility);
void SetCloudLayer(int slot, const CloudLayer* definition);
// Empties the table, puts the top layer in slot 0, the overcast of the
// visibility in slot 1 and, with 3D clouds on, the 3D layer in slot 2; sets
// CameraCloudBand from the eye height and empties the puff records.
void ResetCloudLayers(int visibility, int clouds3D, float eyeY);
int CloudBandAt(float y);
// The particle band an entry of kind ParticleBandEntry carries.
inline int ParticleBandOf(const void* payload) { return static_cast<int>(reinterpret_cast<intptr_t>(payload)); }
void AddCloudBandEntries(CloudEntrySink add);
void AddCloudLayerEntry(const CloudLayer* definition, CloudEntrySink add);

// The ground-plan part of the view volume the puffs are placed in.
struct CloudView {
  float minX, maxX, minZ, maxZ;
  float eye[3];
};
// Places the visible puffs of the 3D layers and queues them; returns the
// number placed (at most MaxCloudPuffs).
int Queue3DCloudPuffs(const CloudView& view, CloudEntrySink add);

// Sub-sphere templates of the puffs, built once per run on first use.
struct CloudPuffTemplate {
  int32_t count;
  float radius;
  float x[40], size[40], z[40], angle1[40], angle2[40], angle3[40];
};
extern CloudPuffTemplate CloudPuffTemplates[8];
void BuildCloudPuffTemplates();
// Yaw (radians) and template number of a puff at x.
float CloudPuffYaw(float x);
int CloudPuffTemplateOf(float x);

// Drawing.
void DrawCloudPuffEntry(float x, float y, float z, float radius);
void DrawCloudPuff(float x, float y, float z, int divisor);
void DrawCloudLayer(const CloudLayer* definition);
void DrawTopClouds();
void BuildTopCloudField();

// Fly-through: the first slot whose fade edges hold y strictly, -1 for none,
// and the fade (squared) at y inside it.
int FlythroughSlotAt(float y);
float FlythroughFade(const CloudLayer& layer, float y);
struct FlythroughOverlay {
  float counter;
  float u, v;
};
extern FlythroughOverlay FlythroughOverlays[2];
extern uint32_t FlythroughClock;
// Draws the overlay for an eye at position moving with velocity (units/s).
void DrawCloudFlythrough(const float position[3], const float velocity[3]);
// Moves an overlay by a view-space motion (mx, my, mz) of distance units.
void AdvanceFlythroughOverlay(FlythroughOverlay& o, float distance, float mx, float my, float mz);

// The overcast texture of a visibility; returns 0.
int SelectCloudTextures(int visibility);

// What the clouds read of later rooms: the ground light colour of the frame,
// the system millisecond clock (GXMilliseconds when empty) and the scene fog
// to put back after the sky sprites.
struct CloudServices {
  uint32_t (*groundLight)();
  uint32_t (*milliseconds)();
  void (*restoreFog)();
};
extern CloudServices CloudHooks;

// The eye position and angles of the view matrix, and the per-axis bounds of
// the view volume with the corner coordinate nearest the eye on each axis.
void ViewVolumeBounds(float eye[3], float angles[3], float min[3], float max[3], float nearest[3]);

// Fog off for the sprites and overlays that must not fade: mode 0 with the
// gamma-corrected black.
void SceneFogOff();

// Depth of a draw-list entry from a squared distance: one Newton step from
// a bit-pattern estimate of the square root.
float ApproximateSqrt(float squared);

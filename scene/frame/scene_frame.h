// The 3D picture of one flight frame: SetupSceneFrame places the camera,
// the projection, fog and lights; DrawSceneObjects draws every object with
// its shadow, the translucent remainder in back-to-front order and the
// tracers. The level-of-detail choice every model callback makes is here.
#pragma once

#include <cstdint>

#include "gx/GX.h"
#include "scene/world/clouds.h"

class SimEntity;
struct Shape;
struct ModelNode;

// What the frame needs of the subsystems drawn after it or of the session.
// An empty slot gives the neutral answer.
struct SceneServices {
  int (*visibility)();  // the mission's visibility, 0..4
  int (*cinemaRunning)();
  int (*editMode)();
  void (*drawTerrain)();
  // A shell that carries the tracer mark: its id, travelled distance.
  int (*shellTracer)(SimEntity* shell, float* travelled);
  // The buffet shake of the player's view (radians), 0 without one.
  float (*buffetShake)();
  // The eye point of the player's 3D cockpit, in the aircraft's frame.
  void (*cockpitEyePoint)(float out[3]);
  // The camera distance of an object for the labels.
  float (*cameraDistance)(SimEntity* entity);
  int (*networkGame)();
};
extern SceneServices SceneHooks;
// The mission visibility of the frame, 0..4 (2 without a session).
int SceneVisibility();

// Far plane and fog of a frame, from the camera height, the mission
// visibility (0..4), the terrain detail (0..4) and the screen width.
float SceneFarPlane(float cameraY, int visibility, int terrainDetail, int width);
float SceneFogDensity(float cameraY, int visibility, int terrainDetail);
// The fog state of the frame, set again after effects that turn fog off.
extern int32_t SceneFogMode;
extern float SceneFogDensityValue;
void ApplySceneFog();
// Frames that still clear the whole screen before a letterboxed one.
extern int32_t CinemaClearFrames;
// Set by explosions near the camera during a frame, read by the next one.
extern int32_t CameraJitter;
// Set by the render reset: the next frame brings the time-of-day colours up.
extern int32_t ForceDayUpdate;

int SetLightAsAmbient(int slot, const GXLight* light);
int SetLightBlend(int slot, const GXLight* light, float t);
void ApplyRenderOptions();
void SetupSceneFrame();
void ResetSceneRenderState();
void PlaceCamera(float x, float y, float z, float a, float b, float c);

// Level of detail: the shape of the entity's chain to draw in a pass, null
// when it is too small or out of view.
Shape* SceneSelectLod(SimEntity* entity, int pass);
// The choice for a known projected size (pixels), without the projection.
Shape* ChooseLodForSize(SimEntity* entity, int pass, float size);

// The screenshot: the first free "screenNNN.bmp" of the folder, created
// exclusively so no earlier picture is overwritten. Writes the name taken;
// 0 when no name is free or the write failed.
int TakeScreenshot(const char* folder, char* nameOut, int nameSize);
// The key handler of the screen commands (screenshot, recall messages).
void HandleScreenCommand(int key, int shift, int ctrl, int alt);

// The translucent draw list. Kinds 1 to 3 are the cloud entries
// (CloudPuffEntry, CloudLayerEntry, ParticleBandEntry of the clouds).
enum DrawListKind : int32_t { DrawObjectTranslucent = 0, DrawFlakSmoke = 4 };
struct DrawListEntry {
  int32_t kind;
  float depth;
  int32_t layer;
  void* payload;
};
constexpr int DrawListCapacity = 1600;
struct DrawListRecord {
  int32_t count;
  DrawListEntry entries[DrawListCapacity];
  DrawListEntry* order[DrawListCapacity];
};
extern DrawListRecord DrawList;
// 0 once the list is full.
int AddDrawListEntry(int32_t kind, float depth, int32_t layer, void* payload);
void SortDrawList();
void DrawDrawList();
// What the frame calls of the particle effects (a later room) at their
// places in the frame; an empty slot does nothing.
struct SceneEffectServices {
  void (*setupFlashLights)();     // the set-up, before the terrain
  void (*beginEffects)();         // DrawSceneObjects' start: eye, per-frame counts
  void (*drawShockRings)();       // rings of visible explosions, before the objects
  void (*queueFlakSmoke)();       // 3D clouds on: flak puffs as draw-list entries
  void (*ageCraters)();           // the objects pass, after the opaque tracers
  void (*drawDebrisChips)();      // after the objects pass
  void (*drawParticleBand)(int band);     // a particle-band entry
  void (*drawSmokeSprite)(void* sprite);  // a flak-smoke entry
  void (*drawOverlays)();         // blackout, redout and glare, late in the frame
};
extern SceneEffectServices SceneEffectHooks;

// View bounds of the frame and the eye.
struct ViewBounds {
  float min[3], max[3];
  float nearest[3];
};
extern ViewBounds SceneBounds;
extern float SceneEye[4];
void SetupFrustum(ViewBounds* bounds);

// The objects pass.
extern float EffectsStep;
extern float MaxSmokeDuration;
void SetEffectsDetail(int effectDetail);
// Brings an entity's effects clock up to the game clock: one callback run,
// a clock more than 8 s behind jumps to now - 8. Returns the steps taken.
int RunEffectsClock(SimEntity* entity, float now);
// 1 when the distance culling keeps the entity (squared camera distance).
int KeptAtDistance(const SimEntity* entity, float d2);
void DrawObjectsPass();
void DrawSceneObjects();
// Objects drawn in the last pass (statistics), and of them those that are
// not structures: the aircraft, vehicles and stores a mission puts in the
// fixed world of bridges and buildings.
extern int32_t ObjectsDrawn;
extern int32_t MovingObjectsDrawn;
// Passes since the start of the run that drew the player's aircraft.
extern int64_t PlayerAircraftDrawn;

// Ground shadows.
struct ShadowState {
  float point[3];
  float flip, bankScale, pitchScale;
  float ground, height;
  float normal[3];
  int32_t first;
};
extern ShadowState SceneShadow;
float ShadowFade(float heightAboveGround);
// Bank and pitch scales of an aircraft's shadows from its attitude.
void ShadowScales(float rollDegrees, float pitchDegrees, int second, int p38, float* bank, float* pitchScale,
                  float* flip, int rollPositive);
int ComputeShadowPoint(SimEntity* e, int second);
void DrawModelShadow(SimEntity* e, Shape* shadow, int pass);
// The twin-boom type's extra rectangle under its booms (first shadow only).
void DrawP38ShadowQuad(SimEntity* e);
// The twin-boom type's shadow choice: its main-pass rules without their
// render states (cockpit, bays and wheels inherit), the pilot only while
// aboard, damage-only parts once damaged.
int P38ShadowChoose(void** out, SimEntity* e, ModelNode* node);
void DrawObjectLabel(SimEntity* e);
constexpr uint32_t LabelColourFriend = 0xFF0000FF, LabelColourFoe = 0xFFFF0000;

// Tracers and bullet cases, instanced in batches of 19.
constexpr int TracerBatchSize = 19;
struct TracerInstance {
  float position[3];
  float heading, pitch, roll;
  uint32_t id;
  float travelled;
};
// Length and width of a tracer at a squared camera distance.
void TracerSize(uint32_t id, float d2, float travelled, float* length, float* width);
// The draw call of a batch; GXDrawLitMesh unless replaced (tests count).
extern void (*TracerBatchDraw)(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount,
                               const float* planes, int clip);
// Draws the tracers of a list (the opaque pass: the far ones).
int DrawTracerList(const TracerInstance* list, int count, int opaquePass, float nearLimit, const float camera[3]);
// A pass over a list under the tracers' states, texture and material.
int DrawTracerPass(const TracerInstance* list, int count, int opaquePass, float nearLimit, const float camera[3]);
void DrawTracers(int opaquePass, float nearLimit);
// The spent cases within 340 units, instanced from the case model's mesh
// (its lit template); the cartridge stores of the registry for the pass.
struct TerrainMesh;
int DrawBulletCaseList(const TracerInstance* cases, int count, const TerrainMesh* mesh, const float camera[3]);
void DrawBulletCases();

// Ground-gun flashes.
struct GunFlashFields {
  int32_t active;
  int32_t phaseA, phaseB;
  float timerA, timerB;
  float glowScale;
  float blastSize;
  float alpha;
};
GunFlashFields* VehicleGunFlash(SimEntity* vehicle);
// One frame of the blast: 1 while it is to be drawn this frame.
int StepGunBlast(GunFlashFields* f, float dt, float* fadeStep);
void SetVehicleLights(SimEntity* vehicle, Shape* shape, const float points[3][3], int32_t node);
void RestoreVehicleLights(SimEntity* vehicle);
void DrawVehicleLightSpot(SimEntity* vehicle, int32_t node);
void DrawTankGunBlast(SimEntity* vehicle);
void DrawGunsightNode(SimEntity* entity, ModelNode* node);
void DrawGunstaxisNode(SimEntity* entity, ModelNode* node);
// The reticle on the sight's node of the 3D cockpit: kind 0 a reflector
// gunsight, 1 a gun-axis sight.
void DrawCockpitSightNode(SimEntity* entity, ModelNode* node, int kind);

// The whole 3D frame of the flight: camera update, set-up, terrain, sky,
// objects, labels and the cockpit.
void DrawFlightScene();
// What is drawn after the text layer: the padlock arrow, blackout, glare.
void DrawFlightOverlays();
// Fills the model code's slots with the scene's own services.
void InstallSceneServices();

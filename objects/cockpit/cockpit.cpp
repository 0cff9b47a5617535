/*
 * Draws the player's cockpit and the views that go with it, and loads the models they need.
 * LoadCockpitModels picks the files by the player's subtype and stores the family in
 * CockpitFamily, which stays CockpitNone until then and keeps DrawCockpit idle. Each DrawCockpit
 * call asks the main view for its mode, draws the sight or the 3D scene to match, then hands over
 * to the target window and the instrument inset. The optional steps go through CockpitHooks and
 * are left out when a slot is empty. Needles are animated by family, with the aircraft in the
 * scene and without one in the inset.
 */
#include "objects/cockpit/cockpit.h"

#include <cmath>

#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/resources/shape_cache.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "flight/damage/damage_model.h"
#include "flight/model/controls.h"
#include "flight/model/flight_records.h"
#include "gx/GX.h"
#include "objects/cockpit/gauges.h"
#include "objects/render/model_tree.h"

// The pass: the sight in view mode 11, the cockpit scene in mode 6, then the
// target window and the inset in every mode.
static void DrawCockpitPass(int32_t family);

int32_t CockpitFamily = CockpitNone;
CockpitModelsRecord CockpitModels{};
CockpitServices CockpitHooks{};
int32_t CockpitModelLoads = 0;

namespace {

constexpr float DegToRad = 0.017453292f;
constexpr int ViewCockpit3D = 6, ViewForwardSight = 11;

// The subtype code each family's pass hands to the inset drawer.
int32_t FamilySubtype(int32_t family) {
  // A family without a case of its own gets SubtypeP51.
  switch (family) {
    case CockpitP47: return SubtypeP47;
    case CockpitP38: return SubtypeP38;
    case CockpitME262: return SubtypeME262;
    case CockpitBF109: return SubtypeBF109;
    case CockpitFW190: return SubtypeFW190;
    case CockpitSPITFIRE: return SubtypeSPITFIRE;
    default: return SubtypeP51;
  }
}

int32_t PlayerSubtype() { return PlayerEntity ? PlayerEntity->Subtype() : 0; }

// The inset gauges are animated without an aircraft.
template <int F>
int InsetGauge(SimEntity*, ModelNode* node) {
  return AnimateCockpitNode(F, nullptr, node);
}
// Indexed directly by the family number, which is also the template argument, so the order must
// follow the family codes. Entry 0 has no gauge routine.
const InsetGaugeFn InsetCallbacks[8] = {nullptr,        InsetGauge<1>, InsetGauge<2>, InsetGauge<3>,
                                        InsetGauge<4>, InsetGauge<5>, InsetGauge<6>, InsetGauge<7>};

void AnimateGauge(SimEntity* aircraft, ModelNode* node) { AnimateCockpitNode(CockpitFamily, aircraft, node); }

void DrawCockpitScene(int32_t family, AircraftEntity* player) {
  GXC* gx = GXCurrent;
  const CockpitFamilyData& data = FamilyData(family);
  // Without the views, the main view's own 44 degrees, looking ahead.
  float fov = 44, heading = 0, pitch = 0, roll = 0;
  if (CockpitHooks.mainView) CockpitHooks.mainView(&fov, &heading, &pitch, &roll);

  GXBeginScene(0, 0, gx->screenWidth - 1, gx->screenHeight - 1);
  GXSelectMatrixStack(GXStackProjection);
  GXPerspective(fov * DegToRad, 1.3333334f, 0.07f, 75.0f);
  // Only the depth buffer: the cockpit lies over the outside picture.
  GXClear(0, 2);

  if (CockpitHooks.applyRenderOptions) CockpitHooks.applyRenderOptions();
  // At the lowest object detail the light is given as plain ambient light, provided the hook is
  // there; otherwise it is set as a normal light.
  if (Settings.ObjectDetail > 0 || !CockpitHooks.setLightAsAmbient) GXSetLight(0, &data.light);
  else CockpitHooks.setLightAsAmbient(0, &data.light);
  GXSetState(6, 0);
  GXSetState(0, 1);
  GXSetState(1, 1);

  GXSelectMatrixStack(GXStackView);
  GXResetMatrixStack();
  // One shake value goes into both pitch and yaw, so a buffet moves the view diagonally.
  const float s = BuffetShake(player);
  float headPitch = 0, headYaw = 0;
  if (CockpitHooks.headPan) CockpitHooks.headPan(&headPitch, &headYaw);
  GXRotateX(headPitch + s);
  GXRotateY(s - headYaw);
  float eye[3];
  GetCockpitEyePoint(eye);
  // The camera stands at the eye offset alone, without the aircraft's world position. The cockpit
  // is therefore drawn close to the origin, where the short depth range of 0.07 to 75 is enough.
  GXSetCamera(eye[0], eye[1], eye[2], roll, pitch, -heading);

  GXSelectMatrixStack(GXStackModel);
  GXSetState(0, 3);
  GXSetState(1, 3);
  GXSetState(0, 1);
  GXSetState(1, 1);
  GXSetState(6, 1);
  GXSetState(9, 2);
  GXSetState(8, 2);
  // The top of the material stack is replaced, nothing is pushed.
  *gx->materialTop = CockpitMaterialForHour(family, MissionClock.hours);
  GXPushMatrix();

  // A damaged cockpit that did not load falls back to the intact model, so damage cannot make the
  // cockpit disappear.
  Shape* shape = CheckCockpitDamage(player, 0) ? CockpitModels.damagedCockpit : CockpitModels.cockpit;
  if (!shape) shape = CockpitModels.cockpit;
  if (shape && shape->root) {
    // The cockpit root turns with the aircraft but stays at the camera.
    shape->root->partId = PartCockpitRoot;
    // The lights must be set before the first pass and restored after the last, since all passes
    // are lit by them.
    SetGunFlashLights(player, shape, data.flashScale, data.flashLight, data.groups[0], data.groups[1], data.groups[2]);
    GXPushMatrix();
    DrawModel(player, shape, PassMain);
    if (player->totalDamage > 0) DrawModel(player, shape, PassDamaged);
    // Translucent parts come last so that they blend over what the earlier passes drew.
    DrawModel(player, shape, PassTranslucent);
    RestoreGunFlashLights();
    GXPopMatrix();
  }
  GXPopMatrix();
  GXEndScene();
}

}  // namespace

// Moves the seat position with the forces on the pilot. The load factor counts from 1, so level
// flight causes no shift, while 3 g moves the eye by 2 * ky along y. Without an aircraft the
// defaults 0, 1 and 0 leave just the seat and the fixed offsets. The seat values are stored in the
// reverse of the output order.
void CockpitEyeOffset(float out[3]) {
  const AircraftEntity* a = AsAircraftEntity(PlayerEntity);
  const EyePointRow& r = EyePointRowFor(PlayerSubtype());
  const float gL = a ? a->lateralG : 0, gN = a ? a->loadFactor : 1, gF = a ? a->longitudinalG : 0;
  out[0] = *r.seat[2] - r.kx * gL + r.dx;
  out[1] = *r.seat[1] + r.dy - (gN - 1) * r.ky;
  out[2] = *r.seat[0] + r.kz * gF + r.dz;
  if (Settings.RealSize)
    for (int i = 0; i < 3; ++i) out[i] *= 0.6060606f;
}

// Turns the offset by the aircraft's attitude, so the eye stays in the seat while the aircraft
// banks. Without a player the unturned offset is returned.
void GetCockpitEyePoint(float out[3]) {
  CockpitEyeOffset(out);
  const SimEntity* p = PlayerEntity;
  if (!p) return;
  Matrix4 m = IdentityMatrix();
  RotateMatrixYXZ(&m, -p->pitch, -p->roll, p->yaw);
  Vector3 v{out[0], out[1], out[2]};
  TransformPoint(&v, m);
  out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

// Has to run again when the player's aircraft or the object detail changes, because both are read
// only here to choose the models. Without a player the subtype is 0.
void LoadCockpitModels() {
  ++CockpitModelLoads;
  const int32_t subtype = PlayerSubtype();
  const CockpitFiles& files = CockpitFilesFor(subtype);
  const int detail = Settings.ObjectDetail;
  CockpitModels.padlockArrow = LoadShapeUnscaled("cpitarrow.k7p");
  CockpitModels.cockpit = LoadShape(CockpitFileName(subtype, detail, 0), ObjectScale);
  CockpitModels.damagedCockpit = LoadShape(CockpitFileName(subtype, detail, 1), ObjectScale);
  CockpitModels.sight = LoadShapeUnscaled("target.k7p");
  for (int i = 0; i < 6; ++i) CockpitModels.insets[i] = LoadShapeUnscaled(files.insets[i]);
  CockpitFamily = files.family;
  for (int32_t& slot : CockpitModels.popupSlots) slot = 0;
  if (CockpitHooks.clearViewState) CockpitHooks.clearViewState();
  // A new mission or aircraft starts its smoothed needles afresh.
  ResetGaugeSmoothing();
}

int64_t CockpitViewsDrawn = 0;

void DrawCockpitPass(int32_t family) {
  AircraftEntity* player = AsAircraftEntity(PlayerEntity);
  if (!player || !GXCurrent) return;
  // The null pointers ask for the mode alone. Without the hook the mode is 0, so neither sight nor
  // scene is drawn, but the target window and the inset still get their turn.
  const int mode = CockpitHooks.mainView ? CockpitHooks.mainView(nullptr, nullptr, nullptr, nullptr) : 0;
  if (mode == ViewForwardSight && CockpitHooks.drawSight) CockpitHooks.drawSight(family);
  if (mode == ViewCockpit3D) DrawCockpitScene(family, player);
  if ((mode == ViewForwardSight && CockpitHooks.drawSight) || mode == ViewCockpit3D) ++CockpitViewsDrawn;
  if (CockpitHooks.drawTargetWindow) CockpitHooks.drawTargetWindow();
  if (CockpitHooks.drawInstrumentInset) CockpitHooks.drawInstrumentInset(FamilySubtype(family), InsetCallbacks[family]);
}

void DrawCockpit() {
  if (CockpitFamily < CockpitP47 || CockpitFamily > CockpitSPITFIRE) return;
  DrawCockpitPass(CockpitFamily);
}

// AnimateGauge reads CockpitFamily at each call, so one installation keeps working after another
// aircraft is loaded.
void InstallCockpitGauges() { AircraftEffectHooks.animateCockpitNode = AnimateGauge; }

/*
 * Draws the chosen instruments as close-ups in one corner of the screen. The kinds to show sit in
 * CockpitModels.popupSlots; loading a mission fills these slots first and then seeds PopupSmoothed
 * from the player's aircraft. A draw opens a scene of its own, sets projection, light, camera and
 * overlay states, and then goes through the slots from left to right. For each slot the gauge
 * animation is held in CurrentAnimate while the masked model walk runs over the instrument's
 * shape.
 */
#include "objects/cockpit/insets.h"

#include <cmath>

#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/resources/shape_cache.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "flight/damage/damage_model.h"
#include "flight/model/airborne.h"
#include "flight/model/flight_records.h"
#include "gx/GX.h"
#include "objects/cockpit/sight.h"
#include "objects/render/model_tree.h"

// The kind a slot number (1..3) stands for; any other value is a kind.
static int32_t PopupKindOf(int32_t slotOrKind);

InsetServices InsetHooks = {};
PopupReadings PopupSmoothed = {};

namespace {

constexpr int ViewFlyIn = 12;

// Columns of the size table: P51, P38, P47, BF109, ME262, FW190, SPITFIRE.
int Column(int32_t subtype) {
  switch (subtype) {
    case SubtypeP38: return 1;
    case SubtypeP47: return 2;
    case SubtypeBF109: return 3;
    case SubtypeME262: return 4;
    case SubtypeFW190: return 5;
    case SubtypeSPITFIRE: return 6;
    case SubtypeP51: return 0;
    default: return -1;
  }
}

// b by kind (airspeed .. rpm) and column, then c by column.
const float kKindFactor[6][7] = {
    {1, 0.98f, 1, 1, 1, 0.94f, 0.93f},         {1, 1, 1, 1, 1, 0.9f, 0.86f},
    {0.64f, 0.7f, 0.61f, 0.72f, 0.76f, 0.75f, 0.89f}, {1, 1, 1, 0.95f, 0.93f, 1, 0.98f},
    {0.91f, 1, 1.01f, 1.33f, 1.02f, 0.92f, 0.9f},     {0.89f, 1, 1.01f, 1, 1.05f, 0.96f, 0.89f},
};
const float kFamilyFactor[7] = {1, 1.15f, 0.9f, 0.82f, 0.7f, 0.85f, 1};

// The callback of the instrument being drawn: the masked walk's test hands
// every node to it, with no aircraft.
InsetGaugeFn CurrentAnimate = nullptr;
// The null aircraft makes the close-up animations fall back on PlayerEntity.
int AnimateInsetNode(int, ModelNode* node) {
  if (CurrentAnimate) CurrentAnimate(nullptr, node);
  return 0;
}

AircraftEntity* Player() { return AsAircraftEntity(PlayerEntity); }

int CockpitDamaged() {
  AircraftEntity* p = Player();
  return p && CheckCockpitDamage(p, 0);
}

// An empty slot never counts as knocked out; SelectInsetInstrument drops it later, because kind 0
// lies outside its range.
int KnockedOut(int32_t kind) { return kind != PopupEmpty && IsPopupInstrumentBreakable(kind) && CockpitDamaged(); }

int MainMode() { return CockpitHooks.mainView ? CockpitHooks.mainView(nullptr, nullptr, nullptr, nullptr) : 0; }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

int PopUpCornerSetting() {
  const int c = Settings.PopUpCorner;
  return c < 0 ? 0 : c > 3 ? 3 : c;
}

// The corners go round from (0, 0): 1 is at the far x, 2 at the far x and y, 3 at the far y. For
// corner 2 of a 1024 x 768 screen at full size, left is int(0.55 * 1024) = 563 and top is
// int(0.775 * 768) = 595, giving (563, 595, 1024, 768).
void InsetRectangle(int corner, int small, int width, int height, int out[4]) {
  const float s = small ? 0.7f : 1.0f;
  const float W = float(width), H = float(height);
  const int wide = int(0.45f * s * W), high = int(0.225f * s * H);
  const int left = int((1 - 0.45f * s) * W), top = int((1 - 0.225f * s) * H);
  switch (corner < 0 ? 0 : corner > 3 ? 3 : corner) {
    case 0: out[0] = 0, out[1] = 0, out[2] = wide, out[3] = high; break;
    case 1: out[0] = left, out[1] = 0, out[2] = width, out[3] = high; break;
    case 2: out[0] = left, out[1] = top, out[2] = width, out[3] = height; break;
    default: out[0] = 0, out[1] = top, out[2] = wide, out[3] = height; break;
  }
}

// The rpm close-up of the P-47 takes row 5, column 2: 1.01 * 0.9 * 3.5 = 3.18. An unknown subtype
// or kind gets the plain 3.5.
float InsetScale(int32_t kind, int32_t subtype) {
  const int col = Column(subtype);
  if (col < 0 || kind < PopupAirspeed || kind > PopupRpm) return 3.5f;
  return kKindFactor[kind - 1][col] * kFamilyFactor[col] * 3.5f;
}

// Slot numbers and kinds overlap in 1..3, and the slot wins: passing PopupHorizon (3) asks for
// whatever the third slot holds. Only kinds 4..6 can be named directly.
int32_t PopupKindOf(int32_t slotOrKind) {
  if (slotOrKind >= 1 && slotOrKind <= 3) return CockpitModels.popupSlots[slotOrKind - 1];
  return slotOrKind;
}

// The answer depends on the player's own aircraft, not on the subtype handed to the drawing. None
// of the listed families includes the altimeter (2); only the default case can report it
// breakable.
int IsPopupInstrumentBreakable(int32_t kind) {
  AircraftEntity* p = Player();
  const int32_t subtype = p ? p->Subtype() : 0;
  auto in = [kind](std::initializer_list<int32_t> kinds) {
    for (int32_t k : kinds)
      if (k == kind) return 1;
    return 0;
  };
  switch (subtype) {
    case SubtypeP51: return in({3, 4});
    case SubtypeP38: return in({4, 6});
    case SubtypeP47: return in({3, 6});
    case SubtypeBF109:
    case SubtypeFW190: return in({3, 4, 5});
    case SubtypeME262: return in({3, 4, 6});
    case SubtypeSPITFIRE: return in({1, 5});
    default: return kind >= PopupAirspeed && kind <= PopupRpm;
  }
}

int IsPopupInstrumentDestroyed(int32_t slotOrKind) { return KnockedOut(PopupKindOf(slotOrKind)); }

void SelectInsetInstrument(int32_t slotOrKind, int32_t subtype, InsetGaugeFn animate) {
  const int32_t kind = PopupKindOf(slotOrKind);
  if (kind < PopupAirspeed || kind > PopupRpm) return;
  Shape* shape = CockpitModels.insets[kind - 1];
  if (!shape || !shape->root) return;
  const float scale = InsetScale(kind, subtype);
  const bool pushed = scale != 1.0f;
  if (pushed) {
    GXPushMatrix();
    GXScale(scale, scale, scale);
  }
  // The walk's callback has no parameter for the animation, so it goes through this variable,
  // which must be set before the walk and cleared after it.
  CurrentAnimate = animate;
  DrawModelTreeMasked(shape->root, 0, AnimateInsetNode, shape, 0, 1, 37, 0);
  CurrentAnimate = nullptr;
  if (pushed) GXPopMatrix();
}

int DrawInstrumentInset(int32_t subtype, InsetGaugeFn animate) {
  const int32_t* slots = CockpitModels.popupSlots;
  // A knocked-out instrument still fills its slot here, so the inset is opened even when it has
  // nothing but blanks to show.
  if (!GXCurrent || (!slots[0] && !slots[1] && !slots[2])) return 0;
  if (InsetHooks.cinemaRunning && InsetHooks.cinemaRunning()) return 0;
  if (MainMode() == ViewFlyIn) return 0;
  const int corner = PopUpCornerSetting();
  int r[4];
  InsetRectangle(corner, Settings.SmallPopUps, GXCurrent->screenWidth, GXCurrent->screenHeight, r);
  GXBeginScene(r[0], r[1], r[2], r[3]);
  GXSelectMatrixStack(GXStackProjection);
  // The aspect 2.6667 is that of the inset on a 4:3 screen: (0.45 * 4) / (0.225 * 3). Change it
  // together with InsetRectangle. The depth range 1.8..2.4 brackets the instruments, which the
  // camera views from 2 units away.
  GXPerspective(9.0f * 0.017453292f, 2.6666667f, 1.8f, 2.4f);
  GXClear(0, 2);
  if (CockpitHooks.applyRenderOptions) CockpitHooks.applyRenderOptions();
  const int32_t family = CockpitFilesFor(subtype).family;
  const GXLight& light = FamilyData(family).light;
  if (CockpitHooks.setLightAsAmbient)
    CockpitHooks.setLightAsAmbient(0, &light);
  else
    GXSetLight(0, &light);
  GXSetState(6, 0);
  GXSetState(0, 1);
  GXSetState(1, 1);
  GXSelectMatrixStack(GXStackView);
  GXResetMatrixStack();
  GXSetCamera(0.275f, corner < 2 ? -0.016f : 0.016f, -2.0f, 0, 0, 0);
  // This leaves the model stack selected and reset, which the push below relies on. The depth
  // override stays off, so the parts of an instrument can still hide each other.
  CockpitOverlayModelStates(1, 0);
  if (GXCurrent->materialTop) *GXCurrent->materialTop = CockpitMaterialForHour(family, MissionClock.hours);
  GXPushMatrix();
  // Each later instrument one place to the right: the view moves on.
  auto nextPlace = [] {
    // At distance 2 a 9 degree view is about 0.315 high and 0.84 wide, so 0.28 is one third of the
    // inset. The model stack is selected again because SelectInsetInstrument scales whichever
    // stack is current.
    GXSelectMatrixStack(GXStackView);
    GXSetCamera(-0.28f, 0, 0, 0, 0, 0);
    GXSelectMatrixStack(GXStackModel);
  };
  if (!KnockedOut(slots[0])) SelectInsetInstrument(1, subtype, animate);
  // The move is made even when the first instrument is blank, so the second keeps its own place.
  // The later move can depend on the third slot, as nothing follows it.
  nextPlace();
  if (!KnockedOut(slots[1])) SelectInsetInstrument(2, subtype, animate);
  if (!KnockedOut(slots[2])) {
    nextPlace();
    SelectInsetInstrument(3, subtype, animate);
  }
  GXPopMatrix();
  GXEndScene();
  return 1;
}

// Sets the smoothed readings straight to the present values, so the needles don't sweep in from
// old ones. A kind is seeded only when exactly one slot shows it.
void UpdatePopupInstruments() {
  AircraftEntity* p = Player();
  if (!p) return;
  const int32_t* slots = CockpitModels.popupSlots;
  for (int32_t kind = PopupAirspeed; kind <= PopupRpm; ++kind) {
    const int shown = (slots[0] == kind) + (slots[1] == kind) + (slots[2] == kind);
    if (shown != 1) continue;
    switch (kind) {
      case PopupAirspeed:
        ComputeAtmosphere(p->speed * 3.275f, p->position[1] * 3.275f);
        // The square root of the density ratio turns true speed into indicated speed: at a quarter
        // of the reference density the reading halves. At ratio 1 a speed of 100 gives 100 * 3.275
        // * 0.6818 = 223.3 mph.
        PopupSmoothed.airspeed = std::sqrt(AirDensity / 0.002377f) * p->speed * 3.275f * 0.6818f;
        break;
      case PopupHorizon: {
        float a = WrapAngle(p->pitch);
        // Pitch above half a turn counts as negative: -0.6 wraps to 5.683 and gives -0.01. The
        // limit is reached at about 1.48 radians of pitch.
        a = a > kPi ? (a - kTwoPi) / 60.0f : a / 60.0f;
        PopupSmoothed.pitchOffset = Clamp(a, -0.02461f, 0.02461f);
        PopupSmoothed.roll = p->roll;
        break;
      }
      case PopupVerticalSpeed: PopupSmoothed.verticalSpeed = Clamp(p->velocity[1] * 196.8f, -5999.5f, 5999.5f); break;
      case PopupRpm: PopupSmoothed.rpm = p->engines[0].rpm; break;
      default: break;
    }
  }
}

void LoadPopupInstruments() {
  int32_t* slots = CockpitModels.popupSlots;
  slots[0] = slots[1] = slots[2] = 0;
  if (Settings.StartWithInstruments) {
    const int32_t wanted[3] = {Settings.PopUp1, Settings.PopUp2, Settings.PopUp3};
    for (int i = 0; i < 3; ++i) {
      const int32_t k = wanted[i];
      const bool known = k >= PopupAirspeed && k <= PopupRpm;
      bool twice = false;
      // Compares with the slots already accepted, so settings 3, 3, 6 give slots 3, 0, 6.
      for (int j = 0; j < i; ++j) twice = twice || slots[j] == k;
      slots[i] = known && !twice ? k : 0;
    }
  }
  UpdatePopupInstruments();
}

void InstallCockpitOverlays(void (*drawTargetWindow)()) {
  CockpitHooks.drawSight = DrawSight;
  // The cockpit passes in its own gauge rules; InsetCallbackFor replaces them for the families
  // that have close-up rules.
  CockpitHooks.drawInstrumentInset = [](int32_t subtype, InsetGaugeFn animate) {
    DrawInstrumentInset(subtype, InsetCallbackFor(subtype, animate));
  };
  CockpitHooks.drawTargetWindow = drawTargetWindow;
}

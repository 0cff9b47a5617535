// The cockpit families and the slots through which the cockpit reaches the
// views, the scene and the missions, apart from the cockpit's own header so
// that the gauges it animates need not include it.
#pragma once

#include <cstdint>

#include "gx/GXLight.h"

class SimEntity;
struct ModelNode;

enum CockpitFamilyCode : int32_t {
  CockpitNone = 0,
  CockpitP47 = 1,
  CockpitP51 = 2,
  CockpitP38 = 3,
  CockpitME262 = 4,
  CockpitBF109 = 5,
  CockpitFW190 = 6,
  CockpitSPITFIRE = 7,
};

// The inset callback the pass hands to the inset drawer: animates one node
// of an inset gauge (no aircraft).
using InsetGaugeFn = int (*)(SimEntity* aircraft, ModelNode* node);

// What the cockpit needs of the views, the scene, the missions and the
// instruments drawn with it. The spine fills the slots; an empty one gives
// the neutral answer (no cockpit view, noon, nothing drawn).
struct CockpitServices {
  // The main view: mode, vertical field of view (degrees), heading, pitch, roll.
  int (*mainView)(float* fovDegrees, float* heading, float* pitch, float* roll);
  // Head pan of the cockpit view (radians).
  void (*headPan)(float* pitch, float* yaw);
  // Clears the head pan, the padlock, the locked target and the target
  // window's subject (a new cockpit starts looking forward).
  void (*clearViewState)();
  void (*applyRenderOptions)();
  void (*setLightAsAmbient)(int slot, const GXLight* light);
  // The position of the aircraft's current waypoint; 0 without one.
  int (*currentWaypoint)(SimEntity* aircraft, float out[3]);
  // The sight (forward view without the cockpit), the target window and the
  // pop-up inset drawn by the pass.
  void (*drawSight)(int32_t family);
  void (*drawTargetWindow)();
  void (*drawInstrumentInset)(int32_t subtype, InsetGaugeFn animate);
};
extern CockpitServices CockpitHooks;

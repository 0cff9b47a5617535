// The pop-up instrument inset: up to three single instruments drawn as
// close-ups side by side in a corner of the screen, in any view, each from
// a small model of its own. An instrument that cockpit damage has knocked
// out stays blank and keeps its place. The view commands fill the three
// slots (CockpitModels.popupSlots); this draws them and seeds the smoothed
// readings the P-47 and Fw 190 close-ups use.
#pragma once

#include <cstdint>

#include "objects/cockpit/cockpit.h"

enum PopupInstrumentKind : int32_t {
  PopupEmpty = 0,
  PopupAirspeed = 1,
  PopupAltimeter = 2,
  PopupHorizon = 3,
  PopupRadioCompass = 4,
  PopupVerticalSpeed = 5,
  PopupRpm = 6,
};

// What the inset needs of the flight outside the cockpit. An empty slot
// gives the neutral answer (no cinema).
struct InsetServices {
  int (*cinemaRunning)();
};
extern InsetServices InsetHooks;

// The smoothed readings of the P-47 and Fw 190 close-ups.
struct PopupReadings {
  float airspeed;      // mph
  float verticalSpeed; // ft/min
  float pitchOffset;   // horizon, radians
  float roll;          // radians
  float rpm;
};
extern PopupReadings PopupSmoothed;

// The settings value of the corner, held to 0..3.
int PopUpCornerSetting();
// The inset's screen rectangle (x0, y0, x1, y1) for a corner of a W x H
// screen, 0.7 times the size with small pop-ups.
void InsetRectangle(int corner, int small, int width, int height, int out[4]);
// The size factor of a kind's close-up for a family subtype.
float InsetScale(int32_t kind, int32_t subtype);

int IsPopupInstrumentBreakable(int32_t kind);
int IsPopupInstrumentDestroyed(int32_t slotOrKind);
int DrawInstrumentInset(int32_t subtype, InsetGaugeFn animate);
void SelectInsetInstrument(int32_t slotOrKind, int32_t subtype, InsetGaugeFn animate);
void UpdatePopupInstruments();
// The mission start: the slots from PopUp1..3 when StartWithInstruments is
// on (an unknown kind or one shown twice leaves its slot empty), seeded.
void LoadPopupInstruments();

// The close-up animations of the P-47 and Fw 190 (the smoothed readings
// with a little vibration) and of the Spitfire (its cockpit rules, the
// vibration only on the horizon's roll); no aircraft: the player's. Always
// 0: the node is drawn.
int P47AnimateInsetGauge(SimEntity* aircraft, ModelNode* node);
int FW190AnimateInsetGauge(SimEntity* aircraft, ModelNode* node);
int SPITFIREAnimateInsetGauge(SimEntity* aircraft, ModelNode* node);
// The close-up animation of a family subtype: the P-47's, Fw 190's and
// Spitfire's own, else the cockpit's rules.
InsetGaugeFn InsetCallbackFor(int32_t subtype, InsetGaugeFn cockpitRules);

// Fills the cockpit's slots for the sight, the inset and the target window.
void InstallCockpitOverlays(void (*drawTargetWindow)());

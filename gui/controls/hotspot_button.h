// Push buttons of the GUI toolkit.
//
// GUITextButton is a skinned button whose label stands beside or over an
// anchor area of its face; GUIMaskButton is a text button whose clickable
// area is the shape of its mask and which can toggle; GUIHotspotSelector is
// a multi-position switch (rotary knobs, toggle switches) with up to fifteen
// click zones. GUICreateButton makes a plain window with GUIButtonProc: a
// framed button from "TEXTBUTTON.BMP" with centred text. All of them report
// a click to their parent with GUIMSG_COMMAND.
#pragma once
#include <cstdint>
#include <vector>

#include "gui/toolkit/gui_window.h"

// Style bits the buttons read (beside the window styles).
enum : uint32_t {
  GUISTYLE_TOGGLE = 0x100000,  // a mask button toggles value and shows the check images
  GUISTYLE_REPEAT = 0x200000,  // a hotspot selector commands every timer tick while held
};

// Sounds of the controls (ids of the sound-effect table).
enum : int32_t {
  GUISOUND_MOUSEDOWN = 3,
  GUISOUND_TOGGLE_UP = 5,
  GUISOUND_TOGGLE_DN = 6,
  GUISOUND_KNOB = 8,
  GUISOUND_SWITCH = 10,
  GUISOUND_SLIDER = 11,
};

// Plays a control's sound at the listener through the toolkit's sound slot.
void GUIControlSound(int32_t effect);
// Sends to the window's parent when it is still alive (else the stale flag
// is set and nothing is sent); 0 without a parent.
int32_t GUINotifyParent(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b);
// The framed face of a button or panel in flight: the nine-part frame of
// the row when the skin has more than 7 regions, else the whole image.
int32_t GUIDrawPanelFrameQuad(GUICdib* skin, const float rect[4], int32_t row);
// The window rectangle as floats, for the GX calls.
void GUIRectToFloats(const gdi::Rect& r, float out[4]);

class GUITextButton : public GUIWindow {
 public:
  GUITextButton(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style, const char* text,
                const char* skinFile, int32_t fontIndex, GUIWindowProc procedure);
  int32_t HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) override;

  // Toggle value of a mask button, selected zone of a selector, position of a slider.
  int32_t value = 0;
  // Where the face image lies in the window (client coordinates).
  gdi::Rect faceRect{};

 protected:
  // The label over or beside the anchor (GUIMSG_DRAWTEXT).
  int32_t DrawLabel(gdi::DC* dc, bool originAtWindow);
  // Grows the window to hold face and label (GUIMSG_FIT).
  int32_t Fit();
  // The background fill of the mask button and the selector.
  void FillBackground(gdi::DC* dc);
};

class GUIMaskButton : public GUITextButton {
 public:
  using GUITextButton::GUITextButton;
  int32_t HitTest(int32_t x, int32_t y) override;
  int32_t HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) override;
};

class GUIHotspotSelector : public GUIMaskButton {
 public:
  GUIHotspotSelector(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style, const char* text,
                     const char* skinFile, int32_t fontIndex, GUIWindowProc procedure);
  int32_t HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) override;

  // Click zones "HIT1".."HITF" in skin coordinates, at most 15.
  std::vector<gdi::Rect> zones;

 private:
  void TrackZone(int32_t x, int32_t y);
  void TellParentPressed();
};

// Default colours of a text button.
extern const GUIColors GUITextButtonColors;

GUIWindow* GUICreateMaskButton(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style, const char* text,
                               const char* skinFile);
GUIWindow* GUICreateButton(const gdi::Rect& rect, const char* text, GUIWindow* parent, int32_t id,
                           GUIWindowProc procedure, uint32_t style);
int32_t GUIButtonProc(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t GUIButtonHeight();
int32_t GUIButtonWidth(const char* text);
// Button states: 1 disabled, 2 highlighted, 4 normal (0 for a null window).
int32_t GUIGetButtonState(const GUIWindow* window);
int32_t GUISetButtonState(GUIWindow* window, int32_t state);

// The slider: a knob on a three-part bar that the user drags to a value
// between 0 and `range` (the option screens use range 100 and "SliderV.bmp").
// Style 0x20 lays it horizontally, else vertically. Every change of value is
// reported to the parent with GUIMSG_COMMAND (id, 0); the screen reads
// `value` then and sets it when it builds the screen.
#pragma once
#include <cstdint>

#include "gui/controls/hotspot_button.h"

class GUISlider : public GUITextButton {
 public:
  using GUITextButton::GUITextButton;
  int32_t HitTest(int32_t x, int32_t y) override;
  int32_t HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) override;

  int32_t range = 100;

  bool Horizontal() const { return (style & GUISTYLE_HBAR) != 0; }
  // The knob's rect in client coordinates for the current value.
  gdi::Rect KnobRect() const;

 private:
  int32_t Fit();
  void Track(int32_t x, int32_t y);
  void Paint();
};

// The scroll bar ("SCROLL.BMP"): two arrows, a track and a square thumb,
// vertical or horizontal, optionally placing itself along a side of its
// parent. It never moves itself: every press, repeat and drag is reported to
// the owner (its parent), which answers by setting the position. Holding an
// arrow or the track repeats every 66 ms after four ticks.
#pragma once
#include <cstdint>

#include "gui/controls/hotspot_button.h"

enum : uint32_t {
  GUISCROLL_VERTICAL = 0x20000,
  GUISCROLL_RIGHT = 0x40000,
  GUISCROLL_LEFT = 0x80000,
  GUISCROLL_TOP = 0x100000,
  GUISCROLL_BOTTOM = 0x200000,
  GUISCROLL_CORNER = 0x400000,  // leave the corner where two bars meet
  GUISCROLL_ATTACHED = 0x3C0000,
};

// Parts of the bar.
enum : int32_t {
  GUISCROLLPART_NONE = 0,
  GUISCROLLPART_FIRST = 1,
  GUISCROLLPART_SECOND = 2,
  GUISCROLLPART_THUMB = 3,
  GUISCROLLPART_BEFORE = 4,  // track before the thumb
  GUISCROLLPART_AFTER = 5,   // track after the thumb
};

constexpr uint32_t GUIScrollRepeatMs = 66;

struct GUIScrollBarRecord {
  int32_t minimum = 0, maximum = 0, position = 0;
  int32_t partSize = 0;  // side of the arrows and the thumb
  uint32_t barStyle = 0;
  int32_t hotPart = 0, pressedPart = 0;
  gdi::Point dragOffset{0, 0};
  gdi::Point mousePos{0, 0};
  int32_t repeatDelay = 0;
  int32_t tracking = 0;
};

GUIWindow* GUICreateScrollBar(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style);
int32_t GUIScrollBarProc(GUIWindow* bar, uint32_t msg, uintptr_t a, uintptr_t b);
// The part under a client point, 0 outside or when there is nothing to scroll.
int32_t GUIScrollBarHitTest(GUIWindow* bar, int32_t x, int32_t y);
// The thumb in client coordinates; empty when there is nothing to scroll.
void GUIScrollBarThumbRect(const GUIScrollBarRecord* record, const GUIWindow* bar, gdi::Rect* out);
GUIScrollBarRecord* GUIScrollBarState(const GUIWindow* bar);

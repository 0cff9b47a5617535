// The zoom view: a window showing a rectangle of a large image (its skin)
// scaled into the window, at twelve zoom levels (level n scales by
// 1.45^(n - 1)). With style 0x10000 the visible part is stretched once into
// an off-screen buffer and the window is painted from it; moving the source
// rectangle by less than its size shifts the buffer and stretches only the
// bands that came free. Mouse presses and two editor messages go on to the
// parent. The editor's maps and the in-flight map derive from it.
#pragma once
#include <cstdint>

#include "gui/toolkit/gui_window.h"

enum : uint32_t {
  GUIZOOM_BUFFER = 0x10000,  // keep an off-screen buffer
  GUIZOOM_FIT = 0x20000,     // shrink the window inside its frame to the image's aspect, centred
  GUIZOOM_SURFACE = 0x8,     // the buffer is a surface (variant 3), else a memory bitmap
};

constexpr float GUIZoomBase = 1.45f;
constexpr int32_t GUIZoomLevels = 12;

class GUIZoomView : public GUIWindow {
 public:
  GUIZoomView(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style, const char* skinName);
  ~GUIZoomView() override;
  int32_t HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) override;
  // Draws viewRect into the buffer when it changed: 1 when something was
  // done, 0 when viewRect equals what was drawn last.
  virtual int32_t UpdateView();
  // Sets the level (relative: adds it to the current one), fits the view
  // to the frame's aspect and re-centres it when the level changed.
  void SetZoom(int32_t level, int32_t relative);

  gdi::Rect drawnRect{};  // source rectangle last drawn into the buffer
  int32_t imageWidth = 0, imageHeight = 0;
  int32_t zoom = 0;       // 1..12
  gdi::Rect frameRect{};  // the rectangle given at construction (screen)
  gdi::Rect viewRect{};   // the part of the image shown, in image pixels
  GUICdib* buffer = nullptr;
};

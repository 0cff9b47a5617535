// The passive windows of the GUI toolkit and the layout helpers the screens
// and the other controls use: labels that size themselves to their text,
// framed panels that pass their children's notifications on to the screen,
// studded title plates, the separator bar of menus, text measuring and the
// border widths of a frame skin.
#pragma once
#include <cstdint>

#include "gui/controls/hotspot_button.h"

// Style bits of labels and separators.
enum : uint32_t {
  GUISTYLE_ONELINE = 0x10000,  // a label of one line as wide as its text
};

extern const GUIColors GUILabelColors;
extern const GUIColors GUIStudLabelColors;

// A label. Right and bottom edges of 0 in the rect are completed from the
// text and written back into the caller's rect.
GUIWindow* GUICreateLabel(GUIWindow* parent, gdi::Rect* rect, const char* text, int32_t id, uint32_t style,
                          int32_t fontIndex);
int32_t GUILabelProc(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b);
GUIWindow* GUICreatePanel(GUIWindow* parent, const gdi::Rect& rect, const char* skinFile, int32_t id, uint32_t style);
int32_t GUIPanelProc(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b);
GUIWindow* GUICreateStudLabel(GUIWindow* parent, const gdi::Rect& rect, const char* text, int32_t id);
int32_t GUIStudLabelProc(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b);

// Adds the lines of a text split at newlines to *lines and raises *maxWidth:
// with a width, a piece takes ceiling(piece width / width) lines and counts
// at most width; with width 0 each piece is one line.
void GUIMeasureText(int32_t fontIndex, const char* text, int32_t width, int32_t* lines, int32_t* maxWidth);
// The border sizes (left, top, right, bottom) of the window's frame skin.
void GUIGetFrameBorders(const GUIWindow* window, gdi::Rect* out);
// Grows the window's height by its frame's top and bottom borders.
void GUIFitPanelToFrame(GUIWindow* window);
// The window rect relative to its parent's top-left: 1, or 0 without a parent.
int32_t GUIGetWindowRectInParent(const GUIWindow* window, gdi::Rect* out);

// The bar between menu items: a three-part bar skin (style 0x20 horizontal,
// else vertical), fitted to the window's length.
class GUISeparator : public GUITextButton {
 public:
  using GUITextButton::GUITextButton;
  int32_t HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) override;

 private:
  int32_t Fit();
};

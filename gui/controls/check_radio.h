// Check boxes and radio groups. A check box is a plain window with
// GUICheckBoxProc: a skinned box image ("CHECKBOX.BMP", or "NPCHECKBOX.BMP"
// for the property notebook's variant) beside a one-line text, switched by
// a click on the box. A radio group ties up to 19 check boxes into an
// exclusive choice; the first member destroyed dissolves it.
#pragma once
#include <cstdint>

#include "gui/toolkit/gui_window.h"

struct GUIRadioGroup;

// The state record of a check box, kept in its user slot 0.
struct GUICheckBoxState {
  int32_t checked = 0;
  int32_t boxLeft = 0;     // 1: box left of the text; 0: box at the right edge
  gdi::Rect boxRect{};     // client coordinates
  gdi::Rect textRect{};    // client coordinates
  GUIRadioGroup* group = nullptr;
};

struct GUIRadioGroup {
  static constexpr int32_t kMaxItems = 19;
  int32_t count = 0;
  int32_t selectedId = 0;  // id of the member last selected
  GUIWindow* items[kMaxItems] = {};
};

extern const GUIColors GUICheckBoxColors;

GUIWindow* GUICreateCheckBox(GUIWindow* parent, const gdi::Rect& rect, const char* text, int32_t id,
                             int32_t notebookVariant);
int32_t GUICheckBoxProc(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b);
void GUICheckBoxSetBoxLeft(GUIWindow* window, int32_t boxLeft);
void GUICheckBoxLayout(GUIWindow* window);
// The record of a check box, or null (no skin, or not a check box).
GUICheckBoxState* GUICheckBoxStateOf(const GUIWindow* window);
// Null for 0 or 20 and more items; else the group, its first item checked.
GUIRadioGroup* GUIMakeRadioGroup(GUIWindow* const* items, int32_t count);

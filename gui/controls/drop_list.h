// The drop-down list ("listbutton.BMP"): the selected item beside an arrow;
// a press on the arrow opens a pop-up list under it, the user drags to an
// item and releases, and the choice is reported with GUIMSG_SELCHANGE.
#pragma once
#include <cstdint>

#include "gui/controls/list_items.h"

enum : uint32_t {
  GUIDROPLIST_READONLY = 0x20000,  // ignores presses
};

struct GUIDropListState {
  int32_t arrowLeft = 0;   // client x where the arrow area begins
  int32_t arrowImage = 1;  // 1 "ARW1", 0 "ARW2" (pressed)
  int32_t open = 0;
  GUIWindow* popup = nullptr;
  int32_t selected = -1;   // the item shown
  char skinName[260] = "listbutton.BMP";
};

struct GUIDropListPopupState {
  int32_t rowHeight = 0, textWidth = 0, marginX = 0, marginY = 0;
};

GUIWindow* GUICreateDropList(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style);
int32_t GUIDropListProc(GUIWindow* list, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t GUIDropListPopupProc(GUIWindow* popup, uint32_t msg, uintptr_t a, uintptr_t b);
// Sizes the pop-up to its items and places it directly below the drop list.
void GUIDropListFitPopup(GUIWindow* popup);
GUIDropListState* GUIDropListStateOf(const GUIWindow* list);

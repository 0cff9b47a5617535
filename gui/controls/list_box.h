// The list box ("listbox.BMP"): a column of items that scrolls with its own
// scroll bar and selects by click, reporting GUIMSG_SELCHANGE to its parent.
#pragma once
#include <cstdint>

#include "gui/controls/list_items.h"

enum : uint32_t {
  GUILISTBOX_FRAME_IN_FLIGHT = 0x10,  // a nine-part frame through GX
};

struct GUIListBoxState {
  int32_t selected = -1;
  gdi::Rect innerRect{};  // client rect less the frame's row-1 edges
  GUIWindow* scrollBar = nullptr;
  int32_t rowHeight = 16;
  int32_t topItem = 0, maxTop = 0;
};

GUIWindow* GUICreateListBox(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style);
int32_t GUIListBoxProc(GUIWindow* box, uint32_t msg, uintptr_t a, uintptr_t b);
// Inner rect and row height, and the scroll bar made, set or dropped; the
// list shows from its first item again.
void GUIListBoxLayout(GUIWindow* box);
GUIListBoxState* GUIListBoxStateOf(const GUIWindow* box);
GUIItemList* GUIListItemsOf(const GUIWindow* control);

// The items of the list controls (the list box and the drop-down list): up
// to 4096 copies of GUIListItem owned by the control, kept in insertion
// order or sorted by text, with the message handling both controls share.
#pragma once
#include <cstdint>
#include <vector>

#include "gui/controls/hotspot_button.h"

struct GUIListItem {
  char text[260];  // at most 259 characters and a terminator
  int32_t data1;
  int32_t data2;
};

constexpr int32_t GUIListMaxItems = 4096;

enum : uint32_t {
  GUILIST_SORT_CASE = 0x40000,   // sorted by text, byte order
  GUILIST_SORT_NOCASE = 0x80000, // sorted by text without regard to case
  GUILIST_SORTED = GUILIST_SORT_CASE | GUILIST_SORT_NOCASE,
};

struct GUIItemList {
  int32_t count = 0;
  int32_t listSelected = -1;  // the drop list's pop-up highlight; the list box's selection
  std::vector<GUIListItem*> items;
};

// Frees the copy and closes the gap: 1, or 0 for an index outside the list.
int32_t GUIListDeleteItem(GUIItemList* list, int32_t index);
// Sorts by text with or without case (an unstable sort, as documented).
void GUIListSort(GUIItemList* list, bool withCase);
void GUIListClear(GUIItemList* list);
// Copies a text into an item's text field, cut to 259 characters.
void GUIListSetText(GUIListItem* item, const char* text);

// What the two controls have in common: their selection, their item list
// and what they do after the items changed.
struct GUIListControl {
  GUIItemList* list;
  int32_t* selected;
  bool isListBox;
  void (*renew)(GUIWindow* control);  // the list box's layout, the drop list's arrow area
};
void GUIListReport(GUIWindow* control, int32_t index);

// What makes each of the two controls: its skin, its own state record (kept
// in user slot 0, the item list in slot 1) and where that keeps the
// selection.
struct GUIListKind {
  const char* skin;
  bool isListBox;
  void (*renew)(GUIWindow* control);
  uintptr_t (*newState)();
  int32_t* (*selected)(GUIWindow* control);
};
// The start of both controls' procedures: GUIMSG_CREATED sets the skin
// (without it the control stays empty), font 2, the list colours, the state
// and the item list, then renews the control; a control without them
// answers GETSEL with -1 and everything else with 0; then the shared item
// messages. 1 and the answer in *answer when the message was answered here.
int32_t GUIListPreamble(GUIWindow* control, const GUIListKind& kind, uint32_t msg, uintptr_t a, uintptr_t b,
                        int32_t* answer);
// The default colours of the list controls: all text black, disabled grey.
GUIColors GUIListColors();

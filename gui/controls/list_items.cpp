// Items of the list controls and the item messages both controls answer.
#include "gui/controls/list_items.h"

#include <algorithm>
#include <cstring>

// The item messages shared by both controls (ADDITEM, DELETEITEM, GETSEL,
// GETCOUNT, GETITEM, SETSEL): 1 and the answer in *answer when handled.
static int32_t GUIListHandleItemMessage(GUIWindow* control, const GUIListControl& c, uint32_t msg, uintptr_t a, uintptr_t b,
                                 int32_t* answer);

// Appends a copy (a text without terminator is cut at 259 characters): 0
// when the list is full.
static int32_t GUIListAppendItem(GUIItemList* list, const GUIListItem* item);

namespace {

// Keeps the items of the list controls and answers the messages that add, delete, count and fetch
// them. A control's procedure calls GUIListPreamble first: on GUIMSG_CREATED it builds the state
// and the item list, later it passes messages on to GUIListHandleItemMessage, and a result of 0
// leaves the message to the control. Items are heap copies owned by the list, and count has to
// follow the size of the vector. After an item is added or deleted the control's renew function
// runs, followed by a repaint.
int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned ca = uint8_t(*a), cb = uint8_t(*b);
    // Folds just A to Z; other bytes compare by their unsigned value, whatever the locale.
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    // Ends at the first difference or at the common end. "ab" against "abc" compares 0 with 'c',
    // so the shorter text comes first.
    if (ca != cb || !ca) return int(ca) - int(cb);
  }
}

}  // namespace

// Null is stored as an empty text, and a longer text is cut to leave room for the terminator.
void GUIListSetText(GUIListItem* item, const char* text) {
  const char* t = text ? text : "";
  const size_t n = strnlen(t, sizeof item->text - 1);
  std::memcpy(item->text, t, n);
  item->text[n] = 0;
}

int32_t GUIListAppendItem(GUIItemList* list, const GUIListItem* item) {
  if (!list || !item || list->count >= GUIListMaxItems) return 0;
  GUIListItem* copy = new GUIListItem(*item);
  // The caller's text may fill its field without a terminator.
  copy->text[strnlen(item->text, sizeof item->text - 1)] = 0;
  list->items.push_back(copy);
  list->count = int32_t(list->items.size());
  return 1;
}

// Frees the item and closes the gap, so later items move down by one index. Adjusting the
// selection is left to the caller.
int32_t GUIListDeleteItem(GUIItemList* list, int32_t index) {
  if (!list || index < 0 || index >= list->count) return 0;
  delete list->items[size_t(index)];
  list->items.erase(list->items.begin() + index);
  list->count = int32_t(list->items.size());
  return 1;
}

// With case, "Zebra" comes before "apple", since 'Z' is 90 and 'a' is 97; without case, after it.
// std::sort is not stable, so items with equal texts may change places.
void GUIListSort(GUIItemList* list, bool withCase) {
  if (withCase)
    std::sort(list->items.begin(), list->items.end(), [](const GUIListItem* a, const GUIListItem* b) {
      return std::strcmp(a->text, b->text) < 0;  // strcmp compares unsigned bytes
    });
  else
    std::sort(list->items.begin(), list->items.end(),
              [](const GUIListItem* a, const GUIListItem* b) { return CompareNoCase(a->text, b->text) < 0; });
}

void GUIListClear(GUIItemList* list) {
  for (GUIListItem* item : list->items) delete item;
  list->items.clear();
  list->count = 0;
}

GUIColors GUIListColors() { return {0, 0, 0x808080, 0, 0}; }

// An index of -1 travels as 0xFFFFFFFF, which the receiver must narrow to 32 bits to get -1 back.
void GUIListReport(GUIWindow* control, int32_t index) {
  if (GUIIsLive(control->parent))
    GUISendMessage(control->parent, GUIMSG_SELCHANGE, uintptr_t(uint32_t(index)), uintptr_t(uint32_t(control->id)));
}

int32_t GUIListPreamble(GUIWindow* w, const GUIListKind& kind, uint32_t msg, uintptr_t a, uintptr_t b,
                        int32_t* answer) {
  if (msg == GUIMSG_CREATED) {
    w->SetSkinByName(kind.skin, 0);
    *answer = 0;
    if (!w->skin || !GUIIsLive(w)) return 1;
    GUISetWindowFont(w, 2);
    w->SetColors(GUIListColors());
    // Both slots must be filled before renew runs, because the list box's layout reads them and
    // gives up if either is empty.
    w->userSlots[0] = kind.newState();
    w->userSlots[1] = reinterpret_cast<uintptr_t>(new GUIItemList());
    kind.renew(w);
    *answer = 1;
    return 1;
  }
  auto* list = reinterpret_cast<GUIItemList*>(w->userSlots[1]);
  if (!w->userSlots[0] || !list) {
    // Without the skin: no items, no selection, nothing painted.
    *answer = msg == GUIMSG_GETSEL ? -1 : 0;
    return 1;
  }
  const GUIListControl c{list, kind.selected(w), kind.isListBox, kind.renew};
  return GUIListHandleItemMessage(w, c, msg, a, b, answer);
}

int32_t GUIListHandleItemMessage(GUIWindow* w, const GUIListControl& c, uint32_t msg, uintptr_t a, uintptr_t b,
                                 int32_t* answer) {
  GUIItemList* list = c.list;
  const bool sorted = (w->style & GUILIST_SORTED) != 0;
  switch (msg) {
    case GUIMSG_ADDITEM:
      if (!GUIListAppendItem(list, reinterpret_cast<const GUIListItem*>(a))) {
        *answer = 0;
        return 1;
      }
      // Sorting may move any item, so the selection is dropped. Unsorted, the new item goes last
      // and the old indices still hold.
      if (sorted) {
        *c.selected = list->listSelected = -1;
        if (list->count > 1) GUIListSort(list, (w->style & GUILIST_SORT_CASE) != 0);
      }
      c.renew(w);
      w->Invalidate(nullptr);
      *answer = 1;
      return 1;
    case GUIMSG_DELETEITEM: {
      const int32_t index = int32_t(uint32_t(a));
      if (!GUIListDeleteItem(list, index)) {
        *answer = 0;
        return 1;
      }
      bool cleared = false;
      if (*c.selected >= 0) {
        // Deleting an item ahead of the selected one moves that one down: with 5 selected,
        // deleting 2 makes it 4.
        if (index < *c.selected) {
          --*c.selected;
        } else {
          *c.selected = -1;
          cleared = true;
        }
      }
      list->listSelected = *c.selected;
      c.renew(w);
      w->Invalidate(nullptr);
      // Reported after the layout is renewed, so a parent that queries the list in reply finds it
      // up to date.
      if (cleared && c.isListBox) GUIListReport(w, -1);
      *answer = 1;
      return 1;
    }
    case GUIMSG_GETSEL:
      *answer = *c.selected;
      return 1;
    case GUIMSG_GETCOUNT:
      *answer = list->count;
      return 1;
    case GUIMSG_GETITEM: {
      const int32_t index = int32_t(uint32_t(a));
      GUIListItem* out = reinterpret_cast<GUIListItem*>(b);
      // The answer is 0 either way, so a caller can notice a bad index just by its buffer being
      // left unchanged.
      if (out && index >= 0 && index < list->count) *out = *list->items[size_t(index)];
      *answer = 0;
      return 1;
    }
    default:
      return 0;
  }
}

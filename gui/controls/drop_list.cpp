// The drop-down list and its pop-up: creation, the arrow, opening on a press
// in the arrow area, the highlight following the drag, and the choice taken
// when the pop-up goes at the release.
#include "gui/controls/drop_list.h"

#include <algorithm>
#include <cstring>

#include "gui/controls/list_box.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"

namespace {

// Shows one chosen item and lets the user pick another by press, drag and release. The list window
// keeps its state in slot 0 and its items in slot 1; the pop-up borrows the same item list through
// its own slot 1. While the button is held the list has the mouse capture and passes the moves on
// to the pop-up, which writes the row under the cursor to the shared listSelected. At the release
// the list reads that row, detaches the items from the pop-up, destroys it, and sends itself
// GUIMSG_SELCHANGE to store and report the choice.
gdi::Rect Part(const GUIWindow* w, const char* n) {
  gdi::Rect r{};
  if (w->skin) w->skin->FindRegion(n, &r);
  return r;
}

GUIDropListPopupState* PopupState(const GUIWindow* p) {
  return reinterpret_cast<GUIDropListPopupState*>(p->userSlots[0]);
}

// With a 120 wide list and a 16 wide "ARW1" the arrow area begins at 104. Without a skin Part
// gives an empty rectangle, so it begins at the window's right edge. Run it again whenever the
// skin changes.
void RenewArrow(GUIWindow* w) {
  if (GUIDropListState* s = GUIDropListStateOf(w)) s->arrowLeft = w->rect.Width() - Part(w, "ARW1").Width();
}

// Needs w->skin to be set, which the paint handler checks before PaintPopup. An empty target or an
// unknown region draws nothing.
void Tile(GUIWindow* w, gdi::DC* dc, const char* name, const gdi::Rect& at) {
  gdi::Rect src{};
  if (at.Empty() || !w->skin->FindRegion(name, &src)) return;
  w->skin->BlitToDC(dc, at.left, at.top, at.right, at.bottom, &src, GUIBLIT_TILE);
}

void PaintList(GUIWindow* w, GUIDropListState* s, GUIItemList* list) {
  if (GUIInFlight) return;
  gdi::DC* dc = w->BeginPaint(1);
  if (!dc) return;
  const bool off = (w->state & GUISTATE_DISABLED) != 0;
  const int32_t W = w->rect.Width(), H = w->rect.Height();
  w->skin->DrawPanelFrame(dc, {0, 0, W, H}, off ? 3 : 1, 0);
  const gdi::Rect arrow = Part(w, s->arrowImage ? "ARW1" : "ARW2");
  if (!arrow.Empty()) {
    // Centres the arrow between arrowLeft - 2 and W - 2: with W 120, arrowLeft 104 and a 16 wide
    // arrow, x = (102 + 118 - 16) / 2 = 102.
    const int32_t x = (s->arrowLeft - 2 + W - 2 - arrow.Width()) / 2, y = (H - arrow.Height()) / 2;
    w->skin->BlitToDC(dc, x, y, x + arrow.Width(), y + arrow.Height(), &arrow, 0);
  }
  dc->font = GUIGetFont(w->font);
  // selected is -1 when nothing is chosen, and the upper bound keeps an index past the current
  // items from being read.
  if (dc->font && s->selected >= 0 && s->selected < list->count) {
    gdi::Rect place{Part(w, "LEF1").Width(), 0, s->arrowLeft, H};
    uint32_t format = gdi::DT_SINGLELINE | gdi::DT_VCENTER | gdi::DT_NOPREFIX;
    format |= (w->style & GUISTYLE_LEFT) ? 0u : (w->style & GUISTYLE_RIGHT) ? uint32_t(gdi::DT_RIGHT) : uint32_t(gdi::DT_CENTER);
    dc->bkMode = gdi::TRANSPARENT;
    dc->textColor = off ? w->colors.disabledText : w->colors.text;
    gdi::DrawText(dc, list->items[size_t(s->selected)]->text, -1, &place, format);
  }
  w->EndPaint(dc);
}

// list is null before GUIMSG_SETDATA and after the owner has cleared slot 1; the frame is then
// drawn without rows.
void PaintPopup(GUIWindow* p, GUIDropListPopupState* s, GUIItemList* list) {
  gdi::DC* dc = p->BeginPaint(1);
  if (!dc) return;
  const int32_t W = p->rect.Width(), H = p->rect.Height();
  p->skin->DrawFrame(dc, {0, 0, W, H}, 2, 0);
  Tile(p, dc, "HIGH",
       {Part(p, "LEF2").Width(), Part(p, "TOP2").Height(), W - Part(p, "RGT2").Width(), H - Part(p, "BTM2").Height()});
  dc->font = GUIGetFont(p->font);
  dc->bkMode = gdi::TRANSPARENT;
  for (int32_t row = 0; list && row < list->count; ++row) {
    // The same row formula as the hit test under GUIMSG_MOUSEMOVE; change both together, or the
    // lit row will not be the one under the cursor. With marginY 4 and rowHeight 14, row 2 starts
    // at 32.
    const int32_t top = s->marginY + row * s->rowHeight;
    const bool lit = row == list->listSelected;
    if (lit) Tile(p, dc, "LOW", {s->marginX, top, W - s->marginX, top + s->rowHeight});
    gdi::Rect place{s->marginX, top, s->marginX + s->textWidth + s->marginX, top + s->rowHeight};
    dc->textColor = lit ? p->colors.hoverText : p->colors.text;
    if (dc->font)
      gdi::DrawText(dc, list->items[size_t(row)]->text, -1, &place, gdi::DT_SINGLELINE | gdi::DT_VCENTER | gdi::DT_NOPREFIX);
  }
  p->EndPaint(dc);
}

}  // namespace

// Also null while slot 0 is still zero, which RenewArrow relies on.
GUIDropListState* GUIDropListStateOf(const GUIWindow* list) {
  return list ? reinterpret_cast<GUIDropListState*>(list->userSlots[0]) : nullptr;
}

GUIWindow* GUICreateDropList(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style) {
  return GUICreateWindow(parent, rect, GUIDropListProc, id, style, nullptr, 1);
}

void GUIDropListFitPopup(GUIWindow* p) {
  GUIDropListPopupState* s = PopupState(p);
  GUIItemList* list = GUIListItemsOf(p);
  GUIWindow* owner = p->parent;
  if (!s || !list || !owner) return;
  gdi::TextMetrics tm{};
  s->rowHeight = gdi::GetTextMetrics(GUIGetFont(p->font), &tm) ? tm.height : GUIGetFontHeight(p->font);
  int32_t widest = list->count ? 0 : -1;
  for (const GUIListItem* item : list->items) widest = std::max(widest, GUIGetTextWidth(p->font, item->text));
  // The pop-up is at least as wide as its list. With an owner of 120 and margins of 4, texts up to
  // 112 give a window of 120, and a text of 150 gives one of 158.
  s->textWidth = std::max(widest, owner->rect.Width() - 2 * s->marginX);
  const int32_t left = owner->rect.left, top = owner->rect.bottom;
  const gdi::Rect r{left, top, left + 2 * s->marginX + s->textWidth, top + list->count * s->rowHeight + 2 * s->marginY};
  GUISetWindowRect(p, &r);
}

int32_t GUIDropListPopupProc(GUIWindow* p, uint32_t msg, uintptr_t a, uintptr_t b) {
  GUIDropListPopupState* s = PopupState(p);
  GUIItemList* list = GUIListItemsOf(p);
  switch (msg) {
    case GUIMSG_CREATED:
      GUISetWindowFont(p, 2);
      p->SetColors(GUIListColors());
      p->userSlots[0] = reinterpret_cast<uintptr_t>(new GUIDropListPopupState());
      return 1;
    case GUIMSG_SETDATA:
      p->userSlots[1] = a;  // the drop list's items, not owned
      GUIDropListFitPopup(p);
      return 1;
    case GUIMSG_SETSKIN:
      // The base handling comes first, because the margins below are measured on the new skin.
      p->HandleMessage(msg, a, b);
      if (s) {
        s->marginX = Part(p, "LEF2").Width();
        s->marginY = Part(p, "TOP2").Height();
      }
      p->Invalidate(nullptr);
      return 1;
    case GUIMSG_PAINT:
      if (s && p->skin) PaintPopup(p, s, list);
      return 1;
    case GUIMSG_MOUSEMOVE: {
      if (!s || !list) return 1;
      // Coordinates travel as unsigned words; the casts through 32 bits bring back negative ones,
      // which occur when the drag goes left of or above the window.
      const int32_t x = int32_t(uint32_t(a)), y = int32_t(uint32_t(b));
      // Stays -1 when the cursor is on no row, so a release there chooses nothing.
      int32_t row = -1;
      for (int32_t i = 0; i < list->count && row < 0; ++i) {
        const int32_t top = s->marginY + i * s->rowHeight;
        if (x >= s->marginX && x < p->rect.Width() - s->marginX && y >= top && y < top + s->rowHeight) row = i;
      }
      if (row != list->listSelected) {
        list->listSelected = row;
        p->Invalidate(nullptr);
        GUIControlSound(GUISOUND_SWITCH);
      }
      return 1;
    }
    case GUIMSG_DESTROY: {
      p->SetSkin(nullptr);
      delete s;
      p->userSlots[0] = 0;
      // The state is already freed and slot 0 cleared when the parent is told. When the drop list
      // itself closes the pop-up it has zeroed slot 1 before, so list is null here and no second
      // choice is sent.
      const int32_t chosen = list ? list->listSelected : -1;
      if (chosen != -1 && GUIIsLive(p->parent))
        GUISendMessage(p->parent, GUIMSG_SELCHANGE, uintptr_t(uint32_t(chosen)), uintptr_t(uint32_t(p->id)));
      return p->HandleMessage(msg, a, b);
    }
    default:
      return p->HandleMessage(msg, a, b);
  }
}

namespace {

// What the drop list gives the shared list code: its skin name, the arrow measurement, a maker for
// the state kept in slot 0, and the address of its selected field. That address lies inside the
// state and dies with it.
const GUIListKind DropListKind = {"listbutton.BMP", false, RenewArrow,
                                  [] { return reinterpret_cast<uintptr_t>(new GUIDropListState()); },
                                  [](GUIWindow* w) { return &GUIDropListStateOf(w)->selected; }};

}  // namespace

int32_t GUIDropListProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  int32_t answer = 0;
  // The shared code sees each message first and may answer it. The cases below use s and list
  // without a null check, so both slots must be filled by then.
  if (GUIListPreamble(w, DropListKind, msg, a, b, &answer)) return answer;
  GUIDropListState* s = GUIDropListStateOf(w);
  GUIItemList* list = GUIListItemsOf(w);
  const int32_t x = int32_t(uint32_t(a)), y = int32_t(uint32_t(b));
  switch (msg) {
    case GUIMSG_SELCHANGE:  // from the pop-up as it goes
      s->selected = int32_t(uint32_t(a));
      w->Invalidate(nullptr);
      // Last on purpose: the report may destroy the list, so nothing of it is touched afterwards.
      GUIListReport(w, s->selected);
      return 1;
    case GUIMSG_SETSEL: {
      const int32_t index = int32_t(uint32_t(a));
      // Refused while open, since listSelected is then the pop-up's highlight. With three items,
      // -1 to 2 are accepted.
      if (s->open || !(index == -1 || (index >= 0 && index < list->count))) return 1;
      const bool changed = index != s->selected;
      s->selected = list->listSelected = index;
      w->Invalidate(nullptr);
      if (changed) GUIListReport(w, index);
      return 1;
    }
    case GUIMSG_SETSKIN: {
      const char* name = reinterpret_cast<const char*>(a);
      w->HandleMessage(msg, a, b);
      // The name is kept because the pop-up, made at a later press, gets the same skin. Longer
      // names are cut to 259 bytes to leave room for the terminator.
      const size_t n = name ? strnlen(name, sizeof s->skinName - 1) : 0;
      if (n) std::memcpy(s->skinName, name, n);
      s->skinName[n] = 0;
      RenewArrow(w);
      return 1;
    }
    case GUIMSG_LBUTTONDOWN:
      if (w->style & GUIDROPLIST_READONLY) return 1;
      w->Activate();
      // Activating can run other handlers that destroy the list, and s would then point to freed
      // memory.
      if (!GUIIsLive(w)) return 1;
      if (!s->open && list->count > 0 && x >= s->arrowLeft) {
        s->open = 1;
        s->arrowImage = 0;
        w->Invalidate(nullptr);
        w->SetCapture();
        // Created with a placeholder size; GUIDropListFitPopup gives the real one when the items
        // arrive.
        s->popup = GUICreateWindow(w, {0, 0, 1, 1}, GUIDropListPopupProc, -1, GUISTYLE_FLOATING, nullptr, 1);
        GUIControlSound(GUISOUND_MOUSEDOWN);
        // The skin must go before the items: the fit triggered by GUIMSG_SETDATA uses the margins
        // that GUIMSG_SETSKIN measures.
        GUISendMessage(s->popup, GUIMSG_SETSKIN, uintptr_t(s->skinName), 0);
        GUISendMessage(s->popup, GUIMSG_SETDATA, uintptr_t(list), 0);
      }
      return 1;
    case GUIMSG_MOUSEMOVE:
      if (s->open) {
        const int32_t image = x >= s->arrowLeft && x < w->rect.Width() && y >= 0 && y < w->rect.Height() ? 0 : 1;
        if (image != s->arrowImage) {
          s->arrowImage = image;
          w->Invalidate(nullptr);
        }
        if (GUIIsLive(s->popup)) {
          // From the list's client area to the screen, then into the pop-up. With the list at
          // (200, 100) and 20 high, a move to (30, 35) is (230, 135) on the screen and (30, 15) in
          // the pop-up.
          gdi::Point pt{x + w->rect.left, y + w->rect.top};
          GUIScreenToClientPoint(s->popup, &pt);
          GUISendMessage(s->popup, GUIMSG_MOUSEMOVE, uintptr_t(uint32_t(pt.x)), uintptr_t(uint32_t(pt.y)));
        }
      }
      return 1;
    case GUIMSG_LBUTTONUP:
      if (s->open) {
        // The list is marked closed before the capture and the pop-up go, so messages arriving
        // meanwhile find it closed.
        s->open = 0;
        s->arrowImage = 1;
        w->Invalidate(nullptr);
        w->ReleaseCapture();
        GUIWindow* p = s->popup;
        s->popup = nullptr;
        // The choice is reported once the pop-up is gone: the report may
        // rebuild the screen around the list, the list and its pop-up with it.
        const int32_t chosen = GUIIsLive(p) ? list->listSelected : -1;
        if (GUIIsLive(p)) {
          // Without items the pop-up's destroy handler reports nothing, which leaves the report to
          // the line below.
          p->userSlots[1] = 0;
          p->Destroy(1);
        }
        if (chosen != -1) GUISendMessage(w, GUIMSG_SELCHANGE, uintptr_t(uint32_t(chosen)), uintptr_t(uint32_t(-1)));
      }
      return 1;
    case GUIMSG_SETFOCUS:
    case GUIMSG_KILLFOCUS:
      w->Invalidate(nullptr);
      return 1;
    case GUIMSG_PAINT:
      PaintList(w, s, list);
      return 1;
    case GUIMSG_PAINT3D:
      return 1;  // in flight a drop list draws nothing
    case GUIMSG_DESTROY:
      // The pop-up goes first because it still borrows the items freed below; its slot is cleared
      // so that it sends no choice to a list being destroyed.
      if (GUIIsLive(s->popup)) {
        GUIWindow* p = s->popup;
        s->popup = nullptr;
        p->userSlots[1] = 0;
        p->Destroy(1);
      }
      GUIListClear(list);
      delete list;
      delete s;
      w->userSlots[0] = w->userSlots[1] = 0;
      w->SetSkin(nullptr);
      return w->HandleMessage(msg, a, b);
    default:
      return w->HandleMessage(msg, a, b);
  }
}

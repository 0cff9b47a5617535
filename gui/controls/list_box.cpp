// The list box: layout with its scroll bar, painting in the front end and in
// flight, selection by click, scrolling, and the item messages.
#include "gui/controls/list_box.h"

#include <algorithm>

#include "gui/controls/scroll_bar.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"
#include "gx/GXFont.h"
#include "gx/GXContext.h"

namespace {

// Runs a scrolling list of text rows that is selected by click. GUIListBoxProc first offers each
// message to GUIListPreamble, which sets up the state in user slot 0 and the items in slot 1 and
// answers the common item messages; selection, mouse, scrolling and painting are handled here.
// GUIListBoxLayout works out the inner rect, row height and scroll range that painting, hit
// testing and scrolling rely on, so it must run again when the items change. The selection is held
// twice, in the state and in the item list, and both are written together.
int32_t PartW(const GUIWindow* w, const char* n) {
  gdi::Rect r{};
  return w->skin && w->skin->FindRegion(n, &r) ? r.Width() : 0;
}
int32_t PartH(const GUIWindow* w, const char* n) {
  gdi::Rect r{};
  return w->skin && w->skin->FindRegion(n, &r) ? r.Height() : 0;
}

void Tile(GUIWindow* w, gdi::DC* dc, const char* name, const gdi::Rect& at) {
  gdi::Rect src{};
  if (at.Empty() || !w->skin->FindRegion(name, &src)) return;
  w->skin->BlitToDC(dc, at.left, at.top, at.right, at.bottom, &src, GUIBLIT_TILE);
}

// Rounds down: 100 rows of pixels at a row height of 16 hold 6 whole rows, and the remaining 4
// pixels do not count.
int32_t WholeRows(const GUIListBoxState* s) { return s->rowHeight > 0 ? s->innerRect.Height() / s->rowHeight : 0; }

void Paint(GUIWindow* w, GUIListBoxState* s, GUIItemList* list) {
  gdi::DC* dc = w->BeginPaint(1);
  if (!dc) return;
  const bool off = (w->state & GUISTATE_DISABLED) != 0;
  const gdi::Rect client{0, 0, w->rect.Width(), w->rect.Height()};
  w->skin->DrawPanelFrame(dc, client, off ? 3 : 1, 0);
  Tile(w, dc, off ? "LOW3" : "LOW", s->innerRect);
  dc->font = GUIGetFont(w->font);
  dc->bkMode = gdi::TRANSPARENT;
  for (int32_t row = 0, item = s->topItem; item < list->count; ++row, ++item) {
    gdi::Rect r{s->innerRect.left, s->innerRect.top + row * s->rowHeight, s->innerRect.right,
                s->innerRect.top + (row + 1) * s->rowHeight};
    if (r.top >= s->innerRect.bottom) break;
    // The last row may be cut short. With 100 pixels and rows of 16, the seventh runs from 96 to
    // 100 and the eighth ends the loop, one row more than WholeRows counts.
    r.bottom = std::min(r.bottom, s->innerRect.bottom);
    const bool chosen = !off && item == s->selected;
    if (chosen) Tile(w, dc, "HIGH", r);
    dc->textColor = off ? w->colors.disabledText : chosen ? w->colors.hoverText : w->colors.text;
    gdi::Rect place = r;
    if (dc->font)
      gdi::DrawText(dc, list->items[size_t(item)]->text, -1, &place, gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
  }
  w->EndPaint(dc);
}

void PaintInFlight(GUIWindow* w, GUIListBoxState* s, GUIItemList* list) {
  const float q[4] = {float(w->rect.left), float(w->rect.top), float(w->rect.right), float(w->rect.bottom)};
  const bool off = (w->state & GUISTATE_DISABLED) != 0;
  if (w->style & GUILISTBOX_FRAME_IN_FLIGHT)
    w->skin->DrawFrameQuad(q, off ? 3 : (w->state & GUISTATE_PRESSED) ? 2 : 1);
  else
    w->skin->DrawQuad(q, nullptr, 0);
  if (GXCurrent) GXLoadFont(&GUIGXFontSmall, "Abadi10", 0, 0, 37, 259);
  const GUIColors keep = w->colors;
  // Stops at whole rows, so no cut row appears in flight. The row rects are relative to the window
  // and are moved to screen coordinates before drawing.
  for (int32_t row = 0, item = s->topItem; item < list->count && row < WholeRows(s); ++row, ++item) {
    gdi::Rect r{s->innerRect.left, s->innerRect.top + row * s->rowHeight, s->innerRect.right,
                s->innerRect.top + (row + 1) * s->rowHeight};
    GUIClientToScreenRect(w, &r);
    const float f[4] = {float(r.left), float(r.top), float(r.right), float(r.bottom)};
    // DrawTextGX is given no colour, so the row's colour is put into the window's own set, in all
    // three text entries so that it holds in any state. The saved set must be put back after the
    // loop, since Paint uses it too.
    w->colors.text = w->colors.hoverText = w->colors.disabledText = item == s->selected ? 0xFF0000 : 0;
    w->DrawTextGX(f, gdi::DT_VCENTER | gdi::DT_SINGLELINE, &GUIGXFontSmall, list->items[size_t(item)]->text);
  }
  w->colors = keep;
}

int32_t Scroll(GUIWindow* w, GUIListBoxState* s, uint32_t msg, int32_t position) {
  int32_t top = s->topItem;
  switch (msg) {
    case GUIMSG_SCROLLLINEUP: top -= 1; break;
    case GUIMSG_SCROLLLINEDOWN: top += 1; break;
    case GUIMSG_SCROLLPAGEUP: top -= WholeRows(s); break;
    case GUIMSG_SCROLLPAGEDOWN: top += WholeRows(s); break;
    case GUIMSG_SCROLLTHUMBTRACK: top = position; break;
    default: return 1;
  }
  // With topItem 10, WholeRows 6 and maxTop 14, a page down asks for 16 and stops at 14. The bar
  // is told just when the top really moved.
  top = std::clamp(top, 0, s->maxTop);
  if (top != s->topItem) {
    s->topItem = top;
    w->Invalidate(nullptr);
    GUISendMessage(s->scrollBar, GUIMSG_SETPOS, uint32_t(top), 0);
  }
  return 1;
}

// Does not check the index, which the caller must do; -1 clears the selection. The parent is told
// even if the index is unchanged, and the list does not scroll to the item.
void Select(GUIWindow* w, GUIListBoxState* s, GUIItemList* list, int32_t index) {
  s->selected = list->listSelected = index;
  w->Invalidate(nullptr);
  GUIListReport(w, index);
}

}  // namespace

GUIListBoxState* GUIListBoxStateOf(const GUIWindow* box) {
  return box ? reinterpret_cast<GUIListBoxState*>(box->userSlots[0]) : nullptr;
}
GUIItemList* GUIListItemsOf(const GUIWindow* control) {
  return control ? reinterpret_cast<GUIItemList*>(control->userSlots[1]) : nullptr;
}

GUIWindow* GUICreateListBox(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style) {
  return GUICreateWindow(parent, rect, GUIListBoxProc, id, style, nullptr, 1);
}

// Returns without effect until both user slots are filled. The selection is kept, though the view
// goes back to the top.
void GUIListBoxLayout(GUIWindow* box) {
  GUIListBoxState* s = GUIListBoxStateOf(box);
  GUIItemList* list = GUIListItemsOf(box);
  if (!s || !list) return;
  s->innerRect = {PartW(box, "LEF1"), PartH(box, "TOP1"), box->rect.Width() - PartW(box, "RGT1"),
                  box->rect.Height() - PartH(box, "BTM1")};
  if (GUIInFlight) {
    s->rowHeight = GUIGetFontHeight(2);
  } else {
    gdi::TextMetrics tm{};
    s->rowHeight = gdi::GetTextMetrics(GUIGetFont(box->font), &tm) ? tm.height : 16;
  }
  // A click divides by rowHeight, so it must end up above 0.
  if (s->rowHeight <= 0) s->rowHeight = 16;
  const int32_t v = WholeRows(s);
  // 20 items with 6 whole rows give a range of 0 to 14, where topItem 14 shows the last item in
  // full. If all items fit, the bar is destroyed and its pointer cleared, so that a later layout
  // makes a new one.
  if (list->count > v) {
    if (!s->scrollBar) s->scrollBar = GUICreateScrollBar(box, {0, 0, 0, 0}, -1, GUISCROLL_VERTICAL | GUISCROLL_RIGHT);
    GUISendMessage(s->scrollBar, GUIMSG_SETDATA, 0, uint32_t(list->count - v));
    s->topItem = 0;
    s->maxTop = list->count - v;
  } else {
    if (s->scrollBar && GUIIsLive(s->scrollBar)) s->scrollBar->Destroy(1);
    s->scrollBar = nullptr;
    s->topItem = 0;
    s->maxTop = 0;
  }
}

namespace {

// What the shared list code needs to know of this control. The selection is handed over as a
// pointer so that the shared code can change it; the state made here is deleted on GUIMSG_DESTROY.
const GUIListKind ListBoxKind = {"listbox.BMP", true, GUIListBoxLayout,
                                 [] { return reinterpret_cast<uintptr_t>(new GUIListBoxState()); },
                                 [](GUIWindow* w) { return &GUIListBoxStateOf(w)->selected; }};

}  // namespace

int32_t GUIListBoxProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  int32_t answer = 0;
  if (GUIListPreamble(w, ListBoxKind, msg, a, b, &answer)) return answer;
  GUIListBoxState* s = GUIListBoxStateOf(w);
  GUIItemList* list = GUIListItemsOf(w);
  switch (msg) {
    case GUIMSG_SETSEL: {
      // Narrowing to 32 bits first turns 0xFFFFFFFF back into -1, also where uintptr_t is wider.
      // An index out of range changes nothing but is still answered 1.
      const int32_t index = int32_t(uint32_t(a));
      if (index == -1 || (index >= 0 && index < list->count)) Select(w, s, list, index);
      return 1;
    }
    case GUIMSG_SETITEMTEXT: {
      const int32_t index = int32_t(uint32_t(b));
      if (index < 0 || index >= list->count || list->count >= GUIListMaxItems) return 0;
      GUIListSetText(list->items[size_t(index)], reinterpret_cast<const char*>(a));
      if (w->style & GUILIST_SORTED) {
        // Sorting can put another item at the old index, so the selection is dropped. No
        // GUIMSG_SELCHANGE is sent for it.
        s->selected = list->listSelected = -1;
        if (list->count > 1) GUIListSort(list, (w->style & GUILIST_SORT_CASE) != 0);
      }
      GUIListBoxLayout(w);
      w->Invalidate(nullptr);
      return 1;
    }
    case GUIMSG_LBUTTONDOWN: {
      const int32_t x = int32_t(uint32_t(a)), y = int32_t(uint32_t(b));
      const gdi::Rect& in = s->innerRect;
      if (x < in.left || x >= in.right || y < in.top || y >= in.bottom) return 1;
      // With in.top 4, rows of 16 and topItem 3, a click at y 40 gives 36 / 16 = 2, plus 3, item
      // 5.
      const int32_t row = (y - in.top) / s->rowHeight + s->topItem;
      if (row >= list->count) return 1;
      // Stored before the report, so a parent that asks for the selection while handling it gets
      // the new row.
      s->selected = list->listSelected = row;
      GUIControlSound(GUISOUND_MOUSEDOWN);
      w->Invalidate(nullptr);
      GUIListReport(w, row);
      return 1;
    }
    case GUIMSG_SCROLLLINEUP:
    case GUIMSG_SCROLLLINEDOWN:
    case GUIMSG_SCROLLPAGEUP:
    case GUIMSG_SCROLLPAGEDOWN:
    case GUIMSG_SCROLLTHUMBTRACK:
    case GUIMSG_SCROLLTHUMBDONE:
      // The sender comes in b; messages from other scroll bars are refused.
      if (reinterpret_cast<GUIWindow*>(b) != s->scrollBar) return 0;
      return Scroll(w, s, msg, int32_t(uint32_t(a)));
    case GUIMSG_SETFOCUS:
    case GUIMSG_KILLFOCUS:
      w->Invalidate(nullptr);
      return 1;
    case GUIMSG_PAINT:
      Paint(w, s, list);
      return 1;
    case GUIMSG_PAINT3D:
      PaintInFlight(w, s, list);
      return 1;
    case GUIMSG_DESTROY:
      GUIListClear(list);
      delete list;
      delete s;
      // With the slots at 0, GUIListPreamble answers later messages itself and nothing reaches the
      // deleted state or items.
      w->userSlots[0] = w->userSlots[1] = 0;
      w->SetSkin(nullptr);
      return w->HandleMessage(msg, a, b);
    default:
      return w->HandleMessage(msg, a, b);
  }
}

// Check boxes and radio groups.
#include "gui/controls/check_radio.h"

#include "gui/controls/hotspot_button.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"

const GUIColors GUICheckBoxColors = {0, 0xFFFFFF, 0x808080, 0, 0};

namespace {

void InvalidateBox(GUIWindow* w, const GUICheckBoxState* s) { GUIInvalidateRect(w, &s->boxRect); }

// Nothing is repainted when the value stays the same, and a change invalidates the box rectangle
// alone, since the text looks the same either way.
void SetChecked(GUIWindow* w, GUICheckBoxState* s, int32_t checked) {
  if (s->checked == checked) return;
  s->checked = checked;
  InvalidateBox(w, s);
}

// Every member with the selected box's id checked, every other unchecked.
void SelectInGroup(GUIRadioGroup* g, int32_t id) {
  // Members are matched by id, not by pointer, so two members sharing an id would both be checked.
  // Items that are not check boxes are skipped.
  for (int32_t i = 0; i < g->count; ++i) {
    GUIWindow* m = g->items[i];
    if (GUICheckBoxState* s = GUICheckBoxStateOf(m)) SetChecked(m, s, m->id == id ? 1 : 0);
  }
  g->selectedId = id;
}

// Frees the group and turns its remaining members into independent boxes that keep their current
// check. It reads each member's record, so it must run before the record of the box being
// destroyed is deleted.
void Dissolve(GUIRadioGroup* g) {
  for (int32_t i = 0; i < g->count; ++i)
    if (GUICheckBoxState* s = GUICheckBoxStateOf(g->items[i]))
      if (s->group == g) s->group = nullptr;  // a box grouped again since belongs to its new group
  delete g;
}

// The right and bottom edges are outside: a box from 0 to 16 takes x = 15 but not x = 16.
bool InRect(const gdi::Rect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

const char* ImageName(const GUIWindow* w, const GUICheckBoxState* s) {
  const bool disabled = (w->state & GUISTATE_DISABLED) != 0;
  if (s->checked) return disabled ? "DSCK" : "CHCK";
  return disabled ? "DS" : "NORM";
}

}  // namespace

// The procedure is compared because slot 0 of another kind of window may hold something else,
// which the cast would misread as a check box record.
GUICheckBoxState* GUICheckBoxStateOf(const GUIWindow* w) {
  if (!GUIIsLive(w) || w->proc != GUICheckBoxProc) return nullptr;
  return reinterpret_cast<GUICheckBoxState*>(w->userSlots[0]);
}

GUIWindow* GUICreateCheckBox(GUIWindow* parent, const gdi::Rect& rect, const char* text, int32_t id,
                             int32_t notebookVariant) {
  GUIWindow* w = GUICreateWindow(parent, rect, GUICheckBoxProc, id, GUISTYLE_TRANSPARENT,
                                 notebookVariant ? "NPCHECKBOX.BMP" : "CHECKBOX.BMP", 1);
  if (w) w->SetText(text);
  return w;
}

void GUICheckBoxLayout(GUIWindow* w) {
  GUICheckBoxState* s = GUICheckBoxStateOf(w);
  if (!s || !w->skin) return;
  gdi::Rect n{};
  w->skin->FindRegion("NORM", &n);
  // The box is centred vertically at the size of the NORM region. With a 200 by 20 window and a 16
  // by 12 image, v is 4; a right-hand box covers 184..200 by 4..16 and the text gets 0..184.
  const int32_t W = w->rect.Width(), H = w->rect.Height(), v = (H - n.Height()) / 2;
  if (s->boxLeft) {
    s->boxRect = {0, v, n.Width(), v + n.Height()};
    s->textRect = {n.Width() + GUIGetTextWidth(2, "X"), 0, W, H};
  } else {
    s->boxRect = {W - n.Width(), v, W, v + n.Height()};
    s->textRect = {0, 0, W - n.Width(), H};
  }
}

void GUICheckBoxSetBoxLeft(GUIWindow* w, int32_t boxLeft) {
  GUICheckBoxState* s = GUICheckBoxStateOf(w);
  if (!s) return;
  s->boxLeft = boxLeft ? 1 : 0;
  GUICheckBoxLayout(w);
  w->Invalidate(nullptr);
}

// The caller gets a pointer but not ownership: Dissolve deletes the group when the first of its
// check boxes is destroyed, so the pointer must not be used after that.
GUIRadioGroup* GUIMakeRadioGroup(GUIWindow* const* items, int32_t count) {
  if (!items || count <= 0 || count > GUIRadioGroup::kMaxItems) return nullptr;
  auto* g = new GUIRadioGroup;
  g->count = count;
  for (int32_t i = 0; i < count; ++i) {
    g->items[i] = items[i];
    if (GUICheckBoxState* s = GUICheckBoxStateOf(items[i])) s->group = g;
  }
  g->selectedId = items[0] ? items[0]->id : 0;
  if (GUICheckBoxState* s = GUICheckBoxStateOf(items[0])) SetChecked(items[0], s, 1);
  return g;
}

int32_t GUICheckBoxProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(w)) return 0;
  GUICheckBoxState* s = reinterpret_cast<GUICheckBoxState*>(w->userSlots[0]);
  switch (msg) {
    case GUIMSG_CREATED:
      // Without a skin no record is made, and the box then ignores clicks and paints nothing. The
      // test of s keeps a repeated message from replacing an existing record.
      if (!w->skin || s) break;
      s = new GUICheckBoxState;
      // The slot has to be filled before GUICheckBoxLayout, which finds the record through it.
      w->userSlots[0] = reinterpret_cast<uintptr_t>(s);
      GUISetWindowFont(w, 2);
      w->SetColors(GUICheckBoxColors);
      GUICheckBoxLayout(w);
      break;
    case GUIMSG_PAINT:
    case GUIMSG_PAINT3D: {
      if (!w->skin || !s) break;
      gdi::Rect image{};
      w->skin->FindRegion(ImageName(w, s), &image);
      // The drawn size comes from the image of the current state, while clicks are tested against
      // boxRect, which is sized from NORM.
      gdi::Rect box{s->boxRect.left, s->boxRect.top, s->boxRect.left + image.Width(), s->boxRect.top + image.Height()};
      gdi::Rect text = s->textRect;
      GUIClientToScreenRect(w, &box);
      GUIClientToScreenRect(w, &text);
      const uint32_t format = gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE;
      if (msg == GUIMSG_PAINT3D) {
        float f[4];
        GUIRectToFloats(box, f);
        if (!image.Empty()) w->skin->DrawQuad(f, &image, 0);
        GUIRectToFloats(text, f);
        w->DrawTextGX(f, format, reinterpret_cast<void*>(w->userSlots[5]), nullptr);
        break;
      }
      gdi::DC* dc = w->BeginPaint(0);
      if (!dc) break;
      if (!image.Empty()) w->skin->BlitToDC(dc, box.left, box.top, box.right, box.bottom, &image, 0);
      w->DrawText(dc, text, format);
      GUIReleaseWindowDC(dc);
      break;
    }
    case GUIMSG_LBUTTONDOWN: {
      // Only the box reacts, not the text beside it. The casts through 32 bits keep negative
      // coordinates negative.
      if (!s || (w->state & GUISTATE_DISABLED) || !InRect(s->boxRect, int32_t(uint32_t(a)), int32_t(uint32_t(b)))) break;
      if (s->group) {
        // Clicking the selected member of a group leaves it checked, but the parent is still
        // notified and the sound still plays.
        if (!s->checked) SelectInGroup(s->group, w->id);
      } else {
        SetChecked(w, s, s->checked ? 0 : 1);
      }
      // Sent after the switch, so the parent receives the new state.
      GUINotifyParent(w, GUIMSG_COMMAND, uint32_t(w->id), uint32_t(s->checked));
      GUIControlSound(GUISOUND_SWITCH);
      break;
    }
    // Unlike a click, this neither notifies the parent nor plays a sound. For a grouped box the
    // value is not read: the message selects that member.
    case GUIMSG_SETCHECK:
      if (!s) break;
      if (!s->group)
        SetChecked(w, s, a != 0 ? 1 : 0);
      else if (!s->checked)
        SelectInGroup(s->group, w->id);
      break;
    case GUIMSG_GETCHECK:
      return s ? s->checked : 0;
    case GUIMSG_TEXTCHANGED:
    case GUIMSG_FONTCHANGED:
    case GUIMSG_COLORSCHANGED:
      if (s)
        GUIInvalidateRect(w, &s->textRect);
      else
        w->Invalidate(nullptr);
      break;
    // Both rectangles derive from the skin's NORM region, so a new skin needs a new layout.
    case GUIMSG_SKINCHANGED:
      GUICheckBoxLayout(w);
      w->Invalidate(nullptr);
      break;
    case GUIMSG_DESTROY:
      w->SetSkin(nullptr);
      if (s) {
        // Dissolve still reads this record through slot 0, so it comes before the delete; clearing
        // the slot then makes later lookups return null.
        if (s->group) Dissolve(s->group);
        delete s;
        w->userSlots[0] = 0;
      }
      break;
    default:
      break;
  }
  return 0;
}

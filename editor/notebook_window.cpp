#include "editor/notebook_window.h"

#include <cstring>

#include "editor/editor_screen.h"
#include "editor/notebook_fill.h"
#include "editor/notebook_tables.h"
#include "gui/controls/drop_list.h"
#include "gui/controls/label_panel.h"
#include "gui/controls/list_items.h"
#include "gui/controls/text_edit.h"
#include "gui/toolkit/gui_window.h"
#include "core/world/entity.h"
#include "missions/files/mission_tables.h"
#include "missions/waypoints/waypoints.h"

namespace {

constexpr int32_t PageLeft = 4, PageTop = 240;  // the page's place in the notebook

struct ShownField {
  int32_t id;
  int32_t kind;
  GUIWindow* control;
  GUIWindow* label;
};
struct ShownPage {
  int32_t count = 0;
  ShownField fields[NotebookPageValues::kFields] = {};
  int32_t refreshing = 0;
  int32_t disabled = 0;  // the network briefing holds the page
  NotebookPageValues filled;  // what the page showed, to find the fields the designer changed
} Shown;

bool IsList(int32_t kind) { return kind == 1 || kind == 4; }
bool IsText(int32_t kind) { return kind == 2 || kind == 8 || kind == 64; }

void AddItem(GUIWindow* list, const char* text, int32_t value) {
  GUIListItem item{};
  GUIListSetText(&item, text);
  item.data1 = value;
  GUISendMessage(list, GUIMSG_ADDITEM, reinterpret_cast<uintptr_t>(&item), 0);
}

void DestroyShown() {
  for (int i = 0; i < Shown.count; ++i) {
    if (GUIIsLive(Shown.fields[i].control)) Shown.fields[i].control->Destroy(1);
    if (GUIIsLive(Shown.fields[i].label)) Shown.fields[i].label->Destroy(1);
  }
  Shown.count = 0;
}

// The run-time choices of a field, when it has them.
bool RunTimeChoices(const NotebookSelection& s, int32_t id, NotebookChoiceList* list) {
  const bool flight = s.kind == NotebookAlliedFlight || s.kind == NotebookAxisFlight;
  if (flight && s.page == 0 && id == 25) {
    WaySetChoices(list);
    return true;
  }
  if (flight && s.page == 1 && id == 24 && s.object) {
    auto* g = static_cast<GroupEntity*>(s.object);
    if (g->members && s.itemIndex >= 0 && s.itemIndex < g->memberCount && g->members[s.itemIndex])
      LoadoutChoices(g->members[s.itemIndex]->Subtype(), list);
    return true;
  }
  if ((s.kind == NotebookAlliedDivision || s.kind == NotebookAxisDivision) && id == 57) {
    const bool allied = s.kind == NotebookAlliedDivision;
    const int n = allied ? AlliedDivisionCount : AxisDivisionCount;
    for (int i = 0; i < n; ++i) list->Add((allied ? AlliedDivisionNames : AxisDivisionNames)[i], i);
    return true;
  }
  return false;
}

NotebookPageValues Fill(const NotebookSelection& s) {
  switch (s.kind) {
    case NotebookAlliedFlight: case NotebookAxisFlight:
      return s.page == 1 ? FillPlanePage(static_cast<GroupEntity*>(s.object), s.itemIndex)
                         : FillFlightPage(static_cast<GroupEntity*>(s.object));
    case NotebookAlliedDivision: case NotebookAxisDivision:
      return FillDivisionPage(static_cast<GroupEntity*>(s.object));
    case NotebookUnit:
      return FillUnitPage(s.object);
    case NotebookWaypoint:
      return s.point ? FillWaypointPage(s.point->set, s.itemIndex, s.page) : NotebookPageValues();
    default:
      return NotebookPageValues();
  }
}

}  // namespace

GUIWindow* NotebookFieldControl(int32_t fieldId) {
  for (int i = 0; i < Shown.count; ++i)
    if (Shown.fields[i].id == fieldId) return Shown.fields[i].control;
  return nullptr;
}

void NotebookShowPage(GUIWindow* notebook, const NotebookSelection& s) {
  DestroyShown();
  if (!GUIIsLive(notebook)) return;
  const NotebookPageSpec* page = NotebookPageOf(s.kind, s.page);
  if (!page || !page->fields) return;
  const NotebookPageValues values = Fill(s);
  Shown.filled = NotebookPageValues();
  ++Shown.refreshing;
  for (int i = 0; i < page->count && Shown.count < NotebookPageValues::kFields; ++i) {
    const NotebookFieldSpec& f = page->fields[i];
    const gdi::Rect r{PageLeft + f.rect[0], PageTop + f.rect[1], PageLeft + f.rect[2], PageTop + f.rect[3]};
    GUIWindow* control = nullptr;
    GUIWindow* label = nullptr;
    if (f.label && f.kind != 16) {
      gdi::Rect lr{PageLeft + 4, r.top, r.left - 1, r.bottom};
      label = GUICreateLabel(notebook, &lr, f.label, 0, 0x1002, 5);
      if (label) label->SetColors(GUIColors{0xFFFFFF, 0x808080, 0, 0, 0});
    }
    if (f.kind == 16) {
      // The page title.
      const NotebookFieldValue* v = values.Find(f.id);
      gdi::Rect tr = r;
      label = GUICreateLabel(notebook, &tr, v ? v->text : "", 0x1002, 0x1002, 5);
      if (label) label->SetColors(GUIColors{0xFFFFFF, 0x808080, 0, 0, 0});
    } else if (IsList(f.kind)) {
      control = GUICreateDropList(notebook, r, page->pageId | f.id, f.kind == 4 ? 0x20002 : 2);
      NotebookChoiceList run;
      if (RunTimeChoices(s, f.id, &run)) {
        for (int k = 0; k < run.count; ++k) AddItem(control, run.choices[k].text, run.choices[k].value);
      } else if (f.items) {
        for (int k = 0; f.items[k][0]; ++k) AddItem(control, f.items[k], k);
      }
    } else if (IsText(f.kind)) {
      control = GUICreateTextEdit(notebook, r, "Transsingleline.bmp", i + 1, f.kind == 64 ? 0x101002 : 0x10002);
      if (control) GUISendMessage(control, GUIMSG_SETLIMIT, f.kind == 8 ? 16 : 128, 0);
    }
    if (!control) {
      if (label) Shown.fields[Shown.count++] = {f.id, f.kind, nullptr, label};
      continue;
    }
    if (const NotebookFieldValue* v = values.Find(f.id)) {
      if (IsList(f.kind))
        GUISendMessage(control, GUIMSG_SETSEL, uintptr_t(uint32_t(v->selection)), 0);
      else
        control->SetText(v->text);
    }
    Shown.fields[Shown.count++] = {f.id, f.kind, control, label};
  }
  --Shown.refreshing;
  Shown.filled = NotebookReadPage();
  if (Shown.disabled) NotebookEnablePage(0);
  notebook->Invalidate(nullptr);
}

NotebookPageValues NotebookReadPage() {
  NotebookPageValues v;
  for (int i = 0; i < Shown.count; ++i) {
    const ShownField& f = Shown.fields[i];
    if (!GUIIsLive(f.control)) continue;
    if (IsList(f.kind)) {
      const int32_t row = GUISendMessage(f.control, GUIMSG_GETSEL, 0, 0);
      GUIListItem item{};
      if (row >= 0) GUISendMessage(f.control, GUIMSG_GETITEM, uintptr_t(uint32_t(row)), reinterpret_cast<uintptr_t>(&item));
      v.Set(f.id, row, row >= 0 ? item.text : "", row >= 0 ? item.data1 : 0);
    } else {
      char text[256] = {};
      GUISendMessage(f.control, GUIMSG_GETTEXT, reinterpret_cast<uintptr_t>(text), sizeof text);
      v.Set(f.id, -1, text);
    }
  }
  return v;
}

int NotebookApplyShownPage(GUIWindow* notebook, NotebookSelection& s) {
  if (Shown.refreshing || !Shown.count) return 0;
  // Only the fields the designer changed are written: a field left as it
  // was shown would otherwise round the object onto the page's choices
  // (whole metres, the nearest altitude and speed).
  const NotebookPageValues now = NotebookReadPage();
  NotebookPageValues changed;
  for (int i = 0; i < now.count; ++i) {
    const NotebookFieldValue& f = now.fields[i];
    const NotebookFieldValue* was = Shown.filled.Find(f.fieldId);
    if (!was || was->selection != f.selection || std::strcmp(was->text, f.text) != 0)
      changed.Set(f.fieldId, f.selection, f.text, f.value);
  }
  EditorChangeNote note{};
  const int result = EditorApplyNotebook(changed, s, &note);
  if (note.message != EditorNoChange && GUIIsLive(notebook) && GUIIsLive(notebook->parent))
    GUISendMessage(notebook->parent, uint32_t(note.message), reinterpret_cast<uintptr_t>(note.object), 0);
  NotebookShowPage(notebook, s);
  return result;
}

void NotebookEnablePage(int enable) {
  Shown.disabled = enable ? 0 : 1;
  for (int i = 0; i < Shown.count; ++i)
    for (GUIWindow* w : {Shown.fields[i].control, Shown.fields[i].label})
      if (GUIIsLive(w)) w->SetState(GUISTATE_DISABLED, Shown.disabled);
}

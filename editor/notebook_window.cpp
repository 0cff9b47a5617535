#include "editor/notebook_window.h"

#include <algorithm>
#include <cstring>

#include "editor/editor_screen.h"
#include "editor/notebook_fill.h"
#include "editor/notebook_least.h"
#include "gui/controls/hotspot_button.h"
#include "editor/notebook_tables.h"
#include "gui/controls/drop_list.h"
#include "gui/controls/label_panel.h"
#include "gui/controls/list_items.h"
#include "gui/controls/text_edit.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_window.h"
#include "core/world/entity.h"
#include "missions/files/mission_tables.h"
#include "missions/waypoints/waypoints.h"

namespace {

constexpr int32_t PageLeft = 4, PageTop = 240;  // the page's place in the notebook
constexpr int32_t PageWidth = 208, PageHeight = 326;

struct ShownField {
  int32_t id;
  int32_t kind;
  GUIWindow* control;
  GUIWindow* label;
};
struct ShownPage {
  int32_t count = 0;
  ShownField fields[NotebookPageValues::kFields] = {};
  GUIWindow* tabs[5] = {};
  GUIWindow* background = nullptr;  // the page's paper behind its fields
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
  // A text field that had the keyboard reports its end as it goes: that is
  // no edit of the designer's (the page's text was taken before).
  ++Shown.refreshing;
  for (int i = 0; i < Shown.count; ++i) {
    if (GUIIsLive(Shown.fields[i].control)) Shown.fields[i].control->Destroy(1);
    if (GUIIsLive(Shown.fields[i].label)) Shown.fields[i].label->Destroy(1);
  }
  Shown.count = 0;
  for (GUIWindow*& tab : Shown.tabs) {
    if (GUIIsLive(tab)) tab->Destroy(1);
    tab = nullptr;
  }
  if (GUIIsLive(Shown.background)) Shown.background->Destroy(1);
  Shown.background = nullptr;
  --Shown.refreshing;
}

// The page's paper, drawn at its own size from the page's top-left corner
// (a larger picture is cut at the page's edge, never squeezed).
int32_t PageBackgroundProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(w)) return 0;
  if (msg != GUIMSG_PAINT) return w->GUIWindow::HandleMessage(msg, a, b);
  if (!w->skin) return 1;
  gdi::DC* dc = w->BeginPaint(0);
  if (!dc) return 1;
  const int32_t width = std::min(w->skin->Width(), w->rect.Width());
  const int32_t height = std::min(w->skin->Height(), w->rect.Height());
  const gdi::Rect source{0, 0, width, height};
  w->skin->BlitToDC(dc, w->rect.left, w->rect.top, w->rect.left + width, w->rect.top + height, &source, 0);
  w->EndPaint(dc);
  return 1;
}

// A tab of the notebook: the face of "TABBUTTONS.BMP" (or of the tab's own
// skin when that has the faces), "DTAB" while pressed and "UTAB" else,
// with its text over it. A press asks the notebook for the tab's page.
constexpr uintptr_t TabSkinSlot = 1;
int32_t NotebookTabProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(w)) return 0;
  switch (msg) {
    case GUIMSG_CREATED:
      w->userSlots[TabSkinSlot] = reinterpret_cast<uintptr_t>(GUIAcquireSkin("TABBUTTONS.BMP", 1));
      GUISetWindowFont(w, 2);
      w->SetColors(GUIColors{0xFFFFFF, 0xFFFFFF, 0x808080, 0, 0});
      return 1;
    case GUIMSG_DESTROY:
      if (auto* faces = reinterpret_cast<GUICdib*>(w->userSlots[TabSkinSlot])) GUIReleaseSkin(faces);
      w->userSlots[TabSkinSlot] = 0;
      return w->GUIWindow::HandleMessage(msg, a, b);
    case GUIMSG_PAINT: {
      const char* face = (w->state & GUISTATE_PRESSED) ? "DTAB" : "UTAB";
      gdi::Rect part{};
      GUICdib* skin = w->skin && w->skin->FindRegion(face, &part) ? w->skin
                                                                   : reinterpret_cast<GUICdib*>(w->userSlots[TabSkinSlot]);
      gdi::DC* dc = w->BeginPaint(0);
      if (!dc) return 1;
      if (skin && skin->FindRegion(face, &part))
        skin->BlitToDC(dc, w->rect.left, w->rect.top, w->rect.right, w->rect.bottom, &part, GUIBLIT_STRETCH);
      else if (w->skin)
        w->skin->BlitToDC(dc, w->rect.left, w->rect.top, w->rect.right, w->rect.bottom, nullptr, GUIBLIT_STRETCH);
      w->DrawText(dc, w->rect, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
      w->EndPaint(dc);
      return 1;
    }
    case GUIMSG_LBUTTONDOWN:
      if (w->state & GUISTATE_DISABLED) return 1;
      GUIControlSound(GUISOUND_MOUSEDOWN);
      if (GUIIsLive(w->parent)) GUISendMessage(w->parent, GUIMSG_COMMAND, uint32_t(w->id), reinterpret_cast<uintptr_t>(w));
      return 1;
    case GUIMSG_STATECHANGED:
    case GUIMSG_TEXTCHANGED:
    case GUIMSG_FONTCHANGED:
    case GUIMSG_COLORSCHANGED:
      w->Invalidate(nullptr);
      return w->GUIWindow::HandleMessage(msg, a, b);
    case GUIMSG_SETSKIN:
      w->SetSkinByName(reinterpret_cast<const char*>(a), 1);
      w->Invalidate(nullptr);
      return 1;
    default:
      return w->GUIWindow::HandleMessage(msg, a, b);
  }
}

// The tab row of each kind: text, x range on the page and skin.
struct TabSpec {
  const char* text;
  int32_t left, right;
  const char* skin;
};
const TabSpec FlightTabs[] = {{"Flight", 0, 60, "mtab.bmp"}, {"1", 60, 97, "stab.bmp"}, {"2", 97, 134, "stab.bmp"},
                              {"3", 134, 171, "stab.bmp"},   {"4", 171, 208, "stab.bmp"}};
const TabSpec WaypointTabs[] = {{"WayPoint", 0, 68, "btab.bmp"}, {"Target", 68, 136, "btab.bmp"},
                                {"Action", 136, 204, "btab.bmp"}};
const TabSpec DivisionTabs[] = {{"Division", 0, 68, "btab.bmp"}};
const TabSpec TriggerTabs[] = {{"Info", 0, 60, "mtab.bmp"},    {"Check", 60, 97, "stab.bmp"}, {"Check", 97, 134, "stab.bmp"},
                               {"Action", 134, 171, "stab.bmp"}, {"Action", 171, 208, "stab.bmp"}};
const TabSpec UnitTabs[] = {{"Unit", 0, 68, "btab.bmp"}};
constexpr int32_t TabHeight = 30;

int TabRow(int32_t kind, const TabSpec** row) {
  switch (kind) {
    case NotebookAlliedFlight: case NotebookAxisFlight: *row = FlightTabs; return 5;
    case NotebookWaypoint: *row = WaypointTabs; return 3;
    case NotebookAlliedDivision: case NotebookAxisDivision: *row = DivisionTabs; return 1;
    case NotebookTrigger: *row = TriggerTabs; return 5;
    case NotebookUnit: *row = UnitTabs; return 1;
    default: *row = nullptr; return 0;
  }
}

// The tabs of the shown kind across the top of the page, the current one
// pressed; a flight's plane tabs only for the planes it has.
void ShowTabs(GUIWindow* notebook, const NotebookSelection& s) {
  const TabSpec* row = nullptr;
  const int n = TabRow(s.kind, &row);
  const auto* flight = (s.kind == NotebookAlliedFlight || s.kind == NotebookAxisFlight) && s.object
                           ? static_cast<const GroupEntity*>(s.object)
                           : nullptr;
  for (int i = 0; i < n; ++i) {
    const gdi::Rect r{PageLeft + row[i].left, PageTop, PageLeft + row[i].right, PageTop + TabHeight};
    GUIWindow* tab = GUICreateWindow(notebook, r, NotebookTabProc, NotebookTabId + i, 0, nullptr, 2);
    if (!tab) continue;
    tab->SetText(row[i].text);
    GUISendMessage(tab, GUIMSG_SETSKIN, reinterpret_cast<uintptr_t>(row[i].skin), 0);
    Shown.tabs[i] = tab;
    if (flight && i > 0 && (i > flight->memberCount || !flight->members[i - 1])) tab->SetState(GUISTATE_HIDDEN, 1);
    if (i == s.tab) GUISetButtonState(tab, 2);
  }
}

// Rows laid out by what the page holds (the trigger pages, the lower rows
// of a waypoint's Target and Action pages), in the notebook's coordinates:
// labels at the left, the controls beside them, 22 pixels apart.
constexpr int32_t RowLabelLeft = 4, RowLabelRight = 70, RowLeft = 71, RowRight = 204, FirstRowTop = 84, RowStep = 22;

// The fields of the shown page placed on rows, in order (0 a gap): the
// count, 0 when the page keeps its fields where its table has them.
int PageRows(const NotebookSelection& s, int32_t* ids, int capacity) {
  if (s.kind == NotebookTrigger) return TriggerPageRows(s, ids, capacity);
  if (s.kind == NotebookUnit && s.object) return UnitPageRows(s.object, ids, capacity);
  if (s.kind == NotebookWaypoint && s.point) return WaypointPageRows(s.point, s.page, ids, capacity);
  return 0;
}

// How far a field's control starts right of the row's (its label's right
// edge moves with it): the number fields of a check a little, the long
// labels of the patrol fields more, the sound list a little to the left.
int32_t RowShift(const NotebookSelection& s, int32_t id) {
  if (s.kind == NotebookWaypoint) return id == 53 ? 70 : id == 55 ? 30 : 0;
  if (id == 103 || id == 106 || id == 108) return 4;
  return id == 115 ? -4 : 0;
}

int RowRect(const NotebookSelection& s, const int32_t* ids, int n, int32_t id, int32_t rect[4], int32_t* labelRight) {
  int32_t extra = 0;
  for (int row = 0; row < n; ++row) {
    if (ids[row] == id) {
      const int32_t top = FirstRowTop + row * RowStep + extra;
      const int32_t shift = RowShift(s, id);
      rect[0] = RowLeft + shift;
      rect[1] = top;
      rect[2] = RowRight;
      rect[3] = top + RowStep;
      *labelRight = RowLabelRight + shift;
      if (id == 116) rect[3] += 132;  // the message is a taller box
      return 1;
    }
    if (ids[row] == 116) extra += 132;
  }
  return 0;
}

constexpr int32_t PickFields[] = {97, 98, 102, 104, 114, 118};
bool IsPickField(const NotebookSelection& s, int32_t id) {
  if (s.kind == NotebookWaypoint) return s.page == 1 && (id == 39 || id == 49 || id == 50);
  for (int32_t f : PickFields)
    if (f == id) return s.kind == NotebookTrigger;
  return false;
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
  if (s.kind == NotebookTrigger) return TriggerFieldChoices(s, id, list);
  if (s.kind == NotebookWaypoint && s.page == 2 && id == 49) {
    if (s.point) WaypointActionChoices(s.point->type, list);
    return true;
  }
  if (s.kind == NotebookWaypoint && s.page == 1 && (id == 39 || id == 49 || id == 50)) {
    WaypointTargetChoices(s.point, id, list);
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
    case NotebookTrigger:
      return FillTriggerPage(s);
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
  // The page's paper: the cover while nothing is selected. It takes no
  // clicks (a disabled window passes them to the notebook).
  const gdi::Rect paper{PageLeft, PageTop, PageLeft + PageWidth, PageTop + PageHeight};
  Shown.background = GUICreateWindow(notebook, paper, PageBackgroundProc, -1, 0, nullptr, 1);
  if (Shown.background) {
    Shown.background->SetSkinByName(page && page->fields ? "Notebook.bmp" : "NotePadCover.bmp", 1);
    Shown.background->SetState(GUISTATE_DISABLED, 1);
    // Without its picture the notebook's own skin shows through instead.
    if (!Shown.background->skin) {
      Shown.background->Destroy(1);
      Shown.background = nullptr;
    }
  }
  if (!page || !page->fields) {
    notebook->Invalidate(nullptr);
    return;
  }
  const NotebookPageValues values = Fill(s);
  Shown.filled = NotebookPageValues();
  ++Shown.refreshing;
  ShowTabs(notebook, s);
  int32_t rows[16];
  const int rowCount = PageRows(s, rows, 16);
  for (int i = 0; i < page->count && Shown.count < NotebookPageValues::kFields; ++i) {
    const NotebookFieldSpec& f = page->fields[i];
    int32_t at[4] = {f.rect[0], f.rect[1], f.rect[2], f.rect[3]};
    int32_t labelRight = at[0] - 1;
    // The trigger pages show the fields of the check or action kind only,
    // row after row. A waypoint's Target and Action pages keep their first
    // two rows; below them only the fields of the point's target type or
    // action stand, row after row, the others hidden.
    const bool rowed = RowRect(s, rows, rowCount, f.id, at, &labelRight) != 0;
    if ((s.kind == NotebookTrigger || s.kind == NotebookUnit) && !rowed) continue;
    const bool hidden = s.kind == NotebookWaypoint && s.page > 0 && i >= 2 && !rowed;
    const gdi::Rect r{PageLeft + at[0], PageTop + at[1], PageLeft + at[2], PageTop + at[3]};
    GUIWindow* control = nullptr;
    GUIWindow* label = nullptr;
    if (f.label && f.kind != 16) {
      gdi::Rect lr{PageLeft + RowLabelLeft, r.top, PageLeft + labelRight, rowed ? r.top + RowStep : r.bottom};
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
      // The short texts show what the designer does not type (a flight's
      // side, a unit's name, a point's distance), all but the callsign.
      const uint32_t style = f.kind == 64 ? 0x101002 : f.kind == 8 && f.id != 16 ? 0x30002 : 0x10002;
      control = GUICreateTextEdit(notebook, r, "Transsingleline.bmp", i + 1, style);
      if (control) GUISendMessage(control, GUIMSG_SETLIMIT, f.kind == 8 ? 16 : 128, 0);
    }
    if (hidden)
      for (GUIWindow* w : {control, label})
        if (w) {
          w->SetState(GUISTATE_HIDDEN, 1);
          w->SetState(GUISTATE_DISABLED, 1);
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
    // The Info page only shows the kinds of its checks and actions.
    if (s.kind == NotebookTrigger && s.page == 0 && f.id >= 129 && f.id <= 132) control->SetState(GUISTATE_DISABLED, 1);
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

namespace {

// The fields whose controls no longer show what the page was filled with.
NotebookPageValues ChangedFields(const NotebookPageValues& now) {
  NotebookPageValues changed;
  for (int i = 0; i < now.count; ++i) {
    const NotebookFieldValue& f = now.fields[i];
    const NotebookFieldValue* was = Shown.filled.Find(f.fieldId);
    if (!was || was->selection != f.selection || std::strcmp(was->text, f.text) != 0)
      changed.Set(f.fieldId, f.selection, f.text, f.value);
  }
  return changed;
}

}  // namespace

int NotebookPageChanged() {
  if (Shown.refreshing || !Shown.count) return 0;
  return ChangedFields(NotebookReadPage()).count > 0 ? 1 : 0;
}

int NotebookApplyShownPage(GUIWindow* notebook, NotebookSelection& s) {
  if (Shown.refreshing || !Shown.count) return 0;
  // Only the fields the designer changed are written: a field left as it
  // was shown would otherwise round the object onto the page's choices
  // (whole metres, the nearest altitude and speed).
  const NotebookPageValues now = NotebookReadPage();
  const NotebookPageValues changed = ChangedFields(now);
  // "Select From Map" waits for an object chosen on the map; a new check
  // or action kind ends a pick that was waiting.
  for (int i = 0; i < changed.count; ++i) {
    const NotebookFieldValue& f = changed.fields[i];
    if (IsPickField(s, f.fieldId) && std::strcmp(f.text, "Select From Map") == 0)
      PickFromMapState = {1, s.kind, s.page, s.tab, f.fieldId};
    if (f.fieldId == 96 || f.fieldId == 112) PickFromMapState.active = 0;
  }
  EditorChangeNote note{};
  // A trigger page is written whole: its argument slots follow one another,
  // so a field left as it was still takes its slot.
  const int result = EditorApplyNotebook(s.kind == NotebookTrigger ? now : changed, s, &note);
  if (note.message != EditorNoChange && GUIIsLive(notebook) && GUIIsLive(notebook->parent))
    GUISendMessage(notebook->parent, uint32_t(note.message), reinterpret_cast<uintptr_t>(note.object), 0);
  NotebookShowPage(notebook, s);
  return result;
}

int NotebookTextFieldFocused() {
  for (int i = 0; i < Shown.count; ++i)
    if (IsText(Shown.fields[i].kind) && Shown.fields[i].control && Shown.fields[i].control == GUIFocusWindow) return 1;
  return 0;
}

void NotebookEnablePage(int enable) {
  Shown.disabled = enable ? 0 : 1;
  for (int i = 0; i < Shown.count; ++i)
    for (GUIWindow* w : {Shown.fields[i].control, Shown.fields[i].label})
      if (GUIIsLive(w) && !(w->state & GUISTATE_HIDDEN)) w->SetState(GUISTATE_DISABLED, Shown.disabled);
}

int NotebookChooseValue(int32_t fieldId, int32_t value, const char* text) {
  GUIWindow* list = NotebookFieldControl(fieldId);
  if (!GUIIsLive(list)) return 0;
  const int32_t n = GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0);
  int32_t row = -1;
  for (int32_t i = 0; i < n && row < 0; ++i) {
    GUIListItem item{};
    GUISendMessage(list, GUIMSG_GETITEM, uintptr_t(i), reinterpret_cast<uintptr_t>(&item));
    if (item.data1 == value) row = i;
  }
  if (row < 0) {
    AddItem(list, text ? text : "", value);
    row = n;
  }
  ++Shown.refreshing;  // chosen here, not by the designer: no apply of its own
  GUISendMessage(list, GUIMSG_SETSEL, uintptr_t(uint32_t(row)), 0);
  --Shown.refreshing;
  return 1;
}

void NotebookForgetShownPage() { Shown = ShownPage{}; }

GUIWindow* NotebookTab(int32_t index) { return index >= 0 && index < 5 ? Shown.tabs[index] : nullptr; }

/*
 * Builds and runs a small modal dialog that shows either the mission's visibility or its start
 * time. WeatherTimeDialog fills the lists from the mission data, installs WeatherTimeProc over the
 * standard dialog procedure and keeps both that procedure and the caller's result record in the
 * window's user slots. When OK is pressed, the procedure copies the chosen rows into the record,
 * but only in the mission editor. The mission data itself is not written here; the caller acts on
 * the record after the modal run ends.
 */
#include "editor/weather_time.h"

#include <algorithm>
#include <cstdio>

#include "core/text/command_line.h"
#include "gui/controls/dialogs.h"
#include "gui/controls/drop_list.h"
#include "gui/controls/hotspot_button.h"
#include "gui/controls/label_panel.h"
#include "gui/controls/list_items.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"
#include "missions/files/mission_records.h"
#include "missions/session/session.h"

static int32_t WeatherTimeProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b);

// Each value equals its row number, and that must stay so: the dialog selects a row by passing the
// mission's visibility value straight to GUIMSG_SETSEL.
const VisibilityChoice VisibilityChoices[5] = {{"Clear", 0}, {"Good", 1}, {"Hazy", 2}, {"Poor", 3}, {"Blind", 4}};

namespace {

// User slots of the dialog: the standard procedure it replaced and the
// caller's result record.
constexpr int SlotPrevious = 6, SlotResult = 7;
constexpr int32_t KeyEnter = 28, KeyEscape = 1;
constexpr int32_t ScreenHeight = 600;

// The record belongs to the caller and must outlive the modal run, since OK writes through this
// pointer.
WeatherTimeResult* ResultOf(GUIWindow* d) { return reinterpret_cast<WeatherTimeResult*>(d->userSlots[SlotResult]); }

void AddItem(GUIWindow* list, const char* text, int32_t value) {
  GUIListItem item{};
  GUIListSetText(&item, text);
  item.data1 = value;
  GUISendMessage(list, GUIMSG_ADDITEM, reinterpret_cast<uintptr_t>(&item), 0);
}

// Gives -1 when the dialog has no such list, as with the hour list in the weather form.
int32_t Selection(GUIWindow* dialog, int32_t id) {
  GUIWindow* list = GUIFindWindow(dialog, id);
  return list ? GUISendMessage(list, GUIMSG_GETSEL, 0, 0) : -1;
}

GUIWindow* Button(GUIWindow* d, const gdi::Rect& r, int32_t id, const char* text, const char* skin, int32_t key) {
  GUIWindow* b = GUICreateMaskButton(d, r, id, 0x4002, text, skin);
  if (b) b->accelKey = key;
  return b;
}

// The hour list opens below itself with all 24 hours: the dialog moves up
// until the last of them stands on the screen (never above its top).
void KeepHoursOnScreen(GUIWindow* d) {
  GUIWindow* hours = GUIFindWindow(d, HourListId);
  GUIDropListState* st = hours ? GUIDropListStateOf(hours) : nullptr;
  if (!st) return;
  int32_t margin = 0;
  // The skin's "TOP2" height is counted twice, for the top and bottom of the opened list. Without
  // the skin or the region the margin stays 0.
  if (GUICdib* skin = GUIAcquireSkin(st->skinName, 1)) {
    gdi::Rect top{};
    if (skin->FindRegion("TOP2", &top)) margin = top.Height();
    GUIReleaseSkin(skin);
  }
  const int32_t rows = GUISendMessage(hours, GUIMSG_GETCOUNT, 0, 0);
  const int32_t bottom = hours->rect.bottom + rows * GUIGetFontHeight(2) + 2 * margin;
  // With the hour list ending at 300, 24 rows of 14 and a margin of 4, the open list would end at
  // 644, so the dialog rises by 44. If its top is at 30, it rises by just 30. A list that fits
  // gives a negative lift and no move.
  const int32_t lift = std::min(bottom - ScreenHeight, d->rect.top);
  if (lift > 0) d->MoveBy(0, -lift, 1);
}

}  // namespace

int32_t WeatherTimeProc(GUIWindow* d, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(d)) return 0;
  auto previous = reinterpret_cast<GUIWindowProc>(d->userSlots[SlotPrevious]);
  if (msg == GUIMSG_QUERYCLOSE) return 1;
  if (msg == GUIMSG_COMMAND) {
    WeatherTimeResult* r = ResultOf(d);
    if (a == WeatherOkId) {
      if (r) {
        r->accepted = 0;
        if (GameType == GameMissionEditor) {
          if (r->kind == TimeDialogKind) {
            r->hour = Selection(d, HourListId);
            // The rows are ten-minute steps, so row 3 gives 30. The hour needs no conversion
            // because its rows run from 0 to 23.
            r->minutes = Selection(d, MinutesListId) * 10;
          } else {
            const int32_t row = Selection(d, VisibilityListId);
            r->visibility = row >= 0 && row < 5 ? VisibilityChoices[row].value : 0;
          }
          r->accepted = 1;
        }
      }
      GUICloseDialog(d);
      return 1;
    }
    if (a == WeatherCancelId) {
      GUICloseDialog(d);
      return 1;
    }
    // Other commands stop here and do not reach the previous procedure.
    return 0;
  }
  // HandleMessage serves while the slot for the previous procedure is still empty.
  return previous ? previous(d, msg, a, b) : d->HandleMessage(msg, a, b);
}

// The hour and minutes are not preset, so they have meaning only when accepted is 1 and kind is
// TimeDialogKind. If no dialog can be created, the record is left untouched.
void WeatherTimeDialog(WeatherTimeResult* result, GUIWindow* parent, int weather) {
  if (!result) return;
  if (!parent) parent = GUIGetRootWindow();
  GUIWindow* d = GUICreateDialog(360, 240, nullptr, parent, GUIDialogProc, -1, 0);
  if (!d) return;
  d->userSlots[SlotPrevious] = reinterpret_cast<uintptr_t>(GUISetWindowProc(d, WeatherTimeProc));
  d->userSlots[SlotResult] = reinterpret_cast<uintptr_t>(result);
  result->accepted = 0;
  result->visibility = 0;
  // The OK handler reads kind to decide which lists to query, so it must be set before the modal
  // run.
  result->kind = weather ? WeatherDialogKind : TimeDialogKind;
  GUICreateStudLabel(d, gdi::Rect{1, 0, 359, 20}, weather ? "MISSION WEATHER" : "MISSION TIME", -1);
  GUICreateStudLabel(d, gdi::Rect{30, 58, 150, 84}, weather ? "Visibility" : "Hour", -1);
  const uint32_t listStyle = GameType == GameMissionEditor ? 0u : uint32_t(GUIDROPLIST_READONLY);
  if (weather) {
    GUIWindow* list = GUICreateDropList(d, gdi::Rect{210, 58, 330, 84}, VisibilityListId, listStyle);
    for (const VisibilityChoice& c : VisibilityChoices) AddItem(list, c.text, c.value);
    GUISendMessage(list, GUIMSG_SETSEL, uintptr_t(MissionHeader.visibility), 0);
  } else {
    GUICreateStudLabel(d, gdi::Rect{30, 108, 150, 134}, "Minutes", -1);
    GUIWindow* hours = GUICreateDropList(d, gdi::Rect{210, 58, 330, 84}, HourListId, listStyle);
    char text[8];
    for (int h = 0; h < 24; ++h) {
      std::snprintf(text, sizeof text, "%d", h);
      AddItem(hours, text, h);
    }
    GUISendMessage(hours, GUIMSG_SETSEL, uintptr_t(MissionSettings.startHour), 0);
    GUIWindow* minutes = GUICreateDropList(d, gdi::Rect{210, 108, 330, 134}, MinutesListId, listStyle);
    for (int m = 0; m < 6; ++m) {
      std::snprintf(text, sizeof text, ":%d0", m);
      AddItem(minutes, text, m);
    }
    // The division drops the odd minutes: a start minute of 37 selects row 3, shown as ":30".
    GUISendMessage(minutes, GUIMSG_SETSEL, uintptr_t(MissionSettings.startMinute / 10), 0);
  }
  Button(d, gdi::Rect{60, 148, 120, 174}, WeatherOkId, "OK", "ButBlk.bmp", KeyEnter);
  Button(d, gdi::Rect{240, 148, 300, 174}, WeatherCancelId, "CANCEL", "ButRed.bmp", KeyEscape);
  d->MoveBy(0, -40, 1);
  // This has to follow both the filling of the hour list, whose rows it counts, and the 40-unit
  // move above, which changes the positions it measures.
  if (!weather) KeepHoursOnScreen(d);
  GUIRunModal(d);
}

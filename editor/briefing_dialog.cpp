// The mission briefing dialog: the mission summary in a multi-line text,
// editable in the mission editor and read-only everywhere else (the
// briefing maps and the in-flight menu), with an OK button that Enter
// presses. OK takes an edited text back into the summary.
#include <cstring>

#include "editor/editor_screen.h"
#include "editor/mission_ops.h"
#include "gui/controls/dialogs.h"
#include "gui/controls/hotspot_button.h"
#include "gui/controls/text_edit.h"
#include "missions/files/mission_records.h"

namespace {

// User slots of the dialog: the standard procedure it replaced and the edit.
constexpr int SlotPrevious = 0, SlotEdit = 1;
constexpr int32_t KeyEnter = 28;

int32_t BriefingProc(GUIWindow* d, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(d)) return 0;
  auto previous = reinterpret_cast<GUIWindowProc>(d->userSlots[SlotPrevious]);
  if (msg == GUIMSG_COMMAND && a == BriefingOkId) {
    auto* edit = reinterpret_cast<GUIWindow*>(d->userSlots[SlotEdit]);
    // Only an editable text goes back: a briefing that was only shown
    // stays as the mission file had it (an empty one is not made "  ").
    if (GUIIsLive(edit) && !(edit->style & GUIEDIT_READONLY)) {
      char text[BriefingTextLimit + 1] = {};
      GUISendMessage(edit, GUIMSG_GETTEXT, reinterpret_cast<uintptr_t>(text), sizeof text);
      StoreBriefingText(text);
    }
    GUICloseDialog(d);
    return 1;
  }
  return previous ? previous(d, msg, a, b) : d->HandleMessage(msg, a, b);
}

}  // namespace

GUIWindow* ShowMissionBriefing() {
  GUIWindow* root = GUIGetRootWindow();
  if (!GUIIsLive(root)) return nullptr;
  GUIWindow* d = GUICreateDialog(400, 370, "mission briefing", root, GUIDialogProc, -1, 0);
  if (!d) return nullptr;
  d->userSlots[SlotPrevious] = reinterpret_cast<uintptr_t>(GUISetWindowProc(d, BriefingProc));
  const uint32_t style = EditorMode() ? 0u : uint32_t(GUIEDIT_READONLY);
  GUIWindow* edit = GUICreateTextEdit(d, gdi::Rect{25, 25, 375, 262}, "textmultilin.BMP", -1, style);
  d->userSlots[SlotEdit] = reinterpret_cast<uintptr_t>(edit);
  if (edit) {
    edit->SetText(MissionSummary[0] ? MissionSummary : "  ");
    GUITextEditSetTopLine(edit, 0);
  }
  if (GUIWindow* ok = GUICreateMaskButton(d, gdi::Rect{185, 262, 225, 282}, BriefingOkId, 0x4002, "OK", "ButBlk.bmp")) {
    ok->accelKey = KeyEnter;
    ok->accelMods = 0;
  }
  return d;
}

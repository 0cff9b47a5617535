// The exit confirmation: "Are you sure?" with NO and YES, over the in-flight
// menu (quit to the museum or exit the program) or opened by the quit
// command over the paused flight (NO resumes it, YES ends it at once).
#include <cstdio>

#include "core/input/input_queue.h"
#include "gui/controls/hotspot_button.h"
#include "gui/controls/label_panel.h"
#include "gui/inflight/in_flight_menu.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"
#include "missions/triggers/triggers.h"
#include "scene/commands/flight_commands.h"

namespace {

constexpr int32_t kNo = 100, kYes = 101;

// The GX font goes into the label's user slot 5 after creation; a label that could not be created
// is skipped.
void Label(GUIWindow* d, gdi::Rect r, const char* text, int32_t font, GXFont* gx) {
  if (GUIWindow* l = GUICreateLabel(d, &r, text, -1, GUISTYLE_ONELINE, font)) l->userSlots[5] = reinterpret_cast<uintptr_t>(gx);
}

// Shared by both answers when the dialog came from the quit command. Clearing ExitConfirmFromKey
// keeps a later dialog over the menu from taking this path.
void CloseFromKey() {
  ExitConfirmFromKey = 0;
  FlightCommands.exitDialogOpen = 0;
  GUIRequestClose();
}

}  // namespace

void InstallInFlightMenu() { GUIDriverServices.quitCurrentFlight = QuitCurrentFlight; }

void OpenExitConfirm() {
  ExitConfirmFromKey = 1;
  InFlightMenuOpen = 1;
  GUIOpen(ExitConfirmProc, 1);
}

// The box is 300 x 200, centred in the 800 x 600 GUI space: (800 - 300) / 2 = 250 and (600 - 200)
// / 2 = 200. The children's rectangles count from its corner.
GUIWindow* ExitConfirmCreateDialog(GUIWindow* parent) {
  GUIWindow* d = GUICreateWindow(parent, {250, 200, 550, 400}, GUISkinProc, -1, 0x12, "OptionDialog.bmp", 1);
  if (!d) return nullptr;
  // The replaced procedure is kept in slot 0, where ExitConfirmDialogProc finds it to pass on
  // everything but commands.
  d->userSlots[0] = reinterpret_cast<uintptr_t>(GUISetWindowProc(d, ExitConfirmDialogProc));
  Label(d, {20, 2, 280, 2 + GUIGetFontHeight(0)}, "confirm exit", 0, &GUIGXFontSpartan);
  Label(d, {20, 50, 280, 70}, "Are you sure?", 1, &GUIGXFontMain);
  if (MissionHasObjectives && Triggers) {
    char text[64];
    std::snprintf(text, sizeof text, "%s: %2d", "Objectives Remaining", Triggers->unmetObjectives);
    Label(d, {20, 75, 280, 95}, text, 1, &GUIGXFontMain);
  }
  if (GUIWindow* no = GUICreateMaskButton(d, {160, 100, 220, 160}, kNo, 0, "NO", "ButRed.bmp")) no->accelKey = 1;
  if (GUIWindow* yes = GUICreateMaskButton(d, {80, 100, 140, 160}, kYes, 0, "YES", "ButBlk.bmp")) yes->accelKey = 28;
  return d;
}

int32_t ExitConfirmProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_CREATED) {
    if (GUIWindow* d = ExitConfirmCreateDialog(root)) {
      d->BeginModal();
      d->style &= ~GUISTYLE_TRANSPARENT;
    }
    root->style |= GUISTYLE_TRANSPARENT;
    return 1;
  }
  // Pairs with the flag set in OpenExitConfirm; the message still goes on to the default handling
  // below.
  if (msg == GUIMSG_CLOSE) InFlightMenuOpen = 0;
  return root->HandleMessage(msg, a, b);
}

int32_t ExitConfirmDialogProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg != GUIMSG_COMMAND) {
    auto previous = reinterpret_cast<GUIWindowProc>(dialog->userSlots[0]);
    return previous ? previous(dialog, msg, a, b) : dialog->HandleMessage(msg, a, b);
  }
  if (a == kNo) {
    dialog->Destroy(1);
    // Over the menu, NO only removes the dialog. TogglePause flips the state, so it belongs to the
    // quit command's path, where the flight is paused.
    if (ExitConfirmFromKey) {
      CloseFromKey();
      TogglePause();
    }
    return 1;
  }
  if (a == kYes) {
    GUIQuitFlightOnClose = true;
    // The data window may already be gone, so it is checked before Destroy and the pointer is
    // cleared afterwards.
    if (GUIIsLive(InFlightMenuData.dataWindow)) InFlightMenuData.dataWindow->Destroy(1);
    InFlightMenuData.dataWindow = nullptr;
    dialog->Destroy(1);
    // From here on only globals are read, as the dialog has been destroyed. The quit command's
    // path comes first, then leaving the program, and otherwise just the screen closes with
    // GUIQuitFlightOnClose set.
    if (ExitConfirmFromKey) {
      CloseFromKey();
      QuitCurrentFlight();
    } else if (ExitConfirmFromMenu == 1 && InFlightMenuSlots.quitProgram) {
      InFlightMenuSlots.quitProgram();
    } else {
      GUIRequestClose();
    }
    return 1;
  }
  return 0;
}

/*
 * Runs the front end between flights: it keeps the shell's pictures, picks the room to show and
 * opens kiosks, war room screens and the mission editor over it. ShellStart mounts the files,
 * prepares display and surfaces, sets requestedState and then reopens what the player had left.
 * ShellFrame loads a room when requestedState differs from loadedState, runs it, then draws the
 * buttons and cursor and flips. The steps talk through shared state: loadedState 0 forces a load,
 * keepScroll stops the scroll being reset and leftThisFrame drops the frame's drawing. After
 * ShellReleaseSurfaces the surfaces must be created again before a room is drawn.
 */
#include "gui/rooms/shell_navigation.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/base/timer.h"
#include "core/input/input_queue.h"
#include "core/input/input_update.h"
#include "core/input/keyboard.h"
#include "core/input/mouse.h"
#include "core/resources/resource_manager.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "gui/controls/dialogs.h"
#include "gui/rooms/museum_kiosk.h"
#include "gui/rooms/war_room.h"
#include "gui/shell/shell_display.h"
#include "gui/toolkit/gui_driver.h"
#include "missions/session/session.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"

ShellNavigationRecord ShellNavigation = {0, 0, false, false, true, false, false, 0, nullptr, 0, 0, 0, 0};
// The hooks may be unset: the small wrappers below test the pointer and do nothing when it is
// null.
ShellRoomSlotsRecord ShellRoomSlots;

namespace {

// ShellFrame tests clicks against this rectangle but draws the picture at a literal 8, 10, so the
// two must be moved together.
constexpr ShellHotspotRect kShortcutButton = {8, 10, 32, 32};

void MusicStop() {
  if (ShellRoomSlots.musicStop) ShellRoomSlots.musicStop();
}

void PushScreenMode() {
  if (ShellRoomSlots.pushScreenMode) ShellRoomSlots.pushScreenMode();
}

void PushQuit() {
  if (ShellRoomSlots.pushQuit) ShellRoomSlots.pushQuit();
}

void PlayClick() {
  if (ShellServices.playEffect) ShellServices.playEffect(SoundMouseDown);
}

// The surfaces the shell needs beside its rooms: the two kept panoramas,
// the movie surface, the two buttons and the work surface.
void CreateShellSurfaces() {
  // The loader keeps a kept panorama it finds in a slot: one still there
  // (a start without the release of a flight) is let go first.
  for (dd::Surface* kept : {ShellSurfaces.infoPanorama, ShellSurfaces.warPanorama})
    if (kept && ShellSurfaces.currentPanorama == kept) ShellSurfaces.currentPanorama = nullptr;
  ShellReleaseSurface(&ShellSurfaces.infoPanorama);
  ShellReleaseSurface(&ShellSurfaces.warPanorama);
  ShellNavigation.infoWidth = ShellLoadBitmapSurface("infopan600.bmp", &ShellSurfaces.infoPanorama);
  ShellNavigation.warWidth = ShellLoadBitmapSurface("warpan.bmp", &ShellSurfaces.warPanorama);
  ShellReleaseSurface(&ShellSurfaces.movie);
  ShellSurfaces.movie = ShellCreateSurface(320, 240, false);
  if (ShellSurfaces.movie) {
    const dd::ColourKey key{0, 0};
    ShellSurfaces.movie->SetColourKey(&key);
  }
  ShellLoadBitmapSurface("backup.bmp", &ShellSurfaces.backButton);
  ShellLoadBitmapSurface("qwikup.bmp", &ShellSurfaces.shortcutButton);
  ShellReleaseSurface(&ShellSurfaces.work);
  // Without video memory for it the panorama goes straight to the back buffer.
  ShellSurfaces.work = ShellCreateSurface(800, 600, true);
  // Follows the surface just made, so a failed creation switches drawing to the direct path and a
  // later success switches it back.
  ShellState.useWorkSurface = ShellSurfaces.work != nullptr;
  // The surfaces are new, so no composed view exists yet; -1 stands for that, here and wherever
  // the screen is cleared or covered.
  ShellState.composedScroll = -1;
}

// A movie of the intro, when it is among the mounted items.
void PlayIntroMovie(const char* name) {
  ResourceQuery query{};
  // The copy stops one short of the buffer at most, and the query was zeroed, so the name stays
  // terminated. "quorin.wve" has 10 characters and becomes "QUORIN.WVE".
  const size_t n = std::min<size_t>(std::min<size_t>(32, sizeof query.name - 1), std::strlen(name));
  for (size_t i = 0; i < n; ++i) query.name[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
  ResourceItem* item = FindResourceItem(&query);
  // A missing movie returns before the screens are cleared, so the opening simply goes on to the
  // next one.
  if (!item) return;
  char path[261] = {};
  if (!GetResourceItemPath(item, path, sizeof path)) return;
  ShellClearScreens();
  if (ShellServices.playMovie) ShellServices.playMovie(path, ShellSurfaces.movie);
}

// The scroll is set together with keepScroll because ShellFrame would otherwise put it back to 0
// when it loads the room.
void ReturnToWarRoom(int32_t mode, int32_t scroll) {
  MusicStop();
  ShellClearScreens();
  WarRoomOpen(mode);
  ShellState.composedScroll = -1;
  ShellState.redrawCount = 2;
  ShellNavigation.keepScroll = true;
  ShellState.scroll = int16_t(scroll);
}

void ShowKioskScreen() {
  ShellClearScreens();
  if (ShellRoomSlots.showKioskScreen) ShellRoomSlots.showKioskScreen();
  ShellState.redrawCount = 2;
}

void OpenMissionEditorScreen() {
  MountResources("*.sqs");
  MountResourceFolder("*.sqg");
  RegisterMissionDataPaths();
  TimeFactor = 0.0f;
  PushScreenMode();
  GUIOpen(ShellRoomSlots.missionEditorProc, 0);
}

// Where the player came from, after a flight (or nothing at the first start).
void ReturnToLastActivity() {
  // Works in two steps: the first deals with a test flight or a debrief, the second, reached only
  // with ShowDebrief off, reopens the screen that belongs to the game type. It reads
  // requestedState, so ShellStart must have chosen the room before calling it.
  ShellNavigationRecord& n = ShellNavigation;
  if (GameType == GameTestFlight) {
    const uint8_t e = n.museumExhibit;
    MusicStop();
    ShellClearScreens();
    // 0 to 11 are kiosk numbers, matching the twelve rows of the kiosk table, and 12 to 15 are war
    // room modes. A larger value opens nothing, though the music has stopped and the screens are
    // cleared.
    if (e <= 11) MuseumOpenKiosk(e);
    else if (e <= 15) WarRoomOpen(e);
    ShellState.composedScroll = -1;
    ShellState.redrawCount = 2;
  } else if (Settings.ShowDebrief && GameType == GameFlyNow) {
    ShowKioskScreen();
  } else if (GameType == GameCampaign || (Settings.ShowDebrief && n.requestedState == ShellRoomWarPanorama)) {
    ShowKioskScreen();
  }
  // With debriefs on, the activity's own screen is not opened as well.
  if (Settings.ShowDebrief) return;
  switch (GameType) {
    case 0:
      MusicStop();
      ShellClearScreens();
      WarRoomOpen(ShellDestQuickMission);
      ShellState.composedScroll = -1;
      ShellState.redrawCount = 2;
      ShellSetReturnScroll(ShellDestQuickMission);
      break;
    case 1:
      ReturnToWarRoom(ShellDestSingleMission, 479);
      break;
    case 3:
      OpenMissionEditorScreen();
      break;
    case 4:
      ReturnToWarRoom(ShellDestMultiplayer, 1535);
      break;
    default:
      break;
  }
}

// Indexed by destination. -1 means the destination has no scroll of its own, while 0, as in entry
// 11, is a real position. Entries 12, 14 and 16 repeat the literals 479, 1535 and 2400 used
// elsewhere here, so change them together.
constexpr int16_t kReturnScroll[17] = {-1, -1, -1, -1, -1, -1, -1, 347, 869, 1358, -1, 0, 479, 1114, 1535, 2784, 2400};

}  // namespace

int32_t ShellReturnScroll(uint8_t destination) { return destination < 17 ? kReturnScroll[destination] : -1; }

// Exhibits 0 to 6 have a panorama state each and higher numbers fall back to the hangar: exhibit 3
// gives 27, exhibit 9 gives ShellRoomHangar.
int32_t ShellExhibitPanorama(uint8_t exhibit) {
  static constexpr int32_t kPanorama[7] = {23, 15, 7, 27, 11, 31, 19};
  return exhibit < 7 ? kPanorama[exhibit] : ShellRoomHangar;
}

// Must run before the intro, since PlayIntroMovie finds its movies among the mounted items.
void ShellMountResources() {
  MountResources("*.sqm");
  for (const char* folder : {"*.sqg", "<CD2>\\movies\\*.wve", "movies\\*.wve", "<CD2>\\*.elb", "DATA\\*.elb",
                             "DATA\\missions\\*.mis", "DATA\\missions\\*.mpm", "UI\\*.TTF"})
    MountResourceFolder(folder);
}

void ShellStartDisplay() {
  // DirectDraw is set up once, and needs the native window first. The cursor and redraw state
  // below are renewed on each call.
  if (!FrontEndDisplay.initialised) {
    WinWindow* main = WinMainWindow();
    ShellServices.window = main ? WinNativeWindow(main) : nullptr;
    // The window keeps its own size and mode (a flight's display mode was
    // given back when the flight ended); the 800 x 600 picture is scaled to
    // fill it.
    ShellInitDirectDraw();
  }
  ShellLoadCursor("arrow2.bmp");
  ShellState.redrawCount = 2;
  ShellState.composedScroll = -1;
  ShellForgetSaveUnders();
}

void ShellStart(uint8_t enter) {
  ShellNavigationRecord& n = ShellNavigation;
  ShellMountResources();
  ShellStartDisplay();
  CreateShellSurfaces();
  // The hangar panorama has a slot of its own and must survive this. CreateShellSurfaces has
  // already cleared the pointer if it named one of the two kept panoramas, so neither is released
  // twice.
  if (ShellSurfaces.currentPanorama != ShellSurfaces.hangarPanorama) ShellReleaseSurface(&ShellSurfaces.currentPanorama);
  ShellSurfaces.currentPanorama = nullptr;
  if (ShellServices.pumpMessages) ShellServices.pumpMessages();
  if (n.firstStart && enter && !Settings.SkipOpening) {
    PlayIntroMovie("quorin.wve");
    PlayIntroMovie("vrnintro.wve");
  }
  ShellLoadCursor("arrow2.bmp");
  ResetKeyboardState();
  // No room counts as loaded, so the next ShellFrame sees a difference and loads the requested
  // one.
  n.loadedState = 0;
  // The order sets the priority: first start, then the quick flight, then the museum, and the war
  // panorama for the rest. A return flag is cleared by the branch that uses it, so it steers one
  // start.
  if (n.firstStart) {
    n.requestedState = ShellRoomInfo;
  } else if (n.flyNowReturn || GameType == GameFlyNow) {
    // The info room's quick flight, also when its debrief's REFLY flew it
    // again (the return was taken by the first flight's end).
    n.requestedState = ShellRoomInfo;
    n.flyNowReturn = false;
  } else if (n.museumReturn) {
    n.requestedState = ShellExhibitPanorama(n.museumExhibit);
    n.museumReturn = false;
  } else {
    n.requestedState = ShellRoomWarPanorama;
  }
  // The input position and the shell's own copy are set alike, to the middle of the 800 x 600
  // picture.
  SetMousePosition(400, 300, 0);
  ShellState.mouseX = 400;
  ShellState.mouseY = 300;
  ShellState.redrawCount = 2;
  // An enter mode still on top is popped before the frame mode is pushed, so it does not stay
  // beneath it.
  if (enter) {
    if (ShellRoomSlots.topMode && ShellRoomSlots.topMode() == ShellModeEnter && ShellRoomSlots.popMode)
      ShellRoomSlots.popMode();
    if (ShellRoomSlots.pushShellFrame) ShellRoomSlots.pushShellFrame();
  }
  ShellForgetSaveUnders();
  // Cleared only after the intro and the room choice have read it. The last activity is reopened
  // at the very end, so that its screen mode goes on top of the shell frame's.
  n.firstStart = false;
  ReturnToLastActivity();
}

void ShellReenterFrame(int32_t, int32_t) { ShellStart(1); }

void ShellFrame(int32_t, int32_t) {
  ShellNavigationRecord& n = ShellNavigation;
  if (n.requestedState != n.loadedState) {
    // Runs only on a room change: the new room starts at scroll 0 unless a return asked for its
    // place to be kept.
    if (!n.keepScroll) ShellState.scroll = 0;
    ShellForgetSaveUnders();
    ShellState.redrawCount = 2;
    if (n.requestedState >= ShellRoomFirst && n.requestedState <= ShellRoomLast) ShellLoadState(n.requestedState);
    // Recorded even when the state is outside the room range, so an unloadable request is not
    // taken up again on the next frame.
    n.loadedState = n.requestedState;
  }
  if (ShellRoomSlots.musicCue) ShellRoomSlots.musicCue(n.loadedState, 0);
  ShellState.mouseFlags = uint8_t((MousePassButtons & 1) | (MousePassButtons & 2));
  int z = 0;
  GetMousePosition(&ShellState.mouseX, &ShellState.mouseY, &z);
  const int32_t mx = ShellState.mouseX, my = ShellState.mouseY;
  const ShellHotspotRect& b = kShortcutButton;
  // The far edges are excluded: x from 8 to 39 and y from 10 to 41 hit, 40 and 42 miss. The button
  // comes before the room, so a click on it does not also reach a hotspot underneath.
  if ((ShellState.mouseFlags & 1) && mx >= b.x && mx < b.x + b.width && my >= b.y && my < b.y + b.height) {
    PlayClick();
    ShellState.mouseFlags = 0;
    // The press is used up here, so the screen about to open does not find it still waiting.
    MousePassButtons = 0;
    TimeFactor = 0.0f;
    PushScreenMode();
    GUIOpen(ShellShortcutProc, 0);
    n.leftThisFrame = true;
    ShellState.composedScroll = -1;
    ShellState.redrawCount = 2;
  } else if (n.loadedState >= ShellRoomFirst && n.loadedState <= ShellRoomLast) {
    ShellRunState(n.loadedState);
  }
  // A room's run may also set leftThisFrame, through ShellOpenKiosk or ShellExitConfirmation.
  // Drawing and flipping are then skipped once, so the shell does not paint over the screen just
  // opened.
  if (!n.leftThisFrame) {
    if (ShellAppActive() && FrontEndDisplay.back) {
      // The buttons go over the finished room picture and the cursor over the buttons; the flip
      // comes last to show them together.
      if (ShellSurfaces.backButton) dd::BltFast(FrontEndDisplay.back, 48, 10, ShellSurfaces.backButton, nullptr, dd::BltFastWait);
      if (ShellSurfaces.shortcutButton)
        dd::BltFast(FrontEndDisplay.back, 8, 10, ShellSurfaces.shortcutButton, nullptr, dd::BltFastWait);
    }
    ShellDrawCursor();
    ShellFlip();
  } else {
    n.leftThisFrame = false;
  }
  // Left set, it would make a later room change open at the previous room's scroll.
  n.keepScroll = false;
}

// Only notes the wish; the loading happens at the top of the next ShellFrame. Asking for the room
// already loaded changes nothing.
void ShellRequestState(int32_t state) {
  if (state != ShellNavigation.loadedState) ShellNavigation.requestedState = state;
}

void ShellOpenGUIScreen(GUIWindowProc proc) {
  TimeFactor = 0.0f;
  PushScreenMode();
  GUIOpen(proc, 0);
}

namespace {

void OpenByDestination(uint8_t d) {
  // The ranges rely on the destinations being numbered in this order. Only an exhibit is
  // remembered in museumExhibit, which ShellStart and ReturnToLastActivity read after a test
  // flight. A number past the quick mission opens nothing.
  if (d <= ShellDestExhibitLast) {
    ShellNavigation.museumExhibit = d;
    MuseumOpenKiosk(d);
  } else if (d <= ShellDestAces) {
    MuseumOpenKiosk(d);
  } else if (d <= ShellDestQuickMission) {
    WarRoomOpen(d);
  }
}

}  // namespace

void ShellOpenKiosk(uint8_t destination, bool leaving) {
  MusicStop();
  ShellClearScreens();
  OpenByDestination(destination);
  if (leaving) ShellNavigation.leftThisFrame = true;
  ShellState.composedScroll = -1;
  ShellState.redrawCount = 2;
}

// The mission builder gives up the shell's surfaces first, while the other screens open with them
// kept. The return scroll is set in both cases: destination 8 goes to 869, destination 3 leaves
// the scroll where it was.
void ShellOpenDestination(uint8_t d) {
  if (d == ShellDestMissionBuilder) {
    ShellState.mouseFlags = 0;
    ShellReleaseSurfaces();
    OpenMissionEditorScreen();
  } else {
    MusicStop();
    ShellClearScreens();
    OpenByDestination(d);
    ShellState.composedScroll = -1;
    ShellState.redrawCount = 2;
  }
  ShellSetReturnScroll(d);
}

void ShellSetReturnScroll(uint8_t destination) {
  // Set even when the table has no position, so that the present scroll is kept instead of falling
  // to 0.
  ShellNavigation.keepScroll = true;
  const int32_t s = ShellReturnScroll(destination);
  if (s >= 0) ShellState.scroll = int16_t(s);
}

void ShellLeave() {
  ShellState.mouseFlags = 0;
  ShellReleaseSurfaces();
}

void ShellLeaveToMission(const char* missionFile) {
  ShellState.mouseFlags = 0;
  // The surfaces are let go before the flight is tried, which is why a refusal has to build them
  // again below.
  ShellReleaseSurfaces();
  if (WarRoomFlyMission(missionFile)) return;
  // No flight: the shell stays, with its pictures back and its room loaded
  // again at the scroll it had.
  CreateShellSurfaces();
  ShellNavigation.loadedState = 0;
  ShellNavigation.keepScroll = true;
}

void ShellRefuseMission(const char* missionFile) {
  char text[512];
  // A null name prints as empty quotes, and a long one is cut to fit the buffer.
  std::snprintf(text, sizeof text, "No flight: the mission \"%s\" could not be read.", missionFile ? missionFile : "");
  ShowErrorMessageBox("Mission", text);
}

void ShellOpenMissionEditor() {
  GameType = GameMissionEditor;
  ShellState.mouseFlags = 0;
  ShellReleaseSurfaces();
  ShellState.scroll = 2400;
  ShellNavigation.keepScroll = true;
  OpenMissionEditorScreen();
}

// Brings the shell back without ShellStart's display set-up, intro, mode changes or return to the
// last activity; it goes straight to the war panorama.
void ShellReload() {
  MountResources("*.sqm");
  for (const char* folder : {"*.sqg", "DATA\\missions\\*.mis", "DATA\\missions\\*.mpm", "DATA\\kprproto\\*.bmp",
                             "DATA\\*.bmp", "UI\\*.TTF"})
    MountResourceFolder(folder);
  CreateShellSurfaces();
  ShellNavigation.loadedState = 0;
  ShellNavigation.requestedState = ShellRoomWarPanorama;
  ShellState.mouseX = 500;
  ShellState.mouseY = 300;
  SetMousePosition(500, 300, 0);
  ShellForgetSaveUnders();
  ShellLoadCursor("arrow2.bmp");
  ShellShowBusyCursor();
}

void ShellQuitProgram() {
  PushQuit();
  ShellState.mouseFlags = 0;
  ShellState.composedScroll = -1;
}

int32_t ShellAskExit() {
  return GUIMessageBox("confirm exit", "Yes", "No", nullptr, "Are you sure you wish to exit Varnhold?");
}

// The background is opened first so that the question has a screen behind it. Answer 1 is "Yes":
// the quit mode is pushed and the frame's drawing is dropped. Any other answer takes the
// background down again, and the redraw values set beforehand bring the room back.
void ShellExitConfirmation() {
  PlayClick();
  ShellState.mouseFlags = 0;
  TimeFactor = 0.0f;
  PushScreenMode();
  GUIOpen(MuseumBackgroundProc, 0);
  ShellState.composedScroll = -1;
  ShellState.redrawCount = 2;
  if (ShellAskExit() == 1) {
    ShellNavigation.leftThisFrame = true;
    PushQuit();
    ShellState.mouseFlags = 0;
    return;
  }
  if (GUIWindow* root = GUIGetRootWindow()) root->Destroy(1);
  GUIClose();
}

void ShellShowBusyCursor() {
  ShellLoadCursor("busyCursor.bmp");
  // Drawn at the position held in the current save-under, not at the live mouse position, and
  // flipped at once so that it shows without waiting for the next frame.
  const ShellSaveUnder& u = ShellState.saveUnders[ShellState.saveIndex];
  if (FrontEndDisplay.back && ShellSurfaces.cursor && ShellAppActive())
    dd::BltFast(FrontEndDisplay.back, u.x, u.y, ShellSurfaces.cursor, nullptr,
                dd::BltFastSourceColourKey | dd::BltFastWait);
  ShellFlip();
}

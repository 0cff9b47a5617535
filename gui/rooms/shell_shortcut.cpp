// The shortcut screen: every destination of the shell from any room, the
// options menu and the exit question.
#include "core/resources/resource_manager.h"
#include "gui/controls/hotspot_button.h"
#include "gui/controls/label_panel.h"
#include "gui/rooms/museum_kiosk.h"
#include "gui/rooms/shell_navigation.h"
#include "gui/rooms/war_room.h"
#include "gui/shell/shell_display.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"

namespace {

// Builds the shortcut screen when it opens and turns each menu command into a change of room or
// screen. The id ties the parts together: Group gives it to the window of a row, and
// ShellShortcutPanelProc gets it back as the command's argument and chooses a path by its range.
// For a destination that path first requests the shell state, then closes this screen and, from 7
// to 16, opens the next one.
struct Entry {
  int32_t id;
  const char* text;
};

// The ids are ShellDestination values, and the rows appear in table order, so rows can be moved
// freely but not renumbered.
constexpr Entry kHangar[] = {{0, "P-38J"},          {1, "HH-MkII"},   {2, "P-47D"},     {3, "Spitfire Mk IX"},
                             {4, "MC-202"},         {5, "Fw 190A-8"}, {6, "Me 262A-1a"}};
constexpr Entry kInfoRoom[] = {{10, "Welcome"}, {7, "Air Forces"}, {9, "Ground Forces"}, {8, "Historical Overview"}};
constexpr Entry kWarRoom[] = {{11, "Aces"},         {12, "Single Mission"}, {13, "Campaign"},
                              {15, "Quick Mission"}, {14, "Multiplayer"},    {16, "Mission Builder"}};
// Both ids lie outside the destinations 0 to 16; 100 is taken by the BACK button.
constexpr Entry kOptions[] = {{200, "Game Options"}, {300, "Exit Game"}};

// A group: its title in font 0, then one entry per row of p pixels.
bool Group(GUIWindow* panel, int32_t x0, int32_t x1, int32_t titleTop, int32_t firstTop, int32_t h0, int32_t p,
           const char* title, const Entry* entries, int32_t count) {
  gdi::Rect r{x0, titleTop, x1, titleTop + h0};
  GUIWindow* label = GUICreateLabel(panel, &r, title, -1, 0x1000, 1);
  if (!label) return false;
  GUISetWindowFont(label, 0);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t top = firstTop + i * p;
    GUIWindow* e = GUICreateWindow(panel, {x0, top, x1, top + p}, nullptr, entries[i].id, 0x1212, nullptr, 2);
    // A row that cannot be made just leaves a gap. Only a missing title makes the group fail.
    if (!e) continue;
    e->SetText(entries[i].text);
    GUIColors c;
    c.text = 0xFFFFFF;
    c.hoverText = 0xC8FFC8;
    c.disabledText = 0x808080;
    c.background = 0;
    c.pressedBackground = 0;
    e->SetColors(c);
  }
  return true;
}

void Busy() { GUISetCursor(2); }

}  // namespace

int32_t ShellShortcutProc(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg != GUIMSG_OPEN) return window->HandleMessage(msg, a, b);
  GUIWindow* root = window;
  GUIWindow* back = GUICreateWindow(root, {0, 0, 800, 600}, GUISkinProc, -1, 0x82, "ShortcutBack.bmp", 1);
  GUIWindow* header = back ? GUICreateWindow(back, {0, 0, 800, 40}, GUISkinProc, -1, 0x82, "HdrShortCut.bmp", 1) : nullptr;
  GUIWindow* panel = header ? GUICreateWindow(root, {20, 60, 410, 565}, GUISkinProc, -1, 0x12, "OptionDialog.bmp", 1)
                            : nullptr;
  if (panel) {
    // The new procedure handles commands and passes all other messages to the one saved here. The
    // saved one sits in a single shared field, so the code counts on one panel at a time.
    const GUIWindowProc previous = GUISetWindowProc(panel, ShellShortcutPanelProc);
    GUISetUserSlot(panel, 0, reinterpret_cast<uintptr_t>(previous));
    ShellNavigation.shortcutPanelProc = previous;
    if (GUIWindow* button = GUICreateMaskButton(panel, {290, 400, 340, 460}, 100, 0x4002, "BACK", "ButRed.bmp")) {
      // Escape works as BACK.
      button->accelKey = 1;
      button->accelMods = 0;
      ShellBuildShortcutMenu(panel);
    }
  }
  if (ShellRoomSlots.musicStop) ShellRoomSlots.musicStop();
  return 0;
}

int32_t ShellBuildShortcutMenu(GUIWindow* panel) {
  const int32_t h0 = GUIGetFontHeight(0), p = GUIGetFontHeight(2) + 10;
  // Top of the two lower titles. With h0 20 and p 24, the seven hangar rows run from 80 to 248 and
  // t is 40 + 60 + 192 = 292, a gap of h0 + p. An eighth row would still fit.
  const int32_t t = 2 * h0 + 60 + 8 * p;
  if (!Group(panel, 50, 220, 50, h0 + 60, h0, p, "HANGAR", kHangar, 7)) return 0;
  if (!Group(panel, 50, 220, t, t + h0 + 10, h0, p, "INFO ROOM", kInfoRoom, 4)) return 0;
  if (!Group(panel, 230, 400, 50, h0 + 60, h0, p, "WAR ROOM", kWarRoom, 6)) return 0;
  if (!Group(panel, 230, 400, t, t + h0 + 10, h0, p, "OPTIONS", kOptions, 2)) return 0;
  return 1;
}

int32_t ShellShortcutPanelProc(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg != GUIMSG_COMMAND) {
    const GUIWindowProc previous = ShellNavigation.shortcutPanelProc;
    return previous ? previous(window, msg, a, b) : window->HandleMessage(msg, a, b);
  }
  const int32_t id = int32_t(a);
  if (id >= 0 && id <= 6) {
    Busy();
    ShellNavigation.museumExhibit = uint8_t(id);
    ShellRequestState(ShellExhibitPanorama(uint8_t(id)));
    GUIRequestClose();
  } else if (id >= 7 && id <= 11) {
    Busy();
    ShellSetReturnScroll(uint8_t(id));
    // Picks the room to return to: 7 to 9 the info panorama, 10 the info room, 11 the war desk.
    ShellRequestState(id <= 9 ? ShellRoomInfoPanorama : id == 10 ? ShellRoomInfo : ShellRoomWarDesk);
    // Closed before the kiosk opens; from here on the code uses just the id, not the window.
    GUIClose();
    MuseumOpenKiosk(id);
  } else if (id >= 12 && id <= 15) {
    Busy();
    ShellSetReturnScroll(uint8_t(id));
    ShellRequestState(ShellRoomWarPanorama);
    GUIClose();
    WarRoomOpen(id);
  } else if (id == 16) {
    Busy();
    ShellSetReturnScroll(16);
    ShellRequestState(ShellRoomWarPanorama);
    GUIClose();
    ShellOpenMissionEditor();
  } else if (id == 100) {
    GUIRequestClose();
    // Opening this screen stopped the music, so going back restarts the cue of the room still
    // loaded.
    if (ShellRoomSlots.musicCue) ShellRoomSlots.musicCue(ShellNavigation.loadedState, 1);
  } else if (id == 200) {
    GUIWindow* root = GUIGetRootWindow();
    if (root) GUISetUserSlot(root, 1, 0);
    return ShellRoomSlots.optionsMenuOpen ? ShellRoomSlots.optionsMenuOpen(root) : 0;
  } else if (id == 300) {
    // Any answer other than 1 leaves the shortcut screen open.
    if (ShellAskExit() == 1) ShellQuitProgram();
  }
  return 0;
}

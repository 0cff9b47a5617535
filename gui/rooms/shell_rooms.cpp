// The shell's rooms: for each state what it loads on entry, how it scrolls,
// which items it draws and tests each frame and in which order, where each
// item leads, and what the back button and Escape do there.
#include <cmath>
#include <cstring>

#include "core/base/timer.h"
#include "core/input/input_queue.h"
#include "core/input/input_update.h"
#include "core/text/command_line.h"
#include "core/resources/resource_manager.h"
#include "gui/rooms/museum_kiosk.h"
#include "gui/rooms/shell_navigation.h"
#include "gui/shell/shell_display.h"
#include "gui/toolkit/gui_driver.h"
#include "missions/session/session.h"

namespace {

// Drives the shell's states from two constant tables, kRooms and kPages, so a new item or exit is
// mostly a table edit. ShellLoadState fills the shared ShellSurfaces slots and sets the starting
// scroll of a state; ShellRunState then does one frame with them, first the view, then the items
// and the back test. No room is changed on the spot: GoTo writes ShellNavigation.requestedState
// and the load follows later. An action that leaves the shell can set leftThisFrame, which the
// item loop checks before it goes on to the next item.
enum ItemAction : uint8_t { ToState, ToKiosk, ToExhibit, ToMissionBuilder, ToQuickFlight };

// Both rectangles hold left, top, width and height, and may cover different places: the first P-47
// label is drawn 256 by 40 at (273, 198), while clicks count in 245 by 103 at (355, 222). On a
// panorama they are positions in the wide picture, so x can pass 800. The meaning of value depends
// on action: a state for ToState, a ShellDestination for ToKiosk, an exhibit from 0 to 6 for
// ToExhibit. The other two actions ignore it.
struct RoomItem {
  ShellHotspotRect draw, hit;
  const char* highlight;  // null: a doorway, only tested
  const char* normal;
  ItemAction action;
  int32_t value;
};

// Pages have their own table, so no row of kRooms uses KindPage.
enum RoomKind : uint8_t { KindPanorama, KindRoom, KindPage };
// Where a panorama opens: at a place taken from the mouse, or centred. ScrollKept marks the fixed
// rooms, for which ShellLoadState returns before its scroll code.
enum RoomScroll : uint8_t { ScrollMouse, ScrollMiddle, ScrollKept };
// Where the panorama comes from.
enum PanoramaSource : uint8_t { FromWar, FromInfo, FromHangar, FromFile };

// The bitmap field is read only where source is FromFile. For the three kept panoramas
// ShellLoadState names the file itself, so a new name in the table alone would not change them.
struct Room {
  int32_t state;
  RoomKind kind;
  const char* bitmap;  // backdrop, or the aircraft panorama's file
  PanoramaSource source;
  RoomScroll scroll;
  bool chain;      // the first item that takes a click ends the items
  bool backFirst;  // the back test before the items (it ends the tick in a chain room)
  // Not read for the info room, which has its own branch in ShellRunState; hence its 0 there.
  int32_t back;    // the parent room
  const RoomItem* items;
  int32_t count;
};

// Needs a real array, not a pointer, because it divides the size of the whole by the size of one
// element.
#define N(x) sizeof(x) / sizeof(x[0])

// A row's place in these tables picks its bitmap slots and the order in which it is tested, so
// moving a row changes both.
constexpr RoomItem kWarPanorama[] = {
    {{15, 280, 185, 270}, {15, 280, 185, 270}, nullptr, nullptr, ToState, 5},
    {{3795, 285, 180, 245}, {3795, 285, 180, 245}, nullptr, nullptr, ToState, 6},
    {{607, 378, 168, 144}, {665, 445, 65, 75}, "wrsmk.bmp", "wrsmkm.bmp", ToKiosk, 12},
    {{1190, 378, 168, 144}, {1240, 450, 85, 70}, "wrck.bmp", "wrckm.bmp", ToKiosk, 13},
    {{3310, 378, 168, 144}, {3360, 450, 85, 65}, "wrqmk.bmp", "wrqmkm.bmp", ToKiosk, 15},
    {{1822, 378, 168, 144}, {1875, 455, 80, 70}, "wrmpk.bmp", "wrmpkm.bmp", ToKiosk, 14},
    {{2773, 378, 168, 144}, {2825, 450, 75, 65}, "wrmbk.bmp", "wrmbkm.bmp", ToMissionBuilder, 16},
};
// Five rows lead to the same panorama but open it at different places, because its starting scroll
// is taken from the mouse x, which is then still near the clicked sign.
constexpr RoomItem kWarDesk[] = {
    {{0, 110, 72, 40}, {0, 140, 80, 115}, "wrinfodr.bmp", "wrinfodrm.bmp", ToState, 5},
    {{728, 118, 56, 48}, {735, 160, 60, 105}, "wrhngrdr.bmp", "wrhngrdrm.bmp", ToState, 6},
    {{74, 164, 144, 56}, {135, 200, 65, 50}, "wrsm.bmp", "wrsmm.bmp", ToState, 2},
    {{218, 121, 144, 56}, {270, 195, 70, 45}, "wrcp.bmp", "wrcpm.bmp", ToState, 2},
    {{326, 240, 144, 56}, {365, 200, 65, 35}, "wrmp.bmp", "wrmpm.bmp", ToState, 2},
    {{446, 118, 120, 80}, {480, 200, 65, 45}, "wrmb.bmp", "wrmbm.bmp", ToState, 2},
    {{575, 167, 144, 56}, {610, 210, 60, 50}, "wrqm.bmp", "wrqmm.bmp", ToState, 2},
    {{344, 363, 96, 88}, {355, 365, 105, 95}, "wrpi2.bmp", "wrpi2m.bmp", ToKiosk, 11},
};
// With the view at its left end, the back button lies inside the first doorway (x 0 to 180, full
// height). This room must therefore test back first, or the click would lead to the hangar instead
// of the info room.
constexpr RoomItem kInfoPanorama[] = {
    {{0, 0, 180, 600}, {0, 0, 180, 600}, nullptr, nullptr, ToState, 6},
    {{2262, 0, 180, 600}, {2262, 0, 180, 600}, nullptr, nullptr, ToState, 3},
    {{656, 357, 72, 72}, {656, 357, 72, 72}, "infopantxt1.bmp", "infopantxt1m.bmp", ToKiosk, 7},
    {{1171, 359, 72, 72}, {1171, 359, 72, 72}, "infopantxt2.bmp", "infopantxt2m.bmp", ToKiosk, 8},
    {{1935, 362, 72, 72}, {1935, 362, 72, 72}, "infopantxt3.bmp", "infopantxt3m.bmp", ToKiosk, 9},
};
constexpr RoomItem kInfoRoom[] = {
    {{13, 270, 48, 48}, {0, 145, 60, 130}, "infohngrtxt.bmp", "infohngrtxtm.bmp", ToState, 6},
    {{727, 268, 64, 48}, {735, 150, 60, 115}, "infowrrmtxt.bmp", "infowrrmtxtm.bmp", ToState, 3},
    {{151, 147, 144, 56}, {150, 150, 170, 100}, "info600txt1.bmp", "info600txt1m.bmp", ToState, 4},
    {{334, 128, 120, 80}, {325, 150, 135, 100}, "info600txt2.bmp", "info600txt2m.bmp", ToState, 4},
    {{479, 163, 184, 56}, {480, 150, 120, 105}, "info600txt3.bmp", "info600txt3m.bmp", ToState, 4},
    {{347, 244, 96, 80}, {355, 250, 95, 95}, "welcomeksk.bmp", "welcomekskm.bmp", ToKiosk, 10},
    {{359, 22, 64, 88}, {362, 13, 86, 99}, "infofly.bmp", "infoflym.bmp", ToQuickFlight, 0},
};
// An aircraft row names the first of four states in a run: the P-47's 7 is its panorama, and 8 to
// 10 are its pages.
constexpr RoomItem kHangar[] = {
    {{1151, 106, 64, 32}, {1050, 150, 250, 70}, "hanger47.bmp", "hanger47m.bmp", ToState, 7},
    {{1055, 271, 64, 32}, {1010, 278, 325, 227}, "hanger51.bmp", "hanger51m.bmp", ToState, 15},
    {{515, 241, 104, 32}, {450, 285, 338, 121}, "hanger109.bmp", "hanger109m.bmp", ToState, 11},
    {{355, 0, 72, 56}, {358, 68, 78, 126}, "hngrwrrmtxt.bmp", "hngrwrrmtxtm.bmp", ToState, 3},
    {{1418, 0, 64, 56}, {1420, 70, 80, 125}, "hngrinfotxt.bmp", "hngrinfotxtm.bmp", ToState, 5},
    {{1312, 163, 104, 32}, {1340, 200, 335, 165}, "hanger190.bmp", "hanger190m.bmp", ToState, 31},
    {{227, 182, 104, 32}, {10, 215, 430, 70}, "hangerspt.bmp", "hangersptm.bmp", ToState, 27},
    {{828, 133, 104, 32}, {825, 182, 195, 84}, "hanger262.bmp", "hanger262m.bmp", ToState, 19},
    {{598, 111, 64, 32}, {490, 140, 255, 75}, "hanger38.bmp", "hanger38m.bmp", ToState, 23},
};
// Two labels can share a page, as the first and fourth do with state 9. The exhibit number in the
// last row is a separate numbering and cannot be worked out from the state.
constexpr RoomItem kP47[] = {
    {{273, 198, 256, 40}, {355, 222, 245, 103}, "p47txt1.bmp", "p47txt1M.bmp", ToState, 9},
    {{889, 299, 272, 48}, {900, 30, 270, 295}, "p47txt2.bmp", "p47txt2M.bmp", ToState, 8},
    {{680, 201, 64, 24}, {720, 130, 135, 70}, "p47txt3.bmp", "p47txt3m.bmp", ToState, 10},
    {{1145, 214, 256, 40}, {1200, 240, 135, 75}, "p47txt4.bmp", "p47txt4M.bmp", ToState, 9},
    {{236, 384, 216, 176}, {270, 390, 185, 165}, "47pnksk.bmp", "47pnkskm.bmp", ToExhibit, 2},
};
constexpr RoomItem kBf109[] = {
    {{225, 234, 176, 48}, {270, 170, 180, 155}, "109txt1.bmp", "109txt1m.bmp", ToState, 14},
    {{322, 64, 232, 48}, {100, 25, 260, 145}, "109txt2.bmp", "109txt2m.bmp", ToState, 12},
    {{600, 215, 64, 16}, {540, 181, 88, 35}, "109txt3.bmp", "109txt3m.bmp", ToState, 13},
    {{800, 378, 192, 160}, {823, 382, 161, 146}, "109pnksk.bmp", "109pnkskm.bmp", ToExhibit, 4},
};
constexpr RoomItem kP51[] = {
    {{46, 257, 240, 32}, {197, 276, 101, 53}, "p51txt1.bmp", "p51txt1M.bmp", ToState, 16},
    {{182, 136, 160, 64}, {217, 13, 309, 239}, "p51txt2.bmp", "p51txt2M.bmp", ToState, 17},
    {{656, 185, 64, 16}, {545, 130, 191, 130}, "p51txt3.bmp", "p51txt3M.bmp", ToState, 18},
    {{713, 223, 240, 32}, {524, 266, 292, 82}, "p51txt4.bmp", "p51txt4m.bmp", ToState, 16},
    {{338, 440, 192, 160}, {365, 443, 171, 152}, "51pnksk.bmp", "51pnkskm.bmp", ToExhibit, 1},
};
constexpr RoomItem kMe262[] = {
    {{256, 47, 216, 32}, {330, 80, 195, 105}, "262txt1.bmp", "262txt1M.bmp", ToState, 20},
    {{766, 149, 240, 48}, {780, 220, 200, 165}, "262txt2.bmp", "262txt2M.bmp", ToState, 21},
    {{644, 43, 64, 24}, {520, 15, 280, 102}, "262txt3.bmp", "262txt3m.bmp", ToState, 22},
    {{522, 397, 168, 144}, {545, 397, 152, 140}, "262pnksk.bmp", "262pnkskm.bmp", ToExhibit, 6},
};
constexpr RoomItem kP38[] = {
    {{282, 225, 176, 48}, {185, 80, 200, 210}, "38txt1.bmp", "38txt1m.bmp", ToState, 25},
    {{384, 152, 256, 48}, {435, 40, 200, 115}, "38txt2.bmp", "38txt2m.bmp", ToState, 24},
    {{836, 235, 176, 48}, {985, 50, 215, 250}, "38txt4.bmp", "38txt4m.bmp", ToState, 25},
    {{816, 102, 64, 16}, {660, 15, 180, 135}, "38txt3.bmp", "38txt3m.bmp", ToState, 26},
    {{785, 380, 192, 160}, {820, 390, 150, 140}, "38pnksk.bmp", "38pnkskm.bmp", ToExhibit, 0},
};
constexpr RoomItem kSpitfire[] = {
    {{360, 235, 152, 48}, {70, 17, 390, 243}, "spitxt1.bmp", "spitxt1m.bmp", ToState, 29},
    {{875, 225, 248, 48}, {700, 240, 160, 110}, "spitxt2.bmp", "spitxt2m.bmp", ToState, 28},
    {{609, 161, 64, 16}, {580, 165, 115, 95}, "spitxt3.bmp", "spitxt3m.bmp", ToState, 30},
    {{966, 404, 200, 160}, {982, 408, 186, 148}, "sptpnksk.bmp", "sptpnkskm.bmp", ToExhibit, 3},
};
constexpr RoomItem kFw190[] = {
    {{260, 213, 136, 48}, {202, 20, 274, 276}, "190txt1.bmp", "190txt1m.bmp", ToState, 33},
    {{459, 375, 232, 48}, {752, 176, 168, 90}, "190txt2.bmp", "190txt2m.bmp", ToState, 32},
    {{579, 120, 64, 16}, {562, 128, 120, 100}, "190txt3.bmp", "190txt3m.bmp", ToState, 34},
    {{259, 355, 200, 168}, {280, 364, 184, 162}, "190pnksk.bmp", "190pnkskm.bmp", ToExhibit, 5},
};

// The back fields form a path to the info room: page 9 goes to 7, then 6, then 5, and the war
// panorama goes 2, 3, 5.
constexpr Room kRooms[] = {
    {2, KindPanorama, "warpan.bmp", FromWar, ScrollMouse, true, true, 3, kWarPanorama, N(kWarPanorama)},
    {3, KindRoom, "war2.bmp", FromFile, ScrollKept, true, true, 5, kWarDesk, N(kWarDesk)},
    {4, KindPanorama, "infopan600.bmp", FromInfo, ScrollMouse, true, true, 5, kInfoPanorama, N(kInfoPanorama)},
    {5, KindRoom, "info600.bmp", FromFile, ScrollKept, true, true, 0, kInfoRoom, N(kInfoRoom)},
    {6, KindPanorama, "hngrpan.bmp", FromHangar, ScrollMiddle, false, false, 5, kHangar, N(kHangar)},
    {7, KindPanorama, "47pan.bmp", FromFile, ScrollMiddle, false, true, 6, kP47, N(kP47)},
    {11, KindPanorama, "109pan.bmp", FromFile, ScrollMiddle, false, true, 6, kBf109, N(kBf109)},
    {15, KindPanorama, "51pan.bmp", FromFile, ScrollMiddle, false, true, 6, kP51, N(kP51)},
    {19, KindPanorama, "262pan.bmp", FromFile, ScrollMiddle, false, true, 6, kMe262, N(kMe262)},
    {23, KindPanorama, "38pan.bmp", FromFile, ScrollMiddle, false, true, 6, kP38, N(kP38)},
    {27, KindPanorama, "spitpan.bmp", FromFile, ScrollMiddle, false, true, 6, kSpitfire, N(kSpitfire)},
    {31, KindPanorama, "190pan.bmp", FromFile, ScrollMiddle, false, true, 6, kFw190, N(kFw190)},
};

// The pages' one-shot sounds are the music's cue rows of their states.
struct Page {
  // Must not also appear in kRooms, since pages are looked up first and would hide the room.
  int32_t state;
  const char* backdrop;
  int32_t back;
};
// Together with kRooms this covers each state from 2 to 34 exactly once. The order within an
// aircraft varies: 8 shows 47eng.bmp but 12 shows 109arm.bmp, so look up an item's target here
// instead of adding a fixed offset.
constexpr Page kPages[] = {
    {8, "47eng.bmp", 7},      {9, "47arm.bmp", 7},      {10, "47ckpt.bmp", 7},
    {12, "109arm.bmp", 11},   {13, "109ckpt.bmp", 11},  {14, "109eng.bmp", 11},
    {16, "51arm.bmp", 15},    {17, "51eng.bmp", 15},    {18, "51ckpt.bmp", 15},
    {20, "262arm.bmp", 19},   {21, "262eng.bmp", 19},   {22, "262ckpt.bmp", 19},
    {24, "38arm.bmp", 23},    {25, "38eng.bmp", 23},    {26, "38ckpt.bmp", 23},
    {28, "spitarm.bmp", 27}, {29, "spiteng.bmp", 27}, {30, "spitckpt.bmp", 27},
    {32, "190arm.bmp", 31},   {33, "190eng.bmp", 31},   {34, "190ckpt.bmp", 31},
};

// A fixed place on the screen, x 48 to 80 and y 10 to 42, whatever the scroll.
constexpr ShellHotspotRect kBackButton = {48, 10, 32, 32};

// Null for a page or an unknown state; the callers then do nothing more.
const Room* FindRoom(int32_t state) {
  for (const Room& r : kRooms)
    if (r.state == state) return &r;
  return nullptr;
}

const Page* FindPage(int32_t state) {
  for (const Page& p : kPages)
    if (p.state == state) return &p;
  return nullptr;
}

// The item bitmaps of a room live in the first slots, two per item.
dd::Surface** Highlight(int32_t i) { return &ShellSurfaces.items[2 * i]; }
// Item 3 thus uses slots 6 and 7, and the hangar's nine items reach slot 17. A longer table needs
// room in ShellSurfaces.items.
dd::Surface** Normal(int32_t i) { return &ShellSurfaces.items[2 * i + 1]; }

// Must pick the same field that ShellLoadState wrote for this source. The kept panoramas have
// their own widths because they are not loaded again on a later visit, while currentWidth is
// overwritten by each aircraft panorama.
uint16_t PanoramaWidth(const Room& r) {
  const ShellNavigationRecord& n = ShellNavigation;
  switch (r.source) {
    case FromWar: return n.warWidth;
    case FromInfo: return n.infoWidth;
    case FromHangar: return n.hangarWidth;
    default: return n.currentWidth;
  }
}

// The state N action: the click is taken and the room changes next frame.
void GoTo(int32_t state) {
  ShellState.mouseFlags = 0;
  // Only a request, so when GoTo runs twice in one frame the later state wins.
  ShellNavigation.requestedState = state;
  // Scroll positions start at 0, so -1 stands for no composed position.
  ShellState.composedScroll = -1;
}

// Key 1 is Escape. The key is not cleared here, while a click is used up by the GoTo that follows.
bool BackPressed() { return ShellClickInRect(kBackButton) || ShellLastKey == 1; }

void MissionBuilder() {
  GameType = GameMissionEditor;
  ShellState.mouseFlags = 0;
  ShellState.composedScroll = -1;
  // Set because the surfaces are released next: RunItems must not go on to items that would draw
  // from them.
  ShellNavigation.leftThisFrame = true;
  ShellReleaseSurfaces();
  ShellShowBusyCursor();
  ShellOpenDestination(ShellDestMissionBuilder);
}

void QuickFlight() {
  ShellShowBusyCursor();
  if (FlyNowStart()) {
    // Set only once a flight has started. After a failure it would send some later, unrelated
    // start to the info room.
    ShellNavigation.flyNowReturn = true;
    return;
  }
  // No flight: the room stays, with its own cursor again.
  ShellLoadCursor("arrow2.bmp");
}

// Runs an item's action; true when the shell left for something else.
void Act(const RoomItem& item) {
  switch (item.action) {
    case ToState: GoTo(item.value); break;
    case ToKiosk: ShellOpenKiosk(uint8_t(item.value), true); break;
    case ToExhibit:
      // Remembered so that a start with museumReturn set can find this aircraft's panorama again.
      // The ToKiosk items have no such panorama and leave the value alone.
      ShellNavigation.museumExhibit = uint8_t(item.value);
      ShellOpenKiosk(uint8_t(item.value), true);
      break;
    case ToMissionBuilder: MissionBuilder(); break;
    case ToQuickFlight: QuickFlight(); break;
  }
}

// Runs the items; in a chain room the first that takes a click ends them.
void RunItems(const Room& r) {
  for (int32_t i = 0; i < r.count; ++i) {
    const RoomItem& item = r.items[i];
    // A doorway gets null, not its slots: ShellLoadState loads nothing into them, so they may
    // still hold bitmaps of the room before.
    const uint8_t hit = ShellPanoramaHotspot(item.draw, item.hit, item.highlight ? *Highlight(i) : nullptr,
                                             item.normal ? *Normal(i) : nullptr);
    if (hit == 1 || hit == 2) {
      // Done here for all actions, since kiosks and flights do not pass through GoTo.
      ShellState.mouseFlags = 0;
      Act(item);
      // Without chain the loop goes on after a change of state, so the remaining labels are still
      // handled in the room's last frame. The second test stops those rooms too once the shell has
      // been left.
      if (r.chain || ShellNavigation.leftThisFrame) return;
    }
  }
}

// One buffer of the flip chain a frame, as the panoramas do: a redraw count
// of 2 paints the backdrop into both.
void DrawBackdrop() {
  if (!ShellState.redrawCount) return;
  // The count drops even when the copy below is skipped.
  --ShellState.redrawCount;
  if (ShellAppActive() && FrontEndDisplay.back && ShellSurfaces.backdrop) {
    // The copy does not scale, so a backdrop has to fill the whole 800 by 600.
    const dd::Rect all{0, 0, 800, 600};
    dd::BltFast(FrontEndDisplay.back, 0, 0, ShellSurfaces.backdrop, &all, dd::BltFastWait);
  }
}

}  // namespace

void ShellLoadState(int32_t state) {
  ShellNavigationRecord& n = ShellNavigation;
  if (const Page* p = FindPage(state)) {
    // The panorama slot and the scroll are left as they are, but going back to the aircraft still
    // loads its panorama again and centres it.
    ShellLoadBitmapSurface(p->backdrop, &ShellSurfaces.backdrop);
    return;
  }
  const Room* r = FindRoom(state);
  if (!r) return;
  for (int32_t i = 0; i < r->count; ++i) {
    if (r->items[i].highlight) ShellLoadBitmapSurface(r->items[i].highlight, Highlight(i));
    if (r->items[i].normal) ShellLoadBitmapSurface(r->items[i].normal, Normal(i));
  }
  // An aircraft panorama is owned by the current slot: it goes when a kept
  // panorama takes the slot's place.
  dd::Surface*& current = ShellSurfaces.currentPanorama;
  // The slot may merely point to one of the three kept panoramas. Releasing it then would leave
  // the kept pointer dangling, hence the comparisons.
  if (r->source != FromFile && current && current != ShellSurfaces.infoPanorama &&
      current != ShellSurfaces.warPanorama && current != ShellSurfaces.hangarPanorama)
    ShellReleaseSurface(&current);
  switch (r->source) {
    case FromWar:
      // Loaded on the first visit and then reused. The width is stored only together with a load,
      // so surface and width stay a pair.
      if (!ShellSurfaces.warPanorama) n.warWidth = ShellLoadBitmapSurface("warpan.bmp", &ShellSurfaces.warPanorama);
      ShellSurfaces.currentPanorama = ShellSurfaces.warPanorama;
      break;
    case FromInfo:
      if (!ShellSurfaces.infoPanorama)
        n.infoWidth = ShellLoadBitmapSurface("infopan600.bmp", &ShellSurfaces.infoPanorama);
      ShellSurfaces.currentPanorama = ShellSurfaces.infoPanorama;
      break;
    case FromHangar:
      if (!ShellSurfaces.hangarPanorama)
        n.hangarWidth = ShellLoadBitmapSurface("hngrpan.bmp", &ShellSurfaces.hangarPanorama);
      ShellSurfaces.currentPanorama = ShellSurfaces.hangarPanorama;
      break;
    case FromFile:
      if (r->kind == KindRoom) {
        ShellLoadBitmapSurface(r->bitmap, &ShellSurfaces.backdrop);
      } else {
        n.currentWidth = ShellLoadBitmapSurface(r->bitmap, &ShellSurfaces.currentPanorama);
      }
      break;
  }
  // Fixed rooms stop here and keep the scroll value they found.
  if (r->kind != KindPanorama) return;
  const int32_t width = PanoramaWidth(*r);
  if (r->scroll == ScrollMiddle) {
    // Centres the 800-pixel view: a width of 2000 gives 1000 - 400 = 600, and a picture narrower
    // than 800 starts at 0. keepScroll has no effect here.
    ShellState.scroll = int16_t(std::max(0, width / 2 - 400));
  } else {
    int32_t s = ShellState.scroll;
    // The factor is 1/800, so the mouse's place across the screen becomes the same place in the
    // picture, put at mid-view. With a width of 4000, x 400 gives 2000 - 400 = 1600, while x 40
    // gives 200 - 400 = -200, which becomes 0 below.
    if (!n.keepScroll) s = int32_t(std::trunc(float(ShellState.mouseX) * 0.00125f * float(width))) - 400;
    ShellState.scroll = int16_t(s < 0 ? 0 : s);
  }
}

void ShellRunState(int32_t state) {
  ShellNavigationRecord& n = ShellNavigation;
  if (const Page* p = FindPage(state)) {
    DrawBackdrop();
    if (BackPressed()) GoTo(p->back);
    return;
  }
  const Room* r = FindRoom(state);
  if (!r) return;
  if (r->kind == KindPanorama) {
    // The view comes before the items because their bitmaps lie on top of it.
    ShellScrollPanorama(PanoramaWidth(*r));
  } else {
    DrawBackdrop();
  }
  if (state == ShellRoomInfo) {
    ShellState.scroll = 0;
    // Tests the button alone instead of BackPressed, because here the two differ: the button asks
    // the exit question, while Escape, tested after the items, ends the program without asking.
    if (ShellClickInRect(kBackButton)) {
      ShellExitConfirmation();
      if (n.leftThisFrame) return;
    }
    RunItems(*r);
    if (ShellLastKey == 1) {
      if (ShellRoomSlots.pushQuit) ShellRoomSlots.pushQuit();
    }
    return;
  }
  if (r->backFirst) {
    // Back comes first here because the aircraft rooms have hit areas that reach up to the
    // button's height, such as the Spitfire's from y 17. GoTo uses the click up before those items
    // are tested.
    if (BackPressed()) {
      GoTo(r->back);
      // The aircraft rooms do not return, so their items are still run in this frame.
      if (r->chain) return;
    }
    RunItems(*r);
    return;
  }
  RunItems(*r);
  // Only the hangar gets here. Its hit areas start at y 68, below the button, so testing back last
  // takes no click from it; if an item and Escape come in the same frame, the later GoTo wins and
  // leads to the info room.
  if (BackPressed()) GoTo(r->back);
}

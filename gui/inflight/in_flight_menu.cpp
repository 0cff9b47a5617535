// The in-flight menu's screen: building it over the flight, the menu bar's
// commands and keys, the data windows of aircraft and waypoints with their
// numbers, and the "show data" / "hide data" item.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/base/vector_math.h"
#include "core/input/input_queue.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "gui/controls/label_panel.h"
#include "gui/controls/menus.h"
#include "gui/controls/zoom_view.h"
#include "gui/inflight/in_flight_menu.h"
#include "gui/options/options.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"
#include "missions/session/session.h"
#include "missions/waypoints/waypoints.h"

// Builds the in-flight screen and answers its menu commands, keys and icon clicks.
// InFlightMenuProc builds the screen on the created message, and the menu and the keys then lead
// to the same helpers. InFlightMenuData holds the live windows, the remembered map centre and the
// selected icon, which is an index into FlightMapIconTable. ShowData puts a new data window in
// place of the previous one, and after such a change InFlightDataItemUpdate has to run so that the
// menu item matches what is on the screen.
static void InFlightToggleDataWindow();

InFlightMenuDataRecord InFlightMenuData;

GUIZoomView* InFlightCreateMapView(GUIWindow* parent, const gdi::Rect& rect);

namespace {

// A menu command brings the id of the bar entry in `a` and that of the item in `b`, so these
// values must agree with the tables below and with the tests in InFlightMenuProc.
constexpr int32_t kMenuView = 256, kZoomIn = 257, kZoomOut = 258, kBriefing = 259, kDataItem = 260;
constexpr int32_t kMenuOptions = 512, kMenuExit = 768, kReturn = 769, kQuitMuseum = 770, kExitWindows = 771;

GUIMenuItem gViewItems[4] = {{"zoom in", kZoomIn, 0, nullptr, 0, nullptr, nullptr},
                             {"zoom out", kZoomOut, 0, nullptr, 0, nullptr, nullptr},
                             {"briefing", kBriefing, 0, nullptr, 0, nullptr, nullptr},
                             {"hide data", kDataItem, 0, nullptr, 0, nullptr, nullptr}};
GUIMenuItem gOptionItems[4] = {{"3d options", 513, 0, nullptr, 0, nullptr, nullptr},
                               {"sound options", 514, 0, nullptr, 0, nullptr, nullptr},
                               {"game options", 515, 0, nullptr, 0, nullptr, nullptr},
                               {"controller options", 516, 0, nullptr, 0, nullptr, nullptr}};
GUIMenuItem gExitItems[3] = {{"return to sim", kReturn, 0, nullptr, 0, nullptr, nullptr},
                             {"quit to museum", kQuitMuseum, 0, nullptr, 0, nullptr, nullptr},
                             {"exit to windows", kExitWindows, 0, nullptr, 0, nullptr, nullptr}};
// The menu started straight into a mission: the second exit leaves the program.
GUIMenuItem gShortExitItems[2] = {{"return to sim", kReturn, 0, nullptr, 0, nullptr, nullptr},
                                  {"exit to windows", kQuitMuseum, 0, nullptr, 0, nullptr, nullptr}};
// Not constant: Build swaps the exit entry's items and their count for the short list when the
// program was started straight into a mission.
GUIMenuItem gBar[3] = {{" view ", kMenuView, 0, gViewItems, 4, nullptr, nullptr},
                       {" options ", kMenuOptions, 0, gOptionItems, 4, nullptr, nullptr},
                       {" exit ", kMenuExit, 0, gExitItems, 3, nullptr, nullptr}};

AircraftEntity* LivePlayer() {
  auto* a = dynamic_cast<AircraftEntity*>(PlayerEntity);
  return a && a->IsAlive() ? a : nullptr;
}

// Icon records keep an id and not a pointer, so an aircraft that has since left the registry is
// simply not found and gives null.
SimEntity* AircraftById(uint32_t id) {
  if (!EntityRegistryLive()) return nullptr;
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft())
    if (e->id == id) return e;
  return nullptr;
}

// The window may already be gone, so it is tested before it is destroyed; the pointer is cleared
// either way.
void DestroyDataWindow() {
  if (GUIIsLive(InFlightMenuData.dataWindow)) InFlightMenuData.dataWindow->Destroy(1);
  InFlightMenuData.dataWindow = nullptr;
}

// The new window is made by the caller before the old one is destroyed here. A null window is
// allowed and leaves the menu with no data window.
void ShowData(GUIWindow* window) {
  DestroyDataWindow();
  InFlightMenuData.dataWindow = window;
}

// One line of a data window.
void Line(GUIWindow* w, int32_t* y, int32_t height, const char* text, bool oneLine) {
  // Lines have a margin of 20 at both sides and stack through `y`: a first line at 20 with a
  // height of 17 puts the next one at 37.
  gdi::Rect r{20, *y, w->rect.Width() - 20, *y + height};
  GUICreateLabel(w, &r, text, -1, oneLine ? uint32_t(GUISTYLE_ONELINE) : 0u, 1);
  *y += height;
}

// The window is 200 high. The longest text, the player's with his waypoint, starts at 20 and ends
// at 180 (17 + 4 * 20 + 3 + 3 * 20 further down), so two more lines of 20 would not fit.
GUIWindow* DataWindow(GUIWindow* view) {
  return GUICreateWindow(view, {570, 350, 750, 550}, GUISkinProc, -1, GUISTYLE_TRANSPARENT, "DataWindow.bmp", 1);
}

const char* KindText(int32_t action) {
  switch (action) {
    case ActionCap: return "CAP\n";
    case ActionEscort: return "Escort\n";
    case ActionLand: return "Land\n";
    case ActionStrike: return "Strike\n";
    case ActionArmedRecon: return "Armed Recon\n";
    default: return "Transit\n";
  }
}

void Zoom(int32_t step) {
  if (!InFlightMenuData.mapView || !GUIIsLive(InFlightMenuData.mapView)) return;
  InFlightMenuData.mapView->SetZoom(step, 1);
  // Zooming changes the visible rectangle, so the remembered centre is restored and the icons are
  // placed anew.
  FlightMapRecentre();
}

// The icon records are blanked but the count stays; MapIconsUpdateRects stops at the first blank
// record, and Build sets the count back at the next opening.
void ReturnToSim() {
  DestroyDataWindow();
  for (FlightMapIconRecord& r : FlightMapIconTable.icons) r = {};
  GUIRequestClose();
}

void Confirm(GUIWindow* root, int32_t fromMenu) {
  if (GUIWindow* d = ExitConfirmCreateDialog(root)) {
    d->BeginModal();
    ExitConfirmFromMenu = fromMenu;
  }
}

void Build(GUIWindow* root) {
  // Starts from empty data, so no window pointer or selection of an earlier opening survives;
  // selectedIcon becomes -1.
  InFlightMenuData = {};
  InFlightMenuData.mapView = InFlightCreateMapView(root, {0, 40, 800, 600});
  GUIZoomView* view = InFlightMenuData.mapView;
  AircraftEntity* player = LivePlayer();
  if (view && player) {
    // The player's map point becomes the remembered centre, to which later zooms return until an
    // icon is clicked with the left button.
    FlightMapPoint(view, player->position, &InFlightMenuData.centre[0], &InFlightMenuData.centre[1]);
    FlightMapRecentre();
  }
  if (view) view->SetZoom(3, 0);
  const bool shortExit = InFlightMenuSlots.startedFromCommandLine && InFlightMenuSlots.startedFromCommandLine();
  gBar[2].subItems = shortExit ? gShortExitItems : gExitItems;
  gBar[2].subCount = shortExit ? 2 : 3;
  gViewItems[3].text = "hide data";
  auto* bar = new (std::nothrow) GUIMenu(root, {0, 0, 800, 40}, gBar, 3, 0x20000, 0x1000020, nullptr,
                                         "HdrInFlight.bmp", 0, nullptr);
  InFlightMenuData.menuBar = bar;
  if (bar) {
    bar->userSlots[5] = reinterpret_cast<uintptr_t>(&GUIGXFontSpartan);
    // Without a mission summary there is nothing to brief, so the item is greyed out. The items
    // belong to the submenu and are found there by their id.
    if (!MissionSummary[0])
      if (GUIMenu* sub = bar->FindSubMenu(kMenuView))
        for (GUIWindow* item : sub->items)
          if (item->id == kBriefing) item->SetState(GUISTATE_DISABLED, 1);
  }
  // The table is refilled from slot 0; without this the icons of the last opening would stay
  // counted.
  FlightMapIconTable.count = 0;
  if (view) {
    FlightMapAddAircraftIcons();
    // With a live player slot 0 is his icon, because FlightMapAddAircraftIcons adds him before the
    // others.
    if (player && FlightMapIconTable.count > 0) FlightMapIconTable.icons[0].icon->Activate();
    // The zoom was set after the first centring and the icons have been added since, so the view
    // is centred once more.
    FlightMapRecentre();
  }
  if (player) {
    InFlightMenuData.selectedIcon = 0;
    ShowData(PlaneDataWindowCreate(view, player));
  }
  // Comes last, since the item's text depends on whether a data window was made above.
  InFlightDataItemUpdate();
}

}  // namespace

int32_t ExitConfirmFromMenu = 0;
int32_t ExitConfirmFromKey = 0;

// The open flag is raised before the screen is opened and drops again on the close message.
void OpenInFlightMenu() {
  InFlightMenuOpen = 1;
  GUIOpen(InFlightMenuProc, 1);
}

int32_t InFlightMenuProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b) {
  switch (msg) {
    case GUIMSG_CREATED:
      Build(root);
      return 1;
    case GUIMSG_CLOSE:
      InFlightMenuOpen = 0;
      // The pointers are dropped here, and the message still goes on to the window's own handling
      // below.
      InFlightMenuData = {};
      break;
    case GUIMSG_MENUCOMMAND:
      if (a == kMenuView) {
        if (b == kZoomIn) Zoom(1);
        else if (b == kZoomOut) Zoom(-1);
        else if (b == kBriefing && InFlightMenuSlots.showMissionBriefing) InFlightMenuSlots.showMissionBriefing();
        else if (b == kDataItem) InFlightToggleDataWindow();
      } else if (a == kMenuOptions) {
        // Stays null for an unknown id or when the screen could not be made, and then nothing is
        // run as a dialog.
        GUIWindow* d = nullptr;
        if (b == 513) d = ThreeDOptionsOpen(root);
        else if (b == 514) d = SoundOptionsOpen(root);
        else if (b == 515) d = GameplayOptionsOpen(root);
        else if (b == 516) d = ControllersOpen(root);
        if (d) d->BeginModal();
      } else if (a == kMenuExit) {
        if (b == kReturn) ReturnToSim();
        else if (b == kQuitMuseum) Confirm(root, 0);
        else if (b == kExitWindows) Confirm(root, 1);
      }
      return 1;
    case GUIMSG_KEYDOWN:
      // A key with any of these bits set in `b` is left to the window's own handling.
      if (b & 0x3F00) break;
      switch (int32_t(a)) {
        case 1: ReturnToSim(); return 1;
        // Both keys do the same as the "show data" / "hide data" item, just as 74 and 78 below
        // match "zoom out" and "zoom in".
        case 28: case 57: InFlightToggleDataWindow(); return 1;
        case 74: Zoom(-1); return 1;
        case 78: Zoom(1); return 1;
        default: break;
      }
      break;
    default:
      break;
  }
  return root->HandleMessage(msg, a, b);
}

void InFlightToggleDataWindow() {
  InFlightMenuDataRecord& m = InFlightMenuData;
  // Asks the window itself and not a flag, so the toggle stays right when the window was closed
  // some other way.
  if (GUIIsLive(m.dataWindow)) {
    DestroyDataWindow();
  } else if (m.selectedIcon >= 0 && m.selectedIcon < FlightMapIconTable.count) {
    // The test above holds off the index -1 (nothing selected) and an empty table. The record then
    // tells which window to rebuild, so hiding and showing again gives fresh numbers for the same
    // icon.
    const FlightMapIconRecord& r = FlightMapIconTable.icons[m.selectedIcon];
    if (r.isAircraft) {
      if (SimEntity* a = AircraftById(r.entityId)) ShowData(PlaneDataWindowCreate(m.mapView, a));
    } else if (AircraftEntity* p = LivePlayer(); p && p->waypointSet >= 0) {
      if (const FlightWaypoint* w = FlightPoint(p->waypointSet, r.waypointIndex))
        ShowData(WaypointDataWindowCreate(m.mapView, w, r.waypointIndex));
    }
  }
  InFlightDataItemUpdate();
}

// Either button opens the data window of the clicked icon and selects it; the left button also
// moves the map there. Other messages, and clicks on an icon that is not in the table, go to the
// ordinary skin handling.
int32_t FlightMapIconProc(GUIWindow* icon, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg != GUIMSG_LBUTTONDOWN && msg != GUIMSG_RBUTTONDOWN) return GUISkinProc(icon, msg, a, b);
  int32_t index = -1;
  for (int32_t i = 0; i < FlightMapIconTable.count; ++i)
    if (FlightMapIconTable.icons[i].icon == icon) index = i;
  if (index < 0) return GUISkinProc(icon, msg, a, b);
  const FlightMapIconRecord r = FlightMapIconTable.icons[index];
  GUIZoomView* view = InFlightMenuData.mapView;
  if (msg == GUIMSG_LBUTTONDOWN && view) {
    // The clicked position is stored as the new centre before centring, so later zooms stay on it.
    FlightMapPoint(view, r.position, &InFlightMenuData.centre[0], &InFlightMenuData.centre[1]);
    FlightMapRecentre();
  }
  if (r.isAircraft) {
    if (SimEntity* a2 = AircraftById(r.entityId)) ShowData(PlaneDataWindowCreate(view, a2));
  } else if (AircraftEntity* p = LivePlayer(); p && p->waypointSet >= 0) {
    // The point is looked up in the player's present set by its index, so without a live player a
    // waypoint click opens no new window.
    if (const FlightWaypoint* w = FlightPoint(p->waypointSet, r.waypointIndex))
      ShowData(WaypointDataWindowCreate(view, w, r.waypointIndex));
  }
  // The selection moves even when no window could be made, and a later toggle tries this icon
  // again.
  InFlightMenuData.selectedIcon = index;
  InFlightDataItemUpdate();
  return 0;
}

// Swaps the data item for a new one instead of changing its text. The item has to sit at index 3
// of the view menu, which is where the next call looks for it.
void InFlightDataItemUpdate() {
  auto* bar = dynamic_cast<GUIMenu*>(InFlightMenuData.menuBar);
  if (!bar || !GUIIsLive(bar)) return;
  GUIMenu* sub = bar->FindSubMenu(kMenuView);
  if (!sub) return;
  // The removed item is no longer in the menu's list, so it is destroyed here.
  if (GUIWindow* old = sub->RemoveItem(3)) old->Destroy(1);
  GUIPostMessage(sub, GUIMSG_FIT, 0, 0, 1);
  const bool shown = GUIIsLive(InFlightMenuData.dataWindow);
  auto* item = new (std::nothrow) GUIWindow(nullptr, {0, 0, 60, 10}, kDataItem, 0x1200, shown ? "hide data" : "show data",
                                            nullptr, 0, nullptr);
  if (!item) return;
  item->userSlots[5] = reinterpret_cast<uintptr_t>(&GUIGXFontSpartan);
  item->SetColors({0xA9A9A9, 0xFFFFFF, 0x565656, 0x1E3A36, 0x226257});
  // With the old item gone three are left, so adding at the end gives index 3 again.
  sub->AddItem(item, -1);
}

// ---- data windows -------------------------------------------------------------------

int32_t PlaneBearing(float dx, float dz) {
  // Directions within 0.05 radians (nearly 3 degrees) of an axis snap to it: dx = 1 with dz = 100
  // has a ratio of 0.01, below the limit of about 0.05, and gives 0. The zero tests come first in
  // both conditions to keep the divisions valid.
  const float t = std::tan(0.05f);
  float b;
  if (dz != 0 && std::fabs(dx / dz) < t)
    b = dz >= 0 ? 0.0f : 180.0f;
  else if (dx != 0 && std::fabs(dz / dx) < t)
    b = dx >= 0 ? 90.0f : 270.0f;
  else if (dz == 0)  // the point itself: no direction (the plain formula divides by zero)
    b = dx > 0 ? 90.0f : dx < 0 ? 270.0f : 0.0f;
  else {
    // The arctangent of dx / dz cannot tell opposite directions apart, so the southern half gets
    // 180 more: dx = -1 and dz = -1 give 45, then 225. A negative angle in the north-west is
    // lifted by 360 below.
    b = float(std::atan(double(dx / dz)) * 57.29582790879778);
    if (dz < 0) b += 180.0f;
  }
  if (b < 0) b += 360.0f;
  if (b > 360.0f) b -= 360.0f;
  return int32_t(b);
}

// Exactly 1 mile still counts as short and prints 5280 feet. The feet are cut to a whole number
// and the miles are shown with one decimal.
void DistanceText(float miles, char* out, int size) {
  if (miles > 1.0f)
    std::snprintf(out, size_t(size), "%s: %.1f %s", "DISTANCE", double(miles), "miles");
  else
    std::snprintf(out, size_t(size), "%s: %u %s", "DISTANCE", unsigned(miles * 5280.0f), "feet");
}

// Returns null without a view, an aircraft or a window, which ShowData accepts. The numbers are
// taken once, at creation, and do not follow the aircraft afterwards.
GUIWindow* PlaneDataWindowCreate(GUIWindow* view, SimEntity* aircraft) {
  if (!view || !aircraft) return nullptr;
  GUIWindow* w = DataWindow(view);
  if (!w) return nullptr;
  const bool player = aircraft == PlayerEntity;
  auto* a = dynamic_cast<AircraftEntity*>(aircraft);
  char text[160];
  int32_t y = 20;
  std::snprintf(text, sizeof text, "PLANE%s", player ? " (PLAYER)" : "");
  Line(w, &y, 17, text, true);
  std::snprintf(text, sizeof text, "%s: %s", "CALLSIGN", a ? a->callSign : "");
  Line(w, &y, 20, text, false);
  const float* v = aircraft->velocity;
  // The speed is the length of the whole velocity, climb included: a length of 100 shows as 223
  // mph.
  std::snprintf(text, sizeof text, "%s: %d mph", "SPEED", int32_t(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) * 2.236f));
  Line(w, &y, 20, text, false);
  std::snprintf(text, sizeof text, "%s: %d %s", "ALTITUDE", int32_t(aircraft->position[1] * 3.281f), "feet");
  Line(w, &y, 20, text, false);
  // The last factor is about 1 / pi, so the yaw in radians becomes degrees: 0.5 gives 28, and -0.5
  // gives -28.6, which the lines below turn into 331. They correct by one turn at most.
  double heading = double(aircraft->yaw) * 180.0 * 0.31831015504887655;
  if (heading > 360) heading -= 360;
  if (heading < 0) heading += 360;
  std::snprintf(text, sizeof text, "%s: %d %s", "HEADING", int32_t(heading), "degrees");
  Line(w, &y, 20, text, false);
  // The waypoint lines appear for the player's own aircraft alone, as the waypoint set is his.
  if (player && a && a->waypointSet >= 0) {
    if (const FlightWaypoint* p = FlightPoint(a->waypointSet, a->currentWaypoint)) {
      y += 3;
      Line(w, &y, 20, "CURRENT WAYPOINT", true);
      const float dx = p->x - a->position[0], dy = p->y - a->position[1], dz = p->z - a->position[2];
      // The factor is 1 / 1610, so 8050 m shows as 5.0 miles. The height difference counts here,
      // while the waypoint window measures along the ground.
      DistanceText(std::sqrt(dx * dx + dy * dy + dz * dz) * 0.0006211180124223603f, text, sizeof text);
      Line(w, &y, 20, text, false);
      std::snprintf(text, sizeof text, "%s: %d %s", "BEARING", PlaneBearing(dx, dz), "degrees");
      Line(w, &y, 20, text, false);
    }
  }
  return w;
}

GUIWindow* WaypointDataWindowCreate(GUIWindow* view, const FlightWaypoint* waypoint, int32_t index) {
  if (!view || !waypoint) return nullptr;
  GUIWindow* w = DataWindow(view);
  if (!w) return nullptr;
  char text[160];
  int32_t y = 20;
  std::snprintf(text, sizeof text, "%s %c", "WAYPOINT", char('A' + index));
  Line(w, &y, 15, text, true);
  float dx = 0, dz = 0;
  // Without a player both differences stay 0 and the distance reads 0 feet.
  if (PlayerEntity) {
    dx = waypoint->x - PlayerEntity->position[0];
    dz = waypoint->z - PlayerEntity->position[2];
  }
  // Metres become feet and then miles, the unit DistanceText expects: 8050 m is about 26364 feet
  // or 4.99 miles, shown as 5.0.
  DistanceText(std::sqrt(dx * dx + dz * dz) * 3.275f / 5280.0f, text, sizeof text);
  Line(w, &y, 20, text, false);
  // With dx first the angle runs from north towards east, and atan2 copes with dz = 0, so the
  // special cases and the snapping of PlaneBearing are not needed.
  std::snprintf(text, sizeof text, "%s: %d %s", "BEARING", int32_t(WrapAngle(std::atan2(dx, dz)) * 57.295826f), "degrees");
  Line(w, &y, 20, text, false);
  std::snprintf(text, sizeof text, "%s: %d %s", "ALTITUDE", int32_t(waypoint->y * 3.275f), "feet");
  Line(w, &y, 20, text, false);
  std::snprintf(text, sizeof text, "%s: %d mph", "SPEED", int32_t(waypoint->targetSpeed));
  Line(w, &y, 20, text, false);
  std::snprintf(text, sizeof text, "%s: %s", "TYPE", KindText(waypoint->action));
  Line(w, &y, 20, text, false);
  return w;
}

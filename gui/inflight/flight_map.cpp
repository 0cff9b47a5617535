// The tactical map of the in-flight menu: the map view (the editor's tiled
// map, made through a slot; without it the menu has no map), the icons of
// the aircraft and of the player's waypoints, the world-to-screen mapping
// and the re-centring on the remembered centre.
#include <cmath>
#include <cstdio>

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_services.h"
#include "gui/controls/zoom_view.h"
#include "gui/inflight/in_flight_menu.h"
#include "gui/toolkit/gui_driver.h"
#include "missions/waypoints/waypoints.h"

// Places world positions on the map view and keeps the icon windows over them. FlightMapPoint
// turns a world position into image pixels, and FlightMapWorldToScreen carries those through the
// view's visible rectangle to the screen. Icons go into one shared table, the live player first,
// then other aircraft, then waypoints, and keep the world position they were made with. A zoom or
// a move therefore needs just new rectangles, which FlightMapRecentre has computed as its last
// step.
InFlightMenuSlotsRecord InFlightMenuSlots;
FlightMapIconTableRecord FlightMapIconTable;

namespace {

int32_t Rounded(float v) {
  const int32_t t = int32_t(v);
  return (v - float(t) > 0.5f) ? t + 1 : t;
}

const char* AircraftBitmap(const SimEntity* a, bool player) {
  const bool allied = a->side == 1;
  if (player) return allied ? "AL_fgterhi.bmp" : "AX_fgterhi.bmp";
  const int32_t code = a->Subtype();
  // 0x100C and 0x100D lie between the two groups and get the fighter picture.
  const bool bomber = (code >= 0x1006 && code <= 0x100B) || code == 0x100E || code == 0x100F;
  if (bomber) return allied ? "AL_bmber.bmp" : "AX_bmber.bmp";
  return allied ? "AL_fgter.bmp" : "AX_fgter.bmp";
}

// The pilot has bailed out or died: the aircraft is not shown.
bool PilotLost(const SimEntity* e) {
  const auto* a = dynamic_cast<const AircraftEntity*>(e);
  // Without a controller the status is -1, which counts as not lost, so such an entity keeps its
  // icon.
  const int status = a && a->controller ? a->controller->PilotStatus() : -1;
  return status == 0 || status == 2;
}

AircraftEntity* PlayerAircraft() {
  auto* a = dynamic_cast<AircraftEntity*>(PlayerEntity);
  return a && a->IsAlive() ? a : nullptr;
}

}  // namespace

GUIZoomView* InFlightCreateMapView(GUIWindow* parent, const gdi::Rect& rect) {
  return InFlightMenuSlots.createMapView ? InFlightMenuSlots.createMapView(parent, rect, 0x10000, 0) : nullptr;
}

// World z grows to the north while image rows grow downwards, hence the 1 minus: z = 38038 is a
// quarter of the depth and lands at 0.75 of the image height.
void FlightMapPoint(const GUIZoomView* view, const float* p, float* x, float* y) {
  *x = p[0] / FlightMapWorldWidth * float(view->imageWidth);
  *y = (1.0f - p[2] / FlightMapWorldDepth) * float(view->imageHeight);
}

// Returns 0 and leaves `out` alone when there is no live view. A view 800 wide that shows image
// columns 100 to 500 puts image x 300 at (300 - 100) * 800 / 400 = 400, plus the view's left edge.
int32_t FlightMapWorldToScreen(const float* position, gdi::Point* out) {
  const GUIZoomView* view = InFlightMenuData.mapView;
  if (!view || !GUIIsLive(view)) return 0;
  float mx = 0, my = 0;
  FlightMapPoint(view, position, &mx, &my);
  const gdi::Rect& v = view->viewRect;
  const float w = float(v.right - v.left), h = float(v.bottom - v.top);
  const float sx = w != 0 ? (mx - float(v.left)) * float(view->rect.Width()) / w : 0;
  const float sy = h != 0 ? (my - float(v.top)) * float(view->rect.Height()) / h : 0;
  out->x = Rounded(sx) + view->rect.left;
  out->y = Rounded(sy) + view->rect.top;
  return 1;
}

// The last pixel is right - 1, so a span from 0 to 400 has its centre at 199.5.
void FlightMapViewCentre(const GUIZoomView* view, float* x, float* y, int32_t asFraction) {
  const gdi::Rect& v = view->viewRect;
  *x = float(v.left + v.right - 1) / 2.0f;
  *y = float(v.top + v.bottom - 1) / 2.0f;
  if (asFraction) {
    *x /= float(view->imageWidth ? view->imageWidth : 1);
    *y /= float(view->imageHeight ? view->imageHeight : 1);
  }
}

int32_t FlightMapIconAdd(const float* position, const char* bitmap, SimEntity* aircraft, int32_t waypointIndex) {
  GUIZoomView* view = InFlightMenuData.mapView;
  FlightMapIconTableRecord& t = FlightMapIconTable;
  if (!view || !GUIIsLive(view) || t.count >= FlightMapIconLimit) return 0;
  gdi::Point p{};
  FlightMapWorldToScreen(position, &p);
  // The icon is created with coordinates relative to the view, so the view's corner is taken off
  // again; MapIconsUpdateRects later works with screen coordinates.
  const int32_t x = p.x - view->rect.left, y = p.y - view->rect.top;
  GUIWindow* icon = GUICreateWindow(view, {x - 16, y - 16, x + 16, y + 16}, FlightMapIconProc, -1, GUISTYLE_TRANSPARENT,
                                    bitmap, 1);
  if (!icon) return 0;
  FlightMapIconRecord& r = t.icons[t.count++];
  // Reopening the menu resets just the count, so a slot can still hold an old record.
  r = {};
  r.icon = icon;
  for (int i = 0; i < 3; ++i) r.position[i] = position[i];
  if (aircraft) {
    r.entityId = aircraft->id;
    r.isAircraft = 1;
  } else {
    r.waypointIndex = waypointIndex;
  }
  return 1;
}

// A found point returns the index to ask for next, which is at least 1; -1 ends the caller's loop.
int32_t FlightMapNextWaypoint(float* position, int32_t index) {
  AircraftEntity* a = PlayerAircraft();
  if (!a || a->waypointSet < 0) return -1;
  const FlightWaypoint* w = FlightPoint(a->waypointSet, index);
  if (!w) return -1;
  position[0] = w->x;
  position[1] = w->y;
  position[2] = w->z;
  return index + 1;
}

void FlightMapAddAircraftIcons() {
  AircraftEntity* player = PlayerAircraft();
  // The player goes first so that his icon takes slot 0, which the menu activates and selects on
  // opening.
  if (player) FlightMapIconAdd(player->position, AircraftBitmap(player, true), player, -1);
  if (EntityRegistryLive())
    for (SimEntity* e = FirstAircraft(); e; e = NextAircraft())
      if (e != PlayerEntity && !PilotLost(e)) FlightMapIconAdd(e->position, AircraftBitmap(e, false), e, -1);
  float p[3];
  for (int32_t i = 0, next = 0; (next = FlightMapNextWaypoint(p, i)) > 0; i = next) {
    char name[32];
    // The letter repeats after 26 points (index 26 is A again), and the "hi" picture marks the
    // player's current waypoint.
    const bool current = player && player->currentWaypoint == i;
    std::snprintf(name, sizeof name, "ALwp_%c%s.bmp", char('A' + (i % 26)), current ? "hi" : "");
    FlightMapIconAdd(p, name, nullptr, i);
  }
}

void MapIconsUpdateRects() {
  for (int32_t i = 0; i < FlightMapIconTable.count; ++i) {
    FlightMapIconRecord& r = FlightMapIconTable.icons[i];
    // ReturnToSim blanks the records but leaves the count, so an empty record ends the walk.
    if (!r.icon) break;
    gdi::Point p{};
    if (!GUIIsLive(r.icon) || !FlightMapWorldToScreen(r.position, &p)) continue;
    const gdi::Rect square{p.x - 16, p.y - 16, p.x + 16, p.y + 16};
    GUISetWindowRect(r.icon, &square);
  }
}

void FlightMapRecentre() {
  GUIZoomView* view = InFlightMenuData.mapView;
  if (!view || !GUIIsLive(view)) return;
  float x = 0, y = 0;
  FlightMapViewCentre(view, &x, &y, 0);
  // The shift is cut to whole pixels: a centre of 500 against a middle of 199.5 moves the view by
  // 300, and a difference below one pixel does not move it.
  const int32_t dx = int32_t(InFlightMenuData.centre[0] - x), dy = int32_t(InFlightMenuData.centre[1] - y);
  if (dx || dy) {
    // Both edges move by the same amount, which keeps the visible size and with it the zoom.
    view->viewRect.left += dx;
    view->viewRect.right += dx;
    view->viewRect.top += dy;
    view->viewRect.bottom += dy;
    view->UpdateView();
  }
  // Runs even without a shift, because a zoom may have changed the scale under the icons.
  MapIconsUpdateRects();
}

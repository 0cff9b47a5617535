// The in-flight menu: a tactical map of the theatre with the aircraft and
// the player's waypoints, a data window with the numbers of the selected
// aircraft or waypoint, and a menu bar with zoom, the briefing, the option
// screens and the exits; and the exit confirmation, opened from the menu or
// by the quit command. Both are GUI screens opened in flight and drawn over
// the 3D picture.
#pragma once
#include <cstdint>

#include "gui/toolkit/gui_window.h"

class GUIZoomView;
class SimEntity;
struct FlightWaypoint;

// What the menu needs of the layers above the front end; the spine fills
// these. Without a map view maker the menu has no map (and no icons).
struct InFlightMenuSlotsRecord {
  // The tiled map view of the theatre (24 tiles, 6 per row) in `parent`.
  GUIZoomView* (*createMapView)(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style) = nullptr;
  void (*showMissionBriefing)() = nullptr;
  // Leaves the program after this frame (the quit mode).
  void (*quitProgram)() = nullptr;
  // 1 when the program was started straight into a mission or a network game.
  int (*startedFromCommandLine)() = nullptr;
};
extern InFlightMenuSlotsRecord InFlightMenuSlots;

// The theatre: world x 0..236236 m west to east, z 0..152152 m south to north.
constexpr float FlightMapWorldWidth = 236236.0f, FlightMapWorldDepth = 152152.0f;
constexpr int32_t FlightMapIconLimit = 200;

struct FlightMapIconRecord {
  GUIWindow* icon = nullptr;
  float position[3] = {0, 0, 0};
  uint32_t entityId = 0xFFFFFFFFu;
  int32_t waypointIndex = -1;
  int32_t isAircraft = 0;
};
struct FlightMapIconTableRecord {
  FlightMapIconRecord icons[FlightMapIconLimit];
  int32_t count = 0;
};
extern FlightMapIconTableRecord FlightMapIconTable;

struct InFlightMenuDataRecord {
  GUIWindow* menuBar = nullptr;
  GUIZoomView* mapView = nullptr;
  GUIWindow* dataWindow = nullptr;
  int32_t selectedIcon = -1;
  float centre[2] = {0, 0};  // map units
};
extern InFlightMenuDataRecord InFlightMenuData;
// 0: the confirmation answers "quit to museum", 1: "exit to windows".
extern int32_t ExitConfirmFromMenu;
// 1 while the confirmation was opened by the quit command.
extern int32_t ExitConfirmFromKey;

// Fills the screen driver's slot that ends the flight when an in-flight
// screen closes after a YES.
void InstallInFlightMenu();

// Open the screens over the flight (the caller pushes the screen mode for
// the menu; the confirmation runs over the paused flight).
void OpenInFlightMenu();
void OpenExitConfirm();

int32_t InFlightMenuProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t ExitConfirmProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b);
GUIWindow* ExitConfirmCreateDialog(GUIWindow* parent);
int32_t ExitConfirmDialogProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b);

void FlightMapAddAircraftIcons();
void MapIconsUpdateRects();
// The position of point `index` of the player's set: index + 1, or -1.
int32_t FlightMapNextWaypoint(float* position, int32_t index);
int32_t FlightMapIconAdd(const float* position, const char* bitmap, SimEntity* aircraft, int32_t waypointIndex);
int32_t FlightMapWorldToScreen(const float* position, gdi::Point* out);
void FlightMapViewCentre(const GUIZoomView* view, float* x, float* y, int32_t asFraction);
// The world position's map point (image pixels of the view).
void FlightMapPoint(const GUIZoomView* view, const float* position, float* x, float* y);
int32_t FlightMapIconProc(GUIWindow* icon, uint32_t msg, uintptr_t a, uintptr_t b);
void FlightMapRecentre();

GUIWindow* PlaneDataWindowCreate(GUIWindow* view, SimEntity* aircraft);
GUIWindow* WaypointDataWindowCreate(GUIWindow* view, const FlightWaypoint* waypoint, int32_t index);
void InFlightDataItemUpdate();

// The numbers of the data windows.
int32_t PlaneBearing(float dx, float dz);
// "DISTANCE: 1.2 miles" or "DISTANCE: 4224 feet" for a distance in miles.
void DistanceText(float miles, char* out, int size);

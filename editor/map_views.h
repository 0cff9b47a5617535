// The maps of the mission editor and of the in-flight menu, all zoom views:
// the large map (routes of the selection, zoom, scroll and centring keys),
// the small overview map (a red frame round the part the large map shows;
// a click moves it), and the tiled map drawn through GX in flight. Also
// the conversion between world positions and large-map pixels and the map
// icon windows, which keep themselves centred on a map point.
//
// The world spans 0 <= x <= 236236 (east) and 0 <= z <= 152152 (north);
// the large map's image spans the whole world, north at the top.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/controls/zoom_view.h"

class GUICdib;

constexpr float WorldWidth = 236236.0f;
constexpr float WorldDepth = 152152.0f;

// Messages of the maps and their icons.
enum : uint32_t {
  GUIMSG_VIEWCHANGED = 52,     // a = the view that moved or zoomed
  EDMSG_SELECT = 0x2000,       // a = icon window (b 0) or object (b its kind)
  EDMSG_DRAGSTART = 0xB000,    // a = icon window
  MAPICON_SHOWN = 0x4500,      // a = shown flag
  MAPICON_HIDE = 0x4501,
  MAPICON_SHOW = 0x4502,
  MAPICON_SETDRAGGABLE = 0xFFEC,
  MAPICON_ISDRAGGABLE = 0xFFED,
  MAPICON_SETMOVABLE = 0xFFEE,
};

// The large map's view centre (image pixels) and zoom, kept in the mission
// file as ".ZoomInfo".
struct MapZoomInfoRecord {
  int32_t valid;
  float centerX, centerY;
  int32_t zoom;
};
extern MapZoomInfoRecord MapZoomInfo;

class LargeMapView : public GUIZoomView {
 public:
  using GUIZoomView::GUIZoomView;
  int32_t HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) override;
  // Centres the view on a screen point inside the window.
  void CenterOn(int32_t mx, int32_t my);
};

class SmallMapView : public GUIZoomView {
 public:
  using GUIZoomView::GUIZoomView;
  int32_t HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) override;
};

class TiledMapView : public GUIZoomView {
 public:
  TiledMapView(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style);
  ~TiledMapView() override;
  int32_t HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) override;

  std::vector<GUICdib*> tiles;
  int32_t columns = 1;
};

// The maps of the editor screen (null while it is closed).
extern LargeMapView* EditorLargeMap;
extern SmallMapView* EditorSmallMap;

// What the maps ask of the editor screen: whether a placement waits for a
// click, whether a click on empty map centres it, the route to draw, and
// that the selection is dropped. Filled by the editor screen.
struct MapViewServicesRecord {
  int (*placementArmed)() = nullptr;
  int (*autoCenter)() = nullptr;
  // The points of the route to draw (at most 21), its GDI colour; the count.
  int (*selectedRoute)(float points[][3], int capacity, gdi::COLORREF* colour) = nullptr;
  void (*clearSelection)() = nullptr;
  // The in-flight menu places its icons again after the tiled map moved.
  void (*tiledMapMoved)(TiledMapView* map) = nullptr;
};
extern MapViewServicesRecord MapViewServices;

// World x and z to large-map client pixels: 1, or 0 without a large map.
int WorldToMapPoint(const float position[3], gdi::Point* out);
// Large-map client pixels to world x and z (y untouched); nothing without
// a large map.
void MapPointToWorld(const gdi::Point& point, float position[3]);
// Keeps the two maps and every icon in step with `source` (the large or the
// small map, or null) and writes the zoom record.
void MapViewsSync(GUIWindow* source);
// Shows the large map at a stored zoom level (absolute) with its view
// centred on a stored centre (image pixels), then syncs the small map and
// the record kept with the mission.
void ApplyMapZoomInfo(float centerX, float centerY, int32_t level);

LargeMapView* LargeMapViewCreate(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style,
                                 const char* skin);
SmallMapView* SmallMapViewCreate(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style,
                                 const char* skin);
// A map of `count` tile bitmaps in rows of `columns` (tiles that cannot be
// had are left out); the in-flight menu makes one of 24 tiles in rows of 6.
TiledMapView* TiledMapViewCreate(GUIWindow* parent, const gdi::Rect& rect, const char* const* names, int count,
                                 int columns, int32_t id, uint32_t style);

// The state of a map icon window (user slot 0).
struct MapIconRecord {
  int32_t mapX, mapY;
  int32_t grabX, grabY;
  int32_t dragging;
  int32_t movable;
  int32_t draggable;
};
int32_t MapIconProc(GUIWindow* icon, uint32_t msg, uintptr_t a, uintptr_t b);

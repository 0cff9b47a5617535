/*
 * Gives the in-flight menu a function that builds its map from the tile bitmaps below, and has the
 * menu's icons placed again after a scroll.
 */
#include "editor/in_flight_map.h"

#include "editor/map_views.h"
#include "gui/inflight/in_flight_menu.h"

namespace {

// Rows 0..3 of 6 tiles each, north row first.
constexpr const char* kTiles[24] = {
    "MapTile00.bmp", "MapTile01.bmp", "MapTile02.bmp", "MapTile03.bmp", "MapTile04.bmp", "MapTile05.bmp",
    "MapTile10.bmp", "MapTile11.bmp", "MapTile12.bmp", "MapTile13.bmp", "MapTile14.bmp", "MapTile15.bmp",
    "MapTile20.bmp", "MapTile21.bmp", "MapTile22.bmp", "MapTile23.bmp", "MapTile24.bmp", "MapTile25.bmp",
    "MapTile30.bmp", "MapTile31.bmp", "MapTile32.bmp", "MapTile33.bmp", "MapTile34.bmp", "MapTile35.bmp"};

GUIZoomView* CreateFlightMap(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style) {
  // The 24 names in 6 columns make 4 rows; these numbers must change together with kTiles.
  return TiledMapViewCreate(parent, rect, kTiles, 24, 6, id, style);
}

}  // namespace

void InstallInFlightMap() {
  InFlightMenuSlots.createMapView = CreateFlightMap;
  // Called after a key scroll that really changed the view.
  MapViewServices.tiledMapMoved = [](TiledMapView*) { MapIconsUpdateRects(); };
}

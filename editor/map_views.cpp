/*
 * Shows the theatre in a large, a small and a tiled map view, and turns world positions into map
 * pixels and back. The small map's viewRect is a frame around what the large map shows, and
 * MapViewsSync keeps the two together: the map that changed is the source, the other follows, then
 * the icons are placed again and the zoom record is stored for the mission. The tiled map stands
 * apart and reports its scrolling through a callback. MapIconProc runs the icon windows, whose
 * state hangs in a user slot. The MapViewServices callbacks are optional and tested before use.
 */
#include "editor/map_views.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/input/mouse.h"
#include "editor/map_icons.h"
#include "gui/controls/hotspot_button.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "missions/files/mission_records.h"

static MapIconRecord* MapIconRecordOf(const GUIWindow* icon);

MapZoomInfoRecord MapZoomInfo = {0, 0.0f, 0.0f, 0};
LargeMapView* EditorLargeMap = nullptr;
SmallMapView* EditorSmallMap = nullptr;
MapViewServicesRecord MapViewServices;

namespace {

constexpr uint32_t KeyModsCtrlAlt = 0x3C00;
constexpr int32_t MaxRoutePoints = 21;

// Rounds to the nearest pixel with halves going down; a negative value is
// only truncated.
int32_t RoundMapPixel(float v) {
  const int32_t t = static_cast<int32_t>(v);
  // 2.5 gives 2, 2.6 gives 3 and -1.7 gives -1.
  return v - static_cast<float>(t) > 0.5f ? t + 1 : t;
}

// right is one past the last pixel, hence the - 1: a view from 400 to 1200 has its centre at
// 799.5.
float CentreX(const gdi::Rect& r) { return static_cast<float>(r.left + r.right - 1) * 0.5f; }
float CentreY(const gdi::Rect& r) { return static_cast<float>(r.top + r.bottom - 1) * 0.5f; }

// Shifts without regard to the image's edges; each caller runs UpdateView afterwards.
void OffsetView(GUIZoomView* view, int32_t dx, int32_t dy) {
  view->viewRect.left += dx;
  view->viewRect.right += dx;
  view->viewRect.top += dy;
  view->viewRect.bottom += dy;
}

void TellParent(GUIWindow* view) {
  GUINotifyParent(view, GUIMSG_VIEWCHANGED, reinterpret_cast<uintptr_t>(view), 0);
}

// Compares in screen coordinates, with right and bottom outside. mx and my are filled in even when
// the result is false.
bool MouseInside(const GUIWindow* w, int* mx, int* my) {
  int x = 0, y = 0;
  if (GUIDriverServices.mousePosition) GUIDriverServices.mousePosition(&x, &y);
  *mx = x;
  *my = y;
  return x >= w->rect.left && x < w->rect.right && y >= w->rect.top && y < w->rect.bottom;
}

void DrawRoute(LargeMapView* map) {
  if (!MapViewServices.selectedRoute) return;
  float points[MaxRoutePoints][3];
  gdi::COLORREF colour = 0;
  // The service must not return more points than the limit it is given, since n indexes both
  // arrays here.
  const int n = MapViewServices.selectedRoute(points, MaxRoutePoints, &colour);
  if (n <= 0) return;
  gdi::Point line[MaxRoutePoints];
  for (int i = 0; i < n; ++i) WorldToMapPoint(points[i], &line[i]);
  gdi::DC* dc = map->BeginPaint(1);
  if (!dc) return;
  const gdi::Pen pen{colour, 2};
  map->DrawPolyline(dc, line, n, &pen);
  map->EndPaint(dc);
}

}  // namespace

// Goes from world to image pixel, takes off the view's corner and scales to the window. z grows up
// the map while y grows down, hence the 1 - z. Halfway across the world on a 1600 wide image is
// pixel 800; with a view from 400 to 1200 shown 400 wide, that is x 200. A point outside the view
// still returns 1, with coordinates outside the window. A 0 leaves out untouched.
int WorldToMapPoint(const float p[3], gdi::Point* out) {
  LargeMapView* m = EditorLargeMap;
  if (!m || !GUIIsLive(m) || !out) return 0;
  gdi::Rect c{};
  GUIGetClientRect(m, &c);
  const gdi::Rect& v = m->viewRect;
  if (v.Width() <= 0 || v.Height() <= 0) return 0;
  const float fx = (p[0] / WorldWidth * static_cast<float>(m->imageWidth) - static_cast<float>(v.left)) *
                   static_cast<float>(c.Width()) / static_cast<float>(v.Width());
  const float fy = ((1.0f - p[2] / WorldDepth) * static_cast<float>(m->imageHeight) - static_cast<float>(v.top)) *
                   static_cast<float>(c.Height()) / static_cast<float>(v.Height());
  out->x = RoundMapPixel(fx);
  out->y = RoundMapPixel(fy);
  return 1;
}

// The inverse of WorldToMapPoint: x 200 in a window 400 wide, with a view from 400 to 1200, is
// image pixel 800. Sets p[0] and p[2] and leaves the height to the caller. Without a usable map p
// stays as it was, so callers give it a value first.
void MapPointToWorld(const gdi::Point& pt, float p[3]) {
  LargeMapView* m = EditorLargeMap;
  if (!m || !GUIIsLive(m) || m->imageWidth <= 0 || m->imageHeight <= 0) return;
  gdi::Rect c{};
  GUIGetClientRect(m, &c);
  if (c.Width() <= 0 || c.Height() <= 0) return;
  const gdi::Rect& v = m->viewRect;
  p[0] = (static_cast<float>(v.left) +
          static_cast<float>(pt.x) / static_cast<float>(c.Width()) * static_cast<float>(v.Width())) *
         WorldWidth / static_cast<float>(m->imageWidth);
  p[2] = (static_cast<float>(m->imageHeight) -
          (static_cast<float>(v.top) +
           static_cast<float>(pt.y) / static_cast<float>(c.Height()) * static_cast<float>(v.Height()))) *
         WorldDepth / static_cast<float>(m->imageHeight);
}

// With a source that is neither map, no view moves, but the icons and the zoom record are still
// refreshed. Unless both maps are live, nothing happens at all.
void MapViewsSync(GUIWindow* source) {
  LargeMapView* large = EditorLargeMap;
  SmallMapView* small = EditorSmallMap;
  if (!GUIIsLive(large) || !GUIIsLive(small)) return;
  if (small->imageWidth > 0 && small->imageHeight > 0 && large->imageWidth > 0 && large->imageHeight > 0) {
    const float rx = static_cast<float>(large->imageWidth) / static_cast<float>(small->imageWidth);
    const float ry = static_cast<float>(large->imageHeight) / static_cast<float>(small->imageHeight);
    if (source == large) {
      const gdi::Rect& v = large->viewRect;
      // With images 1600 and 200 wide the ratio is 8, so a large view from 400 to 1200 becomes a
      // frame from 50 to 150.
      const gdi::Rect frame{static_cast<int32_t>(static_cast<float>(v.left) / rx),
                            static_cast<int32_t>(static_cast<float>(v.top) / ry),
                            static_cast<int32_t>(static_cast<float>(v.right) / rx),
                            static_cast<int32_t>(static_cast<float>(v.bottom) / ry)};
      const gdi::Rect& f = small->viewRect;
      if (frame.left != f.left || frame.top != f.top || frame.right != f.right || frame.bottom != f.bottom) {
        small->viewRect = frame;
        small->UpdateView();
      }
    } else if (source == small) {
      // The large view keeps its size; its centre moves to the frame's centre scaled up, in whole
      // pixels.
      const float wx = CentreX(small->viewRect) * rx, wy = CentreY(small->viewRect) * ry;
      const float cx = CentreX(large->viewRect), cy = CentreY(large->viewRect);
      if (wx != cx || wy != cy) {
        OffsetView(large, static_cast<int32_t>(wx - cx), static_cast<int32_t>(wy - cy));
        large->UpdateView();
      }
    }
  }
  // Comes after both branches, because the icons are placed by the large map's final view.
  MapPlaceAllIcons();
  MapZoomInfo = {1, CentreX(large->viewRect), CentreY(large->viewRect), large->zoom};
  // The mission writer keeps the record with the mission.
  MissionHeader.zoomPresent = 1;
  MissionHeader.zoomCenterX = MapZoomInfo.centerX;
  MissionHeader.zoomCenterY = MapZoomInfo.centerY;
  MissionHeader.zoomLevel = MapZoomInfo.zoom;
  large->Invalidate(nullptr);
}

void ApplyMapZoomInfo(float centerX, float centerY, int32_t level) {
  LargeMapView* large = EditorLargeMap;
  if (!GUIIsLive(large)) return;
  // Set before the centre, because the shift below is measured from the view that the new zoom
  // leaves.
  large->SetZoom(level, 0);
  // A centre off the image (or not a number) from a damaged file is taken
  // to the image's edge; the view then stays inside the image.
  const auto inside = [](float v, int32_t size) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, static_cast<float>(size)) : 0.0f;
  };
  const float dx = inside(centerX, large->imageWidth) - CentreX(large->viewRect);
  const float dy = inside(centerY, large->imageHeight) - CentreY(large->viewRect);
  if (dx != 0 || dy != 0) OffsetView(large, static_cast<int32_t>(dx), static_cast<int32_t>(dy));
  large->UpdateView();
  // Carries the result to the small map and the icons, and stores the centre really reached, which
  // can differ from the one asked for.
  MapViewsSync(large);
}

// ---- the large map -------------------------------------------------------------------

LargeMapView* LargeMapViewCreate(GUIWindow* parent, const gdi::Rect& r, int32_t id, uint32_t style, const char* skin) {
  auto* map = new LargeMapView(parent, r, id, style | GUIZOOM_BUFFER | GUIZOOM_FIT, skin);
  // The bars above and below the map where the fitted image leaves room.
  gdi::Rect top{map->frameRect.left, map->frameRect.top, map->frameRect.right, map->rect.top};
  gdi::Rect bottom{map->frameRect.left, map->rect.bottom, map->frameRect.right, map->frameRect.bottom};
  if (parent) {
    // The bars are created in the parent's client coordinates, while frameRect and rect are in
    // screen coordinates.
    GUIScreenToClientRect(parent, &top);
    GUIScreenToClientRect(parent, &bottom);
  }
  for (auto [bar, name] : {std::pair{top, "MapTop.bmp"}, std::pair{bottom, "MapBtm.bmp"}}) {
    // Where the map reaches the edge of its frame the bar has no height and is left out.
    if (bar.Height() <= 0) continue;
    if (GUIWindow* w = GUICreateWindow(parent, bar, nullptr, -1, GUISTYLE_FLOATING, name, 1))
      w->SetState(GUISTATE_DISABLED, 1);
  }
  map->Activate();
  map->SetZoom(3, 0);
  return map;
}

// Moves the view so that the map spot under a screen point becomes its centre. With the window at
// x 100 and 400 wide, and a view from 400 to 1200, screen x 200 is image x 600. The small map is
// not told; that is left to the caller.
void LargeMapView::CenterOn(int32_t mx, int32_t my) {
  const gdi::Rect& v = viewRect;
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  const float nx = static_cast<float>(v.left) +
                   static_cast<float>(mx - rect.left) * static_cast<float>(v.Width()) / static_cast<float>(rect.Width());
  const float ny = static_cast<float>(v.top) + static_cast<float>(my - rect.top) * static_cast<float>(v.Height()) /
                                                   static_cast<float>(rect.Height());
  const float ox = CentreX(v), oy = CentreY(v);
  if (nx == ox && ny == oy) return;
  OffsetView(this, static_cast<int32_t>(nx - ox), static_cast<int32_t>(ny - oy));
  UpdateView();
}

int32_t LargeMapView::HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) {
  switch (msg) {
    case GUIMSG_PAINT: {
      // The base class paints first, so that the route lies on top of the map.
      const int32_t r = GUIZoomView::HandleMessage(msg, a, b);
      DrawRoute(this);
      return r;
    }
    case GUIMSG_LBUTTONDOWN: {
      // While a placement is armed the click belongs to the parent, through its proc if it has
      // one, and the selection and marks stay as they are.
      if (MapViewServices.placementArmed && MapViewServices.placementArmed()) {
        if (!GUIIsLive(parent)) return 0;
        return parent->proc ? parent->proc(parent, msg, a, b) : parent->HandleMessage(msg, a, b);
      }
      if (MapViewServices.clearSelection) MapViewServices.clearSelection();
      MapClearWaypointMarks();
      MapClearIconMarks();
      int mx = 0, my = 0;
      // Without auto-centring, or with the mouse outside, the click does no more than deselect.
      if (MapViewServices.autoCenter && MapViewServices.autoCenter() && MouseInside(this, &mx, &my)) {
        CenterOn(mx, my);
        MapViewsSync(this);
      }
      return 1;
    }
    case GUIMSG_KEYDOWN: {
      // With these modifiers the key is refused with 0. Other keys return 1 even when they do
      // nothing, but then the parent is not told.
      if (b & KeyModsCtrlAlt) return 0;
      bool changed = true;
      switch (a) {
        case 12:
        case 74:
          SetZoom(-1, 1);
          break;
        case 13:
        case 78:
          SetZoom(1, 1);
          break;
        case 49: {
          int mx = 0, my = 0;
          changed = MouseInside(this, &mx, &my);
          if (changed) {
            CenterOn(mx, my);
            // The mouse follows to the window's centre.
            SetMousePosition((rect.left + rect.right - 1) / 2, (rect.top + rect.bottom - 1) / 2, 0);
          }
          break;
        }
        // The steps are image pixels, so the smaller the view, the further the map moves on
        // screen.
        case 200:
          OffsetView(this, 0, -10);
          UpdateView();
          break;
        case 203:
          OffsetView(this, -10, 0);
          UpdateView();
          break;
        case 205:
          OffsetView(this, 10, 0);
          UpdateView();
          break;
        case 208:
          OffsetView(this, 0, 10);
          UpdateView();
          break;
        default:
          changed = false;
      }
      // Unlike the click, which calls MapViewsSync itself, a key leaves the follow-up to the
      // parent.
      if (changed) TellParent(this);
      return 1;
    }
    default:
      return GUIZoomView::HandleMessage(msg, a, b);
  }
}

// ---- the small map -------------------------------------------------------------------

SmallMapView* SmallMapViewCreate(GUIWindow* parent, const gdi::Rect& r, int32_t id, uint32_t style, const char* skin) {
  auto* map = new SmallMapView(parent, r, id, style, skin);
  // The window takes the bitmap's size; its frame starts as the whole image.
  if (map->skin) {
    // One window pixel must equal one bitmap pixel, because painting and clicks use viewRect
    // without scaling.
    gdi::Rect sized{map->rect.left, map->rect.top, map->rect.left + map->skin->Width(),
                    map->rect.top + map->skin->Height()};
    GUISetWindowRect(map, &sized);
  }
  return map;
}

int32_t SmallMapView::HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) {
  switch (msg) {
    case GUIMSG_PAINT: {
      gdi::DC* dc = BeginPaint(0);
      if (!dc) return 1;
      if (skin) skin->BlitToDC(dc, rect.left, rect.top, rect.right, rect.bottom, nullptr, 0);
      // A copy, moved from bitmap to screen coordinates for drawing; the view itself must not
      // shift.
      gdi::Rect frame = viewRect;
      frame.left += rect.left;
      frame.right += rect.left;
      frame.top += rect.top;
      frame.bottom += rect.top;
      gdi::FrameRect(dc, frame, 0x0000FF);
      EndPaint(dc);
      return 1;
    }
    case GUIMSG_LBUTTONDOWN: {
      GUIControlSound(GUISOUND_MOUSEDOWN);
      SetCapture();
      const uint32_t held = GUISTATE_INSIDE | GUISTATE_LDOWN;
      if ((state & held) == held) {
        // The click becomes the frame's centre: with a frame from 50 to 150, a click at 120 is
        // 20.5 away, cut to 20, and the frame goes to 70 to 170.
        const float dx = static_cast<float>(static_cast<int32_t>(a)) - CentreX(viewRect);
        const float dy = static_cast<float>(static_cast<int32_t>(b)) - CentreY(viewRect);
        OffsetView(this, static_cast<int32_t>(dx), static_cast<int32_t>(dy));
        UpdateView();
        TellParent(this);
      }
      return 1;
    }
    case GUIMSG_LBUTTONUP:
      ReleaseCapture();
      // Goes straight to GUIWindow, past the zoom view's own handling.
      return GUIWindow::HandleMessage(msg, a, b);
    default:
      return GUIZoomView::HandleMessage(msg, a, b);
  }
}

// ---- the tiled map -------------------------------------------------------------------

TiledMapView::TiledMapView(GUIWindow* parent, const gdi::Rect& r, int32_t id, uint32_t style)
    : GUIZoomView(parent, r, id, style | GUISTYLE_NOACTIVATE, nullptr) {}

// Gives back the skins that TiledMapViewCreate acquired for this view, last one first.
TiledMapView::~TiledMapView() {
  for (auto it = tiles.rbegin(); it != tiles.rend(); ++it) GUIReleaseSkin(*it);
  tiles.clear();
}

TiledMapView* TiledMapViewCreate(GUIWindow* parent, const gdi::Rect& r, const char* const* names, int count,
                                 int columns, int32_t id, uint32_t style) {
  auto* map = new TiledMapView(parent, r, id, style);
  // At least 1, since the row test here and the painting divide by it.
  map->columns = columns > 0 ? columns : 1;
  const uint32_t flags = GUIInFlight ? (GUICDIB_SURFACE | GUICDIB_INFLIGHT) : GUICDIB_SURFACE;
  int32_t width = 0, height = 0, rowWidth = 0, rowHeight = 0;
  for (int i = 0; i < count; ++i) {
    // A null name, or a bitmap that cannot be acquired, adds neither a tile nor any size.
    if (GUICdib* tile = names && names[i] ? GUIAcquireSkin(names[i], flags) : nullptr) {
      map->tiles.push_back(tile);
      rowWidth += tile->Width();
      if (tile->Height() > rowHeight) rowHeight = tile->Height();
    }
    // A row ends at the last column or at the last name, so a short final row counts too. The
    // image is as wide as the widest row and as high as the tallest tiles of the rows together: 24
    // tiles of 256 by 256 in 6 columns give 1536 by 1024.
    if ((i + 1) % map->columns == 0 || i == count - 1) {
      if (rowWidth > width) width = rowWidth;
      height += rowHeight;
      rowWidth = rowHeight = 0;
    }
  }
  map->imageWidth = width;
  map->imageHeight = height;
  map->viewRect = {0, 0, width, height};
  return map;
}

int32_t TiledMapView::HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) {
  switch (msg) {
    case GUIMSG_PAINT3D: {
      if (!GUIInFlight) return GUIZoomView::HandleMessage(msg, a, b);
      if (imageWidth <= 0 || imageHeight <= 0 || tiles.empty()) return 1;
      const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
      const float r = static_cast<float>(rect.right), bt = static_cast<float>(rect.bottom);
      float W = r - l, H = bt - t;
      // Zoom 1 is scale 1, and each further level multiplies it by GUIZoomBase.
      const float s = std::pow(GUIZoomBase, static_cast<float>(zoom - 1));
      const float iw = static_cast<float>(imageWidth), ih = static_cast<float>(imageHeight);
      // Shrinks one side to the image's proportions: a 600 by 600 window with a 1536 by 1024 image
      // keeps W at 600 and takes H down to 400.
      if (W / H < iw / ih)
        H = W * ih / iw;
      else if (iw / ih < W / H)
        W = H * iw / ih;
      const float cx = static_cast<float>(viewRect.left + viewRect.right) * 0.5f;
      const float cy = static_cast<float>(viewRect.top + viewRect.bottom) * 0.5f;
      // Puts the view's centre on the window's centre. With the window from 0 to 600, scale 1 and
      // a view centred on 768, x0 is 300 - 768 * 600 / 1536 = 0.
      const float x0 = (l + r) * 0.5f - s * cx * W / iw;
      const float y0 = (t + bt) * 0.5f - s * cy * H / ih;
      // Counts full rows. Fewer tiles than columns gives 0, and the return then avoids a division
      // by zero.
      const int rows = static_cast<int>(tiles.size()) / columns;
      if (rows <= 0) return 1;
      // Tiles are drawn at one common size, whatever their bitmaps measure.
      const float tw = s * W / static_cast<float>(columns), th = s * H / static_cast<float>(rows);
      for (size_t i = 0; i < tiles.size(); ++i) {
        const float x = x0 + tw * static_cast<float>(static_cast<int>(i) % columns);
        const float y = y0 + th * static_cast<float>(static_cast<int>(i) / columns);
        const float quad[4] = {x, y, x + tw, y + th};
        tiles[i]->DrawQuad(quad, nullptr, 0);
      }
      return 1;
    }
    case GUIMSG_KEYDOWN: {
      if (b & KeyModsCtrlAlt) return GUIZoomView::HandleMessage(msg, a, b);
      int32_t dx = 0, dy = 0;
      switch (a) {
        case 72:
        case 200:
          dy = -10;
          break;
        case 75:
        case 203:
          dx = -10;
          break;
        case 77:
        case 205:
          dx = 10;
          break;
        case 80:
        case 208:
          dy = 10;
          break;
        default:
          return GUIZoomView::HandleMessage(msg, a, b);
      }
      // Compared after UpdateView, which may undo the shift; the icons need moving just when the
      // view really changed.
      const gdi::Rect before = viewRect;
      OffsetView(this, dx, dy);
      UpdateView();
      const bool moved = before.left != viewRect.left || before.top != viewRect.top ||
                         before.right != viewRect.right || before.bottom != viewRect.bottom;
      if (moved && MapViewServices.tiledMapMoved) MapViewServices.tiledMapMoved(this);
      // The key code is the result, non-zero for each code that gets this far.
      return static_cast<int32_t>(a);
    }
    default:
      return GUIZoomView::HandleMessage(msg, a, b);
  }
}

// ---- the icon windows ----------------------------------------------------------------

MapIconRecord* MapIconRecordOf(const GUIWindow* icon) {
  // Null for a window that is not live, and for one that has not had its first message.
  return GUIIsLive(icon) ? reinterpret_cast<MapIconRecord*>(icon->userSlots[0]) : nullptr;
}

// Runs an icon window, whose MapIconRecord it makes and frees. SETDATA stores the icon's centre,
// SETSKIN changes its bitmap, and both go on to SKINCHANGED, which fits the window to the two.
// With one of them still absent that step does nothing, so they can come in either order.
int32_t MapIconProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(w)) return 0;
  MapIconRecord* r = MapIconRecordOf(w);
  // The record is made on the first message (the creation note may come
  // late, posted).
  if (!r && msg != GUIMSG_DESTROY) {
    r = new MapIconRecord{0, 0, 0, 0, 0, 1, 1};
    w->userSlots[0] = reinterpret_cast<uintptr_t>(r);
  }
  switch (msg) {
    case GUIMSG_CREATED:
      return 0;
    case GUIMSG_DESTROY:
      w->SetSkin(nullptr);
      // The record goes with its window, and the cleared slot keeps a later lookup from finding
      // freed memory.
      delete r;
      w->userSlots[0] = 0;
      return 0;
    case GUIMSG_PAINT: {
      if (!w->skin) return 1;
      gdi::DC* dc = w->BeginPaint(0);
      if (!dc) return 1;
      w->skin->BlitToDC(dc, w->rect.left, w->rect.top, w->rect.right, w->rect.bottom, nullptr, 0);
      w->EndPaint(dc);
      return 1;
    }
    case GUIMSG_SETDATA:
      if (!r) return 0;
      // The cast brings back negative values, which icons left of or above the visible map have.
      r->mapX = static_cast<int32_t>(a);
      r->mapY = static_cast<int32_t>(b);
      return MapIconProc(w, GUIMSG_SKINCHANGED, 0, 0);
    case GUIMSG_SKINCHANGED: {
      if (!r || !w->skin) return 0;
      // Centre (100, 60) with a 16 by 16 bitmap gives 92 to 108 across and 52 to 68 down, in the
      // parent's coordinates until the conversion below.
      const int32_t hw = w->skin->Width() / 2, hh = w->skin->Height() / 2;
      gdi::Rect to{r->mapX - hw, r->mapY - hh, r->mapX + hw, r->mapY + hh};
      if (w->parent) GUIClientToScreenRect(w->parent, &to);
      if (to.left != w->rect.left || to.top != w->rect.top || to.right != w->rect.right || to.bottom != w->rect.bottom)
        GUISetWindowRect(w, &to);
      return 1;
    }
    case GUIMSG_SETSKIN:
      w->SetSkinByName(reinterpret_cast<const char*>(a), 1);
      // The new bitmap can have another size, so the window is centred again before it is redrawn.
      MapIconProc(w, GUIMSG_SKINCHANGED, 0, 0);
      w->Invalidate(nullptr);
      return 1;
    case GUIMSG_LBUTTONDOWN:
      // A movable icon starts a drag and notes where it was grabbed. Icons made by NewIcon are not
      // movable and report a selection to the parent.
      if (r && r->movable) {
        r->dragging = 1;
        r->grabX = static_cast<int32_t>(a);
        r->grabY = static_cast<int32_t>(b);
        w->SetCapture();
        return 1;
      }
      return GUINotifyParent(w, EDMSG_SELECT, reinterpret_cast<uintptr_t>(w), 0);
    case GUIMSG_MOUSEMOVE:
      if (r && r->dragging && r->movable) {
        gdi::Point p{static_cast<int32_t>(a), static_cast<int32_t>(b)};
        GUIClientToScreenPoint(w, &p);
        // Keeps the grabbed pixel under the mouse: grabbed at (3, 4) and now at screen (203, 104),
        // the corner goes to (200, 100). mapX and mapY keep the old centre, so a change of bitmap
        // puts the icon back there.
        const gdi::Rect to{p.x - r->grabX, p.y - r->grabY, p.x - r->grabX + w->rect.Width(),
                           p.y - r->grabY + w->rect.Height()};
        GUISetWindowRect(w, &to);
      }
      return 0;
    case GUIMSG_LBUTTONUP:
      if (r && r->dragging && r->movable) {
        w->ReleaseCapture();
        r->dragging = 0;
      }
      return 0;
    case GUIMSG_RBUTTONDOWN:
      // Sent whatever draggable says; this procedure just stores that flag and gives it back on
      // request.
      return GUINotifyParent(w, EDMSG_DRAGSTART, reinterpret_cast<uintptr_t>(w), 0);
    case MAPICON_SETDRAGGABLE:
      if (r) r->draggable = static_cast<int32_t>(a);
      return 1;
    case MAPICON_ISDRAGGABLE:
      return r ? r->draggable : 0;
    case MAPICON_SETMOVABLE:
      if (r) r->movable = static_cast<int32_t>(a);
      return 1;
    default:
      return 0;
  }
}

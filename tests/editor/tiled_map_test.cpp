// The tiled map of the in-flight menu: its image is the grid of the tiles
// that could be had and arrow keys move its view and tell the menu;
// the menu's drawing in flight is left to the menu's own tests.
#include <vector>

#include "gui/toolkit/gui_cdib.h"
#include "tests/editor/editor_fixture.h"

namespace {

using namespace editortest;

class TiledMap : public EditorScreen {
 protected:
  static inline int Moves = 0;
};

TEST_F(TiledMap, ItsImageIsTheGridOfTheTilesThatCouldBeHad) {
  for (int i = 0; i < 5; ++i) Solid("tile" + std::to_string(i) + ".bmp", 40, 30, 0x406080u + uint32_t(i) * 0x10u);
  MountResourceFolder(gametest::GameFolderPattern(skins_.string().c_str(), "tile*.bmp").c_str());
  OpenEditor();
  const char* names[6] = {"tile0.bmp", "tile1.bmp", "tile2.bmp", "tile3.bmp", "tile4.bmp", "missing.bmp"};
  TiledMapView* map = TiledMapViewCreate(GUIGetRootWindow(), gdi::Rect{100, 100, 300, 250}, names, 6, 3, 77, 0);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->tiles.size(), 5u);  // the missing one left out
  EXPECT_EQ(map->imageWidth, 120);   // three across
  EXPECT_EQ(map->imageHeight, 60);   // two rows
  EXPECT_EQ(map->viewRect.right, 120);
  // Arrow keys move the view (kept inside the image) and tell the menu.
  Moves = 0;
  MapViewServices.tiledMapMoved = [](TiledMapView*) { ++Moves; };
  map->SetZoom(3, 0);
  const gdi::Rect before = map->viewRect;
  EXPECT_EQ(map->HandleMessage(GUIMSG_KEYDOWN, 205, 0), 205);
  EXPECT_EQ(map->viewRect.left, before.left + 10);
  EXPECT_EQ(Moves, 1);
  EXPECT_EQ(map->HandleMessage(GUIMSG_KEYDOWN, 205, 0x400), 0);  // with Ctrl: not the map's
  EXPECT_EQ(Moves, 1);
  MapViewServices.tiledMapMoved = nullptr;
  map->Destroy(1);
}

}  // namespace

// The in-flight menu over a small world of our own: the player's icon at
// the centre of the map and the "hide data" item, Enter and Space toggling
// the data window, the zoom keys keeping the centre, the numbers of the
// data windows, the icon limit, and the answers of the exit confirmation.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/input/input_queue.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_services.h"
#include "editor/in_flight_map.h"
#include "editor/map_views.h"
#include "gui/controls/menus.h"
#include "gui/controls/zoom_view.h"
#include "gui/inflight/in_flight_menu.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_fonts.h"
#include "gx/GXFont.h"
#include "missions/session/session.h"
#include "missions/waypoints/waypoints.h"
#include "scene/commands/flight_commands.h"
#include "tests/gui/controls/button_skins.h"
#include "tests/scene/test_entity_types.h"

namespace {

using namespace ctltest;

// Exercises the in-flight menu in a made-up world of plain tiles, icons and skins, with no real
// game files. The fixture puts the player in the middle of the map; a test then adds aircraft and
// waypoints, opens the menu, and sends scan codes or window messages. Results are read from shared
// globals: InFlightMenuData for the windows and selection, FlightMapIconTable for the icons, and
// Calls for the program and flight exits. Because those globals outlive a test, SetUp and TearDown
// reset them around it.
EntityType P51 = TypeOf(0x1000, 0x1000);
EntityType B17 = TypeOf(0x1000, 0x1006);
// The exit hooks append their names here. Tests compare the whole vector, so a repeated or
// misplaced call fails as surely as a missing one.
std::vector<std::string> Calls;

// Builds on the controls fixture, adding an entity registry, a pool, fonts of fixed size, image
// files and a player. Tests add their aircraft and waypoints before OpenMenu, so that its first
// frame finds them.
class InFlightMenu : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    ASSERT_EQ(CreateEntityRegistry(), 1);
    Pools::SimNoFree = CreateMemoryPool(0);
    SetSettingsDefaults();
    // One glyph width and height make text layout independent of real font data. The push order
    // here (main, small, Spartan) is the index order TearDown restores from.
    for (GXFont* f : {&GUIGXFontMain, &GUIGXFontSmall, &GUIGXFontSpartan}) {
      saved_.push_back(*f);
      for (auto& g : f->glyphs) g.width = 8;
      f->spacing = 0;
      f->height = 12;
    }
    // Tiles of 100 pixels: a map of 600 x 400.
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 6; ++column)
        for (const char* twin : {"", "3d"})  // the skin and its texture for GX
          File(twin + ("MapTile" + std::to_string(row) + std::to_string(column)) + ".bmp",
               Bmp(100, 100, [](int, int) { return 0x305030u; }));
    // The "hi" names are the highlighted forms, used for the player's own aircraft and for the
    // current waypoint.
    for (const char* icon : {"AL_fgterhi", "AL_fgter", "AX_fgter", "AX_bmber", "ALwp_A", "ALwp_B", "ALwp_Bhi", "ALwp_C",
                             "ALwp_D", "ALwp_Ahi"})
      File(std::string(icon) + ".bmp", Bmp(32, 32, [](int, int) { return 0x00FFFFu; }));
    Skin("DataWindow", 48, 48, [](int, int) { return 0x204040u; }, FrameRegions(16));
    Skin("OptionDialog", 48, 48, [](int, int) { return 0x403020u; }, FrameRegions(16));
    Calls.clear();
    // Clear the slots before filling them: a reset after InstallInFlightMap or after the
    // quitProgram assignment would wipe what they set.
    InFlightMenuSlots = {};
    // The editor's tiled map, as the program's start-up installs it.
    InstallInFlightMap();
    InFlightMenuSlots.quitProgram = [] { Calls.push_back("quitProgram"); };
    FlightCommandHooks = {};
    FlightCommandHooks.leaveFlight = [] { Calls.push_back("leaveFlight"); };
    ResetFlightCommands();
    MissionSummary[0] = 0;
    TimeFactor = 1;
    // Registered ahead of the aircraft a test adds, the player takes icon 0, which the tests rely
    // on. Its x and z fall on the middle of the 600 x 400 map, pixel 300, 200.
    player_ = Aircraft(&P51, 118118, 1000, 76076, 1);
    PlayerEntity = player_;
  }
  void TearDown() override {
    // Close the GUI first, while the player, the waypoints and the menu's slots still exist.
    if (GUIIsOpen) GUIClose();
    PlayerEntity = nullptr;
    FreeFlightWaypoints();
    FreePool(Pools::SimNoFree);
    Pools::SimNoFree = nullptr;
    DestroyEntityRegistry();
    GUIGXFontMain = saved_[0];
    GUIGXFontSmall = saved_[1];
    GUIGXFontSpartan = saved_[2];
    InFlightMenuSlots = {};
    // This callback belongs to a different service table, so resetting InFlightMenuSlots does not
    // clear it.
    MapViewServices.tiledMapMoved = nullptr;
    FlightCommandHooks = {};
    InFlightMenuOpen = 0;
    Controls::TearDown();
  }
  AircraftEntity* Aircraft(EntityType* type, float x, float y, float z, int side) {
    auto* a = NewEntity<AircraftEntity>();
    a->type = type;
    a->position[0] = x, a->position[1] = y, a->position[2] = z;
    a->side = side;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this helper
    // returns a pointer.
    EXPECT_EQ(RegisterEntity(a, 0, int32_t(NewEntityId())), 1);
    return a;
  }
  // Stores the waypoint in set 0 and ties the player to that set. Index 0 shows as waypoint A, 1
  // as B and so on. The speed of 250 appears unconverted as "250 mph" in the data window.
  void Waypoint(int index, float x, float y, float z, int action) {
    FlightWaypoint* w = NewFlightWaypoint();
    ASSERT_NE(w, nullptr);
    w->x = x, w->y = y, w->z = z;
    w->action = action;
    w->targetSpeed = 250;
    ASSERT_TRUE(StoreFlightWaypoint(0, index, w));
    player_->waypointSet = 0;
  }
  void OpenMenu() {
    Mount();
    StartDisplay();
    OpenInFlightMenu();
    // The drawing log goes in after the menu is opened and before the first frame is drawn.
    GXLog::Install();
    Frame();
  }
  // Collects the child windows' texts in child order, skipping children without one, so entry 0 is
  // the data window's title line.
  static std::vector<std::string> Texts(GUIWindow* w) {
    std::vector<std::string> out;
    if (!w) return out;
    for (GUIWindow* c : w->children)
      if (c->text) out.push_back(c->text);
    return out;
  }
  // Reads the fourth item of submenu 256, whose text flips between "show data" and "hide data". A
  // missing bar, submenu or item gives an empty string, which fails the comparison instead of
  // crashing.
  static std::string DataItem() {
    auto* bar = dynamic_cast<GUIMenu*>(InFlightMenuData.menuBar);
    GUIMenu* sub = bar ? bar->FindSubMenu(256) : nullptr;
    if (!sub || sub->items.size() < 4 || !sub->items[3]->text) return "";
    return sub->items[3]->text;
  }
  // Whole-number halving can lose half a pixel, one reason the centring checks allow a difference
  // of 1.
  static gdi::Point IconCentre(int i) {
    const gdi::Rect& r = FlightMapIconTable.icons[i].icon->rect;
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static gdi::Point ViewCentre() {
    const gdi::Rect& r = InFlightMenuData.mapView->rect;
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The skin an icon asked for: the name its window was given.
  static std::string IconSkin(int i) {
    const GUICdib* skin = FlightMapIconTable.icons[i].icon ? FlightMapIconTable.icons[i].icon->skin : nullptr;
    return skin ? skin->name : "";
  }
  AircraftEntity* player_ = nullptr;
  std::vector<GXFont> saved_;
};

TEST_F(InFlightMenu, OpensCentredOnThePlayerWithItsDataShown) {
  Aircraft(&B17, 20000, 3000, 20000, 2);
  Waypoint(0, 100000, 1000, 80000, 1);
  Waypoint(1, 120000, 1000, 90000, 4);
  Waypoint(2, 125000, 1000, 95000, 0);
  Waypoint(3, 130000, 1000, 99000, 0);
  player_->currentWaypoint = 1;
  OpenMenu();
  EXPECT_EQ(InFlightMenuOpen, 1);
  ASSERT_NE(InFlightMenuData.mapView, nullptr);
  EXPECT_EQ(InFlightMenuData.mapView->zoom, 3);
  // Two aircraft and four waypoints, aircraft first: icons 0 and 1 are the planes, and icon 2 + n
  // is waypoint n. That is why icon 5 has waypointIndex 3.
  ASSERT_EQ(FlightMapIconTable.count, 6);
  const gdi::Point p = IconCentre(0), c = ViewCentre();
  EXPECT_LE(std::abs(p.x - c.x), 1);
  EXPECT_LE(std::abs(p.y - c.y), 1);
  EXPECT_EQ(InFlightMenuData.selectedIcon, 0);
  ASSERT_NE(InFlightMenuData.dataWindow, nullptr);
  EXPECT_EQ(Texts(InFlightMenuData.dataWindow)[0], "PLANE (PLAYER)");
  EXPECT_EQ(DataItem(), "hide data");
  // Skins by side, kind and the current waypoint.
  std::vector<std::string> skins;
  for (int i = 0; i < 6; ++i) skins.push_back(IconSkin(i));
  // Side 1 gives the AL prefix and side 2 gives AX; the P51 type maps to "fgter" and the B17 type
  // to "bmber". Waypoint B carries "hi" because currentWaypoint is 1.
  EXPECT_EQ(skins, (std::vector<std::string>{"AL_fgterhi.bmp", "AX_bmber.bmp", "ALwp_A.bmp", "ALwp_Bhi.bmp",
                                             "ALwp_C.bmp", "ALwp_D.bmp"}));
  EXPECT_EQ(FlightMapIconTable.icons[1].isAircraft, 1);
  EXPECT_EQ(FlightMapIconTable.icons[5].waypointIndex, 3);

  Key(28);  // Enter hides the data
  EXPECT_EQ(InFlightMenuData.dataWindow, nullptr);
  EXPECT_EQ(DataItem(), "show data");
  // Hiding the data keeps the selection, so Space can bring the window back without another click.
  Key(57);  // Space shows the selected icon's data again
  ASSERT_NE(InFlightMenuData.dataWindow, nullptr);
  EXPECT_EQ(DataItem(), "hide data");
}

TEST_F(InFlightMenu, ZoomKeysKeepThePlayerInTheMiddle) {
  OpenMenu();
  // The view's centre stays within a map pixel of the player's point.
  for (int key : {78, 78, 74, 74, 74}) {
    Key(key);
    float x = 0, y = 0;
    FlightMapViewCentre(InFlightMenuData.mapView, &x, &y, 0);
    EXPECT_NEAR(x, 300.0f, 1.0f) << key;
    EXPECT_NEAR(y, 200.0f, 1.0f) << key;
    const gdi::Point p = IconCentre(0), c = ViewCentre();
    // Looser than the check above because this one is in screen pixels: a map pixel of error
    // spreads over several of them when zoomed in.
    EXPECT_LE(std::abs(p.x - c.x), 8) << key;
    EXPECT_LE(std::abs(p.y - c.y), 8) << key;
  }
  // The menu opens at zoom 3; two steps in and three out leave it one step further out.
  EXPECT_EQ(InFlightMenuData.mapView->zoom, 2);
}

TEST_F(InFlightMenu, TheTiledMapsArrowKeysScrollItAndTheIconsFollow) {
  Waypoint(0, 125000, 1000, 70000, 1);
  OpenMenu();
  auto* map = dynamic_cast<TiledMapView*>(InFlightMenuData.mapView);
  ASSERT_NE(map, nullptr) << "the editor's tiled map";
  EXPECT_EQ(map->tiles.size(), 24u);
  EXPECT_EQ(map->imageWidth, 600);
  EXPECT_EQ(map->imageHeight, 400);
  // Copies taken before the key press, since scrolling moves the icon windows themselves.
  const gdi::Point before[2] = {IconCentre(0), IconCentre(1)};
  const int32_t left = map->viewRect.left;
  Key(205);  // right, through the GUI's input
  ASSERT_EQ(map->viewRect.left, left + 10);
  // Ten map pixels at zoom 3 (800 screen pixels over the view's width).
  const int32_t shift = 10 * map->rect.Width() / map->viewRect.Width();
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(IconCentre(i).x, before[i].x - shift, 1) << i;
    EXPECT_EQ(IconCentre(i).y, before[i].y) << i;
  }
}

// Where the frame drew each map tile: its quad's corners, by tile name.
struct TileQuads {
  // The replacement drawing functions capture nothing, so what they record must be static. A
  // texture push names the tile, and the vertex draw that follows files its corners under that
  // name.
  static inline std::string pending;
  static inline std::map<std::string, std::vector<float>> quads;
  static void Install() {
    quads.clear();
    GUIGXOps.pushTextureByName = [](const char* name, int, int) -> void* {
      pending = name;
      return nullptr;
    };
    GUIGXOps.drawVertexBuffer = [](int32_t, const void* v, int, const int16_t*, int) {
      const float* f = static_cast<const float*>(v);  // 8 floats a vertex, corners 0 and 2
      // With 8 floats a vertex, corner 2 starts at float 16. The fifth value kept, f[2], is corner
      // 0's depth.
      if (pending.find("MapTile") != std::string::npos) quads[pending] = {f[0], f[1], f[16], f[17], f[2]};
    };
  }
};

TEST_F(InFlightMenu, TheTilesAndTheIconsShareOneMapping) {
  OpenMenu();
  for (int key : {0, 78, 74, 74}) {  // at zoom 3, then 4, 3 and 2
    if (key) Key(key);
    // Replaces the log's texture and draw functions and empties the record, so the 24 quads
    // counted below come from the redraw at this zoom. Invalidating the root window makes the
    // frame draw the whole map again.
    TileQuads::Install();
    GUIInvalidateRect(GUIGetRootWindow(), nullptr);
    Frame();
    ASSERT_EQ(TileQuads::quads.size(), 24u) << key;
    // Each tile's north-west corner where it shows in the map: drawn where
    // an icon at that world point stands (a few pixels off at most, from
    // the view rectangle's whole pixels).
    const gdi::Rect& view = InFlightMenuData.mapView->rect;
    int inside = 0;
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 6; ++column) {
        // Indexing the map creates an empty entry for a missing name, so the size check below must
        // come before any corner is read.
        const std::vector<float>& q = TileQuads::quads["3dMapTile" + std::to_string(row) + std::to_string(column)];
        ASSERT_EQ(q.size(), 5u);
        // In front, as every overlay quad: a depth at the near plane would
        // put the map behind the flight's picture.
        EXPECT_EQ(q[4], 0.0f);
        // Tiles whose north-west corner lies outside the view are skipped; the count of those
        // inside keeps the test from passing with nothing compared.
        if (q[0] < view.left || q[0] >= view.right || q[1] < view.top || q[1] >= view.bottom) continue;
        ++inside;
        // World z grows northward while rows count southward, hence 1 - row / 4: row 0 starts at
        // the full depth, row 1 at three quarters of it.
        const float corner[3] = {FlightMapWorldWidth * column / 6, 0, FlightMapWorldDepth * (1 - row / 4.0f)};
        gdi::Point p{};
        ASSERT_EQ(FlightMapWorldToScreen(corner, &p), 1);
        EXPECT_NEAR(q[0], p.x, 3) << key << " tile " << row << column;
        EXPECT_NEAR(q[1], p.y, 3) << key << " tile " << row << column;
      }
    EXPECT_GT(inside, 0) << key;
  }
}

TEST_F(InFlightMenu, WithoutAMapTheMenuHasNoIconsAndTheZoomDoesNothing) {
  // Must follow SetUp, which installs the map, and precede OpenMenu. The player and a waypoint
  // exist, yet without a map neither gets an icon.
  InFlightMenuSlots.createMapView = nullptr;
  Waypoint(0, 125000, 1000, 70000, 1);
  OpenMenu();
  EXPECT_EQ(InFlightMenuData.mapView, nullptr);
  EXPECT_EQ(FlightMapIconTable.count, 0);
  EXPECT_EQ(GUIGetRootWindow()->children.size(), 1u) << "the menu bar alone";
  EXPECT_EQ(InFlightMenuData.dataWindow, nullptr);
  EXPECT_EQ(DataItem(), "show data");
  // The zoom and data keys must cope with a null map view and an empty icon table.
  Key(78);
  Key(28);
  EXPECT_TRUE(GUIIsOpen);
  EXPECT_EQ(InFlightMenuData.dataWindow, nullptr);
  gdi::Point p{};
  const float position[3] = {1000, 0, 1000};
  EXPECT_EQ(FlightMapWorldToScreen(position, &p), 0);
}

TEST_F(InFlightMenu, DataWindowNumbersFollowTheirFormulas) {
  // North of the player, 0.8 miles away in three dimensions.
  Waypoint(0, 118118, 1000, 76076 + 1288.05f, 4);
  // West of the player, on the ground plane 0.8 miles (4224 feet) away.
  Waypoint(1, 118118 - 4224.2f / 3.275f, 500, 76076, 2);
  // 100 units a second at about 2.237 mph each is 223.7, shown as 223. A yaw of 1 radian is 57.3
  // degrees, shown as 57.
  player_->velocity[2] = 100;  // 223 mph
  player_->yaw = 1.0f;  // 57.3 degrees
  OpenMenu();
  EXPECT_EQ(Texts(InFlightMenuData.dataWindow),
            (std::vector<std::string>{"PLANE (PLAYER)", "CALLSIGN: none", "SPEED: 223 mph", "ALTITUDE: 3281 feet",
                                      "HEADING: 57 degrees", "CURRENT WAYPOINT", "DISTANCE: 4224 feet",
                                      "BEARING: 0 degrees"}));
  // The distance ignores the 500 units of height difference; counting them would give about 4530
  // feet. Altitude here is 500 x 3.275 = 1637.5, shown as 1637, while the plane's window shows
  // 3281 for 1000, so the two windows do not share one conversion factor.
  GUIWindow* w = WaypointDataWindowCreate(InFlightMenuData.mapView, FlightPoint(0, 1), 1);
  EXPECT_EQ(Texts(w), (std::vector<std::string>{"WAYPOINT B", "DISTANCE: 4224 feet", "BEARING: 270 degrees",
                                                 "ALTITUDE: 1637 feet", "SPEED: 250 mph", "TYPE: Escort\n"}));
  // Arguments are the east and north offsets, and the result runs clockwise from north in whole
  // degrees. For -10, 0.1 the angle is about 270.6, which gives 270. Two zero offsets, which have
  // no direction, give 0.
  EXPECT_EQ(PlaneBearing(0, 10), 0);
  EXPECT_EQ(PlaneBearing(0, -10), 180);
  EXPECT_EQ(PlaneBearing(10, 0), 90);
  EXPECT_EQ(PlaneBearing(-10, 0.1f), 270);
  EXPECT_EQ(PlaneBearing(10, 10), 45);
  EXPECT_EQ(PlaneBearing(-10, -10), 225);
  EXPECT_EQ(PlaneBearing(0, 0), 0);
  char text[64];
  // The argument is in miles. 2.54 prints in miles with one decimal, whereas the distances of 0.8
  // miles above print in feet.
  DistanceText(2.54f, text, sizeof text);
  EXPECT_STREQ(text, "DISTANCE: 2.5 miles");
}

TEST_F(InFlightMenu, ARightClickShowsAWaypointWithoutMovingTheMap) {
  Waypoint(0, 90000, 1000, 60000, 5);
  OpenMenu();
  GUIWindow* icon = FlightMapIconTable.icons[1].icon;
  const gdi::Rect before = InFlightMenuData.mapView->viewRect;
  // A right click selects the icon and swaps the data window but leaves the view alone; the left
  // click further down also centres the map on the icon.
  GUISendMessage(icon, GUIMSG_RBUTTONDOWN, 0, 0);
  EXPECT_EQ(InFlightMenuData.mapView->viewRect.left, before.left);
  EXPECT_EQ(Texts(InFlightMenuData.dataWindow)[0], "WAYPOINT A");
  EXPECT_EQ(InFlightMenuData.selectedIcon, 1);
  GUISendMessage(icon, GUIMSG_LBUTTONDOWN, 0, 0);
  // Within a map pixel (about three screen pixels at zoom 3).
  const gdi::Point p = IconCentre(1), c = ViewCentre();
  EXPECT_LE(std::abs(p.x - c.x), 4);
  EXPECT_LE(std::abs(p.y - c.y), 4);
}

TEST_F(InFlightMenu, AircraftWhosePilotIsLostAreNotShown) {
  PilotController dead, bailedOut, flying;
  dead.pilotStatus = 2;
  bailedOut.pilotStatus = 0;
  // Pilot states 2 and 0 both hide an aircraft. The player, given no controller here, still has
  // its icon, so the count is 2 and the flying aircraft is icon 1.
  Aircraft(&P51, 1000, 1000, 1000, 2)->controller = &dead;
  Aircraft(&P51, 2000, 1000, 1000, 2)->controller = &bailedOut;
  AircraftEntity* shown = Aircraft(&P51, 3000, 1000, 1000, 2);
  shown->controller = &flying;
  OpenMenu();
  ASSERT_EQ(FlightMapIconTable.count, 2);
  EXPECT_EQ(FlightMapIconTable.icons[1].entityId, shown->id);
}

TEST_F(InFlightMenu, IconsAfterTheTwoHundredthAreLeftOut) {
  // With the player this makes 211 aircraft, more than the icon table takes; the surplus is
  // dropped and the count stops at the limit.
  for (int i = 0; i < 210; ++i) Aircraft(&P51, 1000.0f + i, 1000, 1000, 2);
  OpenMenu();
  EXPECT_EQ(FlightMapIconTable.count, FlightMapIconLimit);
}

TEST_F(InFlightMenu, ExitFromTheMenuAsksThenQuitsTheProgramOrTheFlight) {
  OpenMenu();
  GUIWindow* root = GUIGetRootWindow();
  // Item 771 asks about leaving the program and sets ExitConfirmFromMenu to 1; item 770 asks about
  // leaving the flight and sets it to 0. That flag decides what YES does.
  GUISendMessage(root, GUIMSG_MENUCOMMAND, 768, 771);
  EXPECT_EQ(ExitConfirmFromMenu, 1);
  ASSERT_FALSE(GUIModalStack.empty());
  Key(1);  // NO: the menu stays
  EXPECT_TRUE(GUIIsOpen);
  EXPECT_TRUE(Calls.empty());
  GUISendMessage(root, GUIMSG_MENUCOMMAND, 768, 771);
  Key(28);  // YES
  // YES has called quitProgram but not leaveFlight: ending the flight is left to the closing of
  // the GUI, which GUIQuitFlightOnClose marks.
  EXPECT_EQ(Calls, std::vector<std::string>{"quitProgram"});
  EXPECT_TRUE(GUIQuitFlightOnClose);

  GUISendMessage(root, GUIMSG_MENUCOMMAND, 768, 770);
  EXPECT_EQ(ExitConfirmFromMenu, 0);
  // The GUI is told that a screen mode is on top, and the menu's own handlers are installed,
  // before YES is pressed, so that this time the answer closes the GUI and the close reaches
  // leaveFlight.
  GUIDriverServices.topModeIsScreen = [] { return 1; };
  InstallInFlightMenu();
  Key(28);  // YES: the GUI closes and its close ends the flight
  EXPECT_FALSE(GUIIsOpen);
  EXPECT_EQ(InFlightMenuOpen, 0);
  EXPECT_EQ(Calls, (std::vector<std::string>{"quitProgram", "leaveFlight"}));
}

TEST_F(InFlightMenu, TheQuitCommandsConfirmationPausesAndAnswers) {
  Mount();
  StartDisplay();
  // Sets up by hand the state the quit command leaves: dialog flag up, game paused, then the
  // question, with no in-flight menu beneath it.
  FlightCommands.exitDialogOpen = 1;
  TogglePause();
  OpenExitConfirm();
  GXLog::Install();
  Frame();
  EXPECT_EQ(ExitConfirmFromKey, 1);
  EXPECT_FLOAT_EQ(TimeFactor, 0.0f);
  Key(1);  // NO: the flight goes on
  EXPECT_FALSE(GUIIsOpen);
  EXPECT_FLOAT_EQ(TimeFactor, 1.0f);
  EXPECT_EQ(FlightCommands.exitDialogOpen, 0);
  EXPECT_TRUE(Calls.empty());

  FlightCommands.exitDialogOpen = 1;
  // TogglePause flips the state, so this second round depends on NO having restored the time
  // factor to 1; from a paused game it would resume instead.
  TogglePause();
  OpenExitConfirm();
  Frame();
  Key(28);  // YES: the flight ends at once, once
  EXPECT_FALSE(GUIIsOpen);
  // A single entry shows that the answer and the closing GUI do not both end the flight.
  EXPECT_EQ(Calls, std::vector<std::string>{"leaveFlight"});
  EXPECT_EQ(ExitConfirmFromKey, 0);
}

}  // namespace

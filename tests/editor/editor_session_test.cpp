// Scripted editor sessions through the program's wiring: the screen opened
// in the GUI screen mode, menus chosen and the map clicked with mouse
// events, the objects and icons checked after each step.
#include <cmath>

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"
#include "missions/waypoints/waypoints.h"
#include "scene/world/terrain.h"
#include "tests/editor/editor_fixture.h"

namespace {

using namespace editortest;

constexpr int KeyEnter = 28, KeyEscape = 1, KeyD = 32, KeyW = 17, Ctrl = 0x400;

class EditorSession : public EditorScreen {
 protected:
  GroupEntity* PlaceFlight(int32_t menu, int32_t type, int x, int y) {
    Choose({MenuCreate, MenuCreateFlight, menu, type});
    EXPECT_EQ(EditorPlacementTool.active, 1);
    const int before = FlightIconCount;
    ClickMap(x, y);
    EXPECT_EQ(EditorPlacementTool.active, 0);
    return FlightIconCount > before ? FlightIconTable[FlightIconCount - 1].group : nullptr;
  }
  static const FlightInfo* Info(const GroupEntity* g) { return reinterpret_cast<const FlightInfo*>(g->groupInfo); }
  static const char* SkinOf(const GUIWindow* w) { return w && w->skin ? w->skin->name : ""; }
};

TEST_F(EditorSession, OpeningShowsEveryMenuAndHidesOnlyTheBridges) {
  OpenEditor();
  ASSERT_EQ(EditorMenuBar->items.size(), 7u);
  EXPECT_EQ(EditorMenuBar->items[0]->id, MenuFile);
  EXPECT_EQ(EditorMenuBar->items[6]->id, MenuExit);
  for (int32_t item : {ItemViewFlights, ItemViewDivisions, ItemViewWaypoints, ItemViewAirBases})
    EXPECT_EQ(EditorMenuItemChecked(MenuView, item), 1) << item;
  EXPECT_EQ(EditorMenuItemChecked(MenuView, ItemViewBridges), 0);
  EXPECT_EQ(EditorViewFilter[4], 0);
  // "autocenter" belongs to the network games only.
  EXPECT_EQ(EditorMenuItem(MenuView, ItemViewAutoCenter), nullptr);
  EXPECT_TRUE(EditorMenuItem(MenuAdd, ItemAddPlane)->state & GUISTATE_DISABLED);
  // The large map fills its place at the image's aspect, at zoom 3.
  EXPECT_EQ(EditorLargeMap->zoom, 3);
  EXPECT_EQ(EditorLargeMap->frameRect.bottom, 600);
}

TEST_F(EditorSession, TheBriefingsShowOnlyViewWorldAndExit) {
  GameType = 1;
  OpenEditor();
  ASSERT_EQ(EditorMenuBar->items.size(), 3u);
  EXPECT_EQ(EditorMenuBar->items[0]->id, MenuView);
  EXPECT_EQ(EditorMenuBar->items[1]->id, MenuWorld);
  EXPECT_EQ(EditorMenuBar->items[2]->id, MenuExit);
  // No briefing text: "view" > "briefing" is disabled.
  EXPECT_TRUE(EditorMenuItem(MenuView, ItemViewBriefing)->state & GUISTATE_DISABLED);
}

TEST_F(EditorSession, ACreatedFighterFlightGetsItsIconAPlayerPlaneAndTheFirstNames) {
  OpenEditor();
  GroupEntity* flight = PlaceFlight(MenuFlightAllied, 0x1000, 200, 150);
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(flight->Subtype(), GroupFlight);
  EXPECT_EQ(flight->side, 1);
  EXPECT_STREQ(GroupNationText(flight), "American");
  ASSERT_EQ(flight->memberCount, 1);
  SimEntity* plane = flight->members[0];
  EXPECT_EQ(plane->Subtype(), 0x1000);
  EXPECT_EQ(PlayerEntity, plane);
  EXPECT_EQ(plane->flags & 0x120u, 0x120u);
  EXPECT_EQ(MissionHasPlayer, 1);
  EXPECT_EQ(Info(flight)->squadronIndex, 0);
  EXPECT_EQ(Info(flight)->flightIndex, 0);
  EXPECT_TRUE(FlightNameTaken(1, 0));
  // 5000 ft above the ground, heading east at 100 m/s.
  const float ground = TerrainGetHeight(flight->position, nullptr, 0);
  EXPECT_NEAR(flight->position[1] - ground, 1526.7175f, 0.01f);
  EXPECT_FLOAT_EQ(flight->yaw, 1.572f);
  // The icon stands where the map was clicked, marked as the selection.
  GUIWindow* icon = FlightIconTable[FlightIconCount - 1].window;
  ASSERT_NE(icon, nullptr);
  EXPECT_STREQ(SkinOf(icon), "AL_fgterhi.bmp");
  EXPECT_EQ(Centre(icon).x, EditorLargeMap->rect.left + 200);
  EXPECT_EQ(Centre(icon).y, EditorLargeMap->rect.top + 150);
  EXPECT_EQ(NotebookState.selected, flight);
  EXPECT_EQ(NotebookState.currentKind, 1);
  // A second Allied flight takes the next name and is no player's.
  GroupEntity* second = PlaceFlight(MenuFlightAllied, 0x100a, 300, 100);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Info(second)->flightIndex, 1);
  EXPECT_EQ(second->members[0]->flags & 0x120u, 0u);
  EXPECT_STREQ(SkinOf(FlightIconTable[FlightIconCount - 1].window), "AL_bmberhi.bmp");
  // The first is unmarked now.
  EXPECT_STREQ(SkinOf(icon), "AL_fgter.bmp");
}

TEST_F(EditorSession, ABomberFlightInAnEmptyMissionIsNoPlayersFlight) {
  OpenEditor();
  GroupEntity* flight = PlaceFlight(MenuFlightAxis, 0x1008, 100, 100);
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(PlayerEntity, nullptr);
  EXPECT_EQ(MissionHasPlayer, 0);
  EXPECT_FLOAT_EQ(flight->yaw, 4.72f);
  EXPECT_FLOAT_EQ(flight->velocity[2], -100.0f);
}

}  // namespace

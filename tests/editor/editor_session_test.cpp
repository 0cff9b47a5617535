// Scripted editor sessions through the program's wiring: the screen opened
// in the GUI screen mode, menus chosen and the map clicked with mouse
// events, the objects and icons checked after each step.
#include <cmath>

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"
#include "missions/triggers/trigger_actions.h"
#include "missions/waypoints/waypoints.h"
#include "scene/world/terrain.h"
#include "core/world/armament.h"
#include "platform/ddraw/surface_ops.h"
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

TEST_F(EditorSession, PlacementLimitsRefuseWithTheirTextsAndLeaveTheMissionAlone) {
  OpenEditor();
  // 40 Allied flights: the 41st is refused, an Axis flight still goes.
  EditorGroupCounts.alliedFlights = 40;
  const int icons = FlightIconCount;
  EXPECT_EQ(PlaceFlight(MenuFlightAllied, 0x1000, 100, 100), nullptr);
  EXPECT_EQ(FlightIconCount, icons);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "placement error: Exceeded Maximimum Allied Flights");
  EXPECT_NE(PlaceFlight(MenuFlightAxis, 0x1003, 120, 100), nullptr);
  EXPECT_EQ(EditorGroupCounts.axisFlights, 1);
  // The divisions: 33 Allied and 28 Axis.
  struct Case {
    int32_t menu;
    int32_t* count;
    int32_t limit;
    const char* text;
  };
  const Case cases[] = {{MenuDivisionAllied, &EditorGroupCounts.alliedDivisions, 33, "Exceeded Maximimum Allied Divisions"},
                        {MenuDivisionAxis, &EditorGroupCounts.axisDivisions, 28, "Exceeded Maximimum Axis Divisions"}};
  int x = 150;
  for (const Case& c : cases) {
    x += 60;  // never on an icon placed before
    Boxes.clear();
    *c.count = c.limit;
    Choose({MenuCreate, MenuCreateDivision, c.menu});
    ClickMap(x, 150);
    ASSERT_EQ(Boxes.size(), 1u) << c.text;
    EXPECT_EQ(Boxes[0], std::string("placement error: ") + c.text);
    EXPECT_EQ(EditorPlacementTool.active, 0);
    *c.count = c.limit - 1;
    Choose({MenuCreate, MenuCreateDivision, c.menu});
    ClickMap(x, 150);
    EXPECT_EQ(*c.count, c.limit);
    EXPECT_EQ(FlightIconTable[FlightIconCount - 1].group->Subtype(), GroupDivision);
  }
  // The icon table's own limit comes first, with the general text.
  Boxes.clear();
  const int kept = FlightIconCount;
  FlightIconCount = FlightIconCapacity;
  EditorGroupCounts.alliedFlights = 40;
  Choose({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000});
  ClickMap(100, 100);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "mission error: Too Many Flights and Divisions");
  FlightIconCount = kept;
  // 256 single objects: a further ground object is refused with the same text.
  Boxes.clear();
  const int objects = ObjectIconCount;
  ObjectIconCount = ObjectIconCapacity;
  Choose({MenuCreate, MenuCreateArmor, MenuArmorAllied, 0x3006});
  ClickMap(100, 100);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "mission error: Too Many Flights and Divisions");
  ObjectIconCount = objects;
  // Way sets: 19 go, the 20th is refused; a full waypoint table refuses first.
  Boxes.clear();
  WaySetCount = 19;
  Choose({MenuCreate, MenuWaySet, ItemWaySetForFlight});
  ClickMap(100, 100);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "mission error: Too Many Way Sets");
  Boxes.clear();
  WaySetCount = 0;
  const int points = WaypointIconCount;
  WaypointIconCount = WaypointIconCapacity;
  Choose({MenuCreate, MenuWaySet, ItemWaySetForFlight});
  ClickMap(100, 100);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "mission error: Too Many Waypoints ");
  WaypointIconCount = points;
}

TEST_F(EditorSession, AGroundObjectStandsOnTheGroundWithTheIconOfItsClass) {
  OpenEditor();
  Choose({MenuCreate, MenuCreateArmor, MenuArmorAxis, 0x3000});
  ClickMap(250, 200);
  ASSERT_GE(ObjectIconCount, 1);
  const ObjectIconEntry& e = ObjectIconTable[ObjectIconCount - 1];
  ASSERT_NE(e.object, nullptr);
  EXPECT_EQ(e.object->Subtype(), 0x3000);
  EXPECT_EQ(e.object->side, 2);
  EXPECT_FLOAT_EQ(e.object->position[1], TerrainGetHeight(e.object->position, nullptr, 0));
  EXPECT_STREQ(SkinOf(e.window), "AX_armorHi.BMP");
  ASSERT_NE(e.object->GetArmament(), nullptr);
  EXPECT_EQ(e.object->GetArmament()->loadOut, LoadOutTank);
  EXPECT_EQ(NotebookState.currentKind, 7);
}

TEST_F(EditorSession, AWaySetIsLetteredAndDeletingRenumbersItsPoints) {
  OpenEditor();
  Choose({MenuCreate, MenuWaySet, ItemWaySetForFlight});
  ClickMap(100, 100);
  ASSERT_EQ(WaypointIconCount, 1);
  FlightWaypoint* first = WaypointIconTable[0].point;
  ASSERT_NE(first, nullptr);
  // 10000 ft up: well above 4990 ft, so the ground is not added.
  EXPECT_NEAR(first->y, 3053.435f, 0.01f);
  EXPECT_STREQ(SkinOf(WaypointIconTable[0].window), "ALa01hi.bmp");
  EXPECT_EQ(NotebookState.currentKind, 3);
  // Ctrl+W adds lettered points to the selected set: B, C.
  Key(KeyW, Ctrl);
  Key(KeyW, Ctrl);
  ASSERT_EQ(WaypointIconCount, 3);
  EXPECT_STREQ(SkinOf(WaypointIconTable[1].window), "ALwp_B.bmp");
  EXPECT_STREQ(SkinOf(WaypointIconTable[2].window), "ALwp_Chi.bmp");
  EXPECT_STREQ(SkinOf(WaypointIconTable[0].window), "ALa01.bmp");
  // Each new point lies one step off the one before (6000 / zoom 3).
  FlightWaypoint* b = WaypointIconTable[1].point;
  EXPECT_NEAR(b->x - first->x, 2000.0f, 0.01f);
  EXPECT_NEAR(b->z - first->z, 2000.0f, 0.01f);
  // A second way set starts with its own start icon.
  Choose({MenuCreate, MenuWaySet, ItemWaySetForFlight});
  ClickMap(300, 200);
  ASSERT_EQ(WaypointIconCount, 4);
  EXPECT_STREQ(SkinOf(WaypointIconTable[3].window), "ALa02hi.bmp");
  EXPECT_EQ(WaySetCount, 2);
  Key(KeyW, Ctrl);
  Key(KeyW, Ctrl);
  ASSERT_EQ(WaypointIconCount, 6);
  // Deleting the first point of set 2: its B becomes the start, its C the B.
  GUIWindow* b2 = WaypointIconTable[4].window;
  GUIWindow* c2 = WaypointIconTable[5].window;
  GUISendMessage(GUIGetRootWindow(), EDMSG_SELECT, reinterpret_cast<uintptr_t>(WaypointIconTable[3].window), 0);
  MapDeleteWaypointEntry(3);
  EXPECT_EQ(WaypointIconCount, 5);
  EXPECT_STREQ(SkinOf(b2), "ALa02.bmp");
  EXPECT_STREQ(SkinOf(c2), "ALwp_B.bmp");
  EXPECT_EQ(WaySetCount, 2);
  // Deleting the lettered B of set 1 makes its C the B; set 1's start stays.
  GUIWindow* c1 = WaypointIconTable[2].window;
  GUISendMessage(GUIGetRootWindow(), EDMSG_SELECT, reinterpret_cast<uintptr_t>(WaypointIconTable[1].window), 0);
  MapDeleteWaypointEntry(1);
  EXPECT_STREQ(SkinOf(c1), "ALwp_B.bmp");
  EXPECT_STREQ(SkinOf(WaypointIconTable[0].window), "ALa01.bmp");
}

TEST_F(EditorSession, RemovingTheLastPointOfASetRenumbersTheLaterSets) {
  OpenEditor();
  for (int x : {100, 200, 300}) {
    Choose({MenuCreate, MenuWaySet, ItemWaySetForFlight});
    ClickMap(x, 100);
  }
  ASSERT_EQ(WaySetCount, 3);
  GUIWindow* third = WaypointIconTable[2].window;
  GUISendMessage(GUIGetRootWindow(), EDMSG_SELECT, reinterpret_cast<uintptr_t>(WaypointIconTable[0].window), 0);
  MapDeleteWaypointEntry(0);
  EXPECT_EQ(WaySetCount, 2);
  EXPECT_STREQ(SkinOf(third), "ALa02.bmp");
}

TEST_F(EditorSession, CtrlDDuplicatesAFlightOneStepEastAndNorthAndNeverAsThePlayers) {
  OpenEditor();
  GroupEntity* flight = PlaceFlight(MenuFlightAllied, 0x1000, 200, 150);
  ASSERT_NE(flight, nullptr);
  GUISendMessage(EditorNotebook, GUIMSG_COMMAND, 10, 0);  // add plane
  ASSERT_EQ(flight->memberCount, 2);
  EXPECT_FLOAT_EQ(flight->members[1]->position[0] - flight->members[0]->position[0], 50.0f);
  EXPECT_FLOAT_EQ(flight->members[1]->position[2] - flight->members[0]->position[2], 50.0f);
  const int icons = FlightIconCount;
  Key(KeyD, Ctrl);
  ASSERT_EQ(FlightIconCount, icons + 1);
  GroupEntity* copy = FlightIconTable[FlightIconCount - 1].group;
  ASSERT_NE(copy, flight);
  EXPECT_NEAR(copy->position[0] - flight->position[0], 2000.0f, 0.01f);  // 6000 / zoom 3
  EXPECT_NEAR(copy->position[2] - flight->position[2], 2000.0f, 0.01f);
  ASSERT_EQ(copy->memberCount, 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(copy->members[i]->flags & 0x120u, 0u);
  EXPECT_NEAR(copy->members[0]->position[0] - flight->members[0]->position[0], 2000.0f, 0.01f);
  EXPECT_EQ(Info(copy)->flightIndex, 1);  // a name of its own
  EXPECT_EQ(EditorGroupCounts.alliedFlights, 2);
  // The briefings have no "object" menu, and Ctrl+D copies nothing there.
  for (int32_t briefing : {1, 2, 4}) {
    GameType = briefing;
    Key(KeyD, Ctrl);
    EXPECT_EQ(FlightIconCount, icons + 1) << briefing;
  }
  GameType = 3;
}

TEST_F(EditorSession, CtrlDCopiesAGroundObjectOrStructureBesideItAsANewPlacedObject) {
  OpenEditor();
  struct Case {
    std::vector<int32_t> menu;
    int32_t subtype;
    const char* copySkin;
  };
  const Case cases[] = {{{MenuCreate, MenuCreateArmor, MenuArmorAxis, 0x3000}, 0x3000, "AX_armorHi.BMP"},
                        {{MenuCreate, MenuCreateStructures, 8490, 0x2034}, 0x2034, "AL_bldgHi.BMP"}};
  int x = 150;
  for (const Case& c : cases) {
    Choose(c.menu);
    ClickMap(x, 200);
    x += 100;
    ASSERT_GE(ObjectIconCount, 1);
    const int n = ObjectIconCount;
    SimEntity* source = ObjectIconTable[n - 1].object;
    ASSERT_NE(source, nullptr);
    if (auto* s = dynamic_cast<StructureEntity*>(source)) CopyField(s->cityName, 32, "Aachen");
    Key(KeyD, Ctrl);
    ASSERT_EQ(ObjectIconCount, n + 1) << c.subtype;
    const ObjectIconEntry& e = ObjectIconTable[n];
    SimEntity* copy = e.object;
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    EXPECT_EQ(copy->Subtype(), c.subtype);
    EXPECT_EQ(copy->side, source->side);
    EXPECT_EQ(copy->Category(), source->Category());
    EXPECT_NE(copy->id, source->id);  // registered as an object of its own
    EXPECT_EQ(FindEntity(copy->id), copy);
    EXPECT_NEAR(copy->position[0] - source->position[0], 2000.0f, 0.01f);  // 6000 / zoom 3
    EXPECT_NEAR(copy->position[2] - source->position[2], 2000.0f, 0.01f);
    EXPECT_FLOAT_EQ(copy->position[1], TerrainGetHeight(copy->position, nullptr, 0));
    EXPECT_STREQ(SkinOf(e.window), c.copySkin);  // the copy is the marked selection
    EXPECT_EQ(NotebookState.selected, copy);
    EXPECT_EQ(NotebookState.currentKind, 7);
    if (auto* s = dynamic_cast<StructureEntity*>(copy)) {
      const auto* from = dynamic_cast<StructureEntity*>(source);
      ASSERT_NE(from, nullptr);
      EXPECT_STREQ(s->cityName, "Aachen");
      for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(s->extents[k], from->extents[k]);
      EXPECT_EQ(s->tileX, uint8_t(1.0f + copy->position[0] / 4004.0f));  // the tile it stands on now
    } else {
      ASSERT_NE(copy->GetArmament(), nullptr);
      EXPECT_NE(copy->GetArmament(), source->GetArmament());
    }
  }
  // A full table refuses the copy with the placement's text.
  Boxes.clear();
  const int objects = ObjectIconCount;
  ObjectIconCount = ObjectIconCapacity;
  Key(KeyD, Ctrl);
  ObjectIconCount = objects;
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "mission error: Too Many Flights and Divisions");
  // The fixed world's bridges are not mission objects: never copied.
  SimEntity* last = ObjectIconTable[objects - 1].object;
  last->flags |= EntityFlagKeep;
  Key(KeyD, Ctrl);
  EXPECT_EQ(ObjectIconCount, objects);
  last->flags &= ~EntityFlagKeep;
}

TEST_F(EditorSession, LeavingTheEditorForgetsTheNextMissionAndTheCinemaOfItsMission) {
  OpenEditor();
  LoadNextMissionPending = 1;
  CopyField(NextMissionPath, NextMissionPathSize, "next.mis");
  CinemaRunning = 1;
  Choose({MenuExit, ItemPreviousScreen});
  EXPECT_FALSE(GUIIsOpen);
  EXPECT_NE(TheModeStack.Top(), ModeIdShellUi);
  EXPECT_EQ(LoadNextMissionPending, 0);
  EXPECT_STREQ(NextMissionPath, "");
  EXPECT_EQ(CinemaRunning, 0);
}

TEST_F(EditorSession, ACopyNearTheWorldsEdgeStepsBackInside) {
  OpenEditor();
  float p[3] = {WorldWidth - 500.0f, 0.0f, WorldDepth - 500.0f};
  MapKeepInWorld(p, 0);
  EXPECT_NEAR(p[0], WorldWidth - 500.0f, 0.01f);  // + 2000 then back by 2000
  EXPECT_NEAR(p[2], WorldDepth - 500.0f, 0.01f);
  EXPECT_LE(p[0], WorldWidth);
  EXPECT_LE(p[2], WorldDepth);
}

TEST_F(EditorSession, RightDragMovesAFlightInsideTheMapAndPutsItBackOutside) {
  OpenEditor();
  GroupEntity* flight = PlaceFlight(MenuFlightAllied, 0x1000, 200, 150);
  ASSERT_NE(flight, nullptr);
  GUIWindow* icon = FlightIconTable[FlightIconCount - 1].window;
  const float height = flight->position[1] - TerrainGetHeight(flight->position, nullptr, 0);
  const float start[3] = {flight->position[0], flight->position[1], flight->position[2]};
  const float planeStart = flight->members[0]->position[0];
  // Out of the map (onto the notebook): back exactly where it was.
  gdi::Point c = Centre(icon);
  RightDown(c.x, c.y);
  EXPECT_EQ(EditorDragState.dragging, 1);
  EXPECT_EQ(EditorDragState.kind, 1);
  EXPECT_TRUE(icon->state & GUISTATE_HIDDEN);
  ASSERT_NE(icon->skin, nullptr);
  EXPECT_EQ(GUICurrentCursor(), icon->skin);  // the mouse carries the icon
  Move(650, 300);
  RightUp(650, 300);
  EXPECT_EQ(EditorDragState.dragging, 0);
  EXPECT_EQ(GUICurrentCursor(), GUIArrowCursor);
  EXPECT_FALSE(icon->state & GUISTATE_HIDDEN);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(flight->position[k], start[k]) << k;
  EXPECT_FLOAT_EQ(flight->members[0]->position[0], planeStart);
  // Inside the map: the flight follows with its plane, at its height above
  // the ground.
  c = Centre(icon);
  RightDown(c.x, c.y);
  Move(284, 238);
  RightUp(284, 238);  // the icon's centre lands 16 pixels right and down of the mouse
  EXPECT_EQ(Centre(icon).x, 300);
  EXPECT_EQ(Centre(icon).y, 254);
  float expected[3] = {0, 0, 0};
  MapPointToWorld(gdi::Point{300 - EditorLargeMap->rect.left, 254 - EditorLargeMap->rect.top}, expected);
  EXPECT_NEAR(flight->position[0], expected[0], 0.5f);
  EXPECT_NEAR(flight->position[2], expected[2], 0.5f);
  EXPECT_NEAR(flight->position[1] - TerrainGetHeight(flight->position, nullptr, 0), height, 0.01f);
  EXPECT_NEAR(flight->members[0]->position[0] - flight->position[0], planeStart - start[0], 0.01f);
}

TEST_F(EditorSession, NothingCanBeDraggedInTheBriefingsNorTheFixedWorld) {
  GameType = 1;
  OpenEditor();
  GameType = 3;
  GroupEntity* flight = nullptr;
  {
    // Placed as the editor would, then dragged in the briefing.
    EditorPlacementTool = {1, ToolFlight, 0x1000, 1, 0, -1};
    EditorPlaceAt(GUIGetRootWindow(), 200, 150);
    flight = FlightIconTable[FlightIconCount - 1].group;
  }
  ASSERT_NE(flight, nullptr);
  GameType = 1;
  GUIWindow* icon = FlightIconTable[FlightIconCount - 1].window;
  const gdi::Point c = Centre(icon);
  RightDown(c.x, c.y);
  EXPECT_EQ(EditorDragState.dragging, 0);
  RightUp(c.x + 40, c.y);
  // A flight parked at an airbase stays too, also in the editor.
  GameType = 3;
  flight->reservedAirbase = 2;
  RightDown(c.x, c.y);
  EXPECT_EQ(EditorDragState.dragging, 0);
  RightUp(c.x, c.y);
  // And an undraggable icon (the fixed world's).
  flight->reservedAirbase = -1;
  GUISendMessage(icon, MAPICON_SETDRAGGABLE, 0, 0);
  RightDown(c.x, c.y);
  EXPECT_EQ(EditorDragState.dragging, 0);
  RightUp(c.x, c.y);
}

TEST_F(EditorSession, MapPointsAndWorldPositionsConvertBothWays) {
  OpenEditor();
  // At zoom 1 the whole image is in view: the world's corners are the
  // image's corners.
  EditorLargeMap->SetZoom(1, 0);
  gdi::Rect client{};
  GUIGetClientRect(EditorLargeMap, &client);
  gdi::Point p{};
  const float northWest[3] = {0, 0, WorldDepth};
  ASSERT_EQ(WorldToMapPoint(northWest, &p), 1);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  const float southEast[3] = {WorldWidth, 0, 0};
  WorldToMapPoint(southEast, &p);
  EXPECT_EQ(p.x, client.Width());
  EXPECT_EQ(p.y, client.Height());
  // Any map point back and forth at any zoom: within a pixel.
  for (int zoom : {1, 3, 7, 12}) {
    EditorLargeMap->SetZoom(zoom, 0);
    for (const gdi::Point q : {gdi::Point{0, 0}, gdi::Point{123, 45}, gdi::Point{300, 400}, gdi::Point{573, 561}}) {
      float w[3] = {0, 0, 0};
      MapPointToWorld(q, w);
      gdi::Point back{};
      WorldToMapPoint(w, &back);
      EXPECT_LE(std::abs(back.x - q.x), 1) << zoom;
      EXPECT_LE(std::abs(back.y - q.y), 1) << zoom;
    }
  }
}

TEST_F(EditorSession, TheZoomButtonsAndKeysMoveTheSmallMapsFrameAndTheIcons) {
  OpenEditor();
  GroupEntity* flight = PlaceFlight(MenuFlightAllied, 0x1000, 200, 150);
  ASSERT_NE(flight, nullptr);
  GUIWindow* icon = FlightIconTable[FlightIconCount - 1].window;
  const gdi::Rect frame = EditorSmallMap->viewRect;
  Key(13);  // "=": zoom in
  EXPECT_EQ(EditorLargeMap->zoom, 4);
  EXPECT_LT(EditorSmallMap->viewRect.Width(), frame.Width());
  EXPECT_EQ(MapZoomInfo.zoom, 4);
  // The icon still stands on its flight.
  gdi::Point p{};
  WorldToMapPoint(flight->position, &p);
  EXPECT_EQ(Centre(icon).x, EditorLargeMap->rect.left + p.x);
  // Arrows with Ctrl do nothing on the large map.
  const gdi::Rect view = EditorLargeMap->viewRect;
  Key(205, Ctrl);
  EXPECT_EQ(EditorLargeMap->viewRect.left, view.left);
  Key(205);
  EXPECT_EQ(EditorLargeMap->viewRect.left, view.left + 10);
  // The zoom never leaves 1..12.
  for (int i = 0; i < 12; ++i) Key(13);
  EXPECT_EQ(EditorLargeMap->zoom, 12);
}

TEST_F(EditorSession, AClickOnEmptyMapWithoutAutoCentreOnlyDropsTheSelection) {
  OpenEditor();
  GroupEntity* flight = PlaceFlight(MenuFlightAllied, 0x1000, 200, 150);
  ASSERT_NE(flight, nullptr);
  MapAutoCenter = 0;
  const gdi::Rect view = EditorLargeMap->viewRect;
  ClickMap(400, 400);
  EXPECT_EQ(NotebookState.selected, nullptr);
  EXPECT_EQ(EditorLargeMap->viewRect.left, view.left);
  EXPECT_STREQ(SkinOf(FlightIconTable[FlightIconCount - 1].window), "AL_fgter.bmp");
  MapAutoCenter = 1;
  ClickMap(400, 400);
  EXPECT_NE(EditorLargeMap->viewRect.left, view.left);
}

// The editor screen with a small mission on it, compared with a reviewed
// picture of our own, tests/data/editor/editor_screen.png
// (VARNHOLD_WRITE_REFERENCES=<folder> writes it anew).
TEST_F(EditorSession, TheScreenWithAMissionMatchesItsReferencePicture) {
  OpenEditor();
  ASSERT_NE(PlaceFlight(MenuFlightAllied, 0x1000, 150, 120), nullptr);
  ASSERT_NE(PlaceFlight(MenuFlightAxis, 0x1005, 420, 330), nullptr);
  Choose({MenuCreate, MenuCreateArmor, MenuArmorAllied, 0x3006});
  ClickMap(260, 260);
  Choose({MenuCreate, MenuWaySet, ItemWaySetForFlight});
  ClickMap(200, 200);
  Key(KeyW, Ctrl);
  Key(KeyW, Ctrl);  // the set's route is drawn in black while a point is selected
  Move(700, 560);
  Frame();
  Frame();
  std::vector<uint8_t> rgb = dd::SurfaceRGB(FrontEndDisplay.primary);
  if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES"))
    dd::WriteSurfacePng(FrontEndDisplay.primary, std::string(out) + "/editor_screen.png");
  int w = 0, h = 0;
  const std::vector<uint8_t> ref = ReferencePictureRgb("editor/editor_screen.png", &w, &h);
  ASSERT_EQ(w, 800) << "no reference picture at " << ReferencePicturePath("editor/editor_screen.png");
  ASSERT_EQ(h, 600);
  EXPECT_LE(DifferingPixels(rgb, ref, 8), 200);
}

}  // namespace

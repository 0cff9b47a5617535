// The in-flight edit mode in a headless flight of a sample mission, through
// the program's own wiring (its start-up slots, UpdateInput and the flight
// frame) on the recording back end: entry with Ctrl+Alt+Y, keypad moves,
// mouse picking, selection and dragging, the menu commands, and the save
// of testsave.mis that reads back with the changes.
#include "gui/controls/menus.h"
#include "missions/factory/mission_objects.h"
#include "missions/waypoints/waypoints.h"
#include "tests/gui/editmode/edit_mode_fixture.h"

namespace {

using namespace editmode_test;

TEST_F(EditModeFlight, CtrlAltYFreezesTheFlightOpensTheWindowAndEscapeLeavesItPaused) {
  // The session's set-up forgets the entities selected in the last one.
  static int stale = 0;
  EditModeState.selection = reinterpret_cast<SimEntity*>(&stale);
  EditModeState.multiSelection[3] = reinterpret_cast<SimEntity*>(&stale);
  Start("dogfight.mis");
  EXPECT_EQ(EditModeState.selection, nullptr);
  EXPECT_EQ(EditModeState.multiSelection[3], nullptr);
  ASSERT_TRUE(PlayerEntity);
  // In a network game the keys do nothing.
  NetworkGame = 1;
  EnterByKeys();
  EXPECT_EQ(EditModeState.active, 0);
  NetworkGame = 0;
  EnterByKeys();
  EXPECT_EQ(EditModeState.active, 1);
  EXPECT_TRUE(GUIIsOpen && GUIInFlight);
  EXPECT_EQ(TimeFactor, 0.0f);
  EXPECT_EQ(ViewRecords[0].mode, ViewTrack);
  EXPECT_EQ(EditModeState.selection, ViewSubject);
  ASSERT_TRUE(EditModeState.menuBar);
  const float before = PlayerEntity->position[0];
  Frame();
  EXPECT_EQ(PlayerEntity->position[0], before) << "the world stands still";
  Key(KeyCode::Escape);
  EXPECT_EQ(EditModeState.active, 0);
  EXPECT_FALSE(GUIIsOpen);
  EXPECT_EQ(TimeFactor, 0.0f) << "leaving keeps the flight paused";
  EXPECT_EQ(FlightCommands.editMode, 0);
  // The mode can be entered again.
  EnterByKeys();
  EXPECT_EQ(EditModeState.active, 1);
}

TEST_F(EditModeFlight, TheKeypadMovesTheSelectionRelativeToTheCamera) {
  Start("dogfight.mis");
  EnterByKeys();
  SimEntity* a = PlayerEntity;
  SimEntity* b = OtherAircraft();
  ASSERT_TRUE(a && b);
  CameraYawControl = 0.5f;
  // Ctrl + keypad 6: 42 m to the right of the camera's heading.
  float p[3] = {a->position[0], a->position[1], a->position[2]};
  Hold(KeyCode::LeftCtrl, true);
  Key(KeyCode::Numpad6, ModLeftCtrl);
  Hold(KeyCode::LeftCtrl, false);
  EXPECT_NEAR(a->position[0] - p[0], 42.0f * std::cos(0.5f), 1e-3);
  EXPECT_NEAR(a->position[2] - p[2], -42.0f * std::sin(0.5f), 1e-3);
  EXPECT_NEAR(a->position[1], p[1], 1e-4);
  // Two aircraft selected: keypad 8 moves both exactly 2 m.
  EditModeState.multiSelection[0] = b;
  const float a0[3] = {a->position[0], a->position[1], a->position[2]};
  const float b0[3] = {b->position[0], b->position[1], b->position[2]};
  Key(KeyCode::Numpad8);
  auto moved = [](const SimEntity* e, const float* from) {
    const float dx = e->position[0] - from[0], dz = e->position[2] - from[2];
    return std::sqrt(dx * dx + dz * dz);
  };
  EXPECT_NEAR(moved(a, a0), 2.0f, 1e-3);
  EXPECT_NEAR(moved(b, b0), 2.0f, 1e-3);
  // Shift turns each selected one; 9 raises them.
  const float yaw = a->yaw, yawB = b->yaw, height = b->position[1];
  Key(KeyCode::Numpad6, ModLeftShift);
  EXPECT_NEAR(a->yaw - yaw, 0.033f, 1e-5);
  EXPECT_NEAR(b->yaw - yawB, 0.033f, 1e-5);
  Key(KeyCode::Numpad9);
  EXPECT_NEAR(b->position[1] - height, 1.0f, 1e-4);
  // Without a selection the keys move nothing.
  EditModeState.selection = nullptr;
  ClearEditMultiSelection();
  const float still = a->position[0];
  Key(KeyCode::Numpad6);
  EXPECT_EQ(a->position[0], still);
}

TEST_F(EditModeFlight, TheMousePicksSelectsAddsWithCtrlFollowsOnADoubleClickAndDrags) {
  Start("groundattack.mis");
  EnterByKeys();
  SimEntity* a = OtherAircraft();
  SimEntity* v = FirstVehicle();
  ASSERT_TRUE(a && v);
  InFront(a, -20.0f);
  InFront(v, 25.0f);
  Frame();  // the picture of the new places
  int ax = 0, ay = 0, vx = 0, vy = 0;
  ASSERT_TRUE(OnScreen(a, &ax, &ay));
  ASSERT_TRUE(OnScreen(v, &vx, &vy));
  // A click beside everything selects nothing.
  EditModeState.selection = nullptr;
  Mouse(1, Width - 5, Height - 5);
  Mouse(2, Width - 5, Height - 5);
  EXPECT_EQ(EditModeState.selection, nullptr);
  Now += 1000;
  Mouse(1, ax, ay);
  EXPECT_EQ(EditModeState.selection, a);
  EXPECT_EQ(EditModeState.dragging, 1);
  // Dragging: one pixel of the GUI's 800 x 600 one metre, relative to the
  // camera (8 picture pixels are 10 of the GUI's).
  CameraYawControl = 0;
  const float x0 = a->position[0], z0 = a->position[2];
  Mouse(9, ax + 8, ay);
  EXPECT_NEAR(a->position[0] - x0, 10.0f, 1e-3);
  EXPECT_NEAR(a->position[2] - z0, 0.0f, 1e-3);
  Mouse(2, ax + 8, ay);
  EXPECT_EQ(EditModeState.dragging, 0);
  Frame();
  ASSERT_TRUE(OnScreen(v, &vx, &vy));
  // Ctrl + click adds the vehicle to the multi-selection.
  Now += 1000;
  Hold(KeyCode::LeftCtrl, true);
  Mouse(1, vx, vy);
  Mouse(2, vx, vy);
  Hold(KeyCode::LeftCtrl, false);
  EXPECT_EQ(EditModeState.selection, a);
  EXPECT_EQ(EditModeState.multiSelection[0], v);
  // A second click within 250 ms: the camera follows, the selection stays.
  Now += 100;
  Mouse(1, vx, vy);
  Mouse(2, vx, vy);
  EXPECT_EQ(ViewSubject, v);
  EXPECT_EQ(EditModeState.selection, a);
  // A right click on the vehicle opens its popup; "Select Wayset" offers
  // the sets in use from set 0 up to the first free one.
  Frame();
  ASSERT_TRUE(OnScreen(v, &vx, &vy));
  Mouse(3, vx, vy);
  Mouse(4, vx, vy);
  EXPECT_EQ(EditModeState.pickedEntity, v);
  auto* popup = dynamic_cast<GUIMenu*>(EditModeState.popupMenu);
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->id, 1536);
  ASSERT_EQ(popup->items.size(), 3u);
  GUIMenu* sets = popup->FindSubMenu(16);
  ASSERT_TRUE(sets);
  EXPECT_EQ(int(sets->items.size()), VehiclePathSetsInUse());
  // A left click closes it.
  Mouse(1, Width - 5, Height - 5);
  Mouse(2, Width - 5, Height - 5);
  EXPECT_EQ(EditModeState.popupMenu, nullptr);
}

// Sets 0, 1 and 3 in use: the popup counts two.
TEST_F(EditModeFlight, TheWaysetCountStopsAtTheFirstFreeSet) {
  Start("dogfight.mis");
  FreeVehicleWaypoints();
  const float at[3] = {100, 0, 100};
  for (int i = 0; i < 4; ++i) ASSERT_EQ(CreateVehiclePath(at), i);
  FreeVehicleWaypoints();
  for (int set : {0, 1, 3}) ASSERT_GE(AddVehicleWaypoint(set, at, 0, -1), 0);
  EXPECT_EQ(VehiclePathSetsInUse(), 2);
}

// The Create menu of the edit window offers the mission editor's whole
// palette: every structure of a group, the C-47 and the V1.
TEST_F(EditModeFlight, TheCreateMenuOffersTheEditorsPalette) {
  Start("groundattack.mis");
  EnterByKeys();
  auto* bar = dynamic_cast<GUIMenu*>(EditModeState.menuBar);
  ASSERT_TRUE(bar && GUIIsLive(bar));
  struct Case {
    int32_t group;
    size_t items;
    int32_t last;
  };
  for (const Case c : {Case{8485, 18, 0x2054}, Case{8489, 14, 0x2030}, Case{8464, 8, 0x100E}, Case{8480, 7, 0x100F},
                       Case{8466, 3, 0x3024}}) {
    GUIMenu* m = bar->FindSubMenu(c.group);
    ASSERT_TRUE(m) << c.group;
    ASSERT_EQ(m->items.size(), c.items) << c.group;
    EXPECT_EQ(m->items.back()->id, c.last) << c.group;
  }
  GUIWindow* root = GUIGetRootWindow();
  EditModeState.selection = PlayerEntity;
  GUISendMessage(root, GUIMSG_MENUCOMMAND, 8464, 0x100E);
  ASSERT_TRUE(EditModeState.selection);
  EXPECT_EQ(EditModeState.selection->Subtype(), 0x100E);
  GUISendMessage(root, GUIMSG_MENUCOMMAND, 8485, 0x2054);
  ASSERT_TRUE(EditModeState.selection);
  EXPECT_EQ(EditModeState.selection->Subtype(), 0x2054);
  EXPECT_EQ(EditModeState.selection->side, 2);
}

TEST_F(EditModeFlight, TheMenuCommandsChangeTheWorld) {
  Start("groundattack.mis");
  EnterByKeys();
  GUIWindow* root = GUIGetRootWindow();
  ASSERT_TRUE(root);
  auto command = [root](int32_t menu, int32_t item) { GUISendMessage(root, GUIMSG_MENUCOMMAND, menu, item); };
  // Create > Flight > allied > B-17 beside the selection.
  SimEntity* near = PlayerEntity;
  EditModeState.selection = near;
  command(8464, 0x100A);
  auto* b17 = dynamic_cast<AircraftEntity*>(EditModeState.selection);
  ASSERT_TRUE(b17);
  EXPECT_EQ(b17->Subtype(), 0x100A);
  EXPECT_EQ(ViewSubject, b17);
  auto* flight = dynamic_cast<GroupEntity*>(b17->owningGroup);
  ASSERT_TRUE(flight);
  EXPECT_EQ(flight->side, 1);
  EXPECT_EQ(flight->memberCount, 1);
  // Add > plane: a second B-17 in the flight.
  command(0x20002, 9251);
  auto* second = dynamic_cast<AircraftEntity*>(EditModeState.selection);
  ASSERT_TRUE(second && second != b17);
  EXPECT_EQ(flight->memberCount, 2);
  EXPECT_EQ(second->side, 1);
  // Right click on a B-17: Empty, Bombs, Pathfinder give the load-outs 50, 51, 52.
  const char* labels[7] = {};
  ASSERT_EQ(LoadoutLabels(0x100A, labels), 3);
  EXPECT_STREQ(labels[2], "Pathfinder");
  EditModeState.pickedEntity = second;
  for (int i = 0; i < 3; ++i) {
    command(1792, 0x701 + i);
    ASSERT_TRUE(second->armament);
    EXPECT_EQ(second->armament->loadOut, 50 + i);
  }
  // Delete member 0 of the two: the other leads; delete the last: the flight goes.
  EditModeState.selection = b17;
  const uint32_t flightId = flight->id, secondId = second->id;
  command(768, 0x20001);
  EXPECT_EQ(flight->members[0], second);
  EXPECT_EQ(flight->memberCount, 1);
  EXPECT_EQ(EditModeState.selection, PlayerEntity);
  EditModeState.selection = second;
  command(768, 0x20001);
  EXPECT_EQ(FindEntity(secondId), nullptr);
  EXPECT_EQ(FindEntity(flightId), nullptr);
  // The player's own aircraft cannot be deleted.
  EditModeState.selection = PlayerEntity;
  command(768, 0x20001);
  EXPECT_TRUE(FindEntity(PlayerEntity->id));
  // Create > Flak > axis: a side-2 gun 15 m from the camera target along x, on the ground.
  ViewSubject = PlayerEntity;
  const float tx = PlayerEntity->position[0], tz = PlayerEntity->position[2];
  command(8466, 0x301F);
  SimEntity* gun = EditModeState.selection;
  ASSERT_TRUE(gun);
  EXPECT_EQ(gun->Subtype(), 0x301F);
  EXPECT_EQ(gun->side, 2);
  EXPECT_NEAR(gun->position[0], tx + 15.0f, 1e-3);
  EXPECT_NEAR(gun->position[2], tz, 1e-3);
  EXPECT_NEAR(gun->position[1], TerrainGetHeight(gun->position, nullptr, 0), 1e-3);
  EXPECT_EQ(ViewSubject, gun);
  // Way sets: a new set for the picked vehicle, then a point added to it.
  auto* v = dynamic_cast<VehicleEntity*>(FirstVehicle());
  ASSERT_TRUE(v);
  EditModeState.selection = v;
  EditModeState.pickedEntity = v;
  const int before = VehiclePathSetsInUse();
  command(1536, 1539);
  ASSERT_GE(v->waypointSet, 0);
  ASSERT_TRUE(VehiclePoint(v->waypointSet, 0));
  command(1536, 1540);
  EXPECT_TRUE(VehiclePoint(v->waypointSet, 1));
  EXPECT_EQ(VehiclePathSetsInUse(), before + 1);
  // "Select Wayset" > "Set 1".
  command(16, 17);
  EXPECT_EQ(v->waypointSet, 0);
  // Toggle labels and help.
  command(1536, 1541);
  EXPECT_EQ(EditModeState.labelsShown, 0);
  command(1280, 1281);
  EXPECT_EQ(EditModeState.helpShown, 1);
}

// With nothing selected a new flight goes in front of the camera, not to a
// position read through a null selection.
TEST_F(EditModeFlight, ANewFlightWithoutASelectionStandsInFrontOfTheCamera) {
  Start("dogfight.mis");
  EnterByKeys();
  EditModeState.selection = nullptr;
  const ViewRecord v = ViewRecords[0];
  AircraftEntity* a = CreateEditFlight(0x1003, 2);
  ASSERT_TRUE(a);
  auto* g = dynamic_cast<GroupEntity*>(a->owningGroup);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->side, 2);
  const float dx = g->position[0] - 15.0f - v.position[0], dz = g->position[2] - v.position[2];
  EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 200.0f, 1.0f);
}

TEST_F(EditModeFlight, CtrlShiftSWritesTestsaveThatReadsBackWithTheChangesAndRestarts) {
  Start("dogfight.mis");
  InMissionsFolder folder;
  EnterByKeys();
  // The leader of the player's flight stands for its flight in the file.
  SimEntity* a = PlayerEntity;
  ASSERT_TRUE(a);
  EditModeState.selection = a;
  CameraYawControl = 0;
  Hold(KeyCode::LeftCtrl, true);
  Key(KeyCode::Numpad6, ModLeftCtrl);
  Hold(KeyCode::LeftCtrl, false);
  const float movedX = a->position[0], movedZ = a->position[2];
  GUIWindow* root = GUIGetRootWindow();
  GUISendMessage(root, GUIMSG_MENUCOMMAND, 8480, 0x1005);  // an Axis FW 190 flight
  const int aircraft = [] {
    int n = 0;
    for (SimEntity* e = FirstAircraft(); e; e = NextAircraft()) ++n;
    return n;
  }();
  // Twice: the second save writes over the first.
  for (int i = 0; i < 2; ++i) {
    Hold(KeyCode::LeftCtrl, true);
    Hold(KeyCode::LeftShift, true);
    Key(KeyCode::S, ModLeftCtrl | ModLeftShift);
    Hold(KeyCode::LeftCtrl, false);
    Hold(KeyCode::LeftShift, false);
    ASSERT_TRUE(std::filesystem::exists(folder.Missions() / "testsave.mis"));
    ASSERT_TRUE(GameTextLayer);
    const TextLayer* t = GameTextLayer;
    const std::string last = t->log[(t->logNext + t->logLength - 1) % t->logLength].text;
    EXPECT_EQ(last.rfind("Mission saved to ", 0), 0u) << last;
    EXPECT_NE(last.find("testsave.mis"), std::string::npos);
  }
  EXPECT_STREQ(CurrentMissionFile, "testsave.mis");
  // Restart Mission: the main loop is asked to read testsave.mis again.
  GUISendMessage(root, GUIMSG_MENUCOMMAND, 1024, 1026);
  EXPECT_EQ(EditModeState.active, 0);
  EXPECT_EQ(RestartRequest, 1);
  EXPECT_STREQ(RestartMissionPath, "testsave.mis");
  EXPECT_EQ(TimeFactor, 1.0f) << "the restarted mission runs";
  // The file read into a new session holds the changed world.
  if (GUIIsOpen) GUIClose();
  TextLayerDestroy();
  Renew();
  ASSERT_EQ(ReadMissionFile((folder.Missions() / "testsave.mis").string().c_str()), 1);
  ASSERT_EQ(StartMissionFlight(), 1);
  int count = 0, fw190 = 0;
  bool found = false;
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft()) {
    ++count;
    fw190 += e->Subtype() == 0x1005;
    if (std::fabs(e->position[0] - movedX) < 0.5f && std::fabs(e->position[2] - movedZ) < 0.5f) found = true;
  }
  EXPECT_EQ(count, aircraft);
  EXPECT_GE(fw190, 1);
  EXPECT_TRUE(found) << "the moved aircraft stands where it was put";
  RestartRequest = 0;
}


// Labels stand beside the markers from 8 m to 4000 m from the camera:
// none at 5 m or at 5000 m.
TEST_F(EditModeFlight, MarkerLabelsShowOnlyBetween8And4000Metres) {
  Start("dogfight.mis");
  EnterByKeys();
  FreeVehicleWaypoints();
  const float at[3] = {100, 0, 100};
  ASSERT_EQ(CreateVehiclePath(at), 0);
  VehicleWaypoint* point = VehiclePoint(0, 0);
  ASSERT_TRUE(point && point->marker);
  MarkerEntity* marker = point->marker;
  ASSERT_TRUE(GameTextLayer);
  auto labelled = [&](float distance) {
    const ViewRecord& v = ViewRecords[0];
    marker->position[0] = v.position[0] + distance * std::sin(v.heading) * std::cos(v.pitch);
    marker->position[1] = v.position[1] - distance * std::sin(v.pitch);
    marker->position[2] = v.position[2] + distance * std::cos(v.heading) * std::cos(v.pitch);
    for (QueuedText& q : GameTextLayer->mainQueue) q.text[0] = 0;
    GameTextLayer->mainCount = 0;
    UpdateEditMode();
    bool set = false, id = false;
    for (const QueuedText& q : GameTextLayer->mainQueue) {
      set |= std::string(q.text) == "Set: 1";
      id |= std::string(q.text) == "ID: " + std::to_string(point->pointNumber);
    }
    EXPECT_EQ(set, id);
    return set;
  };
  EXPECT_FALSE(labelled(5.0f));
  EXPECT_TRUE(labelled(100.0f));
  EXPECT_TRUE(labelled(3900.0f));
  EXPECT_FALSE(labelled(5000.0f));
  // Hidden labels: none at all.
  EditModeState.labelsShown = 0;
  EXPECT_FALSE(labelled(100.0f));
}

}  // namespace

// The editor as a designer works it, through the screen's own message
// path: the map's zoom and scroll buttons and the small map move the large
// map, held buttons repeat, the unit page shows and edits a placed object,
// new planes are named by their place, a world change empties the page,
// and aircraft of every type show on the flight page.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/world/entity.h"
#include "editor/notebook_window.h"
#include "gui/controls/hotspot_button.h"
#include "gui/controls/zoom_view.h"
#include "tests/editor/notebook_session.h"

namespace {

using namespace editortest;

class DesignerSession : public NotebookSession {
 protected:
  void SetUp() override {
    NotebookSession::SetUp();
    // The zoom buttons: in above, out below. The scroll buttons: left,
    // right, up and down.
    Solid("MapZoom.bmp", 58, 78, 0x607080);
    WriteFile(skins_ / "MapZoom.RGN", Rgn({{"HIT1", 0, 0, 58, 39}, {"HIT2", 0, 39, 58, 78}}));
    Solid("MapScroll.bmp", 73, 78, 0x708090);
    WriteFile(skins_ / "MapScroll.RGN",
              Rgn({{"HIT1", 0, 20, 24, 58}, {"HIT2", 49, 20, 73, 58}, {"HIT3", 24, 0, 49, 39}, {"HIT4", 24, 39, 49, 78}}));
    // The game's own menu faces (a cascade's and a check item's mask is
    // its face alone, the label standing beside it) and sizes; the
    // test's skins are mounted again over the rest of the game's.
    ASSERT_GE(MountResources(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "ui.sqi").c_str()), 1);
    ASSERT_GE(MountResourceFolder(gametest::GameFolderPattern(skins_.string().c_str(), "*.*").c_str()), 1);
    GUIClock = [] { return Now; };
  }
  // The screen point of a selector's zone (1..).
  static gdi::Point ZoneCentre(const GUIHotspotSelector* s, int zone) {
    const gdi::Rect& z = s->zones.at(size_t(zone - 1));
    return {s->rect.left + s->faceRect.left + (z.left + z.right) / 2, s->rect.top + s->faceRect.top + (z.top + z.bottom) / 2};
  }
  // The field ids of the shown page, in the order of their rows from the top.
  static std::vector<int32_t> RowsTopDown() {
    std::vector<std::pair<int32_t, int32_t>> rows;
    const NotebookPageValues v = NotebookReadPage();
    for (int i = 0; i < v.count; ++i)
      if (GUIWindow* c = NotebookFieldControl(v.fields[i].fieldId); c && !(c->state & GUISTATE_HIDDEN))
        rows.push_back({c->rect.top, v.fields[i].fieldId});
    std::sort(rows.begin(), rows.end());
    std::vector<int32_t> ids;
    for (const auto& r : rows) ids.push_back(r.second);
    return ids;
  }
  // Every shown control of the page stands inside the notebook, one row of
  // 22 pixels after the other.
  static void ExpectRowsOneAfterTheOther() {
    int32_t last = -1;
    for (int32_t id : RowsTopDown()) {
      const GUIWindow* c = NotebookFieldControl(id);
      EXPECT_GT(c->rect.Width(), 20) << id;
      EXPECT_EQ(c->rect.Height(), 22) << id;
      EXPECT_GE(c->rect.left, EditorNotebook->rect.left) << id;
      EXPECT_LE(c->rect.right, EditorNotebook->rect.right) << id;
      if (last >= 0) EXPECT_EQ(c->rect.top, last + 22) << id;
      last = c->rect.top;
    }
  }
  static inline uint32_t Now = 1000;
};

TEST_F(DesignerSession, TheMapButtonsAndTheSmallMapMoveTheLargeMap) {
  OpenEditor();
  ASSERT_NE(EditorZoomSelector, nullptr);
  ASSERT_EQ(EditorZoomSelector->zones.size(), 2u);
  ASSERT_EQ(EditorScrollSelector->zones.size(), 4u);
  const int32_t zoom = EditorLargeMap->zoom;
  const gdi::Point in = ZoneCentre(EditorZoomSelector, 1);
  Click(in.x, in.y);
  Click(in.x, in.y);
  EXPECT_EQ(EditorLargeMap->zoom, zoom + 2);
  const gdi::Point out = ZoneCentre(EditorZoomSelector, 2);
  Click(out.x, out.y);
  EXPECT_EQ(EditorLargeMap->zoom, zoom + 1);

  // A click on a scroll button moves the view by 10 image pixels; the
  // small map's frame follows.
  const gdi::Rect view = EditorLargeMap->viewRect;
  const gdi::Rect frame = EditorSmallMap->viewRect;
  const gdi::Point right = ZoneCentre(EditorScrollSelector, 2);
  Click(right.x, right.y);
  EXPECT_EQ(EditorLargeMap->viewRect.left, view.left + 10);
  EXPECT_GT(EditorSmallMap->viewRect.left, frame.left);

  // Held, the down button goes on moving at every tick of its timer.
  const gdi::Point down = ZoneCentre(EditorScrollSelector, 4);
  const int32_t top = EditorLargeMap->viewRect.top;
  Down(down.x, down.y);
  for (int tick = 0; tick < 3; ++tick) {
    Now += 300;
    Frame();
  }
  Up(down.x, down.y);
  EXPECT_GE(EditorLargeMap->viewRect.top, top + 30) << "three ticks held, and the release";

  // A click on the small map centres the large map's view there.
  const gdi::Rect before = EditorLargeMap->viewRect;
  Click(EditorSmallMap->rect.left + 20, EditorSmallMap->rect.top + 20);
  EXPECT_LT(EditorLargeMap->viewRect.left, before.left);
  EXPECT_LT(EditorLargeMap->viewRect.top, before.top);
}

TEST_F(DesignerSession, TheUnitPageShowsAndEditsAStructureAndAVehicle) {
  OpenEditor();
  // The last item of the axis military structures, a tent.
  Choose({MenuCreate, MenuCreateStructures, 8485, 0x2054});
  ASSERT_EQ(EditorPlacementTool.typeCode, 0x2054) << "the item is reached with the mouse";
  const int objects = ObjectIconCount;
  ClickMap(300, 200);
  ASSERT_EQ(ObjectIconCount, objects + 1);
  SimEntity* tent = ObjectIconTable[ObjectIconCount - 1].object;
  ASSERT_EQ(NotebookState.selected, tent);
  EXPECT_EQ(RowsTopDown(), std::vector<int32_t>({145, 146, 147, 149}));
  ExpectRowsOneAfterTheOther();
  EXPECT_EQ(Shown(145), "Tent 2");
  EXPECT_EQ(tent->side, 2);
  ChooseRow(149, "SW");
  EXPECT_NEAR(tent->yaw, 5 * 3.14159f / 4, 1e-5);
  EXPECT_EQ(Shown(149), "SW");
  GUIWindow* icon = ObjectIconTable[ObjectIconCount - 1].window;
  const int left = icon->rect.left;
  Type(146, "100000");
  EXPECT_FLOAT_EQ(tent->position[0], 100000.0f);
  EXPECT_NE(icon->rect.left, left) << "the icon follows";
  Type(146, "12a");
  EXPECT_FLOAT_EQ(tent->position[0], 100000.0f);

  Choose({MenuCreate, MenuCreateArmor, MenuArmorAxis, 0x3000});
  ClickMap(350, 220);
  SimEntity* tank = ObjectIconTable[ObjectIconCount - 1].object;
  ASSERT_EQ(NotebookState.selected, tank);
  EXPECT_EQ(RowsTopDown(), std::vector<int32_t>({145, 146, 147, 150, 149, 148}));
  ExpectRowsOneAfterTheOther();
  EXPECT_EQ(Shown(145), "Tiger");
  EXPECT_EQ(Shown(148), "AXIS");
  EXPECT_EQ(Shown(150), "Hold");
  ChooseRow(149, "E");
  ChooseRow(150, "Advance");
  EXPECT_NEAR(tank->velocity[0], 2.0f, 1e-4);
  EXPECT_EQ(Shown(150), "Advance");
}

// The last item of every structure list stands on the screen and is
// chosen with the mouse.
TEST_F(DesignerSession, EveryStructureListIsReachedToItsLastItem) {
  OpenEditor();
  Frame();  // the screen's after-open adjustment
  struct Case {
    int32_t menu, last;
  };
  const Case cases[] = {{8490, 0x2054}, {8481, 0x2031}, {8482, 0x2051}, {8483, 0x203e}, {8484, 0x2030},
                        {8485, 0x2054}, {8486, 0x2031}, {8487, 0x2051}, {8488, 0x203e}, {8489, 0x2030}};
  for (const Case& c : cases) {
    EditorPlacementTool = {0, 0, 0, 0, 0, -1};
    Choose({MenuCreate, MenuCreateStructures, c.menu, c.last});
    EXPECT_EQ(EditorPlacementTool.typeCode, c.last) << c.menu;
    const GUIWindow* item = EditorMenuItem(c.menu, c.last);
    ASSERT_NE(item, nullptr) << c.menu;
    EXPECT_GE(item->rect.top, 0) << c.menu;
    EXPECT_LE(item->rect.bottom, 600) << c.menu;
    EXPECT_LE(item->rect.right, 800) << c.menu;
  }
}

// A menu item answers anywhere on its row: on its label as well as on
// the face beside it.
TEST_F(DesignerSession, MenuItemsAnswerOnTheirLabels) {
  OpenEditor();
  Frame();
  auto onLabel = [](const GUIWindow* w) { return gdi::Point{w->rect.left + 3, (w->rect.top + w->rect.bottom) / 2}; };
  GUIMenu* bar = EditorMenuBar;
  GUIWindow* create = nullptr;
  for (GUIWindow* w : bar->items)
    if (w->id == MenuCreate) create = w;
  ASSERT_NE(create, nullptr);
  const gdi::Point c = onLabel(create);
  Down(c.x, c.y);
  GUIMenu* createMenu = static_cast<GUICascadeItem*>(create)->subMenu;
  ASSERT_FALSE(createMenu->state & GUISTATE_HIDDEN) << "\"create\" opened from its label";
  GUIWindow* flight = EditorMenuItem(MenuCreate, MenuCreateFlight);
  ASSERT_NE(flight, nullptr);
  Move(onLabel(flight).x, onLabel(flight).y);
  GUIMenu* flights = static_cast<GUICascadeItem*>(flight)->subMenu;
  ASSERT_FALSE(flights->state & GUISTATE_HIDDEN) << "\"flight\" opened from its label";
  GUIWindow* allied = EditorMenuItem(MenuCreateFlight, MenuFlightAllied);
  ASSERT_NE(allied, nullptr);
  Move(onLabel(allied).x, onLabel(allied).y);
  GUIWindow* p47 = EditorMenuItem(MenuFlightAllied, 0x1002);
  ASSERT_NE(p47, nullptr);
  Move(onLabel(p47).x, onLabel(p47).y);
  Up(onLabel(p47).x, onLabel(p47).y);
  EXPECT_EQ(EditorPlacementTool.typeCode, 0x1002);
  // A check item of the view menu flips on its label.
  GUIWindow* view = nullptr;
  for (GUIWindow* w : bar->items)
    if (w->id == MenuView) view = w;
  ASSERT_NE(view, nullptr);
  const int checked = EditorMenuItemChecked(MenuView, ItemViewFlights);
  Down(onLabel(view).x, onLabel(view).y);
  GUIWindow* flightsItem = EditorMenuItem(MenuView, ItemViewFlights);
  ASSERT_NE(flightsItem, nullptr);
  Move(onLabel(flightsItem).x, onLabel(flightsItem).y);
  Up(onLabel(flightsItem).x, onLabel(flightsItem).y);
  EXPECT_NE(EditorMenuItemChecked(MenuView, ItemViewFlights), checked);
}

TEST_F(DesignerSession, PlanesAreNamedByTheirPlaceInTheFlight) {
  OpenEditor();
  GroupEntity* flight = Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000}, 200, 150);
  ASSERT_NE(flight, nullptr);
  Choose({MenuObject, MenuAdd, ItemAddPlane});
  ASSERT_EQ(flight->memberCount, 2);
  const auto* leader = static_cast<AircraftEntity*>(flight->members[0]);
  const auto* wing = static_cast<AircraftEntity*>(flight->members[1]);
  EXPECT_STREQ(leader->mpCallSign, "Leader");
  EXPECT_STREQ(wing->mpCallSign, "Wing1");
  const std::string text = Written();
  EXPECT_NE(text.find(".MPCallsign  Leader"), std::string::npos);
  EXPECT_NE(text.find(".MPCallsign  Wing1"), std::string::npos);
}

TEST_F(DesignerSession, EveryAircraftTypeShowsOnTheFlightPage) {
  OpenEditor();
  struct Case {
    int32_t menu, code;
    const char* shown;
  };
  // The notebook's lists spell two types otherwise than the catalog.
  const Case cases[] = {{MenuFlightAllied, 0x100b, "B-26c"}, {MenuFlightAxis, 0x1008, "He 111h"},
                        {MenuFlightAllied, 0x100e, "C-47A"}, {MenuFlightAxis, 0x100f, "V1"}};
  int y = 60;
  for (const Case& c : cases) {
    GroupEntity* flight = Place({MenuCreate, MenuCreateFlight, c.menu, c.code}, 200, y += 40);
    ASSERT_NE(flight, nullptr) << c.shown;
    EXPECT_EQ(Shown(4), c.shown);
  }
  // Choosing the spelling of the list gives the catalog's type.
  GroupEntity* bombers = Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x100a}, 300, 100);
  ASSERT_NE(bombers, nullptr);
  ChooseRow(4, "B-26c");
  EXPECT_EQ(bombers->members[0]->Subtype(), 0x100b);
  EXPECT_EQ(Shown(4), "B-26c");
}

TEST_F(DesignerSession, ANewMissionEmptiesThePageAndNothingOfTheOldFlightCanBeEdited) {
  OpenEditor();
  GroupEntity* flight = Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000}, 200, 150);
  ASSERT_NE(flight, nullptr);
  ASSERT_NE(NotebookFieldControl(4), nullptr);
  Answers = {28};  // "Reset Mission?" Yes
  Choose({MenuFile, ItemNewMission});
  EXPECT_EQ(NotebookState.selected, nullptr);
  EXPECT_EQ(NotebookState.currentKind, 0);
  EXPECT_EQ(NotebookReadPage().count, 0) << "the page shows no field";
  EXPECT_EQ(NotebookTab(0), nullptr);
  EXPECT_TRUE(EditorMenuItem(MenuAdd, ItemAddPlane)->state & GUISTATE_DISABLED);
  // The next flight shows whole.
  ASSERT_NE(Place({MenuCreate, MenuCreateFlight, MenuFlightAxis, 0x1005}, 220, 160), nullptr);
  EXPECT_EQ(Shown(1), "AXIS");
  EXPECT_EQ(Shown(4), "Fw 190A");
}

// The editor's screen closes for a flight and opens again after it: the
// notebook keeps nothing of the page it showed once its windows have gone
// (a window of the next screen may stand at one of their addresses, and
// the next page shown would destroy it), and the new screen's bar and
// notebook stand whole.
TEST_F(DesignerSession, TheEditorOpenedAgainHoldsNoWindowOfTheScreenBefore) {
  OpenEditor();
  ASSERT_NE(Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000}, 200, 150), nullptr);
  ASSERT_NE(NotebookTab(0), nullptr);
  ASSERT_NE(NotebookFieldControl(4), nullptr);
  GUIClose();
  ASSERT_FALSE(GUIIsOpen);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(NotebookTab(i), nullptr) << "tab " << i << " of the closed screen";
  EXPECT_EQ(NotebookFieldControl(4), nullptr);
  TheModeStack.Pop();
  OpenEditor();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(NotebookTab(i), nullptr) << "tab " << i;
  EXPECT_EQ(NotebookReadPage().count, 0);
  ASSERT_TRUE(GUIIsLive(EditorNotebook));
  ASSERT_NE(EditorMenuBar, nullptr);
  EXPECT_EQ(EditorMenuBar->items.size(), 7u);
  // The next flight's page is whole, and so is the rest of the screen.
  ASSERT_NE(Place({MenuCreate, MenuCreateFlight, MenuFlightAxis, 0x1005}, 220, 160), nullptr);
  EXPECT_EQ(Shown(4), "Fw 190A");
  EXPECT_TRUE(GUIIsLive(EditorNotebook));
  EXPECT_EQ(EditorMenuBar->items.size(), 7u);
}

// A trigger's message typed into its box stays when the designer clicks
// another tab (the box still has the keyboard) and is written to the file.
TEST_F(DesignerSession, ATriggersMessageSurvivesATabChangeAndTheMissionFile) {
  OpenEditor();
  Choose({MenuTrigger, ItemTriggerCreate});
  Trigger* t = NotebookState.trigger;
  ASSERT_NE(t, nullptr);
  ClickTab(3);
  ChooseRow(112, "Display Text");
  GUIWindow* box = NotebookFieldControl(116);
  ASSERT_NE(box, nullptr);
  ClickWindow(box);
  ASSERT_EQ(GUIFocusWindow, box) << "the box has the keyboard";
  box->SetText("Bridge at Remagen taken");
  ClickTab(0);
  ASSERT_NE(t->actions[0], nullptr);
  EXPECT_STREQ(t->actions[0]->slot[0], "Bridge at Remagen taken");
  ClickTab(3);
  EXPECT_EQ(Shown(116), "Bridge at Remagen taken");
  EXPECT_NE(Written().find("Bridge at Remagen taken"), std::string::npos);
}

}  // namespace

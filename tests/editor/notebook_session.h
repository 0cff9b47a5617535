// Fixture of the notebook's tests on the running editor screen: the page
// controls' skins, placing objects with the menus and the map, and
// choosing rows, typing texts and clicking tabs as the designer does.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "editor/notebook_window.h"
#include "gui/controls/list_items.h"
#include "missions/waypoints/waypoints.h"
#include "tests/editor/editor_fixture.h"

namespace editortest {

class NotebookSession : public EditorScreen {
 protected:
  void SetUp() override {
    EditorScreen::SetUp();
    // The page controls' and the tabs' skins.
    Solid("listbutton.BMP", 100, 22, 0xC0C0C0);
    Solid("Transsingleline.bmp", 100, 22, 0xE0E0E0);
    for (const char* f : {"mtab.bmp", "stab.bmp", "btab.bmp"}) CellSkin(f, {{"NORM", 30}, {"SEL", 30}, {"DIS", 30}});
    ASSERT_GE(MountResourceFolder(gametest::GameFolderPattern(skins_.string().c_str(), "*.*").c_str()), 1);
  }
  GroupEntity* Place(std::vector<int32_t> menu, int x, int y) {
    Choose(menu);
    const int before = FlightIconCount;
    ClickMap(x, y);
    return FlightIconCount > before ? FlightIconTable[FlightIconCount - 1].group : nullptr;
  }
  // Chooses the row of a list field that reads `text`, as the pop-up does.
  static void ChooseRow(int32_t field, const char* text) {
    GUIWindow* list = NotebookFieldControl(field);
    ASSERT_NE(list, nullptr) << field;
    const int32_t n = GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0);
    for (int32_t i = 0; i < n; ++i) {
      GUIListItem item{};
      GUISendMessage(list, GUIMSG_GETITEM, uintptr_t(i), reinterpret_cast<uintptr_t>(&item));
      if (std::strcmp(item.text, text) == 0) {
        GUISendMessage(list, GUIMSG_SETSEL, uintptr_t(i), 0);
        Frame();
        return;
      }
    }
    FAIL() << "no row " << text << " in field " << field;
  }
  // Types a text into an edit field and leaves it.
  static void Type(int32_t field, const char* text) {
    GUIWindow* edit = NotebookFieldControl(field);
    ASSERT_NE(edit, nullptr) << field;
    edit->SetText(text);
    GUISendMessage(edit->parent, GUIMSG_EDITDONE, 0, uintptr_t(uint32_t(edit->id)));
    Frame();
  }
  static std::string Shown(int32_t field) {
    const NotebookPageValues v = NotebookReadPage();
    const NotebookFieldValue* f = v.Find(field);
    return f ? f->text : "<none>";
  }
  // Clicks a tab of the shown kind with the mouse.
  static void ClickTab(int index) {
    GUIWindow* tab = NotebookTab(index);
    ASSERT_NE(tab, nullptr) << "tab " << index;
    ASSERT_FALSE(tab->state & GUISTATE_HIDDEN) << "tab " << index;
    const gdi::Point c = Centre(tab);
    Click(c.x, c.y);
  }
  static void ClickWindow(const GUIWindow* w) {
    ASSERT_NE(w, nullptr);
    const gdi::Point c = Centre(w);
    Click(c.x, c.y);
  }
  // The map icon of a flight or a waypoint; nullptr when it has none.
  static GUIWindow* IconOf(const void* object) {
    for (int i = 0; i < FlightIconCount; ++i)
      if (FlightIconTable[i].group == object) return FlightIconTable[i].window;
    for (int i = 0; i < WaypointIconCount; ++i)
      if (WaypointIconTable[i].point == object) return WaypointIconTable[i].window;
    return nullptr;
  }
  static bool Visible(const GUIWindow* w) {
    return w && GUIIsLive(const_cast<GUIWindow*>(w)) && !(w->state & GUISTATE_HIDDEN);
  }
  // The first airbase of the fixed world whose icon stands shown and well
  // inside the large map (more than 20 pixels from its edges), with that
  // icon in `*icon`; nullptr when there is none.
  static GroupEntity* AirbaseInsideMap(GUIWindow** icon) {
    gdi::Rect map{};
    GUIGetWindowRect(EditorLargeMap, &map);
    for (int i = 0; i < FlightIconCount; ++i) {
      GUIWindow* w = FlightIconTable[i].window;
      if (FlightIconTable[i].group->Subtype() == GroupAirbase && Visible(w) && w->rect.left > map.left + 20 &&
          w->rect.right < map.right - 20 && w->rect.top > map.top + 20 && w->rect.bottom < map.bottom - 20) {
        *icon = w;
        return FlightIconTable[i].group;
      }
    }
    return nullptr;
  }
  // A map pick waiting for a runway: an airbase well inside the map, an
  // Allied flight with a way set whose new point is chosen, and that
  // point's target a Runway to be selected from the map.
  struct RunwayPick {
    GUIWindow* airbaseIcon = nullptr;
    GroupEntity* airbase = nullptr;
    GroupEntity* flight = nullptr;
    FlightWaypoint* point = nullptr;
  };
  void StartRunwayPick(RunwayPick* pick) {
    pick->airbase = AirbaseInsideMap(&pick->airbaseIcon);
    ASSERT_NE(pick->airbase, nullptr) << "an airbase of the fixed world on the map";
    pick->flight = Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000}, 40, 40);
    ASSERT_NE(pick->flight, nullptr);
    Choose({MenuCreate, MenuWaySet, ItemWaySetForFlight});
    ClickMap(60, 250);
    pick->point = static_cast<FlightWaypoint*>(NotebookState.selected);
    ASSERT_EQ(NotebookState.currentKind, 3);
    ClickTab(1);
    ChooseRow(36, "Runway");
    ASSERT_EQ(pick->point->type, 3);
    ChooseRow(49, "Select From Map");
    ASSERT_EQ(PickFromMapState.active, 1);
  }
};


}  // namespace editortest

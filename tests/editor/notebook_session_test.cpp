// The notebook's pages in the running editor, through the program's
// wiring: an object placed with the menus and the map is shown on its
// page, a field changed in the page's control is applied to the object and
// the icon follows, and the mission written and read back keeps it.
#include <cmath>
#include <cstring>

#include "ai/brains/brains.h"
#include "core/world/entity.h"
#include "editor/map_icons.h"
#include "editor/mission_ops.h"
#include "editor/notebook_window.h"
#include "gui/controls/list_items.h"
#include "gui/toolkit/gui_cdib.h"
#include "missions/files/mission_records.h"
#include "tests/editor/notebook_session.h"

namespace {

using namespace editortest;

TEST_F(NotebookSession, FlightPageEditsReachTheFlightAndItsIcon) {
  OpenEditor();
  GroupEntity* flight = Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000}, 200, 150);
  ASSERT_NE(flight, nullptr);
  ASSERT_EQ(NotebookState.selected, flight);
  EXPECT_EQ(Shown(1), "Allied");
  EXPECT_EQ(Shown(4), "HH-MkII");
  EXPECT_EQ(Shown(21), "5,000");

  // A fighter flight with the player's plane cannot become bombers.
  ChooseRow(4, "B-17E");
  EXPECT_EQ(flight->members[0]->Subtype(), 0x1000);
  EXPECT_EQ(Shown(4), "HH-MkII");  // the page shows the flight as it is

  ChooseRow(23, "0 mph");
  const float speed = std::hypot(flight->velocity[0], flight->velocity[2]);
  EXPECT_NEAR(speed, 170 * 0.44722718f, 1e-3);
  EXPECT_EQ(Shown(23), "170 mph");

  GUIWindow* icon = FlightIconTable[FlightIconCount - 1].window;
  const int iconLeft = icon->rect.left;
  Type(20, "120000");
  EXPECT_FLOAT_EQ(flight->position[0], 120000.0f);
  EXPECT_NE(icon->rect.left, iconLeft);  // the icon follows
  Type(20, "-5");
  EXPECT_FLOAT_EQ(flight->position[0], 120000.0f);

  ChooseRow(2, "Baddog");
  ChooseRow(3, "Red");
  char name[64];
  GetAggregateDisplayName(name, sizeof name, flight);
  EXPECT_STREQ(name, "Baddog Red");
}

TEST_F(NotebookSession, DivisionPageEditsAndTheHiddenFlagSurviveTheMissionFile) {
  OpenEditor();
  GroupEntity* division = Place({MenuCreate, MenuCreateDivision, MenuDivisionAllied}, 220, 160);
  ASSERT_NE(division, nullptr);
  ASSERT_EQ(NotebookState.currentKind, 4);
  // The icon shows the picture of its name's class, marked while selected:
  // 59 for the first four Allied names, 53 for the fifth and sixth.
  const FlightIconEntry* icon = nullptr;
  for (int i = 0; i < FlightIconCount; ++i)
    if (FlightIconTable[i].group == division) icon = &FlightIconTable[i];
  ASSERT_TRUE(icon && icon->window && icon->window->skin);
  EXPECT_EQ(icon->skin, 59);
  ChooseRow(57, "29th Armd Bde (B)");
  EXPECT_EQ(icon->skin, 53);
  EXPECT_STREQ(icon->window->skin->name, MapIconSkinName(53));
  EXPECT_EQ(Shown(64), "British");
  ChooseRow(67, "Hold");
  ChooseRow(71, "SW");
  auto* info = reinterpret_cast<DivisionInfo*>(division->groupInfo);
  EXPECT_EQ(info->stance, 2);
  EXPECT_NEAR(division->yaw, 5 * 3.14159f / 4, 1e-5);
  EditorToggleHidden(GUIGetRootWindow());
  EXPECT_EQ(division->iconHidden, 1);

  const std::string text = Written();
  ClearMissionWorld();
  ASSERT_EQ(Read(text), 1);
  GroupEntity* again = nullptr;
  for (SimEntity* g = FirstGroup(); g; g = NextGroup())
    if (g->Subtype() == GroupDivision) again = static_cast<GroupEntity*>(g);
  ASSERT_NE(again, nullptr);
  auto* kept = reinterpret_cast<DivisionInfo*>(again->groupInfo);
  EXPECT_EQ(kept->nameIndex, 4);
  EXPECT_EQ(kept->stance, 2);
  EXPECT_EQ(again->iconHidden, 1);
}

}  // namespace

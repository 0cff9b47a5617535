// The network briefing's hold on the editor screen through the program's
// wiring: its controls disabled and enabled again, and the way out to the
// multiplayer war room.
#include "core/world/entity_registry.h"
#include "editor/notebook_window.h"
#include "gui/rooms/war_room.h"
#include "missions/session/session.h"
#include "tests/editor/notebook_session.h"

namespace {

using namespace editortest;

class BriefingControls : public NotebookSession {
 protected:
  // A null window counts as not disabled, so a check that a control is held also fails when the
  // control is missing.
  static bool Disabled(const GUIWindow* w) { return w && (w->state & GUISTATE_DISABLED); }
};

TEST_F(BriefingControls, DisabledControlsTakeNoClickAndComeBackEnabled) {
  OpenEditor();
  const int fixed = FlightIconCount;  // the fixed world's airbases come first
  Choose({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000});
  ClickMap(150, 120);
  ASSERT_EQ(FlightIconCount, fixed + 1);
  GUIWindow* squad = NotebookFieldControl(2);
  ASSERT_NE(squad, nullptr) << "the flight's page is shown";

  // A second flight is chosen but not yet put down, so the placement tool is armed when the hold
  // begins. Without that, the click on the held map would place nothing anyway and prove nothing.
  Choose({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000});
  ASSERT_EQ(EditorPlacementTool.active, 1);
  EditorEnableControls(0);
  for (GUIWindow* w : {static_cast<GUIWindow*>(EditorMenuBar), static_cast<GUIWindow*>(EditorLargeMap),
                       EditorFlyButton, squad})
    EXPECT_TRUE(Disabled(w));
  ClickMap(300, 200);
  EXPECT_EQ(FlightIconCount, fixed + 1) << "the held map places nothing";

  EditorEnableControls(1);
  for (GUIWindow* w : {static_cast<GUIWindow*>(EditorMenuBar), static_cast<GUIWindow*>(EditorLargeMap),
                       EditorFlyButton, NotebookFieldControl(2)})
    EXPECT_FALSE(Disabled(w));
  // The same point as the click during the hold, with no new menu choice: the placement armed
  // before the hold is still pending, and the icons go from fixed + 1 to fixed + 2.
  ClickMap(300, 200);
  EXPECT_EQ(FlightIconCount, fixed + 2);
}

TEST_F(BriefingControls, APageShownWhileHeldIsHeldToo) {
  OpenEditor();
  Choose({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000});
  ClickMap(150, 120);
  // The newest flight has the last icon, so it is found at the count less one.
  GroupEntity* flight = FlightIconTable[FlightIconCount - 1].group;
  Choose({MenuCreate, MenuCreateDivision, MenuDivisionAllied});
  ClickMap(300, 200);
  EditorEnableControls(0);
  // The flight's page is asked for after the controls were disabled, so the hold has to reach a
  // page shown later.
  GUISendMessage(EditorNotebook, NBMSG_SELECTOBJECT, reinterpret_cast<uintptr_t>(flight), 2);
  ASSERT_NE(NotebookFieldControl(2), nullptr);
  EXPECT_TRUE(Disabled(NotebookFieldControl(2)));
  EditorEnableControls(1);
  EXPECT_FALSE(Disabled(NotebookFieldControl(2)));
}

TEST_F(BriefingControls, LeavingTheBriefingEndsTheSessionAndOpensTheMultiplayerWarRoom) {
  OpenEditor();
  Choose({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000});
  ClickMap(150, 120);
  // A selection and a live session must exist first, or finding them gone afterwards would show
  // nothing.
  ASSERT_NE(NotebookState.selected, nullptr);
  ASSERT_TRUE(SessionLive());
  // A handle, not the address: the war room's root may well be made where
  // the editor's was.
  const GUIWindowHandle editorRoot = GUIHandleOf(GUIGetRootWindow());
  // Cleared so that the 14 read below can only have been set on the way out.
  WarRoomMode = 0;
  ExitBriefingToFrontEnd();
  EXPECT_EQ(NotebookState.selected, nullptr);
  EXPECT_EQ(NotebookState.selectionKind, 0);
  EXPECT_FALSE(SessionLive());
  EXPECT_EQ(WarRoomMode, 14);
  EXPECT_TRUE(GUIIsOpen) << "the war room is the screen now";
  // An open GUI alone could still be the editor; the dead handle beside a live root shows that the
  // screen was replaced.
  EXPECT_FALSE(GUIIsLive(editorRoot));
  EXPECT_TRUE(GUIIsLive(GUIGetRootWindow()));
}

}  // namespace

// The editor's "delete" command in the running editor: confirmed with
// "Yes", the player's plane moving to the next fighter flight, and the
// refusals with their texts.
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "editor/mission_ops.h"
#include "missions/waypoints/waypoints.h"
#include "tests/editor/editor_fixture.h"

namespace {

using namespace editortest;

// Queued in Answers, this key closes the confirmation box as a refusal; the later delete that
// queues no answer goes through.
constexpr int KeyEscape = 1;

class MissionDelete : public EditorScreen {
 protected:
  // Detects success by the growth of FlightIconCount and takes the last table entry as the new
  // flight, which relies on new icons being appended. A click that places nothing gives null, so
  // callers assert the result.
  GroupEntity* Place(std::vector<int32_t> menu, int x, int y) {
    Choose(menu);
    const int before = FlightIconCount;
    ClickMap(x, y);
    return FlightIconCount > before ? FlightIconTable[FlightIconCount - 1].group : nullptr;
  }
  static void SelectObject(void* object, int32_t kind) {
    GUISendMessage(GUIGetRootWindow(), EDMSG_SELECT, reinterpret_cast<uintptr_t>(object), uintptr_t(kind));
  }
  // Compares addresses only and never reads through e, so it can be asked about an entity that has
  // already been deleted. NextEntity takes no argument, so the walk's position is shared: start no
  // other walk inside the loop.
  static bool Registered(const SimEntity* e) {
    for (SimEntity* x = FirstEntity(); x; x = NextEntity())
      if (x == e) return true;
    return false;
  }
};

TEST_F(MissionDelete, DeletingThePlayersFlightMakesTheNextFighterFlightThePlayers) {
  OpenEditor();
  GroupEntity* first = Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000}, 200, 150);
  ASSERT_NE(first, nullptr);
  SimEntity* player = PlayerEntity;
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(player->owningGroup, first);
  GroupEntity* second = Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000}, 300, 200);
  ASSERT_NE(second, nullptr);
  // Counted after both flights are in place, so one deletion must lower each number by exactly
  // one.
  const int icons = FlightIconCount;
  const int flights = EditorGroupCounts.alliedFlights;

  // "No" keeps everything.
  SelectObject(first, 2);
  Answers = {KeyEscape};
  EditorDeleteSelected(GUIGetRootWindow());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "deletion warning: Are you sure you want to delete the flight?");
  EXPECT_EQ(FlightIconCount, icons);
  EXPECT_EQ(PlayerEntity, player);

  Boxes.clear();
  EditorDeleteSelected(GUIGetRootWindow());
  EXPECT_EQ(FlightIconCount, icons - 1);
  EXPECT_EQ(EditorGroupCounts.alliedFlights, flights - 1);
  EXPECT_FALSE(Registered(first));
  // Read afresh, because the earlier player pointer belonged to the deleted flight.
  ASSERT_NE(PlayerEntity, nullptr);
  EXPECT_EQ(PlayerEntity->owningGroup, second);
  EXPECT_EQ(MissionHasPlayer, 1);
  EXPECT_EQ(NotebookState.selected, second);
}

TEST_F(MissionDelete, RefusalsLeaveTheMissionAlone) {
  OpenEditor();
  // A flight holding a human plane that is not the player's.
  GroupEntity* flight = Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000}, 200, 150);
  ASSERT_NE(flight, nullptr);
  // The first flight placed already carries the player, so this second one can hold a human plane
  // that is not the player's.
  GroupEntity* other = Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000}, 300, 200);
  ASSERT_NE(other, nullptr);
  other->members[0]->flags |= EntityFlagPlayerToo;
  SelectObject(other, 2);
  const int icons = FlightIconCount;
  EditorDeleteSelected(GUIGetRootWindow());
  EXPECT_EQ(FlightIconCount, icons);
  EXPECT_TRUE(Registered(other));

  // The only point of a way set that a flight flies.
  const float at[3] = {50000, 3000, 50000};
  const int set = CreateWaypointSet(at);
  ASSERT_GE(set, 0);
  // Storing the index in one plane is enough to make the set count as used.
  static_cast<AircraftEntity*>(flight->members[0])->waypointSet = set;
  Boxes.clear();
  // The selection is written straight into the notebook's state here; the point, its kind and its
  // set belong together.
  NotebookState.selected = FlightPoint(set, 0);
  NotebookState.currentKind = 3;
  NotebookState.waySet = set;
  EditorDeleteSelected(GUIGetRootWindow());
  // The refusal is the second box: the set's use is reported only after a first box has been
  // answered.
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[1], "deletion warning: Way point being used by flight...cannot be deleted!");
  EXPECT_NE(FlightPoint(set, 0), nullptr);

  // The fixed world.
  SimEntity* kept = nullptr;
  for (int i = 0; i < ObjectIconCount && !kept; ++i)
    if (ObjectIconTable[i].object && (ObjectIconTable[i].object->flags & EntityFlagKeep)) kept = ObjectIconTable[i].object;
  ASSERT_NE(kept, nullptr);  // the bridges and buildings of the map
  Boxes.clear();
  NotebookState.selected = kept;
  NotebookState.currentKind = 7;
  EditorDeleteSelected(GUIGetRootWindow());
  // A single box this time: a kept object is refused without a question first.
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "deletion error: You cannot delete this item!");
  EXPECT_TRUE(Registered(kept));
}

}  // namespace

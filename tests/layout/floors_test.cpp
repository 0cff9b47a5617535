// The house keeps its floors: every room is on the README's layout table,
// no include climbs to a higher floor, and no library calls one above it or
// one it does not declare. A small tree of our own shows the checks catch
// what they are for.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/layout/floors.h"
#include "tests/support/temp_path.h"

namespace fs = std::filesystem;

namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> TreeFloors() { return floors::ReadFloors(fs::path(VARNHOLD_SOURCE_DIR) / "README.md"); }

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(Floors, TheReadmeTableListsEveryRoomOnce) {
  std::vector<std::string> rooms = TreeFloors();
  ASSERT_GT(rooms.size(), 20u) << "the README's layout table names no rooms";
  // The spine is the top floor.
  EXPECT_EQ(rooms.back(), "app/");
  std::vector<std::string> missing;
  for (const std::string& folder : floors::LibraryFolders(VARNHOLD_SOURCE_DIR))
    if (floors::RoomOf(folder, rooms) != folder) missing.push_back(folder);
  EXPECT_TRUE(missing.empty()) << "rooms missing from the README's layout table:\n" << Joined(missing);
}

TEST(Floors, NoIncludeClimbsAFloor) {
  std::vector<std::string> rooms = TreeFloors();
  ASSERT_FALSE(rooms.empty());
  std::vector<std::string> climbing = floors::ClimbingIncludes(VARNHOLD_SOURCE_DIR, rooms);
  EXPECT_TRUE(climbing.empty()) << Joined(climbing);
}

// The top folders, read in the table's order, are the floors: each holds
// one run of rooms, and none includes a later one.
TEST(Floors, TheTopFoldersAreTheFloors) {
  std::vector<std::string> rooms = TreeFloors();
  std::vector<std::string> tops = floors::TopFolders(rooms);
  ASSERT_GT(tops.size(), 10u);
  EXPECT_EQ(tops.front(), "platform/");
  EXPECT_EQ(tops.back(), "app/");
  std::vector<std::string> split = floors::SplitTopFolders(rooms);
  EXPECT_TRUE(split.empty()) << Joined(split);
  std::vector<std::string> later = floors::LaterTopFolderIncludes(VARNHOLD_SOURCE_DIR, rooms);
  EXPECT_TRUE(later.empty()) << Joined(later);
}

// The include circles left inside rooms, each a part whose files depend on
// each other by design (a brain core and its behaviours, the spine's wiring,
// the graphics library around its context, the window tree and its driver).
// A circle that is new, or that draws in a module beyond these, fails.
TEST(Floors, NoNewIncludeCircleInARoom) {
  const std::vector<std::vector<std::string>> kept = {
      {"ai/pilot/combat_helpers", "ai/pilot/gunners", "ai/pilot/pilot_brain", "ai/pilot/target_lists",
       "ai/pilot/waypoint_actions", "ai/pilot/wingman_orders"},
      {"app/application", "app/application_flight_modes", "app/cockpit_services", "app/display",
       "app/mission_screen_services", "app/movie_services", "app/session_trace", "app/shell_services",
       "app/slot_report"},
      {"audio/ambient_sound", "audio/engine_sound"},
      {"core/world/entity", "core/world/entity_data", "core/world/entity_types", "core/world/vehicle_motion"},
      {"core/world/player_input", "core/world/world_events"},
      {"editor/map_icons", "editor/map_views"},
      {"editor/editor_screen", "editor/mission_ops", "editor/notebook_apply", "editor/notebook_fill",
       "editor/notebook_least", "editor/notebook_window", "editor/trigger_pages"},
      {"gui/rooms/museum_kiosk", "gui/rooms/shell_navigation", "gui/rooms/war_room"},
      {"gui/toolkit/gui_driver", "gui/toolkit/gui_fonts", "gui/toolkit/gui_window"},
      {"gx/GXClip", "gx/GXContext", "gx/GXDraw", "gx/GXFont", "gx/GXImage", "gx/GXLight", "gx/GXMath",
       "gx/GXSkipList", "gx/GXState", "gx/GXStats", "gx/GXTexture"},
      {"missions/triggers/trigger_actions", "missions/triggers/triggers"},
      {"platform/glide/glide2", "platform/glide/glide2_internal"},
  };
  std::vector<std::vector<std::string>> circles = floors::IncludeCircles(VARNHOLD_SOURCE_DIR, TreeFloors());
  ASSERT_FALSE(circles.empty()) << "no include circle found: the list above may go";
  std::vector<std::string> added;
  for (const std::vector<std::string>& circle : circles) {
    bool known = std::any_of(kept.begin(), kept.end(), [&](const std::vector<std::string>& k) {
      return std::includes(k.begin(), k.end(), circle.begin(), circle.end());
    });
    if (!known) {
      std::string line;
      for (const std::string& m : circle) line += m + " ";
      added.push_back(line);
    }
  }
  EXPECT_TRUE(added.empty()) << "new include circles (break them with a header of the declarations both "
                                "files need, or make them one file):\n"
                             << Joined(added);
}

// Each library declares the libraries whose code it calls, and calls none on
// a higher floor: so no two libraries need each other and every program
// links whatever the order of its libraries.
TEST(Floors, NoLibraryCallsAHigherOneOrOneItDoesNotDeclare) {
  std::vector<std::string> rooms = TreeFloors();
  std::vector<floors::Library> libraries = floors::ReadLibraries(VARNHOLD_LIBRARY_LIST, VARNHOLD_SOURCE_DIR, rooms);
  ASSERT_GT(libraries.size(), 20u);
  std::map<std::string, const floors::Library*> byName;
  for (const floors::Library& library : libraries) byName[library.name] = &library;
  auto rank = [&](const std::string& room) {
    return std::find(rooms.begin(), rooms.end(), room) - rooms.begin();
  };
  std::vector<std::string> faults;
  int checked = 0;
  for (const auto& [name, needed] : floors::LinkNeeds(libraries)) {
    const floors::Library& library = *byName.at(name);
    for (const std::string& other : needed) {
      ++checked;
      const floors::Library& callee = *byName.at(other);
      if (rank(callee.room) > rank(library.room))
        faults.push_back(name + " (" + library.room + ") calls " + other + " (" + callee.room + "), a floor above it");
      if (!library.declared.count(other)) faults.push_back(name + " calls " + other + " but does not declare it");
    }
  }
  EXPECT_GT(checked, 100) << "nm found no calls between the libraries";
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The checks on a tree of our own: a climbing include is named with its file
// and line, an unlisted room is found, and a same-room or lower include is
// left alone.
TEST(Floors, TheChecksCatchAClimbAndAnUnlistedRoom) {
  fs::path root = UniqueTempPath("vh_floors");
  Write(root / "README.md",
        "# Tree\n\n## Layout\n\n| floor | rooms | what |\n|---|---|---|\n| low | `low/` | below |\n"
        "| high | `high/sub/` `high/` | above |\n\n## After\n\n| x | `after/` | not a floor |\n");
  Write(root / "low/CMakeLists.txt", "varnhold_library(NAME vh_low)\n");
  Write(root / "high/CMakeLists.txt", "varnhold_library(NAME vh_high DEPS vh_low)\n");
  Write(root / "high/sub/CMakeLists.txt", "varnhold_library(NAME vh_high_sub)\n");
  Write(root / "stray/CMakeLists.txt", "varnhold_library(NAME vh_stray)\n");
  Write(root / "tests/CMakeLists.txt", "add_library(helper STATIC a.cpp)\n");
  Write(root / "low/a.h", "#pragma once\n");
  Write(root / "high/sub/b.h", "#pragma once\n#include \"low/a.h\"\n");
  Write(root / "high/c.cpp", "#include \"high/sub/b.h\"\n#include <vector>\n#include \"low/a.h\"\n");
  Write(root / "low/d.cpp", "#include \"low/a.h\"\n\n  #  include \"high/c.cpp\"\n");
  std::vector<std::string> rooms = floors::ReadFloors(root / "README.md");
  EXPECT_EQ(rooms, (std::vector<std::string>{"low/", "high/sub/", "high/"}));
  EXPECT_EQ(floors::RoomOf("high/sub/b.h", rooms), "high/sub/");
  EXPECT_EQ(floors::RoomOf("high/c.cpp", rooms), "high/");
  EXPECT_EQ(floors::LibraryFolders(root), (std::vector<std::string>{"high/", "high/sub/", "low/", "stray/"}));
  EXPECT_EQ(floors::ClimbingIncludes(root, rooms),
            (std::vector<std::string>{"low/d.cpp:3: the room low/ includes high/c.cpp of high/, a room on a higher floor"}));
  fs::remove_all(root);
}

// A room of a lower top folder listed on a higher floor: its include of the
// floor below is allowed room by room, yet its folder includes a later one
// and both top folders are split. Each fault is named.
TEST(Floors, TheChecksCatchATopFolderOutOfOrder) {
  fs::path root = UniqueTempPath("vh_floors_tops");
  Write(root / "README.md",
        "## Layout\n\n| floor | rooms | what |\n|---|---|---|\n| low | `low/` | below |\n"
        "| high | `high/sub/` `low/up/` `high/` | above |\n");
  Write(root / "low/a.h", "#pragma once\n");
  Write(root / "high/sub/b.h", "#pragma once\n#include \"low/a.h\"\n");
  Write(root / "high/c.cpp", "#include \"high/sub/b.h\"\n#include \"low/up/e.h\"\n");
  Write(root / "low/up/e.h", "#pragma once\n#include \"low/a.h\"\n#include \"high/sub/b.h\"\n");
  std::vector<std::string> rooms = floors::ReadFloors(root / "README.md");
  EXPECT_EQ(floors::TopFolders(rooms), (std::vector<std::string>{"low/", "high/"}));
  EXPECT_TRUE(floors::ClimbingIncludes(root, rooms).empty());
  EXPECT_EQ(floors::SplitTopFolders(rooms),
            (std::vector<std::string>{
                "the room low/up/ of low/ stands apart from the other rooms of low/, after rooms of high/",
                "the room high/ of high/ stands apart from the other rooms of high/, after rooms of low/"}));
  EXPECT_EQ(floors::LaterTopFolderIncludes(root, rooms),
            (std::vector<std::string>{"low/up/e.h:3: the folder low/ includes high/sub/b.h of high/, a later top folder"}));
  fs::remove_all(root);
}

// Two modules that include each other form a circle; a third that only
// includes one of them stays out of it, and a header of the declarations
// both need breaks the circle.
TEST(Floors, TheCircleCheckFindsModulesThatIncludeEachOther) {
  fs::path root = UniqueTempPath("vh_floors_circles");
  Write(root / "README.md", "## Layout\n\n| floor | rooms | what |\n|---|---|---|\n| one | `room/` | all |\n");
  Write(root / "room/a.h", "#pragma once\n");
  Write(root / "room/a.cpp", "#include \"room/a.h\"\n#include \"room/b.h\"\n");
  Write(root / "room/b.h", "#pragma once\n");
  Write(root / "room/b.cpp", "#include \"room/b.h\"\n#include \"room/a.h\"\n");
  Write(root / "room/c.cpp", "#include \"room/a.h\"\n");
  std::vector<std::string> rooms = floors::ReadFloors(root / "README.md");
  EXPECT_EQ(floors::IncludeCircles(root, rooms), (std::vector<std::vector<std::string>>{{"room/a", "room/b"}}));
  Write(root / "room/shared.h", "#pragma once\n");
  Write(root / "room/b.cpp", "#include \"room/b.h\"\n#include \"room/shared.h\"\n");
  EXPECT_TRUE(floors::IncludeCircles(root, rooms).empty());
  fs::remove_all(root);
}

}  // namespace

// The floors of the source tree: the rooms (folders that are libraries of
// their own) in the order the README's layout table gives them, lowest
// first, and the checks that keep every include and every link need
// pointing at the same room or one on a lower floor.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace floors {

// Rooms in rank order, read from the table under "## Layout" of README.md:
// every backticked folder ("core/base/") in the table's second column, in
// the order they appear. Empty when the file or the table is missing.
std::vector<std::string> ReadFloors(const std::filesystem::path& readme);

// The room a source path (relative to the tree's root) belongs to: the
// longest listed folder that holds it, or "" when none does.
std::string RoomOf(const std::string& relativePath, const std::vector<std::string>& rooms);

// Folders below root that build a library (a CMakeLists.txt calling
// varnhold_library or add_library), outside tests/, bench/, tools/, cmake/
// and build folders, relative to root with a trailing slash.
std::vector<std::string> LibraryFolders(const std::filesystem::path& root);

// One include of a room that climbs: "file:line: ..." for each, naming the
// included file and both rooms.
std::vector<std::string> ClimbingIncludes(const std::filesystem::path& root, const std::vector<std::string>& rooms);

// The top folders ("audio/") in the order their rooms first appear in the
// table: the floors as the folders show them.
std::vector<std::string> TopFolders(const std::vector<std::string>& rooms);

// Each top folder is one floor: its rooms stand together in the table. One
// line for each room that stands apart from the rest of its top folder.
std::vector<std::string> SplitTopFolders(const std::vector<std::string>& rooms);

// One include that runs from a top folder to a later one: "file:line: ..."
// for each. A room may stand on a floor that allows an include its folder
// does not, so this is checked apart from ClimbingIncludes.
std::vector<std::string> LaterTopFolderIncludes(const std::filesystem::path& root,
                                                const std::vector<std::string>& rooms);

// Include circles inside a room. A module is a header and the source file of
// the same name in one folder ("ai/pilot/pilot_brain"); it reaches another
// module of its room when one of its files includes the other's header. Each
// circle is the sorted list of modules that reach each other, and the list
// of circles is sorted.
std::vector<std::vector<std::string>> IncludeCircles(const std::filesystem::path& root,
                                                     const std::vector<std::string>& rooms);

// A library as the build declared it.
struct Library {
  std::string name;                 // vh_core_base
  std::string room;                 // core/base/
  std::filesystem::path archive;    // empty for an interface library
  std::set<std::string> declared;   // vh_* libraries it links directly
};

// Reads the build's list: one library a line, "name|archive|source dir|deps;..".
std::vector<Library> ReadLibraries(const std::filesystem::path& list, const std::filesystem::path& root,
                                   const std::vector<std::string>& rooms);

// Which other libraries each library calls, from the symbols its archive
// leaves undefined and the archives that define them (nm).
std::map<std::string, std::set<std::string>> LinkNeeds(const std::vector<Library>& libraries);

}  // namespace floors

/*
 * Turns the README's layout table into an ordered list of rooms, then measures the source tree and
 * the built archives against that order. ReadFloors must run first: its list is handed to nearly
 * every later check, and a room's position in it is its rank. The include checks each walk the
 * tree afresh through ProjectIncludes, map both ends of an include to a room or top folder, and
 * compare ranks or gather edges for the circle search. The link check goes another way, from the
 * build's list through ReadLibraries to LinkNeeds, which runs nm on each archive. No state is kept
 * between calls apart from compiled regexes.
 */
#include "tests/layout/floors.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace floors {

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Folders of the tree that hold no rooms: tests, benchmarks, generators, the
// build's own files and build output.
bool OutsideTheFloors(const std::string& relative) {
  // Each entry ends in a slash, so callers must append one to a folder's path; otherwise "tests"
  // itself would not match and its contents would be walked.
  for (const char* skip : {"tests/", "bench/", "tools/", "data/", "cmake/", ".git/"})
    if (StartsWith(relative, skip)) return true;
  // A bare prefix with no slash, so "build/" and "build-debug/" are both left out.
  return StartsWith(relative, "build");
}

// Position in the table, 0 for the lowest floor, or -1 for a room that is not listed.
int Rank(const std::string& room, const std::vector<std::string>& rooms) {
  auto it = std::find(rooms.begin(), rooms.end(), room);
  return it == rooms.end() ? -1 : static_cast<int>(it - rooms.begin());
}

// Runs a shell command and returns its output without the newlines. The exit status is dropped,
// and a pipe that cannot be opened gives an empty list, so callers see a failure only as missing
// lines.
std::vector<std::string> RunLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  char buffer[4096];
  std::string line;
  while (fgets(buffer, sizeof buffer, pipe)) {
    // fgets hands over at most 4095 characters at a time, so a longer line arrives in pieces and
    // is complete only once a newline ends it.
    line += buffer;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      lines.push_back(line);
      line.clear();
    }
  }
  // Output may end without a newline; the last line still counts.
  if (!line.empty()) lines.push_back(line);
  pclose(pipe);
  return lines;
}

// The top folder of a path relative to the tree's root: "audio/" for
// "audio/radio/radio.h".
std::string TopFolderOf(const std::string& relative) {
  size_t slash = relative.find('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
}

// One quoted include of a source file in the floors, naming a file of the tree.
struct Include {
  std::string file;    // relative to the root
  int line;
  std::string target;  // relative to the root
};

// Works in two passes: collect the source files, then scan them line by line. Targets are resolved
// from the root only, the way the tree writes its includes.
std::vector<Include> ProjectIncludes(const fs::path& root) {
  // Allows blanks before and after the hash, as in `  #  include "high/c.cpp"`; includes in angle
  // brackets do not match.
  static const std::regex include("^\\s*#\\s*include\\s+\"([^\"]+)\"");
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string relative = fs::relative(it->path(), root).generic_string();
    if (it->is_directory() && OutsideTheFloors(relative + "/")) {
      // Stops the iterator from descending into this folder; a plain continue would still visit
      // everything below it.
      it.disable_recursion_pending();
      continue;
    }
    std::string ext = it->path().extension().string();
    if (it->is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".c")) files.push_back(it->path());
  }
  // Directory order is unspecified, so sorting keeps the reports in the same order on every run.
  std::sort(files.begin(), files.end());
  std::vector<Include> found;
  for (const fs::path& file : files) {
    std::string relative = fs::relative(file, root).generic_string();
    std::ifstream in(file);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      std::string target = m[1].str();
      if (!fs::exists(root / target)) continue;  // a system or same-folder header
      found.push_back({relative, number, target});
    }
  }
  return found;
}

}  // namespace

// A heading line switches the layout section on or off, and only table rows inside it are read.
// The order of the result is the ranking, so it must not be sorted.
std::vector<std::string> ReadFloors(const fs::path& readme) {
  std::vector<std::string> rooms;
  std::ifstream in(readme);
  bool inLayout = false;
  static const std::regex folder("`([a-z0-9_/]+/)`");
  for (std::string line; std::getline(in, line);) {
    if (StartsWith(line, "## ")) {
      // Any other "## " heading ends the section. A "### " heading does not match the prefix and
      // leaves it open.
      inLayout = line == "## Layout";
      continue;
    }
    if (!inLayout || !StartsWith(line, "|")) continue;
    // The second column of a table row holds the rooms.
    size_t first = line.find('|', 1);
    if (first == std::string::npos) continue;
    size_t second = line.find('|', first + 1);
    if (second == std::string::npos) continue;
    std::string cell = line.substr(first + 1, second - first - 1);
    // The header and the dashed row hold no backticked folder and add nothing. A folder named
    // twice keeps the rank of its first mention.
    for (std::sregex_iterator it(cell.begin(), cell.end(), folder), end; it != end; ++it)
      if (std::find(rooms.begin(), rooms.end(), (*it)[1].str()) == rooms.end()) rooms.push_back((*it)[1].str());
  }
  return rooms;
}

// Rooms end in a slash, so a match always stops at a folder boundary: "high/" does not hold
// "highway/x.h". With "high/sub/" and "high/" both listed, "high/sub/b.h" goes to the longer one
// whatever their order.
std::string RoomOf(const std::string& relativePath, const std::vector<std::string>& rooms) {
  std::string best;
  for (const std::string& room : rooms)
    if (StartsWith(relativePath, room) && room.size() > best.size()) best = room;
  return best;
}

std::vector<std::string> LibraryFolders(const fs::path& root) {
  std::vector<std::string> folders;
  static const std::regex library("(varnhold_library|add_library)\\(");
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string relative = fs::relative(it->path(), root).generic_string();
    if (it->is_directory() && OutsideTheFloors(relative + "/")) {
      it.disable_recursion_pending();
      continue;
    }
    // The root's own list file is passed over, since the root is not a room.
    if (it->path().filename() != "CMakeLists.txt" || it->path().parent_path() == root) continue;
    std::ifstream in(it->path());
    std::stringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    if (std::regex_search(body, library))
      folders.push_back(fs::relative(it->path().parent_path(), root).generic_string() + "/");
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

// Compares the ranks of the rooms at the two ends of each include; a higher rank stands later in
// the table.
std::vector<std::string> ClimbingIncludes(const fs::path& root, const std::vector<std::string>& rooms) {
  std::vector<std::string> found;
  for (const Include& include : ProjectIncludes(root)) {
    std::string room = RoomOf(include.file, rooms);
    if (room.empty()) continue;  // an unlisted room is reported apart
    std::string other = RoomOf(include.target, rooms);
    // A target in no listed room has no rank to compare, and includes within one room are free.
    if (other.empty() || other == room) continue;
    if (Rank(other, rooms) > Rank(room, rooms))
      found.push_back(include.file + ":" + std::to_string(include.line) + ": the room " + room + " includes " +
                      include.target + " of " + other + ", a room on a higher floor");
  }
  return found;
}

// The position in this result serves as the folder's rank in LaterTopFolderIncludes, so first
// appearance decides and later rooms do not move a folder.
std::vector<std::string> TopFolders(const std::vector<std::string>& rooms) {
  std::vector<std::string> tops;
  for (const std::string& room : rooms) {
    std::string top = TopFolderOf(room);
    if (std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
  }
  return tops;
}

// Follows the runs of equal top folders. For low/, high/sub/, low/up/, high/ the runs are low,
// high, low, high: the third room returns to closed low/ and the fourth to closed high/, so both
// are reported.
std::vector<std::string> SplitTopFolders(const std::vector<std::string>& rooms) {
  std::vector<std::string> found;
  std::set<std::string> closed;  // top folders whose run of rooms has ended
  std::string current;
  for (const std::string& room : rooms) {
    std::string top = TopFolderOf(room);
    if (top == current) continue;
    if (closed.count(top))
      found.push_back("the room " + room + " of " + top + " stands apart from the other rooms of " + top +
                      ", after rooms of " + current);
    if (!current.empty()) closed.insert(current);
    current = top;
  }
  return found;
}

// Ranks by top folder alone, so a file counts even when its own subfolder is not a listed room, as
// long as its top folder holds one.
std::vector<std::string> LaterTopFolderIncludes(const fs::path& root, const std::vector<std::string>& rooms) {
  std::vector<std::string> tops = TopFolders(rooms);
  auto rank = [&](const std::string& top) {
    auto it = std::find(tops.begin(), tops.end(), top);
    return it == tops.end() ? -1 : static_cast<int>(it - tops.begin());
  };
  std::vector<std::string> found;
  for (const Include& include : ProjectIncludes(root)) {
    std::string top = TopFolderOf(include.file);
    std::string other = TopFolderOf(include.target);
    // Rank -1 covers files at the root and top folders without rooms; neither takes part.
    if (top == other || rank(top) < 0 || rank(other) < 0) continue;
    if (rank(other) > rank(top))
      found.push_back(include.file + ":" + std::to_string(include.line) + ": the folder " + top + " includes " +
                      include.target + " of " + other + ", a later top folder");
  }
  return found;
}

// Builds a graph of modules from the includes that stay inside one room, then finds the groups
// whose members all reach each other. For a and b including each other, a gets index 0 and b index
// 1; b sees a on the stack and its low falls to 0, so b stays on the stack until a closes and pops
// both as one circle.
std::vector<std::vector<std::string>> IncludeCircles(const fs::path& root, const std::vector<std::string>& rooms) {
  auto module = [](const std::string& path) { return path.substr(0, path.rfind('.')); };
  std::map<std::string, std::set<std::string>> reaches;
  for (const Include& include : ProjectIncludes(root)) {
    std::string room = RoomOf(include.file, rooms);
    if (room.empty() || RoomOf(include.target, rooms) != room) continue;
    std::string from = module(include.file), to = module(include.target);
    // A source including its own header gives the same module at both ends and is no edge.
    if (from != to) reaches[from].insert(to);
    // Makes a target with no includes of its own a key too, so the lookups during the search add
    // nothing to the map being walked.
    reaches[to];
  }
  // Tarjan's strongly connected components, iterating instead of recursing.
  std::map<std::string, int> index, low;
  std::set<std::string> onStack;
  std::vector<std::string> stack;
  std::vector<std::vector<std::string>> circles;
  int counter = 0;
  for (const auto& [start, unused] : reaches) {
    if (index.count(start)) continue;
    // Stands in for the call stack: each entry is a module and the next neighbour it has still to
    // visit.
    std::vector<std::pair<std::string, std::set<std::string>::const_iterator>> work;
    auto enter = [&](const std::string& v) {
      index[v] = low[v] = counter++;
      stack.push_back(v);
      onStack.insert(v);
      work.emplace_back(v, reaches[v].cbegin());
    };
    enter(start);
    while (!work.empty()) {
      auto& [v, next] = work.back();
      if (next != reaches[v].cend()) {
        // Advance and copy before enter, which may reallocate work and leave v and next dangling.
        const std::string w = *next++;
        if (!index.count(w)) {
          enter(w);
        } else if (onStack.count(w)) {
          // Only a module still on the stack counts; one in a finished component cannot lead back
          // here.
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      // A copy, because pop_back destroys the entry v refers to.
      const std::string done = v;
      work.pop_back();
      // Passes the finished module's low to the one that entered it, as a recursive call would on
      // return.
      if (!work.empty()) low[work.back().first] = std::min(low[work.back().first], low[done]);
      // Low below index means an earlier module is reachable, so this one waits on the stack for
      // that module's component.
      if (low[done] != index[done]) continue;
      std::vector<std::string> component;
      for (;;) {
        std::string w = stack.back();
        stack.pop_back();
        onStack.erase(w);
        component.push_back(w);
        if (w == done) break;
      }
      // A module alone is no circle.
      if (component.size() > 1) {
        std::sort(component.begin(), component.end());
        circles.push_back(component);
      }
    }
  }
  std::sort(circles.begin(), circles.end());
  return circles;
}

std::vector<Library> ReadLibraries(const fs::path& list, const fs::path& root, const std::vector<std::string>& rooms) {
  std::vector<Library> libraries;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '|');) fields.push_back(field);
    // Blank or short lines are passed over. A library without dependencies yields three fields, as
    // getline gives no field after a trailing bar.
    if (fields.size() < 3) continue;
    Library library;
    library.name = fields[0];
    library.archive = fields[1];
    // The slash lets a folder that is itself a room match its own entry in RoomOf.
    std::string folder = fs::relative(fs::path(fields[2]), root).generic_string() + "/";
    library.room = RoomOf(folder, rooms);
    if (fields.size() > 3) {
      std::stringstream deps(fields[3]);
      // Only names beginning with vh_ are kept; other link items are not matched against rooms.
      for (std::string dep; std::getline(deps, dep, ';');)
        if (StartsWith(dep, "vh_")) library.declared.insert(dep);
    }
    libraries.push_back(library);
  }
  return libraries;
}

// Gathers what every archive defines and lacks, then joins the two by symbol. A library that needs
// no other has no entry in the result.
std::map<std::string, std::set<std::string>> LinkNeeds(const std::vector<Library>& libraries) {
  std::map<std::string, std::string> definedBy;
  std::map<std::string, std::set<std::string>> undefined;
  for (const Library& library : libraries) {
    if (library.archive.empty()) continue;
    for (const std::string& line : RunLines("nm -g --defined-only '" + library.archive.string() + "' 2>/dev/null")) {
      // "<address> <kind> <symbol>": strong code and data only; inline and
      // template code is weak and defined wherever it is used.
      size_t a = line.find(' ');
      // Lines without a space, such as a member's heading, hold no symbol. In "0000 T foo" the
      // space is at 4, the kind at 5 and the symbol starts at 7.
      if (a == std::string::npos || a + 3 > line.size()) continue;
      char kind = line[a + 1];
      // emplace keeps the first library seen to define a symbol.
      if (kind == 'T' || kind == 'D' || kind == 'B' || kind == 'R') definedBy.emplace(line.substr(a + 3), library.name);
    }
    for (const std::string& line : RunLines("nm -u '" + library.archive.string() + "' 2>/dev/null")) {
      size_t u = line.find("U ");
      if (u != std::string::npos) undefined[library.name].insert(line.substr(u + 2));
    }
  }
  // Resolved only after every archive is read, since a symbol may be defined by a library later in
  // the list.
  std::map<std::string, std::set<std::string>> needs;
  for (const auto& [name, symbols] : undefined)
    for (const std::string& symbol : symbols) {
      auto it = definedBy.find(symbol);
      // nm lists undefined symbols for each object, so one object may lack what another in the
      // same archive defines; that is no need. Symbols no archive here defines, such as the C
      // library's, drop out.
      if (it != definedBy.end() && it->second != name) needs[name].insert(it->second);
    }
  return needs;
}

}  // namespace floors

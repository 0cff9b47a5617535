// Globals that one room declares for others to set (an `extern` variable of
// a program header) and that only the tests ever write: the program reads a
// flag or table nobody fills, as an empty slot would leave it. The scan is
// textual: a write is an assignment, an increment, a reference or address
// taken, a copy into it, or the variable handed to a call.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace written_globals {

// The non-const variables declared `extern` in the headers of the given
// folders below root: name -> the header, relative to root.
std::map<std::string, std::string> DeclaredGlobals(const std::filesystem::path& root,
                                                   const std::vector<std::string>& folders);

// The names of `names` that the text writes somewhere. A file-scope
// definition of a name (its own line, the name before any parenthesis) is
// not a write. With `program` set, a variable handed to a call counts as
// written (the call may fill it); without it (the tests' side, where a check
// hands it on to be read) it does not, and a file that defines a variable of
// the same name at file scope writes only its own.
std::set<std::string> WrittenIn(const std::string& text, const std::set<std::string>& names, bool program);

// The same over every .cpp and .h file below the folders of root.
std::set<std::string> WrittenInFolders(const std::filesystem::path& root, const std::vector<std::string>& folders,
                                       const std::set<std::string>& names, bool program);

}  // namespace written_globals

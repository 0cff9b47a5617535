// Reads the program's headers for its slot records: every `extern` object
// whose struct holds function pointers or std::function members, named
// "Record.field" for each of those members.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace slotscan {

// The slot fields of every struct defined in `text` (comments skipped), by
// struct name, in their order.
std::vector<std::pair<std::string, std::vector<std::string>>> SlotStructs(const std::string& text);
// The `extern Type Name;` objects declared in `text`, as (Type, Name).
std::vector<std::pair<std::string, std::string>> ExternObjects(const std::string& text);
// Every slot of the headers under `root`'s library folders (build, test,
// tool and data folders left out), skipping the types in `skipTypes`.
std::vector<std::string> SlotsOfTree(const std::filesystem::path& root, const std::vector<std::string>& skipTypes);

}  // namespace slotscan

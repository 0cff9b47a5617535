// The modes of the arkpress tool. Each prints its progress on the standard
// output and its errors as the tool's messages say.
#pragma once

#include <string>

namespace arkpress {

enum class UnpackResult { kDone, kFailed, kNameNotFound };

// All members (name null) or the one named into folder, with catalog.dat
// and header.dat.
UnpackResult unpack(const std::string& archive, const std::string& folder, const std::string* name);
// The whole archive from folder/catalog.dat, in catalog order.
bool pack(const std::string& archive, const std::string& folder);
// Replaces one member with folder/name.
bool packSingleFile(const std::string& archive, const std::string& folder, const std::string& name);
// Adds folder/name as a new member beside those of its extension.
bool addFile(const std::string& archive, const std::string& folder, const std::string& name);
// Writes catalog.dat and header.dat only.
bool generateCatalog(const std::string& archive, const std::string& folder);

}  // namespace arkpress

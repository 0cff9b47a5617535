// Both readers of an archive directory over arbitrary bytes: every entry
// they accept lies inside the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "arkpress/SQS.h"

// Runs the tool's directory reader, then the game's, over the same bytes and holds both to the
// same bounds check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<arkpress::SQSEntity> entries;
  std::string error;
  // Worked out from at most the first 64 bytes and the full size; only the tool's reader is
  // limited to it.
  size_t prefix = arkpress::toolDirectoryPrefixSize(data, size < 64 ? size : 64, size);
  if (prefix > size) std::abort();
  for (int reader = 0; reader < 2; ++reader) {
    bool ok = reader == 0 ? arkpress::readToolDirectory(data, prefix, size, entries, error)
                          : arkpress::readGameDirectory(data, size, size, entries);
    if (!ok) continue;
    for (const auto& e : entries) {
      // Signs come first because the casts would hide them: offset -1 with stored size 1 would
      // wrap to a sum of 0 and pass.
      if (e.offset < 0 || e.storedSize < 0 || static_cast<uint64_t>(e.offset) + static_cast<uint64_t>(e.storedSize) > size) {
        std::abort();
      }
      if (arkpress::memberIsCompressed(e) && e.unpackedSize < (1 << 20)) {
        std::vector<uint8_t> out;
        arkpress::expandMember(data + e.offset, static_cast<size_t>(e.storedSize),
                               static_cast<size_t>(e.unpackedSize), out);
      }
      arkpress::isSafeMemberName(e.name);
    }
  }
  return 0;
}

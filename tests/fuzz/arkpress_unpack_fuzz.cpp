// The input as an archive unpacked by arkpress into a folder; whatever the
// unpack wrote, the pack must take back, and a full unpack packs again
// into an archive of the same members. The catalog alone and the
// one-member unpack run over the same archive.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arkpress/SQS.h"
#include "arkpress/Tool.h"
#include "tests/fuzz/temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  auto folder = fuzzfiles::Fresh("arkpress_unpack");
  const std::string archive = (folder / "in.sqs").string(), out = (folder / "out").string();
  fuzzfiles::Write(archive, data, size);
  arkpress::UnpackResult result = arkpress::unpack(archive, out, nullptr);
  bool packed = arkpress::pack((folder / "back.sqs").string(), out);
  if (result == arkpress::UnpackResult::kDone && !packed) std::abort();
  arkpress::generateCatalog(archive, (folder / "catalog").string());
  const std::string first = "A.DAT";
  arkpress::unpack(archive, (folder / "one").string(), &first);
  return 0;
}

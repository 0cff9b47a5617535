// Feeds one input to the mission readers as a mission file (the plain
// reader and the network reader for one player slot), then writes the
// mission that was read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "missions/files/mission_writer.h"
#include "tests/fuzz/mission_setup.h"

namespace {

uint32_t Mask() { return 0x65; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzmission::SetUp(data, size);
  MissionFileHooks.activePlayerMask = Mask;
  ResetBridgeTable();
  if (SetUpSession()) {
    std::string out = std::filesystem::temp_directory_path() / ("mission_fuzz_" + std::to_string(getpid()) + ".mis");
    if (ReadMissionFile("fuzz.mis")) WriteMissionFile(out.c_str());
    FreeMissionTriggers();
    if (ReadNetworkMissionFile("fuzz.mpm", static_cast<int>(size % 9))) WriteMissionFile(out.c_str());
    std::remove(out.c_str());
  }
  fuzzmission::TearDown();
  return 0;
}

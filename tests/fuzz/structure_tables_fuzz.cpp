// Feeds one input to the bridges.dat and buildings.dat readers.
#include <cstddef>
#include <cstdint>

#include "core/text/settings.h"
#include "core/world/bridges.h"
#include "tests/fuzz/text_input.h"

// Both loaders read the same bytes, between setting up a table world and tearing it down.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztext::BeginTableWorld(data, size, "events");
  Settings.CulturalDetail = static_cast<int32_t>(size % 5);
  LoadBridges();
  LoadBuildings();
  // Starts at -1 and includes BridgeTableSize, to try indices just outside the table.
  for (int i = -1; i <= BridgeTableSize; ++i) GetBridgeName(static_cast<uint32_t>(GetBridgeByIndex(i)));
  fuzztext::EndTableWorld();
  return 0;
}

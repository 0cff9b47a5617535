// Feeds one input to the airbases.dat reader and the airbase queries.
#include <cstddef>
#include <cstdint>

#include "ai/airfield/airbases.h"
#include "tests/fuzz/text_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztext::BeginTableWorld(data, size, "ai");
  SetAirbaseMessageHandler(fuzztext::Quiet);
  // One process runs many inputs, so the table is emptied lest airbases of the previous input
  // remain.
  ResetAirbaseTable();
  LoadAirbases();
  float here[3] = {1000.0f, 0, 2000.0f};
  for (int i = 0; i < AirbaseCount; ++i) {
    const AirbaseRecord& r = AirbaseTable[i];
    float at[3] = {r.x, r.y, r.z};
    InsideAnyAirfield(at);
    FindAirbaseByName(r.name);
  }
  // Outside the loop, so the search also runs when the input yielded no airbase at all.
  NearestAirbase(FirstGroup(), here, 1);
  SetAirbaseMessageHandler(nullptr);
  fuzztext::EndTableWorld();
  return 0;
}

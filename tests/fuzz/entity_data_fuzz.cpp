// Feeds one input to the entity-data readers as VRNEntData.csv and as the
// data file of an aircraft and of a vehicle.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/world/entity_data.h"
#include "core/world/entity_types.h"
#include "core/base/memory_pools.h"
#include "core/text/text_reader.h"
#include "tests/fuzz/text_input.h"

using fuzztext::FreeInput;
using fuzztext::Input;
using fuzztext::InputSize;
using fuzztext::LoadInput;
using fuzztext::OpenInput;
using fuzztext::Quiet;

// Installs the reader services once, then hands each input over through the shared Input and
// InputSize, which must be set before anything is read. Type lookups run first, then the aircraft
// and vehicle readers, all within a SimNoFree pool made for this one input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    InitMemoryPools();
    SetTextResourceSource(LoadInput, FreeInput);
    SetEntityDataOpener(OpenInput);
    SetEntityDataReporter(Quiet);
    started = true;
  }
  Input = data;
  InputSize = size;
  Pools::SimNoFree = CreateMemoryPool(0);

  for (const char* name : {"P51", "KINGTIGER", "50CAL", "BOMB_250LBS", "CHATEAU", "Flight"}) {
    // Clearing the types before each lookup keeps a name from finding what the previous one left.
    ResetEntityTypes();
    GetEntityType(name);
  }
  TextReader reader;
  AircraftAeroData aero{};
  ReadAircraftData(&reader, "input", &aero);
  VehicleMotionData vehicle{};
  ReadVehicleData(&reader, "input", &vehicle);

  // Types are cleared while the pool still exists; only then is it freed.
  ResetEntityTypes();
  FreePool(Pools::SimNoFree);
  return 0;
}

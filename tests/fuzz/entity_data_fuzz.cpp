// Feeds one input to the entity-data readers as VRNEntData.csv and as the
// data file of an aircraft and of a vehicle.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/entity_data.h"
#include "core/entity_types.h"
#include "core/memory_pools.h"
#include "core/text_reader.h"

namespace {

const uint8_t* Input = nullptr;
size_t InputSize = 0;

char* LoadInput(const char*, int32_t* size) {
  char* copy = static_cast<char*>(std::malloc(InputSize + 1));
  if (!copy) return nullptr;
  if (InputSize) std::memcpy(copy, Input, InputSize);
  copy[InputSize] = 0;
  *size = static_cast<int32_t>(InputSize);
  return copy;
}
void FreeInput(char* data) { std::free(data); }

// Every name opens the input.
int OpenInput(TextReader* reader, const char* name) { return reader->Open(name, 0); }
void Quiet(const char*) {}

}  // namespace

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
    ResetEntityTypes();
    GetEntityType(name);
  }
  TextReader reader;
  AircraftAeroData aero{};
  ReadAircraftData(&reader, "input", &aero);
  VehicleMotionData vehicle{};
  ReadVehicleData(&reader, "input", &vehicle);

  ResetEntityTypes();
  FreePool(Pools::SimNoFree);
  return 0;
}

// Feeds one input to the campaign definition reader: the input serves as
// the definition and as its status file (every name opens it), so the
// next-mission choice runs on whatever progress the input holds.
#include <cstddef>
#include <cstdint>

#include "core/base/memory_pools.h"
#include "core/text/text_reader.h"
#include "missions/campaign/campaign.h"
#include "tests/fuzz/text_input.h"

using fuzztext::FreeInput;
using fuzztext::Input;
using fuzztext::InputSize;
using fuzztext::LoadInput;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input = data;
  InputSize = size;
  InitMemoryPools();
  SetTextResourceSource(LoadInput, FreeInput);
  CampaignServices = {};
  CampaignCount = 0;
  ReadCampaignFile("ALLIED.CMP", 0);
  char text[512];
  CampaignStatusText(0, text, sizeof text);
  CampaignListText(0, text, sizeof text);
  CampaignPlayable(0);
  SetTextResourceSource(nullptr, nullptr);
  ShutdownMemoryPools();
  return 0;
}

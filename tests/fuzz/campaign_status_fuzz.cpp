// Feeds one input to the campaign status reader, to the date line reader of
// the campaign screen and to the mission list's summary extraction, then
// applies a mission's progress to what was read.
#include <cstddef>
#include <cstdint>

#include "core/base/memory_pools.h"
#include "core/text/text_reader.h"
#include "missions/campaign/campaign.h"
#include "missions/campaign/mission_list.h"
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
  if (ReadCampaignStatus("ALLIEDCMP.CSD", 0)) {
    CampaignStatusRecord s{};
    const CampaignRecord& r = CampaignRecords[0];
    s.completed = r.completed;
    s.total = r.total;
    s.branch1 = r.branch1;
    s.branch2 = r.branch2;
    s.branchPoint1 = static_cast<int32_t>(size % 5);
    s.branchPoint2 = static_cast<int32_t>(size % 7);
    for (int i = 0; i < 3; ++i) s.stageWins[i] = r.stageWins[i], s.stageLosses[i] = r.stageLosses[i];
    s.specialBranch = r.specialBranch;
    ApplyCampaignProgress(s, (size & 1) != 0);
  }
  char date[64];
  ReadMissionDateLine("CA_PATROL.MIS", date, sizeof date);
  static char summary[MissionListSummarySize];
  ExtractMissionSummary(reinterpret_cast<const char*>(data), static_cast<int32_t>(size), summary, sizeof summary);
  SetTextResourceSource(nullptr, nullptr);
  ShutdownMemoryPools();
  return 0;
}

/*
 * Builds the campaign list and picks the mission each campaign offers next. LoadCampaignList
 * collects the definition names, then ReadCampaignFile fills one CampaignRecords slot per name:
 * status first, since the scan of the definition compares its entries with the progress, losses
 * and branches found there. ApplyCampaignProgress works on a separate CampaignStatusRecord and
 * sets the branch values that a later read uses to choose among an entry's names. CampaignPlayable
 * and CampaignListText only look at the finished records.
 */
#include "missions/campaign/campaign.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/strings.h"
#include "core/resources/resource_manager.h"
#include "core/text/text_reader.h"
#include "missions/files/mission_reader.h"
#include "missions/files/mission_records.h"

CampaignRecord CampaignRecords[CampaignCapacity] = {};
int32_t CampaignCount = 0;
// The -1 values mean undecided: both branches, the special mission's outcome and the current
// campaign.
CampaignStatusRecord CampaignStatus = {0, 0, -1, -1, 0, 0, 0, 0, {}, {}, 0, -1, "Player", {}, -1};
CampaignServicesRecord CampaignServices = {};

namespace {

constexpr int WordSize = 256;

// The words of a definition with one word of look-ahead.
class Words {
 public:
  // Holds a reference, so the reader must outlive this object.
  explicit Words(TextReader& reader) : reader_(reader) {}
  // Copies WordSize bytes whatever the word's length, so `out` must be a buffer of at least that
  // size.
  bool Next(char* out) {
    if (held_) {
      held_ = false;
      std::memcpy(out, last_, WordSize);
      return true;
    }
    if (reader_.NextToken(out, WordSize) < 0) return false;
    std::memcpy(last_, out, WordSize);
    return true;
  }
  // Only the latest word is kept, so a second call before Next has no further effect.
  void PutBack() { held_ = true; }

 private:
  TextReader& reader_;
  char last_[WordSize] = {};
  bool held_ = false;
};

// Makes negative values compare as huge ones: -1 becomes 4294967295.
uint32_t Unsigned(int32_t v) { return static_cast<uint32_t>(v); }

int32_t TotalLosses(const int32_t* losses) { return losses[0] + losses[1] + losses[2]; }

void PlayMovie(const char* name) {
  if (name && CampaignServices.playMovie) CampaignServices.playMovie(name);
}

}  // namespace

// A mission that lands exactly on a branch point still belongs to the stage before it. With points
// 3 and 6, completed 3 is stage 1, 4 to 6 stage 2, and 7 stage 3.
int32_t CampaignStage(const CampaignStatusRecord& s) {
  if (s.branchPoint1 == 0) return 1;
  if (s.completed <= s.branchPoint1) return 1;
  if (Unsigned(s.branchPoint2) < Unsigned(s.completed)) return 3;
  return 2;
}

void ApplyCampaignProgress(CampaignStatusRecord& s, bool success) {
  // The count goes up before the stage is worked out, so the result is booked to the stage of the
  // mission just flown. A special mission leaves the count and the stage tallies alone and records
  // only its own outcome.
  if (!s.specialFlown) ++s.completed;
  const int32_t stage = CampaignStage(s);
  if (s.specialFlown)
    s.specialBranch = success ? 1 : 0;
  else if (success)
    ++s.stageWins[stage - 1];
  else
    ++s.stageLosses[stage - 1];
  // The first branch takes the second names when the first stage fell
  // short of its passes; the second when the second stage did not pass
  // them (equal counts as short there).
  if (s.completed == s.branchPoint1) s.branch1 = Unsigned(s.stageWins[0]) < Unsigned(s.stage1Pass) ? 1 : 0;
  // With stage2Pass 2, two wins in stage 2 still give branch2 = 1; three give 0.
  if (s.completed == s.branchPoint2) s.branch2 = Unsigned(s.stageWins[1]) <= Unsigned(s.stage2Pass) ? 1 : 0;
}

const char* CampaignMovie(const char* statusFile, int kind) {
  static const char* const Allied[3] = {"AlliedIntro.wve", "AlliedWin.wve", "AlliedLose.wve"};
  static const char* const Axis[3] = {"AxisIntro.wve", "AxisWin.wve", "AxisLose.wve"};
  if (!statusFile || kind < 0 || kind > 2) return nullptr;
  if (EqualNoCase(statusFile, "ALLIEDCMP.CSD")) return Allied[kind];
  if (EqualNoCase(statusFile, "AXISCMP.CSD")) return Axis[kind];
  return nullptr;
}

int ReadCampaignFile(const char* name, int32_t index) {
  if (!name || CampaignCount < 0 || CampaignCount >= CampaignCapacity) return 0;
  CampaignRecord& r = CampaignRecords[CampaignCount];
  // Every definition takes its place in the list, read or not, so records
  // and list positions stay together.
  ++CampaignCount;
  r.nextMission[0] = 0;
  r.specialMission[0] = 0;
  r.specialFlown = 0;
  CopyField(r.definitionPath, sizeof r.definitionPath, name);
  std::string base(name);
  base = base.substr(0, base.find('.'));
  // "Allied.cmp" gives "Alliedcmp.csd", the form CampaignMovie matches without regard to case. The
  // precision of 200 keeps a long name within the field.
  std::snprintf(r.statusFile, sizeof r.statusFile, "%.200scmp.csd", base.c_str());
  if (!ReadCampaignStatus(r.statusFile, CampaignCount - 1)) {
    // A campaign not played yet starts from the fresh status.
    const int32_t kept = CampaignStatus.index;
    WriteCampaignStatus(r.statusFile, index, true, false);
    CampaignStatus.index = kept;
    MountResourceFolder("DATA\\Campaigns\\*.csd");
    ReadCampaignStatus(r.statusFile, CampaignCount - 1);
  }
  r.maxLosses = 6;
  r.lost = 0;
  const int32_t totalLosses = TotalLosses(r.stageLosses);
  if (r.won) return 1;
  // A failed special mission loses the campaign at once; after a successful one the ninth loss in
  // total does. The scan below still runs and may choose a mission, so callers have to check
  // `lost` too.
  if (r.specialBranch == 0 || (r.specialBranch == 1 && Unsigned(totalLosses) > 8u)) r.lost = 1;
  TextReader reader;
  if (!reader.Open(name, 0)) return 0;
  Words words(reader);
  char word[WordSize];
  for (int skip = 0; skip < 2; ++skip)
    if (!words.Next(word)) return 0;
  r.branchPoint1 = r.branchPoint2 = r.stage1Pass = r.stage2Pass = 0;
  bool chosen = false;
  int32_t i = 0;
  // The definition's counts are mission counts: negative or past the limit
  // they stop at its ends.
  auto integer = [&words, &word]() {
    // The word after the keyword is consumed even if it is no number, and then counts as 0.
    const long v = words.Next(word) ? std::strtol(word, nullptr, 10) : 0;
    return static_cast<int32_t>(v < 0 ? 0 : v > CampaignMissionLimit ? CampaignMissionLimit : v);
  };
  while (words.Next(word)) {
    if (EqualNoCase(word, ".BranchPoint1")) {
      r.branchPoint1 = integer();
    } else if (EqualNoCase(word, ".BranchPoint2")) {
      r.branchPoint2 = integer();
    } else if (EqualNoCase(word, ".Stage1Pass")) {
      r.stage1Pass = integer();
    } else if (EqualNoCase(word, ".Stage2Pass")) {
      r.stage2Pass = integer();
    } else if (EqualNoCase(word, ".MaxLosses")) {
      // A negative allowance never fell due (it compares unsigned): the
      // limit keeps that meaning.
      const long v = words.Next(word) ? std::strtol(word, nullptr, 10) : 0;
      r.maxLosses = v < 0 || v > CampaignMissionLimit ? CampaignMissionLimit : static_cast<int32_t>(v);
    } else if (EqualNoCase(word, ".Special")) {
      if (words.Next(word)) CopyField(r.specialMission, sizeof r.specialMission, word);
    } else if (EqualNoCase(word, ".Mission")) {
      // The entry's names: up to the next keyword.
      std::vector<std::string> names;
      // Names past the fourth are read and dropped, so that they are not taken for words of the
      // outer loop.
      while (words.Next(word)) {
        if (word[0] == '.') {
          words.PutBack();
          break;
        }
        if (names.size() < 4) names.emplace_back(word);
      }
      if (names.empty()) continue;
      if (i < CampaignMissionCapacity) CopyField(r.missions[i], CampaignNameSize, names[0].c_str());
      // Tested at the entry flown last, one before the next regular one, so the special mission
      // gets in first. With completed 5, maxLosses 6 and 7 losses, entry 4 sets `chosen` and entry
      // 5 is passed over. .Special and .MaxLosses must therefore stand before the list. A
      // specialBranch other than -1 keeps the mission from being offered twice.
      if (i == r.completed - 1 && Unsigned(totalLosses) > Unsigned(r.maxLosses) && r.specialBranch == -1) {
        if (r.specialMission[0]) {
          CopyField(r.nextMission, sizeof r.nextMission, r.specialMission);
          chosen = true;
          r.specialFlown = 1;
        } else {
          r.lost = 1;
          PlayMovie(CampaignMovie(r.statusFile, 2));
        }
      }
      if (!chosen && i == r.completed) {
        int32_t n = -1;
        // Past both points the two branches form an index from 0 to 3: branch1 = 1 and branch2 = 0
        // give 0 + 2 * 1 = 2, the third name.
        if (r.branchPoint1 != 0 && i >= r.branchPoint1) n = r.branch1;
        if (r.branchPoint2 != 0 && i >= r.branchPoint2) n = r.branch2 + 2 * n;
        // An undecided branch (or an entry short of alternatives) takes the
        // first name.
        const size_t pick = n > 0 && static_cast<size_t>(n) < names.size() ? static_cast<size_t>(n) : 0;
        CopyField(r.nextMission, sizeof r.nextMission, names[pick].c_str());
        chosen = true;
        r.specialFlown = 0;
      }
      ++i;
    } else if (EqualNoCase(word, ".EndMissionList")) {
      r.total = i;
      // A status past the definition's last mission: the campaign is done.
      if (r.completed > r.total) {
        r.completed = r.completedAtLoad = r.total;
        r.won = 1;
      }
      r.remaining = r.total - r.completedAtLoad;
    } else if (EqualNoCase(word, ".EndCampaign")) {
      break;
    }
  }
  return chosen || r.won ? 1 : 0;
}

int32_t LoadCampaignList() {
  for (const char* pattern : {"DATA\\Campaigns\\*.cmp", "DATA\\Campaigns\\*.mis", "DATA\\Campaigns\\*.csd"})
    MountResourceFolder(pattern);
  // ReadCampaignFile appends at the count, so starting from 0 makes each name's index equal its
  // record's position.
  CampaignCount = 0;
  std::vector<std::string> names;
  ResourceQuery query{};
  std::snprintf(query.name, sizeof query.name, "*.CMP");
  while (FindResourceItem(&query) && names.size() < static_cast<size_t>(CampaignCapacity)) {
    char name[RESOURCE_NAME_SIZE];
    std::memcpy(name, query.current->name, sizeof name);
    name[sizeof name - 1] = 0;
    names.emplace_back(name);
  }
  // The walk is finished before any status file is registered anew.
  for (size_t i = 0; i < names.size(); ++i) ReadCampaignFile(names[i].c_str(), static_cast<int32_t>(i));
  return CampaignCount;
}

int32_t CampaignListSelection() {
  return CampaignStatus.index >= 0 && CampaignStatus.index < CampaignCount ? CampaignStatus.index : 0;
}

void CampaignListText(int32_t index, char* out, int32_t size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  if (index < 0 || index >= CampaignCount) return;
  std::string text(CampaignRecords[index].definitionPath);
  text = text.substr(0, text.find('.'));
  // Upper case comes before the comparison, so "Allied.cmp" also gets the suffix.
  for (char& c : text) c = UpperAscii(c);
  if (text == "ALLIED" || text == "AXIS") text += " - ARDENNES";
  CopyField(out, size, text.c_str());
}

int CampaignPlayable(int32_t index) {
  if (index < 0 || index >= CampaignCount) return 0;
  const CampaignRecord& r = CampaignRecords[index];
  // The lost flag is needed besides nextMission, because a lost campaign can still have a mission
  // chosen.
  return !r.won && !r.lost && r.nextMission[0] ? 1 : 0;
}

// The status file of a campaign and what the campaign screen does with it.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "core/base/strings.h"
#include "core/resources/resource_manager.h"
#include "core/text/command_line.h"
#include "core/text/file_helpers.h"
#include "core/text/text_reader.h"
#include "missions/campaign/campaign.h"
#include "missions/campaign/mission_list.h"
#include "missions/files/mission_reader.h"
#include "missions/files/mission_records.h"
#include "missions/session/session.h"
#include "missions/triggers/triggers.h"
#include "platform/win/files.h"

// The host path of a status file in the campaigns folder.
static int CampaignStatusPath(const char* fileName, char* out, int32_t size);

namespace {

constexpr int WordSize = 256;

int32_t Sum(const int32_t* v) { return v[0] + v[1] + v[2]; }

// Needs low <= high. ReadCampaignStatus therefore bounds the total first, to 0 or more, before
// using it as the upper limit for the other counts.
int32_t Bounded(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

// Tells the player about the campaign files (a box where the program gives
// one, else the error stream).
void Say(const char* text) {
  if (CampaignServices.message)
    CampaignServices.message(text);
  else
    std::fprintf(stderr, "%s\n", text);
}

// Moves a damaged status file out of the way under a name of its own
// ("<name>.damaged", then "<name>.damaged2" ...), so that the fresh status
// written next does not overwrite it. The name given, or empty when the
// file could not be moved.
std::string KeepDamagedStatus(const char* fileName) {
  // Only a file in the campaigns folder is ever moved: CampaignStatusPath refuses any name that is
  // not bare, and the result is then empty.
  char path[2 * FILE_PATH_MAX], host[2 * FILE_PATH_MAX];
  if (!CampaignStatusPath(fileName, path, sizeof path) || !WinHostPath(path, host, sizeof host)) return {};
  for (int n = 1; n < 100; ++n) {
    std::string kept = std::string(host) + ".damaged" + (n > 1 ? std::to_string(n) : "");
    struct stat st {};
    // A name already taken is skipped, so earlier damaged copies survive. With ".damaged" and
    // ".damaged2" present the file becomes ".damaged3"; once all names up to ".damaged99" are
    // taken, the loop ends and the empty result says it was not moved.
    if (::stat(kept.c_str(), &st) == 0) continue;
    if (std::rename(host, kept.c_str()) != 0) return {};
    return std::string(fileName) + ".damaged" + (n > 1 ? std::to_string(n) : "");
  }
  return {};
}

// Makes one record of the list the current campaign. WriteCampaignStatus takes its values from
// CampaignStatus and not from the records, so this has to run before a write that is not a reset.
void StatusFromRecord(const CampaignRecord& r, int32_t index) {
  CampaignStatusRecord& s = CampaignStatus;
  s.completed = r.completed;
  s.total = r.total;
  s.branch1 = r.branch1;
  s.branch2 = r.branch2;
  s.branchPoint1 = r.branchPoint1;
  s.branchPoint2 = r.branchPoint2;
  s.stage1Pass = r.stage1Pass;
  s.stage2Pass = r.stage2Pass;
  for (int i = 0; i < 3; ++i) {
    s.stageWins[i] = r.stageWins[i];
    s.stageLosses[i] = r.stageLosses[i];
  }
  s.specialFlown = r.specialFlown;
  s.specialBranch = r.specialBranch;
  CopyField(s.callsign, sizeof s.callsign, r.callsign);
  CopyField(s.statusFile, sizeof s.statusFile, r.statusFile);
  // SaveCampaignProgress refuses to write while this is negative, so the index is what ties the
  // finished flight to its campaign.
  s.index = index;
}

// A callsign is one word of printing characters; anything else (empty, a
// blank, a line break, a quote) becomes "Player".
void UsableCallsign(const char* name, char* out, int size) {
  // Null and empty names fail here before strlen sees them. A callsign must stay one word because
  // ReadCampaignStatus takes exactly one token for it: with "Red Baron" the second word would be
  // read as a keyword.
  bool usable = name && name[0] && std::strlen(name) <= 30;
  for (const char* p = name; usable && *p; ++p)
    if (!std::isgraph(static_cast<unsigned char>(*p)) || *p == '"') usable = false;
  CopyField(out, size, usable ? name : "Player");
}

// The format must hold exactly one %d, and the finished line must fit in 64 characters, or it is
// cut and loses its line break.
bool Append(std::string& text, const char* format, int32_t value) {
  char line[64];
  std::snprintf(line, sizeof line, format, value);
  text += line;
  return true;
}

}  // namespace

int CampaignStatusPath(const char* fileName, char* out, int32_t size) {
  if (!fileName || !out || size <= 0 || !IsBareMissionName(fileName)) return 0;
  char folder[FILE_PATH_MAX] = {}, file[FILE_PATH_MAX] = {};
  // Without a campaigns folder below the data folder nothing is written.
  if (!ResolveDataPath("campaigns", folder, file)) return 0;
  // snprintf returns the length the whole path needs, so n < size is true only when nothing was
  // cut. A cut path would name another file, hence the 0.
  const int n = std::snprintf(out, static_cast<size_t>(size), "%scampaigns\\%s", folder, fileName);
  return n > 0 && n < size ? 1 : 0;
}

// Fills the record from its status file and returns 1 only for a file that was complete. On 0
// after a valid index the record holds the preset values, so it can still be used; an index out of
// range touches nothing.
int ReadCampaignStatus(const char* fileName, int32_t index) {
  if (index < 0 || index >= CampaignCapacity) return 0;
  CampaignRecord& r = CampaignRecords[index];
  // Used twice: before reading, so that keywords the file lacks keep a sensible value, and again
  // after damage, to wipe out whatever was read up to that point.
  auto preset = [&r] {
    r.completed = 0;
    r.completedAtLoad = 0;
    r.won = 0;
    r.branch1 = r.branch2 = -1;
    r.total = 24;
    for (int i = 0; i < 3; ++i) r.stageWins[i] = r.stageLosses[i] = 0;
    r.specialBranch = -1;
    CopyField(r.callsign, sizeof r.callsign, "Player");
  };
  preset();
  if (!fileName) return 0;
  TextReader reader;
  char path[2 * FILE_PATH_MAX];
  // The name is tried as given first, and only then as a path in the campaigns folder. A file that
  // opens in neither way is simply absent: the presets stand and no damage is reported.
  if (!reader.Open(fileName, 0) && !(CampaignStatusPath(fileName, path, sizeof path) && reader.Open(path, 1)))
    return 0;
  char word[WordSize];
  // A status file starts with its header and runs to its end keyword; one
  // that does not (cut short, overwritten, not a status file) is damaged.
  const bool header = reader.NextToken(word, sizeof word) >= 0 && EqualNoCase(word, ".CampaignStatus");
  bool ended = false;
  // True when word already holds the next keyword, so the loop must handle it without reading
  // another token.
  bool held = false;
  // Reads the value after a keyword. A missing value at the end of the file and a word that is no
  // number both give 0.
  auto integer = [&reader, &word]() {
    return reader.NextToken(word, sizeof word) < 0 ? 0 : static_cast<int32_t>(std::strtol(word, nullptr, 10));
  };
  struct Field {
    const char* key;
    int32_t* value;
  };
  const Field fields[] = {{".Total", &r.total},
                          {".Branch1", &r.branch1},
                          {".Branch2", &r.branch2},
                          {".Stage1Wins", &r.stageWins[0]},
                          {".Stage1Losses", &r.stageLosses[0]},
                          {".Stage2Wins", &r.stageWins[1]},
                          {".Stage2Losses", &r.stageLosses[1]},
                          {".Stage3Wins", &r.stageWins[2]},
                          {".Stage3Losses", &r.stageLosses[2]},
                          {".SpecialBranch", &r.specialBranch}};
  while (header && (held || reader.NextToken(word, sizeof word) >= 0)) {
    held = false;
    if (EqualNoCase(word, ".EndCampaignStatus")) {
      ended = true;
      break;
    }
    if (EqualNoCase(word, ".Completed")) {
      r.completed = integer();
      r.completedAtLoad = r.completed;
      // Compares with the total read so far. WriteCampaignStatus puts .Total ahead of .Completed,
      // so the file's own total is in place by now and not the preset 24; keep that order when
      // changing the writer.
      r.won = r.completed == r.total ? 1 : 0;
      continue;
    }
    if (EqualNoCase(word, ".Callsign")) {
      if (reader.NextToken(word, sizeof word) < 0) break;
      // An empty callsign: the next keyword follows at once.
      if (EqualNoCase(word, ".Total")) {
        r.callsign[0] = 0;
        // The word just read is the .Total keyword itself. Reading on would take its number for a
        // keyword and lose the total.
        held = true;
      } else {
        CopyField(r.callsign, sizeof r.callsign, word);
      }
      continue;
    }
    // Unknown words match no key and are passed over, so an extra keyword in the file does not
    // make it damaged.
    for (const Field& f : fields)
      if (EqualNoCase(word, f.key)) {
        *f.value = integer();
        break;
      }
  }
  // Closed before the damage check because KeepDamagedStatus renames this file, which Windows can
  // refuse while it is open.
  reader.Close();
  if (!ended) {
    // Kept aside and started afresh: nothing of it is kept in the record,
    // and the caller writes the fresh status.
    preset();
    const std::string kept = KeepDamagedStatus(fileName);
    char text[3 * FILE_PATH_MAX];
    if (kept.empty())
      std::snprintf(text, sizeof text, "The campaign status file %.200s is damaged: the campaign starts afresh.",
                    fileName);
    else
      std::snprintf(text, sizeof text,
                    "The campaign status file %.200s is damaged: it is kept as %.240s and the campaign starts afresh.",
                    fileName, kept.c_str());
    Say(text);
    return 0;
  }
  // Counts stay within the campaign: a hand-edited value near the integer
  // limit would wrap the sums and the progress. Past the last mission the
  // campaign is complete.
  r.total = Bounded(r.total, 0, CampaignMissionLimit);
  // A file with .Total 10 and .Completed 12 ends as 10 of 10 and won. The equality test made while
  // reading missed this case, since 12 is not 10.
  if (r.completed > r.total) {
    r.completed = r.total;
    r.won = 1;
  }
  r.completed = Bounded(r.completed, 0, r.total);
  r.completedAtLoad = r.completed;
  for (int i = 0; i < 3; ++i) {
    // With each stage held to the total, the three-stage sums shown by CampaignStatusText cannot
    // exceed three times the total.
    r.stageWins[i] = Bounded(r.stageWins[i], 0, r.total);
    r.stageLosses[i] = Bounded(r.stageLosses[i], 0, r.total);
  }
  r.branch1 = Bounded(r.branch1, -1, 1);
  r.branch2 = Bounded(r.branch2, -1, 1);
  r.specialBranch = Bounded(r.specialBranch, -1, 1);
  return 1;
}

// Writes CampaignStatus in one of three ways: reset writes a fixed fresh status and ignores the
// rest of the record, keepProgress writes the values as they stand, and with neither the flight
// just ended is applied first. The index parameter is not used.
int WriteCampaignStatus(const char* fileName, int32_t, bool reset, bool keepProgress) {
  char path[2 * FILE_PATH_MAX];
  if (!CampaignStatusPath(fileName, path, sizeof path)) return 0;
  std::string text = ".CampaignStatus\n";
  CampaignStatusRecord& s = CampaignStatus;
  if (reset) {
    text +=
        ".Callsign Player\n.Total 1\n.Completed  0\n.Branch1  -1\n.Branch2  -1\n.Stage1Wins  0\n"
        ".Stage1Losses  0\n.Stage2Wins  0\n.Stage2Losses  0\n.Stage3Wins  0\n.Stage3Losses  0\n"
        ".SpecialBranch  -1\n";
  } else {
    char callsign[CampaignCallsignSize];
    UsableCallsign(s.callsign, callsign, sizeof callsign);
    text += ".Callsign ";
    text += callsign;
    text += "\n";
    if (keepProgress) {
      // A total of 0 is written as 1. Read back with 0 missions completed, a total of 0 would
      // equal the completed count and mark the campaign as won.
      Append(text, ".Total %d\n", s.total ? s.total : 1);
    } else {
      Append(text, ".Total %d\n", s.total);
      // Has to come before the lines below are appended, so that the counts and branches written
      // include the result in MissionSucceeded.
      ApplyCampaignProgress(s, MissionSucceeded != 0);
    }
    Append(text, ".Completed %d\n", s.completed);
    Append(text, ".Branch1 %d\n", s.branch1);
    Append(text, ".Branch2 %d\n", s.branch2);
    static const char* const Stages[6] = {".Stage1Wins %d\n", ".Stage1Losses %d\n", ".Stage2Wins %d\n",
                                          ".Stage2Losses %d\n", ".Stage3Wins %d\n", ".Stage3Losses %d\n"};
    for (int i = 0; i < 3; ++i) {
      Append(text, Stages[2 * i], s.stageWins[i]);
      Append(text, Stages[2 * i + 1], s.stageLosses[i]);
    }
    Append(text, ".SpecialBranch %d\n", s.specialBranch);
  }
  text += ".EndCampaignStatus\n";
  // The old file stays whole until the new one replaces it.
  const uint32_t attributes = WinGetFileAttributes(path);
  if (attributes != WIN_INVALID_ATTRIBUTES && (attributes & WIN_ATTR_READONLY))
    WinSetFileAttributes(path, attributes & ~WIN_ATTR_READONLY);
  if (!WinWriteFileAtomic(path, text.data(), text.size())) {
    // The old file is still in place after a failed write, so it gets its former attributes back.
    if (attributes != WIN_INVALID_ATTRIBUTES) WinSetFileAttributes(path, attributes);
    return 0;
  }
  WinSetFileAttributes(path, WIN_ATTR_READONLY);
  return 1;
}

// Joins up to three words after the first "Date:" with single blanks: "Date: 12 May 1944" gives
// "12 May 1944". The match is case-sensitive, and a file whose first word is not .Mission gives 0
// and an empty text.
int ReadMissionDateLine(const char* missionFile, char* out, int32_t size) {
  if (!missionFile || !out || size <= 0) return 0;
  out[0] = 0;
  TextReader reader;
  char path[2 * FILE_PATH_MAX];
  if (!reader.Open(missionFile, 0) &&
      !(FindBareMission(missionFile, path, sizeof path) && reader.Open(path, 1)))
    return 0;
  char word[WordSize];
  if (reader.NextToken(word, sizeof word) < 0 || !EqualNoCase(word, ".Mission")) return 0;
  while (reader.NextToken(word, sizeof word) >= 0) {
    if (std::strcmp(word, "Date:") != 0) continue;
    std::string date;
    for (int i = 0; i < 3 && reader.NextToken(word, sizeof word) >= 0; ++i) {
      if (i) date += ' ';
      date += word;
    }
    CopyField(out, size, date.c_str());
    return 1;
  }
  return 0;
}

void CampaignStatusText(int32_t index, char* out, int32_t size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  if (index < 0 || index >= CampaignCount) return;
  const CampaignRecord& r = CampaignRecords[index];
  std::string text;
  char date[256];
  // The date line is left out when there is no next mission or its file gives no date; the counts
  // follow either way.
  if (r.nextMission[0] && ReadMissionDateLine(r.nextMission, date, sizeof date)) {
    text += date;
    text += "\n";
  }
  char line[64];
  std::snprintf(line, sizeof line, "%s: %2d\n", "Completed", r.completed);
  text += line;
  std::snprintf(line, sizeof line, "%s: %2d\n", "Wins", Sum(r.stageWins));
  text += line;
  std::snprintf(line, sizeof line, "%s: %2d", "Losses", Sum(r.stageLosses));
  text += line;
  CopyField(out, size, text.c_str());
}

void CampaignNextMissionText(int32_t index, const char* wonText, char* out, int32_t size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  if (index < 0 || index >= CampaignCount) return;
  const CampaignRecord& r = CampaignRecords[index];
  if (r.won) {
    CopyField(out, size, wonText ? wonText : "YOU WON !!");
  } else if (r.lost) {
    CopyField(out, size, "YOU LOST !!!");
  } else {
    // The mission list is built only when the mission is not found in it, then searched a second
    // time. A mission still unknown gets NoMissionSummary.
    if (!FindMissionListEntry(r.nextMission)) BuildMissionList();
    const MissionListEntry* e = FindMissionListEntry(r.nextMission);
    CopyField(out, size, e ? e->summary : NoMissionSummary);
  }
}

int StartCampaignMission(int32_t index, char* mission, int32_t size) {
  if (!mission || size <= 0 || !CampaignPlayable(index)) return 0;
  const CampaignRecord& r = CampaignRecords[index];
  // The name comes from a data file: only a mission among the game's own.
  MountResources("*.sqs");
  MountResourceFolder("*.sqg");
  RegisterMissionDataPaths();
  char path[2 * FILE_PATH_MAX];
  // A path as long as the buffer is refused too, since the terminating zero needs a place. Nothing
  // global has been set yet, so a refusal leaves CampaignStatus and GameType as they were.
  if (!FindBareMission(r.nextMission, path, sizeof path) || std::strlen(path) >= static_cast<size_t>(size)) {
    std::fprintf(stderr, "The campaign's next mission \"%s\" is not among the missions: it is not flown.\n",
                 r.nextMission);
    return 0;
  }
  StatusFromRecord(r, index);
  GameType = GameCampaign;
  // Tests the status just copied from the record: the intro belongs to a campaign with no mission
  // completed.
  if (CampaignStatus.completed == 0 && CampaignServices.playMovie) {
    if (const char* intro = CampaignMovie(r.statusFile, 0)) CampaignServices.playMovie(intro);
  }
  CopyField(mission, size, path);
  return 1;
}

int ResetCampaign(int32_t index) {
  if (index < 0 || index >= CampaignCount) return 0;
  char statusFile[256];
  CopyField(statusFile, sizeof statusFile, CampaignRecords[index].statusFile);
  // Only the index and file name are set, because the reset text does not depend on the other
  // fields.
  CampaignStatus.index = index;
  CopyField(CampaignStatus.statusFile, sizeof CampaignStatus.statusFile, statusFile);
  const int written = WriteCampaignStatus(statusFile, index, true, false);
  // Reloaded after the write, so that the list is read with the fresh file in place.
  LoadCampaignList();
  return written;
}

int ChangeCampaignCallsign(int32_t index, const char* callsign) {
  if (index < 0 || index >= CampaignCount) return 0;
  CampaignRecord& r = CampaignRecords[index];
  // An unusable name is not an error: the campaign gets "Player" and the file is still written.
  UsableCallsign(callsign, r.callsign, sizeof r.callsign);
  StatusFromRecord(r, index);
  // keepProgress is true here; otherwise a change of name would apply a mission result to the
  // campaign.
  return WriteCampaignStatus(r.statusFile, index, false, true);
}

// Picks by the status as it stands: all missions completed gives movie 1, a special branch of 0
// gives movie 2, and so does a special branch of 1 with nine or more losses, such as 4 + 3 + 2.
// Otherwise the result is null. The name is returned even when no player service is set.
const char* PlayCampaignEndMovie() {
  const CampaignStatusRecord& s = CampaignStatus;
  const char* movie = nullptr;
  if (s.completed == s.total)
    movie = CampaignMovie(s.statusFile, 1);
  else if (s.specialBranch == 0 || (s.specialBranch == 1 && Sum(s.stageLosses) >= 9))
    movie = CampaignMovie(s.statusFile, 2);
  if (movie && CampaignServices.playMovie) CampaignServices.playMovie(movie);
  return movie;
}

int SaveCampaignProgress() {
  if (CampaignStatus.index < 0 || !CampaignStatus.statusFile[0]) return 0;
  // The write comes first because it applies the flight's result, which the choice of the end
  // movie depends on. When it fails, no movie is played.
  if (!WriteCampaignStatus(CampaignStatus.statusFile, CampaignStatus.index, false, false)) return 0;
  PlayCampaignEndMovie();
  return 1;
}

/*
 * Fills a fixed table with the missions found among the mounted resources and answers lookups on
 * it. BuildMissionList resets the count, mounts the sources and walks the "*.MIS" query;
 * ReadMissionListEntry writes each candidate into the slot at MissionListCount, which becomes
 * valid only when the caller raises the count. A rejected item may leave part of its data in that
 * slot, and the next candidate overwrites it. A rebuild reuses the entries in place, so pointers
 * from FindMissionListEntry and indexes from MissionListOfType hold only until the next build.
 */
#include "missions/campaign/mission_list.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/memory_pools.h"
#include "core/base/strings.h"
#include "core/resources/resource_manager.h"
#include "core/text/command_line.h"
#include "missions/session/session.h"

// The type of a file name by its first letters ("sa" Allied, "sx" Axis,
// "ta" Allied Training, "tx" Axis Training, else Custom).
static int32_t MissionTypeOfName(const char* name);

MissionListEntry MissionListEntries[MissionListCapacity] = {};
int32_t MissionListCount = 0;
const char* const NoMissionSummary = "(No mission summary available)";

namespace {

constexpr int WordSize = 32;  // a keyword: at most 31 characters

// The word at p: up to the first blank or non-printing character.
void WordAt(const char* p, const char* end, char* word) {
  // The range check comes before the read of p[n], and the stop at 31 leaves room for the zero. A
  // longer word is cut, not refused.
  int n = 0;
  while (p + n < end && n < WordSize - 1 && std::isprint(static_cast<unsigned char>(p[n])) && p[n] != ' ') ++n;
  std::memcpy(word, p, static_cast<size_t>(n));
  word[n] = 0;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Needs a size of at least 1: one byte is kept for the closing zero, and text beyond size - 1
// bytes is cut.
void Bounded(char* field, size_t size, const char* text, size_t length) {
  const size_t n = length < size - 1 ? length : size - 1;
  std::memcpy(field, text, n);
  field[n] = 0;
}

}  // namespace

const char* MissionTypeLabel(int32_t type) {
  static const char* const Labels[MissionTypeCount] = {"Allied", "Axis", "Allied Training", "Axis Training",
                                                       "Custom"};
  return type >= 0 && type < MissionTypeCount ? Labels[type] : Labels[MissionTypeCustom];
}

int32_t MissionTypeOfName(const char* name) {
  std::string lower;
  // A null, empty or one-letter name leaves `lower` too short for every test below and ends as
  // Custom. "SA01.MIS" gives "sa", Allied.
  for (const char* p = name; p && *p && lower.size() < 2; ++p)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  if (lower == "sa") return MissionTypeAllied;
  if (lower == "sx") return MissionTypeAxis;
  if (lower == "ta") return MissionTypeAlliedTraining;
  if (lower == "tx") return MissionTypeAxisTraining;
  return MissionTypeCustom;
}

void ExtractMissionSummary(const char* text, int32_t size, char* out, int32_t outSize) {
  if (!out || outSize <= 0) return;
  out[0] = 0;
  const char* end = text + (size > 0 ? size : 0);
  // The last keyword of the text starts the summary: the points are visited
  // from the end backwards, the very last one passed over.
  const char* start = nullptr;
  bool last = true;
  for (const char* p = end; text && p-- > text;) {
    if (*p != '.') continue;
    if (last) {
      last = false;
      continue;
    }
    char word[WordSize];
    WordAt(p, end, word);
    // Points in the prose are visited too. In ".MissionSummary Hold. .EndMissionSummary" the last
    // point is passed over, the one after "Hold" gives the word ".", and the next one back
    // matches. The case must match.
    if (std::strcmp(word, ".MissionSummary") == 0) {
      start = p;
      break;
    }
  }
  if (start) {
    // Steps over the keyword and the gap after it. Only blanks and line feeds count as gap,
    // because ReadMissionListEntry has already turned tabs and carriage returns into blanks.
    const char* p = start;
    while (p < end && *p != ' ' && *p != '\n') ++p;
    while (p < end && (*p == ' ' || *p == '\n')) ++p;
    static const char EndWord[] = ".EndMissionSummary";
    const char* stop = end;
    // Without the closing zero that sizeof counts, n is 18, so `q + n <= end` keeps each
    // comparison inside the text.
    const size_t n = sizeof EndWord - 1;
    for (const char* q = p; q + n <= end; ++q)
      if (std::memcmp(q, EndWord, n) == 0) {
        stop = q;
        break;
      }
    // A zero byte inside the text ends it too.
    const char* zero = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(stop - p)));
    if (zero) stop = zero;
    Bounded(out, static_cast<size_t>(outSize), p, static_cast<size_t>(stop - p));
  }
  // Covers both a text without the keyword and one whose summary is empty, as out[0] is still zero
  // in either case.
  if (!out[0]) Bounded(out, static_cast<size_t>(outSize), NoMissionSummary, std::strlen(NoMissionSummary));
}

int ReadMissionListEntry(const char* itemName) {
  if (!itemName || MissionListCount < 0 || MissionListCount >= MissionListCapacity) return 0;
  std::string upper, lower;
  for (const char* p = itemName; *p; ++p) {
    upper += UpperAscii(*p);
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  }
  if (upper == "PREVIOUS.MIS") return 0;
  MissionListEntry& e = MissionListEntries[MissionListCount];
  e.type = MissionTypeCustom;
  // In other modes only "PREVIOUS.MIS" is hidden, and every entry keeps the type Custom.
  if (GameType == GameSingleMission) {
    if (StartsWith(lower, "ca") || StartsWith(lower, "cx") || StartsWith(lower, "cin")) return 0;
    for (const char* hidden : {"quickmission.mis", "fly_now.mis", "previous.mis", "multiplayer.mis"})
      if (lower == hidden) return 0;
    e.type = MissionTypeOfName(lower.c_str());
  }
  Bounded(e.path, sizeof e.path, upper.c_str(), upper.size());
  int32_t size = 0;
  char* data = static_cast<char*>(LoadResource(e.path, &size, nullptr, 0));
  if (!data) return 0;
  // The bytes are copied so the loaded block can be freed at once; the returns below then need no
  // clean-up.
  std::string text(data, static_cast<size_t>(size));
  FreeBlock(data);
  for (char& c : text)
    if (c == '\r' || c == '\t') c = ' ';
  // The word at the first point must be ".Mission", in this very case.
  const size_t point = text.find('.');
  if (point == std::string::npos) return 0;
  char word[WordSize];
  WordAt(text.data() + point, text.data() + text.size(), word);
  if (std::strcmp(word, ".Mission") != 0) return 0;
  ExtractMissionSummary(text.data(), static_cast<int32_t>(text.size()), e.summary, sizeof e.summary);
  const size_t dot = upper.find('.');
  Bounded(e.displayName, sizeof e.displayName, upper.c_str(), dot == std::string::npos ? upper.size() : dot);
  return 1;
}

int32_t BuildMissionList() {
  MissionListCount = 0;
  MountResources("*.sqs");
  MountResourceFolder("*.sqg");
  RegisterMissionDataPaths();
  ResourceQuery query{};
  std::snprintf(query.name, sizeof query.name, "*.MIS");
  // The capacity is tested first, so a full table ends the walk without another query.
  while (MissionListCount < MissionListCapacity && FindResourceItem(&query)) {
    char name[RESOURCE_NAME_SIZE];
    std::memcpy(name, query.current->name, sizeof name);
    name[sizeof name - 1] = 0;
    if (ReadMissionListEntry(name)) ++MissionListCount;
  }
  return MissionListCount;
}

// The result is never above `capacity`; a result equal to it may mean that further entries were
// left out.
int32_t MissionListOfType(int32_t type, int32_t* indexes, int32_t capacity) {
  int32_t n = 0;
  for (int32_t i = 0; i < MissionListCount && n < capacity; ++i)
    if (MissionListEntries[i].type == type) indexes[n++] = i;
  return n;
}

// Compares the whole item name, extension included: "sa01.mis" finds "SA01.MIS", "sa01" does not.
// With duplicates the first entry wins.
const MissionListEntry* FindMissionListEntry(const char* name) {
  if (!name) return nullptr;
  for (int32_t i = 0; i < MissionListCount; ++i)
    if (EqualNoCase(MissionListEntries[i].path, name)) return &MissionListEntries[i];
  return nullptr;
}

/*
 * Keeps the mission state that stands outside the session, and the bounded text helpers that fill
 * fixed-size fields from mission text. AppendWords splits a token and drops words that would not
 * read back, AppendWord puts the blank between words, and CopyField cuts and terminates. Service
 * slots start empty, so a slot is tested before it is called, as FreeMissionTriggers does.
 */
#include "missions/files/mission_records.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "ai/brains/group_members.h"
#include "core/base/net_interface.h"
#include "core/base/strings.h"
#include "core/text/command_line.h"
#include "flight/weapons/armament_build.h"
#include "objects/types/figures.h"

// Visibility starts at 1, the bottom of its range 1 to 4; every other field starts at zero.
MissionHeaderRecord MissionHeader = {1, 0, 0, 0, 0, 0, {}, {0, 0}};
int32_t MissionResultsMode = 0;
int32_t CinemaIntroState = 0;
int32_t CinemaRunning = 0;
int CinemaIsRunning() { return CinemaRunning ? 1 : 0; }
MissionFileServices MissionFileHooks = {};

void InstallMissionFileServices() {
  MissionFileHooks.buildArmament = BuildArmament;
  MissionFileHooks.initTroopGroupMembers = [](VehicleEntity* v, int count) { InitTroopGroupMembers(v, count); };
  MissionFileHooks.initDivisionMembers = InitDivisionMembers;
  MissionFileHooks.activePlayerMask = [] {
    uint32_t connected = 0;
    if (TheNetInterface.getMasks) TheNetInterface.getMasks(&connected, nullptr);
    return connected;
  };
}

namespace {
std::map<const SimEntity*, std::string>& NationTexts() {
  static std::map<const SimEntity*, std::string> texts;
  return texts;
}
}  // namespace

// A missing entry is created as 32 zero bytes, so the caller gets a writable buffer that reads as
// empty. Map entries do not move, so the pointer stays good until ForgetGroupNationTexts.
char* GroupNationText(const SimEntity* group) {
  std::string& text = NationTexts()[group];
  if (text.size() != MissionNationSize) text.assign(MissionNationSize, '\0');
  return text.data();
}

void ForgetGroupNationTexts() { NationTexts().clear(); }

void FreeMissionTriggers() {
  if (MissionFileHooks.freeTriggers) MissionFileHooks.freeTriggers();
}

int MissionNetworkGame() { return NetworkGame ? 1 : 0; }

// Values from 2147483648 to 4294967295 wrap to negative tags: 4294967294 gives -2, but 4294967296
// gives 2147483647. Text without a leading number gives 0.
int32_t ParseMissionTag(const char* text) {
  const long long v = std::strtoll(text, nullptr, 10);
  if (v > static_cast<long long>(UINT32_MAX)) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

void CopyField(char* field, int size, const char* text) {
  if (size <= 0) return;
  size_t n = text ? std::strlen(text) : 0;
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  // Null text arrives here with n at 0, which keeps the null pointer away from memcpy.
  if (n) std::memcpy(field, text, n);
  field[n] = 0;
}

void AppendWord(char* field, int size, const char* text, int blankFirst) {
  size_t used = strnlen(field, static_cast<size_t>(size));
  if (used >= static_cast<size_t>(size)) return;
  if (used > 0 || blankFirst) {
    // The blank goes in only with a character of the word after it: a
    // field that ended in a blank would read back without it.
    if (used + 2 >= static_cast<size_t>(size)) return;
    // With size 8, five used characters leave room for the blank and one letter; six do not.
    field[used++] = ' ';
    field[used] = 0;
  }
  CopyField(field + used, size - static_cast<int>(used), text);
}

namespace {

// The first test is needed because strchr also finds the terminating zero.
bool Blank(char c) { return c && std::strchr(" \t\r\n", c); }

bool Writable(const std::string& word, const char* end) {
  if (word.compare(0, 2, "//") == 0) return false;
  return !(end && EqualNoCase(word.c_str(), end));
}

}  // namespace

void AppendWords(char* field, int size, const char* token, int blankFirst, const char* end) {
  std::string word;
  for (const char* p = token ? token : "";; ++p) {
    if (*p && !Blank(*p)) {
      word += *p;
      continue;
    }
    // The terminator ends a word too, so the last word is written before the return.
    if (!word.empty() && Writable(word, end)) {
      AppendWord(field, size, word.c_str(), blankFirst);
      blankFirst = 1;
    }
    word.clear();
    if (!*p) return;
  }
}

void CopyWord(char* field, int size, const char* token) {
  const char* p = token ? token : "";
  while (Blank(*p)) ++p;
  std::string word;
  while (*p && !Blank(*p)) word += *p++;
  CopyField(field, size, Writable(word, nullptr) ? word.c_str() : "");
}

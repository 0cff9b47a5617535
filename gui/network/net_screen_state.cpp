/*
 * Packs the settings a host sends into a block of 15 words, applies such a block on the receiving
 * side, and reads a mission's summary for the screens. The fill and apply functions share nothing
 * but the word numbers, so a change to one needs the same change in the other. Summaries from disk
 * and from resources both end in MpParseMissionSummary, which copies the text into the caller's
 * buffer.
 */
#include "gui/network/net_screen_state.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ai/realism.h"
#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"
#include "core/text/settings.h"
#include "platform/win/files.h"

MpScreenStateRecord MpScreenState = {};

void MpFillGameSettings(int32_t w[15]) {
  std::memset(w, 0, sizeof(int32_t) * 15);
  w[0] = Settings.BlackOut;
  w[1] = Settings.WhiteOut;
  w[2] = Settings.Shadows;
  w[3] = Settings.LensFlare;
  w[6] = Settings.UnlimitedFuel;
  w[7] = Settings.UnlimitedGuns;
  w[8] = Settings.UnlimitedWeapons;
  w[9] = 1;
  w[10] = 0;
  // The float's bits are copied as they are; a plain assignment would convert the value and turn
  // 0.5 into 0.
  std::memcpy(&w[11], &Settings.GunneryDifficulty, 4);
  w[12] = Settings.Flak;
  w[13] = Settings.MidAirCollision;
  w[14] = Settings.FlightModelLevel;
}

void MpApplyGameSettings(const int32_t w[15]) {
  // Must come before the first assignment, or the host's values would be kept as the player's own.
  SaveRealismSettings();
  Settings.UnlimitedFuel = w[6];
  Settings.UnlimitedGuns = w[7];
  Settings.UnlimitedWeapons = w[8];
  Settings.PlayerRevive = w[9];
  Settings.Invulnerable = w[10];
  std::memcpy(&Settings.GunneryDifficulty, &w[11], 4);
  Settings.Flak = w[12];
  Settings.MidAirCollision = w[13];
  Settings.FlightModelLevel = w[14];
}

int MpParseMissionSummary(const char* text, size_t size, char* buffer, size_t bufferSize) {
  if (!text || !buffer || !bufferSize) return 0;
  std::string all(text, size);
  size_t open = all.find(".MissionSummary");
  if (open == std::string::npos) return 2;
  size_t p = all.find('\n', open);
  p = p == std::string::npos ? all.size() : p + 1;
  while (p < all.size() && (all[p] == '\r' || all[p] == '\n')) ++p;
  // The search starts at p, so an end marker ahead of the opening one is ignored. Without an end
  // marker the summary runs to the end of the text.
  size_t close = all.find(".EndMissionSummary", p);
  if (close == std::string::npos) close = all.size();
  std::string body = all.substr(p, close - p);
  if (body.empty()) body = "No Mission Summary";
  // One byte stays free for the closing zero: a 2049-byte buffer takes at most 2048 characters.
  size_t n = body.size() < bufferSize - 1 ? body.size() : bufferSize - 1;
  std::memcpy(buffer, body.data(), n);
  buffer[n] = 0;
  return 1;
}

int MpMissionSummary(const char* path, char* buffer, size_t bufferSize, int convert) {
  // A file on disk (the host's chosen file, a received one) is read as it
  // stands, whatever the length of its path; other names are resources.
  if (FILE* f = path ? WinOpenFile(path, "rb") : nullptr) {
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() <= MpMissionTextCap) text.append(chunk, n);
    std::fclose(f);
    // Both 1 and 2 become 1, so a file without the marker still counts as loaded.
    return MpParseMissionSummary(text.data(), text.size(), buffer, bufferSize) ? 1 : 0;
  }
  int32_t size = 0;
  char* data = static_cast<char*>(LoadResource(path, &size, nullptr, convert));
  if (!data) return 0;
  int r = MpParseMissionSummary(data, static_cast<size_t>(size > 0 ? size : 0), buffer, bufferSize);
  FreeBlock(data);
  return r ? 1 : 0;
}

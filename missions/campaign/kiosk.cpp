#include "missions/campaign/kiosk.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/resources/resource_manager.h"
#include "core/text/command_line.h"
#include "core/text/file_helpers.h"
#include "core/world/entity.h"
#include "missions/files/mission_records.h"
#include "missions/session/results.h"
#include "missions/triggers/triggers.h"
#include "platform/results/results_client.h"
#include "platform/win/files.h"

// The record is appended to the board file (the oldest records dropped
// when it would grow past one upload); 1 when it was written.
static int WriteKillBoardFile(const char* path, int outcome);

// The kiosk end of a flight: write, send, and delete once sent. 1 when the
// board was sent.
static int RecordKioskFlight();

// The host path of "killboard.txt" in the missions folder; 0 when there is
// no missions folder.
static int KillBoardPath(char* out, size_t size);

KioskServicesRecord KioskServices = {};

namespace {

// The most of a board file that one upload sends.
constexpr size_t UploadLimit = 65535;

bool Resolved(const char* name, const char* below, char* out, size_t size) {
  char folder[FILE_PATH_MAX] = {}, file[FILE_PATH_MAX] = {};
  if (!ResolveDataPath(name, folder, file)) return false;
  const int n = std::snprintf(out, size, "%s%s", folder, below);
  return n > 0 && static_cast<size_t>(n) < size;
}

// Keeps a board that grew from failed uploads within what one upload sends:
// whole records, the newest, with one message saying how many old ones went.
void CapBoard(const char* path) {
  FILE* f = WinOpenFile(path, "rb");
  if (!f) return;
  std::string board;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) board.append(chunk, n);
  std::fclose(f);
  if (board.size() <= UploadLimit) return;
  // A record starts with its quoted callsign at the start of a line (the
  // callsign itself holds no line break).
  size_t keep = board.size();
  int dropped = 0;
  for (size_t at = 0; at < board.size();) {
    if (board[at] == '"') {
      if (board.size() - at <= UploadLimit) {
        keep = at;
        break;
      }
      ++dropped;
    }
    const size_t end = board.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (keep == board.size() || !WinWriteFileAtomic(path, board.data() + keep, board.size() - keep)) return;
  std::fprintf(stderr,
               "The kill board could not be sent and grew past the %zu bytes one upload takes: its %d oldest "
               "records were dropped.\n",
               UploadLimit, dropped);
}

}  // namespace

int KillBoardPath(char* out, size_t size) { return Resolved("missions", "missions\\killboard.txt", out, size) ? 1 : 0; }

int ReadKioskServerAddress(char* out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  char path[2 * FILE_PATH_MAX];
  if (!Resolved("DATA", "data\\server.dat", path, sizeof path)) return 0;
  FILE* f = WinOpenFile(path, "r");
  if (!f) return 0;
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  if (!read) return 0;
  // The line break (and blanks around the address) are no part of it.
  size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == ' ' || line[n - 1] == '\t'))
    line[--n] = 0;
  const char* start = line;
  while (*start == ' ' || *start == '\t') ++start;
  if (std::strncmp(start, "http://", 7) != 0 && std::strncmp(start, "https://", 8) != 0) return 0;
  if (std::strlen(start) >= size) return 0;
  std::snprintf(out, size, "%s", start);
  return 1;
}

int WriteKillBoardFile(const char* path, int outcome) {
  if (!path) return 0;
  const time_t now = KioskServices.now ? KioskServices.now() : std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  FILE* f = WinOpenFile(path, "a");
  if (!f) return 0;
  const int written = WriteKillBoard(f, utc, outcome);
  if (std::fclose(f) != 0 || !written) return 0;
  CapBoard(path);
  return 1;
}

int UploadKillBoard(const char* path) {
  FILE* f = path ? WinOpenFile(path, "rb") : nullptr;
  if (!f) return 0;
  std::string board(UploadLimit + 1, '\0');
  const size_t length = std::fread(board.data(), 1, board.size(), f);
  std::fclose(f);
  if (length == 0 || length > UploadLimit) return 0;
  board.resize(length);
  char address[256];
  if (!ReadKioskServerAddress(address, sizeof address)) return 0;
  const int32_t block[4] = {1, 0, 0, 0};
  const int32_t flag = 1;
  int sent = ResultsConnect(address) == 1 && ResultsInitialize(block, &flag, 4, 60) == 1 &&
             ResultsSend(0, board.data(), board.size()) == 1;
  // Closed whatever happened before.
  const int closed = ResultsClose();
  return sent && closed == 1 ? 1 : 0;
}

int RecordKioskFlight() {
  char path[2 * FILE_PATH_MAX];
  if (!KillBoardPath(path, sizeof path)) return 0;
  const int outcome = !MissionHasObjectives ? -1 : MissionSucceeded ? 1 : 0;
  if (!WriteKillBoardFile(path, outcome)) {
    std::fprintf(stderr, "The kill board cannot be written.\n");
    return 0;
  }
  if (!UploadKillBoard(path)) return 0;
  DeleteFileForced(path);
  return 1;
}

void RecordFlightResults(SimEntity* player) {
  MissionStatisticsRecord& s = MissionStatistics;
  if (player) {
    s.playerSide = player->side;
    s.playerDestroyed = player->IsDestroyed() ? 1 : 0;
  }
  s.networkGame = NetworkGame ? 1 : 0;
  s.isHost = KioskServices.isHost ? KioskServices.isHost() : 1;
  auto* aircraft = dynamic_cast<AircraftEntity*>(player);
  // The player's name on the board: his network name, else (single player)
  // his aircraft's callsign when none was given.
  if (aircraft && (NetworkGame || !s.callsign[0]))
    CopyField(s.callsign, 31, NetworkGame && aircraft->mpCallSign[0] ? aircraft->mpCallSign : aircraft->callSign);
  if (GameType == GameNetworkCommand) RecordKioskFlight();
}

// Command line of varnhold.
#include "core/text/command_line.h"

#include "core/base/net_interface.h"

#include <cstdio>
#include <cstring>

// Turns the program's arguments into the global CommandLine record and the NetworkGame and
// GameType values. ParseCommandLine clears the record, walks the switches and, for a host or join,
// hands the remaining words to ParseNetworkAddress, which writes into the same record. The
// settings code takes the name of its file from this record, so parsing has to come before the
// settings are loaded.
CommandLineResults CommandLine;
int32_t NetworkGame = 0;
int32_t GameType = GameQuickMission;

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Exactly `digits` hexadecimal digits into digits / 2 bytes.
int HexToBytes(const char* text, uint8_t* out, int digits) {
  if (!text || static_cast<int>(std::strlen(text)) != digits) return 0;
  return net_hex_to_bytes(text, out, digits);
}

// Four decimal parts 0..255 separated by points, first part first.
int ParseIPv4(const char* text, uint8_t* out) {
  uint32_t value;
  if (!net_parse_ipv4(text, &value)) return 0;
  // The first part sits in the top byte: a value of 0x0A000001 gives 10, 0, 0, 1.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  return 1;
}

void CopyText(char* dst, size_t size, const char* src) { std::snprintf(dst, size, "%s", src ? src : ""); }

bool HoldsMis(const char* name) {
  for (const char* p = name; *p; ++p) {
    // The tests stop at the first mismatch, so a terminator ends them before anything past it is
    // read.
    if (p[0] == '.' && Lower(p[1]) == 'm' && Lower(p[2]) == 'i' && Lower(p[3]) == 's') return true;
  }
  return false;
}

}  // namespace

int ParseNetworkAddress(char** args, int* count, int kind) {
  CommandLine.networkStart = kind;
  // Cleared before the first check, so every early return leaves it 0 while networkStart still
  // tells what was asked for.
  CommandLine.networkUnderstood = 0;
  if (!args || !count || *count < 1 || !args[0]) return 0;
  const char* word = args[0];
  char t[3] = {0, 0, 0};
  // Only three letters count, so "TCP/IP" selects TCP; a shorter word leaves zeros in t and
  // matches neither name.
  for (int i = 0; i < 3 && word[i]; ++i) t[i] = Lower(word[i]);
  const char* address = (*count >= 2) ? args[1] : nullptr;
  uint8_t bytes[20] = {0};
  if (std::memcmp(t, "spx", 3) == 0) {
    CommandLine.networkTransport = NETTRANSPORT_SPX;
    // A host needs no address and keeps the zero bytes; the 20 digits of a join fill the first 10
    // of them.
    if (kind == NETSTART_JOIN && !HexToBytes(address, bytes, 20)) return 0;
  } else if (std::memcmp(t, "tcp", 3) == 0) {
    CommandLine.networkTransport = NETTRANSPORT_TCP;
    if (kind == NETSTART_JOIN && !ParseIPv4(address, bytes)) return 0;
  } else {
    return 0;
  }
  std::memcpy(CommandLine.networkAddress, bytes, sizeof bytes);
  CommandLine.networkUnderstood = 1;
  return 1;
}

void ParseCommandLine(int count, char** vector) {
  CommandLine = CommandLineResults{};
  CopyText(CommandLine.alternateSettingsFile, sizeof CommandLine.alternateSettingsFile, "vrngg.ini");
  for (int i = 1; vector && i < count; ++i) {
    const char* arg = vector[i];
    if (!arg || (arg[0] != '-' && arg[0] != '/') || !arg[1]) continue;
    const char* attached = arg + 2;
    const char* next = (i + 1 < count) ? vector[i + 1] : nullptr;
    switch (Lower(arg[1])) {
      case 'g':
        CommandLine.gaugeTest = 1;
        break;
      case 'i': {
        CommandLine.gaugeTest = 1;
        const char* file = *attached ? attached : next;
        if (file && *file) CopyText(CommandLine.alternateSettingsFile, sizeof CommandLine.alternateSettingsFile, file);
        break;
      }
      case 'm': {
        const char* name = *attached ? attached : next;
        if (!name || !*name) break;  // no mission named: nothing to fly
        CommandLine.missionFromCommandLine = 1;
        CommandLine.missionFromCommandLineEnd = 1;
        // The precision keeps room for ".mis" and the terminator: 260 - 5 = 255 characters of the
        // name, so a long name loses its own end and not the extension.
        if (HoldsMis(name))
          CopyText(CommandLine.missionPath, sizeof CommandLine.missionPath, name);
        else
          std::snprintf(CommandLine.missionPath, sizeof CommandLine.missionPath, "%.*s.mis",
                        static_cast<int>(sizeof CommandLine.missionPath) - 5, name);
        break;
      }
      case 'n':
        CopyText(CommandLine.networkPlayerName, sizeof CommandLine.networkPlayerName, next);
        if (next) ++i;
        break;
      case 'h':
      case 'j': {
        int kind = (Lower(arg[1]) == 'h') ? NETSTART_HOST : NETSTART_JOIN;
        if (next) {
          ++i;  // the transport word
          // Counts the transport word and all after it. The address is not consumed here; the loop
          // passes over it, since it begins with a digit and not a switch character.
          int left = count - i;
          ParseNetworkAddress(vector + i, &left, kind);
        } else {
          int none = 0;
          ParseNetworkAddress(nullptr, &none, kind);
        }
        NetworkGame = 1;
        GameType = GameNetworkCommand;
        break;
      }
      default:
        break;
    }
  }
  // Done after the loop, so the gauge mission wins over -M in whichever order the switches came.
  if (CommandLine.gaugeTest) {
    CommandLine.missionFromCommandLine = 1;
    CommandLine.missionFromCommandLineEnd = 1;
    CopyText(CommandLine.missionPath, sizeof CommandLine.missionPath, "gauge.mis");
  }
}

// Command line of varnhold.
//
//   -G              gauge-test mode (flies "gauge.mis", settings "vrngg.ini")
//   -I<file>        gauge-test mode with <file> as settings file
//   -M<mission>     fly the mission at once (".mis" added when missing)
//   -N <name>       network player name
//   -H <SPX|TCP>    host a network game
//   -J <SPX|TCP> <address>
//                   join a game: SPX takes 20 hexadecimal digits, TCP a
//                   dotted IPv4 address
// Switches begin with "-" or "/" and are read by their second character in
// either case; the value of -I and -M may be attached or the next argument.
#pragma once

#include <cstdint>

constexpr int32_t NETSTART_HOST = 2;
constexpr int32_t NETSTART_JOIN = 3;
constexpr int32_t NETTRANSPORT_SPX = 1;
constexpr int32_t NETTRANSPORT_TCP = 4;

struct CommandLineResults {
  int32_t gaugeTest;
  uint8_t missionFromCommandLine;     // read by GameMain
  uint8_t missionFromCommandLineEnd;  // read by LeaveFlightMode
  char missionPath[260];
  char alternateSettingsFile[260];
  int32_t networkStart;      // 0 none, NETSTART_HOST or NETSTART_JOIN
  int32_t networkTransport;  // NETTRANSPORT_SPX or NETTRANSPORT_TCP
  uint8_t networkAddress[20];  // SPX: 10 bytes of the IPX address; TCP: 4 bytes
  int32_t networkUnderstood;
  char networkPlayerName[30];
};

extern CommandLineResults CommandLine;
// 1 while a network game runs.
extern int32_t NetworkGame;
// What the front end last started (GameType): written by the war room, the
// museum, the mission editor's entry, the start-up and the command line.
enum GameTypeKind : int32_t {
  GameQuickMission = 0,
  GameSingleMission = 1,
  GameCampaign = 2,
  GameMissionEditor = 3,
  GameMultiplayer = 4,     // from the war room
  GameFlyNow = 5,          // the info room's quick flight
  GameTestFlight = 6,      // from a museum kiosk
  GameFrontEnd = 7,        // nothing started yet since start-up
  GameNetworkCommand = 8,  // a network game started from the command line
};
extern int32_t GameType;

void ParseCommandLine(int count, char** vector);

// `args` points at the transport word and holds `*count` entries (0: no
// transport word). Records the network start of `kind` (NETSTART_*); 1 when
// the transport and, for a join, the address were understood.
int ParseNetworkAddress(char** args, int* count, int kind);

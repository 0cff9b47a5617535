// Session parameters from the settings file and the command-line start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/random.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "multi/net/net_core.h"
#include "multi/net/net_transport.h"

namespace {

// One row of the table below: the two settings texts, and what NetBuildSessionParams must make of
// them. In these rows given is 1 when at least one text holds an accepted value other than
// "default", and 0 when both are default or refused.
struct SettingsCase {
  const char* broadcast;
  const char* port;
  uint32_t wantBroadcast;  // 0: derived from the own address
  uint16_t wantPort;       // the parameter block's port (0: the transport's default)
  int given;
};

TEST(NetSessionParamsFromSettings, DefaultsInAnyCaseAndRefusedValues) {
  const SettingsCase cases[] = {
      {"default", "default", 0, TcpDefaultPort, 0},
      {"DeFault", "DEFAULT", 0, TcpDefaultPort, 0},
      {"10.0.0.255", "default", 0x0A0000FF, TcpDefaultPort, 1},
      {"default", "2000", 0, 2000, 1},
      {"default", "0", 0, 0, 1},           // port 0: the game port 1791 when applied
      {"300.1.2.3", "default", 0, TcpDefaultPort, 0},  // refused, not 44.1.2.3
      {"default", "70000", 0, TcpDefaultPort, 0},      // out of range: refused
      {"default", "12ab", 0, TcpDefaultPort, 0},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(std::string(c.broadcast) + " / " + c.port);
    std::snprintf(Settings.TCPBroadcastAddress, sizeof Settings.TCPBroadcastAddress, "%s", c.broadcast);
    std::snprintf(Settings.TCPPort, sizeof Settings.TCPPort, "%s", c.port);
    std::snprintf(Settings.CallSign, sizeof Settings.CallSign, "Ace");
    ASSERT_EQ(NetBuildSessionParams(NetTransportTcp), 1);
    NetSessionParams* p = NetCurrentSessionParams();
    EXPECT_STREQ(p->callsign, "Ace");
    EXPECT_EQ(p->transport, NetTransportTcp);
    if (c.wantBroadcast) EXPECT_EQ(p->tcpBroadcast, c.wantBroadcast);
    EXPECT_EQ(p->tcpPort, c.wantPort);
    EXPECT_EQ(p->tcpGiven, c.given);
    // Only the mixed-case row gets here: building the parameters also rewrites the stored setting
    // in lower case.
    if (!std::strcmp(c.broadcast, "DeFault")) EXPECT_STREQ(Settings.TCPBroadcastAddress, "default");
    NetTransport t = NetTransportTcpIp;
    tcp_apply_params(&t, p);
    // Applying the block sets the global TcpGamePort, so 2000 stays 2000 while 0 becomes
    // TcpDefaultPort. The last row leaves the default port behind for later tests.
    EXPECT_EQ(TcpGamePort, c.wantPort ? c.wantPort : TcpDefaultPort);
  }
  NetFreeSessionParams();
  EXPECT_EQ(NetCurrentSessionParams(), nullptr);
}

TEST(NetCommandLineStart, NothingAskedNothingDone) {
  // CommandLine is global, so a request parsed by another test must be cleared first.
  CommandLine = CommandLineResults{};
  EXPECT_EQ(NetStartFromCommandLine(), 0);
}

// The hooks below are lambdas without captures, so what they receive has to be kept in variables
// at namespace scope.
int WarRoomMode = 0;
NetAddress JoinedHost{};

TEST(NetCommandLineStart, JoinWithoutACallsignGetsAPlayerNumber) {
  char* argv[] = {const_cast<char*>("varnhold"), const_cast<char*>("-J"), const_cast<char*>("TCP"),
                  const_cast<char*>("127.0.0.1")};
  ParseCommandLine(4, argv);
  ASSERT_EQ(CommandLine.networkUnderstood, 1);
  // The settings test stores "Ace" here; only an empty callsign makes the start generate one.
  Settings.CallSign[0] = 0;
  std::snprintf(Settings.TCPPort, sizeof Settings.TCPPort, "default");
  std::snprintf(Settings.TCPBroadcastAddress, sizeof Settings.TCPBroadcastAddress, "127.255.255.255");
  RuntimeSrand(7);
  NetUiSlots.openWarRoom = [](int mode) { WarRoomMode = mode; };
  NetUiSlots.openJoinScreen = [](const NetAddress* host) {
    JoinedHost = *host;
    return 1;
  };
  EXPECT_EQ(NetStartFromCommandLine(), 1);
  EXPECT_EQ(WarRoomMode, 14);
  EXPECT_EQ(GameType, 8);
  EXPECT_EQ(NetworkGame, 1);
  ASSERT_EQ(std::strlen(Settings.CallSign), 8u);
  EXPECT_EQ(std::string(Settings.CallSign, 6), "Player");
  // Seeding with 7 again replays the sequence, so the start must take the player number from its
  // first draw after seeding. Two digits are padded, as in 5 giving "Player05", which keeps the
  // length at 8.
  RuntimeSrand(7);
  char expected[16];
  std::snprintf(expected, sizeof expected, "Player%02d", static_cast<int>(RuntimeRand() % 100));
  EXPECT_STREQ(Settings.CallSign, expected);
  EXPECT_EQ(JoinedHost.kind, NetAddressIp);
  EXPECT_EQ(NetAddressIpOf(JoinedHost), 0x7F000001u);
  EXPECT_NE(TheNetInterface.sendTo, nullptr);  // the session layer is open
  NetCloseInterface();
  NetStopConnection();
  // The hooks are global too; clearing them keeps later tests from calling these lambdas.
  NetUiSlots = NetUiSlotsRecord{};
}

TEST(NetCommandLineStart, CommandLineRefusesAnAddressOutOfRange) {
  char* argv[] = {const_cast<char*>("varnhold"), const_cast<char*>("-J"), const_cast<char*>("TCP"),
                  const_cast<char*>("300.1.2.3")};
  ParseCommandLine(4, argv);
  EXPECT_EQ(CommandLine.networkUnderstood, 0);
  EXPECT_EQ(NetStartFromCommandLine(), 0);
}

}  // namespace

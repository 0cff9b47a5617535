/*
 * Feeds made-up argument lists to ParseCommandLine and checks what it leaves in the globals
 * CommandLine, NetworkGame and GameType. Parse builds the argument array and clears the last two
 * first. The tests call it many times in one process, so they also show that settings in
 * CommandLine do not carry over from one parse to the next.
 */
#include "core/text/command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs ParseCommandLine over the words, after the program name.
void Parse(std::vector<std::string> words) {
  // The pointers in argv point into the strings of args, so args must be complete before they are
  // taken and must outlive the call. The closing null is not counted in argc, as in a real main.
  std::vector<std::string> args = {"varnhold"};
  args.insert(args.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  NetworkGame = 0;
  GameType = 0;
  ParseCommandLine(static_cast<int>(args.size()), argv.data());
}

TEST(CommandLine, MissionNames) {
  struct Case {
    std::vector<std::string> words;
    const char* path;
  };
  // A switch may start with - or /, be in either case, and have its value joined on or in the next
  // word.
  const Case cases[] = {
      {{"-M", "x"}, "x.mis"},
      {{"-Mx"}, "x.mis"},
      {{"/m", "Raid.MIS"}, "Raid.MIS"},
      {{"-Mmissions\\Raid.Mis"}, "missions\\Raid.Mis"},
      {{"-M", "a.mission"}, "a.mission"},  // holds ".mis" already
      // A name with an extension of its own is flown as given; a point only
      // in a folder name, or a name that ends in a point, is no extension.
      {{"-M", "tf_P38.tst"}, "tf_P38.tst"},
      {{"-Mmissions/Raid.TST"}, "missions/Raid.TST"},
      {{"-M", "v1.2/raid"}, "v1.2/raid.mis"},
      {{"-M", "raid."}, "raid..mis"},
      {{"-M", ".hidden"}, ".hidden.mis"},
  };
  for (const Case& c : cases) {
    Parse(c.words);
    EXPECT_EQ(CommandLine.missionFromCommandLine, 1) << c.words[0];
    EXPECT_EQ(CommandLine.missionFromCommandLineEnd, 1);
    EXPECT_STREQ(CommandLine.missionPath, c.path);
    EXPECT_EQ(CommandLine.gaugeTest, 0);
    EXPECT_STREQ(CommandLine.alternateSettingsFile, "vrngg.ini");
  }
  // Nothing named: nothing to fly.
  Parse({"-M"});
  EXPECT_EQ(CommandLine.missionFromCommandLine, 0);
  // An overlong name is cut, never overrun.
  Parse({"-M" + std::string(400, 'n')});
  EXPECT_EQ(std::strlen(CommandLine.missionPath), sizeof CommandLine.missionPath - 1);
  // 255 letters plus ".mis" make 259 characters: the name is shortened to leave room for the
  // extension, instead of the finished path being cut.
  EXPECT_EQ(std::string(CommandLine.missionPath).substr(254), "n.mis");
}

TEST(CommandLine, GaugeTestMode) {
  Parse({"-G"});
  EXPECT_EQ(CommandLine.gaugeTest, 1);
  EXPECT_STREQ(CommandLine.missionPath, "gauge.mis");
  EXPECT_EQ(CommandLine.missionFromCommandLine, 1);
  EXPECT_STREQ(CommandLine.alternateSettingsFile, "vrngg.ini");

  Parse({"-M", "other", "-iTest.ini"});
  // Naming a settings file with -i is enough to turn gauge mode on, without -G.
  EXPECT_EQ(CommandLine.gaugeTest, 1);
  EXPECT_STREQ(CommandLine.missionPath, "gauge.mis");  // replaces the -M mission
  EXPECT_STREQ(CommandLine.alternateSettingsFile, "Test.ini");

  Parse({"-I", "next.ini"});
  EXPECT_STREQ(CommandLine.alternateSettingsFile, "next.ini");
  Parse({"plain", "words", "-"});
  EXPECT_EQ(CommandLine.gaugeTest, 0);
  EXPECT_EQ(CommandLine.missionFromCommandLine, 0);
}

TEST(CommandLine, NetworkStarts) {
  struct Case {
    std::vector<std::string> words;
    int start, transport, understood;
    std::vector<uint8_t> address;
  };
  // An SPX address is 20 hex digits in either case, two to a byte, so the final "CD" gives 0xcd.
  // Refused are 16 digits, a G among the digits, a TCP address of three parts and a part of 256;
  // the transport is still recorded for these.
  const Case cases[] = {
      {{"-H", "TCP"}, NETSTART_HOST, NETTRANSPORT_TCP, 1, {}},
      {{"-h", "spx"}, NETSTART_HOST, NETTRANSPORT_SPX, 1, {}},
      {{"-J", "TCP", "192.168.1.20"}, NETSTART_JOIN, NETTRANSPORT_TCP, 1, {192, 168, 1, 20}},
      {{"-J", "SPXII", "0123456789abcdefABCD"},
       NETSTART_JOIN, NETTRANSPORT_SPX, 1, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xab, 0xcd}},
      {{"-J", "TCP", "192.168.1"}, NETSTART_JOIN, NETTRANSPORT_TCP, 0, {}},
      {{"-J", "TCP", "1.2.3.256"}, NETSTART_JOIN, NETTRANSPORT_TCP, 0, {}},
      {{"-J", "TCP"}, NETSTART_JOIN, NETTRANSPORT_TCP, 0, {}},
      {{"-J", "SPX", "0123456789abcdef"}, NETSTART_JOIN, NETTRANSPORT_SPX, 0, {}},
      {{"-J", "SPX", "0123456789abcdefABCG"}, NETSTART_JOIN, NETTRANSPORT_SPX, 0, {}},
      {{"-H", "UDP"}, NETSTART_HOST, 0, 0, {}},
      {{"-H"}, NETSTART_HOST, 0, 0, {}},
  };
  for (const Case& c : cases) {
    Parse(c.words);
    std::string label = c.words.size() > 1 ? c.words[1] : c.words[0];
    EXPECT_EQ(CommandLine.networkStart, c.start) << label;
    EXPECT_EQ(CommandLine.networkTransport, c.transport) << label;
    EXPECT_EQ(CommandLine.networkUnderstood, c.understood) << label;
    // Understood or not, the game is a network game.
    EXPECT_EQ(NetworkGame, 1) << label;
    EXPECT_EQ(GameType, 8) << label;
    // Only the bytes listed are compared, so a case with an empty list makes no claim about the
    // address.
    for (size_t i = 0; i < c.address.size(); ++i) EXPECT_EQ(CommandLine.networkAddress[i], c.address[i]) << label;
  }
}

TEST(CommandLine, PlayerName) {
  Parse({"-N", "Baron", "-G"});
  EXPECT_STREQ(CommandLine.networkPlayerName, "Baron");
  EXPECT_EQ(CommandLine.gaugeTest, 1);
  Parse({"-N", "-G"});  // the next argument is consumed as the name
  EXPECT_STREQ(CommandLine.networkPlayerName, "-G");
  EXPECT_EQ(CommandLine.gaugeTest, 0);
  Parse({"-N"});
  EXPECT_STREQ(CommandLine.networkPlayerName, "");
  Parse({"-N", std::string(100, 'z')});
  EXPECT_EQ(std::strlen(CommandLine.networkPlayerName), sizeof CommandLine.networkPlayerName - 1);
  // A player name alone does not make the game a network game.
  EXPECT_EQ(NetworkGame, 0);
}

}  // namespace

// The kiosk's kill board at the end of a flight: written with a fixed clock,
// sent to a results server of the test on 127.0.0.1, deleted only once the
// server took it; and the 27 lines of results.txt.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/world/entity.h"
#include "core/world/world_events.h"
#include "missions/campaign/kiosk.h"
#include "missions/session/results.h"
#include "missions/triggers/triggers.h"
#include "platform/results/results_client.h"
#include "tests/missions/campaign_folder.h"
#include "tests/platform/http_test_server.h"

namespace {

using namespace campaign_test;

// 7 December 2026, 09:05:03 UTC.
time_t FixedNow() { return 1796634303; }

class KioskTest : public CampaignFolder {
 protected:
  void SetUp() override {
    CampaignFolder::SetUp();
    KioskServices = {};
    KioskServices.now = FixedNow;
    ResetMissionStatistics();
    ResetKillTables();
    GameType = 8;
    MissionHasObjectives = 1;
    MissionSucceeded = 1;
  }
  void TearDown() override {
    KioskServices = {};
    ResetMissionStatistics();
    ResetKillTables();
    CampaignFolder::TearDown();
  }
  fs::path Board() const { return Missions() / "killboard.txt"; }
  void Server(const std::string& line) { Write(root / "data" / "server.dat", line); }
  // One flight's scores: the player's side 2 (his enemy the Allies).
  static void Scores(const char* callsign) {
    std::snprintf(MissionStatistics.callsign, sizeof MissionStatistics.callsign, "%s", callsign);
    MissionStatistics.playerHits = 7;
    MissionStatistics.playerHitTests = 0;  // no rounds tested: 0 %, not a division by zero
    MissionKills.killCredit[0] = 2.7f;
    MissionKills.fighterCredit[1] = 1.0f;
    TallyKill(0x3006, 1.0f);  // Allied armour
    TallyKill(0x3009, 1.0f);  // Allied flak
  }
  static void EndFlight() {
    AircraftEntity player;
    player.side = 2;
    player.totalDamage = 1000.0f;  // a wreck
    RecordFlightResults(&player);
  }
};

const char Record[] =
    "\"Baddog\",\n12,07,2026,\n09,05,03,\n000,000,000,000,000,\n000,000,000,000,000,\n000,\n000,\n"
    "00000,00000,001,000,001,\n002,000,000,000,000,001,001,000,000,000,000,\n01,-1,\n";

TEST_F(KioskTest, WithoutAServerTheBoardIsWrittenAndKept) {
  Scores("Baddog");
  EndFlight();
  EXPECT_EQ(MissionStatistics.playerSide, 2);
  EXPECT_EQ(MissionStatistics.playerDestroyed, 1);
  EXPECT_EQ(Slurp(Board()), Record);
  EXPECT_EQ(ResultsConnectionOpen(), 0);
  // An address of another kind names no server either.
  for (const char* line : {"", "127.0.0.1:9000\n", "ftp://127.0.0.1/\n", "file:///etc/passwd\n"}) {
    SCOPED_TRACE(line);
    Server(line);
    char address[256] = "unchanged";
    EXPECT_EQ(ReadKioskServerAddress(address, sizeof address), 0);
    EXPECT_STREQ(address, "");
  }
}

TEST_F(KioskTest, NoOtherGameTypeWritesABoard) {
  GameType = 1;
  Scores("Baddog");
  EndFlight();
  EXPECT_FALSE(fs::exists(Board()));
}

// The server sees each record once, in the order of the flights; a board
// it refused stays and goes out with the next one.
TEST_F(KioskTest, TheServerGetsTheBoardAndARefusedBoardIsKeptForTheNextFlight) {
  HttpTestServer server({200, 500, 200});
  ASSERT_NE(server.Port(), 0);
  Server(server.Address() + "\r\n");
  char address[256];
  ASSERT_EQ(ReadKioskServerAddress(address, sizeof address), 1);
  EXPECT_EQ(std::string(address), server.Address()) << "the line break is no part of the address";

  Scores("Baddog");
  EndFlight();
  EXPECT_FALSE(fs::exists(Board())) << "sent: deleted";
  EndFlight();  // refused by the server
  EXPECT_EQ(Slurp(Board()), Record) << "refused: kept";
  MissionHasObjectives = 0;
  EndFlight();
  EXPECT_FALSE(fs::exists(Board()));
  EXPECT_EQ(ResultsConnectionOpen(), 0);

  const std::string third = std::string(Record).replace(std::string(Record).rfind("01,-1,"), 6, "-1,-1,");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/results");
    EXPECT_EQ(r.contentType, "text/plain");
  }
  EXPECT_EQ(requests[0].body, Record);
  EXPECT_EQ(requests[1].body, Record);
  EXPECT_EQ(requests[2].body, std::string(Record) + third) << "the kept record first, then the new one";
}

TEST_F(KioskTest, AServerThatCannotBeReachedKeepsTheBoardAndLeavesNoConnection) {
  int port = 0;
  {
    HttpTestServer gone;
    port = gone.Port();
  }
  Server("http://127.0.0.1:" + std::to_string(port) + "/results\n");
  Scores("Baddog");
  EndFlight();
  EXPECT_EQ(Slurp(Board()), Record);
  EXPECT_EQ(ResultsConnectionOpen(), 0);
}

// A board that kept failing to go out is capped at what one upload takes:
// the oldest whole records go, with one message, and the server then gets
// the rest with the new record last.
TEST_F(KioskTest, ABoardPastOneUploadKeepsItsNewestRecordsAndIsSentAgain) {
  std::string old;
  for (int i = 0; i < 420; ++i) {
    char callsign[16];
    std::snprintf(callsign, sizeof callsign, "\"Old%03d\"", i);
    old += std::string(Record).replace(0, 8, callsign);
  }
  ASSERT_GT(old.size(), 65535u);
  HttpTestServer server({500, 200});
  ASSERT_NE(server.Port(), 0);
  Server(server.Address() + "\n");
  Scores("Baddog");
  for (int flight = 0; flight < 2; ++flight) {
    SCOPED_TRACE(flight == 0 ? "refused" : "accepted");
    if (flight == 0) Write(Board(), old);
    testing::internal::CaptureStderr();
    EndFlight();
    const std::string said = testing::internal::GetCapturedStderr();
    if (flight == 0) {
      const std::string board = Slurp(Board());
      EXPECT_LE(board.size(), 65535u);
      EXPECT_EQ(board.substr(board.size() - std::strlen(Record)), Record) << "the new record is kept";
      EXPECT_NE(board.find("\"Old419\",\n"), std::string::npos) << "the newest old records stay";
      EXPECT_EQ(board.find("\"Old000\""), std::string::npos) << "the oldest went";
      EXPECT_EQ(board.front(), '"');
    }
    size_t lines = 0;
    for (size_t at = said.find("The kill board could not be sent"); at != std::string::npos;
         at = said.find("The kill board could not be sent", at + 1))
      ++lines;
    EXPECT_EQ(lines, 1u) << said;
  }
  EXPECT_FALSE(fs::exists(Board())) << "sent: deleted";
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_LE(requests[1].body.size(), 65535u);
  EXPECT_EQ(requests[1].body.substr(requests[1].body.size() - 2 * std::strlen(Record)),
            std::string(Record) + Record);
}

// A callsign cannot end its field or the record: quotes are doubled and
// control characters become blanks.
TEST_F(KioskTest, ACallsignCannotInjectRecords) {
  Scores("Bad\"dog\n\"x\",\r");
  EndFlight();
  const std::string board = Slurp(Board());
  EXPECT_EQ(board.substr(0, board.find('\n') + 1), "\"Bad\"\"dog \"\"x\"\", \",\n");
  EXPECT_EQ(std::count(board.begin(), board.end(), '\n'), 10);
}

TEST_F(KioskTest, TheResultsFileHasItsTwentySevenLines) {
  MissionKills.kills[0] = 3;
  MissionKills.killCredit[0] = 2.5f;
  MissionKills.kills[1] = 1;
  MissionKills.killCredit[1] = 1.0f;
  MissionKills.kills[2] = 2;
  MissionKills.losses[0] = 1;
  MissionKills.losses[2] = 4;
  MissionStatistics.hotseats = 2;
  TallyKill(0x3000, 1.0f);  // KINGTIGER: Axis armour, the player's
  TallyKill(0x3000, 0.0f);
  TallyKill(0x3003, 1.0f);  // RUNWAY: not tallied
  TallyKill(0x3012, 0.5f);  // Allied artillery
  TallyKill(0x3024, 1.0f);  // Axis flak tower
  TallyKill(0x3023, 0.25f);  // Axis horse wagon
  const fs::path path = Missions() / "results.txt";
  ASSERT_EQ(WriteResultsFile(path.string().c_str()), 1);
  EXPECT_EQ(Slurp(path),
            "Fighters: 3\nFightersByPlayer: 2.500000\nBombers: 1\nBombersByPlayer: 1.000000\nOther: 2\n"
            "OtherByPlayer: 0.000000\nFighterLosses: 1\nBomberLosses: 0\nOtherLosses: 4\nRevives: 0\nHotseats: 2\n"
            "AlliedArmor: 0\nAlliedArmorByPlayer: 0\nAlliedArtillery: 1\nAlliedArtilleryByPlayer: 0.500000\n"
            "AlliedFlak: 0\nAlliedFlakByPlayer: 0.000000\nAlliedOther: 0\nAlliedOtherByPlayer: 0.000000\n"
            "AxisArmor: 2\nAxisArmorByPlayer: 1\nAxisArtillery: 0\nAxisArtilleryByPlayer: 0.000000\n"
            "AxisFlak: 1\nAxisFlakByPlayer: 1.000000\nAxisOther: 1\nAxisOtherByPlayer: 0.250000\n");
}

}  // namespace

// Two players' sessions with the real varnhold, each on its own X server and
// on a machine of its own (a network namespace on a LAN of the test's own:
// both programs take the game's one port, so one network would not hold
// them both). The script goes through the screens with the pointer, as two
// players do: the shortcut screen's multiplayer choice, INTERNET, the lobby;
// the host's HOST NEW GAME, LOAD MISSION and its dialog with the sample
// dogfight; the joiner's game found in its lobby, JOIN SELECTED GAME and
// READY; the host's PLAY; the briefing's READY on both; then a minute of the
// network dogfight on each machine, after which each program ends by itself.
// Each machine's trace names its player's aircraft and the copies of the
// other's aircraft that took their owner's motion. Needs root.
#include <unistd.h>

#include "tests/app/program_session.h"
#include "tests/multi/net/net_namespaces.h"

namespace {

using namespace sessiontest;

constexpr int Subnet = 89;
// Where a picture is also the wait for a few words to change (a player
// ready, a summary come), it must match closer than those words' pixels.
constexpr int kFewWords = 10;
// The join screen's players now and then list the host twice (the second
// line comes under another address than the first): that picture allows
// one line of a player more, far less than the mission's summary it waits
// for.
constexpr int kOneLineMore = 400;
// Each program ends by itself after a minute of its flight's game time.
constexpr const char* kExit = "VARNHOLD_EXIT_AFTER_FLIGHT_SECONDS=60";

// "<type> <id>" of the trace's "PlayerAircraft" line ("" without one).
std::string PlayerAircraft(const std::string& output) {
  const std::string key = "varnhold: PlayerAircraft ";
  const size_t at = output.find(key);
  if (at == std::string::npos) return "";
  const size_t from = at + key.size();
  return output.substr(from, output.find('\n', from) - from);
}

// The line a peer's trace gives that aircraft's copy: its owner is the
// id's top byte.
std::string PeerLine(const std::string& plane) {
  const size_t blank = plane.rfind(' ');
  const unsigned long id = std::stoul(plane.substr(blank + 1), nullptr, 16);
  return "varnhold: PeerAircraft " + std::to_string(id >> 24) + " " + plane + "\n";
}

// The game's cursor put where no picture has a word, from the corner sync
// (a new screen may have put the cursor elsewhere than the pointer).
bool Rest(Player& p) { return p.SyncPointer() && p.MoveTo(795, 595); }

TEST(NetworkSession, TwoProgramsHostAndJoinADogfightThroughTheScreensAndFlyItAMinute) {
  NETNS_REQUIRE("hosting and joining a dogfight through the screens");
  netns::Lan lan(2, "vhses", Subnet);
  ASSERT_TRUE(lan.ok) << "could not make the namespaces";

  Player host("nethost"), joiner("netjoin");
  ASSERT_TRUE(host.Start("", kExit, "ip netns exec " + lan.Node(0), ".CallSign Hank\n.GameTitle Raid\n"))
      << "Xvfb did not start";
  ASSERT_TRUE(joiner.Start("", kExit, "ip netns exec " + lan.Node(1), ".CallSign Jill\n")) << "Xvfb did not start";
  // Each from the shell's shortcut screen to the war room's multiplayer
  // choice, INTERNET, the lobby.
  for (Player* p : {&host, &joiner}) {
    ASSERT_TRUE(p->WaitFor("Room 5")) << p->Output();
    ASSERT_TRUE(p->SyncPointer());
    ASSERT_TRUE(p->Click(20, 20));
    ASSERT_TRUE(p->WaitFor("Screen Shortcuts")) << p->Output();
    ASSERT_TRUE(p->Click(290, 260));
    ASSERT_TRUE(p->WaitFor("Screen WarRoom Connection")) << p->Output();
    ASSERT_TRUE(p->Click(399, 299));
    ASSERT_TRUE(p->WaitFor("Screen WarRoom Lobby")) << p->Output();
  }
  // HOST NEW GAME; the joiner's lobby lists the game, JOIN SELECTED GAME.
  ASSERT_TRUE(host.Click(404, 436));
  ASSERT_TRUE(host.WaitFor("Screen WarRoom Host")) << host.Output();
  ASSERT_TRUE(Rest(joiner));
  joiner.ExpectScreen("net_lobby_game", kFewWords);
  ASSERT_TRUE(joiner.Click(258, 104));
  ASSERT_TRUE(joiner.Click(219, 436));
  ASSERT_TRUE(joiner.WaitFor("Screen WarRoom Join")) << joiner.Output();

  // LOAD MISSION: the dialog, the sample dogfight, LOAD.
  ASSERT_TRUE(host.Click(204, 195));
  ASSERT_TRUE(host.WaitFor("Screen WarRoom Host MissionFileDialog")) << host.Output();
  ASSERT_TRUE(Rest(host));
  host.ExpectScreen("net_load_dialog");
  ASSERT_TRUE(host.Click(470, 289));
  ASSERT_TRUE(host.Click(403, 338));
  ASSERT_TRUE(host.WaitFor("Screen WarRoom Host")) << host.Output();
  // The mission's summary on the joiner's screen tells that the mission
  // came; READY, and the host's list shows the joiner ready. (The screen
  // changes only with what arrives: the picture taken until it matches is
  // the wait.)
  ASSERT_TRUE(Rest(joiner));
  joiner.ExpectScreen("net_join_mission", kOneLineMore);
  ASSERT_TRUE(joiner.Click(165, 419));
  ASSERT_TRUE(Rest(host));
  host.ExpectScreen("net_host_ready", kFewWords);
  ASSERT_TRUE(host.Click(165, 419));
  ASSERT_TRUE(host.WaitFor("Screen Editor")) << host.Output();
  ASSERT_TRUE(joiner.WaitFor("Screen Editor")) << joiner.Output();
  ASSERT_TRUE(Rest(host));
  ASSERT_TRUE(Rest(joiner));
  host.ExpectScreen("net_host_briefing");
  joiner.ExpectScreen("net_join_briefing");

  // The briefing's READY (its fly button) on the joiner; once the host's
  // chat tells all players are ready, the host's FLY starts the game.
  ASSERT_TRUE(joiner.Click(759, 225));
  ASSERT_TRUE(Rest(host));
  host.ExpectScreen("net_host_all_ready");
  ASSERT_TRUE(host.Click(759, 225));
  ASSERT_TRUE(host.WaitFor("EnterFlightMode")) << host.Output();
  ASSERT_TRUE(joiner.WaitFor("EnterFlightMode")) << joiner.Output();
  ASSERT_TRUE(host.WaitFor("FlightTime 60", std::chrono::seconds(900))) << host.Output();
  ASSERT_TRUE(joiner.WaitFor("FlightTime 60", std::chrono::seconds(900))) << joiner.Output();
  // Each machine showed the mission for its minute.
  EXPECT_EQ(host.FlightNotShown(), "") << host.Output();
  EXPECT_EQ(joiner.FlightNotShown(), "") << joiner.Output();
  EXPECT_EQ(host.Wait(), 0) << host.Output();
  EXPECT_EQ(joiner.Wait(), 0) << joiner.Output();

  // Each machine's copy of the other's own aircraft took its owner's motion.
  const std::string hostOut = host.Output(), joinerOut = joiner.Output();
  const std::string hostPlane = PlayerAircraft(hostOut), joinerPlane = PlayerAircraft(joinerOut);
  ASSERT_FALSE(hostPlane.empty()) << hostOut;
  ASSERT_FALSE(joinerPlane.empty()) << joinerOut;
  EXPECT_NE(hostPlane, joinerPlane);
  EXPECT_NE(joinerOut.find(PeerLine(hostPlane)), std::string::npos) << PeerLine(hostPlane) << "\n" << joinerOut;
  EXPECT_NE(hostOut.find(PeerLine(joinerPlane)), std::string::npos) << PeerLine(joinerPlane) << "\n" << hostOut;
}

}  // namespace

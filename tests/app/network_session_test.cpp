// Two players' sessions with the real varnhold, each on its own X server and
// on a machine of its own (a network namespace on a LAN of the test's own:
// both programs take the game's one port, so one network would not hold
// them both). The host starts as "-H TCP" starts it, the joiner as "-J TCP
// <host's address>"; from there the script goes through the screens with the
// pointer: the host's LOAD MISSION and its dialog, the joiner's READY, the
// host's PLAY, the briefing's READY on both, and a minute of the network
// dogfight on each machine. Needs root.
#include <unistd.h>

#include "tests/app/program_session.h"
#include "tests/multi/net/net_namespaces.h"

namespace {

using namespace sessiontest;

constexpr int Subnet = 89;
// Where a picture is also the wait for a few words to change (a player
// ready, a summary come), it must match closer than those words' pixels.
constexpr int kFewWords = 10;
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

TEST(NetworkSession, TwoProgramsHostAndJoinADogfightThroughTheScreensAndFlyItAMinute) {
  if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
  if (netns::Shell("ip -V") != 0) GTEST_SKIP() << "iproute2 (ip) is not installed";
  netns::Lan lan(2, "vhses", Subnet);
  ASSERT_TRUE(lan.ok) << "could not make the namespaces";

  Player host("nethost"), joiner("netjoin");
  ASSERT_TRUE(host.Start("-H TCP -N Hank", kExit, "ip netns exec " + lan.Node(0))) << "Xvfb did not start";
  ASSERT_TRUE(host.WaitFor("NetStartFromCommandLine")) << host.Output();
  ASSERT_TRUE(host.WaitFor("Screen WarRoom Host")) << host.Output();
  ASSERT_TRUE(joiner.Start("-J TCP " + lan.Address(0) + " -N Jill", kExit, "ip netns exec " + lan.Node(1)))
      << "Xvfb did not start";
  ASSERT_TRUE(joiner.WaitFor("Screen WarRoom Join")) << joiner.Output();
  ASSERT_TRUE(host.SyncPointer());
  ASSERT_TRUE(joiner.SyncPointer());

  // LOAD MISSION: the dialog, the sample dogfight, LOAD.
  ASSERT_TRUE(host.Click(204, 195));
  ASSERT_TRUE(host.WaitFor("Screen WarRoom Host MissionFileDialog")) << host.Output();
  host.ExpectScreen("net_load_dialog");
  ASSERT_TRUE(host.Click(470, 289));
  ASSERT_TRUE(host.Click(428, 338));
  ASSERT_TRUE(host.WaitFor("Screen WarRoom Host")) << host.Output();
  // The mission's summary on the joiner's screen tells that the mission
  // came; READY, and the host's list shows the joiner ready. (The screen
// changes only with what arrives: the picture taken until it matches is
// the wait.)
  joiner.ExpectScreen("net_join_mission", kFewWords);
  ASSERT_TRUE(joiner.Click(165, 419));
  host.ExpectScreen("net_host_ready", kFewWords);
  ASSERT_TRUE(host.Click(165, 419));
  ASSERT_TRUE(host.WaitFor("Screen Editor")) << host.Output();
  ASSERT_TRUE(joiner.WaitFor("Screen Editor")) << joiner.Output();
  host.ExpectScreen("net_host_briefing");
  joiner.ExpectScreen("net_join_briefing");

  // The briefing's READY (its fly button) on the joiner; once the host's
  // chat tells all players are ready, the host's FLY starts the game.
  ASSERT_TRUE(joiner.Click(790, 220));
  host.ExpectScreen("net_host_all_ready");
  ASSERT_TRUE(host.Click(790, 220));
  ASSERT_TRUE(host.WaitFor("EnterFlightMode")) << host.Output();
  ASSERT_TRUE(joiner.WaitFor("EnterFlightMode")) << joiner.Output();
  ASSERT_TRUE(host.WaitFor("FlightTime 60", std::chrono::seconds(900))) << host.Output();
  ASSERT_TRUE(joiner.WaitFor("FlightTime 60", std::chrono::seconds(900))) << joiner.Output();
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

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
// other's aircraft that took their owner's motion.
// Three players go the same way, the host and a joiner on each side, on the
// sample dogfight and on the host's quick mission: all three start flying
// together, each machine's registry names every player flying, each sees
// the other two move and fire, and when one program ends the two left fly
// on, seeing each other. Needs root.
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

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

// Polls `done` until it holds or the deadline passes.
bool Eventually(const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds(300)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Without a window manager nobody gives the flight's window the input focus
// when the flight's display starts, and a program without it draws nothing
// (as when a player switches away): the window is focused, as a player's
// click on it would, until the flight's first frame is drawn.
bool FocusUntilDrawn(Player& p) {
  const auto drawn = [&p] { return p.Output().find("varnhold: FirstFlightFrame\n") != std::string::npos; };
  for (int tries = 0; tries < 10 && !drawn(); ++tries) {
    p.Xdo({"search", "--sync", "--name", "Varnhold", "windowfocus", "--sync", "%1"});
    Eventually(drawn, std::chrono::seconds(10));
  }
  return drawn();
}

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
  for (Player* p : {&host, &joiner}) ASSERT_TRUE(FocusUntilDrawn(*p)) << p->Output();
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

// ---- Three players ------------------------------------------------------------

constexpr int Subnet3 = 90;

struct ThreeCase {
  const char* name;
  bool quick;  // the host's QUICK MISSION, else LOAD MISSION and the dogfight
};

// The trace's lines that start with `key`, each without it.
std::vector<std::string> LinesOf(const std::string& output, const std::string& key, size_t from = 0) {
  std::vector<std::string> lines;
  const std::string start = "varnhold: " + key;
  for (size_t at = output.find(start, from); at != std::string::npos; at = output.find(start, at + 1)) {
    if (at > 0 && output[at - 1] != '\n') continue;
    const size_t eol = output.find('\n', at);
    lines.push_back(output.substr(at + start.size(), eol == std::string::npos ? std::string::npos : eol - at - start.size()));
  }
  return lines;
}

// The id of a "PlayerAircraft" value ("<type> <id>").
std::string IdOf(const std::string& plane) { return plane.substr(plane.rfind(' ') + 1); }

void PrintTo(const ThreeCase& c, std::ostream* os) { *os << c.name; }

// A click now and then lands while a screen that just opened still takes no
// input: the clicks are given again until `watcher`'s trace names `step`
// (the effect they have on that machine).
bool ClickUntil(Player& p, std::initializer_list<std::pair<int, int>> clicks, Player& watcher,
                const std::string& step) {
  for (int tries = 0; tries < 6; ++tries) {
    if (!Rest(p)) return false;
    for (const auto& [x, y] : clicks)
      if (!p.Click(x, y)) return false;
    if (watcher.WaitFor(step, std::chrono::seconds(20))) return true;
  }
  return false;
}

class NetworkThreeSession : public ::testing::TestWithParam<ThreeCase> {};

TEST_P(NetworkThreeSession, HostAndAJoinerOnEachSideFlyTogetherSeeEachOtherAndTwoFlyOnAfterOneEnds) {
  NETNS_REQUIRE("three players through the screens");
  const ThreeCase& c = GetParam();
  netns::Lan lan(3, c.quick ? "vhs3q" : "vhs3l", Subnet3 + (c.quick ? 1 : 0));
  ASSERT_TRUE(lan.ok) << "could not make the namespaces";

  // Kurt's program ends half-way through the others' flight: the player
  // who leaves.
  Player host("nethost"), jill("netjill"), kurt("netkurt");
  ASSERT_TRUE(host.Start("", kExit, "ip netns exec " + lan.Node(0), ".CallSign Hank\n.GameTitle Raid\n"));
  ASSERT_TRUE(jill.Start("", kExit, "ip netns exec " + lan.Node(1), ".CallSign Jill\n"));
  ASSERT_TRUE(kurt.Start("", "VARNHOLD_EXIT_AFTER_FLIGHT_SECONDS=25", "ip netns exec " + lan.Node(2),
                         ".CallSign Kurt\n"));
  Player* const all[] = {&host, &jill, &kurt};
  for (Player* p : all) {
    ASSERT_TRUE(p->WaitFor("Room 5")) << p->Output();
    ASSERT_TRUE(ClickUntil(*p, {{20, 20}}, *p, "Screen Shortcuts")) << p->Output();
    ASSERT_TRUE(ClickUntil(*p, {{290, 260}}, *p, "Screen WarRoom Connection")) << p->Output();
    ASSERT_TRUE(ClickUntil(*p, {{399, 299}}, *p, "Screen WarRoom Lobby")) << p->Output();
  }
  ASSERT_TRUE(ClickUntil(host, {{404, 436}}, host, "Screen WarRoom Host")) << host.Output();
  // Each joiner's lobby lists the host's game: its first line, JOIN SELECTED
  // GAME.
  for (Player* p : {&jill, &kurt}) {
    ASSERT_TRUE(p->WaitForLineWith("NetGames ", {"Hank"})) << p->Output();
    ASSERT_TRUE(ClickUntil(*p, {{258, 104}, {219, 436}}, *p, "Screen WarRoom Join")) << p->Output();
  }
  // Kurt takes the other side: the side list's arrow pressed, the pointer
  // down to its second line (AXIS), released there.
  bool axis = false;
  for (int tries = 0; tries < 6 && !axis; ++tries) {
    ASSERT_TRUE(Rest(kurt) && kurt.Press(270, 139) && kurt.MoveTo(200, 181) && kurt.Release());
    axis = host.WaitForLineWith("NetPlayers ", {"Jill  ALLIED  -", "Kurt  AXIS  -"}, std::chrono::seconds(20));
  }
  ASSERT_TRUE(axis) << host.Output();

  // The mission: the host's quick mission, or the dogfight from LOAD
  // MISSION's dialog; its summary on both joiners' screens.
  if (c.quick) {
    ASSERT_TRUE(host.Click(204, 172));
  } else {
    ASSERT_TRUE(host.Click(204, 195));
    ASSERT_TRUE(host.WaitFor("Screen WarRoom Host MissionFileDialog")) << host.Output();
    ASSERT_TRUE(ClickUntil(host, {{470, 289}, {403, 338}}, host, "Screen WarRoom Host")) << host.Output();
  }
  for (Player* p : {&jill, &kurt}) {
    ASSERT_TRUE(p->WaitForLineWith("NetSummary ", {c.quick ? "Quick Mission." : "1945"})) << p->Output();
    ASSERT_TRUE(Rest(*p));
    ASSERT_TRUE(p->Click(165, 419));
  }
  ASSERT_TRUE(host.WaitForLineWith("NetPlayers ", {"Jill  ALLIED  READY", "Kurt  AXIS  READY"})) << host.Output();
  ASSERT_TRUE(Rest(host));
  ASSERT_TRUE(host.Click(165, 419));

  if (c.quick) {
    // The quick mission's lobby on all three, each with a flight of its
    // own; the joiners' READY, then the host's FLY builds and starts the
    // mission.
    for (Player* p : {&jill, &kurt})
      ASSERT_TRUE(p->WaitFor("NetChat JOIN INFO: Configure flight and Press Ready.")) << p->Output();
    ASSERT_TRUE(host.WaitFor("NetChat HOST INFO: Press Fly when all players are Ready.")) << host.Output();
    ASSERT_TRUE(ClickUntil(jill, {{612, 382}}, host, "NetChat Hank: Jill is Ready.")) << host.Output();
    ASSERT_TRUE(ClickUntil(kurt, {{612, 382}}, host, "NetChat Hank: Kurt is Ready.")) << host.Output();
    ASSERT_TRUE(ClickUntil(host, {{612, 382}}, host, "EnterFlightMode")) << host.Output();
  } else {
    // The briefing on all three; the joiners' READY (its fly button), then
    // the host's once both are ready.
    for (Player* p : all) ASSERT_TRUE(p->WaitFor("Screen Editor")) << p->Output();
    ASSERT_TRUE(ClickUntil(jill, {{kBriefingFlyX, kBriefingFlyY}}, host, "NetChat Hank: Jill READY")) << host.Output();
    ASSERT_TRUE(ClickUntil(kurt, {{kBriefingFlyX, kBriefingFlyY}}, host, "NetChat Hank: Kurt READY")) << host.Output();
    ASSERT_TRUE(ClickUntil(host, {{kBriefingFlyX, kBriefingFlyY}}, host, "EnterFlightMode")) << host.Output();
  }

  // All three flights' clocks start within 5 s of each other (a clock
  // stands until its machine heard every other player ready).
  for (Player* p : {&jill, &kurt}) ASSERT_TRUE(p->WaitFor("EnterFlightMode")) << p->Output();
  std::map<Player*, std::chrono::steady_clock::time_point> runs;
  ASSERT_TRUE(Eventually([&] {
    for (Player* p : all)
      if (!runs.count(p) && p->Seen("FlightClockRuns")) runs[p] = std::chrono::steady_clock::now();
    return runs.size() == 3;
  })) << host.Output() << jill.Output() << kurt.Output();
  const auto [first, last] = std::minmax_element(runs.begin(), runs.end(),
                                                 [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_LE(last->second - first->second, std::chrono::seconds(5));
  for (Player* p : all) ASSERT_TRUE(FocusUntilDrawn(*p)) << p->Output();

  // Every machine's player list names the three players on their sides,
  // and its world flies each of them under its callsign in the aircraft its
  // own machine flies, its own marked player-flown (a copy's creation
  // record carries no flags). A loaded mission's registries name them too
  // on their sides; only the host hears who is ready: both joiners are, its
  // own READY being the start.
  std::map<std::string, std::string> plane;
  ASSERT_TRUE(Eventually([&] {
    plane = {{"Hank", PlayerAircraft(host.Output())}, {"Jill", PlayerAircraft(jill.Output())},
             {"Kurt", PlayerAircraft(kurt.Output())}};
    return !plane["Hank"].empty() && !plane["Jill"].empty() && !plane["Kurt"].empty();
  }));
  const std::map<Player*, std::string> name = {{&host, "Hank"}, {&jill, "Jill"}, {&kurt, "Kurt"}};
  const std::map<std::string, std::string> side = {{"Hank", "1"}, {"Jill", "1"}, {"Kurt", "2"}};
  for (Player* p : all) {
    for (const std::string kind : {"NetPlayer ", "Roster "}) {
      if (c.quick && kind == "Roster ") continue;
      // "<callsign> <key> <value> ...": what each line holds of what is
      // checked here.
      std::map<std::string, std::string> shown, expected;
      for (const std::string& line : LinesOf(p->Output(), kind)) {
        std::istringstream words(line);
        std::string callsign, key, value;
        words >> callsign;
        std::map<std::string, std::string> field;
        while (words >> key >> value) field[key] = value;
        const bool own = callsign == name.at(p);
        shown[callsign] = "side " + field["side"] + " aircraft " + field["aircraft"] +
                          (own ? " flown " + field["flown"] : "") +
                          (kind == "Roster " && p == &host && !own ? " state " + field["state"] : "");
      }
      for (const auto& [callsign, s] : side) {
        const bool own = callsign == name.at(p);
        expected[callsign] = "side " + s + " aircraft " + IdOf(plane[callsign]) + (own ? " flown 1" : "") +
                             (kind == "Roster " && p == &host && !own ? " state 2" : "");
      }
      EXPECT_EQ(shown, expected) << kind << "of " << name.at(p) << "\n" << p->Output();
    }
  }

  // Each holds its guns' trigger until both others saw its copy move and
  // fire.
  for (Player* p : all) ASSERT_EQ(p->Xdo({"keydown", "Tab"}), 0);
  for (Player* owner : all)
    for (Player* peer : all) {
      if (peer == owner) continue;
      const std::string plain = PeerLine(plane[name.at(owner)]);
      const std::string fires = "varnhold: PeerFires" + plain.substr(plain.find(' ', 10));
      const auto saw = [&] {
        const std::string out = peer->Output();
        return out.find(plain) != std::string::npos && out.find(fires) != std::string::npos;
      };
      // A program that ended sees nothing more.
      Eventually([&] { return saw() || peer->Output().find("varnhold: End\n") != std::string::npos; });
      EXPECT_TRUE(saw()) << name.at(peer) << " did not see " << name.at(owner) << " move and fire:\n"
                         << fires << peer->Output();
    }
  for (Player* p : all) ASSERT_EQ(p->Xdo({"keyup", "Tab"}), 0);

  // Kurt's program ends; the two left fly on to their minute, each copy of
  // the other still taking its motion after the leave, Kurt's gone.
  EXPECT_EQ(kurt.Wait(), 0) << kurt.Output();
  for (Player* p : {&host, &jill}) {
    ASSERT_TRUE(p->WaitFor("FlightTime 60", std::chrono::seconds(900))) << p->Output();
    EXPECT_EQ(p->FlightNotShown(), "") << p->Output();
    EXPECT_EQ(p->Wait(), 0) << p->Output();
  }
  // On each machine left, Kurt's copy moved until the leave, and in the
  // first ten seconds it no longer moved the other's copy still did (each
  // program's game clock runs at its own frame rate, so where the leave
  // falls in the others' ten seconds is read from their own traces).
  for (auto [stays, other] : {std::pair{&host, "Jill"}, std::pair{&jill, "Hank"}}) {
    const std::vector<std::string> moved = LinesOf(stays->Output(), "PeersMoved");
    const auto gone = std::find_if(moved.begin(), moved.end(), [&](const std::string& line) {
      return line.find(IdOf(plane["Kurt"])) == std::string::npos;
    });
    ASSERT_NE(gone, moved.begin()) << stays->Output();
    ASSERT_NE(gone, moved.end()) << stays->Output();
    EXPECT_NE(gone->find(IdOf(plane[other])), std::string::npos) << stays->Output();
  }
}

INSTANTIATE_TEST_SUITE_P(, NetworkThreeSession,
                         ::testing::Values(ThreeCase{"LoadedDogfight", false}, ThreeCase{"QuickMission", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

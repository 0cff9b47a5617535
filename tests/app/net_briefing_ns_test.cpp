// A network game with a loaded mission through the program's own wiring, on
// two machines of the test's own (network namespaces on a LAN of their own,
// real TCP sockets), each with the sample game folder, the program's slots
// and a headless front end. Both start as the command line starts them (a
// host and a joiner), so the host and join screens open over the
// multiplayer war room; the host's mission travels to the joiner; PLAY opens
// the briefing on the editor's screen on both, trimmed for a network game,
// its timer taking the network events; the plane roster gives the host the
// escort's lead and the joiner a flight of its own; each machine keeps its
// world events to itself until its player is READY; READY on both starts the
// game, and each machine's MultiPlayer.mis holds what that machine flies.
// Needs root.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/application.h"
#include "app/mode_stack.h"
#include "core/base/memory_pools.h"
#include "core/input/input_update.h"
#include "core/input/key_commands.h"
#include "core/input/keyboard.h"
#include "core/input/mouse.h"
#include "core/resources/resource_manager.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "editor/editor_screen.h"
#include "editor/map_views.h"
#include "gui/controls/menus.h"
#include "gui/gui_system.h"
#include "gui/rooms/shell_navigation.h"
#include "gui/toolkit/gui_driver.h"
#include "missions/quick/quick_mission.h"
#include "gui/missions/quick_screen.h"
#include "missions/session/session.h"
#include "multi/game/player_roster.h"
#include "gui/network/lobby_blob.h"
#include "gui/network/mission_transfer.h"
#include "gui/network/lobby_session.h"
#include "gui/network/net_screen_state.h"
#include "gui/network/net_screens.h"
#include "platform/win/clock.h"
#include "tests/app/net_front_end.h"
#include "tests/multi/net/net_game_node.h"
#include "tests/support/game_folder.h"

namespace {

namespace fs = std::filesystem;
using netns::Lan;
using netns::Node;

constexpr int Subnet = 87;

// The escort mission of the sample game with a truck of the ground forces
// among its objects, and the Axis flight (tag 9) woken by a trigger.
std::string EscortWithATruck() {
  std::ifstream in(fs::path(VARNHOLD_GAME_DIR) / "data" / "missions" / "escort.mis", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t at = text.find(".WayPoint");
  if (at == std::string::npos) return {};
  text.insert(at,
              ".Entity\n\t.TypeName GMCTRUCK\n\t.TagIdentifier 99\n\t.VehicleAI  1\n\t.PositionX 90700.00\n"
              "\t.PositionY 0.00\n\t.PositionZ 63200.00\n\t.Yaw 0.00000\n\t.Pitch 0.00000\n\t.Roll 0.00000\n"
              "\t.Speed 0.000\n\t.Side = Allied\n\t.WeaponLoadOut  NONE\n.EndEntity\n");
  const size_t summary = text.find(".MissionSummary");
  if (summary == std::string::npos) return {};
  text.insert(summary, ".Trigger\n\t.Name Late Axis .EndString\n\t.Check\n\t\t.TIME 60.000000\n\t.EndCheck\n"
                       "\t.Action\n\t\t.AWAKEOBJ\n\t\t\t.TagIdentifier 9\n\t.EndAction\n.EndTrigger\n");
  return text;
}

// A mission file as "Flight[TYPE,...] TYPE ...": each flight with its
// members' types, then the objects outside the flights.
std::string Outline(std::string path) {
  // The program's path form ("C:\folder\file" or "folder\file") as a file here.
  if (path.size() > 1 && path[1] == ':') path.erase(0, 2);
  std::replace(path.begin(), path.end(), '\\', '/');
  std::ifstream in(path);
  if (!in) return "none";
  std::string line, out, members;
  bool inFlight = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key, value;
    words >> key >> value;
    if (key == ".Aggregate") {
      inFlight = true;
      members.clear();
    } else if (key == ".EndAggregate") {
      out += (out.empty() ? "" : " ") + ("Flight[" + members + "]");
      inFlight = false;
    } else if (key == ".TypeName") {
      if (inFlight) members += (members.empty() ? "" : ",") + value;
      else out += (out.empty() ? "" : " ") + value;
    }
  }
  return out;
}

GUIWindow* WithProc(GUIWindow* parent, GUIWindowProc proc) {
  if (!parent) return nullptr;
  for (GUIWindow* c : parent->children) {
    if (c->proc == proc) return c;
    if (GUIWindow* inner = WithProc(c, proc)) return inner;
  }
  return nullptr;
}

// The open screen: "host", "join", "briefing" or "-".
std::string Screen() {
  GUIWindow* root = GUIGetRootWindow();
  if (!root) return "-";
  if (root->proc == MissionEditorProc) return "briefing";
  if (GUIFindWindow(root, QuickMainPanelId)) return "quick";
  if (WithProc(root, HostScreenProc)) return "host";
  if (WithProc(root, LobbyScreenProc)) return "lobby";
  if (WithProc(root, JoinScreenProc)) return "join";
  return "other";
}

std::string ChatText() {
  GUIWindow* chat = ChatWindowCurrent();
  GUIWindow* out = chat ? GUIFindWindow(chat, ChatOutputId) : nullptr;
  // One answer line: the chat's lines joined with "|".
  std::string text = out && out->text ? out->text : "";
  std::replace(text.begin(), text.end(), '\n', '|');
  return text;
}

// The briefing screen as it stands: the menu bar's top items, the large
// map's rows, the fly button's text and whether the chat takes input.
std::string EditorState() {
  if (!EditorMenuBar || !EditorLargeMap) return "none";
  int items = 0;
  for (GUIWindow* w : EditorMenuBar->items)
    if (GUIIsLive(w)) ++items;
  std::string s = "items=" + std::to_string(items);
  s += " map=" + std::to_string(EditorLargeMap->rect.top) + "-" + std::to_string(EditorLargeMap->rect.bottom);
  s += std::string(" fly=") + (EditorFlyButton && EditorFlyButton->text ? EditorFlyButton->text : "?");
  // The chat window the briefing handed to the screen, held with its controls.
  GUIWindow* chat = EditorChatWindow;
  if (!chat || chat != ChatWindowCurrent()) return s + " chat=not handed over";
  s += std::string(" chat=") + ((chat->state & GUISTATE_DISABLED) ? "off" : "on");
  s += std::string(" player=") + (PlayerEntity ? "yes" : "no");
  return s;
}

GUIWindow* ScreenBackground() {
  GUIWindow* root = GUIGetRootWindow();
  GUIWindow* bg = WithProc(root, HostScreenProc);
  return bg ? bg : WithProc(root, JoinScreenProc);
}

std::string Verb(const std::string& line) {
  std::istringstream in(line);
  std::string verb, rest;
  in >> verb;
  std::getline(in, rest);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  if (verb == "setup") {
    // rest: the node's own folder. The program's start-up, headless.
    // Its missions folder, where the received and the trimmed missions go.
    fs::create_directories(fs::path(rest) / "missions");
    fs::current_path(rest);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return "no video";
    InitMemoryPools();
    if (MountResources(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "*.sqi").c_str()) < 1) return "no game";
    nettest::StartNetFrontEnd();
    if (GUIInit() != 1 || !CreateKeyboardDevice() || !CreateMouseDevice()) return "no front end";
    return "ok";
  }
  if (verb == "writemission") {
    std::string text = EscortWithATruck();
    if (text.empty()) return "no escort";
    std::ofstream(rest, std::ios::binary) << text;
    return "ok";
  }
  if (verb == "cmdhost" || verb == "cmdjoin") {
    // As the command line "-H TCP -N<callsign>" or "-J TCP <ip> -N<callsign>"
    // leaves it, then the spine's network start.
    std::istringstream words(rest);
    std::string callsign, ip;
    words >> callsign >> ip;
    CommandLine.networkStart = verb == "cmdhost" ? NETSTART_HOST : NETSTART_JOIN;
    CommandLine.networkTransport = NETTRANSPORT_TCP;
    CommandLine.networkUnderstood = 1;
    std::snprintf(CommandLine.networkPlayerName, sizeof CommandLine.networkPlayerName, "%s", callsign.c_str());
    if (!ip.empty()) {
      uint32_t address = 0;
      net_parse_ipv4(ip.c_str(), &address);
      for (int i = 0; i < 4; ++i) CommandLine.networkAddress[i] = static_cast<uint8_t>(address >> (24 - 8 * i));
    }
    return NetStartFromCommandLine() ? "ok" : "fail";
  }
  if (verb == "screen") return Screen();
  if (verb == "quickpick" || verb == "quicksel" || verb == "quickpress") {
    // The quick-mission lobby: a player's choice in a list (as the list
    // reports it), a list's selection, or a button.
    GUIWindow* main = GUIGetRootWindow() ? GUIFindWindow(GUIGetRootWindow(), QuickMainPanelId) : nullptr;
    if (!main) return "no lobby";
    std::istringstream words(rest);
    int id = 0, index = 0;
    words >> id >> index;
    if (verb == "quickpress") {
      GUISendMessage(main, GUIMSG_COMMAND, static_cast<uintptr_t>(id), 0);
      return "ok";
    }
    GUIWindow* list = GUIFindWindow(main, id);
    if (!list) return "no list";
    if (verb == "quicksel") return std::to_string(GUISendMessage(list, GUIMSG_GETSEL, 0, 0));
    // The list reports the change to its panel as a player's choice would.
    GUISendMessage(list, GUIMSG_SETSEL, static_cast<uintptr_t>(index), 0);
    return "ok";
  }
  if (verb == "quickplanes") {
    std::string out;
    for (int s = 0; s < 2; ++s)
      for (int f = 0; f < 4; ++f)
        out += std::to_string(QuickMissionChoice(s, f));
    return out;
  }
  if (verb == "playercallsign") {
    auto* a = dynamic_cast<AircraftEntity*>(PlayerEntity);
    return a ? std::string(a->mpCallSign, strnlen(a->mpCallSign, sizeof a->mpCallSign)) : "no player";
  }
  if (verb == "quickoutline") {
    char path[260];
    return QuickMissionPath(path, sizeof path) ? Outline(path) : "no path";
  }
  if (verb == "load") {
    const std::string name = fs::path(rest).filename().string();
    return HostChooseMissionFile(rest.c_str(), name.c_str()) ? "ok" : "fail";
  }
  if (verb == "press") {
    // A button of the host or join screen (PLAY / READY is 6).
    GUIWindow* bg = ScreenBackground();
    if (!bg) return "no screen";
    GUISendMessage(bg, GUIMSG_COMMAND, static_cast<uintptr_t>(std::stoi(rest)), 0);
    return "ok";
  }
  if (verb == "fly") {
    // The briefing's READY: the notebook's fly button reports it so.
    GUIWindow* root = GUIGetRootWindow();
    if (!root || root->proc != MissionEditorProc) return "no briefing";
    GUISendMessage(root, GUIMSG_MENUCOMMAND, MenuFly, ItemFly);
    return "ok";
  }
  if (verb == "players") {
    // The host or join screen's players: "callsign:ready ...".
    std::string out;
    const NetList* players = NetScreenPlayers();
    for (int i = 0; i < players->count; ++i)
      out += (out.empty() ? "" : " ") + std::string(players->lines[i].info.callsign) + ":" +
             std::to_string(players->lines[i].info.info & 0xFF);
    return out.empty() ? "-" : out;
  }
  if (verb == "side") {
    // The side list of the host or join screen, chosen as a player does.
    GUIWindow* bg = ScreenBackground();
    GUIWindow* list = bg ? GUIFindWindow(bg, SideListId) : nullptr;
    if (!list) return "no list";
    GUISendMessage(list, GUIMSG_SETSEL, static_cast<uintptr_t>(std::stoi(rest)), 0);
    return "ok";
  }
  if (verb == "sides") {
    // The screen's players with the side each chose: "callsign:ALLIED ...".
    std::string out;
    const NetList* players = NetScreenPlayers();
    for (int i = 0; i < players->count; ++i)
      out += (out.empty() ? "" : " ") + std::string(players->lines[i].info.callsign) + ":" +
             (MpInfoSide(players->lines[i].info.info) == 1 ? "AXIS" : "ALLIED");
    return out.empty() ? "-" : out;
  }
  if (verb == "roster") {
    // The player registry: "callsign:side:flies ..." where flies is "P"
    // when the entry's plane is marked player-flown and shows its callsign,
    // "-" when it has no plane, "?" when the plane does not show it.
    std::string out;
    for (int i = 0; i < MpRosterPlayerCount(); ++i) {
      char name[31];
      int32_t side = 0, plane = -1, state = 0;
      if (!MpRosterGetPlayer(i, name, &side, &plane, &state)) continue;
      auto* a = dynamic_cast<AircraftEntity*>(MpRosterPlaneEntity(plane));
      const char* flies = plane < 0 ? "-"
                          : a && (a->flags & EntityFlagPlayerToo) && std::strcmp(a->mpCallSign, name) == 0 ? "P"
                                                                                                          : "?";
      out += (out.empty() ? "" : " ") + std::string(name) + ":" + std::to_string(side) + ":" + flies;
    }
    return out.empty() ? "-" : out;
  }
  if (verb == "hostentry") {
    // A roster entry from the host ("<entry> <callsign> <side> <plane>"),
    // arriving once more through the lobby's blob path as the host's answer
    // to the joiner's request would.
    std::istringstream words(rest);
    int entry = 0, side = 0, plane = -1;
    std::string callsign;
    words >> entry >> callsign >> side >> plane;
    NetEvent e{};
    e.code = NetEventLobbyBlob;
    const int size = BlobBuildRosterEntry(e.data, entry, plane, side, RosterNotReady, callsign.c_str());
    e.argument = static_cast<uint16_t>((NetSession.hostSlot + 1) << 11 | size);
    return MpLobbyOnBlob(&e) ? "ok" : "refused";
  }
  if (verb == "summary") {
    GUIWindow* bg = ScreenBackground();
    GUIWindow* edit = bg ? GUIFindWindow(bg, SummaryEditId) : nullptr;
    std::string text = edit && edit->text ? edit->text : "";
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text.empty() ? "-" : text;
  }
  if (verb == "held") {
    // The roster's planes that the briefing holds back (woken later).
    int held = 0;
    for (int i = 0; i < MpRosterPlaneCount(); ++i)
      if (SimEntity* a = MpRosterPlaneEntity(i); a && a->inactive) ++held;
    return std::to_string(held) + "/" + std::to_string(MpRosterPlaneCount());
  }
  if (verb == "leave") {
    // The briefing's "exit" > "previous screen".
    GUIWindow* root = GUIGetRootWindow();
    if (!root || root->proc != MissionEditorProc) return "no briefing";
    GUISendMessage(root, GUIMSG_MENUCOMMAND, MenuExit, ItemPreviousScreen);
    return "ok";
  }
  if (verb == "editor") return EditorState();
  if (verb == "fetched") {
    // The net core's player list as the briefing fetched it: the other
    // players' names in slot order.
    const NetPlayerList& list = MpFetchedPlayers();
    std::string out;
    for (int i = 0; i < NetMaxPlayers; ++i)
      if (list.names[i][0] && (list.presentMask >> i & 1))
        out += (out.empty() ? "" : " ") + std::string(list.names[i], strnlen(list.names[i], NetPlayerNameLength));
    return out.empty() ? "none" : out;
  }
  if (verb == "ownerbase") {
    // The owner byte of this machine's entity ids against its slot.
    return EntityIdBase() == static_cast<uint32_t>(NetSession.ownSlot) << 24
               ? "slot"
               : std::to_string(EntityIdBase()) + " for slot " + std::to_string(NetSession.ownSlot) + " fetched " +
                     std::to_string(MpFetchedPlayers().ownSlot) + " base " + std::to_string(MpLocalOwnerBase());
  }
  if (verb == "editorchat") return EditorChatWindow ? "held" : "none";
  if (verb == "events") {
    // Whether the world events posted now stay on this machine.
    return WorldEventHooks.briefingHoldsEvents && WorldEventHooks.briefingHoldsEvents() ? "held" : "sent";
  }
  if (verb == "joinscreen") return WithProc(GUIGetRootWindow(), JoinScreenProc) ? "open" : "gone";
  if (verb == "chat") return ChatText();
  if (verb == "mode") return std::to_string(TheModeStack.Top());
  if (verb == "outline") return Outline(MpReceivedMissionPath());
  return "";
}

// One pass of the program: a millisecond of the clock (the screens' timers
// run on it), then the top mode while it is the front end's.
void Frame() {
  AdvanceInjectedCounter(1);
  if (TheModeStack.Top() == ModeIdShellUi) TheModeStack.RunTop();
}

class NetBriefingInNamespaces : public ::testing::Test {
 protected:
  void SetUp() override {
    NETNS_REQUIRE("the network briefing between host and joiner");
  }
  bool Start(Node* node, const Lan& lan, int i) {
    std::string ns = lan.Node(i);
    return netns::StartNode(node, [ns](int command, int answer) {
      netgame::LoopDrainsEvents = false;
      netgame::GameNode(ns, command, answer, Verb, Frame);
    });
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  // Both machines set up and started as the command line starts them, each
  // with its screen over the war room and the other player in its list.
  void StartBoth(const std::string& lanName) {
    lan = std::make_unique<Lan>(2, lanName, Subnet);
    ASSERT_TRUE(lan->ok) << "could not make the namespaces";
    dir = fs::temp_directory_path() / ("vh_" + lanName + "_" + std::to_string(getpid()));
    fs::create_directories(dir);
    ASSERT_TRUE(Start(&host, *lan, 0));
    ASSERT_TRUE(Start(&joiner, *lan, 1));
    ASSERT_EQ(host.Ask("setup " + (dir / "host").string(), 120), "ok");
    ASSERT_EQ(joiner.Ask("setup " + (dir / "joiner").string(), 120), "ok");
    ASSERT_EQ(host.Ask("cmdhost Hank"), "ok");
    EXPECT_EQ(host.Ask("screen"), "host");
    ASSERT_EQ(joiner.Ask("cmdjoin Jill " + lan->Address(0)), "ok");
    EXPECT_EQ(joiner.Ask("screen"), "join");
    std::string last;
    EXPECT_TRUE(host.AskUntil("chat", [](const std::string& c) { return c.find("HOST INFO: Select Side") != std::string::npos; },
                              &last)) << last;
    EXPECT_TRUE(host.AskUntil("players", [](const std::string& p) { return p.find("Jill:") != std::string::npos; }, &last))
        << last;
    // The joiner's list names the host and the joiner itself, not ready.
    EXPECT_TRUE(joiner.AskUntil("players", [](const std::string& p) {
      return p.find("Hank:") != std::string::npos && p.find("Jill:0") != std::string::npos;
    }, &last)) << last;
  }
  // READY on the join screen, then PLAY once the host sees it.
  void ReadyAndPlay() {
    std::string last;
    ASSERT_EQ(joiner.Ask("press 6"), "ok");
    ASSERT_TRUE(host.AskUntil("players", [](const std::string& p) { return p.find("Jill:1") != std::string::npos; }, &last))
        << last;
    EXPECT_EQ(joiner.Ask("players"), "Hank:1 Jill:1") << "the joiner's own line, ready";
    ASSERT_EQ(host.Ask("press 6"), "ok");
  }
  void TearDown() override {
    host.Stop(true);
    joiner.Stop(true);
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  std::unique_ptr<Lan> lan;
  fs::path dir;
  Node host, joiner;
};

TEST_F(NetBriefingInNamespaces, LoadedMissionFromHostScreensThroughBriefingToEachMachinesMission) {
  StartBoth("vhbrief");
  if (HasFatalFailure()) return;
  std::string last;
  const std::string mission = (dir / "host" / "Escort2.mis").string();
  ASSERT_EQ(host.Ask("writemission " + mission), "ok");

  // The host's mission reaches the joiner; READY, then PLAY.
  ASSERT_EQ(host.Ask("load " + mission), "ok");
  EXPECT_TRUE(joiner.AskUntil("outline", [](const std::string& o) { return o.rfind("Flight[B17", 0) == 0; }, &last))
      << last;
  // Both show the mission's summary.
  EXPECT_TRUE(Has(host.Ask("summary"), "Four B-17s bomb the rail yard")) << host.Ask("summary");
  EXPECT_TRUE(joiner.AskUntil("summary", [](const std::string& t) { return t.find("Four B-17s") != std::string::npos; },
                              &last)) << last;
  ReadyAndPlay();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(host.AskUntil("screen", "briefing", &last)) << host.Ask("chat") << " " << host.Ask("players");

  // The briefing on the editor's screen, trimmed for a network game: the
  // host flies the escort's lead, the joiner a copy of that flight.
  EXPECT_TRUE(joiner.AskUntil("screen", "briefing", &last)) << last;
  EXPECT_TRUE(host.AskUntil("editor", "items=3 map=38-470 fly=FLY chat=on player=yes", &last)) << last;
  EXPECT_TRUE(joiner.AskUntil("editor", "items=3 map=38-470 fly=READY chat=on player=yes", &last)) << last;
  EXPECT_TRUE(Has(host.Ask("chat"), "HOST INFO: Select plane and Press Ready.")) << host.Ask("chat");
  // The Axis flight a trigger wakes later cannot be chosen; the joiner's
  // copy of the escort adds two planes to the four of the mission.
  EXPECT_EQ(host.Ask("held"), "2/6");
  EXPECT_EQ(joiner.Ask("held"), "2/6");
  EXPECT_TRUE(Has(joiner.Ask("chat"), "JOIN INFO: Select plane and Press Ready.")) << joiner.Ask("chat");
  // The joiner's start of the briefing closed its join screen and fetched
  // the net core's player list, which names the host.
  EXPECT_EQ(joiner.Ask("joinscreen"), "gone");
  EXPECT_EQ(joiner.Ask("fetched"), "Hank");
  // Until its player is ready, each machine keeps its world events to itself.
  EXPECT_EQ(host.Ask("events"), "held");
  EXPECT_EQ(joiner.Ask("events"), "held");

  // READY on the joiner, then on the host: the game starts.
  ASSERT_EQ(joiner.Ask("fly"), "ok");
  EXPECT_TRUE(joiner.AskUntil("editor", [](const std::string& e) { return e.find("chat=off") != std::string::npos; },
                              &last)) << last;
  EXPECT_EQ(joiner.Ask("events"), "sent");
  EXPECT_EQ(host.Ask("events"), "held");
  EXPECT_TRUE(host.AskUntil("chat", [](const std::string& c) {
    return c.find("Jill READY") != std::string::npos && c.find("All Players are Ready.") != std::string::npos;
  }, &last)) << last;
  ASSERT_EQ(host.Ask("fly"), "ok");
  const std::string missionStart = std::to_string(ModeIdMissionStart);
  EXPECT_TRUE(host.AskUntil("mode", missionStart, &last)) << last;
  EXPECT_TRUE(joiner.AskUntil("mode", missionStart, &last)) << last;
  // Each machine's entities carry its own slot in their owner byte.
  EXPECT_EQ(host.Ask("ownerbase"), "slot");
  EXPECT_EQ(joiner.Ask("ownerbase"), "slot");

  // What each machine flies: the host the computer's world and its own
  // flight; the joiner its own flight alone, without the ground forces.
  EXPECT_EQ(host.Ask("outline"), "Flight[B17,B17,B17,B17] Flight[P51,P51] Flight[BF109,BF109] GMCTRUCK");
  EXPECT_EQ(joiner.Ask("outline"), "Flight[P51,P51]");
}

TEST_F(NetBriefingInNamespaces, AJoinerOnTheOtherSideHasEveryPlayerFlyingInItsRoster) {
  StartBoth("vhaxis");
  if (HasFatalFailure()) return;
  std::string last;
  // The joiner takes the Axis side before the mission comes.
  ASSERT_EQ(joiner.Ask("side 1"), "ok");
  ASSERT_TRUE(host.AskUntil("sides", [](const std::string& s) { return s.find("Jill:AXIS") != std::string::npos; },
                            &last)) << last;
  EXPECT_EQ(joiner.Ask("sides"), "Hank:ALLIED Jill:AXIS");
  const std::string mission = (dir / "host" / "Escort2.mis").string();
  ASSERT_EQ(host.Ask("writemission " + mission), "ok");
  ASSERT_EQ(host.Ask("load " + mission), "ok");
  EXPECT_TRUE(joiner.AskUntil("summary", [](const std::string& t) { return t.find("Four B-17s") != std::string::npos; },
                              &last)) << last;
  ReadyAndPlay();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(host.AskUntil("screen", "briefing", &last)) << last;
  ASSERT_TRUE(joiner.AskUntil("screen", "briefing", &last)) << last;

  // Both registries name both players, each flying a plane that shows its
  // callsign and is marked player-flown: the host the escort's lead, the
  // joiner the Axis flight made for it.
  EXPECT_TRUE(host.AskUntil("roster", "Hank:1:P Jill:2:P", &last)) << last;
  EXPECT_TRUE(joiner.AskUntil("roster", "Hank:1:P Jill:2:P", &last)) << last;
  EXPECT_TRUE(joiner.AskUntil("editor", "items=3 map=38-470 fly=READY chat=on player=yes", &last)) << last;
  // The host's entries reach the joiner twice, broadcast and answered, and
  // the answer may name Jill's new flight or still no plane: either copy,
  // in either order, leaves her flying the one flight made for her.
  for (const char* again : {"1 Jill 2 -1", "1 Jill 2 4", "1 Jill 2 -1"}) {
    ASSERT_EQ(joiner.Ask(std::string("hostentry ") + again), "ok");
    EXPECT_EQ(joiner.Ask("roster"), "Hank:1:P Jill:2:P") << "after " << again;
    EXPECT_EQ(joiner.Ask("held"), "2/6") << "after " << again;
  }

  // READY on both starts the game on both.
  ASSERT_EQ(joiner.Ask("fly"), "ok");
  EXPECT_TRUE(host.AskUntil("chat", [](const std::string& c) { return c.find("All Players are Ready.") != std::string::npos; },
                            &last)) << last;
  ASSERT_EQ(host.Ask("fly"), "ok");
  const std::string missionStart = std::to_string(ModeIdMissionStart);
  EXPECT_TRUE(host.AskUntil("mode", missionStart, &last)) << last;
  EXPECT_TRUE(joiner.AskUntil("mode", missionStart, &last)) << last;
  // The joiner flies its own Axis flight alone.
  EXPECT_EQ(joiner.Ask("outline"), "Flight[BF109,BF109]");
}

TEST_F(NetBriefingInNamespaces, QuickMissionLobbyRelaysChoicesAndStartsOnBothMachines) {
  StartBoth("vhquick");
  if (HasFatalFailure()) return;
  std::string last;
  ASSERT_EQ(host.Ask("press 12"), "ok");  // QUICK MISSION
  EXPECT_TRUE(joiner.AskUntil("summary", "Quick Mission.", &last)) << last;
  ReadyAndPlay();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(host.AskUntil("screen", "quick", &last)) << last;
  EXPECT_TRUE(joiner.AskUntil("screen", "quick", &last)) << last;

  // The joiner flies the friends' second flight: its aircraft type goes to
  // the host and comes back, one relay a tick.
  constexpr int JoinerType = 222, JoinerPlanes = 220;  // 210 + 10 x flight + column
  const std::string p51 = std::to_string(5);          // P51 in the fighters' list
  // The lobby relays nothing before its first tick.
  ASSERT_EQ(joiner.Ask("tick 300"), "ok");
  ASSERT_EQ(host.Ask("tick 300"), "ok");
  ASSERT_EQ(joiner.Ask("mode"), std::to_string(ModeIdShellUi));  // a pass ran since
  ASSERT_EQ(joiner.Ask("quickpick " + std::to_string(JoinerType) + " " + p51), "ok");
  EXPECT_TRUE(host.AskUntil("quicksel " + std::to_string(JoinerType), p51, &last)) << last;
  EXPECT_EQ(joiner.Ask("quicksel " + std::to_string(JoinerType)), p51);
  EXPECT_EQ(joiner.Ask("quicksel " + std::to_string(JoinerPlanes)), "1") << joiner.Ask("quickplanes") << " "
                                                                         << host.Ask("quickplanes");

  // The host's START waits for the joiner's READY.
  ASSERT_EQ(host.Ask("quickpress " + std::to_string(QuickFlyId)), "ok");
  EXPECT_TRUE(host.AskUntil("chat", [](const std::string& c) { return c.find("Player Not Ready => Jill") != std::string::npos; },
                            &last)) << last;
  ASSERT_EQ(joiner.Ask("quickpress " + std::to_string(QuickFlyId)), "ok");
  EXPECT_TRUE(host.AskUntil("chat", [](const std::string& c) {
    return c.find("Jill is Ready.") != std::string::npos && c.find("All Players are Ready.") != std::string::npos;
  }, &last)) << last;
  ASSERT_EQ(host.Ask("quickpress " + std::to_string(QuickFlyId)), "ok");

  // Both build the quick mission and start it.
  const std::string missionStart = std::to_string(ModeIdMissionStart);
  EXPECT_TRUE(host.AskUntil("mode", missionStart, &last)) << last;
  EXPECT_TRUE(joiner.AskUntil("mode", missionStart, &last)) << last;
  EXPECT_TRUE(Has(joiner.Ask("quickoutline"), "P51")) << joiner.Ask("quickoutline");
  EXPECT_NE(host.Ask("quickoutline"), "none");
}

}  // namespace

namespace {

TEST_F(NetBriefingInNamespaces, TheHostLeavingTheBriefingTakesEveryoneBackToTheirScreens) {
  StartBoth("vhleave");
  if (HasFatalFailure()) return;
  std::string last;
  const std::string mission = (dir / "host" / "Escort2.mis").string();
  ASSERT_EQ(host.Ask("writemission " + mission), "ok");
  ASSERT_EQ(host.Ask("load " + mission), "ok");
  EXPECT_TRUE(joiner.AskUntil("summary", [](const std::string& t) { return t.find("Four B-17s") != std::string::npos; },
                              &last)) << last;
  ReadyAndPlay();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(host.AskUntil("screen", "briefing", &last)) << last;
  ASSERT_TRUE(joiner.AskUntil("screen", "briefing", &last)) << last;
  EXPECT_EQ(host.Ask("editorchat"), "held");

  // The host's "previous screen": its host screen again, the joiners back
  // on their join screens, and the game announced again.
  ASSERT_EQ(host.Ask("leave"), "ok");
  EXPECT_TRUE(host.AskUntil("screen", "host", &last)) << last;
  EXPECT_TRUE(joiner.AskUntil("screen", "join", &last)) << last;
  // Both screens list both players again, Jill as ready as she was.
  for (Node* n : {&host, &joiner})
    EXPECT_TRUE(n->AskUntil("players", [](const std::string& p) {
      return p.size() == std::string("Hank:1 Jill:1").size() && Has(p, "Hank:1") && Has(p, "Jill:1");
    }, &last)) << last;
  // The briefing's chat window went with the screen, and the screen let it go.
  EXPECT_EQ(host.Ask("editorchat"), "none");
  EXPECT_EQ(joiner.Ask("editorchat"), "none");
  EXPECT_EQ(host.Ask("mode"), std::to_string(ModeIdShellUi));
  EXPECT_EQ(joiner.Ask("mode"), std::to_string(ModeIdShellUi));
}

}  // namespace

namespace {

// A joiner's program ends in the briefing without a word: its connection
// closes, the host says it left and READY starts the game without it.
TEST_F(NetBriefingInNamespaces, AJoinerWhoseProgramEndsInTheBriefingHasLeftIt) {
  StartBoth("vhgone");
  if (HasFatalFailure()) return;
  std::string last;
  const std::string mission = (dir / "host" / "Escort2.mis").string();
  ASSERT_EQ(host.Ask("writemission " + mission), "ok");
  ASSERT_EQ(host.Ask("load " + mission), "ok");
  EXPECT_TRUE(joiner.AskUntil("summary", [](const std::string& t) { return Has(t, "Four B-17s"); }, &last)) << last;
  ReadyAndPlay();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(joiner.AskUntil("screen", "briefing", &last)) << last;
  ASSERT_TRUE(host.AskUntil("roster", "Hank:1:P Jill:1:P", &last)) << last;
  joiner.Stop(true);
  EXPECT_TRUE(host.AskUntil("chat", [](const std::string& c) { return Has(c, "Jill CANCEL"); }, &last)) << last;
  EXPECT_TRUE(host.AskUntil("roster", "Hank:1:P", &last)) << last;
  ASSERT_EQ(host.Ask("fly"), "ok");
  EXPECT_TRUE(host.AskUntil("mode", std::to_string(ModeIdMissionStart), &last)) << last << " " << host.Ask("chat");
}

// Three machines: the host and two joiners, one of each side.
class ThreePlayersInNamespaces : public NetBriefingInNamespaces {
 protected:
  void StartThree(const std::string& lanName) {
    lan = std::make_unique<Lan>(3, lanName, Subnet + 1);
    ASSERT_TRUE(lan->ok) << "could not make the namespaces";
    dir = fs::temp_directory_path() / ("vh_" + lanName + "_" + std::to_string(getpid()));
    fs::create_directories(dir);
    ASSERT_TRUE(Start(&host, *lan, 0));
    ASSERT_TRUE(Start(&joiner, *lan, 1));
    ASSERT_TRUE(Start(&third, *lan, 2));
    ASSERT_EQ(host.Ask("setup " + (dir / "host").string(), 120), "ok");
    ASSERT_EQ(joiner.Ask("setup " + (dir / "joiner").string(), 120), "ok");
    ASSERT_EQ(third.Ask("setup " + (dir / "third").string(), 120), "ok");
    ASSERT_EQ(host.Ask("cmdhost Hank"), "ok");
    ASSERT_EQ(joiner.Ask("cmdjoin Jill " + lan->Address(0)), "ok");
    ASSERT_EQ(third.Ask("cmdjoin Cat " + lan->Address(0)), "ok");
    std::string last;
    // Cat, once in the game, takes the Axis side; every machine's list
    // names all three.
    ASSERT_TRUE(host.AskUntil("players", [](const std::string& p) { return Has(p, "Jill:") && Has(p, "Cat:"); }, &last))
        << last;
    ASSERT_TRUE(third.AskUntil("players", [](const std::string& p) { return Has(p, "Hank:"); }, &last)) << last;
    ASSERT_EQ(third.Ask("side 1"), "ok");
    for (Node* n : {&host, &joiner, &third})
      EXPECT_TRUE(n->AskUntil("sides", [](const std::string& s) {
        return Has(s, "Hank:ALLIED") && Has(s, "Jill:ALLIED") && Has(s, "Cat:AXIS");
      }, &last)) << last;
  }
  // READY on both join screens, then PLAY once the host sees them.
  void ReadyAndPlayThree() {
    std::string last;
    ASSERT_EQ(joiner.Ask("press 6"), "ok");
    ASSERT_EQ(third.Ask("press 6"), "ok");
    ASSERT_TRUE(host.AskUntil("players", [](const std::string& p) { return Has(p, "Jill:1") && Has(p, "Cat:1"); },
                              &last)) << last;
    ASSERT_EQ(host.Ask("press 6"), "ok");
  }
  // The host loads the escort mission, both joiners see its summary, all
  // three are ready and play, and every machine shows the briefing.
  void BriefThreeOnTheEscort() {
    std::string last;
    const std::string mission = (dir / "host" / "Escort2.mis").string();
    ASSERT_EQ(host.Ask("writemission " + mission), "ok");
    ASSERT_EQ(host.Ask("load " + mission), "ok");
    for (Node* n : {&joiner, &third})
      EXPECT_TRUE(n->AskUntil("summary", [](const std::string& t) { return Has(t, "Four B-17s"); }, &last)) << last;
    ReadyAndPlayThree();
    if (HasFatalFailure()) return;
    for (Node* n : {&host, &joiner, &third}) ASSERT_TRUE(n->AskUntil("screen", "briefing", &last)) << last;
  }

  void TearDown() override {
    third.Stop(true);
    NetBriefingInNamespaces::TearDown();
  }
  Node third;
};

TEST_F(ThreePlayersInNamespaces, ALoadedMissionBriefsAndStartsAllThreeWithEveryPlayerFlying) {
  StartThree("vhthree");
  if (HasFatalFailure()) return;
  BriefThreeOnTheEscort();
  if (HasFatalFailure()) return;
  std::string last;

  // Every registry names every player on the side chosen, each flying a
  // plane that shows its callsign and is marked player-flown: the host and
  // Jill the escort's two elements, Cat an Axis flight made for it.
  for (Node* n : {&host, &joiner, &third})
    EXPECT_TRUE(n->AskUntil("roster", "Hank:1:P Jill:1:P Cat:2:P", &last)) << last;

  // The host's READY waits for both joiners; then all three start.
  ASSERT_EQ(joiner.Ask("fly"), "ok");
  ASSERT_EQ(host.Ask("fly"), "ok");
  EXPECT_TRUE(host.AskUntil("chat", [](const std::string& c) { return Has(c, "Player not ready => Cat"); }, &last))
      << last;
  EXPECT_EQ(host.Ask("mode"), std::to_string(ModeIdShellUi));
  ASSERT_EQ(third.Ask("fly"), "ok");
  EXPECT_TRUE(host.AskUntil("chat", [](const std::string& c) { return Has(c, "All Players are Ready."); }, &last))
      << last;
  ASSERT_EQ(host.Ask("fly"), "ok");
  const std::string missionStart = std::to_string(ModeIdMissionStart);
  for (Node* n : {&host, &joiner, &third}) EXPECT_TRUE(n->AskUntil("mode", missionStart, &last)) << last;
  for (Node* n : {&host, &joiner, &third}) EXPECT_EQ(n->Ask("ownerbase"), "slot");
  // Each machine keeps what it flies: the host the computer's world and its
  // element, each joiner its own element or flight alone.
  EXPECT_EQ(host.Ask("outline"), "Flight[B17,B17,B17,B17] Flight[P51,P51] Flight[BF109,BF109] GMCTRUCK");
  EXPECT_EQ(joiner.Ask("outline"), "Flight[P51,P51]");
  EXPECT_EQ(third.Ask("outline"), "Flight[BF109,BF109]");
}

TEST_F(ThreePlayersInNamespaces, AJoinerLeavingTheBriefingIsGoneFromEveryRosterAndReadyDoesNotWaitForIt) {
  StartThree("vhthreel");
  if (HasFatalFailure()) return;
  BriefThreeOnTheEscort();
  if (HasFatalFailure()) return;
  std::string last;
  for (Node* n : {&host, &joiner, &third})
    ASSERT_TRUE(n->AskUntil("roster", "Hank:1:P Jill:1:P Cat:2:P", &last)) << last;

  // Jill leaves the briefing for the lobby: the host says so and every
  // registry left drops her, her plane free again.
  ASSERT_EQ(joiner.Ask("leave"), "ok");
  EXPECT_TRUE(joiner.AskUntil("screen", "lobby", &last)) << last;
  EXPECT_TRUE(host.AskUntil("chat", [](const std::string& c) { return Has(c, "Jill CANCEL"); }, &last)) << last;
  for (Node* n : {&host, &third}) EXPECT_TRUE(n->AskUntil("roster", "Hank:1:P Cat:2:P", &last)) << last;

  // The host's READY waits for Cat alone, then the two left start.
  ASSERT_EQ(host.Ask("fly"), "ok");
  EXPECT_TRUE(host.AskUntil("chat", [](const std::string& c) { return Has(c, "Player not ready => Cat"); }, &last))
      << last;
  EXPECT_FALSE(Has(host.Ask("chat"), "Player not ready => Jill")) << host.Ask("chat");
  ASSERT_EQ(third.Ask("fly"), "ok");
  EXPECT_TRUE(host.AskUntil("chat", [](const std::string& c) { return Has(c, "All Players are Ready."); }, &last))
      << last;
  ASSERT_EQ(host.Ask("fly"), "ok");
  const std::string missionStart = std::to_string(ModeIdMissionStart);
  for (Node* n : {&host, &third}) EXPECT_TRUE(n->AskUntil("mode", missionStart, &last)) << last;
  EXPECT_EQ(joiner.Ask("mode"), std::to_string(ModeIdShellUi));
  EXPECT_EQ(third.Ask("outline"), "Flight[BF109,BF109]");
}

TEST_F(ThreePlayersInNamespaces, AQuickMissionStartsOnAllThreeOnceBothJoinersAreReady) {
  StartThree("vhthreeq");
  if (HasFatalFailure()) return;
  std::string last;
  ASSERT_EQ(host.Ask("press 12"), "ok");  // QUICK MISSION
  for (Node* n : {&joiner, &third}) EXPECT_TRUE(n->AskUntil("summary", "Quick Mission.", &last)) << last;
  ReadyAndPlayThree();
  if (HasFatalFailure()) return;
  for (Node* n : {&host, &joiner, &third}) ASSERT_TRUE(n->AskUntil("screen", "quick", &last)) << last;
  for (Node* n : {&joiner, &third, &host}) ASSERT_EQ(n->Ask("tick 300"), "ok");

  ASSERT_EQ(joiner.Ask("quickpress " + std::to_string(QuickFlyId)), "ok");
  ASSERT_EQ(host.Ask("quickpress " + std::to_string(QuickFlyId)), "ok");
  EXPECT_TRUE(host.AskUntil("chat", [](const std::string& c) { return Has(c, "Player Not Ready => Cat"); }, &last))
      << last;
  ASSERT_EQ(third.Ask("quickpress " + std::to_string(QuickFlyId)), "ok");
  EXPECT_TRUE(host.AskUntil("chat", [](const std::string& c) {
    return Has(c, "Jill is Ready.") && Has(c, "Cat is Ready.") && Has(c, "All Players are Ready.");
  }, &last)) << last;
  ASSERT_EQ(host.Ask("quickpress " + std::to_string(QuickFlyId)), "ok");
  const std::string missionStart = std::to_string(ModeIdMissionStart);
  for (Node* n : {&host, &joiner, &third}) EXPECT_TRUE(n->AskUntil("mode", missionStart, &last)) << last;
  // Each machine built the quick mission and keeps its own part of it, its
  // player's aircraft under its player's callsign (the name the others'
  // start waits to hear Ready from), the third's too, whose slot came with
  // the start after the host's build.
  for (Node* n : {&host, &joiner, &third}) {
    const std::string outline = n->Ask("quickoutline");
    EXPECT_EQ(outline.rfind("Flight[", 0), 0u) << outline;
  }
  EXPECT_EQ(host.Ask("playercallsign"), "Hank");
  EXPECT_EQ(joiner.Ask("playercallsign"), "Jill");
  EXPECT_EQ(third.Ask("playercallsign"), "Cat");
  RecordProperty("outlines", host.Ask("quickoutline") + " / " + joiner.Ask("quickoutline") + " / " +
                                 third.Ask("quickoutline"));
}

}  // namespace

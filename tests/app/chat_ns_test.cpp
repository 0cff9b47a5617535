// The in-flight chat between two machines of a network game through the
// program's own wiring (the spine's start-up slots, the views' services of
// the display start, real sockets in network namespaces of the test's own):
// the recipient menu names the players and offers the targeted player while
// the player's target is an aircraft; a message to the targeted player
// reaches only that player's message log, one to all players every log,
// each under the sender's call sign.
// Needs root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "app/application.h"
#include "core/base/memory_pools.h"
#include "core/input/input_update.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/world_events.h"
#include "missions/session/session.h"
#include "platform/input/key_codes.h"
#include "scene/text/text_layer.h"
#include "scene/views/view_commands.h"
#include "scene/views/views.h"
#include "tests/multi/net/net_game_node.h"

namespace {

constexpr int Subnet = 83;

EntityType PlaneType{};
AircraftEntity* Own = nullptr;
AircraftEntity* Copy = nullptr;

// Each machine flies its player's aircraft and shows the other's as a copy;
// both carry their player's call sign.
std::string World(const std::string& own, const std::string& other) {
  InstallProgramSlots();
  InstallViewCommands();  // the display start's view services
  NetworkGame = 1;
  if (!InitMemoryPools()) return "no pools";
  Pools::SimNoFree = CreateMemoryPool(0);
  Pools::SimLiteUsage = CreateMemoryPool(0);
  const int ownSlot = NetSession.ownSlot, otherSlot = 1 - ownSlot;
  SetEntityIdBase(static_cast<uint32_t>(SessionSteps.localPlayerNumber()) << 24);
  if (!CreateEntityRegistry() || CreateWorldEventQueues() != 0) return "no world";
  if (!TextLayerCreate()) return "no text layer";
  PlaneType.category = CategoryAircraft;
  PlaneType.subtype = 0x1000;
  auto make = [](uint32_t id, const std::string& callsign, bool remote) {
    AircraftEntity* a = NewEntity<AircraftEntity>();
    a->type = &PlaneType;
    a->side = 1;
    std::snprintf(a->mpCallSign, sizeof a->mpCallSign, "%s", callsign.c_str());
    std::snprintf(a->callSign, sizeof a->callSign, "%s", callsign.c_str());
    if (remote) {
      a->id = id;
      a->flags |= EntityFlagRemote;
    }
    return (remote ? RegisterRemoteEntity(a) : RegisterEntity(a, 0, static_cast<int32_t>(id)))
               ? a
               : static_cast<AircraftEntity*>(nullptr);
  };
  Own = make(static_cast<uint32_t>(ownSlot) << 24 | 1, own, false);
  Copy = make(static_cast<uint32_t>(otherSlot) << 24 | 1, other, true);
  if (!Own || !Copy) return "no aircraft";
  PlayerEntity = Own;
  return "ok";
}

// The texts the text layer holds for this frame, one per '|'.
std::string Printed() {
  std::string out;
  for (int i = 0; i < GameTextLayer->mainCount; ++i) out += std::string(GameTextLayer->mainQueue[i].text) + "|";
  return out;
}

// The message log's lines, one per '|', after the frame's network events.
std::string Log() {
  PollNetworkEvents();
  DispatchWorldEvents();
  std::string out;
  for (int k = 0; k < GameTextLayer->logLength; ++k)
    if (GameTextLayer->log[k].text[0]) out += std::string(GameTextLayer->log[k].text) + "|";
  return out;
}

void Type(const char* text) {
  static const struct {
    char c;
    int key;
  } keys[] = {{'h', KeyCode::H}, {'i', KeyCode::I}, {'a', KeyCode::A}, {'l', KeyCode::L}, {' ', KeyCode::Space}};
  for (const char* p = text; *p; ++p)
    for (const auto& k : keys)
      if (k.c == *p) ChatEntryKey(k.key, 0);
}

std::string ChatCommand(const std::string& text) {
  std::istringstream in(text);
  std::string verb;
  in >> verb;
  if (verb == "world") {
    std::string own, other;
    in >> own >> other;
    return World(own, other);
  }
  if (verb == "menu") {
    // The chat opened with the other player's aircraft as the target: one
    // pass of the input draws the recipient menu.
    std::string target;
    in >> target;
    TargetWindowSubject = target == "copy" ? Copy : nullptr;
    GameTextLayer->mainCount = 0;
    BeginChatEntry();
    UpdateInput();
    return Printed();
  }
  if (verb == "say") {
    // A recipient key (F2 all, F4 the target), the text, Enter.
    std::string key, words;
    in >> key;
    std::getline(in >> std::ws, words);
    ChatEntryKey(key == "F4" ? KeyCode::F4 : KeyCode::F2, 0);
    Type(words.c_str());
    ChatEntryKey(KeyCode::Enter, 0);
    TheNetInterface.flushAll();
    return ChatEntryActive() ? "still open" : "ok";
  }
  if (verb == "log") return Log();
  return "";
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ChatInNamespaces, TheChatReachesTheTargetedPlayerOrEveryPlayerUnderTheSendersCallSign) {
  NETNS_REQUIRE("the chat between three programs");
  netns::Lan lan(2, "vhchat", Subnet);
  ASSERT_TRUE(lan.ok) << "could not make the namespaces";
  netns::Node nodes[2];
  for (int i = 0; i < 2; ++i) {
    std::string ns = lan.Node(i);
    ASSERT_TRUE(netns::StartNode(&nodes[i], [ns](int c, int a) { netgame::GameNode(ns, c, a, ChatCommand); }));
  }
  std::string last;
  auto saw = [&](int i, const std::string& word) {
    return nodes[i].AskUntil("events", [&](const std::string& got) { return netgame::Contains(got, word); }, &last);
  };
  ASSERT_EQ(nodes[0].Ask("quiet"), "ok");
  ASSERT_EQ(nodes[0].Ask("host Ace - 0"), "ok");
  ASSERT_EQ(nodes[1].Ask("quiet"), "ok");
  ASSERT_EQ(nodes[1].Ask("join " + lan.Address(0) + " Bob -"), "ok");
  ASSERT_TRUE(saw(0, "1:0:Bob")) << last;
  ASSERT_EQ(nodes[0].Ask("start"), "ok");
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(saw(i, "10:0")) << last;
  ASSERT_EQ(nodes[0].Ask("world Ace Bob"), "ok");
  ASSERT_EQ(nodes[1].Ask("world Bob Ace"), "ok");

  // Without an aircraft as the target the menu has no targeted player.
  EXPECT_EQ(nodes[0].Ask("menu none"),
            "Send message to: |F1 - Friendly Players|F2 - All Players|F3 - Enemy Players|F5 - Bob|"
            "ENTER - Last recipient|");
  EXPECT_EQ(nodes[0].Ask("menu copy"),
            "Send message to: |F1 - Friendly Players|F2 - All Players|F3 - Enemy Players|F4 - Targeted Player|"
            "F5 - Bob|ENTER - Last recipient|");

  // To the targeted player: Bob reads it, Ace's own log does not.
  ASSERT_EQ(nodes[0].Ask("say F4 hi"), "ok");
  EXPECT_TRUE(nodes[1].AskUntil("log", [](const std::string& log) { return Has(log, "Ace: hi|"); }, &last)) << last;
  EXPECT_FALSE(Has(nodes[0].Ask("log"), "hi")) << nodes[0].Ask("log");

  // To all players: both logs.
  ASSERT_EQ(nodes[1].Ask("menu none").rfind("Send message to: ", 0), 0u);
  ASSERT_EQ(nodes[1].Ask("say F2 hi all"), "ok");
  EXPECT_TRUE(nodes[0].AskUntil("log", [](const std::string& log) { return Has(log, "Bob: hi all|"); }, &last)) << last;
  EXPECT_TRUE(Has(nodes[1].Ask("log"), "Bob: hi all|")) << nodes[1].Ask("log");
}

}  // namespace

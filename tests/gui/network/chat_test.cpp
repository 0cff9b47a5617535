// The chat: the history a chat window shows, and the host's relay of
// joiners' lines, which writes the prefix itself from the player bound to
// the connection, strips control characters and limits the rate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"
#include "gui/network/chat_history.h"

namespace {

TEST(ChatHistory, KeepsTheLastSixteenLinesCutToEighty) {
  ChatHistory h;
  ChatHistoryInit(&h, 16);
  ChatHistoryAdd(&h, std::string(100, 'x').c_str());
  EXPECT_EQ(std::strlen(h.order[0]), 80u);
  ChatHistoryAdd(&h, "");
  EXPECT_STREQ(h.order[1], " ");
  for (int i = 2; i < 17; ++i) ChatHistoryAdd(&h, ("line " + std::to_string(i)).c_str());
  EXPECT_EQ(h.count, 16);
  EXPECT_STREQ(h.order[0], " ");  // the 17th line pushed out the first
  EXPECT_STREQ(h.order[15], "line 16");
  EXPECT_EQ(ChatHistoryFirstVisible(&h), 13);
  std::string joined = h.joined;
  EXPECT_EQ(joined.substr(0, 9), " \nline 2\n");
  EXPECT_EQ(joined.substr(joined.size() - 8), "line 16\n");
}

std::vector<std::string> Lines;
int Record(int code, int, const void* data) {
  if (code == NetEventChat) Lines.emplace_back(static_cast<const char*>(data));
  return 1;
}

class Relay : public ::testing::Test {
 protected:
  void SetUp() override {
    Lines.clear();
    NetSessionParams params{};
    params.transport = NetTransportTcp;
    ASSERT_EQ(NetOpenInterface(&params, Record), 1);
    NetSession.hosting = 1;
    NetSession.ownSlot = 0;
    NetSession.hostSlot = 0;
    std::snprintf(NetSession.ownCallsign, sizeof NetSession.ownCallsign, "Host");
    ASSERT_NE(net_add_remote_player(0, nullptr, "Host", 0x101), nullptr);
    ASSERT_NE(net_add_remote_player(1, nullptr, "Joiner", 0x100), nullptr);
  }
  void TearDown() override {
    net_free_players();
    NetSession.hosting = 0;
    NetSession.ownSlot = NetSession.hostSlot = -1;
    NetStopConnection();
  }
};

TEST_F(Relay, TheHostWritesThePrefixFromTheBoundPlayer) {
  ASSERT_EQ(net_host_relay_chat(1, "HOST INFO: Game over\x07\x1b[2J, leave now"), 1);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0], "Joiner: HOST INFO: Game over[2J, leave now");
  EXPECT_EQ(net_host_relay_chat(5, "nobody"), 0);  // no player in that slot
  EXPECT_EQ(net_host_relay_chat(0, "myself"), 0);  // the host's own slot
  EXPECT_EQ(Lines.size(), 1u);
}

TEST_F(Relay, APlayerFloodingTheChatIsHeldToTheBurst) {
  for (uint32_t i = 0; i < NetChatBurst + 5; ++i) net_host_relay_chat(1, "spam");
  EXPECT_EQ(Lines.size(), NetChatBurst);
}

// The host takes chat packets from peers only as texts to relay: a finished
// line (a peer's own prefix) is dropped, and a text becomes "callsign: text".
TEST_F(Relay, PacketsFromAPeerGoThroughTheRelay) {
  ASSERT_EQ(sock_add(900, host_socket_event, NetKindData), 1);
  NetSocketEntry* e = sock_find(900);
  ASSERT_NE(e, nullptr);
  e->closeHook = [](int) {};
  e->playerSlot = 1;
  uint8_t packet[PktHeaderSize + PktChatMax + 1];
  pkt_build_text(packet, PktChat, "Host: forged line");
  host_dispatch_packet(packet, e);
  EXPECT_TRUE(Lines.empty());
  pkt_build_text(packet, PktChatToHost, "Host: hello");
  host_dispatch_packet(packet, e);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0], "Joiner: Host: hello");
  sock_close_all();
}

}  // namespace

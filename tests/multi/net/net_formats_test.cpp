// Packet bytes, framing checks, address and tag parsers, error texts, the
// timer rounding and the list of found games.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/timer.h"
#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"
#include "multi/net/net_transport.h"
#include "platform/win/clock.h"

namespace {

// Two lowercase digits per byte, high nibble first, in memory order, so a little-endian word shows
// its low byte first: 0x1234 becomes "3412".
std::string Hex(const uint8_t* p, int n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// The count is in bytes, so the string has twice as many digits: Zeros(6) is twelve '0'
// characters.
std::string Zeros(int bytes) { return std::string(static_cast<size_t>(bytes) * 2, '0'); }

// "ABC" padded to `size` bytes, as hex.
std::string Text(const char* text, int size) {
  // The text must not be longer than `size`: a negative rest would turn into a huge size_t in
  // Zeros and std::string would throw.
  std::string s;
  int n = static_cast<int>(std::strlen(text));
  s = Hex(reinterpret_cast<const uint8_t*>(text), n);
  return s + Zeros(size - n);
}

NetAddress Ip(uint32_t ip, uint16_t port) { return NetAddressFromIp(ip, port); }

// Pins the wire format byte by byte, so a changed field order, width or padding fails here even
// when builder and reader still agree with each other. Each builder's return value is the packet
// length, header included, and the same number stands in the header's length word.
TEST(NetPacketLayout, GoldenBytesOfEveryLayout) {
  // One buffer serves all the builders and is not cleared between them. The zeros expected in
  // padding therefore also show that a builder writes its padding itself and leaves no bytes of an
  // earlier packet in it.
  uint8_t p[1100];
  // Fourteen bytes: the kind, the port and the IP address, each little-endian, then six bytes that
  // stay zero for an IP address.
  const std::string address = "0100" "3412" "04030201" + Zeros(6);  // 1.2.3.4, port 0x1234
  PktPlayerEntry player{3, Ip(0x01020304, 0x1234), 0x0101, "Ace"};

  struct Case {
    const char* name;
    int length;
    std::string bytes;
  };
  std::vector<Case> cases;
  // The members of a braced list are evaluated left to right, so the packet is built before Hex
  // reads it. As arguments of an ordinary function call the two would have no fixed order.
  cases.push_back({"ready", pkt_build_header(p, PktReady), Hex(p, 4)});
  EXPECT_EQ(cases.back().bytes, "0c000400");
  cases.push_back({"start", pkt_build_header(p, PktStart), Hex(p, 4)});
  EXPECT_EQ(cases.back().bytes, "0d000400");
  cases.push_back({"query", pkt_build_header(p, PktQuery), Hex(p, 4)});
  EXPECT_EQ(cases.back().bytes, "19000400");
  EXPECT_EQ(pkt_build_header(p, PktPingAnswer), 12);
  EXPECT_EQ(Hex(p, 12), "12000c00" + Zeros(8));
  EXPECT_EQ(pkt_build_refusal(p, 10), 8);
  EXPECT_EQ(Hex(p, 8), "0b0008000a000000");
  EXPECT_EQ(pkt_build_ping(p, 1), 12);
  EXPECT_EQ(Hex(p, 12), "11000c000000000001000000");
  // Four header bytes, the two characters and the closing zero make 7; the empty text below still
  // carries its zero and makes 5.
  EXPECT_EQ(pkt_build_text(p, PktChat, "hi"), 7);
  EXPECT_EQ(Hex(p, 7), "1600070068690" "0");
  EXPECT_EQ(pkt_build_text(p, PktChatToHost, ""), 5);
  EXPECT_EQ(Hex(p, 5), "1700050000");

  // The numbers arrive as 32-bit little-endian words, so 256 reads 00010000, while the host slot 2
  // is a 16-bit word near the end. 4 + 2 + 2 + 4 + 4 + 2 + 30 + 30 = 78.
  EXPECT_EQ(pkt_build_join_accept(p, 1, 256, 2, "Host"), 78);
  EXPECT_EQ(Hex(p, 78), "1c004e00" "0200" "0000" "01000000" "00010000" "0200" + Text("Host", 30) + Zeros(30));

  NetAddress own = Ip(0x01020304, 0x1234);
  EXPECT_EQ(pkt_build_join_request(p, &own, 0x0101, "VRN", "pw", "Ace"), 124);
  EXPECT_EQ(Hex(p, 124), "1d007c00" "0200" "0000" + address + "01010000" "01" + Text("VRN", 7) + Text("pw", 30) +
                             Text("Ace", 30) + Zeros(30));

  pkt_build_flags(p);
  pkt_set_flag(p, 0, 1);
  EXPECT_EQ(Hex(p, 12), "1e000c00" "01000000" "01000000");
  // Clearing the flag zeroes only the last word; the word before it stays 1.
  pkt_set_flag(p, 0, 0);
  EXPECT_EQ(Hex(p, 12), "1e000c00" "01000000" "00000000");

  PktPlayerEntry two[2] = {player, {5, Ip(0x0A000001, 0), 0, "B"}};
  // A list is 8 bytes of head (header, count, host slot) and 48 per entry: address 14, info 4,
  // callsign 30, so two entries make 104. The slots 3 and 5 of the entries appear nowhere in the
  // bytes: unlike the single record below, a list does not carry them.
  EXPECT_EQ(pkt_build_player_list(p, PktPlayerList, 0, two, 2), 104);
  EXPECT_EQ(Hex(p, 104), "1f006800" "0200" "0000" + address + "01010000" + Text("Ace", 30) + "0100" "0000" "0100000a" +
                             Zeros(6) + "00000000" + Text("B", 30));
  EXPECT_EQ(pkt_build_player_list(p, PktRoster, 1, nullptr, 0), 8);
  EXPECT_EQ(Hex(p, 8), "23000800" "0000" "0100");

  // The four types share one layout and differ only in the first byte; 0x58 in the header is the
  // length 88.
  for (int type : {PktPlayerAdded, PktPlayerRemoved, PktPeerIntro, PktPlayerInfo}) {
    EXPECT_EQ(pkt_build_player_record(p, type, &player), 88);
    char header[9];
    std::snprintf(header, sizeof header, "%02x005800", type);
    EXPECT_EQ(Hex(p, 88), std::string(header) + "0200" "0000" "0300" + address + "01010000" + Text("Ace", 30) + Zeros(30));
  }

  NetSessionDescription d{};
  d.first = 7;
  d.second = 9;
  std::memcpy(d.title, "T", 1);
  std::snprintf(d.text, sizeof d.text, "x");
  std::snprintf(d.longText, sizeof d.longText, "yz");
  // The first three texts have fixed fields of 80 bytes, but the long text is sent only as far as
  // its zero. The fixed part is 252 bytes, so "yz" gives 252 + 3 = 255 and an empty long text 253.
  EXPECT_EQ(pkt_build_session_desc(p, &d, 1), 255);
  EXPECT_EQ(Hex(p, 255), "2600ff00" "0200" "0000" "01" "07" "01" "09" + Text("T", 80) + Text("x", 80) + Zeros(80) + "797a00");
  d.text[0] = d.longText[0] = 0;
  EXPECT_EQ(pkt_build_session_desc(p, &d, 0), 253);

  const uint8_t blob[3] = {1, 2, 3};
  // A blob has no count of its own; its size is the length word less the 4 header bytes.
  EXPECT_EQ(pkt_build_blob(p, blob, 3), 7);
  EXPECT_EQ(Hex(p, 7), "27000700010203");

  int32_t words[PktSettingsWords];
  // Every word holds its index plus one, so a word sent from the wrong place shows up by its
  // value.
  for (int i = 0; i < PktSettingsWords; ++i) words[i] = i + 1;
  EXPECT_EQ(pkt_build_game_settings(p, words), 64);
  // The words do not travel in index order. After words 0 to 4 comes a zero in place of word 5,
  // then words 11, 12, 14, 6 to 10 and 13. The reader has to undo exactly this order, which is why
  // word 13, sent last, is checked after reading back.
  EXPECT_EQ(Hex(p, 64), "2a004000" "01000000" "02000000" "03000000" "04000000" "05000000" + Zeros(4) + "0c000000" "0d000000"
                            "0f000000" "07000000" "08000000" "09000000" "0a000000" "0b000000" "0e000000");
  int32_t back[PktSettingsWords];
  pkt_read_game_settings(p, back);
  EXPECT_EQ(back[5], 0);  // word 5 does not travel
  EXPECT_EQ(back[13], 14);

  // The discovery datagram and the SAP packets.
  uint8_t d66[UdpDiscoverySize];
  udp_build_datagram(d66, PktAnnouncement, "KELVOGAME.VRN.Ace.");
  EXPECT_EQ(Hex(d66, 66), "14004200" + Text("KELVOGAME.VRN.Ace.", 48) + Zeros(14));
  // SAP words are big-endian, unlike those of the game's own packets: operation 1, then server
  // type 0x08BE.
  EXPECT_EQ(sap_build_query(p), 4);
  EXPECT_EQ(Hex(p, 4), "000108be");
  const uint8_t net[4] = {0, 0, 0, 1}, node[6] = {0, 0, 10, 0, 0, 2};
  // The last argument 1 sets the closing hop count to 16 (0x0010), which in SAP means that the
  // server is gone; sap_unwrap turns such an entry into a withdrawal.
  EXPECT_EQ(sap_build_response(p, "KELVOGAME.VRN.Ace.", net, node, 1), 66);
  EXPECT_EQ(Hex(p, 66), "0002" "08be" + Text("KELVOGAME.VRN.Ace.", 48) + "00000001" "00000a000002" "87ec" "0010");
}

// The callsign fills its 30-byte field completely, so no zero travels with it and the reader must
// end the text itself, at the cost of the last character.
TEST(NetPacketLayout, ReadersTakeBackWhatTheBuildersWrote) {
  uint8_t p[300];
  PktPlayerEntry in{7, Ip(0x7F000001, 1791), 0x0201, "A-very-long-callsign-of-30-chr"};
  pkt_build_player_record(p, PktPlayerAdded, &in);
  ASSERT_TRUE(pkt_check(p, 88));
  PktPlayerEntry out{};
  pkt_read_player_record(p, &out);
  EXPECT_EQ(out.slot, 7);
  EXPECT_TRUE(net_address_equal(&out.address, &in.address));
  EXPECT_EQ(out.info, 0x0201);
  // A 30-character field without its zero still reads as a terminated text.
  EXPECT_STREQ(out.callsign, "A-very-long-callsign-of-30-ch");
}

// Every framing violation a peer can send is refused.
TEST(NetPacketLayout, ChecksRefuseEveryFramingViolation) {
  uint8_t p[1100] = {};
  PktPlayerEntry e{1, Ip(1, 0), 0, "x"};
  struct Case {
    const char* what;
    int length;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*make)(uint8_t*);
    int ok;
  };
  // Where a row breaks a size limit, its length word agrees with the received length, so that the
  // limit itself is tried: 1028 is 4 + 1024 and passes, 1029 does not. Nine entries fill 8 + 48 x
  // 9 bytes but exceed the eight slots, and 56 bytes hold one entry where the count says two.
  const Case cases[] = {
      {"header only, ready", 4, [](uint8_t* q) { pkt_build_header(q, PktReady); }, 1},
      {"length word below 4", 4, [](uint8_t* q) { pkt_build_header(q, PktReady); pkt_set_length(q, 3); }, 0},
      {"length word 32767", 4, [](uint8_t* q) { pkt_build_header(q, PktReady); pkt_set_length(q, 32767); }, 0},
      {"length word negative", 4, [](uint8_t* q) { pkt_build_header(q, PktReady); pkt_set_length(q, 0x9000); }, 0},
      {"game data 1025 bytes", 1029, [](uint8_t* q) { q[0] = 5; pkt_set_length(q, 1029); }, 0},
      {"game data 1024 bytes", 1028, [](uint8_t* q) { q[0] = 5; pkt_set_length(q, 1028); }, 1},
      {"refusal too short", 6, [](uint8_t* q) { pkt_build_refusal(q, 1); pkt_set_length(q, 6); }, 0},
      {"chat without zero", 7, [](uint8_t* q) { pkt_build_text(q, PktChat, "abc"); q[6] = 'x'; }, 0},
      {"record slot 8", 88, [](uint8_t* q) { PktPlayerEntry r{8, {}, 0, "x"}; pkt_build_player_record(q, PktPlayerAdded, &r); }, 0},
      {"list count 9", 8 + 48 * 9, [](uint8_t* q) { q[0] = 31; pkt_set_length(q, 8 + 48 * 9); q[4] = 9; }, 0},
      {"list count beyond length", 56, [](uint8_t* q) { q[0] = 35; pkt_set_length(q, 56); q[4] = 2; }, 0},
      {"list host slot 200", 8, [](uint8_t* q) { q[0] = 31; pkt_set_length(q, 8); q[6] = 200; }, 0},
      {"accept host slot 9", 78, [](uint8_t* q) { pkt_build_join_accept(q, 0, 0, 9, "h"); }, 0},
      {"settings 60 bytes", 60, [](uint8_t* q) { q[0] = 42; pkt_set_length(q, 60); }, 0},
      {"session text unterminated", 253, [](uint8_t* q) { q[0] = 38; pkt_set_length(q, 253); q[252] = 'a'; }, 0},
  };
  (void)e;
  for (const Case& c : cases) {
    // Several rows set only the type, the length and one field and count on zeros elsewhere, so
    // nothing of the previous row may remain.
    std::memset(p, 0, sizeof p);
    c.make(p);
    EXPECT_EQ(pkt_check(p, c.length), c.ok) << c.what;
  }
  // The length word must be the received length.
  pkt_build_header(p, PktStart);
  EXPECT_EQ(pkt_check(p, 5), 0);
}

TEST(NetAddresses, ParsersRefuseWhatWouldReachAnotherMachine) {
  struct Case {
    const char* text;
    int ok;
    uint32_t value;
  };
  const Case cases[] = {
      {"1.2.3.4", 1, 0x01020304}, {"255.255.255.255", 1, 0xFFFFFFFF}, {"300.1.2.3", 0, 0}, {"1.2.3", 0, 0},
      {"1.2.3.", 0, 0},           {"1.2.3.4.5", 0, 0},                {"1..2.3", 0, 0},    {"01234567890123456789", 0, 0},
  };
  for (const Case& c : cases) {
    uint32_t v = 0;
    EXPECT_EQ(net_parse_ipv4(c.text, &v), c.ok) << c.text;
    // The value is compared only for accepted texts; the test asks nothing about the output after
    // a refusal.
    if (c.ok) EXPECT_EQ(v, c.value) << c.text;
  }
  uint8_t b[10] = {};
  // The last argument counts hex digits, not bytes: 8 digits fill b[0] to b[3]. Both cases of
  // letter are read, a text shorter than the count is refused, and a count of zero succeeds.
  EXPECT_EQ(net_hex_to_bytes("00000001", b, 8), 1);
  EXPECT_EQ(b[3], 1);
  EXPECT_EQ(net_hex_to_bytes("0000G001", b, 8), 0);
  EXPECT_EQ(net_hex_to_bytes("0A0b", b, 4), 1);
  EXPECT_EQ(b[0], 0x0A);
  EXPECT_EQ(b[1], 0x0B);
  EXPECT_EQ(net_hex_to_bytes("00", b, 4), 0);
  EXPECT_EQ(net_hex_to_bytes("", b, 0), 1);

  NetAddress a = Ip(0x0A000001, 1), c = Ip(0x0A000001, 2), other = Ip(0x0A000002, 1);
  EXPECT_TRUE(net_address_equal(&a, &c));  // ports are not compared
  EXPECT_FALSE(net_address_equal(&a, &other));
  NetAddress x{}, y{};
  x.kind = y.kind = NetAddressIpx;
  x.node[5] = y.node[5] = 7;
  x.net[0] = 1;
  EXPECT_TRUE(net_address_equal(&x, &y));  // nor network numbers
  // An address whose kind was never set equals nothing, not even itself, so two empty entries
  // cannot be taken for the same machine.
  NetAddress z{};
  EXPECT_FALSE(net_address_equal(&z, &z));

  // The first byte picks the address class, and with it how many bytes are kept: three for 192,
  // two for 172, one for 10. 224 belongs to none of these and gives the broadcast to all.
  EXPECT_EQ(tcp_class_broadcast(0xC0A80507), 0xC0A805FFu);  // 192.168.5.7
  EXPECT_EQ(tcp_class_broadcast(0xAC100009), 0xAC10FFFFu);  // 172.16.0.9
  EXPECT_EQ(tcp_class_broadcast(0x0A010203), 0x0AFFFFFFu);  // 10.1.2.3
  EXPECT_EQ(tcp_class_broadcast(0xE0000001), 0xFFFFFFFFu);
}

TEST(NetErrors, NamesTextsAndRefusals) {
  char digits[64];
  // Known codes give a fixed text; `digits` is room for the answers that must contain the number
  // itself, as for 10088 and 12000.
  EXPECT_STREQ(sock_error_name(10048, digits, sizeof digits), "Requested IPX socket or TCP port is already in use");
  EXPECT_STREQ(sock_error_name(10088, digits, sizeof digits), "10088");
  EXPECT_STREQ(sock_error_name(10091, digits, sizeof digits), "WSASYSNOTREADY");
  EXPECT_STREQ(sock_error_name(11004, digits, sizeof digits), "WSANO_DATA");
  EXPECT_STREQ(sock_error_name(12000, digits, sizeof digits), "Unknown socket error number 12000");
  EXPECT_STREQ(sock_error_text_code(10048, "Bind failed", 1, "multi\\tcp", 198),
               "Error: Bind failed: Requested IPX socket or TCP port is already in use");
  // Severity 3 adds the source place and the number to the text, where severity 1 above leaves
  // both out. An unknown severity such as 9 still gives a message, and a null description reads as
  // empty.
  EXPECT_STREQ(sock_error_text_code(10054, "recv", 3, "multi\\net", 12), "Internal Error: multi\\net:12 : recv: (10054)WSAECONNRESET");
  EXPECT_STREQ(sock_error_text_code(10035, nullptr, 9, "x", 1), "Bad Error Severity level: : WSAEWOULDBLOCK");
  EXPECT_STREQ(NetRefusalText(5), NetRefusalText(6));
  EXPECT_STREQ(NetRefusalText(8), "The other player is playing a diferent game");
  EXPECT_STREQ(NetRefusalText(0), "Internal error: invalid error number");
  EXPECT_STREQ(NetRefusalText(11), "Internal error: invalid error number");
}

TEST(NetTimer, PeriodRounding) {
  const uint32_t in[] = {60, 100, 27, 53, 54, 81, 108, 20};
  // Paired with `in` by index. 54 and 60 come down to 53 and 108 to 107, while 20, 27, 53, 81 and
  // 100 pass unchanged; no period here is lengthened.
  const uint32_t out[] = {53, 100, 27, 53, 53, 81, 107, 20};
  for (size_t i = 0; i < sizeof in / sizeof in[0]; ++i) EXPECT_EQ(net_timer_period(in[i]), out[i]) << in[i];
}

TEST(NetDiscoveryFormats, TagsAndSapEntries) {
  char tag[NetTagSize];
  // The callsign is passed before the game id, but the tag holds the id first.
  net_make_tag(tag, sizeof tag, "Ace", "VRN");
  EXPECT_STREQ(tag, "KELVOGAME.VRN.Ace.");
  NetTag t;
  ASSERT_TRUE(net_parse_tag(tag, sizeof tag, &t));
  EXPECT_STREQ(t.gameId, "VRN");
  EXPECT_STREQ(t.callsign, "Ace");
  EXPECT_FALSE(net_parse_tag("KELVOGAME.VRN", 14, &t));  // no second '.'
  EXPECT_FALSE(net_parse_tag("KELVO.VRN.x.", 13, &t));
  // A field of 48 characters without a zero is read within its bounds.
  char full[NetTagSize];
  std::memset(full, 'a', sizeof full);
  // Fourteen characters of prefix leave 34 of the 48 for the callsign, more than its field takes;
  // the parser cuts it to 29 and a zero.
  std::memcpy(full, "KELVOGAME.VRN.", 14);
  ASSERT_TRUE(net_parse_tag(full, sizeof full, &t));
  EXPECT_EQ(std::strlen(t.callsign), 29u);

  // A response of three entries: two of the game's server type.
  uint8_t d[2 + 64 * 3] = {0, 2};
  const uint8_t net[4] = {0, 0, 0, 9};
  const uint8_t node[6] = {0, 0, 10, 0, 0, 5};
  for (int i = 0; i < 3; ++i) {
    uint8_t one[66];
    sap_build_response(one, i == 1 ? "KELVOGAME.VRN.B." : "KELVOGAME.VRN.A.", net, node, i == 2);
    // Each built response starts with its own operation word. Only the 64 bytes after it are
    // copied, since a packet has that word once, in front of all its entries.
    std::memcpy(d + 2 + 64 * i, one + 2, 64);
  }
  // This is the low byte of the entry's server type, which becomes 0x0899.
  d[2 + 64 + 1] = 0x99;  // entry 1: another server type
  uint8_t message[UdpDiscoverySize];
  int length = 0, cursor = -1;
  NetAddress sender{};
  std::vector<int> types;
  // The cursor starts at -1 and each call yields one message, passing over foreign server types by
  // itself; hence two rounds for three entries. The messages carry the types of the UDP datagrams,
  // so code behind this point need not know which transport brought them.
  while (sap_unwrap(d, sizeof d, message, &length, &sender, &cursor)) {
    types.push_back(message[0]);
    EXPECT_EQ(sender.kind, NetAddressIpx);
    EXPECT_EQ(sender.node[5], 5);
    EXPECT_EQ(sender.port, IpxSpxSocket);
  }
  EXPECT_EQ(types, (std::vector<int>{PktAnnouncement, PktWithdrawal}));
  const uint8_t query[4] = {0, 3, 8, 0xBE};
  // The cursor belongs to one packet and must be reset for the next. A query yields a single
  // message, so the second call with the same cursor ends the walk.
  cursor = -1;
  EXPECT_EQ(sap_unwrap(query, 4, message, &length, &sender, &cursor), 1);
  EXPECT_EQ(message[0], PktDiscoveryQuery);
  EXPECT_EQ(sap_unwrap(query, 4, message, &length, &sender, &cursor), 0);
}

// An event as discovery reports it: `argument` 0 for a game that is there, 1 for one withdrawn,
// and the time to live in seconds in `extra`.
NetEvent Found(uint32_t ip, const char* callsign, int argument, int ttl) {
  NetEvent e{};
  e.code = NetEventGameFound;
  e.argument = static_cast<uint16_t>(argument);
  NetPlayerInfo info{};
  info.address = Ip(ip, 0);
  std::snprintf(info.callsign, sizeof info.callsign, "%s", callsign);
  info.extra = ttl;
  std::memcpy(e.data, &info, sizeof info);
  return e;
}

TEST(NetPlayerListUpdate, RepeatsRefreshWithdrawalsRemoveAndLinesExpire) {
  // At 1000 counts a second one count is a millisecond, the unit of the expiry times. The clock
  // moves only when the test advances it, so the expiries can be compared exactly.
  InjectClock(1000, 0);
  InitTimer();
  NetList list{};
  NetEvent a = Found(0x0A000001, "Ace", 0, 18);
  EXPECT_EQ(NetUpdatePlayerList(&list, &a), 1);
  ASSERT_EQ(list.count, 1);
  EXPECT_STREQ(list.lines[0].text, "Ace");
  uint32_t first = list.lines[0].expiry;
  AdvanceInjectedCounter(10000);  // 10 s
  EXPECT_EQ(NetUpdatePlayerList(&list, &a), 1);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.lines[0].expiry, first + 10000);
  NetEvent b = Found(0x0A000002, "Bob", 0, 18);
  NetUpdatePlayerList(&list, &b);
  EXPECT_EQ(list.count, 2);
  NetEvent gone = Found(0x0A000002, "Bob", 1, 0);
  EXPECT_EQ(NetUpdatePlayerList(&list, &gone), 1);
  EXPECT_EQ(list.count, 1);
  // The repeat at 10 s renewed Ace's 18 s from that moment, and the clock has stood still since.
  // The line survives at 17 s and goes at exactly 18 s: the limit itself counts as expired.
  EXPECT_EQ(NetListDropExpired(&list, NetNow() + 17000), 0);
  EXPECT_EQ(NetListDropExpired(&list, NetNow() + 18000), 1);
  EXPECT_EQ(list.count, 0);

  // Player entries show callsign, side and readiness.
  NetEvent p = Found(0x0A000003, "Cat", 0, 0);
  p.code = NetEventPlayerEntry;
  reinterpret_cast<NetPlayerInfo*>(p.data)->info = 0x0101;
  NetUpdatePlayerList(&list, &p);
  // The callsign column is 32 wide: three letters and 29 spaces.
  EXPECT_EQ(std::string(list.lines[0].text), std::string("Cat") + std::string(29, ' ') + "  Allied    Ready");
  // Two players behind one address are two lines, each removed on its own.
  NetEvent q = p;
  reinterpret_cast<NetPlayerInfo*>(p.data)->address.port = 4001;
  reinterpret_cast<NetPlayerInfo*>(q.data)->address.port = 4002;
  std::snprintf(reinterpret_cast<NetPlayerInfo*>(q.data)->callsign, 32, "Dog");
  NetListFreeAll(&list);
  NetUpdatePlayerList(&list, &p);
  NetUpdatePlayerList(&list, &q);
  ASSERT_EQ(list.count, 2);
  p.argument = 1;
  NetUpdatePlayerList(&list, &p);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(std::string(list.lines[0].text).substr(0, 3), "Dog");
  ReleaseInjectedClock();
}

// A joiner first hears of the players under the host's stand-in addresses
// (address 0, the slot in the port), then of the host under its real
// address: the host stays one line, takes the real address, and its later
// removal under either address takes the line away.
TEST(NetPlayerListUpdate, APlayerKnownByAStandInAddressIsOneLineWithItsRealAddress) {
  InjectClock(1000, 0);
  InitTimer();
  auto entry = [](uint32_t ip, uint16_t port, const char* callsign) {
    NetEvent e = Found(ip, callsign, 0, 0);
    e.code = NetEventPlayerEntry;
    reinterpret_cast<NetPlayerInfo*>(e.data)->address.port = port;
    return e;
  };
  NetList list{};
  NetEvent hostHidden = entry(0, 1, "Hank"), otherHidden = entry(0, 2, "Jill");
  NetUpdatePlayerList(&list, &hostHidden);
  NetUpdatePlayerList(&list, &otherHidden);
  ASSERT_EQ(list.count, 2);
  NetEvent hostReal = entry(0xC0A85901, 1791, "Hank");
  EXPECT_EQ(NetUpdatePlayerList(&list, &hostReal), 1);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.lines[0].info.address.port, 1791);
  // Seen again under the stand-in: still one line, the real address kept.
  NetUpdatePlayerList(&list, &hostHidden);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.lines[0].info.address.port, 1791);
  // Another call sign under a real address is a player of its own.
  NetEvent stranger = entry(0xC0A85902, 1791, "Kurt");
  NetUpdatePlayerList(&list, &stranger);
  EXPECT_EQ(list.count, 3);
  // The line now holds the real address, so this removal can find it only through the callsign.
  // The lines behind it move up, which makes Jill the first.
  hostHidden.argument = 1;
  EXPECT_EQ(NetUpdatePlayerList(&list, &hostHidden), 1);
  ASSERT_EQ(list.count, 2);
  EXPECT_STREQ(list.lines[0].info.callsign, "Jill");
  // Games are never merged by call sign.
  NetList games{};
  NetEvent a = Found(0, "Hank", 0, 18), b = Found(0x0A000001, "Hank", 0, 18);
  NetUpdatePlayerList(&games, &a);
  NetUpdatePlayerList(&games, &b);
  EXPECT_EQ(games.count, 2);
  NetListFreeAll(&list);
  NetListFreeAll(&games);
  ReleaseInjectedClock();
}

TEST(NetEventQueue, EventsAreCopiedAndDrainedInOrder) {
  // Without an open queue the event is lost. It has the same code as the chat event below, so had
  // it been kept, 500 would come out twice.
  NetQueueEvent(5, 0, "dropped: no queue");
  NetEventQueueOpen();
  char line[8] = "one";
  NetQueueEvent(NetEventChat, 0, nullptr);
  std::vector<uint8_t> big(NetEventDataSize, 'x');
  NetQueueEvent(NetEventLobbyBlob, 3, big.data());
  std::vector<int> codes;
  NetDrainEvents(&codes, [](void* c, const NetEvent* e) {
    static_cast<std::vector<int>*>(c)->push_back(e->code * 100 + e->argument);
    // A handler may queue more while draining.
    if (e->code == NetEventChat) NetQueueEvent(NetEventStart, 0, nullptr);
  });
  // Code times 100 plus argument. The start event queued by the handler comes last, behind the
  // blob that was already waiting, and still within the same drain.
  EXPECT_EQ(codes, (std::vector<int>{500, 1803, 1000}));
  (void)line;
  // The queue is shared by the whole program, and the first step of this test needs it closed.
  NetEventQueueFree();
}

}  // namespace

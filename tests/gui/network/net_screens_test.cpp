// The network screens on the toolkit, headless: the connection screen's
// buttons and CANCEL, the host screen's PLAY checks and QUICK MISSION, the
// join screen's READY toggle, and reviewed pictures of each screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/effect_table.h"
#include "gui/controls/list_box.h"
#include "gui/controls/text_edit.h"
#include "multi/net/net_pkt.h"
#include "gui/network/chat_history.h"
#include "gui/network/net_screen_state.h"
#include "gui/network/net_screens.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "platform/ddraw/surface_ops.h"
#include "platform/win/clock.h"
#include "tests/gui/controls/button_skins.h"

namespace {

using namespace ctltest;

// Opens the connection, host, join and lobby screens on a headless toolkit with generated skins,
// drives them with commands, keys, clicks and queued network events, and reads back window state,
// chat text and pixels. SetUp writes the skins and clears the shared screen state before a test
// opens its screen. OpenWith keeps the root window in Root, where the tests and helpers look up
// controls by id. Tests that feed network events inject the clock and open the event queue before
// the screen, then step time with a local tick.
Colour FrameColours(uint32_t corner, uint32_t edge, uint32_t fill, int cell) {
  return [=](int x, int y) {
    // Only the middle cell gives 1: with a cell of 8, x from 8 to 15 is inside, while 0 to 7 and
    // 16 to 23 are edge columns.
    const bool ex = x / cell != 1, ey = y / cell != 1;
    if (ex && ey) return corner;
    if (ex || ey) return edge;
    return fill;
  };
}

GUIWindow* Root = nullptr;

class NetScreens : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    // Writes a bitmap of three by three cells and its region file. Both take the same cell size,
    // as the regions must fall on the painted cells: 8 gives a 24 x 24 picture.
    auto frame = [&](const std::string& name, uint32_t corner, uint32_t edge, uint32_t fill, int cell) {
      File(name + ".bmp", Bmp(3 * cell, 3 * cell, FrameColours(corner, edge, fill, cell)));
      File(name + ".RGN", Rgn(FrameRegions(cell)));
    };
    frame("HdrConnect", 0x202838, 0x304060, 0x405070, 8);
    frame("HdrHost", 0x382820, 0x604030, 0x705040, 8);
    frame("HdrJoin", 0x203828, 0x306040, 0x407050, 8);
    frame("HdrLobby", 0x282838, 0x404060, 0x505070, 8);
    // Two 14-pixel boxes side by side, NORM and then CHCK. Taking x modulo 14 draws the same rim
    // on both, and only the right one gets the 6 x 6 mark.
    File("CHECKBOX.bmp", Bmp(28, 14, [](int x, int y) {
           const bool rim = (x % 14) < 1 || (x % 14) > 12 || y < 1 || y > 12;
           return rim ? 0xD0D0D0u : (x >= 14 && x % 14 > 3 && x % 14 < 10 && y > 3 && y < 10) ? 0x20C0F0u : 0x101010u;
         }));
    File("CHECKBOX.RGN", Rgn({{"NORM", 0, 0, 14, 14}, {"CHCK", 14, 0, 28, 14}}));
    frame("BkGrndWindow", 0x283848, 0x3A4C60, 0x5A6E80, 8);
    frame("metalpanel", 0x505050, 0x707070, 0x909090, 4);
    frame("textsinglelin", 0x404040, 0x808080, 0xE8E8E0, 3);
    frame("textmultilin", 0x404040, 0x808080, 0xF0F0E8, 3);
    frame("chatinput", 0x303030, 0x606060, 0xD8E0D8, 3);
    frame("chatoutput1", 0x303030, 0x606060, 0x182818, 3);
    frame("TEXTBUTTON", 0x606060, 0xE0E0E0, 0xC8C8C8, 8);
    frame("listbox", 0x404040, 0x808080, 0xE8ECEE, 4);
    frame("listbutton", 0x404040, 0x808080, 0xE8ECEE, 4);
    // These are globals, so hosting, ready or a mission kind set by one test would otherwise reach
    // the next.
    MpScreenState = {};
    NetScreenSlots = {};
  }
  void OpenWith(int (*show)(GUIWindow*)) {
    Open([show](GUIWindow* root) {
      Root = root;
      show(root);
    });
    Frame();
    Frame();
  }
  // The screen compared with its reviewed picture (800 x 600 halved).
  void Picture(const std::string& name) {
    // Parks the pointer in the last pixel of the screen, so the picture does not depend on where a
    // test last clicked.
    MouseX = 799, MouseY = 599;
    Frame();
    Frame();
    const std::vector<uint8_t> full = dd::SurfaceRGB(FrontEndDisplay.primary);
    std::vector<uint8_t> rgb;
    // Takes every second pixel of every second row without averaging, so 800 x 600 becomes 400 x
    // 300.
    for (int y = 0; y < 600; y += 2)
      for (int x = 0; x < 800; x += 2)
        for (int c = 0; c < 3; ++c) rgb.push_back(full[(size_t(y) * 800 + x) * 3 + c]);
    const std::string file = "gui/network/" + name + ".png";
    // With this variable set, the halved screen is also written as a PNG into the directory it
    // names; the comparison below still runs against the stored picture.
    if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES")) {
      dd::SurfaceDesc d{};
      d.flags = dd::DescCaps | dd::DescWidth | dd::DescHeight;
      d.caps = dd::CapsSystemMemory;
      d.width = 400;
      d.height = 300;
      dd::Surface* half = nullptr;
      ASSERT_EQ(FrontEndDisplay.display->CreateSurface(d, &half), dd::ResultOk);
      // Samples the same pixels as the loop above, at (2x, 2y), so the written picture matches
      // what is compared.
      for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) dd::WritePixel(half, x, y, dd::ReadPixel(FrontEndDisplay.primary, 2 * x, 2 * y));
      dd::WriteSurfacePng(half, std::string(out) + "/" + name + ".png");
      half->Release();
    }
    int w = 0, h = 0;
    const std::vector<uint8_t> ref = ReferencePictureRgb(file, &w, &h);
    ASSERT_EQ(w, 400) << "no reference picture at " << ReferencePicturePath(file);
    ASSERT_EQ(h, 300);
    // Up to 100 of the 120,000 pixels may differ before the picture fails.
    EXPECT_LE(DifferingPixels(rgb, ref, 8), 100);
  }
  // A button's command as the button reports it, and the frame after it.
  static void Command(int32_t id) {
    GUIWindow* button = GUIFindWindow(Root, id);
    // A failed ASSERT returns from this helper only; the test that called it carries on.
    ASSERT_NE(button, nullptr) << id;
    // Goes straight to the parent, so the button's own mouse handling takes no part in these
    // tests.
    GUISendMessage(button->parent, GUIMSG_COMMAND, uintptr_t(id), 0);
    Frame();
  }
  static std::string ChatText() {
    // Without a chat window or its output the result is an empty string, so a search for a line
    // fails as an expectation instead of crashing.
    GUIWindow* chat = ChatWindowCurrent();
    GUIWindow* out = chat ? GUIFindWindow(chat, ChatOutputId) : nullptr;
    return out && out->text ? out->text : "";
  }
  static std::string SummaryText() {
    GUIWindow* s = GUIFindWindow(Root, SummaryEditId);
    return s && s->text ? s->text : "";
  }
};

TEST_F(NetScreens, ConnectionScreenOffersTheTransportsAndCancels) {
  OpenWith(ShowConnectionScreen);
  for (int id : {ConnectLanId, ConnectInternetId, ConnectCancelId}) ASSERT_NE(GUIFindWindow(Root, id), nullptr) << id;
  gdi::Rect lan{}, cancel{};
  GUIGetWindowRect(GUIFindWindow(Root, ConnectLanId), &lan);
  GUIGetWindowRect(GUIFindWindow(Root, ConnectCancelId), &cancel);
  // CANCEL sits two button heights below the LAN button, which leaves room for exactly the
  // INTERNET button between them.
  EXPECT_EQ(cancel.top - lan.top, 2 * GUIButtonHeight());  // stacked without gaps
  EXPECT_EQ(lan.right - lan.left, 260);
  Picture("connection");
  // SetUp leaves this at 0, so it is set by hand to make the 0 after Escape a real change.
  MpScreenState.networkGame = 1;
  // Both windows are looked up while the screen is open, because GUIIsLive needs their old
  // pointers once it has closed.
  GUIWindow* button = GUIFindWindow(Root, ConnectLanId);
  GUIWindow* header = GUIFindWindow(Root, NetHeaderId);
  Key(1);  // Escape is CANCEL
  Frame();
  EXPECT_EQ(MpScreenState.networkGame, 0);
  EXPECT_FALSE(GUIIsLive(button));
  EXPECT_FALSE(GUIIsLive(header));
}

TEST_F(NetScreens, HostScreenChecksBeforePlay) {
  OpenWith(ShowHostScreen);
  EXPECT_EQ(MpScreenState.hosting, 1);
  // The host counts as ready from the start; on the join screen the same flag has to be switched
  // on with READY.
  EXPECT_EQ(MpScreenState.ready, 1);
  for (int id : {TitleEditId, SideListId, HostQuickId, HostLoadId, HostRejectId, ScreenPlayId, ScreenCancelId,
                 PlayersListId, SummaryEditId})
    EXPECT_NE(GUIFindWindow(Root, id), nullptr) << id;
  EXPECT_NE(ChatText().find("HOST INFO: Select Side, Quick Mission or Load Mission, and Press Play."), std::string::npos);
  EXPECT_EQ(SummaryText(), "No Mission Selected");
  // PLAY without a mission.
  Command(ScreenPlayId);
  EXPECT_NE(ChatText().find("HOST INFO: Select Quick Mission or Load Mission."), std::string::npos);
  EXPECT_EQ(Effects.back(), CHAT_ERROR);
  // QUICK MISSION, then PLAY with a player who is not ready.
  Command(HostQuickId);
  EXPECT_EQ(MpScreenState.missionKind, MpQuickMissionKind);
  EXPECT_EQ(SummaryText(), "Quick Mission.");
  // The player list is edited in place, so this test needs no network events and no clock.
  NetList* players = NetScreenPlayers();
  players->count = 2;
  players->lines[0] = {};
  std::snprintf(players->lines[0].info.callsign, 32, "Hank");
  players->lines[0].info.info = MpInfoWord(0, 1);
  players->lines[1] = {};
  std::snprintf(players->lines[1].info.callsign, 32, "Jill");
  // Jill's word is 0x200, side 1 and not ready, while Hank's is 0x101; only she may be named in
  // the chat.
  players->lines[1].info.info = MpInfoWord(1, 0);
  Command(ScreenPlayId);
  EXPECT_NE(ChatText().find("HOST INFO: Player Not Ready => Jill"), std::string::npos);
  EXPECT_EQ(ChatText().find("Hank\n"), std::string::npos);
  // Five Allied players, all ready: the side check refuses the quick mission.
  players->count = 5;
  for (int i = 0; i < 5; ++i) {
    players->lines[i] = {};
    std::snprintf(players->lines[i].info.callsign, 32, "P%d", i);
    players->lines[i].info.info = MpInfoWord(0, 1);
  }
  EXPECT_EQ(HostCheckSides(), 0);
  // Only the count is lowered, so the fifth line stays in the array and must be ignored. Four on
  // one side pass where five did not.
  players->count = 4;
  EXPECT_EQ(HostCheckSides(), 1);
  // Empties the list so that the made-up players do not appear in the picture.
  players->count = 0;
  Picture("host");
}

// A player clicked in the host's list stays picked while the list is
// filled anew on every change of a player (their own line included, and
// lines going before theirs), so REJECT PLAYER still reads them after any
// time; a pick whose player left is dropped.
TEST_F(NetScreens, TheHostsPickOfAPlayerOutlastsTheListsRefills) {
  InjectClock(1000, 1000000);
  InitTimer();
  NetEventQueueOpen();
  OpenWith(ShowHostScreen);
  // An argument of 0 adds a player, or updates the one already listed; 1 removes them.
  auto player = [](const char* name, uint32_t ip, int argument, int ready) {
    NetPlayerInfo p{};
    p.address = NetAddressFromIp(ip, 1791);
    std::snprintf(p.callsign, sizeof p.callsign, "%s", name);
    p.info = MpInfoWord(0, ready);
    // The event takes a full data block, so the smaller record is copied into a zeroed one;
    // passing the record itself would let the queue read past its end.
    uint8_t data[NetEventDataSize] = {};
    std::memcpy(data, &p, sizeof p);
    ASSERT_EQ(NetQueueEvent(NetEventPlayerAddedRemoved, argument, data), 1);
  };
  auto tick = [] {
    Now += 260;
    Frame();
  };
  // Each address is a base plus the name's first letter, so later events can rebuild it and reach
  // the same player.
  for (const char* name : {"Ada", "Bert", "Cleo"}) player(name, 0x0A000001 + uint32_t(name[0]), 0, 0);
  tick();
  GUIWindow* list = GUIFindWindow(Root, PlayersListId);
  ASSERT_EQ(GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0), 3);
  const GUIListBoxState* s = GUIListBoxStateOf(list);
  // Bert's line, clicked through the mouse.
  const int x = list->rect.left + s->innerRect.left + 20, y = list->rect.top + s->innerRect.top + s->rowHeight * 3 / 2;
  MouseX = x, MouseY = y;
  PushMouse(1, x, y);
  Frame();
  PushMouse(2, x, y);
  Frame();
  ASSERT_EQ(GUISendMessage(list, GUIMSG_GETSEL, 0, 0), 1);
  // Bert gets ready, then Ada leaves: Bert's line is the first now.
  player("Bert", 0x0A000001 + 'B', 0, 1);
  tick();
  // The update refilled the list, yet neither the order nor the pick has changed.
  EXPECT_EQ(GUISendMessage(list, GUIMSG_GETSEL, 0, 0), 1);
  for (int i = 0; i < 8; ++i) tick();  // two seconds on
  player("Ada", 0x0A000001 + 'A', 1, 0);
  tick();
  ASSERT_EQ(GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0), 2);
  // The pick follows the player, not the row: with Ada gone, Bert has moved from 1 to 0, and a
  // kept index of 1 would now mean Cleo.
  EXPECT_EQ(GUISendMessage(list, GUIMSG_GETSEL, 0, 0), 0);
  // The state is fetched again and checked apart from the message's answer, since the answer could
  // be right while the highlight is on another row.
  EXPECT_EQ(GUIListBoxStateOf(list)->selected, 0) << "the pick is drawn on Bert's line";
  // Bert leaves: nothing is picked, and REJECT PLAYER refuses nobody.
  player("Bert", 0x0A000001 + 'B', 1, 0);
  tick();
  // Cleo moves up into row 0 but must not inherit the pick, or a rejection meant for Bert would
  // hit her.
  EXPECT_EQ(GUISendMessage(list, GUIMSG_GETSEL, 0, 0), -1);
  NetEventQueueFree();
}

TEST_F(NetScreens, JoinScreenTogglesReadyAndItsSideList) {
  OpenWith(ShowJoinScreen);
  EXPECT_EQ(MpScreenState.hosting, 0);
  EXPECT_EQ(GUIFindWindow(Root, HostQuickId), nullptr);
  EXPECT_NE(ChatText().find("JOIN INFO: Select Side and Press Ready."), std::string::npos);
  GUIWindow* side = GUIFindWindow(Root, SideListId);
  GUIWindow* ready = GUIFindWindow(Root, ScreenPlayId);
  ASSERT_NE(side, nullptr);
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(side->state & GUISTATE_DISABLED, 0u);
  // Sent without the frame that Command would run, so the flag and the side list must change while
  // the message is handled.
  GUISendMessage(ready->parent, GUIMSG_COMMAND, ScreenPlayId, 0);
  EXPECT_EQ(MpScreenState.ready, 1);
  // The side is locked while the joiner is ready; pressing the button again unlocks it.
  EXPECT_NE(side->state & GUISTATE_DISABLED, 0u);
  Picture("join");
  GUISendMessage(ready->parent, GUIMSG_COMMAND, ScreenPlayId, 0);
  EXPECT_EQ(MpScreenState.ready, 0);
  EXPECT_EQ(side->state & GUISTATE_DISABLED, 0u);
}

// A game found by the discovery is listed and selected; when its
// advertisement's lifetime runs out it goes, with its players and info.
TEST_F(NetScreens, LobbyListsAGameUntilItsLifetimeRunsOut) {
  InjectClock(1000, 1000000);
  InitTimer();
  NetEventQueueOpen();
  // Set before the screen opens, and with a space in it, so the callsign check at the end has
  // something to convert.
  std::snprintf(Settings.CallSign, sizeof Settings.CallSign, "Big Ace");
  OpenWith(ShowLobbyScreen);
  for (int id : {LobbyGamesId, LobbyPlayersId, LobbyInfoId, LobbyCallsignId, LobbyDirectQueryId, LobbyAddressId,
                 LobbyJoinId, LobbyHostId, ScreenCancelId})
    EXPECT_NE(GUIFindWindow(Root, id), nullptr) << id;
  NetPlayerInfo game{};
  game.address = NetAddressFromIp(0x0A000005, 1791);
  std::snprintf(game.callsign, sizeof game.callsign, "Hank");
  game.extra = 1;  // seconds to live
  uint8_t data[NetEventDataSize] = {};  // events carry whole data blocks
  std::memcpy(data, &game, sizeof game);
  ASSERT_EQ(NetQueueEvent(NetEventGameFound, 0, data), 1);
  auto tick = [] {
    Now += 260;
    Frame();
  };
  tick();
  GUIWindow* games = GUIFindWindow(Root, LobbyGamesId);
  ASSERT_EQ(GUISendMessage(games, GUIMSG_GETCOUNT, 0, 0), 1);
  // Nothing was clicked: the first game found is selected by itself.
  EXPECT_EQ(GUISendMessage(games, GUIMSG_GETSEL, 0, 0), 0);
  NetSessionDescription d{};
  // Copies the 9 letters without a terminator; the zeroed record supplies it. The text below
  // relies on the same.
  std::memcpy(d.title, "Dawn Raid", 9);
  std::memcpy(d.text, "Escort", 6);
  // The block still holds the game's record and is cleared, so none of it trails behind the
  // description.
  std::memset(data, 0, sizeof data);
  std::memcpy(data, &d, sizeof d);
  ASSERT_EQ(NetQueueEvent(NetEventSessionDescription, 0, data), 1);
  tick();
  GUIWindow* info = GUIFindWindow(Root, LobbyInfoId);
  EXPECT_EQ(std::string(info->text), "Game Title: Dawn Raid\n Mission:\n Escort\n");
  EXPECT_STREQ(LobbyLastTitle(), "Dawn Raid");
  Picture("lobby");
  // The lifetime of one second runs on the injected counter: after 600 the game is still listed,
  // after 1200 it is gone.
  AdvanceInjectedCounter(600);
  tick();
  EXPECT_EQ(GUISendMessage(games, GUIMSG_GETCOUNT, 0, 0), 1);  // still within its second
  AdvanceInjectedCounter(600);
  tick();
  EXPECT_EQ(GUISendMessage(games, GUIMSG_GETCOUNT, 0, 0), 0);
  // With no game left the info box holds a single space, not an empty string.
  EXPECT_EQ(std::string(info->text), " ");
  // The callsign is stored with underscores for spaces.
  ASSERT_EQ(LobbyCheckCallsign(), 1);
  EXPECT_STREQ(Settings.CallSign, "Big_Ace");
  NetEventQueueFree();
}

}  // namespace

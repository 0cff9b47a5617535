// The connection screen and the host and join screens.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/timer.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "gui/controls/dialogs.h"
#include "gui/controls/drop_list.h"
#include "gui/controls/hotspot_button.h"
#include "gui/controls/label_panel.h"
#include "gui/controls/list_box.h"
#include "gui/controls/list_items.h"
#include "gui/controls/text_edit.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "multi/net/net_pkt.h"
#include "gui/network/lobby_session.h"
#include "gui/network/net_screen_state.h"
#include "gui/network/net_screens.h"

// Starts out empty, so the code here tests an entry before calling it. InstallNetScreens fills
// openLobby.
NetScreenSlotsRecord NetScreenSlots = {};

namespace {

// Commands that destroy their own screen run from a posted message, once
// the control that reported them has finished with its own message.
constexpr uint32_t DeferredCommand = 0x5001;
// The deferred command of a lost host (no control has this id).
constexpr int32_t LostHostCommand = -2;

// Shared by the connection screen and the host and join screens. One must be closed before the
// other is built, or the pointer to the first header is overwritten and nothing here can destroy
// that window any more.
GUIWindow* Header = nullptr;
GUIWindow* Panel = nullptr;       // the connection screen's
GUIWindow* Background = nullptr;  // the host or join screen's
GUIWindow* Chat = nullptr;
// The kept player lines behind the players list box. Each row carries the index of its line in
// data1, so the rows must be refilled whenever lines are added, removed or moved.
NetList Players{};

// Slot 0 of the window holds the procedure that was replaced, and PassOn reads it from there.
// Chaining a second procedure on the same window would overwrite it.
void Chain(GUIWindow* w, GUIWindowProc proc) {
  GUIWindowProc old = GUISetWindowProc(w, proc);
  GUISetUserSlot(w, 0, reinterpret_cast<uintptr_t>(old));
}

int32_t PassOn(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  // A handler may have closed the screen (the briefing opens from a blob).
  if (!GUIIsLive(w)) return 1;
  auto old = reinterpret_cast<GUIWindowProc>(w->userSlots[0]);
  return old ? old(w, msg, a, b) : w->HandleMessage(msg, a, b);
}

GUIWindow* MakeHeader(GUIWindow* root, const char* skin) {
  return GUICreateWindow(root, {0, 0, 800, 40}, GUISkinProc, NetHeaderId, 0, skin, 1);
}

GUIWindow* Button(GUIWindow* parent, const gdi::Rect& r, const char* text, int32_t id, int32_t accelerator) {
  GUIWindow* b = GUICreateButton(r, text, parent, id, GUIButtonProc, 0);
  if (b && accelerator) b->accelKey = GUIFoldKeypad(accelerator);
  return b;
}

void Label(GUIWindow* parent, int32_t x, int32_t y, int32_t w, const char* text) {
  gdi::Rect r{x, y, x + w, 0};
  GUICreateLabel(parent, &r, text, 0, GUISTYLE_LEFT, 1);
}

// Does nothing when no host or join screen is open, so it can stay installed as a hook while the
// briefing runs.
void SetSummary(const char* text) {
  if (GUIWindow* s = GUIIsLive(Background) ? GUIFindWindow(Background, SummaryEditId) : nullptr) {
    s->SetText(text && text[0] ? text : " ");
    GUITextEditSetTopLine(s, 0);
    if (NetScreenSlots.textShown) NetScreenSlots.textShown("Summary", text && text[0] ? text : " ");
  }
}

// The screen's chat window, or the current one once the screen gave way to
// the briefing (which drains the network events with these handlers).
void ChatLine(const char* text, int sound) { ChatWindowAddLine(GUIIsLive(Chat) ? Chat : nullptr, text, sound); }

// The player last picked in the players list: the list is filled anew on
// every change of a player, and the pick is found again in it.
struct PlayerPick {
  bool has;
  NetPlayerInfo info;
};
// Holds a copy of the player's info instead of a line index, because indexes shift when a player
// leaves.
PlayerPick Pick{};
bool Refilling = false;  // the list's own notices while it is refilled are not picks

void RememberPick(GUIWindow* list, int32_t row) {
  GUIItemList* items = GUIListItemsOf(list);
  // The old pick is dropped first, so a row of -1 or one that is out of range leaves nothing
  // picked.
  Pick.has = false;
  if (!items || row < 0 || row >= items->count) return;
  const int line = int(items->items[size_t(row)]->data1);
  if (line < 0 || line >= Players.count) return;
  Pick.has = true;
  Pick.info = Players.lines[line].info;
}

// The players list box refilled from the kept lines.
void RefreshPlayers() {
  GUIWindow* list = GUIIsLive(Background) ? GUIFindWindow(Background, PlayersListId) : nullptr;
  if (!list) return;
  Refilling = true;
  // Deletes from the top until the box is empty, and gives up if a deletion is refused so that the
  // loop ends.
  while (GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0) > 0)
    if (!GUISendMessage(list, GUIMSG_DELETEITEM, 0, 0)) break;
  Refilling = false;
  if (!GUIIsLive(list)) return;
  std::string shown;
  for (int i = 0; i < Players.count; ++i) {
    GUIListItem item{};
    char line[128];
    int side = MpInfoSide(Players.lines[i].info.info);
    // A ready enemy player with the callsign RED1 shows as "RED1  AXIS  READY"; a side other than
    // 1 shows as ALLIED.
    std::snprintf(line, sizeof line, "%s  %s  %s", Players.lines[i].info.callsign, side == 1 ? "AXIS" : "ALLIED",
                  MpInfoReady(Players.lines[i].info.info) ? "READY" : "-");
    GUIListSetText(&item, line);
    // The row remembers its line, so RememberPick and the search below need not assume that rows
    // and lines have the same order.
    item.data1 = i;
    GUISendMessage(list, GUIMSG_ADDITEM, reinterpret_cast<uintptr_t>(&item), 0);
    shown += (i ? " | " : "") + std::string(line);
  }
  if (NetScreenSlots.textShown) NetScreenSlots.textShown("Players", shown.c_str());
  // Without a notice of its own: the screen reads the selection on REJECT
  // PLAYER, and a notice here would send this player's info again.
  GUIListBoxState* state = GUIListBoxStateOf(list);
  GUIItemList* items = GUIListItemsOf(list);
  if (!state || !items) return;
  for (int32_t row = 0; Pick.has && row < items->count; ++row) {
    const int line = int(items->items[size_t(row)]->data1);
    const NetPlayerInfo& p = Players.lines[line].info;
    // The same line (address and port), or the same call sign where the
    // line learnt its real address since.
    if ((net_address_equal(&p.address, &Pick.info.address) && p.address.port == Pick.info.address.port) ||
        std::strcmp(p.callsign, Pick.info.callsign) == 0) {
      // The selection is held both in the box's state and in its item list, and the two must
      // agree. Setting them directly sends no notice, so the box has to be redrawn by hand.
      state->selected = items->listSelected = row;
      list->Invalidate(nullptr);
      return;
    }
  }
  // The picked player is gone. Forgetting the pick keeps a later player with the same callsign
  // from being selected by itself.
  Pick.has = false;
  state->selected = items->listSelected = -1;
}

// A joiner hears of the host and the other players from the host, never of
// itself: its players list keeps a line of its own, under its callsign with
// its side and ready flag as this screen holds them (any line of that
// callsign the host's relays made gives way to it).
void KeepOwnLine() {
  // Runs only for a joiner that has a host slot; a host gets no line of its own from here.
  if (MpScreenState.hosting || NetSession.hosting || NetSession.hostSlot < 0) return;
  NetPlayerInfo own{};
  std::snprintf(own.callsign, sizeof own.callsign, "%.30s", NetSession.ownCallsign);
  if (!own.callsign[0]) return;
  // The index stays put after a removal because the next line has moved into its place. With three
  // lines and a match at index 1, one line moves down, the count becomes 2 and index 1 is looked
  // at again.
  for (int i = 0; i < Players.count;) {
    if (std::strncmp(Players.lines[i].info.callsign, own.callsign, sizeof own.callsign) != 0) {
      ++i;
      continue;
    }
    std::memmove(&Players.lines[i], &Players.lines[i + 1], sizeof(NetListLine) * static_cast<size_t>(Players.count - i - 1));
    --Players.count;
  }
  own.address = net_first_own_address();
  own.info = MpInfoWord(MpScreenState.side, MpScreenState.ready);
  // The own line goes in as a made-up player entry event, so it takes the same path as lines that
  // come from the network.
  NetEvent line{};
  line.code = NetEventPlayerEntry;
  line.argument = 0;
  std::memcpy(line.data, &own, sizeof own);
  NetUpdatePlayerList(&Players, &line);
}

// The host screen opened again in a running session (after the briefing)
// lists the players already in it: the net core tells of each only as it
// joins.
void ListPlayersInGame() {
  for (int slot = 0; slot < NetMaxPlayers; ++slot) {
    NetPlayer* p = net_player(slot);
    // Empty and unconnected slots are passed over, and so is this machine's own slot. The others
    // are fed to the list as player entry events, as if they had just been reported.
    if (!p || !p->connected || slot == NetSession.ownSlot) continue;
    NetEvent line{};
    line.code = NetEventPlayerEntry;
    NetPlayerInfo info;
    net_player_info(p, &info);
    std::memcpy(line.data, &info, sizeof info);
    NetUpdatePlayerList(&Players, &line);
  }
}

// Called by InstallNetScreens and again whenever BuildScreen succeeds. SetSummary and ChatLine
// look for a live window themselves, so these hooks may also run when no host or join screen is
// open.
void InstallScreenHooks() {
  MpScreenHooks.showSummary = SetSummary;
  MpScreenHooks.chatLine = ChatLine;
  MpScreenHooks.errorBox = NetErrorBox;
  MpScreenHooks.busyCursor = [] { GUISetCursor(2); };
}

// Clearing the pointers lets the checks elsewhere see that the screen is gone. Calling it with
// nothing open does no harm, as null and dead windows are skipped.
void DestroyScreen() {
  GUIDestroyWindowIfAny(Header);
  GUIDestroyWindowIfAny(Background);
  GUIDestroyWindowIfAny(Chat);
  Header = Background = Chat = nullptr;
}

void SendInfo() { net_set_player_info(MpInfoWord(MpScreenState.side, MpScreenState.ready)); }

// The layout both screens share; `host` adds the host's buttons.
int BuildScreen(GUIWindow* root, bool host) {
  // Lines left from an earlier screen are dropped first; a host that reopens the screen in a
  // running session gets its players back from ListPlayersInGame further down.
  NetListFreeAll(&Players);
  Header = MakeHeader(root, host ? "HdrHost.bmp" : "HdrJoin.bmp");
  Background = GUICreateWindow(root, {110, 50, 690, 470}, GUISkinProc, 0, 2, "bkgrndwindow.BMP", 1);
  if (!Header || !Background) return 0;
  Chain(Background, host ? HostScreenProc : JoinScreenProc);
  GUIWindow* bg = Background;
  GUICreatePanel(bg, {10, 10, 570, 50}, "metalpanel.bmp", 0, 0);
  Label(bg, 20, 22, 110, "GAME TITLE");
  GUIWindow* title = GUICreateTextEdit(bg, {130, 18, 560, 40}, "textsinglelin.bmp", TitleEditId,
                                       GUIEDIT_ONELINE | (host ? 0u : 0x30000u));
  if (title) {
    GUISendMessage(title, GUIMSG_SETLIMIT, 54, 0);
    title->SetText(host ? Settings.GameTitle : MpScreenState.missionName[0] ? "" : Settings.GameTitle);
  }
  Label(bg, 20, 60, 150, "selected side");
  GUIWindow* side = GUICreateDropList(bg, {20, 78, 170, 100}, SideListId, 0);
  if (side) {
    // The order matters: the row number is used directly as MpScreenState.side, where 0 is allied
    // and 1 is axis.
    for (const char* s : {"ALLIED (Friend)", "AXIS (Enemy)"}) {
      GUIListItem item{};
      GUIListSetText(&item, s);
      GUISendMessage(side, GUIMSG_ADDITEM, reinterpret_cast<uintptr_t>(&item), 0);
    }
    GUISendMessage(side, GUIMSG_SETSEL, static_cast<uintptr_t>(MpScreenState.side), 0);
  }
  // The host's buttons are stacked with gaps of 4. With a button height of 24 they span 110 to
  // 134, 138 to 162 and 166 to 190, while the bottom row ends at 380 whatever the height.
  const int32_t bh = GUIButtonHeight();
  if (host) {
    Button(bg, {20, 110, 170, 110 + bh}, "QUICK MISSION", HostQuickId, 0);
    Button(bg, {20, 114 + bh, 170, 114 + 2 * bh}, "LOAD MISSION", HostLoadId, 0);
    Button(bg, {20, 118 + 2 * bh, 170, 118 + 3 * bh}, "REJECT PLAYER", HostRejectId, 0);
    Button(bg, {20, 380 - bh, 93, 380}, "PLAY", ScreenPlayId, 0);
  } else {
    Button(bg, {20, 380 - bh, 93, 380}, "READY", ScreenPlayId, 0);
  }
  Button(bg, {97, 380 - bh, 170, 380}, "CANCEL", ScreenCancelId, 1);
  Label(bg, 190, 60, 150, "players");
  GUICreateListBox(bg, {190, 78, 560, 78 + 8 * 16}, PlayersListId, 0);
  // A fresh screen starts with no player picked, so the refill below cannot select someone from
  // the screen before.
  Pick = PlayerPick{};
  Label(bg, 190, 220, 150, "mission summary");
  GUIWindow* summary = GUICreateTextEdit(bg, {190, 238, 560, 238 + 4 * 16 + 8}, "textmultilin.BMP", SummaryEditId,
                                         GUIEDIT_READONLY);
  (void)summary;
  Chat = ChatWindowCreate(root, {110, 470, 690, 590}, 0);
  // Network events are taken only on this timer while the screen is open, so stopping it also
  // stops chat, player changes and mission news.
  GUISetTimer(Background, 250);
  if (host && NetSession.hosting) {
    ListPlayersInGame();
    RefreshPlayers();
  }
  InstallScreenHooks();
  GUISetCursor(1);
  return 1;
}

// Leaves the setting alone when the screen or its title edit is gone. A title too long for the
// setting is cut.
void CopyTitle() {
  GUIWindow* title = GUIIsLive(Background) ? GUIFindWindow(Background, TitleEditId) : nullptr;
  if (title && title->text) std::snprintf(Settings.GameTitle, sizeof Settings.GameTitle, "%s", title->text);
}

// Events that the host and the joiner treat alike. Both screens' handlers come here for the codes
// they do not handle themselves, and codes unknown here as well are ignored.
void ApplyCommonEvent(const NetEvent* e) {
  switch (e->code) {
    case NetEventChat: ChatLine(reinterpret_cast<const char*>(e->data), MpChatBeep); break;
    case NetEventErrorText: NetErrorBox(reinterpret_cast<const char*>(e->data)); break;
    case NetEventStart:
      if (NetScreenSlots.networkStart) NetScreenSlots.networkStart();
      break;
    case NetEventLobbyBlob: MpLobbyOnBlob(e); break;
    case NetEventGameSettings: {
      // The payload is copied into 15 words before use. MpFillGameSettings fills an array of the
      // same size in InstallNetScreens, and the two must stay in step.
      int32_t words[15];
      std::memcpy(words, e->data, sizeof words);
      MpApplyGameSettings(words);
      break;
    }
    default: break;
  }
}

}  // namespace

NetList* NetScreenPlayers() { return &Players; }

void CloseHostJoinScreen() { DestroyScreen(); }

// Returns 1 only if a live window was destroyed. The null test and the live test let callers pass
// a pointer whose window has already gone.
int GUIDestroyWindowIfAny(GUIWindow* window) {
  if (!window || !GUIIsLive(window)) return 0;
  window->Destroy(1);
  return 1;
}

// ---- Connection screen -------------------------------------------------------

int ShowConnectionScreen(GUIWindow* parent) {
  const int32_t b = GUIButtonHeight();
  Header = MakeHeader(parent, "HdrConnect.bmp");
  gdi::Rect screen{};
  GUIGetClientRect(parent, &screen);
  // Three touching buttons with a margin of 20 above and below. With a button height of 24 the
  // panel is 112 high, and in an 800 by 600 client area its corner lands at 250, 244.
  const int32_t w = 300, h = 3 * b + 40;
  const int32_t x = (screen.right - screen.left - w) / 2, y = (screen.bottom - screen.top - h) / 2;
  Panel = GUICreateWindow(parent, {x, y, x + w, y + h}, GUISkinProc, 0, 2, "BkGrndWindow.BMP", 1);
  if (!Header || !Panel) return 0;
  Button(Panel, {20, 20, 280, 20 + b}, "LOCAL NETWORK", ConnectLanId, 0);
  Button(Panel, {20, 20 + b, 280, 20 + 2 * b}, "INTERNET", ConnectInternetId, 0);
  Button(Panel, {20, 20 + 2 * b, 280, 20 + 3 * b}, "CANCEL", ConnectCancelId, 1);
  Chain(Panel, ConnectionScreenProc);
  GUISetCursor(1);
  return 1;
}

// Leaves the busy cursor on; the next screen puts the normal one back once it is built.
void CloseConnectionScreen() {
  GUISetCursor(2);
  GUIDestroyWindowIfAny(Header);
  GUIDestroyWindowIfAny(Panel);
  Header = Panel = nullptr;
}

// A button press only posts DeferredCommand to the panel. When that arrives, the panel is
// destroyed and the choice carried out, so this path returns without PassOn.
int32_t ConnectionScreenProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(panel)) return 0;
  if (msg == GUIMSG_COMMAND) {
    const int32_t id = static_cast<int32_t>(a);
    if (id == ConnectLanId || id == ConnectInternetId || id == ConnectCancelId) {
      GUIPostMessage(panel, DeferredCommand, a, 0, 0);
      return 1;
    }
  }
  if (msg == DeferredCommand) {
    const int32_t id = static_cast<int32_t>(a);
    {
      // Must be read before CloseConnectionScreen destroys the panel, since the lobby is opened on
      // this window.
      GUIWindow* root = panel->parent;
      CloseConnectionScreen();
      if (id == ConnectCancelId) {
        NetStopConnection();
        GUIRequestClose();
        MpScreenState.networkGame = 0;
        NetworkGame = 0;
        return 1;
      }
      if (id == ConnectLanId) NetStartLan(0);
      else NetStartInternet(0);
      // Both flags are set before the lobby opens, so code that runs while it is being built
      // already sees a network game.
      MpScreenState.networkGame = 1;
      NetworkGame = 1;
      if (NetScreenSlots.openLobby) NetScreenSlots.openLobby(root);
      return 1;
    }
  }
  return PassOn(panel, msg, a, b);
}

// ---- Host screen ---------------------------------------------------------------

int ShowHostScreen(GUIWindow* root) {
  // Set before the screen is built, because KeepOwnLine tells host from joiner by this flag. The
  // greeting has to wait until after BuildScreen, which makes the chat window.
  MpScreenState.hosting = 1;
  if (!BuildScreen(root, true)) return 0;
  ChatLine("HOST INFO: Select Side, Quick Mission or Load Mission, and Press Play.", MpChatBeep);
  // Each opening of the screen forgets the earlier mission, also after a briefing, so PLAY refuses
  // until the host chooses again.
  MpScreenState.missionKind = MpNoMission;
  SetSummary("No Mission Selected");
  MpScreenState.ready = 1;
  return 1;
}

// Counts the kept lines by side, and a side other than 1 counts as allied. Six lines with five
// allied and one axis pass the first test but fail the second, as 5 is more than 4. Only the first
// error that applies is shown.
int HostCheckSides() {
  int allied = 0, axis = 0;
  for (int i = 0; i < Players.count; ++i) (MpInfoSide(Players.lines[i].info.info) == 1 ? axis : allied)++;
  const char* error = Players.count > 8 ? "Too many players."
                      : allied > 4      ? "Too many Allied players."
                      : axis > 4        ? "Too many Axis players."
                                        : nullptr;
  if (!error) return 1;
  NetErrorBox(error);
  return 0;
}

// After the game is closed, the machine goes back to browsing for sessions with the current
// session parameters.
void HostLeaveGame() {
  host_close_game();
  net_browse_start(NetCurrentSessionParams());
}

void HostScreenOnNetEvent(void*, const NetEvent* e) {
  switch (e->code) {
    case NetEventJoined: case NetEventLost: case NetEventPlayerAddedRemoved: case NetEventPlayerEntry:
    case NetEventInfoChanged:
      // The list box is refilled only if the kept lines changed, since a refill deletes and adds
      // all its rows.
      if (NetUpdatePlayerList(&Players, e)) RefreshPlayers();
      // A player whose connection went has left the briefing too.
      if (e->code != NetEventJoined && e->code != NetEventInfoChanged) HostDropGonePlayers();
      break;
    case NetEventRefused: NetErrorBox(NetRefusalText(e->argument)); break;
    default: ApplyCommonEvent(e); break;
  }
}

// The timer drains network events, selection and edit notices update the shared state, and button
// presses are posted back as DeferredCommand. Messages not finished here go on to the skin
// procedure through PassOn.
int32_t HostScreenProc(GUIWindow* bg, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(bg)) return 0;
  switch (msg) {
    case GUIMSG_TIMER:
      if (GUIIsBusyCursor()) GUISetCursor(1);
      NetDrainEvents(bg, HostScreenOnNetEvent);
      // An event handler may have closed the screen, so the window is tested again before the
      // title is touched.
      if (GUIIsLive(bg) && MpScreenState.titlePending && TimerMilliseconds() >= MpScreenState.titleDeadline) {
        CopyTitle();
        MpScreenState.titlePending = 0;
      }
      break;
    case GUIMSG_SELCHANGE:
      if (int32_t(uint32_t(b)) == PlayersListId && !Refilling) RememberPick(GUIFindWindow(bg, PlayersListId), int32_t(uint32_t(a)));
      // A notice from either list ends up here. The side is read again and sent even if it did not
      // change, and a selection below 0 keeps the old side.
      if (GUIWindow* side = GUIFindWindow(bg, SideListId)) {
        int sel = GUISendMessage(side, GUIMSG_GETSEL, 0, 0);
        if (sel >= 0) MpScreenState.side = sel;
        SendInfo();
      }
      break;
    case GUIMSG_EDITKEY:
      if (static_cast<int32_t>(b) == TitleEditId) {
        MpScreenState.titlePending = 1;
        // Each key pushes the deadline back, so the title is copied about a second after the last
        // one. Keys at 0 and 600 ms give one copy, at the first timer tick from 1602 ms on.
        // Leaving the edit copies it at once.
        MpScreenState.titleDeadline = TimerMilliseconds() + 1002;
      }
      break;
    case GUIMSG_EDITDONE:
      if (static_cast<int32_t>(b) == TitleEditId) CopyTitle();
      break;
    case GUIMSG_COMMAND:
      switch (static_cast<int32_t>(a)) {
        case ScreenCancelId: case ScreenPlayId: case HostRejectId: case HostLoadId: case HostQuickId:
          GUIPostMessage(bg, DeferredCommand, a, 0, 0);
          return 1;
        default: break;
      }
      break;
    case DeferredCommand:
      switch (static_cast<int32_t>(a)) {
        case ScreenCancelId: {
          GUISetCursor(2);
          HostLeaveGame();
          CopyTitle();
          SaveSettings();
          // Taken before DestroyScreen, after which bg can no longer be used. Returning 1 here
          // also skips PassOn.
          GUIWindow* root = bg->parent;
          DestroyScreen();
          if (NetScreenSlots.openLobby) NetScreenSlots.openLobby(root);
          return 1;
        }
        case ScreenPlayId: {
          if (MpScreenState.missionKind == MpNoMission) {
            ChatLine("HOST INFO: Select Quick Mission or Load Mission.", MpChatError);
            return 1;
          }
          bool allReady = true;
          // The loop runs through all the lines instead of stopping at the first player who is not
          // ready, so the chat names each one the host is waiting for.
          for (int i = 0; i < Players.count; ++i) {
            if (MpInfoReady(Players.lines[i].info.info) == 1) continue;
            allReady = false;
            char line[96];
            std::snprintf(line, sizeof line, "%s => %s", "HOST INFO: Player Not Ready", Players.lines[i].info.callsign);
            ChatLine(line, MpChatError);
          }
          if (!allReady) return 1;
          // The limits on sides apply to quick missions only; a mission file goes ahead without
          // this check.
          if (MpScreenState.missionKind == MpQuickMissionKind && !HostCheckSides()) return 1;
          net_send_chat("All Players are Ready.");
          GUISetCursor(2);
          uint8_t blob[BlobMaxSize];
          // The busy message goes out before the one that starts the briefing or opens the quick
          // lobby.
          net_send_blob(-2, blob, BlobBuildCode(blob, BlobBusy));
          if (MpScreenState.missionKind == MpMissionFileKind) {
            HostSendStartBriefing(MpScreenState.missionName);
          } else {
            CopyTitle();
            net_send_blob(-2, blob, BlobBuildCode(blob, BlobOpenQuickLobby));
          }
          return 1;
        }
        case HostRejectId: {
          GUIWindow* list = GUIFindWindow(bg, PlayersListId);
          int sel = list ? GUISendMessage(list, GUIMSG_GETSEL, 0, 0) : -1;
          if (sel >= 0 && sel < Players.count)
            host_refuse_address(&Players.lines[sel].info.address, Players.lines[sel].info.callsign);
          return 1;
        }
        case HostLoadId: {
          CopyTitle();
          char path[260] = {}, name[260] = {};
          // No network events are taken while the dialog runs its own loop.
          GUISetTimer(bg, 0);
          const int chosen =
              NetScreenSlots.chooseMissionFile && NetScreenSlots.chooseMissionFile(path, sizeof path, name, sizeof name);
          // The dialog's own loop may have seen the screen destroyed, so the timer is started
          // again only on a live window. Without this restart the host would take no more network
          // events.
          if (GUIIsLive(bg)) GUISetTimer(bg, 250);
          if (chosen) HostChooseMissionFile(path, name);
          return 1;
        }
        case HostQuickId: HostChooseQuickMission(); return 1;
        default: break;
      }
      break;
    case GUIMSG_DESTROYING:
      MpScreenState.titlePending = 0;
      CopyTitle();
      SaveSettings();
      break;
    default: break;
  }
  return PassOn(bg, msg, a, b);
}

// ---- Join screen ---------------------------------------------------------------

int ShowJoinScreen(GUIWindow* root) {
  MpScreenState.hosting = 0;
  if (!BuildScreen(root, false)) return 0;
  // The side list is locked while the player is ready, so READY must be withdrawn before the side
  // can change. The READY button keeps this up on each press.
  if (GUIWindow* side = GUIFindWindow(Background, SideListId))
    side->SetState(GUISTATE_DISABLED, MpScreenState.ready ? 1 : 0);
  SetSummary(MpScreenState.summary[0] ? MpScreenState.summary : " ");
  ChatLine("JOIN INFO: Select Side and Press Ready.", MpChatBeep);
  return 1;
}

void JoinLeaveGame() {
  slave_leave();
  net_browse_start(NetCurrentSessionParams());
}

namespace {
void ReturnToLobby() {
  // During the briefing there is no join screen, so the root window stands in for its parent. It
  // has to be found before DestroyScreen clears Background.
  GUIWindow* root = GUIIsLive(Background) ? Background->parent : GUIGetRootWindow();
  DestroyScreen();
  if (NetScreenSlots.openLobby) NetScreenSlots.openLobby(root);
  JoinLeaveGame();
}
}  // namespace

void JoinScreenOnNetEvent(void*, const NetEvent* e) {
  NetPlayerInfo info{};
  std::memcpy(&info, e->data, sizeof info);
  switch (e->code) {
    case NetEventJoined:
      NetUpdatePlayerList(&Players, e);
      // Runs after the update, which may have added a line with this player's callsign; that line
      // is replaced by the own one before the box is refilled.
      KeepOwnLine();
      RefreshPlayers();
      JoinRequestMission();
      break;
    case NetEventLost: {
      NetPlayer* host = net_player(NetSession.hostSlot);
      // Only the loss of the host ends the game here: either its slot has no player any more or
      // the lost address is the host's. The loss of another joiner passes without action in this
      // case.
      if (!host || net_address_equal(&info.address, &host->address)) {
        NetErrorBox("Lost Connection to host.");
        // From the join screen's own timer the screen gives way once the
        // timer walk is over; during the briefing (no join screen) at once.
        if (GUIIsLive(Background))
          GUIPostMessage(Background, DeferredCommand, LostHostCommand, 0, 0);
        else
          ReturnToLobby();
      }
      break;
    }
    case NetEventRefused: NetErrorBox(NetRefusalText(e->argument)); break;
    case NetEventPlayerAddedRemoved: case NetEventPlayerEntry: case NetEventInfoChanged:
      if (!NetUpdatePlayerList(&Players, e)) break;
      KeepOwnLine();
      RefreshPlayers();
      break;
    default: ApplyCommonEvent(e); break;
  }
}

int32_t JoinScreenProc(GUIWindow* bg, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(bg)) return 0;
  switch (msg) {
    case GUIMSG_TIMER:
      if (GUIIsBusyCursor()) GUISetCursor(1);
      NetDrainEvents(bg, JoinScreenOnNetEvent);
      break;
    case GUIMSG_SELCHANGE:
      if (GUIWindow* side = GUIFindWindow(bg, SideListId)) {
        int sel = GUISendMessage(side, GUIMSG_GETSEL, 0, 0);
        // The new side must be stored first, because SendInfo and KeepOwnLine both build their
        // info word from MpScreenState.
        if (sel >= 0) MpScreenState.side = sel;
        SendInfo();
        KeepOwnLine();
        RefreshPlayers();
      }
      break;
    case GUIMSG_COMMAND:
      if (static_cast<int32_t>(a) == ScreenCancelId) {
        GUIPostMessage(bg, DeferredCommand, a, 0, 0);
        return 1;
      }
      if (static_cast<int32_t>(a) == ScreenPlayId) {
        // One button switches between ready and not ready. The flag changes before the calls
        // below, which read it to lock the side list, tell the other players and redraw the own
        // line.
        MpScreenState.ready = !MpScreenState.ready;
        if (GUIWindow* side = GUIFindWindow(bg, SideListId)) side->SetState(GUISTATE_DISABLED, MpScreenState.ready);
        SendInfo();
        KeepOwnLine();
        RefreshPlayers();
        return 1;
      }
      break;
    case DeferredCommand:
      // CANCEL and a lost host leave in the same way. Both arrive as posted messages, so the
      // window is not destroyed inside its own timer or button handling.
      if (static_cast<int32_t>(a) == ScreenCancelId || static_cast<int32_t>(a) == LostHostCommand) {
        SaveSettings();
        GUISetCursor(2);
        ReturnToLobby();
        return 1;
      }
      break;
    case GUIMSG_DESTROYING: SaveSettings(); break;
    default: break;
  }
  return PassOn(bg, msg, a, b);
}

namespace {
// The screens of a network game started from the command line: the
// transport is open and the game hosted (or its host being joined) before
// the screen opens over the multiplayer war room, which it replaces.
int OpenHostScreenFromCommandLine() {
  GUIWindow* root = GUIGetRootWindow();
  if (!root) return 0;
  // Has to come before ShowHostScreen, which stores its own header in the pointer the connection
  // screen uses.
  CloseConnectionScreen();
  MpScreenState.networkGame = 1;
  MpScreenState.side = 0;
  MpScreenState.ready = 1;
  NetSessionDescription description{};
  // The description starts zeroed and the copy stops one byte short of the title's end, so the
  // title stays terminated.
  std::memcpy(description.title, Settings.GameTitle, sizeof description.title - 1);
  net_set_session_desc(&description);
  net_set_player_info(MpInfoWord(0, 1));
  return ShowHostScreen(root);
}

int OpenJoinScreenFromCommandLine(const NetAddress*) {
  GUIWindow* root = GUIGetRootWindow();
  if (!root) return 0;
  CloseConnectionScreen();
  MpScreenState.networkGame = 1;
  MpScreenState.side = 0;
  // A joiner starts as not ready and has to press READY, whereas the host above starts ready with
  // no button to change it.
  MpScreenState.ready = 0;
  net_set_player_info(MpInfoWord(0, 0));
  return ShowJoinScreen(root);
}
}  // namespace

// Connects these screens to the network code: the way back to the lobby, the two command line
// openers, the quick lobby, and the function that hands the current game settings to the net core.
void InstallNetScreens() {
  InstallScreenHooks();
  NetScreenSlots.openLobby = [](GUIWindow* root) { ShowLobbyScreen(root); };
  NetUiSlots.openHostScreen = OpenHostScreenFromCommandLine;
  NetUiSlots.openJoinScreen = OpenJoinScreenFromCommandLine;
  InstallQuickLobby();
  NetUiSlots.storeGameSettings = [] {
    int32_t words[15];
    MpFillGameSettings(words);
    net_set_game_settings(words);
  };
}

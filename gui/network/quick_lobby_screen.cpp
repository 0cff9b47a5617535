// The networked quick-mission lobby: the quick-mission screen's network
// variant with the lobby's procedures on its panels. Every player sets up
// its own flight; the selections are relayed through the host (at most one
// a tick), the joiners toggle READY, and the host's START builds the
// quick mission on every machine (205) before the network start.
#include <cstdio>
#include <cstring>

#include "gui/controls/list_items.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "missions/quick/quick_choices.h"
#include "missions/quick/quick_mission.h"
#include "gui/missions/mission_screens.h"
#include "gui/missions/quick_screen.h"
#include "gui/network/lobby_blob.h"
#include "gui/network/lobby_session.h"
#include "gui/network/net_screen_state.h"
#include "gui/network/net_screens.h"

namespace {

// Commands that close the screen run from a posted message, once the
// button that reported them is done with its own message.
constexpr uint32_t DeferredQuickCommand = 0x5002;
constexpr int32_t FirstFlightControl = 210;

int LobbyOpen = 0;
int JoinReady = 0;
// A joiner learns its slot (and with it the name the player list gives its
// own machine) only with the host's roster at the start, which may come
// after the host's 205: a mission built before then named the lead of its
// flight by its mission callsign, and no peer's start could match that
// player's Ready to its name. Such a joiner builds once more at the start.
int BuiltBeforeOwnSlot = 0;
void Build();
int32_t OwnSide = 0, OwnFlight = 0;  // the local player's flight on the screen

GUIWindow* MainPanel() {
  GUIWindow* root = GUIGetRootWindow();
  return root ? GUIFindWindow(root, QuickMainPanelId) : nullptr;
}

int32_t OwnPlanesControl() { return FirstFlightControl + 40 * OwnSide + 10 * OwnFlight; }

void ChatLine(const char* text, int sound) { ChatWindowAddLine(nullptr, text, sound); }

// The flight panels: a selection goes to the screen window with the panel's
// id in its user slot 5; a new aircraft type refills the load-outs beside it.
int32_t ForwardSelection(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b, bool host) {
  if (!GUIIsLive(panel)) return 0;
  if (msg == GUIMSG_SELCHANGE) {
    const int32_t id = static_cast<int32_t>(b);
    int32_t selection = static_cast<int32_t>(a);
    const int32_t column = id % 10;
    int32_t forwarded = selection;
    if (column == 0 && id >= FirstFlightControl) {
      if (selection == 0) forwarded = 1;
      else if (host && selection == -1) forwarded = 0;
    }
    // The change goes out first: the load-outs refilled below report a
    // change of their own, which must not take this tick's relay.
    if (GUIWindow* main = MainPanel()) {
      GUISetUserSlot(main, 5, static_cast<uintptr_t>(panel->id));
      GUISendMessage(main, GUIMSG_SELCHANGE, static_cast<uintptr_t>(forwarded), static_cast<uintptr_t>(id));
    }
    if (column == 2 && id >= FirstFlightControl && GUIIsLive(panel)) {
      const int32_t row = (id - FirstFlightControl) / 10;
      GUIWindow* type = GUIFindWindow(panel, id);
      GUIListItem item{};
      if (type && selection >= 0 &&
          GUISendMessage(type, GUIMSG_GETITEM, static_cast<uintptr_t>(selection), reinterpret_cast<uintptr_t>(&item)))
        FillLoadoutList(QuickFlightList(row / 4, row % 4, 3), item.text);
    }
  }
  return MissionScreenPassOn(panel, msg, a, b);
}

int32_t HostFlightsProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) { return ForwardSelection(w, msg, a, b, true); }
int32_t JoinFlightsProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) { return ForwardSelection(w, msg, a, b, false); }
int32_t OptionsProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) { return ForwardSelection(w, msg, a, b, true); }

// A relayed selection (201) set on the named control of the screen.
void ApplySelection(int32_t control, int32_t selection) {
  GUIWindow* main = MainPanel();
  GUIWindow* list = main ? GUIFindWindow(main, control) : nullptr;
  // A released flight (-1 for its plane count) has no planes.
  if (selection < 0 && control % 10 == 0) selection = 0;
  if (list && selection >= 0) GUISendMessage(list, GUIMSG_SETSEL, static_cast<uintptr_t>(selection), 0);
}

void LobbyCommonEvent(const NetEvent* e, bool host) {
  switch (e->code) {
    case NetEventChat: ChatLine(reinterpret_cast<const char*>(e->data), MpChatBeep); break;
    case NetEventStart:
      if (!host) JoinReady = 0;
      if (!host && BuiltBeforeOwnSlot && NetSession.ownSlot >= 0) Build();
      if (NetScreenSlots.networkStart) NetScreenSlots.networkStart();
      break;
    case NetEventGameSettings: {
      int32_t words[15];
      std::memcpy(words, e->data, sizeof words);
      MpApplyGameSettings(words);
      break;
    }
    case NetEventLobbyBlob: MpLobbyOnBlob(e); break;
    default: break;
  }
}

void HostOnNetEvent(void*, const NetEvent* e) { LobbyCommonEvent(e, true); }
void JoinOnNetEvent(void*, const NetEvent* e) { LobbyCommonEvent(e, false); }

void CloseLobby() {
  LobbyOpen = 0;
  CloseQuickMissionScreen();
}

// What both lobbies do alike: on the timer, the lobby's tick and the
// network's events (one of them may close the screen); a choice in a list.
// True when the message is done with; false when the screen handles it or
// passes it on (the timer's, once the screen is still open).
bool LobbyTimerOrChoice(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b, NetEventHandler onEvent) {
  if (msg == GUIMSG_TIMER) {
    QuickLobbyTick();
    if (GUIIsBusyCursor()) GUISetCursor(1);
    NetDrainEvents(w, onEvent);
    return !GUIIsLive(w);
  }
  if (msg == GUIMSG_SELCHANGE) {
    QuickLobbyOnSelChange(static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(w->userSlots[5]));
    return true;
  }
  return false;
}

int32_t HostProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(w)) return 0;
  if (LobbyTimerOrChoice(w, msg, a, b, HostOnNetEvent)) return 1;
  switch (msg) {
    case GUIMSG_COMMAND:
      if (a == QuickCancelId || a == QuickFlyId) {
        GUIPostMessage(w, DeferredQuickCommand, a, 0, 0);
        return 1;
      }
      break;
    case DeferredQuickCommand:
      if (a == QuickCancelId) {
        GUIWindow* root = GUIGetRootWindow();
        QuickLobbyHostCancel();
        CloseLobby();
        if (root) ShowHostScreen(root);
        return 1;
      }
      if (a == QuickFlyId) {
        ReadQuickMissionScreen();
        if (QuickLobbyHostStart(QuickMissionChoice(OwnSide, OwnFlight))) EnableQuickMissionControls(0);
        return 1;
      }
      break;
    default: break;
  }
  return MissionScreenPassOn(w, msg, a, b);
}

int32_t JoinProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(w)) return 0;
  if (LobbyTimerOrChoice(w, msg, a, b, JoinOnNetEvent)) return 1;
  switch (msg) {
    case GUIMSG_COMMAND:
      if (a == QuickCancelId) {
        GUIPostMessage(w, DeferredQuickCommand, a, 0, 0);
        return 1;
      }
      if (a == QuickFlyId) {
        if (JoinReady) {
          JoinReady = 0;
          EnableQuickMissionControls(1);
          QuickLobbyJoinReady(0);
        } else if (QuickMissionChoice(OwnSide, OwnFlight) <= 0) {
          ChatLine("JOIN INFO: You must have at least 1 plane in your flight.", MpChatError);
        } else {
          JoinReady = 1;
          ReadQuickMissionScreen();
          EnableQuickMissionControls(0);
          QuickLobbyJoinReady(1);
        }
        return 1;
      }
      break;
    case DeferredQuickCommand:
      if (a == QuickCancelId) {
        GUISetCursor(2);
        GUIWindow* root = GUIGetRootWindow();
        // Its planes go back to the host before it leaves.
        uint8_t blob[BlobMaxSize];
        net_send_blob(NetSession.hostSlot, blob, BlobBuildSelection(blob, -1, OwnPlanesControl(), 0));
        QuickLobbyJoinCancel();
        CloseLobby();
        if (root) ShowLobbyScreen(root);
        JoinLeaveGame();
        return 1;
      }
      break;
    default: break;
  }
  return MissionScreenPassOn(w, msg, a, b);
}

GUIWindow* CreateLobbyChat(GUIWindow* root, const gdi::Rect& rect) { return ChatWindowCreate(root, rect, 0); }
void LobbyChatLine(GUIWindow* chat, const char* text) { ChatWindowAddLine(chat, text, MpChatSilent); }

// Opens the lobby over the closed host or join screen with the players of
// the record.
void OpenQuickLobby() {
  GUIWindow* root = GUIGetRootWindow();
  if (!root) return;
  QuickLobbyPlayers players;
  QuickLobbyPlayersFromList(NetScreenPlayers(), &players);
  CloseHostJoinScreen();
  QuickLobbyRecord record{};
  record.players = static_cast<int32_t>(players.count);
  record.localPlayer = static_cast<int32_t>(players.ownIndex);
  for (uint32_t i = 0; i < players.count && i < 8; ++i) record.sides[i] = static_cast<int32_t>(players.side[i]);
  record.isHost = static_cast<int32_t>(players.hostFlag);
  OwnSide = players.count ? static_cast<int32_t>(players.side[players.ownIndex]) : 0;
  OwnFlight = 0;
  for (uint32_t i = 0; i < players.ownIndex && i < 8; ++i)
    if (players.side[i] == static_cast<uint32_t>(OwnSide)) ++OwnFlight;
  JoinReady = 0;
  QuickLobbyReset();
  if (!ShowQuickMissionScreen(root, 1, &record)) return;
  LobbyOpen = 1;
  if (players.hostFlag) {
    QuickLobbyKeepPlayers(&players);
    host_withdraw_advert();
  }
}

// The host left the lobby (202 from the host): back to the join screen.
void HostCancelled() {
  GUIWindow* root = GUIGetRootWindow();
  CloseLobby();
  if (root) ShowJoinScreen(root);
}

// 205: the mission built from the screen as it stands now, with every
// choice relayed so far.
void Build() {
  BuiltBeforeOwnSlot = !NetSession.hosting && NetSession.ownSlot < 0;
  ReadQuickMissionScreen();
  BuildQuickMission(1);
}

}  // namespace

int32_t QuickLobbyHostProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) { return HostProc(w, msg, a, b); }
int32_t QuickLobbyJoinProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) { return JoinProc(w, msg, a, b); }
int32_t QuickLobbyHostFlightsProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  return HostFlightsProc(w, msg, a, b);
}
int32_t QuickLobbyJoinFlightsProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  return JoinFlightsProc(w, msg, a, b);
}
int32_t QuickLobbyOptionsProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) { return OptionsProc(w, msg, a, b); }

int QuickLobbyIsOpen() { return LobbyOpen; }
void QuickLobbyClose() { CloseLobby(); }

void InstallQuickLobby() {
  // The quick-mission screen's network variant runs on these.
  QuickLobbyProcs.hostPanel = QuickLobbyHostProc;
  QuickLobbyProcs.joinerPanel = QuickLobbyJoinProc;
  QuickLobbyProcs.hostFlights = QuickLobbyHostFlightsProc;
  QuickLobbyProcs.joinerFlights = QuickLobbyJoinFlightsProc;
  QuickLobbyProcs.options = QuickLobbyOptionsProc;
  QuickLobbyProcs.createChat = CreateLobbyChat;
  QuickLobbyProcs.chatLine = LobbyChatLine;
  MpScreenHooks.openQuickLobby = OpenQuickLobby;
  MpScreenHooks.quickSelection = ApplySelection;
  MpScreenHooks.quickHostCancelled = HostCancelled;
  MpScreenHooks.buildQuickMission = Build;
}

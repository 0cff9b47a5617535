// The lobby: the games the discovery finds (each gone when its
// advertisement's lifetime runs out), the players and description of the
// selected one, the callsign, the direct query, and HOST NEW GAME and JOIN
// SELECTED GAME.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/timer.h"
#include "core/text/settings.h"
#include "gui/controls/check_radio.h"
#include "gui/controls/dialogs.h"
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

namespace {

// LobbyScreenProc posts this to its own window so that the branches which destroy the screen run
// from a later message, not inside the notification of the button that was pressed.
constexpr uint32_t DeferredLobbyCommand = 0x5002;

GUIWindow* Header = nullptr;
GUIWindow* Background = nullptr;
NetList Games{};
NetList GamePlayers{};
// A copy of the joined game's line, so that the address and callsign handed to MpJoinGame do not
// depend on the Games list.
NetListLine SelectedGame{};
char LastTitle[81] = {};

void Fill(GUIWindow* list, const NetList& lines) {
  if (!list) return;
  int sel = GUISendMessage(list, GUIMSG_GETSEL, 0, 0);
  while (GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0) > 0)
    if (!GUISendMessage(list, GUIMSG_DELETEITEM, 0, 0)) break;
  std::string shown;
  for (int i = 0; i < lines.count; ++i) {
    GUIListItem item{};
    GUIListSetText(&item, lines.lines[i].text);
    // Each item carries its index into the NetList it was filled from.
    item.data1 = i;
    GUISendMessage(list, GUIMSG_ADDITEM, reinterpret_cast<uintptr_t>(&item), 0);
    shown += (i ? " | " : "") + std::string(lines.lines[i].text);
  }
  if (sel >= 0 && sel < lines.count) GUISendMessage(list, GUIMSG_SETSEL, static_cast<uintptr_t>(sel), 0);
  // Only the games list is reported to this hook, as one string with its lines joined by " | ".
  if (NetScreenSlots.textShown && list->id == LobbyGamesId) NetScreenSlots.textShown("Games", shown.c_str());
}

// Copies at most size - 1 characters and a terminator.
void Bounded(char* out, size_t size, const char* text) {
  // The text must not be null or overlap the output, and size must be at least 1, because size - 1
  // would wrap around for 0.
  size_t n = std::strlen(text);
  if (n > size - 1) n = size - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
}

// Gives null once the screen is gone, so net events and helpers that outlive the windows can still
// look up controls.
GUIWindow* Find(int32_t id) { return GUIIsLive(Background) ? GUIFindWindow(Background, id) : nullptr; }

// Empties all that is shown about the selected game and ends its query; the Games list itself is
// not touched.
void ClearSelectedGame() {
  NetListFreeAll(&GamePlayers);
  Fill(Find(LobbyPlayersId), GamePlayers);
  slave_query_close();
  if (GUIWindow* info = Find(LobbyInfoId)) info->SetText(" ");
}

// The list box and Games can disagree for a moment, so an index beyond Games.count is treated as
// no selection (-1).
int SelectedLine() {
  GUIWindow* games = Find(LobbyGamesId);
  int sel = games ? GUISendMessage(games, GUIMSG_GETSEL, 0, 0) : -1;
  return sel >= 0 && sel < Games.count ? sel : -1;
}

bool IpxTransport() { return NetCurrentSessionParams() && NetCurrentSessionParams()->transport == NetTransportIpx; }

void Destroy() {
  GUIDestroyWindowIfAny(Header);
  GUIDestroyWindowIfAny(Background);
  // Find relies on these being null after the windows are destroyed.
  Header = Background = nullptr;
}

}  // namespace

const char* LobbyLastTitle() { return LastTitle; }

// Settles the callsign before a game is hosted or joined. It reads the edit control, so it has to
// run while the screen still exists. Cancelling the prompt returns 0 before anything is stored; on
// success the same text goes to the session parameters, the settings and NetSession.
int LobbyCheckCallsign() {
  // 30 characters and a terminator: never more than the buffer holds.
  char callsign[31] = {};
  if (GUIWindow* edit = Find(LobbyCallsignId); edit && edit->text)
    std::snprintf(callsign, sizeof callsign, "%s", edit->text);
  // Asks again until some text is entered or the box is cancelled. Only an empty string counts as
  // missing.
  while (!callsign[0])
    if (GUIInputBox("You must enter a callsign first", "OK", "Cancel", nullptr, "", callsign, sizeof callsign) != 1)
      return 0;
  // "Red Baron" becomes "Red_Baron", so the stored callsign contains no spaces.
  for (char& c : callsign)
    if (c == ' ') c = '_';
  if (NetSessionParams* params = NetCurrentSessionParams()) Bounded(params->callsign, sizeof params->callsign, callsign);
  Bounded(Settings.CallSign, sizeof Settings.CallSign, callsign);
  Bounded(NetSession.ownCallsign, sizeof NetSession.ownCallsign, callsign);
  return 1;
}

// Brings the browse query in line with the settings of the given transport. Switched off or
// unparsable turns the query off, and the latter also tells the player; an empty address returns
// without changing the query.
void LobbyApplyDirectQuery(int transport) {
  const bool ipx = transport == NetTransportIpx;
  const int on = ipx ? Settings.IPXDirectQuery : Settings.TCPDirectQuery;
  const char* address = ipx ? Settings.IPXDirectQueryAddress : Settings.TCPDirectQueryAddress;
  if (!on) {
    net_browse_query(0, nullptr);
    return;
  }
  if (!address[0]) return;
  NetAddress parsed{};
  if (!net_parse_address(address, &parsed)) {
    net_browse_query(0, nullptr);
    GUIMessageBox("Error", "OK", nullptr, nullptr,
                  ipx ? "Invalid direct query address. Must be a valid 20-digit IPX address."
                      : "Invalid direct query address. Must be a valid IP address.");
    return;
  }
  net_browse_query(1, &parsed);
}

// Ends both the search for games and the query to the selected one. MpHostGame and MpJoinGame call
// this first unless told to keep browsing.
void LobbyStopBrowsing() {
  net_browse_stop();
  slave_query_close();
}

void MpHostGame(int keepBrowsing) {
  if (!keepBrowsing) LobbyStopBrowsing();
  MpScreenState.side = 0;
  MpScreenState.ready = 1;
  NetSessionDescription description{};
  // The description starts zeroed and its last byte is not copied over, so the title stays
  // terminated even when it fills the field.
  std::memcpy(description.title, Settings.GameTitle, sizeof description.title - 1);
  net_set_session_desc(&description);
  // The net core writes the callsign it is given into its own record: it
  // gets a copy, never that record itself.
  char callsign[sizeof NetSession.ownCallsign];
  std::memcpy(callsign, NetSession.ownCallsign, sizeof callsign);
  callsign[sizeof callsign - 1] = 0;
  if (host_open_game(callsign, "VRN") < 0) NetErrorBox("Could not start game advertisement.");
  // The side and ready values given here repeat those just put in MpScreenState; change them
  // together. A host starts ready, a joiner does not.
  net_set_player_info(MpInfoWord(0, 1));
}

void MpJoinGame(const NetListLine* game, int keepBrowsing) {
  if (!keepBrowsing) LobbyStopBrowsing();
  // A null game stops the test before its address is read and ends in the same error box as a
  // failed connection.
  if (!game || slave_connect_host(NetCurrentSessionParams(), &game->info.address, game->info.callsign, NetJoinTimeoutSeconds) < 0)
    NetErrorBox("Failed to initialize slave.");
  MpScreenState.side = 0;
  MpScreenState.ready = 0;
  net_set_player_info(MpInfoWord(0, 0));
}

// Called by NetDrainEvents from the screen's timer for each event it delivers.
void LobbyOnNetEvent(void*, const NetEvent* e) {
  switch (e->code) {
    case NetEventRefused: NetErrorBox(NetRefusalText(e->argument)); break;
    case NetEventErrorText: NetErrorBox(reinterpret_cast<const char*>(e->data)); break;
    case NetEventGameFound: {
      const bool wasEmpty = Games.count == 0;
      // A zero result means the list did not change, which spares a refill of the box.
      if (!NetUpdatePlayerList(&Games, e)) break;
      Fill(Find(LobbyGamesId), Games);
      // The first game to appear in an empty list is selected and queried at once, so its players
      // and description arrive without a click. Later arrivals leave the selection alone.
      if (wasEmpty && e->argument == 0 && Games.count) {
        GUISendMessage(Find(LobbyGamesId), GUIMSG_SETSEL, 0, 0);
        slave_query_open(&Games.lines[0].info.address);
      }
      if (e->argument == 1 && Games.count == 0) ClearSelectedGame();
      break;
    }
    case NetEventPlayerEntry:
    case NetEventInfoChanged:
      if (NetUpdatePlayerList(&GamePlayers, e)) Fill(Find(LobbyPlayersId), GamePlayers);
      break;
    case NetEventQueryFailed:
      NetListFreeAll(&GamePlayers);
      Fill(Find(LobbyPlayersId), GamePlayers);
      break;
    case NetEventSessionDescription: {
      NetSessionDescription d{};
      // Copies the smaller of the two sizes, so neither the event's data nor the local struct is
      // overrun.
      std::memcpy(&d, e->data, sizeof d < sizeof e->data ? sizeof d : sizeof e->data);
      char title[81] = {}, mission[81] = {};
      // Each buffer has 81 zeroed bytes and receives 80, which ends a title or mission that fills
      // its field.
      std::memcpy(title, d.title, 80);
      std::memcpy(mission, d.text, 80);
      char text[256];
      int n = std::snprintf(text, sizeof text, "%s %s\n ", "Game Title:", title);
      // The first snprintf returns the length it wanted, so it is checked before being used as an
      // offset. At most it is 94 (11 + 1 + 80 + 2), and the mission part adds up to 91, within the
      // 256 bytes.
      if (mission[0] && n > 0 && n < static_cast<int>(sizeof text))
        std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%s\n %s\n", "Mission:", mission);
      if (GUIWindow* info = Find(LobbyInfoId)) {
        info->SetText(text);
        GUITextEditSetTopLine(info, 0);
      }
      // Kept outside the windows so that LobbyLastTitle still answers after the lobby has closed.
      std::snprintf(LastTitle, sizeof LastTitle, "%s", title);
      break;
    }
    default: break;
  }
}

int32_t LobbyScreenProc(GUIWindow* bg, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(bg)) return 0;
  // The procedure that ShowLobbyScreen replaced. Messages not finished here, the timer and
  // selection changes among them, go on to it.
  auto old = reinterpret_cast<GUIWindowProc>(bg->userSlots[0]);
  switch (msg) {
    case GUIMSG_TIMER: {
      if (GUIIsBusyCursor()) GUISetCursor(1);
      const int selected = SelectedLine();
      // Taken by value before expired games are dropped, since dropping lines shifts the indices.
      // The loop below then looks for the game by address: if it is still listed its details stay,
      // otherwise they are cleared.
      NetAddress selectedAddress = selected >= 0 ? Games.lines[selected].info.address : NetAddress{};
      if (NetListDropExpired(&Games, NetNow()) > 0) {
        Fill(Find(LobbyGamesId), Games);
        bool kept = false;
        for (int i = 0; i < Games.count; ++i)
          kept = kept || (selected >= 0 && net_address_equal(&Games.lines[i].info.address, &selectedAddress));
        if (selected >= 0 && !kept) ClearSelectedGame();
      }
      NetDrainEvents(bg, LobbyOnNetEvent);
      break;
    }
    case GUIMSG_SELCHANGE: {
      const int line = SelectedLine();
      if (line >= 0) {
        // Emptied before the new query opens, so players of the previously selected game do not
        // stay listed under this one.
        NetListFreeAll(&GamePlayers);
        Fill(Find(LobbyPlayersId), GamePlayers);
        slave_query_open(&Games.lines[line].info.address);
      }
      break;
    }
    case GUIMSG_COMMAND:
      switch (static_cast<int32_t>(a)) {
        case ScreenCancelId: case LobbyJoinId: case LobbyHostId: case LobbyAddressId:
          GUIPostMessage(bg, DeferredLobbyCommand, a, 0, 0);
          return 1;
        case LobbyDirectQueryId: {
          const int checked = GUISendMessage(Find(LobbyDirectQueryId), GUIMSG_GETCHECK, 0, 0) ? 1 : 0;
          (IpxTransport() ? Settings.IPXDirectQuery : Settings.TCPDirectQuery) = checked;
          LobbyApplyDirectQuery(IpxTransport() ? NetTransportIpx : NetTransportTcp);
          return 1;
        }
        default: break;
      }
      break;
    case DeferredLobbyCommand: {
      // Fetched first, because bg no longer exists after Destroy and the next screen needs this
      // parent. For the same reason these branches return 1 and do not fall through to the old
      // procedure.
      GUIWindow* root = bg->parent;
      switch (static_cast<int32_t>(a)) {
        case ScreenCancelId:
          SaveSettings();
          GUISetCursor(2);
          Destroy();
          LobbyStopBrowsing();
          ShowConnectionScreen(root);
          return 1;
        case LobbyJoinId: {
          // The order matters: the check stores the callsign that SaveSettings writes, and both
          // the check and SelectedLine read controls that Destroy removes. With no game selected
          // the lobby simply stays open.
          if (!LobbyCheckCallsign()) return 1;
          SaveSettings();
          const int line = SelectedLine();
          if (line < 0) return 1;
          SelectedGame = Games.lines[line];
          GUISetCursor(2);
          Destroy();
          MpJoinGame(&SelectedGame, 0);
          ShowJoinScreen(root);
          return 1;
        }
        case LobbyHostId:
          if (!LobbyCheckCallsign()) return 1;
          SaveSettings();
          GUISetCursor(2);
          Destroy();
          MpHostGame(0);
          ShowHostScreen(root);
          return 1;
        case LobbyAddressId: {
          const bool ipx = IpxTransport();
          char* setting = ipx ? Settings.IPXDirectQueryAddress : Settings.TCPDirectQueryAddress;
          const int32_t length = ipx ? 21 : 16;  // the characters and a terminator
          char entry[32];
          std::snprintf(entry, sizeof entry, "%s", setting);
          if (GUIInputBox("Enter host address.", "OK", "Cancel", nullptr, "", entry, length) == 1) {
            Bounded(setting, static_cast<size_t>(length), entry);
            if (GUIWindow* shown = Find(LobbyAddressEditId)) shown->SetText(setting);
          }
          // Runs after a cancelled box too, which applies the unchanged address again.
          LobbyApplyDirectQuery(ipx ? NetTransportIpx : NetTransportTcp);
          return 1;
        }
        default: return 1;
      }
    }
    default: break;
  }
  return old ? old(bg, msg, a, b) : bg->HandleMessage(msg, a, b);
}

int ShowLobbyScreen(GUIWindow* root) {
  // Games left from an earlier visit are dropped, so the lists start empty like their new
  // controls.
  NetListFreeAll(&Games);
  NetListFreeAll(&GamePlayers);
  Header = GUICreateWindow(root, {0, 0, 800, 40}, GUISkinProc, NetHeaderId, 0, "HdrLobby.bmp", 1);
  Background = GUICreateWindow(root, {110, 60, 690, 540}, GUISkinProc, 0, 2, "bkgrndwindow.BMP", 1);
  if (!Header || !Background) return 0;
  GUIWindowProc old = GUISetWindowProc(Background, LobbyScreenProc);
  // LobbyScreenProc reads this slot for each message; while it is still zero, messages go to the
  // window's own HandleMessage.
  GUISetUserSlot(Background, 0, reinterpret_cast<uintptr_t>(old));
  GUIWindow* bg = Background;
  auto label = [&](int x, int y, const char* text, int font) {
    gdi::Rect r{x, y, x + 260, 0};
    GUICreateLabel(bg, &r, text, 0, GUISTYLE_LEFT, font);
  };
  label(20, 14, "games", 0);
  GUICreateListBox(bg, {20, 32, 280, 160}, LobbyGamesId, 0);
  label(300, 14, "players", 0);
  GUICreateListBox(bg, {300, 32, 560, 160}, LobbyPlayersId, 0);
  label(20, 170, "game info", 0);
  GUICreateTextEdit(bg, {20, 188, 560, 260}, "textmultilin.BMP", LobbyInfoId, GUIEDIT_READONLY);
  GUICreatePanel(bg, {20, 270, 560, 310}, "metalpanel.bmp", 0, 0);
  label(30, 282, "CALLSIGN", 1);
  GUIWindow* callsign = GUICreateTextEdit(bg, {130, 278, 400, 302}, "textsinglelin.bmp", LobbyCallsignId,
                                          GUIEDIT_ONELINE);
  if (callsign) {
    // Typing here is limited to 18, although LobbyCheckCallsign has room for 30 characters.
    GUISendMessage(callsign, GUIMSG_SETLIMIT, 18, 0);
    callsign->SetText(Settings.CallSign);
  }
  GUICreatePanel(bg, {20, 316, 560, 356}, "metalpanel.bmp", 0, 0);
  const bool ipx = IpxTransport();
  GUIWindow* direct = GUICreateCheckBox(bg, {30, 326, 170, 346}, "DIRECT QUERY", LobbyDirectQueryId, 0);
  if (direct) GUISendMessage(direct, GUIMSG_SETCHECK, (ipx ? Settings.IPXDirectQuery : Settings.TCPDirectQuery) ? 1 : 0, 0);
  GUICreateButton({180, 324, 320, 348}, "CHANGE ADDRESS", bg, LobbyAddressId, GUIButtonProc, 0);
  GUIWindow* address = GUICreateTextEdit(bg, {330, 324, 550, 348}, "textsinglelin.bmp", LobbyAddressEditId,
                                         GUIEDIT_ONELINE | GUIEDIT_READONLY);
  if (address) address->SetText(ipx ? Settings.IPXDirectQueryAddress : Settings.TCPDirectQueryAddress);
  GUICreateButton({20, 364, 200, 390}, "JOIN SELECTED GAME", bg, LobbyJoinId, GUIButtonProc, 0);
  GUICreateButton({210, 364, 380, 390}, "HOST NEW GAME", bg, LobbyHostId, GUIButtonProc, 0);
  GUIWindow* cancel = GUICreateButton({390, 364, 560, 390}, "CANCEL", bg, ScreenCancelId, GUIButtonProc, 0);
  if (cancel) cancel->accelKey = GUIFoldKeypad(1);
  GUICreatePanel(bg, {20, 398, 560, 466}, "metalpanel.bmp", 0, 0);
  char name[32] = {}, title[96], addresses[256] = {};
  net_transport_name(name, sizeof name);
  std::snprintf(title, sizeof title, "%s %s%s:", "LOCAL", name, "ADDRESS");
  label(30, 406, title, 1);
  net_local_address_text(addresses, sizeof addresses);
  label(30, 426, addresses, 0);
  // This timer drives the screen: expired games are dropped and net events are drained only when
  // it fires.
  GUISetTimer(bg, 250);
  // Comes after the controls are built, so a complaint about a bad saved address appears with the
  // lobby already in place.
  LobbyApplyDirectQuery(ipx ? NetTransportIpx : NetTransportTcp);
  GUISetCursor(1);
  return 1;
}

#include "editor/briefing/network_briefing.h"

#include <cstdio>
#include <cstring>

#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/text/command_line.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "editor/editor_screen.h"
#include "editor/map_icons.h"
#include "editor/map_views.h"
#include "editor/notebook_least.h"
#include "gui/controls/dialogs.h"
#include "gui/rooms/shell_navigation.h"
#include "gui/toolkit/gui_driver.h"
#include "missions/factory/mission_objects.h"
#include "missions/files/mission_records.h"
#include "missions/session/session.h"
#include "missions/triggers/triggers.h"
#include "multi/game/player_roster.h"
#include "multi/net/net_core.h"
#include "multi/net_session.h"
#include "gui/network/lobby_blob.h"
#include "gui/network/lobby_session.h"
#include "gui/network/net_screen_state.h"
#include "gui/network/net_screens.h"
#include "scene/world/terrain.h"

namespace {

int BriefingOpen = 0;
// READY was given on this machine: the briefing stops holding back the
// world events it posts.
int BriefingReadyGiven = 0;
int32_t BriefingSide = 1;              // 1 Allied, 2 Axis
bool FlightMadeFor[RosterMaxPlayers];  // per roster entry
int32_t FlightsMade[3];                // per side
gdi::Point BasePoint{};                // where new flights are placed from

constexpr int32_t NewAlliedFlightType = 0x1000, NewAxisFlightType = 0x1005;

bool AlliedFighter(int32_t subtype) {
  return subtype == 0x1000 || subtype == 0x1001 || subtype == 0x1002 || subtype == 0x100c;
}
bool AxisFighter(int32_t subtype) { return subtype == 0x1003 || subtype == 0x1004 || subtype == 0x1005; }
bool Fighter(const SimEntity* e) {
  return e && e->Category() == CategoryAircraft && (AlliedFighter(e->Subtype()) || AxisFighter(e->Subtype()));
}
bool FighterOfSide(const SimEntity* e, int32_t side) {
  return e && e->Category() == CategoryAircraft && (side == 2 ? AxisFighter(e->Subtype()) : AlliedFighter(e->Subtype()));
}

GroupEntity* FlightOfIcon(int i) {
  GroupEntity* g = FlightIconTable[i].group;
  return g && g->Subtype() == GroupFlight ? g : nullptr;
}

void OwnCallsign(char out[31]) { std::snprintf(out, 31, "%.30s", NetSession.ownCallsign); }
bool IsOwn(const char* callsign) {
  char own[31];
  OwnCallsign(own);
  return callsign && std::strcmp(own, callsign) == 0;
}

void Send(int slot, const uint8_t* blob, int size) { net_send_blob(slot, blob, size); }

void ChatLine(const char* text, int sound) { ChatWindowAddLine(nullptr, text, sound); }

// The map selects the flight of an aircraft.
void SelectFlightOf(SimEntity* aircraft) {
  GUIWindow* root = GUIGetRootWindow();
  if (!aircraft || !aircraft->owningGroup || !GUIIsLive(root)) return;
  GUISendMessage(root, EDMSG_SELECT, reinterpret_cast<uintptr_t>(aircraft->owningGroup), 2);
}

void BecomePlayer(SimEntity* aircraft) {
  if (!aircraft) return;
  PlayerEntity = aircraft;
  MissionHasPlayer = 1;
}

// The player's aircraft changed through the roster (a plane assigned or
// given back after a refusal).
void OnPlayerAircraft(SimEntity* aircraft) {
  BecomePlayer(aircraft);
  SelectFlightOf(aircraft);
}

void OnPlaneRefused(const char* text) { GUIMessageBox("ERROR", "OK", nullptr, nullptr, text); }

// Shifts a group and its members in x and z.
void MoveGroup(GroupEntity* g, float dx, float dz) {
  g->position[0] += dx;
  g->position[2] += dz;
  for (int i = 0; g->members && i < g->memberCount; ++i)
    if (SimEntity* m = g->members[i]) {
      m->position[0] += dx;
      m->position[2] += dz;
    }
}

void AddPlaneSlots(GroupEntity* g) {
  for (int i = 0; g->members && i < g->memberCount; ++i)
    if (SimEntity* m = g->members[i]; Fighter(m) && MpRosterFindPlane(m) < 0) MpRosterAddPlane(m);
}

// What a trigger wakes later cannot be chosen in the briefing: the object
// of every "awake object" action goes inactive, a flight with all its
// members, an aircraft with its whole flight.
void HoldBackAwakenedObjects() {
  if (!Triggers) return;
  for (TriggerNode* n = Triggers->triggers; n; n = n->next) {
    Trigger* t = n->trigger;
    for (int k = 0; t && k < 2; ++k) {
      const TriggerAction* a = t->actions[k];
      if (!a || a->kind != ActAwakeObj) continue;
      const uint32_t id = (a->waiting & 1) ? IdOfMissionTag(a->param1) : static_cast<uint32_t>(a->param1);
      SimEntity* e = id ? FindEntityOrInactive(id, 1) : nullptr;
      if (!e) continue;
      auto* flight = dynamic_cast<GroupEntity*>(e->Category() == CategoryAircraft ? e->owningGroup : e);
      e->inactive = 1;
      if (!flight || flight->Subtype() != GroupFlight) continue;
      flight->inactive = 1;
      for (int i = 0; flight->members && i < flight->memberCount; ++i)
        if (SimEntity* m = flight->members[i]) m->inactive = 1;
    }
  }
}

// The host's roster: one entry per connected player, planes given out.
void HostBuildRoster() {
  MpRosterResetPlayers();
  for (int slot = 0; slot < NetMaxPlayers; ++slot) {
    NetPlayer* p = net_player(slot);
    if (!p) continue;
    const int32_t info = slot == NetSession.ownSlot ? NetSession.ownInfo : p->info;
    char name[31];
    std::snprintf(name, sizeof name, "%.30s", p->callsign);
    MpRosterAddPlayer(name, MpInfoSide(info) == 1 ? 2 : 1);
  }
  MpRosterAutoAssign();
  for (int i = 0; i < MpRosterPlayerCount(); ++i) {
    char name[31];
    int32_t side = 0, plane = -1, state = 0;
    if (!MpRosterGetPlayer(i, name, &side, &plane, &state)) continue;
    uint8_t b[BlobMaxSize];
    Send(-2, b, BlobBuildRosterEntry(b, i, plane, side, state, name));
  }
}

// The briefing's chat window stands on the editor's screen, which holds it
// with its other controls while the roster is awaited; the screen forgets
// it when the window goes, whatever takes it away.
constexpr int ChatPreviousProcSlot = 2;
int32_t BriefingChatProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(w)) return 0;
  if (msg == GUIMSG_DESTROYING && EditorChatWindow == w) EditorChatWindow = nullptr;
  auto previous = reinterpret_cast<GUIWindowProc>(w->userSlots[ChatPreviousProcSlot]);
  return previous ? previous(w, msg, a, b) : w->HandleMessage(msg, a, b);
}

void HandChatToEditor(GUIWindow* chat) {
  GUISetUserSlot(chat, ChatPreviousProcSlot, reinterpret_cast<uintptr_t>(GUISetWindowProc(chat, BriefingChatProc)));
  EditorChatWindow = chat;
}

// The chat lines of the host's ready check: 1 when every other player is ready.
int HostCheckReady(bool speak) {
  int ready = 1;
  for (int i = 0; i < MpRosterPlayerCount(); ++i) {
    char name[31];
    int32_t side = 0, plane = -1, state = 0;
    if (!MpRosterGetPlayer(i, name, &side, &plane, &state) || IsOwn(name) || state != RosterNotReady) continue;
    ready = 0;
    if (!speak) continue;
    char line[96];
    std::snprintf(line, sizeof line, "%s => %s", "HOST INFO: Player not ready", name);
    ChatLine(line, MpChatError);
  }
  return ready;
}

}  // namespace

int MpBriefingIsOpen() { return BriefingOpen; }

int MpBriefingHoldsEvents() { return BriefingOpen && !BriefingReadyGiven; }

int MpBriefingOpen(const char* missionPath, int sidePlusOne) {
  BriefingOpen = 1;
  BriefingReadyGiven = 0;
  BriefingSide = sidePlusOne == 2 ? 2 : 1;
  NetworkGame = 1;
  GUIClose();
  MountResources("*.sqs");
  MountResources("*.sqg");
  RegisterMissionDataPaths();
  ShellOpenGUIScreen(MissionEditorProc);
  GUIWindow* root = GUIGetRootWindow();
  if (!root) return 0;
  const int loaded = EditorLoadMission(root, missionPath);
  // Nobody flies anything until the roster says so.
  for (SimEntity* e = FirstGroup(); e; e = NextGroup()) {
    auto* g = static_cast<GroupEntity*>(e);
    if (g->Subtype() != GroupFlight) continue;
    for (int i = 0; g->members && i < g->memberCount; ++i)
      if (SimEntity* m = g->members[i]) m->flags &= ~EntityFlagPlayerToo;
  }
  MapShowSideFlights(BriefingSide);
  HoldBackAwakenedObjects();
  MapLockOtherSideFlights(BriefingSide);
  GUIWindow* chat = ChatWindowCreate(root, {0, 470, 574, 600}, 1);
  if (chat) {
    GUISetTimer(chat, 250);
    HandChatToEditor(chat);
  }
  // The editor's controls wait for the roster, the chat window with them.
  EditorEnableControls(0);
  ChatLine(NetSession.hosting ? "HOST INFO: Select plane and Press Ready." : "JOIN INFO: Select plane and Press Ready.",
           MpChatBeep);
  MpRosterResetPlanes();
  std::memset(FlightMadeFor, 0, sizeof FlightMadeFor);
  std::memset(FlightsMade, 0, sizeof FlightsMade);
  for (SimEntity* e = FirstEntity(); e; e = NextEntity())
    if (Fighter(e)) MpRosterAddPlane(e);
  BasePoint = {};
  if (SimEntity* first = MpRosterPlaneEntity(0)) {
    const SimEntity* place = first->owningGroup ? static_cast<const SimEntity*>(first->owningGroup) : first;
    WorldToMapPoint(place->position, &BasePoint);
  }
  if (NetSession.hosting) {
    HostBuildRoster();
  } else {
    MpRosterResetPlayers();
    char own[31];
    OwnCallsign(own);
    uint8_t b[BlobMaxSize];
    Send(NetSession.hostSlot, b, BlobBuildSlotCallsign(b, BlobRosterRequest, -2, own));
  }
  return loaded;
}

SimEntity* MpBriefingCreateFlight(int32_t side, int32_t n) {
  GUIWindow* root = GUIGetRootWindow();
  GroupEntity* source = nullptr;
  for (int i = 0; i < FlightIconCount && !source; ++i)
    if (GroupEntity* g = FlightOfIcon(i); g && g->memberCount > 0 && g->members && FighterOfSide(g->members[0], side))
      source = g;
  GroupEntity* made = nullptr;
  if (source) {
    if (GUIIsLive(root)) GUISendMessage(root, EDMSG_SELECT, reinterpret_cast<uintptr_t>(source), 2);
    const int before = FlightIconCount;
    EditorDuplicateSelected();
    if (FlightIconCount > before) made = FlightIconTable[FlightIconCount - 1].group;
    if (made) {
      const float d = 1000.0f * static_cast<float>(n);
      MoveGroup(made, d, d);
      const float ground = TerrainGetHeight(made->position, nullptr, 0);
      if (made->position[1] < ground + 15.24f) {
        const float lift = ground + 15.24f - made->position[1];
        made->position[1] += lift;
        for (int i = 0; made->members && i < made->memberCount; ++i)
          if (SimEntity* m = made->members[i]) {
            m->position[1] += lift;
            m->speed = 150.0f;
          }
      }
      GUIWindow* icon = FlightIconTable[FlightIconCount - 1].window;
      if (GUIIsLive(icon)) {
        gdi::Point p{};
        WorldToMapPoint(made->position, &p);
        MapMoveIconObject(icon, p, made->position[1] - ground);
        if (side != BriefingSide) {
          icon->SetState(GUISTATE_HIDDEN, 1);
          FlightIconTable[FlightIconCount - 1].filtered = 1;
          made->iconHidden = 1;
        }
      }
    }
  } else {
    EditorPlacementTool = {1, ToolFlight, side == 2 ? NewAxisFlightType : NewAlliedFlightType, side, 0, -1};
    const int32_t offset = (side == 2 ? 100 : -100) + 10 * n;
    const gdi::Point at{BasePoint.x + offset, BasePoint.y + offset};
    const int entry = EditorPlaceNewGroup(EditorLargeMap, at);
    if (entry >= 0) {
      made = FlightIconTable[entry].group;
      if (GUIIsLive(root)) GUISendMessage(root, EDMSG_SELECT, reinterpret_cast<uintptr_t>(made), 2);
    }
  }
  if (!made || !made->members || made->memberCount < 1) return nullptr;
  AddPlaneSlots(made);
  return made->members[0];
}

void MpApplyRosterEntry(int32_t entry, const char* callsign, int32_t side, int32_t plane, int32_t state) {
  // Entries still on their way when the briefing closed name aircraft of a
  // session that is gone.
  if (!BriefingOpen) {
    MpRosterSetPlayer(entry, callsign, side, plane, state);
    return;
  }
  // The host's entries come twice, broadcast and in answer to this
  // machine's request, and the answer may leave the host before or after the
  // host made a flight for a player without a plane: the same player comes
  // with -1, then with the new flight's slot, or with -1 twice. The plane
  // this machine already gave the entry stays until the entry names another
  // one, and each player's flight is made once, whichever copy comes first.
  char held[31];
  int32_t heldSide = 0, heldPlane = -1, heldState = 0;
  if (!MpRosterGetPlayer(entry, held, &heldSide, &heldPlane, &heldState) ||
      std::strncmp(held, callsign, RosterCallsignLength) != 0)
    heldPlane = -1;
  MpRosterSetPlayer(entry, callsign, side, heldPlane, state);
  if (plane >= 0 && plane < MpRosterPlaneCount()) {
    MpRosterAssignPlane(callsign, plane);
    if (IsOwn(callsign)) {
      BecomePlayer(MpRosterPlaneEntity(plane));
      SelectFlightOf(MpRosterPlaneEntity(plane));
    }
  } else if (heldPlane < 0 && entry >= 0 && entry < RosterMaxPlayers && !FlightMadeFor[entry] &&
             (side == 1 || side == 2)) {
    // No plane yet, or a slot of the flight the host made for this player,
    // which this machine makes the same way.
    FlightMadeFor[entry] = true;
    SimEntity* first = MpBriefingCreateFlight(side, ++FlightsMade[side]);
    if (first) {
      first->flags |= EntityFlagPlayer | EntityFlagPlayerToo;
      if (auto* a = dynamic_cast<AircraftEntity*>(first)) CopyField(a->mpCallSign, sizeof a->mpCallSign, callsign);
      MpRosterAssignPlane(callsign, MpRosterFindPlane(first));
      if (IsOwn(callsign)) BecomePlayer(first);
      if (side == BriefingSide) SelectFlightOf(first);
    }
  }
  EditorEnableControls(1);
}

void MpBriefingReady() {
  if (!NetSession.hosting) {
    EditorEnableControls(0);
    char own[31];
    OwnCallsign(own);
    uint8_t b[BlobMaxSize];
    Send(NetSession.hostSlot, b, BlobBuildCallsign(b, BlobBriefingReady, own));
    BriefingReadyGiven = 1;
    return;
  }
  if (!HostCheckReady(true)) return;
  BriefingReadyGiven = 1;
  GUISetCursor(2);
  uint8_t b[BlobMaxSize];
  Send(-2, b, BlobBuildCode(b, BlobBusy));
  host_begin_start();
}

namespace {

// The briefing is over: its plane slots named the session's aircraft.
void CloseBriefing() {
  BriefingOpen = 0;
  MpRosterResetPlanes();
}

}  // namespace

void MpBriefingCancel() {
  CloseBriefing();
  GUIWindow* root = GUIGetRootWindow();
  // The multiplayer war room opened under the cancel shows its connection
  // screen: the network game goes on, so that screen gives way.
  CloseConnectionScreen();
  uint8_t b[BlobMaxSize];
  if (NetSession.hosting) {
    Send(-2, b, BlobBuildCode(b, BlobBusy));
    Send(-2, b, BlobBuildCode(b, BlobHostLeftBriefing));
    if (root) ShowHostScreen(root);
    host_advert_now();
    return;
  }
  char own[31];
  OwnCallsign(own);
  Send(NetSession.hostSlot, b, BlobBuildCallsign(b, BlobJoinerLeftBriefing, own));
  if (root) ShowLobbyScreen(root);
  JoinLeaveGame();
}

void JoinOnBriefingCancelled() {
  CloseBriefing();
  ExitBriefingToFrontEnd();
  CloseConnectionScreen();
  if (GUIWindow* root = GUIGetRootWindow()) ShowJoinScreen(root);
}

void InstallNetworkBriefing() {
  MpScreenHooks.openBriefing = [](const char* name, int sidePlusOne) {
    // The host briefs on the file it chose and sent, a joiner on the one it
    // received: never on a name a peer wrote into the blob.
    const char* path = NetSession.hosting ? MpScreenState.missionPath : MpReceivedMissionFile();
    (void)name;
    MpBriefingOpen(path, sidePlusOne);
  };
  MpScreenHooks.rosterEntry = MpApplyRosterEntry;
  MpScreenHooks.briefingOpen = MpBriefingIsOpen;
  MpScreenHooks.playerAircraft = OnPlayerAircraft;
  MpScreenHooks.planeRefused = OnPlaneRefused;
  MpScreenHooks.briefingHostLeft = JoinOnBriefingCancelled;
  EditorSlots.briefingReady = MpBriefingReady;
  EditorSlots.briefingCancel = MpBriefingCancel;
  MissionFileHooks.isHost = MpIsHost;
  // The world events posted while the briefing is open stay on this machine
  // until its player is ready.
  WorldEventHooks.briefingHoldsEvents = MpBriefingHoldsEvents;
  NetScreenSlots.networkStart = [] {
    if (BriefingOpen) {
      BriefingOpen = 0;
      MpStartNetworkMission();
    } else if (QuickLobbyIsOpen()) {
      MpStartQuickMission();
    }
  };
}

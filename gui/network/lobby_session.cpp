/*
 * Acts on the messages a host and its joiners exchange before a game starts, and sends those that
 * local choices call for. Events enter at MpLobbyOnBlob, which filters them and passes them to the
 * host or joiner switch; these update the roster or the kept lobby record and reach the screens
 * through hooks. Broadcasts to slot -2 also return to the host, which opens its own briefing and
 * builds its own quick mission on that return. QuickLobbyKeepPlayers must run before readiness can
 * be tracked, and QuickLobbyTick before a selection is relayed.
 */
#include "gui/network/lobby_session.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/net_interface.h"
#include "multi/game/player_roster.h"
#include "gui/network/mission_transfer.h"
#include "gui/network/net_screen_state.h"
#include "gui/network/net_screens.h"

// Starts with each pointer null, so the code here tests a hook before calling it and works without
// a screen attached.
MpScreenHooksRecord MpScreenHooks = {};

namespace {

MissionReceiver Receiver;
std::string ReceivedPath;
// The own plane before the latest MpSelectPlane, or -1 for none; a refusal from the host restores
// it.
int32_t PreviousPlane = -1;
QuickLobbyPlayers Kept{};
NetPlayerList Fetched{};
int FetchedValid = 0;
int KeptValid = 0;
int QuickArmed = 0;
// Set by a relayed selection and cleared by the next tick, which limits relaying to one selection
// per tick.
int RelayLock = 0;

void Summary(const char* text) {
  if (MpScreenHooks.showSummary) MpScreenHooks.showSummary(text);
}
void Busy() {
  if (MpScreenHooks.busyCursor) MpScreenHooks.busyCursor();
}

void Send(int slot, const uint8_t* blob, int size) { net_send_blob(slot, blob, size); }

void SendCode(int slot, uint16_t code) {
  uint8_t b[BlobMaxSize];
  Send(slot, b, BlobBuildCode(b, code));
}

void OwnCallsign(char out[31]) { std::snprintf(out, 31, "%.30s", NetSession.ownCallsign); }

void GiveAircraft(int32_t plane) {
  if (MpScreenHooks.playerAircraft) MpScreenHooks.playerAircraft(MpRosterPlaneEntity(plane));
}

// The roster entry of a callsign, or -1.
int RosterEntryOf(const char* callsign) {
  char name[31];
  int32_t side, plane, state;
  for (int i = 0; i < MpRosterPlayerCount(); ++i)
    if (MpRosterGetPlayer(i, name, &side, &plane, &state) && std::strcmp(name, callsign) == 0) return i;
  return -1;
}

// The kept quick-lobby entry of a callsign, or -1.
int QuickIndexOf(const char* callsign) {
  if (!KeptValid) return -1;
  for (uint32_t i = 0; i < Kept.count && i < 8; ++i) {
    char name[31];
    // The record's 30-byte field has no room for a terminator behind a full-length callsign, so
    // the copy gets its own.
    std::memcpy(name, Kept.callsign[i], 30);
    name[30] = 0;
    if (std::strcmp(name, callsign) == 0) return static_cast<int>(i);
  }
  return -1;
}

// The state indexes Words, so it must be 0 to 2. A callsign outside the kept record changes
// nothing and sends no chat. A cancel can also complete the wait, because a player who left no
// longer holds up QuickLobbyAllReady.
void QuickStateOf(const char* callsign, uint32_t state) {
  int i = QuickIndexOf(callsign);
  if (i < 0) return;
  Kept.state[i] = state;
  static const char* const Words[] = {"Cancelled.", "is Not Ready.", "is Ready."};
  char line[80];
  std::snprintf(line, sizeof line, "%s %s", callsign, Words[state]);
  net_send_chat(line);
  if (QuickLobbyAllReady()) net_send_chat("All Players are Ready.");
}

bool BriefingOpen() { return MpScreenHooks.briefingOpen && MpScreenHooks.briefingOpen(); }

void BriefingStatus(uint16_t code, const char* callsign) {
  if (code == BlobPlayerLeftBriefing) {
    // No chat from here: the host sends the CANCEL line itself in HostOnPlayerLeftBriefing.
    MpRosterRemovePlayer(callsign);
    return;
  }
  int ready = code == BlobBriefingReady;
  MpRosterSetPlayerState(callsign, ready ? RosterReady : RosterNotReady);
  char line[80];
  std::snprintf(line, sizeof line, "%s %s", callsign, ready ? "READY" : "NOT READY");
  net_send_chat(line);
  if (!ready || !NetSession.hosting) return;
  // The host tells everyone once nobody else is left not ready; the start
  // stays its own READY.
  char own[31], name[31];
  OwnCallsign(own);
  int32_t side, plane, state;
  for (int i = 0; i < MpRosterPlayerCount(); ++i)
    if (MpRosterGetPlayer(i, name, &side, &plane, &state) && std::strcmp(name, own) != 0 && state == RosterNotReady)
      return;
  net_send_chat("All Players are Ready.");
}

// The blob carries the entry in a, the plane in b, the side in c and the state in d, while the
// hook and the roster take side before plane, hence the order b.c, b.b.
void ApplyRosterEntry(const LobbyBlob& b) {
  if (MpScreenHooks.rosterEntry) {
    MpScreenHooks.rosterEntry(b.a, b.callsign, b.c, b.b, b.d);
    return;
  }
  MpRosterSetPlayer(b.a, b.callsign, b.c, b.b, b.d);
  if (b.b >= 0) {
    MpRosterAssignPlane(b.callsign, b.b);
    char own[31];
    OwnCallsign(own);
    if (std::strcmp(own, b.callsign) == 0) GiveAircraft(b.b);
  }
}

// For other players the name comes from the sender's slot, and the callsign written in the blob is
// not used.
int HostOnBlob(const LobbyBlob& b, int sender) {
  char who[31];
  MpSlotCallsign(sender, who);
  if (sender == NetSession.ownSlot) {
    // The host's own broadcasts come back to it.
    switch (b.code) {
      case BlobStartBriefing:
        CloseHostJoinScreen();
        MpFetchPlayerList();
        if (MpScreenHooks.openBriefing) MpScreenHooks.openBriefing(b.name, MpScreenState.side + 1);
        return 1;
      case BlobOpenQuickLobby:
        if (MpScreenHooks.openQuickLobby) MpScreenHooks.openQuickLobby();
        return 1;
      case BlobQuickSelection:
        if (MpScreenHooks.quickSelection) MpScreenHooks.quickSelection(b.b, b.a);
        return 1;
      case BlobRosterEntry: ApplyRosterEntry(b); return 1;
      case BlobQuickBuild:
        // Ends readiness tracking: a late ready or cancel message finds no kept entry and sends no
        // chat.
        KeptValid = 0;
        if (MpScreenHooks.buildQuickMission) MpScreenHooks.buildQuickMission();
        return 1;
      // The host did its own part before sending the rest, such as mission chunks or a busy
      // notice, so their return is absorbed here.
      default: return 1;
    }
  }
  if (!who[0]) {
    // A joiner that leaves the briefing sends its farewell and closes its
    // connection at once: by the time the farewell is read here its player
    // may be gone already, and it is the loss that tells who left.
    if (b.code == BlobJoinerLeftBriefing) HostDropGonePlayers();
    return 0;
  }
  switch (b.code) {
    case BlobMissionRequest: HostAnswerMissionRequest(sender); return 1;
    case BlobRosterRequest: HostSendRoster(sender, b.a); return 1;
    case BlobPlaneRequest: HostOnPlaneRequest(sender, b.a); return 1;
    case BlobQuickSelection:
      if (MpScreenHooks.quickSelection) MpScreenHooks.quickSelection(b.b, b.a);
      return 1;
    case BlobQuickCancel: QuickStateOf(who, QuickLeft); return 1;
    case BlobQuickReady: QuickStateOf(who, QuickReady); return 1;
    case BlobQuickNotReady: QuickStateOf(who, QuickNotReady); return 1;
    case BlobJoinerLeftBriefing: HostOnPlayerLeftBriefing(who); return 1;
    case BlobBriefingReady:
    case BlobBriefingNotReady: BriefingStatus(b.code, who); return 1;
    default: return 0;
  }
}

int JoinOnBlob(const LobbyBlob& b) {
  switch (b.code) {
    case BlobBusy: Busy(); return 1;
    case BlobNoMission: Summary("No Mission Selected."); return 1;
    case BlobQuickMission: Summary("Quick Mission."); return 1;
    case BlobMissionFollows: Summary(" "); return 1;
    case BlobOpenQuickLobby:
      Summary("Quick Mission.");
      if (MpScreenHooks.openQuickLobby) MpScreenHooks.openQuickLobby();
      return 1;
    case BlobMissionChunk: {
      // LobbyBlobAccepted has judged the origin before this switch runs, so the host slot is
      // passed as both sender and expected host.
      int r = MpReceiveMissionChunk(&Receiver, b, NetSession.hostSlot, NetSession.hostSlot, MpReceivedMissionFile());
      if (r == MissionChunkComplete) {
        char text[sizeof MpScreenState.summary];
        std::snprintf(text, sizeof text, "%s", "No Mission Summary");
        MpMissionSummary(MpReceivedMissionFile(), text, sizeof text, 0);
        std::snprintf(MpScreenState.summary, sizeof MpScreenState.summary, "%s", text);
        Summary(text);
      }
      // Taken (0) and complete (1) count as acted on; the two negative results, rejected and bad
      // file, make the event return 0.
      return r >= 0;
    }
    case BlobStartBriefing:
      // Joiners always brief on the received file, whatever name the blob holds.
      Busy();
      CloseHostJoinScreen();
      MpFetchPlayerList();
      if (MpScreenHooks.openBriefing) MpScreenHooks.openBriefing("MultiPlayer.mis", MpScreenState.side + 1);
      return 1;
    case BlobRosterEntry: ApplyRosterEntry(b); return 1;
    case BlobPlaneAssigned: {
      MpRosterAssignPlane(b.callsign, b.a);
      char own[31];
      OwnCallsign(own);
      if (std::strcmp(own, b.callsign) == 0) GiveAircraft(b.a);
      return 1;
    }
    case BlobPlaneRefused: {
      char text[96];
      std::snprintf(text, sizeof text, "%s: %s ", "Requested plane already assigned to", b.callsign);
      if (MpScreenHooks.planeRefused) MpScreenHooks.planeRefused(text);
      // Undoes the early assignment made in MpSelectPlane. If the own player moved from plane 2 to
      // plane 5 and 5 is taken, the blob names 5 and its holder: the holder gets 5 in this roster,
      // then the own player returns to 2. With PreviousPlane at -1 there is nothing to go back to.
      MpRosterAssignPlane(b.callsign, b.a);
      char own[31];
      OwnCallsign(own);
      if (PreviousPlane >= 0) {
        MpRosterAssignPlane(own, PreviousPlane);
        GiveAircraft(PreviousPlane);
      }
      return 1;
    }
    // These come from the host, so the sender's slot does not tell which player is meant; the
    // callsign in the blob does.
    case BlobPlayerLeftBriefing:
    case BlobBriefingReady:
    case BlobBriefingNotReady: BriefingStatus(b.code, b.callsign); return 1;
    case BlobHostLeftBriefing:
      if (MpScreenHooks.briefingHostLeft) MpScreenHooks.briefingHostLeft();
      return 1;
    case BlobQuickCancel:
      if (MpScreenHooks.quickHostCancelled) MpScreenHooks.quickHostCancelled();
      return 1;
    case BlobQuickSelection:
      if (MpScreenHooks.quickSelection) MpScreenHooks.quickSelection(b.b, b.a);
      return 1;
    case BlobQuickBuild:
      if (MpScreenHooks.buildQuickMission) MpScreenHooks.buildQuickMission();
      return 1;
    default: return 0;
  }
}

}  // namespace

void MpSlotCallsign(int slot, char out[31]) {
  out[0] = 0;
  if (NetPlayer* p = net_player(slot)) std::snprintf(out, 31, "%.30s", p->callsign);
}
int MpOwnSlot() { return NetSession.ownSlot; }
int MpHostSlot() { return NetSession.hostSlot; }

// The order of the tests matters: the length packed in the argument is held against the event's
// data size before the parser reads that many bytes, and the code must be parsed before
// LobbyBlobAccepted can judge it. An event that fails a test returns 0 and changes nothing here.
int MpLobbyOnBlob(const NetEvent* event) {
  if (!event || event->code != NetEventLobbyBlob) return 0;
  int sender = NetBlobSender(event->argument);
  int length = NetBlobLength(event->argument);
  if (length > NetEventDataSize) return 0;
  LobbyBlob b{};
  if (!LobbyBlobParse(event->data, static_cast<size_t>(length), &b)) return 0;
  int hosting = NetSession.hosting;
  if (!LobbyBlobAccepted(b.code, sender, hosting, NetSession.ownSlot, NetSession.hostSlot)) return 0;
  return hosting ? HostOnBlob(b, sender) : JoinOnBlob(b);
}

void HostSendMissionKind(int kind) {
  SendCode(-2, kind == MpMissionFileKind ? BlobMissionFollows : kind == MpQuickMissionKind ? BlobQuickMission
                                                                                             : BlobNoMission);
}

// Records the kind and path as well as sending the file, because HostAnswerMissionRequest reads
// them again to serve a joiner that asks later.
int HostChooseMissionFile(const char* path, const char* name) {
  MpScreenState.missionKind = MpMissionFileKind;
  std::snprintf(MpScreenState.missionPath, sizeof MpScreenState.missionPath, "%s", path ? path : "");
  std::snprintf(MpScreenState.missionName, sizeof MpScreenState.missionName, "%s", name ? name : "");
  char text[sizeof MpScreenState.summary];
  std::snprintf(text, sizeof text, "%s", "No Mission Summary");
  MpMissionSummary(path, text, sizeof text, 0);
  std::snprintf(MpScreenState.summary, sizeof MpScreenState.summary, "%s", text);
  Summary(text);
  return MpSendMissionFile(path, -2) > 0;
}

void HostChooseQuickMission() {
  MpScreenState.missionKind = MpQuickMissionKind;
  Summary("Quick Mission.");
  HostSendMissionKind(MpQuickMissionKind);
}

void HostAnswerMissionRequest(int slot) {
  if (!net_player(slot) || slot == NetSession.ownSlot) return;
  int kind = MpScreenState.missionKind;
  // The kind goes out before the file: a joiner blanks its summary on BlobMissionFollows, and the
  // last chunk then fills it in. Sent the other way round, the finished summary would be blanked.
  SendCode(slot, kind == MpMissionFileKind ? BlobMissionFollows : kind == MpQuickMissionKind ? BlobQuickMission
                                                                                             : BlobNoMission);
  if (kind == MpMissionFileKind) MpSendMissionFile(MpScreenState.missionPath, slot);
}

void HostSendStartBriefing(const char* name) {
  uint8_t b[BlobMaxSize];
  // The host's own briefing opens when this broadcast comes back to HostOnBlob, not here.
  Send(-2, b, BlobBuildMissionName(b, name));
  host_withdraw_advert();
}

// The first request processed gets the plane, since the next one finds the holder in the roster.
// Asking for a plane the player already holds passes the name test and is announced again. An
// index outside 0 to MpRosterPlaneCount() - 1 gets no answer.
void HostOnPlaneRequest(int slot, int32_t plane) {
  char who[31];
  MpSlotCallsign(slot, who);
  if (!who[0] || plane < 0 || plane >= MpRosterPlaneCount()) return;
  uint8_t b[BlobMaxSize];
  char holder[31];
  if (MpRosterPlaneHolderName(plane, holder) && std::strcmp(holder, who) != 0) {
    Send(slot, b, BlobBuildSlotCallsign(b, BlobPlaneRefused, plane, holder));
    return;
  }
  MpRosterAssignPlane(who, plane);
  Send(-2, b, BlobBuildSlotCallsign(b, BlobPlaneAssigned, plane, who));
}

// Can be reached twice for one departure, through the farewell message and through
// HostDropGonePlayers. The first call removes the roster entry, so the second stops at
// RosterEntryOf and announces nothing.
void HostOnPlayerLeftBriefing(const char* callsign) {
  char own[31];
  OwnCallsign(own);
  if (!NetSession.hosting || !BriefingOpen() || !callsign || std::strcmp(callsign, own) == 0 ||
      RosterEntryOf(callsign) < 0)
    return;
  // The host's registry lets the player go now, so its READY no longer
  // waits for it whatever comes next; its own 351 then finds nobody.
  MpRosterRemovePlayer(callsign);
  uint8_t b[BlobMaxSize];
  Send(-2, b, BlobBuildCallsign(b, BlobPlayerLeftBriefing, callsign));
  char line[80];
  std::snprintf(line, sizeof line, "%s CANCEL", callsign);
  net_send_chat(line);
}

void HostDropGonePlayers() {
  if (!NetSession.hosting || !BriefingOpen()) return;
  // Walks from the last entry down, because HostOnPlayerLeftBriefing removes entries on the way;
  // going up, a removal could shift the next entry into the index just visited, and it would be
  // skipped.
  for (int i = MpRosterPlayerCount() - 1; i >= 0; --i) {
    char name[31];
    int32_t side = 0, plane = -1, state = 0;
    if (!MpRosterGetPlayer(i, name, &side, &plane, &state)) continue;
    bool connected = false;
    for (int slot = 0; slot < NetMaxPlayers && !connected; ++slot) {
      NetPlayer* p = net_player(slot);
      connected = p && (p->connected || slot == NetSession.ownSlot) &&
                  std::strncmp(p->callsign, name, RosterCallsignLength) == 0;
    }
    if (!connected) HostOnPlayerLeftBriefing(name);
  }
}

void HostSendRoster(int slot, int32_t entry) {
  if (!net_player(slot)) return;
  for (int i = 0; i < MpRosterPlayerCount(); ++i) {
    // An entry of -2 means the whole roster; any other value sends the one entry with that index,
    // or nothing if there is none.
    if (entry != -2 && entry != i) continue;
    char name[31];
    int32_t side = 0, plane = -1, state = 0;
    if (!MpRosterGetPlayer(i, name, &side, &plane, &state)) continue;
    uint8_t b[BlobMaxSize];
    Send(slot, b, BlobBuildRosterEntry(b, i, plane, side, state, name));
  }
}

int MpFetchPlayerList() {
  FetchedValid = NetGetPlayerList(&Fetched);
  if (!FetchedValid) std::memset(&Fetched, 0, sizeof Fetched);
  return FetchedValid;
}

const NetPlayerList& MpFetchedPlayers() { return Fetched; }

uint32_t MpLocalOwnerBase() {
  if (!FetchedValid || Fetched.ownSlot < 0 || Fetched.ownSlot >= NetMaxPlayers) return 0;
  // Slot 3 gives 0x03000000. Slot 0 gives 0, the same value as no list, so the result alone does
  // not tell the two apart.
  return static_cast<uint32_t>(Fetched.ownSlot) << 24;
}

void JoinRequestMission() {
  char own[31];
  OwnCallsign(own);
  uint8_t b[BlobMaxSize];
  Send(NetSession.hostSlot, b, BlobBuildCallsign(b, BlobMissionRequest, own));
}

void MpSetReceivedMissionPath(const char* path) { ReceivedPath = path ? path : ""; }
// Resolves the default on first use, or again after the path was set to null or empty. The pointer
// belongs to ReceivedPath and is good only until the path is set again.
const char* MpReceivedMissionFile() {
  if (ReceivedPath.empty()) ReceivedPath = MpReceivedMissionPath();
  return ReceivedPath.c_str();
}

// The old plane must be read before the new one is assigned, or PreviousPlane would hold the new
// one and a refusal could not go back. The lock spans the lookup, the assignment and the send, so
// other threads that take NetLock see them as one step.
void MpSelectPlane(int32_t plane) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  char own[31];
  OwnCallsign(own);
  int entry = RosterEntryOf(own);
  char name[31];
  int32_t side = 0, current = -1, state = 0;
  if (entry >= 0) MpRosterGetPlayer(entry, name, &side, &current, &state);
  PreviousPlane = current;
  MpRosterAssignPlane(own, plane);
  GiveAircraft(plane);
  uint8_t b[BlobMaxSize];
  if (NetSession.hosting)
    Send(-2, b, BlobBuildSlotCallsign(b, BlobPlaneAssigned, plane, own));
  else
    Send(NetSession.hostSlot, b, BlobBuildSlotCallsign(b, BlobPlaneRequest, plane, own));
}

int32_t MpPreviousPlane() { return PreviousPlane; }

void QuickLobbyBuildPlayers(QuickLobbyPlayers* out) {
  std::memset(out, 0, sizeof *out);
  // Slots without a player are skipped, so a record index is not a slot number: players in slots
  // 0, 2 and 5 become entries 0, 1 and 2.
  for (int slot = 0; slot < NetMaxPlayers && out->count < 8; ++slot) {
    NetPlayer* p = net_player(slot);
    if (!p) continue;
    uint32_t i = out->count++;
    int32_t info = slot == NetSession.ownSlot ? NetSession.ownInfo : p->info;
    int32_t side = MpInfoSide(info);
    out->side[i] = side == 1 ? 1 : 0;
    BlobWriteCallsign(reinterpret_cast<uint8_t*>(out->callsign[i]), p->callsign);
    out->state[i] = QuickNotReady;
    if (slot == NetSession.ownSlot) out->ownIndex = i;
  }
  out->hostFlag = NetSession.hosting ? 1 : 0;
}

void QuickLobbyPlayersFromList(const NetList* list, QuickLobbyPlayers* out) {
  std::memset(out, 0, sizeof *out);
  char own[31];
  OwnCallsign(own);
  // A null list yields an empty record; lines past the eighth player are left out, as the arrays
  // hold eight.
  for (int i = 0; list && i < list->count && out->count < 8; ++i) {
    const NetPlayerInfo& info = list->lines[i].info;
    char name[31];
    std::snprintf(name, sizeof name, "%.30s", info.callsign);
    const uint32_t n = out->count++;
    out->side[n] = MpInfoSide(info.info) == 1 ? 1 : 0;
    BlobWriteCallsign(reinterpret_cast<uint8_t*>(out->callsign[n]), name);
    out->state[n] = QuickNotReady;
    if (std::strcmp(name, own) == 0) out->ownIndex = n;
  }
  out->hostFlag = NetSession.hosting ? 1 : 0;
}

void QuickLobbyKeepPlayers(const QuickLobbyPlayers* record) {
  if (!record) return;
  Kept = *record;
  KeptValid = 1;
}
const QuickLobbyPlayers* QuickLobbyKept() { return KeptValid ? &Kept : nullptr; }

void QuickLobbyTick() {
  QuickArmed = 1;
  RelayLock = 0;
}

// A change before the first tick, or a second one within a tick, returns 0 and is dropped, not
// queued.
int QuickLobbyOnSelChange(int32_t selection, int32_t control, int32_t panel) {
  if (!QuickArmed || RelayLock) return 0;
  uint8_t b[BlobMaxSize];
  int size = BlobBuildSelection(b, selection, control, panel);
  Send(NetSession.hosting ? -2 : NetSession.hostSlot, b, size);
  RelayLock = 1;
  return 1;
}

void QuickLobbyJoinReady(int ready) {
  char own[31];
  OwnCallsign(own);
  uint8_t b[BlobMaxSize];
  Send(NetSession.hostSlot, b, BlobBuildCallsign(b, ready ? BlobQuickReady : BlobQuickNotReady, own));
}

void QuickLobbyJoinCancel() {
  char own[31];
  OwnCallsign(own);
  uint8_t b[BlobMaxSize];
  Send(NetSession.hostSlot, b, BlobBuildCallsign(b, BlobQuickCancel, own));
}

// The own entry is skipped and a player who left counts as done, so a lobby holding just the host
// is ready. Without a kept record the answer is 0.
int QuickLobbyAllReady() {
  if (!KeptValid) return 0;
  for (uint32_t i = 0; i < Kept.count && i < 8; ++i) {
    if (i == Kept.ownIndex) continue;
    if (Kept.state[i] == QuickNotReady) return 0;
  }
  return 1;
}

void QuickLobbyReset() {
  KeptValid = 0;
  QuickArmed = 0;
  RelayLock = 0;
  std::memset(&Kept, 0, sizeof Kept);
}

int QuickLobbyHostStart(int32_t ownPlanes) {
  if (ownPlanes <= 0) {
    if (MpScreenHooks.chatLine) MpScreenHooks.chatLine("HOST INFO: You must have at least 1 plane in your flight.", MpChatError);
    return 0;
  }
  if (!QuickLobbyAllReady()) {
    for (uint32_t i = 0; i < Kept.count && i < 8; ++i) {
      if (i == Kept.ownIndex || Kept.state[i] != QuickNotReady) continue;
      char name[31];
      std::memcpy(name, Kept.callsign[i], 30);
      name[30] = 0;
      char line[96];
      std::snprintf(line, sizeof line, "%s => %s", "HOST INFO: Player Not Ready", name);
      if (MpScreenHooks.chatLine) MpScreenHooks.chatLine(line, MpChatError);
    }
    return 0;
  }
  net_send_chat("All Players are Ready.");
  Busy();
  SendCode(-2, BlobBusy);
  net_send_chat("Loading Quick Mission...");
  uint8_t b[BlobMaxSize];
  // The host's own mission is built when this broadcast returns to HostOnBlob, which also drops
  // the kept record.
  Send(-2, b, BlobBuildCallsign(b, BlobQuickBuild, ""));
  host_begin_start();
  return 1;
}

void QuickLobbyHostCancel() {
  Busy();
  SendCode(-2, BlobBusy);
  uint8_t b[BlobMaxSize];
  // Joiners react through quickHostCancelled; the host's returning copy is absorbed in HostOnBlob,
  // so the host resets its lobby state here itself.
  Send(-2, b, BlobBuildCallsign(b, BlobQuickCancel, ""));
  QuickLobbyReset();
  host_advert_now();
}

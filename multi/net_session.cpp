#include "multi/net_session.h"

#include "core/base/net_interface.h"
#include "core/text/command_line.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_services.h"
#include "core/world/skip_list.h"
#include "core/world/world_events.h"
#include "flight/weapons/weapon_services.h"
#include "missions/campaign/kiosk.h"
#include "missions/session/session.h"
#include "multi/net/net_core.h"
#include "scene/commands/flight_commands.h"

namespace {

void SendAll(const uint8_t* frame, int size) {
  if (TheNetInterface.sendAll) TheNetInterface.sendAll(frame, size, 0);
}
void SendTo(int slot, const uint8_t* frame, int size) {
  if (TheNetInterface.sendTo) TheNetInterface.sendTo(slot, frame, size, 0);
}
uint32_t WaitingMask() {
  uint32_t waiting = 0;
  if (TheNetInterface.getMasks) TheNetInterface.getMasks(nullptr, &waiting);
  return waiting;
}
int Peek(int slot) { return TheNetInterface.peek ? TheNetInterface.peek(slot) : -1; }

// One whole frame: its first byte is its length. A frame whose length byte
// cannot start a frame means the stream has lost step: the player is
// dropped.
int Receive(int slot, uint8_t* buffer, int capacity) {
  if (!TheNetInterface.peek || !TheNetInterface.receive) return 0;
  int length = TheNetInterface.peek(slot);
  if (length < 0) return 0;
  if (length < WorldEventFrameHeader || length > capacity) {
    if (TheNetInterface.dropPlayer) TheNetInterface.dropPlayer(slot);
    return 0;
  }
  int got = TheNetInterface.receive(slot, buffer, length, 1);
  return got > 0 ? got : 0;
}

// Queues the removal of every aircraft and vehicle copy that `slot` owned:
// nobody moves them any more, so they would hang frozen in the sky. The
// registry's lists are walked directly, without its shared cursors, since
// the socket layer may call this in the middle of a loop over the world;
// the removals themselves wait for the next world-event dispatch.
void DropCopiesOf(int slot) {
  if (!EntityRegistryLive() || slot < 0 || static_cast<uint32_t>(slot) == EntityIdBase() >> 24) return;
  for (int list : {ListRemoteAircraft, ListRemoteVehicles}) {
    const EntitySkipList* l = GetEntityList(list);
    if (!l || !l->head) continue;
    for (SkipNode* n = SkipNodeNext(l->head, 1); n; n = SkipNodeNext(n, 1)) {
      const SimEntity* e = SkipNodeEntity(n);
      if (!e || e->id >> 24 != static_cast<uint32_t>(slot)) continue;
      uint8_t payload[4];
      SetEventWord(payload, 0, static_cast<int32_t>(e->id));
      PostWorldEvent(4, EventEntityRemoved, payload, WorldEventLocal);
    }
  }
}

// A player left the running game: quit, or its link was lost.
void PlayerLeft(int slot, const char* callsign) {
  MpRosterRemovePlayer(callsign);
  DropCopiesOf(slot);
}

}  // namespace

int MpIsHost() { return NetSession.hosting ? 1 : 0; }

void InstallNetworkServices(void (*messageBox)(const char* title, const char* button, const char* text)) {
  WorldEventHooks.netSendAll = SendAll;
  WorldEventHooks.netSendTo = SendTo;
  WorldEventHooks.netWaitingMask = WaitingMask;
  WorldEventHooks.netPeek = Peek;
  WorldEventHooks.netReceive = Receive;
  NetUiSlots.messageBox = messageBox;
  NetGameSlots.playerLeft = PlayerLeft;
  // A network game is one the network was started for.
  EntityHooks.isNetworkGame = [] { return NetworkGame ? 1 : 0; };
  SessionSteps.localPlayerNumber = [] { return NetworkGame && NetSession.ownSlot >= 0 ? NetSession.ownSlot : 0; };
  SessionSteps.armamentSyncCreate = [] { ArmamentSyncCreate(); };
  SessionSteps.armamentSyncFree = ArmamentSyncFree;
  // Whether this machine hosts, for the flight results.
  KioskServices.isHost = MpIsHost;
  WorldEventHooks.armamentSyncAdd = [](uint32_t id) { ArmamentSyncAdd(TheArmamentSync, id); };
  WeaponHooks.armamentSyncMark = [](uint32_t id, uint32_t bits) { ArmamentSyncMark(TheArmamentSync, id, bits); };
  WorldEventHooks.netMotionStateCreate = NetMotionStateCreate;
  WorldEventHooks.netMotionStoreFlags = [](SimEntity* e, int32_t flags) {
    if (e->netMotion) e->netMotion->gunBits = static_cast<uint32_t>(flags);
  };
  auto reset = [](SimEntity* e) { NetMotionStateReset(e->netMotion, e); };
  WorldEventHooks.netMotionStateReset = reset;
  FlightCommandHooks.netMotionStateReset = reset;
}

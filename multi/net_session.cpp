#include "multi/net_session.h"

#include "core/base/net_interface.h"
#include "core/text/command_line.h"
#include "core/world/entity.h"
#include "core/world/entity_services.h"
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

}  // namespace

int MpIsHost() { return NetSession.hosting ? 1 : 0; }

void InstallNetworkServices(void (*messageBox)(const char* title, const char* button, const char* text)) {
  WorldEventHooks.netSendAll = SendAll;
  WorldEventHooks.netSendTo = SendTo;
  WorldEventHooks.netWaitingMask = WaitingMask;
  WorldEventHooks.netPeek = Peek;
  WorldEventHooks.netReceive = Receive;
  NetUiSlots.messageBox = messageBox;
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

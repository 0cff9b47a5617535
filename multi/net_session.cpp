#include "multi/net_session.h"

#include "core/base/net_interface.h"
#include "core/world/world_events.h"
#include "multi/net/net_core.h"

NetCallCounts NetCalls = {};

void ArmamentSyncClearMarks() { ++NetCalls.clearMarks; }
void ArmamentSyncSend() { ++NetCalls.send; }
void NetMotionInstallPolicies() { ++NetCalls.policies; }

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

void InstallNetworkServices(void (*messageBox)(const char* title, const char* button, const char* text)) {
  WorldEventHooks.netSendAll = SendAll;
  WorldEventHooks.netSendTo = SendTo;
  WorldEventHooks.netWaitingMask = WaitingMask;
  WorldEventHooks.netPeek = Peek;
  WorldEventHooks.netReceive = Receive;
  NetUiSlots.messageBox = messageBox;
}

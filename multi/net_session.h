// The multiplayer services the application spine calls. Least form until
// the network layer arrives: no session can be started, the armament sync
// list is empty and the socket notices have nobody to go to.
#pragma once

#include <cstdint>

void ArmamentSyncClearMarks();
void ArmamentSyncSend();
// Starts the network game asked for on the command line: 1, or 0 when it
// cannot (always, until the network layer exists; a message says so).
int NetStartFromCommandLine();
void NetMotionInstallPolicies();
// The network part of the window procedure (socket notices, 1025).
void net_handle_message(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct NetCallCounts {
  int32_t clearMarks, send, starts, policies, socketNotices;
};
extern NetCallCounts NetCalls;

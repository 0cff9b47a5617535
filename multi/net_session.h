// The multiplayer services the application spine calls. The armament flag
// sync and the motion policies are least forms until the game side of the
// network arrives; the start, the socket notices and the network's slots of
// the world-event layer are the network core's.
#pragma once

#include <cstdint>

void ArmamentSyncClearMarks();
void ArmamentSyncSend();
// Starts the network game asked for on the command line: 1, or 0 when none
// was asked for.
int NetStartFromCommandLine();
void NetMotionInstallPolicies();
// The network part of the window procedure (socket notices, 1025; the net
// timer): always 0.
intptr_t net_handle_message(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Fills the world-event layer's network slots (send, masks, peek, receive)
// with the network core's operations, through the interface table, and the
// network core's message box with the front end's.
void InstallNetworkServices(void (*messageBox)(const char* title, const char* button, const char* text));

struct NetCallCounts {
  int32_t clearMarks, send, policies;
};
extern NetCallCounts NetCalls;

// The multiplayer services the application spine calls: the armament flag
// sync around each flight pass, the motion policies, the start, the socket
// notices, and the network's slots of the world-event layer, the weapons,
// the flight commands and the session.
#pragma once

#include <cstdint>

#include "multi/game/armament_sync.h"
#include "multi/game/net_motion.h"
#include "multi/game/player_roster.h"

// Starts the network game asked for on the command line: 1, or 0 when none
// was asked for.
int NetStartFromCommandLine();
// The network part of the window procedure (socket notices, 1025; the net
// timer): always 0.
intptr_t net_handle_message(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Fills the world-event layer's network slots (send, masks, peek, receive)
// with the network core's operations, through the interface table; the
// network core's message box with the front end's; and the slots through
// which the world events, the weapons, the flight commands and the session
// reach the motion states, the armament sync and the local player number.
void InstallNetworkServices(void (*messageBox)(const char* title, const char* button, const char* text));

// Nonzero when this machine hosts the network game.
int MpIsHost();

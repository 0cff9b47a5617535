#include "multi/net_session.h"

#include <cstdio>

NetCallCounts NetCalls = {};

void ArmamentSyncClearMarks() { ++NetCalls.clearMarks; }
void ArmamentSyncSend() { ++NetCalls.send; }

int NetStartFromCommandLine() {
  ++NetCalls.starts;
  std::fprintf(stderr, "Network games are not available in this build.\n");
  return 0;
}

void NetMotionInstallPolicies() { ++NetCalls.policies; }

void net_handle_message(void*, uint32_t, uintptr_t, intptr_t) { ++NetCalls.socketNotices; }

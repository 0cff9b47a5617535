#include "core/base/net_interface.h"

#include <cstring>

NetInterface TheNetInterface = {};

void NetCloseInterface() {
    if (TheNetInterface.close) TheNetInterface.close();
    TheNetInterface = NetInterface{};
}

int NetGetPlayerList(NetPlayerList* out) {
    std::memset(out, 0, sizeof *out);
    if (!TheNetInterface.getPlayers) return 0;
    return TheNetInterface.getPlayers(out) ? 1 : 0;
}

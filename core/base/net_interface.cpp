/*
 * Ends the network session, fetches its player list and turns address and hexadecimal text into
 * numbers. The session calls go through the shared table TheNetInterface, where an empty slot
 * means there is nothing to call; the two parsers use no shared state.
 */
#include "core/base/net_interface.h"

#include <cstring>

NetInterface TheNetInterface = {};

void NetCloseInterface() {
    void (*shutdown)() = TheNetInterface.shutdown;
    if (shutdown) shutdown();
    TheNetInterface = NetInterface{};
}

int NetGetPlayerList(NetPlayerList* out) {
    // Zeroed before the slot is tested, so without a session the caller still reads no players
    // instead of old data.
    std::memset(out, 0, sizeof *out);
    if (!TheNetInterface.getPlayers) return 0;
    return TheNetInterface.getPlayers(out) ? 1 : 0;
}

// Each part is refused when it is empty or above 255, where the old form
// kept its low 8 bits and so reached another machine ("300.1.2.3" became
// 44.1.2.3).
int net_parse_ipv4(const char* text, uint32_t* out) {
    if (!text || !out) return 0;
    char copy[20];
    size_t n = 0;
    while (n < sizeof copy - 1 && text[n]) {
        copy[n] = text[n];
        ++n;
    }
    if (text[n]) return 0;
    copy[n] = 0;
    uint32_t value = 0;
    const char* p = copy;
    for (int part = 0; part < 4; ++part) {
        int number = 0, digits = 0;
        while (*p >= '0' && *p <= '9') {
            number = number * 10 + (*p++ - '0');
            // Tested after each digit, so number cannot grow past 2559.
            if (++digits > 3 || number > 255) return 0;
        }
        if (!digits) return 0;
        value = value << 8 | static_cast<uint32_t>(number);
        if (part < 3 && *p++ != '.') return 0;
    }
    if (*p) return 0;
    *out = value;
    return 1;
}

// Bytes are written pair by pair, "1F" giving 31, so a bad character further on returns 0 with the
// earlier bytes already stored in out.
int net_hex_to_bytes(const char* text, uint8_t* out, int digits) {
    if (digits < 0 || digits % 2) return 0;
    if (digits == 0) return 1;
    if (!text) return 0;
    for (int i = 0; i < digits; i += 2) {
        int pair[2];
        for (int k = 0; k < 2; ++k) {
            char c = text[i + k];
            if (c >= '0' && c <= '9') pair[k] = c - '0';
            else if (c >= 'a' && c <= 'f') pair[k] = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') pair[k] = c - 'A' + 10;
            else return 0;  // includes the end of the text
        }
        out[i / 2] = static_cast<uint8_t>(pair[0] << 4 | pair[1]);
    }
    return 1;
}

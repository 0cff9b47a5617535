#pragma once
// The operations through which the game uses the network layer: a table of
// 15 slots that the network layer fills when a session layer is opened and
// clears when it is closed (all null: no network session), the settings
// block that travels with it, and the two address parsers the command line
// shares with the network layer.
#include <cstdint>

enum : int { NetMaxPlayers = 8, NetPlayerNameLength = 30 };

// Filled by slot 1 (zeroed first).
struct NetPlayerList {
    char names[NetMaxPlayers][NetPlayerNameLength];
    int sides[NetMaxPlayers];  // second byte of each player's info word
    unsigned presentMask;      // bit n: player slot n is connected (not the own slot)
    int ownSlot;
    int playerCount;
};

// The network core reports what happened through this callback: an event
// code, a 16-bit argument and up to 512 bytes of data.
using NetEventCallback = int (*)(int code, int argument, const void* data);

struct NetSettings {
    int32_t timerPeriod;        // milliseconds, 100 after opening
    int32_t joinInProgress;     // bit 0: players may join a started game
    char joinPassword[30];
    char title[80];
    NetEventCallback eventCallback;
};

struct NetInterface {
    void (*service)();                                                   // 0: once per main-loop pass
    int (*getPlayers)(NetPlayerList* out);                               // 1
    int (*getMasks)(uint32_t* connected, uint32_t* waiting);             // 2
    int (*sendTo)(int slot, const void* bytes, int length, int flags);   // 3: bytes taken, -1 no player
    int (*sendAll)(const void* bytes, int length, int flags);            // 4
    int (*flushTo)(int slot);                                            // 5
    void (*flushAll)();                                                  // 6
    int (*receive)(int slot, void* buffer, int size, int checkSize);     // 7
    int (*peek)(int slot);                                               // 8: next game byte or -1
    void (*dropPlayer)(int slot);                                        // 9
    void (*getSettings)(NetSettings* out);                               // 10
    void (*setSettings)(const NetSettings* in);                          // 11
    void (*close)();                                                     // 12
    void (*shutdown)();                                                  // 13
    int (*settingsChanged)(const NetSettings* old, const NetSettings* now);  // 14
};

extern NetInterface TheNetInterface;

// Slot 12: ends the session (slot 13, when set) and clears the table.
void NetCloseInterface();
// 1 with the player list when a session offers one.
int NetGetPlayerList(NetPlayerList* out);

// Dotted IPv4 text into a u32 (first number in the top byte): 1, or 0 unless
// there are exactly four decimal parts of 0..255 (at most 19 characters).
int net_parse_ipv4(const char* text, uint32_t* out);
// `digits` hexadecimal characters (an even count) into digits / 2 bytes,
// high digit first: 1, or 0 for any other character or a shorter text.
int net_hex_to_bytes(const char* text, uint8_t* out, int digits);

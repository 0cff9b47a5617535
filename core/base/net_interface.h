#pragma once
// The operations through which the game uses the network layer. This is the
// least form until the network layer arrives: the table the chat entry and
// the main loop call, empty (no network game) until a session fills it.

enum : int { NetMaxPlayers = 8, NetPlayerNameLength = 30 };

struct NetPlayerList {
    char names[NetMaxPlayers][NetPlayerNameLength];
    int sides[NetMaxPlayers];
    unsigned presentMask; // bit n: player slot n is present
    int ownSlot;
    int playerCount;
};

struct NetInterface {
    void (*service)();                    // once per main-loop pass
    int (*getPlayers)(NetPlayerList* out); // 1 with the list, 0 when there is none
    void (*flushAll)();
    void (*close)();
};

// All operations null: no network session.
extern NetInterface TheNetInterface;

// Shuts the session down (when there is one) and clears the table.
void NetCloseInterface();
// 1 with the player list when a session offers one.
int NetGetPlayerList(NetPlayerList* out);

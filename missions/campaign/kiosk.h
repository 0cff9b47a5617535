// The kiosk's kill board: at the end of every flight in kiosk mode (game
// type 8) the flight's score sheet is written to "killboard.txt" in the
// missions folder and sent to the results server named by "server.dat".
//
// server.dat ("data\server.dat" below the data folder): its first line is
// the server's address, "http://host[:port][/path]" or "https://...". No
// file, an empty line or any other address: nothing is sent and the board
// stays on disk. There is no built-in server.
//
// The board is deleted only after the server accepted it. A board kept from
// a failed upload is sent again, with the new record after it, at the end
// of the next kiosk flight. It never grows past what one upload sends
// (65,535 bytes): the oldest records make room for the newest, with one
// message.
#pragma once

#include <cstddef>
#include <ctime>

class SimEntity;

// The clock of the board's date and time (seconds since 1970, UTC); the
// system clock while empty.
struct KioskServicesRecord {
  time_t (*now)();
  int (*isHost)();  // this machine hosts the network game (empty: 1)
};
extern KioskServicesRecord KioskServices;

// The address of server.dat into `out`: 1 when it names an http:// or
// https:// server, else 0 (with `out` empty).
int ReadKioskServerAddress(char* out, size_t size);
// Sends the board file: 1 when the server accepted it. The connection is
// closed on every path.
int UploadKillBoard(const char* path);

// The end of every flight: the player's side, whether his aircraft was
// destroyed, the network state and callsign; in kiosk mode the kill board.
void RecordFlightResults(SimEntity* player);

// The results client: one connection at a time to a results server named
// by an "http://" or "https://" address. The four calls go in this order:
// connect, initialise, send, close; each returns 1 on success and 0 on
// failure. Close always releases the connection (whatever went before) and
// returns 1 only when a record was sent and accepted.
//
// A record travels as the body of one HTTP POST to the address, with the
// content type "text/plain"; the server accepts it with any 2xx status.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the connection record for the address; 0 for anything but an
// http:// or https:// address with a host, or when one is still open.
int ResultsConnect(const char* address);
// The session's parameters: `block` and `flag` are the caller's words (the
// first word of the block and the flag must be 1), `attempts` how often a
// record is tried when the server cannot be reached (1..10) and
// `timeoutSeconds` the time all attempts together may take (1..600), so a
// server out of reach holds the caller no longer than that.
int ResultsInitialize(const int32_t* block, const int32_t* flag, int32_t attempts, int32_t timeoutSeconds);
// Sends `length` bytes of `data` as one record on channel 0 (the only one).
int ResultsSend(int32_t channel, const char* data, size_t length);
int ResultsClose();
// 1 while a connection record is open (for tests).
int ResultsConnectionOpen();

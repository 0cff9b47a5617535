// The join challenge: digests and the constant-time comparison.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int { NetChallengeSize = 16, NetAnswerSize = 30 };

// A fresh random challenge: 1, or 0 when the system gives no random bytes.
int net_make_challenge(uint8_t out[NetChallengeSize]);
// The joiner's answer: HMAC-SHA-256 of the challenge keyed by the password
// (at most 29 characters), its first 30 bytes.
void net_join_answer(const char* password, const uint8_t challenge[NetChallengeSize], uint8_t out[NetAnswerSize]);
// 1 when the n bytes are equal; the time taken does not depend on where
// they differ.
int net_same_bytes(const uint8_t* a, const uint8_t* b, size_t n);

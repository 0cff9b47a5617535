// Random numbers. Two seeded generators, so that a seeded run repeats
// exactly:
// - the run-time library's 15-bit linear congruential generator
//   (x := x * 214013 + 2531011, result (x >> 16) & 0x7FFF);
// - a shuffled generator: the minimal standard multiplicative generator
//   (16807, modulus 2^31 - 1) behind a 32-entry Bays-Durham shuffle table.
#pragma once

#include <cstdint>

constexpr int32_t kRuntimeRandMax = 32767;

// State of the run-time library's generator (exposed for tests and replays).
extern uint32_t RuntimeRandState;

// Seeds the run-time library's generator.
void RuntimeSrand(uint32_t seed);

// Next value of the run-time library's generator: 0..32767.
int32_t RuntimeRand();

// Seeds both generators; the next ShuffledRandomInt refills its table.
void SeedRandom(int16_t seed);

// 0..n-1 from the shuffled generator; 0 (without drawing) when n <= 0.
int32_t ShuffledRandomInt(int32_t n);

// 1 when ShuffledRandomInt(100) < p, else 0.
int32_t RandomPercent(int16_t p);

// (n x rand()) >> 15 with the product taken modulo 2^32: 0..n-1 for n up to
// 131076.
int32_t RandomScaled(int32_t n);

// rand() x max / 32767: uniform in [0, max], max itself possible.
float RandomFloat(float max);

// n x rand() / 32767 + 1, limited to n: 1..n for n >= 1.
int32_t RandomOneToN(int32_t n);

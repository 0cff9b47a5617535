// High-resolution counter and millisecond clock.
//
// The counter runs on CLOCK_MONOTONIC in nanoseconds (frequency 1e9). Tests
// can replace it with a counter of their own and any frequency, including 0,
// which stands for a machine without a high-resolution counter.
#pragma once

#include <cstdint>

// Counts per second of the high-resolution counter; 0 when there is none.
int64_t QueryCounterFrequency();

// Current value of the high-resolution counter.
int64_t QueryCounter();

// Milliseconds of a free-running system clock (wraps after about 49 days).
uint32_t MillisecondTicks();

// Test hooks: replace the counter by a value the test sets and the frequency
// by the one given, until ReleaseInjectedClock.
void InjectClock(int64_t frequency, int64_t counter);
void SetInjectedCounter(int64_t counter);
void AdvanceInjectedCounter(int64_t counts);
void ReleaseInjectedClock();

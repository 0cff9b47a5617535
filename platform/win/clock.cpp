/*
 * Serves time from the monotonic system clock, or from an injected counter and frequency while the
 * injected flag is set. Millisecond ticks ignore the injection.
 */
#include "platform/win/clock.h"

#include <time.h>

namespace {

bool injected = false;
int64_t injectedFrequency = 0;
int64_t injectedCounter = 0;

int64_t MonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

int64_t QueryCounterFrequency() { return injected ? injectedFrequency : 1000000000; }

int64_t QueryCounter() { return injected ? injectedCounter : MonotonicNanoseconds(); }

uint32_t MillisecondTicks() {
  // The cast keeps the low 32 bits, so unsigned subtraction of two readings stays right across one
  // wrap.
  return static_cast<uint32_t>(static_cast<uint64_t>(MonotonicNanoseconds()) / 1000000u);
}

void InjectClock(int64_t frequency, int64_t counter) {
  injected = true;
  injectedFrequency = frequency;
  injectedCounter = counter;
}

// Has no visible effect until InjectClock, which overwrites the value.
void SetInjectedCounter(int64_t counter) { injectedCounter = counter; }

void AdvanceInjectedCounter(int64_t counts) { injectedCounter += counts; }

void ReleaseInjectedClock() {
  injected = false;
  injectedFrequency = 0;
  injectedCounter = 0;
}

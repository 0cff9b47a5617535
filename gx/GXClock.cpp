/*
 * Serves milliseconds from a steady clock or an installed replacement; the 32-bit count wraps
 * after about 49.7 days.
 */
#include "gx/GXClock.h"

#include <chrono>

static uint32_t (*gxClock)() = nullptr;

uint32_t GXMilliseconds() {
  if (gxClock) return gxClock();
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void GXSetClock(uint32_t (*clock)()) { gxClock = clock; }

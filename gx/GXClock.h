// The millisecond clock GX reads for its statistics tick. Tests may replace it.
#pragma once
#include <cstdint>

uint32_t GXMilliseconds();
// Replaces the clock; null restores the steady clock.
void GXSetClock(uint32_t (*clock)());

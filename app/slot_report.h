// The slots of the subsystems that the program must fill: a list, by
// subsystem, of those still empty. With VARNHOLD_TRACE=1 the flight start
// names each one ("EmptySlot weapons: WeaponHooks.wallClock"); the tests of
// the spine check each subsystem's list after the program's own start-up, so
// a slot filled only by a test shows up.
#pragma once

#include <string>
#include <vector>

// The subsystems the list covers, in its order.
const std::vector<std::string>& SlotSubsystems();
// The empty slots of one subsystem ("WeaponHooks.wallClock"), or of all of
// them ("weapons: WeaponHooks.wallClock") when subsystem is null.
std::vector<std::string> EmptySlots(const char* subsystem = nullptr);
// Traces every empty slot as one "EmptySlot ..." step.
void TraceEmptySlots();

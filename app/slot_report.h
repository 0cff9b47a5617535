// The slots that one subsystem fills for another: every field of every slot
// record, and a list, by the subsystem that declares the record, of those
// still empty. With VARNHOLD_TRACE=1 the flight start names each one
// ("EmptySlot scene: ViewHooks.bailOut"); the tests of the spine check each
// subsystem's list after the program's own start-up, so a slot filled only
// by a test shows up. Slots whose emptiness has a meaning of its own (a
// default clock) are listed but never named empty.
#pragma once

#include <string>
#include <vector>

// The subsystems the list covers, in its order.
const std::vector<std::string>& SlotSubsystems();
// Every slot of the list ("ViewHooks.bailOut").
std::vector<std::string> ListedSlots();
// Traces every empty slot as one "EmptySlot ..." step.
void TraceEmptySlots();

// The target of a quick mission and the objectives made for it, apart from
// the generator's header so that the forces it places need not include it.
#pragma once

#include <cstdint>

// The target every later step works with.
struct QuickTarget {
  float x, y, z;         // metres; y is the ground height there
  int32_t objectId;      // -1 no target object, 0 the object lives on another machine
  char name[256];        // the town, airfield or bridge name
  char description[256]; // the word for the kind of building
};

// The objective trigger of a target (Division, City, Airbase, Bridge).
void CreateTargetObjective(const QuickTarget& target);
// The objective that watches for the last plane of an enemy squadron.
void CreateSquadronObjective(int32_t squadron);

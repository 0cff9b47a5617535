// What one machine keeps of a loaded mission at the network start: every
// machine simulates only what it owns. For a group (a flight) given which of
// its members are player-flown and where the local player's aircraft stands
// among them, the plan says which members are left out of the written
// mission, whether the rest is rotated so the local player leads, and
// whether the group moves.
//   Host:   no player-flown member: kept whole (the host flies the computer's
//           world); players but not the host: left out whole; two players
//           led by the host: members from the third on left out; two players
//           with the host at p > 1: members before p left out, the rest
//           rotated to the front, the group placed at its new first member.
//   Joiner: a group without the local player: left out whole; two players
//           with the local player at p > 1: as on the host, the group moved
//           2000 units in x and z; led by the local player: members from the
//           third on left out. Every vehicle is left out on a joiner.
#pragma once

#include <vector>

struct TrimMember {
  bool playerFlown;
  bool local;  // the local player's aircraft
};

struct TrimPlan {
  std::vector<int> dropped;  // member indexes left out, ascending
  int rotate = 0;            // members moved from the front to the back (= dropped ones before p)
  bool dropGroup = false;    // no member is left
  bool placeAtFirst = false; // the group's x and z become its new first member's (host)
  bool move2000 = false;     // the group moves by 2000 in x and z (joiner)
};

TrimPlan MpPlanGroupTrim(const std::vector<TrimMember>& members, bool hosting);
// Counts a group's player-flown members and the 1-based position of the
// local player's aircraft (0 when it is not there).
void MpCountPlayerPlanes(const std::vector<TrimMember>& members, int* count, int* position);

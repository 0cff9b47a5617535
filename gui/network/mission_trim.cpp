/*
 * Decides which members of a flight group to drop and how to reorder the rest, from the
 * player-flown count and the local player's place; it only fills a plan and changes no group
 * itself.
 */
#include "gui/network/mission_trim.h"

#include <cstddef>

void MpCountPlayerPlanes(const std::vector<TrimMember>& members, int* count, int* position) {
  int c = 0, p = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i].playerFlown) ++c;
    // The first local member wins, counted from 1, which leaves 0 to mean none.
    if (members[i].local && !p) p = static_cast<int>(i) + 1;
  }
  if (count) *count = c;
  if (position) *position = p;
}

TrimPlan MpPlanGroupTrim(const std::vector<TrimMember>& members, bool hosting) {
  TrimPlan plan;
  int count = 0, p = 0;
  MpCountPlayerPlanes(members, &count, &p);
  const int n = static_cast<int>(members.size());
  auto dropAll = [&] {
    for (int i = 0; i < n; ++i) plan.dropped.push_back(i);
  };
  auto dropFrom = [&](int first) {
    for (int i = first; i < n; ++i) plan.dropped.push_back(i);
  };
  auto dropBefore = [&](int position) {
    for (int i = 0; i < position - 1; ++i) plan.dropped.push_back(i);
    // With the local player at position 3, members 0 and 1 are dropped and rotate is 2.
    plan.rotate = position - 1;
  };
  if (hosting) {
    // Returns before dropGroup is worked out, so the plan keeps its defaults.
    if (count == 0) return plan;
    if (p == 0) {
      dropAll();
    } else if (count == 2 && p == 1) {
      dropFrom(2);
    } else if (count == 2 && p > 1) {
      dropBefore(p);
      plan.placeAtFirst = true;
    }
  } else {
    if (p == 0) {
      dropAll();
    } else if (count == 2 && p > 1) {
      dropBefore(p);
      plan.move2000 = true;
    } else if (count == 2 && p == 1) {
      dropFrom(2);
    }
  }
  plan.dropGroup = static_cast<int>(plan.dropped.size()) == n;
  return plan;
}

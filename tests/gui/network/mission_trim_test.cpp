// What each machine keeps of a group at the network start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/network/mission_trim.h"

namespace {

// A group written as letters: 'c' computer-flown, 'p' another player,
// 'L' the local player.
std::vector<TrimMember> Group(const std::string& s) {
  std::vector<TrimMember> g;
  for (char c : s) g.push_back({c != 'c', c == 'L'});
  return g;
}

TEST(MissionTrim, EachMachineKeepsWhatItOwns) {
  struct Case {
    const char* group;
    bool hosting;
    std::vector<int> dropped;
    int rotate;
    bool dropGroup, placeAtFirst, move2000;
  } cases[] = {
      {"cccc", true, {}, 0, false, false, false},            // the computer's world stays on the host
      {"pccc", true, {0, 1, 2, 3}, 0, true, false, false},   // a joiner's flight leaves the host's file
      {"Lpcc", true, {2, 3}, 0, false, false, false},        // host leads a two-player element
      {"pLcc", true, {0}, 1, false, true, false},            // host second: it leads what is left
      {"cccc", false, {0, 1, 2, 3}, 0, true, false, false},  // a joiner keeps no computer flight
      {"pLcc", false, {0}, 1, false, false, true},           // joiner second: moved 2000
      {"Lpcc", false, {2, 3}, 0, false, false, false},
      {"Lccc", false, {}, 0, false, false, false},           // alone in its flight: kept whole
  };
  for (const Case& c : cases) {
    TrimPlan plan = MpPlanGroupTrim(Group(c.group), c.hosting);
    std::string what = std::string(c.group) + (c.hosting ? " on the host" : " on a joiner");
    EXPECT_EQ(plan.dropped, c.dropped) << what;
    EXPECT_EQ(plan.rotate, c.rotate) << what;
    EXPECT_EQ(plan.dropGroup, c.dropGroup) << what;
    EXPECT_EQ(plan.placeAtFirst, c.placeAtFirst) << what;
    EXPECT_EQ(plan.move2000, c.move2000) << what;
  }
  int count = 0, position = 0;
  MpCountPlayerPlanes(Group("cpLp"), &count, &position);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(position, 3);
}

}  // namespace

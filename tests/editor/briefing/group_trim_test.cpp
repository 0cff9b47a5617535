// A flight trimmed at the network start: the members left out are flagged
// and stand behind the kept ones, which keep their order; the count, the
// group's place and the flags follow the plan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/world/entity.h"
#include "editor/briefing/network_briefing.h"

namespace {

struct Flight {
  AircraftEntity planes[4];
  SimEntity* slots[4];
  GroupEntity group;
  // 'c' computer-flown, 'p' another player, 'L' the local player; plane i
  // stands at x = 100 i, z = 10 i, the group at the origin.
  explicit Flight(const std::string& kinds) {
    for (int i = 0; i < 4; ++i) {
      planes[i].flags = kinds[size_t(i)] == 'c' ? 0 : EntityFlagPlayerToo;
      planes[i].position[0] = 100.0f * float(i);
      planes[i].position[2] = 10.0f * float(i);
      slots[i] = &planes[i];
    }
    group.members = slots;
    group.memberCount = group.memberCapacity = 4;
    plan = [&] {
      std::vector<TrimMember> m;
      for (char k : kinds) m.push_back({k != 'c', k == 'L'});
      return m;
    }();
  }
  std::vector<TrimMember> plan;
  int Index(const SimEntity* e) const {
    for (int i = 0; i < 4; ++i)
      if (e == &planes[i]) return i;
    return -1;
  }
  // The order of the members, kept ones first, with a '*' on the flagged.
  std::string Order() const {
    std::string s;
    for (int i = 0; i < 4; ++i)
      s += std::to_string(Index(slots[i])) + ((slots[i]->flags & EntityFlagNotSaved) ? "*" : "");
    return s;
  }
};

class GroupTrim : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!MemoryPoolsInitialised()) InitMemoryPools();
  }
};

TEST_F(GroupTrim, TheLocalPlayerLeadsWhatIsLeftAndTheRestStaysOutOfTheFile) {
  struct Case {
    const char* kinds;
    bool hosting;
    const char* order;
    int count;
    float groupX, groupZ;
    bool groupOut;
  } cases[] = {
      {"pLcc", true, "1230*", 3, 100, 10, false},      // the host second: placed at its own plane
      {"pLcc", false, "1230*", 3, 2000, 2000, false},  // a joiner second: the group moves 2000
      {"Lpcc", true, "012*3*", 2, 0, 0, false},        // leading two players: the rest goes
      {"pccc", true, "0*1*2*3*", 0, 0, 0, true},       // another player's flight leaves the host
      {"cccc", true, "0123", 4, 0, 0, false},          // the computer's flight stays whole
  };
  for (const Case& c : cases) {
    Flight f(c.kinds);
    MpApplyGroupTrim(&f.group, MpPlanGroupTrim(f.plan, c.hosting));
    const std::string what = std::string(c.kinds) + (c.hosting ? " on the host" : " on a joiner");
    EXPECT_EQ(f.Order(), c.order) << what;
    EXPECT_EQ(f.group.memberCount, c.count) << what;
    EXPECT_FLOAT_EQ(f.group.position[0], c.groupX) << what;
    EXPECT_FLOAT_EQ(f.group.position[2], c.groupZ) << what;
    EXPECT_EQ((f.group.flags & EntityFlagNotSaved) != 0, c.groupOut) << what;
  }
}

TEST_F(GroupTrim, AJoinerMovesOnlyTheMembersItKeeps) {
  Flight f("pLcc");
  MpApplyGroupTrim(&f.group, MpPlanGroupTrim(f.plan, false));
  EXPECT_FLOAT_EQ(f.planes[1].position[0], 2100.0f);
  EXPECT_FLOAT_EQ(f.planes[3].position[2], 2030.0f);
  EXPECT_FLOAT_EQ(f.planes[0].position[0], 0.0f);  // left out: where it was
}

}  // namespace

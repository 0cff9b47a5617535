// The net core's player list as the network screens fetch it through the
// session's interface table: the owner byte of this machine's entity ids
// comes from its own slot, and is 0 without a session or before a joiner
// has been given its slot.
#include <gtest/gtest.h>

#include <cstring>

#include "core/base/net_interface.h"
#include "gui/network/lobby_session.h"

namespace {

int OwnSlot = 0;

int Players(NetPlayerList* out) {
  std::memset(out, 0, sizeof *out);
  std::strncpy(out->names[0], "Hank", NetPlayerNameLength);
  out->ownSlot = OwnSlot;
  out->playerCount = 2;
  out->presentMask = 1u;
  return 1;
}

TEST(PlayerList, TheOwnerByteIsTheOwnSlotOfTheFetchedList) {
  TheNetInterface = {};
  TheNetInterface.getPlayers = Players;
  struct Case {
    int ownSlot;
    uint32_t base;
  };
  // Slot 3 gives 3 << 24; a slot not yet given (-1) or out of range none.
  for (const Case& c : {Case{0, 0u}, Case{3, 3u << 24}, Case{7, 7u << 24}, Case{-1, 0u}, Case{8, 0u}}) {
    OwnSlot = c.ownSlot;
    ASSERT_EQ(MpFetchPlayerList(), 1);
    EXPECT_EQ(MpLocalOwnerBase(), c.base) << "own slot " << c.ownSlot;
  }
  EXPECT_STREQ(MpFetchedPlayers().names[0], "Hank");

  // The session closed: nothing to fetch, the kept list emptied, no owner byte.
  OwnSlot = 5;
  ASSERT_EQ(MpFetchPlayerList(), 1);
  TheNetInterface = {};
  EXPECT_EQ(MpFetchPlayerList(), 0);
  EXPECT_EQ(MpLocalOwnerBase(), 0u);
  EXPECT_EQ(MpFetchedPlayers().names[0][0], 0);
}

}  // namespace

// Lobby blobs: the layout of each code, the size checks of the reader, the
// direction each code may travel and the bounded callsign fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gui/network/lobby_blob.h"

namespace {

TEST(LobbyBlob, BuildersWriteTheTableLayoutAndTheReaderGivesItBack) {
  uint8_t b[BlobMaxSize];
  LobbyBlob v{};
  ASSERT_EQ(BlobBuildRosterEntry(b, 3, 17, 2, 1, "Able"), 48);
  EXPECT_EQ(b[0] | b[1] << 8, 322);
  EXPECT_EQ(b[6], 17);   // plane slot at 6
  EXPECT_EQ(b[10], 2);   // side at 10
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 18), 4), "Able");
  ASSERT_EQ(LobbyBlobParse(b, 48, &v), 1);
  EXPECT_EQ(v.a, 3);
  EXPECT_EQ(v.b, 17);
  EXPECT_EQ(v.c, 2);
  EXPECT_EQ(v.d, 1);
  EXPECT_STREQ(v.callsign, "Able");

  ASSERT_EQ(BlobBuildSelection(b, -1, 250, 7), 14);
  ASSERT_EQ(LobbyBlobParse(b, 14, &v), 1);
  EXPECT_EQ(v.a, -1);
  EXPECT_EQ(v.b, 250);

  ASSERT_EQ(BlobBuildSlotCallsign(b, BlobPlaneRequest, 5, "Baker"), 36);
  ASSERT_EQ(LobbyBlobParse(b, 36, &v), 1);
  EXPECT_EQ(v.code, BlobPlaneRequest);
  EXPECT_EQ(v.a, 5);
  EXPECT_STREQ(v.callsign, "Baker");

  ASSERT_EQ(BlobBuildMissionName(b, "Raid.mis"), 258);
  ASSERT_EQ(LobbyBlobParse(b, 258, &v), 1);
  EXPECT_STREQ(v.name, "Raid.mis");

  const uint8_t data[3] = {1, 2, 3};
  ASSERT_EQ(BlobBuildChunk(b, 2, 3, 1000, 4000, data, 3), 19);
  ASSERT_EQ(LobbyBlobParse(b, 19, &v), 1);
  EXPECT_EQ(v.chunkNumber, 2);
  EXPECT_EQ(v.chunkCount, 3);
  EXPECT_EQ(v.implodedSize, 1000u);
  EXPECT_EQ(v.fileSize, 4000u);
  EXPECT_EQ(v.chunk[2], 3);
}

// A full 30-character callsign has no terminator in its field; it is read
// into a 31-byte buffer and the bytes after the field are never taken in.
TEST(LobbyBlob, AFullCallsignFieldIsReadWithoutRunningOver) {
  uint8_t b[BlobMaxSize];
  std::memset(b, 'X', sizeof b);
  const std::string thirty(30, 'c');
  ASSERT_EQ(BlobBuildCallsign(b, BlobQuickReady, (thirty + "overflow").c_str()), 32);
  EXPECT_EQ(b[31], 'c');  // the field is full: no terminator
  b[32] = 'Z';            // what lies after the blob
  LobbyBlob v{};
  ASSERT_EQ(LobbyBlobParse(b, 32, &v), 1);
  EXPECT_EQ(std::string(v.callsign), thirty);
}

TEST(LobbyBlob, WrongSizesAndUnknownCodesAreRefused) {
  uint8_t b[BlobMaxSize + 8] = {};
  struct Case {
    uint16_t code;
    size_t size;
  } cases[] = {{100, 3}, {201, 13}, {203, 31}, {313, 257}, {322, 47}, {999, 2}, {0, 2}};
  for (const Case& c : cases) {
    BlobBuildCode(b, c.code);
    b[0] = static_cast<uint8_t>(c.code);
    b[1] = static_cast<uint8_t>(c.code >> 8);
    LobbyBlob v{};
    EXPECT_EQ(LobbyBlobParse(b, c.size, &v), 0) << c.code << " size " << c.size;
  }
  // A chunk that says more than 496 bytes, or other than it holds.
  const uint8_t data[BlobChunkMax + 1] = {};
  BlobBuildChunk(b, 1, 1, 10, 10, data, BlobChunkMax);
  b[2] = (BlobChunkMax + 1) & 0xFF;
  b[3] = (BlobChunkMax + 1) >> 8;
  LobbyBlob v{};
  EXPECT_EQ(LobbyBlobParse(b, BlobChunkHeader + BlobChunkMax + 1, &v), 0);
  BlobBuildChunk(b, 1, 1, 10, 10, data, 10);
  EXPECT_EQ(LobbyBlobParse(b, BlobChunkHeader + 9, &v), 0);
  EXPECT_EQ(LobbyBlobParse(b, BlobChunkHeader + 10, &v), 1);
}

// Host-only codes are taken from the host's own slot only (on a joiner) or
// from itself (on the host, which gets its broadcasts back); joiners' codes
// only from a connected joiner on the host.
TEST(LobbyBlob, EachCodeIsTakenOnlyFromTheSideAllowedToSendIt) {
  const int host = 0, joiner = 2, own = 2;
  struct Case {
    uint16_t code;
    int sender;
    int hosting;
    int expected;
  } cases[] = {
      // On the host (own slot 0).
      {BlobOpenQuickLobby, host, 1, 1},       // its own broadcast
      {BlobOpenQuickLobby, joiner, 1, 0},     // a peer may not open the quick lobby
      {BlobStartBriefing, joiner, 1, 0},      // nor start a briefing with its name
      {BlobMissionChunk, joiner, 1, 0},
      {BlobPlaneRequest, joiner, 1, 1},
      {BlobPlaneRequest, host, 1, 0},
      {BlobQuickSelection, joiner, 1, 1},
      {BlobQuickCancel, joiner, 1, 1},
      {BlobJoinerLeftBriefing, joiner, 1, 1},
      {BlobPlaneAssigned, joiner, 1, 0},
      {BlobRosterEntry, -1, 1, 0},            // sender unknown
      // On a joiner (own slot 2, host slot 0).
      {BlobStartBriefing, host, 0, 1},
      {BlobMissionChunk, host, 0, 1},
      {BlobMissionChunk, 3, 0, 0},            // another joiner
      {BlobPlaneRefused, 3, 0, 0},
      {BlobQuickSelection, host, 0, 1},
      {BlobPlaneRequest, host, 0, 0},         // a joiner's code
      {BlobRosterEntry, own, 0, 0},
      {999, host, 0, 0},
  };
  for (const Case& c : cases) {
    int ownSlot = c.hosting ? host : own;
    EXPECT_EQ(LobbyBlobAccepted(c.code, c.sender, c.hosting, ownSlot, host), c.expected)
        << c.code << " from " << c.sender << (c.hosting ? " on the host" : " on a joiner");
  }
}

}  // namespace

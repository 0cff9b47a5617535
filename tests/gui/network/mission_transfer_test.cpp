// The mission transfer: chunking, the receiver's bounds and order checks,
// the written file identical to the sent one, and nothing half-written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/network/mission_transfer.h"
#include "platform/dcl/dcl.h"

namespace {

namespace fs = std::filesystem;

// Cuts imploded data into chunks with MpMissionChunks, parses them with LobbyBlobParse and passes
// them to MpReceiveMissionChunk in one process, then compares the file on disk with the bytes that
// were sent. Bytes makes repeatable input from a seed, and the Transfer fixture gives the tests a
// directory and a feeding loop. The receiver keeps its state from one chunk to the next, so the
// order of the chunks matters and each refusal case starts with a new one. The refusal cases
// mostly rebuild valid chunks with altered header fields and check that the file already there
// keeps its content.
std::vector<uint8_t> Bytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  return v;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class Transfer : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    // The test's name is part of the path, so the tests of this fixture do not share files.
    dir = fs::temp_directory_path() / ("vh_transfer_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left; the last test lists the directory and accepts
    // a single file in it.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Feeds the chunks through a receiver from `sender`: the last result.
  int Feed(MissionReceiver* r, const std::vector<std::vector<uint8_t>>& chunks, int sender, const fs::path& out) {
    // An empty chunk list therefore counts as rejected and cannot pass for a finished transfer.
    int result = MissionChunkRejected;
    for (const auto& c : chunks) {
      LobbyBlob b{};
      if (!LobbyBlobParse(c.data(), c.size(), &b)) return MissionChunkRejected;
      // The loop goes on after a rejection, so the caller sees only the answer to the last chunk.
      result = MpReceiveMissionChunk(r, b, sender, 0, out.string().c_str());
    }
    return result;
  }
};

TEST_F(Transfer, ChunksAre496BytesNumberedFromOneWithTheRestLast) {
  struct Case {
    size_t imploded;
    // 1000 splits into 496 + 496 + 8. 992 is exactly two full chunks and must not bring an empty
    // third one, and 5 makes one short chunk.
    std::vector<size_t> sizes;
  } cases[] = {{1000, {496, 496, 8}}, {992, {496, 496}}, {5, {5}}};
  for (const Case& c : cases) {
    // The chunker only cuts and labels, so the bytes need not be a real imploded stream, and 4321
    // is just a file size to find again in every header.
    auto chunks = MpMissionChunks(Bytes(c.imploded, 7), 4321);
    ASSERT_EQ(chunks.size(), c.sizes.size()) << c.imploded;
    for (size_t i = 0; i < chunks.size(); ++i) {
      LobbyBlob b{};
      ASSERT_EQ(LobbyBlobParse(chunks[i].data(), chunks[i].size(), &b), 1);
      EXPECT_EQ(b.chunkBytes, c.sizes[i]);
      EXPECT_EQ(b.chunkNumber, i + 1);
      EXPECT_EQ(b.chunkCount, chunks.size());
      EXPECT_EQ(b.implodedSize, c.imploded);
      EXPECT_EQ(b.fileSize, 4321u);
    }
  }
}

TEST_F(Transfer, AFileSentFromTheHostArrivesIdentical) {
  // A mission-like text that implodes to several chunks.
  std::string text;
  for (int i = 0; i < 400; ++i) text += ".Flight " + std::to_string(i * 37 % 101) + " P51 " + std::to_string(i) + "\n";
  fs::path src = dir / "Raid.mis";
  // The stream is a temporary, closed and flushed at the end of this statement, so the file is
  // complete when it is read back below.
  std::ofstream(src, std::ios::binary) << text;
  uint32_t fileSize = 0;
  std::vector<uint8_t> imploded;
  ASSERT_EQ(MpReadCompressedFile(src.string().c_str(), &fileSize, &imploded), 1);
  EXPECT_EQ(fileSize, text.size());
  auto chunks = MpMissionChunks(imploded, fileSize);
  ASSERT_GT(chunks.size(), 1u);
  MissionReceiver r;
  fs::path out = dir / "MultiPlayer.mis";
  EXPECT_EQ(Feed(&r, chunks, 0, out), MissionChunkComplete);
  EXPECT_EQ(ReadAll(out), text);
  EXPECT_FALSE(fs::exists(dir / "missing.mis"));
  EXPECT_EQ(MpReadCompressedFile((dir / "missing.mis").string().c_str(), &fileSize, &imploded), 0);
}

// Chunks that do not come from the host, that skip, repeat or overrun, or
// that declare sizes over the caps are refused, and the old file stays.
TEST_F(Transfer, BrokenTransfersAreRefusedAndLeaveTheOldFile) {
  // Pseudo-random bytes hardly shrink when imploded, which leaves enough chunks for the cases that
  // use good[2].
  std::vector<uint8_t> file = Bytes(3000, 11);
  std::vector<uint8_t> imploded;
  ASSERT_EQ(dcl::ImplodeBuffer(file.data(), file.size(), dcl::kBinary, 4096, imploded), dcl::kOk);
  auto good = MpMissionChunks(imploded, static_cast<uint32_t>(file.size()));
  ASSERT_GE(good.size(), 3u);
  fs::path out = dir / "MultiPlayer.mis";
  std::ofstream(out, std::ios::binary) << "old";

  // Keeps the payload of chunk i and writes a new header around it, so a case breaks only the
  // fields it passes differently.
  auto rebuilt = [&](size_t i, uint16_t number, uint16_t count, uint32_t imp, uint32_t size) {
    LobbyBlob b{};
    LobbyBlobParse(good[i].data(), good[i].size(), &b);
    std::vector<uint8_t> c(BlobChunkHeader + b.chunkBytes);
    BlobBuildChunk(c.data(), number, count, imp, size, b.chunk, b.chunkBytes);
    return c;
  };
  const uint16_t n = static_cast<uint16_t>(good.size());
  const uint32_t imp = static_cast<uint32_t>(imploded.size());
  // In "more bytes than declared" the header says 600: the first chunk brings 496, and the second
  // would make 992. In "the declared stream exceeds its chunks" a count of 1 allows 496 bytes at
  // most, fewer than the stream size declared.
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> chunks;
    int sender;
  } cases[] = {
      {"from a joiner", good, 3},
      {"a chunk skipped", {good[0], good[2]}, 0},
      {"a chunk repeated", {good[0], good[0 + 1], good[1]}, 0},
      {"a later chunk first", {good[1]}, 0},
      {"the count changes", {good[0], rebuilt(1, 2, static_cast<uint16_t>(n + 1), imp, 3000)}, 0},
      {"the declared stream exceeds its chunks", {rebuilt(0, 1, 1, imp, 3000)}, 0},
      {"more bytes than declared", {rebuilt(0, 1, n, 600, 3000), rebuilt(1, 2, n, 600, 3000)}, 0},
      {"a file size over the cap", {rebuilt(0, 1, n, imp, MissionFileCap + 1)}, 0},
      {"a file size of zero", {rebuilt(0, 1, n, imp, 0)}, 0},
  };
  for (const Case& c : cases) {
    MissionReceiver r;
    // Starts as taken, so a case passes only if the receiver itself answers with a rejection.
    int result = MissionChunkTaken;
    for (const auto& chunk : c.chunks) {
      LobbyBlob b{};
      ASSERT_EQ(LobbyBlobParse(chunk.data(), chunk.size(), &b), 1) << c.what;
      result = MpReceiveMissionChunk(&r, b, c.sender, 0, out.string().c_str());
      // Stops at the first refusal, so the answer to a later chunk cannot hide it.
      if (result == MissionChunkRejected) break;
    }
    EXPECT_EQ(result, MissionChunkRejected) << c.what;
    EXPECT_EQ(ReadAll(out), "old") << c.what;
  }
  // A stream that explodes to a different size than the file's is not written.
  MissionReceiver r;
  std::vector<std::vector<uint8_t>> wrongSize;
  // Every header agrees on 2999, so numbers, count and stream size are all in order; the mismatch
  // shows only once the stream explodes to 3000 bytes.
  for (size_t i = 0; i < good.size(); ++i) wrongSize.push_back(rebuilt(i, static_cast<uint16_t>(i + 1), n, imp, 2999));
  EXPECT_EQ(Feed(&r, wrongSize, 0, out), MissionChunkBadFile);
  EXPECT_EQ(ReadAll(out), "old");
  // After all that, a good transfer still goes through.
  EXPECT_EQ(Feed(&r, good, 0, out), MissionChunkComplete);
  EXPECT_EQ(ReadAll(out), std::string(file.begin(), file.end()));
  // Also catches a temporary or partial file left beside the target by any of the transfers above.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "MultiPlayer.mis");
}

}  // namespace

/*
 * Exercises the named memory pools and the file mapping built on them. Each fixture case starts
 * the pools with a fixed mapping granularity and a reporter that collects error texts in gReports,
 * and shuts them down afterwards. The mapping cases add a patterned temporary file and check that
 * views show the right bytes. They also count the blocks in the FileHandle and MemPoolFileMap
 * pools, so a record left behind by a refused or closed mapping shows up.
 */
#include "core/base/memory_pools.h"

#include <gtest/gtest.h>

#include "tests/support/temp_path.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pool/file_map.h"

namespace {

std::vector<std::string> gReports;
void Capture(const char* text) { gReports.emplace_back(text); }

class MemoryPoolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gReports.clear();
    SetPoolErrorReporter(Capture);
    // Pins the granularity so that the view starts expected below, 65536 and 131072, do not depend
    // on the machine.
    ASSERT_EQ(MapSetGranularity(65536), 1);
    ASSERT_EQ(InitMemoryPools(), 1);
  }
  // Runs after cases that have already shut the pools down too; a repeated shutdown is accepted
  // and returns 1.
  void TearDown() override {
    ShutdownMemoryPools();
    MapSetGranularity(0);
    SetPoolErrorReporter(nullptr);
  }
};

TEST_F(MemoryPoolsTest, InitTwiceChangesNothingAndShutdownAllowsAFreshStart) {
  MemoryPool* fileMap = Pools::MemPoolFileMap;
  MemoryPool* handles = Pools::FileHandle;
  MemoryPool* general = Pools::MemPoolVRNGeneral;
  ASSERT_NE(fileMap, nullptr);
  ASSERT_NE(handles, nullptr);
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(PoolFixedBlockSize(fileMap), sizeof(MappedView));
  EXPECT_EQ(PoolFixedBlockSize(handles), sizeof(MappedFile));
  EXPECT_EQ(PoolFixedBlockSize(general), 0u);
  EXPECT_EQ(MemoryAllocationGranularity(), 65536u);
  EXPECT_EQ(MemoryPageSize(), MapPageSize());

  // A second start returns 0 and must keep the existing pools, or handles already in use would
  // point at the wrong ones.
  EXPECT_EQ(InitMemoryPools(), 0);
  EXPECT_EQ(Pools::MemPoolFileMap, fileMap);
  EXPECT_EQ(Pools::FileHandle, handles);
  EXPECT_EQ(Pools::MemPoolVRNGeneral, general);

  Pools::SimNoFree = CreateMemoryPool(0);
  // The block is left allocated on purpose: shutdown has to succeed with blocks outstanding and
  // clear this handle along with those set by InitMemoryPools.
  ASSERT_NE(AllocBlock(Pools::SimNoFree, 472, 0), nullptr);
  EXPECT_EQ(ShutdownMemoryPools(), 1);
  EXPECT_EQ(MemoryPoolsInitialised(), 0);
  EXPECT_EQ(Pools::MemPoolVRNGeneral, nullptr);
  EXPECT_EQ(Pools::SimNoFree, nullptr);
  EXPECT_EQ(PoolFirst(), nullptr);  // every pool went with the allocator
  EXPECT_EQ(ShutdownMemoryPools(), 1);
  EXPECT_EQ(InitMemoryPools(), 1);
  EXPECT_TRUE(gReports.empty());
}

TEST_F(MemoryPoolsTest, PoolNamesFollowTheTableInItsOrder) {
  const char* name = nullptr;
  GetPoolName(&name, nullptr);
  EXPECT_STREQ(name, "NULL Poll Ptr");
  // This pool is valid but stored in none of the Pools handles, so the lookup finds no name for
  // it.
  MemoryPool* stranger = CreateMemoryPool(0);
  GetPoolName(&name, stranger);
  EXPECT_STREQ(name, "unknown");

  struct Entry {
    MemoryPool** handle;
    const char* name;
  };
  const Entry entries[] = {
      {&Pools::SimSkipList, "SimSkipList"},     {&Pools::SimEntity, "SimEntity"},
      {&Pools::SimNoFree, "SimNoFree"},         {&Pools::SimShapeData, "SimShapeData"},
      {&Pools::SimShapeOther, "SimShapeOther"}, {&Pools::SimLiteUsage, "SimLiteUsage"},
      {&Pools::SimHeavyUsage, "SimHeavyUsage"}, {&Pools::Network, "Network"},
      {&Pools::Tovrak, "Tovrak"},               {&Pools::Video, "Video"},
      {&Pools::AVLTreeNode, "AVLTreeNode"},     {&Pools::FILM, "FILM"},
      {&Pools::K7GX, "K7GX"},                   {&Pools::MemPoolGUIWindow, "MemPoolGUIWindow"},
      {&Pools::MemPoolGUIGeneral, "MemPoolGUIGeneral"}, {&Pools::MemPoolGUICdib, "MemPoolGUICdib"},
      {&Pools::MemPoolResRec, "MemPoolResRec"},
  };
  for (const Entry& e : entries) {
    *e.handle = CreateMemoryPool(0);
    GetPoolName(&name, *e.handle);
    EXPECT_STREQ(name, e.name);
  }
  GetPoolName(&name, Pools::FileHandle);
  EXPECT_STREQ(name, "FileHandle");
  GetPoolName(&name, Pools::MemPoolFileMap);
  EXPECT_STREQ(name, "MemPoolFileMap");
  GetPoolName(&name, Pools::MemPoolVRNGeneral);
  EXPECT_STREQ(name, "MemPoolVRNGeneral");

  // One handle in two places is named by the earlier one.
  MemoryPool* film = Pools::FILM;
  // Video comes before FILM in the table, so the search by address stops there.
  Pools::Video = film;
  GetPoolName(&name, film);
  EXPECT_STREQ(name, "Video");

  // Freeing a pool clears its handle, so a later pool at the same address
  // cannot inherit the name.
  MemoryPool* entity = Pools::SimEntity;
  EXPECT_EQ(FreePool(entity), 1);
  EXPECT_EQ(Pools::SimEntity, nullptr);
  EXPECT_EQ(FreePool(nullptr), 1);
}

TEST_F(MemoryPoolsTest, ErrorHandlerNamesThePoolAndTheCode) {
  char expected[128];
  Pools::SimNoFree = CreateMemoryPool(0);
  void* block = AllocBlock(Pools::SimNoFree, 64, 0);
  FreeBlock(block);
  // The block is already free, so this call is reported as a bad block. The single report also
  // shows that the first free raised none.
  FreeBlock(block);
  ASSERT_EQ(gReports.size(), 1u);
  std::snprintf(expected, sizeof expected, "Memory pool error: Pool SimNoFree (%lx) Memory error. Code=%d",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(Pools::SimNoFree)), POOL_ERROR_BAD_BLOCK);
  EXPECT_EQ(gReports[0], expected);

  Pools::SimEntity = CreateFixedMemoryPool(904, 300, 0);
  // The limit has room for one block of 904 bytes, so the second request returns null and adds one
  // report.
  PoolSetByteLimit(Pools::SimEntity, 904);
  ASSERT_NE(AllocFixedBlock(Pools::SimEntity, 0), nullptr);
  EXPECT_EQ(AllocFixedBlock(Pools::SimEntity, 0), nullptr);
  ASSERT_EQ(gReports.size(), 2u);
  std::snprintf(expected, sizeof expected, "Memory pool error: Pool SimEntity (%lx) Memory error. Code=%d",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(Pools::SimEntity)),
                POOL_ERROR_OUT_OF_MEMORY);
  EXPECT_EQ(gReports[1], expected);

  EXPECT_EQ(AllocBlock(nullptr, 10, 0), nullptr);
  ASSERT_EQ(gReports.size(), 3u);
  EXPECT_EQ(gReports[2], "Memory pool error: Pool NULL Poll Ptr (0) Memory error. Code=2");

  // Calling the handler directly shows that it passes the code through unchanged, accepts a null
  // pool and returns 0.
  PoolErrorInfo info{7, nullptr, nullptr, 0};
  EXPECT_EQ(MemoryPoolErrorHandler(&info), 0);
  EXPECT_EQ(gReports.back(), "Memory pool error: Pool NULL Poll Ptr (0) Memory error. Code=7");
}

// Adds an open mapped file of 140000 bytes, which is 2 x 65536 + 8928: two full granules and a
// partial one. The base SetUp must run first because the file's record comes from the FileHandle
// pool.
class MappedFileTest : public MemoryPoolsTest {
 protected:
  void SetUp() override {
    MemoryPoolsTest::SetUp();
    bytes_.resize(140000);
    // i * 7 alone repeats every 256 bytes and would look alike in every granule. i / 251 grows by
    // 261 or 262 over 65536 bytes, shifting each byte by 5 or 6, so a view of the wrong granule
    // fails the comparison.
    for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<unsigned char>(i * 7 + i / 251);
    path_ = Write("vh_mapped.bin", bytes_);
    file_ = OpenMappedFile(path_.c_str());
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    // A case that closes the file itself sets file_ to null. The file is closed before the base
    // TearDown removes the pools that hold its record.
    if (file_) CloseMappedFile(file_);
    std::remove(path_.c_str());
    MemoryPoolsTest::TearDown();
  }
  static std::string Write(const char* name, const std::vector<unsigned char>& data) {
    std::string path = UniqueTempPath(name).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
      // Empty data still leaves a file of length zero, because fopen has already created it.
      if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
      std::fclose(f);
    }
    return path;
  }
  std::vector<unsigned char> bytes_;
  std::string path_;
  MappedFile* file_ = nullptr;
};

TEST_F(MappedFileTest, ViewsStartOnTheGranularityAndPointAtTheByteAskedFor) {
  EXPECT_EQ(file_->fileSize, 140000u);
  // start is offset rounded down to a multiple of 65536, and length covers the bytes from start to
  // the end of the request. For offset 70000 and size 10 that is 70000 - 65536 + 10 = 4474.
  struct Case {
    uint32_t offset, size;
    uint32_t start;
    size_t length;
  };
  const Case cases[] = {
      {70000, 10, 65536, 4474},          // the remainder lengthens the view
      {0, 0, 0, 140000},                 // the whole file
      {65536, 100, 65536, 100},          // already aligned
      {139990, 10, 131072, 8928},        // ends exactly at the end of the file
      {131072, 0, 131072, 140000 - 131072},  // size 0: to the end of the file
      {5, 1, 0, 6},
  };
  for (const Case& c : cases) {
    MappedView* view = MapFileView(file_, c.offset, c.size);
    ASSERT_NE(view, nullptr) << c.offset;
    EXPECT_EQ(view->file, file_);
    EXPECT_EQ(view->length, c.length) << c.offset;
    EXPECT_EQ(static_cast<const char*>(view->data) - static_cast<const char*>(view->base),
              static_cast<ptrdiff_t>(c.offset - c.start))
        << c.offset;
    EXPECT_EQ(file_->lastViewOffset, c.start);
    EXPECT_EQ(file_->lastViewBase, view->base);
    // With size 0 the view runs to the end of the file, so the bytes readable from data are the
    // length less the part before the offset.
    size_t check = c.size ? c.size : c.length - (c.offset - c.start);
    EXPECT_EQ(std::memcmp(view->data, bytes_.data() + c.offset, check), 0) << c.offset;
    EXPECT_EQ(UnmapFileView(view), 1);
  }
  EXPECT_EQ(PoolBlockCount(Pools::MemPoolFileMap), 0u);
}

TEST_F(MappedFileTest, ViewsBeyondTheEndAreRefusedWithoutKeepingARecord) {
  // The first pair ends at 140005, five bytes too far, and the second starts exactly at the end.
  // In the last, offset plus size wraps to 0 in 32 bits, so a plain 32-bit sum would let it pass.
  const uint32_t refused[][2] = {{139995, 10}, {140000, 1}, {200000, 0}, {0, 140001}, {4294967295u, 1}};
  for (const auto& r : refused) EXPECT_EQ(MapFileView(file_, r[0], r[1]), nullptr) << r[0] << "+" << r[1];
  EXPECT_EQ(MapFileView(nullptr, 0, 0), nullptr);
  EXPECT_EQ(PoolBlockCount(Pools::MemPoolFileMap), 0u);
  EXPECT_EQ(UnmapFileView(nullptr), 0);
}

TEST_F(MappedFileTest, OpenAndCloseKeepTheRecordsBalanced) {
  EXPECT_EQ(PoolBlockCount(Pools::FileHandle), 1u);
  std::string empty = Write("vh_mapped_empty.bin", {});
  EXPECT_EQ(OpenMappedFile(empty.c_str()), nullptr);
  EXPECT_EQ(OpenMappedFile((path_ + ".missing").c_str()), nullptr);
  EXPECT_EQ(OpenMappedFile(nullptr), nullptr);
  // The one record left is the fixture's own file; the three refused opens added none.
  EXPECT_EQ(PoolBlockCount(Pools::FileHandle), 1u);
  std::remove(empty.c_str());

  // A view outlives the file it came from.
  MappedView* view = MapFileView(file_, 100, 4);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(CloseMappedFile(file_), 1);
  // Keeps TearDown from closing the file a second time.
  file_ = nullptr;
  EXPECT_EQ(PoolBlockCount(Pools::FileHandle), 0u);
  EXPECT_EQ(std::memcmp(view->data, bytes_.data() + 100, 4), 0);
  EXPECT_EQ(UnmapFileView(view), 1);
  EXPECT_EQ(CloseMappedFile(nullptr), 0);
}

// Uses no fixture, so nothing has started the pools. The path names the running program, a file
// that exists and is not empty, which leaves the absent allocator as the reason for the null.
TEST(MemoryPoolsOff, MappedFilesNeedTheAllocator) {
  ASSERT_EQ(MemoryPoolsInitialised(), 0);
  EXPECT_EQ(OpenMappedFile("/proc/self/exe"), nullptr);
}

}  // namespace

#include "platform/pool/pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

std::vector<PoolErrorInfo> gErrors;
std::mutex gErrorsLock;  // errors may come from several threads at once

int RecordError(const PoolErrorInfo* error) {
  std::lock_guard<std::mutex> guard(gErrorsLock);
  gErrors.push_back(*error);
  return 0;
}

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gErrors.clear();
    PoolSetErrorHandler(RecordError);
  }
  void TearDown() override {
    PoolStop();
    PoolSetErrorHandler(nullptr);
  }
};

TEST_F(PoolTest, GeneralPoolBlocksAreDistinctWritableAndCounted) {
  MemoryPool* pool = PoolCreate(0);
  ASSERT_NE(pool, nullptr);
  const size_t sizes[] = {0, 1, 15, 16, 17, 472, 4000, 100000};
  std::vector<unsigned char*> blocks;
  size_t total = 0;
  for (size_t size : sizes) {
    auto* block = static_cast<unsigned char*>(PoolAlloc(pool, size, 0));
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
    std::memset(block, 0xAB, size);
    blocks.push_back(block);
    total += size;
  }
  EXPECT_EQ(std::set<unsigned char*>(blocks.begin(), blocks.end()).size(), blocks.size());
  EXPECT_EQ(PoolBlockCount(pool), blocks.size());
  EXPECT_EQ(PoolBytesInUse(pool), total);

  // Zero-filled blocks, also where freed memory was dirty before.
  for (unsigned char* b : blocks) EXPECT_EQ(PoolFree(b), 1);
  EXPECT_EQ(PoolBlockCount(pool), 0u);
  EXPECT_EQ(PoolBytesInUse(pool), 0u);
  auto* zeroed = static_cast<unsigned char*>(PoolAlloc(pool, 4000, POOL_ZERO_INIT));
  ASSERT_NE(zeroed, nullptr);
  for (size_t i = 0; i < 4000; ++i) ASSERT_EQ(zeroed[i], 0) << i;
  EXPECT_TRUE(gErrors.empty());
}

// Freed blocks come back for other sizes: each must still hold the bytes
// asked for without reaching into a neighbour, and zero-filled when asked.
TEST_F(PoolTest, GeneralBlocksReusedForOtherSizesStayWhole) {
  MemoryPool* pool = PoolCreate(0);
  ASSERT_NE(pool, nullptr);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    size_t total = 0;
    for (size_t i = 0; i < 200; ++i) {
      // Every size from 0 to 700 in turn, in a different order each round.
      size_t size = round == 1 ? 700 - (i * 7) % 701 : (i * 7 + round * 3) % 701;
      auto* b = static_cast<unsigned char*>(PoolAlloc(pool, size, round == 2 ? POOL_ZERO_INIT : 0));
      ASSERT_NE(b, nullptr) << size;
      if (round == 2) {
        for (size_t j = 0; j < size; ++j) ASSERT_EQ(b[j], 0) << size << "," << j;
      }
      std::memset(b, int(i & 0xFF), size);
      blocks.emplace_back(b, size);
      total += size;
    }
    EXPECT_EQ(PoolBytesInUse(pool), total);
    for (size_t i = 0; i < blocks.size(); ++i)
      for (size_t j = 0; j < blocks[i].second; ++j) ASSERT_EQ(blocks[i].first[j], i & 0xFF) << i << "," << j;
    for (auto& [b, size] : blocks) ASSERT_EQ(PoolFree(b), 1);
    EXPECT_EQ(PoolBlockCount(pool), 0u);
  }
  EXPECT_TRUE(gErrors.empty());
}

TEST_F(PoolTest, DestroyFreesEveryBlockStillInThePool) {
  // Under the sanitizers the leak check at exit fails if any block survives.
  MemoryPool* general = PoolCreate(2);
  MemoryPool* fixed = PoolCreateFixed(904, 300, 0);
  ASSERT_NE(general, nullptr);
  ASSERT_NE(fixed, nullptr);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_NE(PoolAlloc(general, 24 + i, 0), nullptr);
    ASSERT_NE(PoolAllocFixed(fixed, 0), nullptr);
  }
  EXPECT_EQ(PoolBlockCount(fixed), 1000u);
  EXPECT_EQ(PoolDestroy(general), 1);
  EXPECT_EQ(PoolDestroy(fixed), 1);
  EXPECT_EQ(PoolFirst(), nullptr);
  EXPECT_EQ(PoolDestroy(nullptr), 1);
  EXPECT_TRUE(gErrors.empty());
}

TEST_F(PoolTest, FixedPoolHandsOutWholeBlocksAndReusesFreedOnes) {
  MemoryPool* pool = PoolCreateFixed(104, 4, 0);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(PoolFixedBlockSize(pool), 104u);
  std::vector<unsigned char*> blocks;
  for (int i = 0; i < 10; ++i) {  // spans three chunks
    auto* b = static_cast<unsigned char*>(PoolAllocFixed(pool, POOL_ZERO_INIT));
    ASSERT_NE(b, nullptr);
    for (int j = 0; j < 104; ++j) ASSERT_EQ(b[j], 0);
    std::memset(b, i + 1, 104);
    blocks.push_back(b);
  }
  // No block overlaps another: each still holds its own fill.
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 104; ++j) ASSERT_EQ(blocks[i][j], i + 1) << i << "," << j;
  EXPECT_EQ(PoolBytesInUse(pool), 10u * 104u);

  EXPECT_EQ(PoolFreeFixed(blocks[3]), 1);
  EXPECT_EQ(PoolFreeFixed(blocks[7]), 1);
  EXPECT_EQ(PoolBlockCount(pool), 8u);
  void* again1 = PoolAllocFixed(pool, 0);
  void* again2 = PoolAllocFixed(pool, 0);
  ASSERT_NE(again1, nullptr);
  ASSERT_NE(again2, nullptr);
  EXPECT_EQ(PoolBlockCount(pool), 10u);
#if !defined(VARNHOLD_SANITIZE)
  // Slabs take freed blocks back before carving new ones (sanitizer builds
  // give every block its own malloc instead, so stale pointers are caught).
  EXPECT_EQ(std::set<void*>({again1, again2}), std::set<void*>({blocks[3], blocks[7]}));
#endif
  EXPECT_TRUE(gErrors.empty());
}

#if defined(VARNHOLD_SANITIZE)
// A block read after its free, once other blocks of its size were handed
// out in between (where a slab would have given it out again): the
// sanitizer reports the read, for fixed and general pools and after a
// whole pool was freed.
TEST_F(PoolTest, AUseAfterFreeOfPoolMemoryIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto readAfter = [](bool fixed, bool wholePool) {
    MemoryPool* pool = fixed ? PoolCreateFixed(904, 300, 0) : PoolCreate(0);
    auto* block = static_cast<volatile unsigned char*>(fixed ? PoolAllocFixed(pool, POOL_ZERO_INIT)
                                                             : PoolAlloc(pool, 904, POOL_ZERO_INIT));
    if (wholePool) {
      PoolDestroy(pool);
      pool = fixed ? PoolCreateFixed(904, 300, 0) : PoolCreate(0);
    } else {
      fixed ? PoolFreeFixed(const_cast<unsigned char*>(block)) : PoolFree(const_cast<unsigned char*>(block));
    }
    for (int i = 0; i < 64; ++i) fixed ? PoolAllocFixed(pool, 0) : PoolAlloc(pool, 904, 0);
    return int(block[100]);
  };
  for (bool fixed : {true, false})
    for (bool wholePool : {false, true})
      EXPECT_DEATH(readAfter(fixed, wholePool), "AddressSanitizer: use-after-poison")
          << "fixed " << fixed << ", whole pool " << wholePool;
}
#endif

TEST_F(PoolTest, MisuseIsReportedAndRefused) {
  MemoryPool* general = PoolCreate(0);
  MemoryPool* fixed = PoolCreateFixed(20, 20, 0);
  ASSERT_NE(general, nullptr);
  ASSERT_NE(fixed, nullptr);
  void* g = PoolAlloc(general, 64, 0);
  void* f = PoolAllocFixed(fixed, 0);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(f, nullptr);

  struct Case {
    const char* what;
    bool (*run)(MemoryPool*, MemoryPool*, void*, void*);
    int code;
    int poolIndex;  // -1 null, 0 general, 1 fixed
  };
  const Case cases[] = {
      {"alloc from null", [](MemoryPool*, MemoryPool*, void*, void*) { return PoolAlloc(nullptr, 8, 0) == nullptr; },
       POOL_ERROR_BAD_POOL, -1},
      {"general alloc from fixed pool",
       [](MemoryPool*, MemoryPool* fx, void*, void*) { return PoolAlloc(fx, 8, 0) == nullptr; }, POOL_ERROR_BAD_POOL,
       1},
      {"fixed alloc from general pool",
       [](MemoryPool* gp, MemoryPool*, void*, void*) { return PoolAllocFixed(gp, 0) == nullptr; },
       POOL_ERROR_BAD_POOL, 0},
      {"fixed block freed as general", [](MemoryPool*, MemoryPool*, void*, void* fb) { return PoolFree(fb) == 0; },
       POOL_ERROR_BAD_BLOCK, 1},
      {"general block freed as fixed",
       [](MemoryPool*, MemoryPool*, void* gb, void*) { return PoolFreeFixed(gb) == 0; }, POOL_ERROR_BAD_BLOCK, 0},
      {"absurd size", [](MemoryPool* gp, MemoryPool*, void*, void*) { return PoolAlloc(gp, SIZE_MAX - 8, 0) == nullptr; },
       POOL_ERROR_OUT_OF_MEMORY, 0},
      {"destroy of a handle that is no pool",
       [](MemoryPool*, MemoryPool*, void*, void*) {
         static int notAPool;
         return PoolDestroy(reinterpret_cast<MemoryPool*>(&notAPool)) == 0;
       },
       POOL_ERROR_BAD_POOL, -1},
  };
  for (const Case& c : cases) {
    gErrors.clear();
    EXPECT_TRUE(c.run(general, fixed, g, f)) << c.what;
    ASSERT_EQ(gErrors.size(), 1u) << c.what;
    EXPECT_EQ(gErrors[0].errorCode, c.code) << c.what;
    MemoryPool* expected = c.poolIndex < 0 ? nullptr : c.poolIndex == 0 ? general : fixed;
    EXPECT_EQ(gErrors[0].pool, expected) << c.what;
  }
  // The refused calls left both blocks alive.
  EXPECT_EQ(PoolBlockCount(general), 1u);
  EXPECT_EQ(PoolBlockCount(fixed), 1u);
}

TEST_F(PoolTest, BlockFreedTwiceIsReportedOnce) {
  MemoryPool* general = PoolCreate(0);
  MemoryPool* fixed = PoolCreateFixed(12, 20, 0);
  void* g = PoolAlloc(general, 100, 0);
  void* keep = PoolAlloc(general, 100, 0);
  void* f = PoolAllocFixed(fixed, 0);
  ASSERT_EQ(PoolFree(g), 1);
  ASSERT_EQ(PoolFreeFixed(f), 1);
  EXPECT_TRUE(gErrors.empty());

  EXPECT_EQ(PoolFree(g), 0);
  EXPECT_EQ(PoolFreeFixed(f), 0);
  ASSERT_EQ(gErrors.size(), 2u);
  EXPECT_EQ(gErrors[0].errorCode, POOL_ERROR_BAD_BLOCK);
  EXPECT_EQ(gErrors[0].block, g);
  EXPECT_EQ(gErrors[1].errorCode, POOL_ERROR_BAD_BLOCK);
  EXPECT_EQ(gErrors[1].pool, fixed);
  // The counts did not go below the live blocks.
  EXPECT_EQ(PoolBlockCount(general), 1u);
  EXPECT_EQ(PoolBlockCount(fixed), 0u);

  // A large block goes straight back to the heap, which reuses its first
  // words: the second free is still caught.
  void* big = PoolAlloc(general, 4000, 0);
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(PoolFree(big), 1);
  gErrors.clear();
  EXPECT_EQ(PoolFree(big), 0);
  ASSERT_EQ(gErrors.size(), 1u);
  EXPECT_EQ(gErrors[0].errorCode, POOL_ERROR_BAD_BLOCK);
  EXPECT_EQ(gErrors[0].block, big);
  EXPECT_EQ(PoolBlockCount(general), 1u);
  EXPECT_EQ(PoolFree(keep), 1);
  EXPECT_EQ(PoolFree(nullptr), 1);
}

TEST_F(PoolTest, ByteLimitGivesOutOfMemoryAndFreeingMakesRoom) {
  MemoryPool* general = PoolCreate(0);
  MemoryPool* fixed = PoolCreateFixed(100, 10, 0);
  ASSERT_EQ(PoolSetByteLimit(general, 1000), 1);
  ASSERT_EQ(PoolSetByteLimit(fixed, 250), 1);
  void* a = PoolAlloc(general, 600, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(PoolAlloc(general, 401, 0), nullptr);
  EXPECT_NE(PoolAlloc(general, 400, 0), nullptr);
  ASSERT_NE(PoolAllocFixed(fixed, 0), nullptr);
  ASSERT_NE(PoolAllocFixed(fixed, 0), nullptr);
  EXPECT_EQ(PoolAllocFixed(fixed, 0), nullptr);
  ASSERT_EQ(gErrors.size(), 2u);
  for (const PoolErrorInfo& e : gErrors) EXPECT_EQ(e.errorCode, POOL_ERROR_OUT_OF_MEMORY);
  EXPECT_EQ(gErrors[0].pool, general);
  EXPECT_EQ(gErrors[0].size, 401u);
  EXPECT_EQ(gErrors[1].pool, fixed);
  PoolFree(a);
  EXPECT_NE(PoolAlloc(general, 600, 0), nullptr);
}

TEST_F(PoolTest, WalkVisitsLivePoolsInCreationOrder) {
  MemoryPool* a = PoolCreate(0);
  MemoryPool* b = PoolCreateFixed(8, 1, 0);
  MemoryPool* c = PoolCreate(0);
  auto walk = [] {
    std::vector<MemoryPool*> seen;
    for (MemoryPool* p = PoolFirst(); p; p = PoolNext(p)) seen.push_back(p);
    return seen;
  };
  EXPECT_EQ(walk(), (std::vector<MemoryPool*>{a, b, c}));
  ASSERT_EQ(PoolDestroy(b), 1);
  EXPECT_EQ(walk(), (std::vector<MemoryPool*>{a, c}));
  EXPECT_EQ(PoolNext(b), nullptr);  // no longer a pool
  EXPECT_EQ(PoolDestroy(b), 0);
  EXPECT_EQ(gErrors.size(), 1u);
}

TEST_F(PoolTest, StartStopAndStopFreesEverything) {
  EXPECT_EQ(PoolStart(), 1);
  EXPECT_EQ(PoolStart(), 0);
  EXPECT_EQ(PoolIsStarted(), 1);
  MemoryPool* g = PoolCreate(0);
  MemoryPool* f = PoolCreateFixed(64, 8, 0);
  for (int i = 0; i < 50; ++i) {
    PoolAlloc(g, 256, 0);
    PoolAllocFixed(f, 0);
  }
  PoolStop();
  EXPECT_EQ(PoolIsStarted(), 0);
  EXPECT_EQ(PoolFirst(), nullptr);
  EXPECT_EQ(PoolStart(), 1);
}

TEST_F(PoolTest, BlocksMayComeAndGoOnOtherThreads) {
  MemoryPool* general = PoolCreate(2);
  MemoryPool* fixed = PoolCreateFixed(32, 16, 0);
  void* mine = PoolAlloc(general, 48, 0);
  std::vector<void*> kept;
  auto worker = [&](int n, std::vector<void*>* out) {
    for (int i = 0; i < n; ++i) {
      void* g = PoolAlloc(general, 16 + i % 100, 0);
      void* f = PoolAllocFixed(fixed, 0);
      if (!g || !f) return;
      if (i % 2 || !out) {
        PoolFree(g);
        PoolFreeFixed(f);
      } else {
        out->push_back(g);
      }
    }
  };
  std::thread t1(worker, 2000, nullptr);
  std::thread t2(worker, 2000, nullptr);
  std::thread t3(worker, 10, &kept);
  t1.join();
  t2.join();
  t3.join();
  EXPECT_TRUE(gErrors.empty());
  EXPECT_EQ(PoolBlockCount(general), 1u + kept.size());
  // Blocks of another thread can be returned here, and the rest go with the pool.
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(PoolFree(kept.back()), 1);
  EXPECT_EQ(PoolFree(mine), 1);
  EXPECT_EQ(PoolBlockCount(general), kept.size() - 1);
  EXPECT_EQ(PoolDestroy(general), 1);
  EXPECT_EQ(PoolDestroy(fixed), 1);
  EXPECT_TRUE(gErrors.empty());
}

// The creating thread works without the lock while another thread takes and
// returns blocks of the same pools, and hands blocks across in both
// directions. Every block carries its taker's pattern, checked before it is
// returned, so a slot handed to two threads at once shows up.
TEST_F(PoolTest, OwnerAndAnotherThreadUseOnePoolAtOnce) {
  MemoryPool* general = PoolCreate(0);
  MemoryPool* fixed = PoolCreateFixed(40, 8, 0);
  ASSERT_NE(general, nullptr);
  ASSERT_NE(fixed, nullptr);
  constexpr int kLoops = 3000;
  constexpr int kHanded = 200;
  std::vector<void*> fromOwner;  // the owner's blocks, freed by the worker
  for (int i = 0; i < kHanded; ++i) {
    fromOwner.push_back(PoolAllocFixed(fixed, 0));
    fromOwner.push_back(PoolAlloc(general, 24 + i, 0));
  }
  std::vector<void*> fromWorker;  // the worker's blocks, freed by the owner
  bool workerOk = true;
  auto churn = [&](unsigned char tag, bool* ok) {
    std::vector<void*> live;
    for (int i = 0; i < kLoops; ++i) {
      size_t size = 16 + i % 90;
      auto* g = static_cast<unsigned char*>(PoolAlloc(general, size, 0));
      auto* f = static_cast<unsigned char*>(PoolAllocFixed(fixed, 0));
      if (!g || !f) {
        *ok = false;
        return;
      }
      std::memset(g, tag, size);
      std::memset(f, tag, 40);
      live.push_back(f);
      for (size_t j = 0; j < size; ++j) *ok &= g[j] == tag;
      *ok &= PoolFree(g) == 1;
      if (live.size() == 16) {  // return in another order than taken
        for (size_t k = 0; k < live.size(); k += 2) {
          for (int j = 0; j < 40; ++j) *ok &= static_cast<unsigned char*>(live[k])[j] == tag;
          *ok &= PoolFreeFixed(live[k]) == 1;
        }
        for (size_t k = 1; k < live.size(); k += 2) *ok &= PoolFreeFixed(live[k]) == 1;
        live.clear();
      }
    }
    for (void* f : live) *ok &= PoolFreeFixed(f) == 1;
  };
  std::thread worker([&] {
    for (size_t i = 0; i < fromOwner.size(); i += 2) {
      workerOk &= PoolFreeFixed(fromOwner[i]) == 1;
      workerOk &= PoolFree(fromOwner[i + 1]) == 1;
    }
    churn(0x5A, &workerOk);
    for (int i = 0; i < kHanded; ++i) {
      fromWorker.push_back(PoolAllocFixed(fixed, 0));
      fromWorker.push_back(PoolAlloc(general, 100, 0));
    }
  });
  bool ownerOk = true;
  churn(0xA5, &ownerOk);
  worker.join();
  EXPECT_TRUE(ownerOk);
  EXPECT_TRUE(workerOk);
  EXPECT_EQ(PoolBlockCount(fixed), size_t(kHanded));
  EXPECT_EQ(PoolBlockCount(general), size_t(kHanded));
  EXPECT_EQ(PoolBytesInUse(fixed), kHanded * 40u);
  EXPECT_EQ(PoolBytesInUse(general), kHanded * 100u);
  for (size_t i = 0; i < fromWorker.size(); i += 2) {
    EXPECT_EQ(PoolFreeFixed(fromWorker[i]), 1);
    EXPECT_EQ(PoolFree(fromWorker[i + 1]), 1);
  }
  EXPECT_EQ(PoolBlockCount(fixed), 0u);
  EXPECT_EQ(PoolBlockCount(general), 0u);
  EXPECT_EQ(PoolBytesInUse(general), 0u);
  EXPECT_TRUE(gErrors.empty());
}

// Both threads allocate until refused: together they fill the limit exactly,
// never beyond it. Lifting the limit lets the owner allocate again, with the
// counts still right.
TEST_F(PoolTest, ByteLimitHoldsForTheOwnerAndOtherThreadsTogether) {
  MemoryPool* fixed = PoolCreateFixed(100, 4, 0);
  MemoryPool* general = PoolCreate(0);
  ASSERT_EQ(PoolSetByteLimit(fixed, 25050), 1);
  ASSERT_EQ(PoolSetByteLimit(general, 30000), 1);
  auto fill = [&](std::vector<void*>* fixedOut, std::vector<void*>* generalOut) {
    while (void* b = PoolAllocFixed(fixed, 0)) fixedOut->push_back(b);
    while (void* b = PoolAlloc(general, 300, 0)) generalOut->push_back(b);
  };
  std::vector<void*> ownerFixed, ownerGeneral, otherFixed, otherGeneral;
  std::thread other(fill, &otherFixed, &otherGeneral);
  fill(&ownerFixed, &ownerGeneral);
  other.join();
  EXPECT_EQ(ownerFixed.size() + otherFixed.size(), 250u);
  EXPECT_EQ(ownerGeneral.size() + otherGeneral.size(), 100u);
  EXPECT_EQ(PoolBytesInUse(fixed), 25000u);
  EXPECT_EQ(PoolBytesInUse(general), 30000u);
  ASSERT_EQ(gErrors.size(), 4u);  // each thread refused once per pool
  for (const PoolErrorInfo& e : gErrors) EXPECT_EQ(e.errorCode, POOL_ERROR_OUT_OF_MEMORY);

  ASSERT_EQ(PoolSetByteLimit(fixed, 0), 1);
  void* more = PoolAllocFixed(fixed, 0);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(PoolBlockCount(fixed), 251u);
  for (void* b : otherFixed) EXPECT_EQ(PoolFreeFixed(b), 1);
  for (void* b : ownerFixed) EXPECT_EQ(PoolFreeFixed(b), 1);
  EXPECT_EQ(PoolFreeFixed(more), 1);
  EXPECT_EQ(PoolBlockCount(fixed), 0u);
  EXPECT_EQ(PoolBytesInUse(fixed), 0u);
}

#if !defined(VARNHOLD_SANITIZE)
// Slots returned on another thread go back to the owner before it carves a
// new chunk.
TEST_F(PoolTest, FixedSlotsFreedElsewhereAreTakenBackByTheOwner) {
  MemoryPool* fixed = PoolCreateFixed(64, 10, 0);
  std::vector<void*> blocks;
  for (int i = 0; i < 30; ++i) blocks.push_back(PoolAllocFixed(fixed, 0));
  std::thread([&] {
    for (void* b : blocks) PoolFreeFixed(b);
  }).join();
  EXPECT_EQ(PoolBlockCount(fixed), 0u);
  std::set<void*> again;
  for (int i = 0; i < 30; ++i) again.insert(PoolAllocFixed(fixed, 0));
  EXPECT_EQ(again, std::set<void*>(blocks.begin(), blocks.end()));
  EXPECT_EQ(PoolBlockCount(fixed), 30u);
  EXPECT_TRUE(gErrors.empty());
}

// A thread that has ended leaves its id unused: a later thread never counts
// as the owner of a pool the ended one created.
TEST_F(PoolTest, PoolOfAnEndedThreadIsNoLaterThreadsOwn) {
  MemoryPool* general = nullptr;
  std::thread([&] { general = PoolCreate(0); }).join();
  ASSERT_NE(general, nullptr);
  for (int i = 0; i < 20; ++i) {
    int destroyed = -1;
    std::thread([&] { destroyed = PoolDestroy(general); }).join();
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(gErrors.size(), 20u);
  for (const PoolErrorInfo& e : gErrors) EXPECT_EQ(e.errorCode, POOL_ERROR_WRONG_THREAD);
}

TEST_F(PoolTest, GeneralPoolIsFreedWholeOnlyByItsOwnThread) {
  MemoryPool* general = PoolCreate(0);
  int result = -1;
  std::thread([&] { result = PoolDestroy(general); }).join();
  EXPECT_EQ(result, 0);
  ASSERT_EQ(gErrors.size(), 1u);
  EXPECT_EQ(gErrors[0].errorCode, POOL_ERROR_WRONG_THREAD);
  EXPECT_EQ(PoolDestroy(general), 1);
}
#endif

}  // namespace

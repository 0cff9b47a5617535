// Pool allocation and free against the two general-purpose allocators, at
// the block sizes the program asks for most (entity records, shape records,
// mapped-file records, small general blocks), and from a thread other than
// the pool's creator. Prints nanoseconds per allocate+free pair for each and
// the ratios pool/mimalloc and pool/glibc:
// - mimalloc: its default heap (mi_malloc, mi_free), which is also what
//   malloc means in this program, since the pools link mimalloc and it takes
//   over malloc;
// - glibc: the C library's own allocator, reached through the C library
//   itself (mimalloc replaces malloc and the library's internal names too).
//
// The three sides run interleaved, pass after pass; each ratio is the median
// of the passes' ratios with the lowest and highest pass beside it.
//
// The pools keep their chunks from round to round; the C library's
// allocator is set to keep its heap too (it would otherwise trim the freed
// top of the heap every round and fault it back in the next), so the three
// sides do the same work.
//
//   pool_bench [passes]    (default 15)
#include <mimalloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/rounds.h"
#include "platform/pool/pool.h"
#include "platform/pool/system_heap.h"

namespace {

constexpr int kBatch = 1000;  // live blocks per round, freed in reverse half-order
constexpr int kRounds = 400;  // rounds per pass

volatile char gSink;

void Touch(void* p) {
  if (p) {
    static_cast<char*>(p)[0] = 1;
    gSink = static_cast<char*>(p)[0];
  }
}

template <typename Alloc, typename Free>
double Pass(std::vector<void*>& blocks, Alloc alloc, Free release) {
  auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < kRounds; ++r) {
    for (int i = 0; i < kBatch; ++i) {
      blocks[i] = alloc(i);
      Touch(blocks[i]);
    }
    for (int i = 0; i < kBatch; i += 2) release(blocks[i]);
    for (int i = kBatch - 1; i > 0; i -= 2) release(blocks[i]);
  }
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / (double(kRounds) * kBatch);
}

int gPasses = 15;

// Nanoseconds per pair of the pool, of mimalloc and of glibc for blocks of
// sizeOf(i) bytes, in interleaved passes; a first pass of each warms up
// chunks and heap pages.
template <typename PoolAlloc, typename PoolRelease, typename SizeOf>
void Compare(const char* what, PoolAlloc poolAlloc, PoolRelease poolRelease, SizeOf sizeOf) {
  std::vector<void*> blocks(kBatch);
  auto miAlloc = [&](int i) { return MimallocAllocate(sizeOf(i)); };
  auto miRelease = [](void* b) { MimallocFree(b); };
  auto libcAlloc = [&](int i) { return SystemAllocate(sizeOf(i)); };
  auto libcRelease = [](void* b) { SystemFree(b); };
  Pass(blocks, poolAlloc, poolRelease);
  Pass(blocks, miAlloc, miRelease);
  Pass(blocks, libcAlloc, libcRelease);
  std::vector<double> pool, mi, libc, toMi, toLibc;
  for (int pass = 0; pass < gPasses; ++pass) {
    // The order turns round each pass, so no side always runs first.
    double p, m, l;
    if (pass % 2 == 0) {
      p = Pass(blocks, poolAlloc, poolRelease);
      m = Pass(blocks, miAlloc, miRelease);
      l = Pass(blocks, libcAlloc, libcRelease);
    } else {
      l = Pass(blocks, libcAlloc, libcRelease);
      m = Pass(blocks, miAlloc, miRelease);
      p = Pass(blocks, poolAlloc, poolRelease);
    }
    pool.push_back(p);
    mi.push_back(m);
    libc.push_back(l);
    toMi.push_back(p / m);
    toLibc.push_back(p / l);
  }
  auto range = [](const std::vector<double>& v) {
    double lo = v[0], hi = v[0];
    for (double x : v) lo = x < lo ? x : lo, hi = x > hi ? x : hi;
    return std::pair<double, double>(lo, hi);
  };
  auto [miLo, miHi] = range(toMi);
  auto [libcLo, libcHi] = range(toLibc);
  std::printf("%-38s pool %7.2f  mimalloc %7.2f  glibc %7.2f ns   pool/mimalloc %5.2f (%4.2f..%4.2f)"
              "  pool/glibc %5.2f (%4.2f..%4.2f)\n",
              what, bench_rounds::Median(pool), bench_rounds::Median(mi), bench_rounds::Median(libc),
              bench_rounds::Median(toMi), miLo, miHi, bench_rounds::Median(toLibc), libcLo, libcHi);
}

void FixedPool(const char* what, size_t size) {
  MemoryPool* pool = PoolCreateFixed(size, 300, 0);
  Compare(what, [&](int) { return PoolAllocFixed(pool, 0); }, [](void* b) { PoolFreeFixed(b); },
          [&](int) { return size; });
  PoolDestroy(pool);
}

template <typename SizeOf>
void GeneralPool(const char* what, SizeOf sizeOf) {
  MemoryPool* pool = PoolCreate(0);
  Compare(what, [&](int i) { return PoolAlloc(pool, sizeOf(i), 0); }, [](void* b) { PoolFree(b); }, sizeOf);
  PoolDestroy(pool);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) gPasses = std::max(1, std::atoi(argv[1]));
  if (!SystemHeapAvailable()) {
    std::fprintf(stderr, "pool_bench: the C library's allocator cannot be reached\n");
    return 1;
  }
  if (!SystemHeapKeepMemory()) std::printf("(the C library's allocator did not take the no-trim setting)\n");
  std::printf("medians of %d interleaved passes; ratios with their lowest and highest pass\n", gPasses);
#if defined(VARNHOLD_SANITIZE)
  std::printf("(sanitizer build: every pool block is its own malloc; figures are not representative)\n");
#endif
  char label[64];
  for (size_t size : {20, 104, 904}) {
    std::snprintf(label, sizeof label, "fixed-size pool, %zu-byte blocks", size);
    FixedPool(label, size);
  }
  for (size_t size : {16, 64, 472, 4000}) {
    std::snprintf(label, sizeof label, "general pool, %zu-byte blocks", size);
    GeneralPool(label, [size](int) { return size; });
  }
  GeneralPool("general pool, mixed 16..2015 bytes", [](int i) { return size_t(16 + (i * 37) % 2000); });
  GeneralPool("general pool, mixed 8..263 bytes", [](int i) { return size_t(8 + (i * 53) % 256); });
  // The audio thread's case: pools created here, used from another thread,
  // where every call takes the pool's lock.
  MemoryPool* fixed = PoolCreateFixed(104, 300, 0);
  MemoryPool* general = PoolCreate(0);
  std::thread([&] {
    Compare("other thread, fixed 104-byte blocks", [&](int) { return PoolAllocFixed(fixed, 0); },
            [](void* b) { PoolFreeFixed(b); }, [](int) { return size_t(104); });
    Compare("other thread, general 64-byte blocks", [&](int) { return PoolAlloc(general, 64, 0); },
            [](void* b) { PoolFree(b); }, [](int) { return size_t(64); });
  }).join();
  PoolDestroy(fixed);
  PoolDestroy(general);
  return 0;
}

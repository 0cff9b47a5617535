// Pool allocation and free against malloc and free, at the block sizes the
// program asks for most (entity records, shape records, mapped-file records,
// small general blocks), and from a thread other than the pool's creator.
// Prints nanoseconds per allocate+free pair for each and the ratio
// pool/malloc. In builds that link mimalloc without the sanitizers, malloc
// itself is mimalloc's default heap.
//
// Pool and malloc passes alternate and each side keeps its best pass, so a
// busy machine slows both alike and the figure is that of the code.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/pool/pool.h"

namespace {

constexpr int kBatch = 1000;  // live blocks per round, freed in reverse half-order
constexpr int kRounds = 400;  // rounds per pass
constexpr int kPasses = 15;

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

// Best nanoseconds per pair of the pool and of malloc for blocks of
// sizeOf(i) bytes; a first pass of each warms up chunks and heap pages.
template <typename PoolAlloc, typename PoolRelease, typename SizeOf>
void Compare(const char* what, PoolAlloc poolAlloc, PoolRelease poolRelease, SizeOf sizeOf) {
  std::vector<void*> blocks(kBatch);
  auto plainAlloc = [&](int i) { return std::malloc(sizeOf(i)); };
  auto plainRelease = [](void* b) { std::free(b); };
  Pass(blocks, poolAlloc, poolRelease);
  Pass(blocks, plainAlloc, plainRelease);
  double pool = 0, plain = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    double p = Pass(blocks, poolAlloc, poolRelease);
    double m = Pass(blocks, plainAlloc, plainRelease);
    if (pass == 0 || p < pool) pool = p;
    if (pass == 0 || m < plain) plain = m;
  }
  std::printf("%-38s pool %7.2f ns  malloc %7.2f ns  ratio %5.2f\n", what, pool, plain, pool / plain);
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

int main() {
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

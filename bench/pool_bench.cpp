// Pool allocation and free against malloc and free, at the block sizes the
// program asks for most (entity records, shape records, mapped-file records,
// small general blocks). Prints nanoseconds per allocate+free pair for each
// and the ratio pool/malloc. In builds that link mimalloc without the
// sanitizers, malloc itself is mimalloc's default heap.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/pool/pool.h"

namespace {

constexpr int kBatch = 1000;  // live blocks per round, freed in reverse half-order
constexpr int kRounds = 2000;
constexpr int kPasses = 5;

template <typename Alloc, typename Free>
double NanosPerPair(Alloc alloc, Free release) {
  std::vector<void*> blocks(kBatch);
  auto run = [&] {
    for (int r = 0; r < kRounds; ++r) {
      for (int i = 0; i < kBatch; ++i) blocks[i] = alloc(i);
      for (int i = 0; i < kBatch; i += 2) release(blocks[i]);
      for (int i = kBatch - 1; i > 0; i -= 2) release(blocks[i]);
    }
  };
  run();  // warm up: chunks and heap pages exist afterwards
  // The best of a few passes: the figure of the code, not of whatever else
  // the machine was doing during one of them.
  double best = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    auto t0 = std::chrono::steady_clock::now();
    run();
    auto t1 = std::chrono::steady_clock::now();
    double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / (double(kRounds) * kBatch);
    if (pass == 0 || ns < best) best = ns;
  }
  return best;
}

volatile char gSink;

void Touch(void* p) {
  if (p) {
    static_cast<char*>(p)[0] = 1;
    gSink = static_cast<char*>(p)[0];
  }
}

void Report(const char* what, double pool, double plain) {
  std::printf("%-34s pool %7.2f ns  malloc %7.2f ns  ratio %5.2f\n", what, pool, plain, pool / plain);
}

}  // namespace

int main() {
#if defined(VARNHOLD_SANITIZE)
  std::printf("(sanitizer build: every pool block is its own malloc; figures are not representative)\n");
#endif
  const size_t fixedSizes[] = {20, 104, 904};
  for (size_t size : fixedSizes) {
    MemoryPool* pool = PoolCreateFixed(size, 300, 0);
    double p = NanosPerPair([&](int) { void* b = PoolAllocFixed(pool, 0); Touch(b); return b; },
                            [](void* b) { PoolFreeFixed(b); });
    double m = NanosPerPair([&](int) { void* b = std::malloc(size); Touch(b); return b; },
                            [](void* b) { std::free(b); });
    char label[64];
    std::snprintf(label, sizeof label, "fixed-size pool, %zu-byte blocks", size);
    Report(label, p, m);
    PoolDestroy(pool);
  }
  const size_t generalSizes[] = {16, 64, 472, 4000};
  for (size_t size : generalSizes) {
    MemoryPool* pool = PoolCreate(0);
    double p = NanosPerPair([&](int) { void* b = PoolAlloc(pool, size, 0); Touch(b); return b; },
                            [](void* b) { PoolFree(b); });
    double m = NanosPerPair([&](int) { void* b = std::malloc(size); Touch(b); return b; },
                            [](void* b) { std::free(b); });
    char label[64];
    std::snprintf(label, sizeof label, "general pool, %zu-byte blocks", size);
    Report(label, p, m);
    PoolDestroy(pool);
  }
  {
    MemoryPool* pool = PoolCreate(0);
    double p = NanosPerPair([&](int i) { void* b = PoolAlloc(pool, 16 + (i * 37) % 2000, 0); Touch(b); return b; },
                            [](void* b) { PoolFree(b); });
    double m = NanosPerPair([&](int i) { void* b = std::malloc(16 + (i * 37) % 2000); Touch(b); return b; },
                            [](void* b) { std::free(b); });
    Report("general pool, mixed 16..2015 bytes", p, m);
    PoolDestroy(pool);
  }
  return 0;
}

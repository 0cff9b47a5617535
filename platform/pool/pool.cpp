// Pool allocator on mimalloc heaps and slabs; in sanitizer builds one malloc
// per block. See pool.h for the rules.
//
// Block layout in normal builds (16-byte header, block 16-byte aligned):
//   pool   (8)  owning pool
//   size   (4)  bytes asked for
//   magic  (4)  live/freed and kind
//   data...     a free slot or a kept block links on through its first word
// Blocks taken on a thread other than the pool's creator have two more
// words before the header:
//   next   (8)  next foreign block of the pool
//   prev   (8)  previous foreign block
// The heap reuses the first word of a block it takes back, the pool word:
// such blocks are marked kFreedToHeap, whose pool is not known any more.
//
// Threads in normal builds: each pool belongs to the thread that created it.
// That thread allocates and frees without the pool's lock: its fixed-size
// free list, chunk carving and its pair of counters are touched by it alone.
// Every other thread takes the lock and works on the pool's shared side: a
// second free list and chunk for fixed-size pools, the list of foreign
// blocks for general pools and a second pair of counters. The owner drains
// the shared free list when its own runs dry. A pool's totals are the sums
// of both pairs (unsigned, so a block counted up on one side and down on the
// other comes out right). With a byte limit set, the owner also checks and
// counts under the lock, so the limit holds across threads.
#include "platform/pool/pool.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(VARNHOLD_SANITIZE)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>

#include <deque>
#include <unordered_map>
#else
#include <mimalloc.h>
#endif

namespace {

constexpr uint32_t kPoolMagic = 0x504f4f4cu;  // "POOL"
// Far beyond any block the program asks for; keeps size arithmetic safe.
constexpr size_t kMaxBlockSize = size_t(1) << 40;

struct BlockHeader;

}  // namespace

struct MemoryPool {
  uint32_t magic = kPoolMagic;
  bool fixed = false;
  unsigned flags = 0;
  size_t blockSize = 0;  // fixed-size pools
  size_t blocksPerChunk = 0;
  std::atomic<size_t> limit{0};
  MemoryPool* prevPool = nullptr;
  MemoryPool* nextPool = nullptr;
#if defined(VARNHOLD_SANITIZE)
  size_t blocks = 0;                       // guarded by gLock
  size_t bytes = 0;
  std::unordered_map<void*, size_t> live;  // block -> size (guarded by gLock)
#else
  uintptr_t owner = 0;  // id of the creating thread (see ThreadId)
  // owner while no byte limit is set, else 0 (no thread's id): the one
  // compare that admits an allocation to the unlocked path.
  std::atomic<uintptr_t> fastOwner{0};
  mi_heap_t* heap = nullptr;
  size_t slotSize = 0;
  // Owner side: only the owner thread writes these.
  BlockHeader* freeSlots = nullptr;
  char* carve = nullptr;  // next unused slot of the owner's newest chunk
  size_t carveLeft = 0;
  void* chunks = nullptr;  // owner's chunks, singly linked through the first word
  std::atomic<size_t> ownBlocks{0};
  std::atomic<size_t> ownBytes{0};  // general pools only, as sharedBytes
  // General pools: blocks the owner freed, kept by size class for its next
  // allocations (see kCachedClasses).
  BlockHeader* cached[33] = {};
  size_t cachedBytes = 0;
  // Shared side, on its own cache line: other threads, under the lock.
  alignas(64) std::mutex lock;
  std::atomic<BlockHeader*> sharedFree{nullptr};  // read unlocked by the owner as a hint
  char* sharedCarve = nullptr;
  size_t sharedCarveLeft = 0;
  void* sharedChunks = nullptr;
  BlockHeader* foreign = nullptr;  // general blocks taken on other threads
  std::atomic<size_t> sharedBlocks{0};
  std::atomic<size_t> sharedBytes{0};
#endif
};

namespace {

std::mutex gLock;  // the pool list, the start flag (and every block in sanitizer builds)
MemoryPool* gFirstPool = nullptr;
MemoryPool* gLastPool = nullptr;
bool gStarted = false;
PoolErrorHandler gHandler = nullptr;

[[gnu::noinline, gnu::cold]] void Report(int code, MemoryPool* pool, const void* block, size_t size) {
  PoolErrorHandler handler;
  {
    std::lock_guard<std::mutex> guard(gLock);
    handler = gHandler;
  }
  if (handler) {
    PoolErrorInfo info{code, pool, block, size};
    handler(&info);
  }
}

// A pool handle the caller may use: non-null, alive (cheap check of its
// marker) and of the wanted kind.
bool UsablePool(MemoryPool* pool, bool fixed) {
  return pool && pool->magic == kPoolMagic && pool->fixed == fixed;
}

bool IsListedLocked(MemoryPool* pool) {
  for (MemoryPool* p = gFirstPool; p; p = p->nextPool)
    if (p == pool) return true;
  return false;
}

void LinkPool(MemoryPool* pool) {
  std::lock_guard<std::mutex> guard(gLock);
  pool->prevPool = gLastPool;
  if (gLastPool) gLastPool->nextPool = pool;
  else gFirstPool = pool;
  gLastPool = pool;
}

void UnlinkPoolLocked(MemoryPool* pool) {
  if (pool->prevPool) pool->prevPool->nextPool = pool->nextPool;
  else gFirstPool = pool->nextPool;
  if (pool->nextPool) pool->nextPool->prevPool = pool->prevPool;
  else gLastPool = pool->prevPool;
}

bool OverLimit(size_t limit, size_t bytes, size_t size) {
  return limit != 0 && (size > limit || bytes > limit - size);
}

#if defined(VARNHOLD_SANITIZE)

// Every block its own malloc; gBlocks knows each live block and its pool,
// so a block freed twice is found without touching its memory.
std::unordered_map<void*, MemoryPool*> gBlocks;
// The pools of the blocks freed last, so that a block freed again is
// reported with its pool's name. Bounded; addresses malloc hands out again
// leave it.
std::unordered_map<void*, MemoryPool*> gFreed;
std::deque<void*> gFreedOrder;
constexpr size_t kFreedRemembered = 4096;

void RememberFreedLocked(void* block, MemoryPool* pool) {
  if (gFreedOrder.size() >= kFreedRemembered) {
    gFreed.erase(gFreedOrder.front());
    gFreedOrder.pop_front();
  }
  gFreed[block] = pool;
  gFreedOrder.push_back(block);
}

// Freed blocks, poisoned, oldest first: they go back to malloc only once
// kQuarantineBytes of newer ones wait behind them, so the next blocks the
// program asks for never land on memory it may still hold a pointer to.
struct Quarantined {
  void* block;
  size_t bytes;
};
std::deque<Quarantined> gQuarantine;
size_t gQuarantineBytes = 0;
constexpr size_t kQuarantineBytes = size_t(64) << 20;

void QuarantineLocked(void* block, size_t size) {
  const size_t bytes = size ? size : 1;
  // Freed as far as the program goes: the leak checker is not to count it
  // (it does not follow the quarantine's list to it).
  __lsan_ignore_object(block);
  ASAN_POISON_MEMORY_REGION(block, bytes);
  gQuarantine.push_back({block, bytes});
  gQuarantineBytes += bytes;
  while (gQuarantineBytes > kQuarantineBytes && !gQuarantine.empty()) {
    const Quarantined old = gQuarantine.front();
    gQuarantine.pop_front();
    gQuarantineBytes -= old.bytes;
    ASAN_UNPOISON_MEMORY_REGION(old.block, old.bytes);
    std::free(old.block);
  }
}

void FlushQuarantineLocked() {
  for (const Quarantined& q : gQuarantine) {
    ASAN_UNPOISON_MEMORY_REGION(q.block, q.bytes);
    std::free(q.block);
  }
  gQuarantine.clear();
  gQuarantineBytes = 0;
}

void* NewBlock(MemoryPool* pool, size_t size, unsigned flags) {
  {
    std::lock_guard<std::mutex> guard(gLock);
    if (!OverLimit(pool->limit.load(std::memory_order_relaxed), pool->bytes, size)) {
      void* block = std::malloc(size ? size : 1);
      if (block) {
        if (flags & POOL_ZERO_INIT) std::memset(block, 0, size);
        gBlocks[block] = pool;
        gFreed.erase(block);  // its deque entry goes when it comes round
        pool->live[block] = size;
        pool->blocks++;
        pool->bytes += size;
        return block;
      }
    }
  }
  Report(POOL_ERROR_OUT_OF_MEMORY, pool, nullptr, size);
  return nullptr;
}

int ReleaseBlock(void* block, bool fixed) {
  MemoryPool* pool = nullptr;
  {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = gBlocks.find(block);
    if (it != gBlocks.end()) {
      pool = it->second;
      if (pool->fixed == fixed) {
        auto own = pool->live.find(block);
        const size_t size = own->second;
        pool->blocks--;
        pool->bytes -= size;
        pool->live.erase(own);
        gBlocks.erase(it);
        QuarantineLocked(block, size);
        RememberFreedLocked(block, pool);
        return 1;
      }
    } else {
      auto freed = gFreed.find(block);
      if (freed != gFreed.end()) pool = freed->second;
    }
  }
  Report(POOL_ERROR_BAD_BLOCK, pool, block, 0);
  return 0;
}

void InitStorage(MemoryPool*) {}

int DestroyStorage(MemoryPool* pool) {
  std::lock_guard<std::mutex> guard(gLock);
  for (auto& entry : pool->live) {
    gBlocks.erase(entry.first);
    QuarantineLocked(entry.first, entry.second);
  }
  pool->live.clear();
  for (auto it = gFreed.begin(); it != gFreed.end();) {
    if (it->second == pool) it = gFreed.erase(it);
    else ++it;
  }
  return 1;
}

size_t TotalBlocks(MemoryPool* pool) {
  std::lock_guard<std::mutex> guard(gLock);
  return pool->blocks;
}

size_t TotalBytes(MemoryPool* pool) {
  std::lock_guard<std::mutex> guard(gLock);
  return pool->bytes;
}

#else  // pooled storage

// kLiveForeign differs from kLiveGeneral in bit 0 only, so a live general
// block of either origin is recognised with one compare.
enum : uint32_t {
  kLiveGeneral = 0x4c47454eu,
  kLiveForeign = 0x4c47454fu,
  kLiveFixed = 0x4c464958u,
  kFreed = 0x46524545u,        // a free slot or a kept block: pool word intact
  kFreedToHeap = 0x46524548u,  // given back to the heap
};
static_assert((kLiveGeneral | 1u) == kLiveForeign && (kLiveGeneral & 1u) == 0, "one-compare general check");

struct BlockHeader {
  MemoryPool* pool;
  uint32_t size;
  uint32_t magic;
};
static_assert(sizeof(BlockHeader) == 16, "blocks stay 16-byte aligned");

// The free-list link of a free slot or kept block: its first data word.
inline BlockHeader*& Link(BlockHeader* h) { return *reinterpret_cast<BlockHeader**>(h + 1); }

struct ForeignLinks {
  BlockHeader* next;
  BlockHeader* prev;
};
static_assert(sizeof(ForeignLinks) == 16, "blocks stay 16-byte aligned");

inline ForeignLinks* Links(BlockHeader* h) { return reinterpret_cast<ForeignLinks*>(h) - 1; }

constexpr size_t RoundUp16(size_t n) { return (n + 15) & ~size_t(15); }

// A small number per thread, never handed out twice, so a pool whose thread
// has ended is never taken for a new thread's own.
std::atomic<uintptr_t> gNextThreadId{1};
[[gnu::tls_model("initial-exec")]] thread_local uintptr_t tThreadId = 0;

[[gnu::noinline]] uintptr_t NewThreadId() {
  tThreadId = gNextThreadId.fetch_add(1, std::memory_order_relaxed);
  return tThreadId;
}

inline uintptr_t ThreadId() {
  uintptr_t id = tThreadId;
  return id ? id : NewThreadId();
}

// Counters written by one thread only: a plain load and store, no locked
// instruction, yet safe to read from any thread.
inline void AddOwn(std::atomic<size_t>& counter, size_t n) {
  counter.store(counter.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

size_t TotalBlocks(MemoryPool* pool) {
  return pool->ownBlocks.load(std::memory_order_relaxed) + pool->sharedBlocks.load(std::memory_order_relaxed);
}

// Fixed-size pools count blocks only: their bytes follow from the block size.
size_t TotalBytes(MemoryPool* pool) {
  if (pool->fixed) return TotalBlocks(pool) * pool->blockSize;
  return pool->ownBytes.load(std::memory_order_relaxed) + pool->sharedBytes.load(std::memory_order_relaxed);
}

uint32_t HeaderSize(size_t size) { return static_cast<uint32_t>(size > UINT32_MAX ? UINT32_MAX : size); }

void InitStorage(MemoryPool* pool) {
  pool->owner = ThreadId();
  pool->fastOwner.store(pool->owner, std::memory_order_relaxed);
  if (pool->fixed) pool->slotSize = sizeof(BlockHeader) + RoundUp16(pool->blockSize);
  else pool->heap = mi_heap_new();
}

// Under the pool's lock, when the byte limit is set: with a limit the owner
// leaves its unlocked path for the checked one.
void LimitChanged(MemoryPool* pool, size_t limit) {
  pool->fastOwner.store(limit ? 0 : pool->owner, std::memory_order_relaxed);
}

// The owner under a byte limit: checks and counts under the lock, as other
// threads do, so that together they stay within the limit.
bool ReserveOwnerLimited(MemoryPool* pool, size_t size) {
  std::lock_guard<std::mutex> guard(pool->lock);
  if (OverLimit(pool->limit.load(std::memory_order_relaxed), TotalBytes(pool), size)) return false;
  AddOwn(pool->ownBlocks, 1);
  if (!pool->fixed) AddOwn(pool->ownBytes, size);
  return true;
}

void UnreserveOwner(MemoryPool* pool, size_t size) {
  AddOwn(pool->ownBlocks, size_t(0) - 1);
  if (!pool->fixed) AddOwn(pool->ownBytes, size_t(0) - size);
}

[[gnu::noinline, gnu::cold]] void* FailAlloc(MemoryPool* pool, size_t size) {
  Report(POOL_ERROR_OUT_OF_MEMORY, pool, nullptr, size);
  return nullptr;
}

// A new chunk of slots, added to a chunk list; returns its first slot.
char* NewChunk(MemoryPool* pool, void** chunkList) {
  // A chunk: one pointer linking the chunks, then the slots.
  void* chunk = mi_malloc(16 + pool->slotSize * pool->blocksPerChunk);
  if (!chunk) return nullptr;
  *static_cast<void**>(chunk) = *chunkList;
  *chunkList = chunk;
  return static_cast<char*>(chunk) + 16;
}

// A slot carved for the first time gets its pool and size for good: the
// free lists only ever rewrite the link word and the magic.
BlockHeader* Carve(MemoryPool* pool, char** carve, size_t* left) {
  BlockHeader* h = reinterpret_cast<BlockHeader*>(*carve);
  *carve += pool->slotSize;
  --*left;
  h->pool = pool;
  h->size = HeaderSize(pool->blockSize);
  return h;
}

// The owner's free list is empty: take back what other threads freed, else
// carve the owner's chunk (a new one when it is used up).
BlockHeader* OwnerRefill(MemoryPool* pool) {
  if (pool->sharedFree.load(std::memory_order_relaxed)) {
    BlockHeader* list;
    {
      std::lock_guard<std::mutex> guard(pool->lock);
      list = pool->sharedFree.exchange(nullptr, std::memory_order_relaxed);
    }
    if (list) {
      pool->freeSlots = Link(list);
      return list;
    }
  }
  if (pool->carveLeft == 0) {
    char* slots = NewChunk(pool, &pool->chunks);
    if (!slots) return nullptr;
    pool->carve = slots;
    pool->carveLeft = pool->blocksPerChunk;
  }
  return Carve(pool, &pool->carve, &pool->carveLeft);
}

// Another thread's fixed-size allocation: the shared side, under the lock.
BlockHeader* ForeignFixed(MemoryPool* pool) {
  std::lock_guard<std::mutex> guard(pool->lock);
  if (OverLimit(pool->limit.load(std::memory_order_relaxed), TotalBytes(pool), pool->blockSize)) return nullptr;
  BlockHeader* h = pool->sharedFree.load(std::memory_order_relaxed);
  if (h) {
    pool->sharedFree.store(Link(h), std::memory_order_relaxed);
  } else {
    if (pool->sharedCarveLeft == 0) {
      char* slots = NewChunk(pool, &pool->sharedChunks);
      if (!slots) return nullptr;
      pool->sharedCarve = slots;
      pool->sharedCarveLeft = pool->blocksPerChunk;
    }
    h = Carve(pool, &pool->sharedCarve, &pool->sharedCarveLeft);
  }
  pool->sharedBlocks.fetch_add(1, std::memory_order_relaxed);
  return h;
}

// Everything but the owner's unlimited allocation from a non-empty free
// list: carving, refilling, a byte limit, other threads.
[[gnu::noinline]] void* NewFixedSlow(MemoryPool* pool, unsigned flags) {
  size_t size = pool->blockSize;
  BlockHeader* h;
  if (pool->owner == ThreadId()) {
    bool limited = pool->limit.load(std::memory_order_relaxed) != 0;
    if (limited && !ReserveOwnerLimited(pool, size)) return FailAlloc(pool, size);
    h = pool->freeSlots;
    if (h) pool->freeSlots = Link(h);
    else if (!(h = OwnerRefill(pool))) {
      if (limited) UnreserveOwner(pool, size);
      return FailAlloc(pool, size);
    }
    if (!limited) AddOwn(pool->ownBlocks, 1);
  } else if (!(h = ForeignFixed(pool))) {
    return FailAlloc(pool, size);
  }
  h->magic = kLiveFixed;
  void* block = h + 1;
  if (flags & POOL_ZERO_INIT) std::memset(block, 0, size);
  return block;
}

inline void* NewFixed(MemoryPool* pool, unsigned flags) {
  if (pool->fastOwner.load(std::memory_order_relaxed) == ThreadId()) [[likely]] {
    BlockHeader* h = pool->freeSlots;
    if (h) [[likely]] {
      pool->freeSlots = Link(h);
      __builtin_prefetch(pool->freeSlots, 1);  // the next pop reads it: load it now
      h->magic = kLiveFixed;
      AddOwn(pool->ownBlocks, 1);
      void* block = h + 1;
      if (flags & POOL_ZERO_INIT) [[unlikely]] std::memset(block, 0, pool->blockSize);
      return block;
    }
  }
  return NewFixedSlow(pool, flags);
}

inline void* HeapMalloc(mi_heap_t* heap, size_t total) {
  return total <= MI_SMALL_SIZE_MAX ? mi_heap_malloc_small(heap, total) : mi_heap_malloc(heap, total);
}

// The owner keeps the small blocks it frees in per-size free lists of its
// pool and hands them out again before asking the heap: the pool's own
// slots, as in a fixed-size pool, are cheaper than a round trip through the
// heap. Classes are 16 bytes wide up to 512 bytes, a block of class c
// always has room for 16c bytes; at most kCachedBytesMax bytes wait in a
// pool, the rest goes back to the heap. Destroying the pool frees them all
// with the heap.
constexpr size_t kCachedClasses = 33;
constexpr size_t kCachedBytesMax = 1024 * 1024;
static_assert(kCachedClasses == sizeof(MemoryPool::cached) / sizeof(MemoryPool::cached[0]), "one list per class");

// Class of a size: 16-byte steps, the smallest (1..16 bytes, and 0) being 1.
inline size_t SizeClass(size_t size) {
  size_t c = (size + 15) >> 4;
  return c + (c == 0);
}

inline size_t ClassBlockBytes(size_t sizeClass) { return sizeof(BlockHeader) + (sizeClass << 4); }

// An owner allocation of size bytes: a kept block of its class, else the heap.
inline BlockHeader* OwnerTake(MemoryPool* pool, size_t size) {
  size_t c = SizeClass(size);
  if (c < kCachedClasses) {
    BlockHeader* h = pool->cached[c];
    if (h) {
      pool->cached[c] = Link(h);
      __builtin_prefetch(pool->cached[c], 1);  // the next pop reads it: load it now
      pool->cachedBytes -= ClassBlockBytes(c);
      return h;
    }
    return static_cast<BlockHeader*>(mi_heap_malloc_small(pool->heap, ClassBlockBytes(c)));
  }
  return static_cast<BlockHeader*>(HeapMalloc(pool->heap, sizeof(BlockHeader) + size));
}

// An owner's free of one of its heap's blocks.
inline void OwnerGive(MemoryPool* pool, BlockHeader* h, size_t size) {
  size_t c = SizeClass(size);
  if (c < kCachedClasses && pool->cachedBytes + ClassBlockBytes(c) <= kCachedBytesMax) {
    h->magic = kFreed;
    Link(h) = pool->cached[c];
    pool->cached[c] = h;
    pool->cachedBytes += ClassBlockBytes(c);
    return;
  }
  h->magic = kFreedToHeap;
  mi_free(h);
}

// Another thread's general allocation: its own allocator (the pool's heap is
// the owner's alone), kept on the pool's foreign list.
BlockHeader* ForeignGeneral(MemoryPool* pool, size_t size) {
  std::lock_guard<std::mutex> guard(pool->lock);
  if (OverLimit(pool->limit.load(std::memory_order_relaxed), TotalBytes(pool), size)) return nullptr;
  auto* links = static_cast<ForeignLinks*>(mi_malloc(sizeof(ForeignLinks) + sizeof(BlockHeader) + size));
  if (!links) return nullptr;
  auto* h = reinterpret_cast<BlockHeader*>(links + 1);
  h->magic = kLiveForeign;
  links->prev = nullptr;
  links->next = pool->foreign;
  if (pool->foreign) Links(pool->foreign)->prev = h;
  pool->foreign = h;
  pool->sharedBlocks.fetch_add(1, std::memory_order_relaxed);
  pool->sharedBytes.fetch_add(size, std::memory_order_relaxed);
  return h;
}

// A general allocation under a byte limit or on another thread.
[[gnu::noinline]] void* NewGeneralSlow(MemoryPool* pool, size_t size, unsigned flags) {
  BlockHeader* h;
  if (pool->owner == ThreadId()) {
    if (!ReserveOwnerLimited(pool, size)) return FailAlloc(pool, size);
    h = OwnerTake(pool, size);
    if (!h) {
      UnreserveOwner(pool, size);
      return FailAlloc(pool, size);
    }
    h->magic = kLiveGeneral;
  } else if (!(h = ForeignGeneral(pool, size))) {
    return FailAlloc(pool, size);
  }
  h->pool = pool;
  h->size = HeaderSize(size);
  void* block = h + 1;
  if (flags & POOL_ZERO_INIT) std::memset(block, 0, size);
  return block;
}

inline void* NewGeneral(MemoryPool* pool, size_t size, unsigned flags) {
  if (pool->fastOwner.load(std::memory_order_relaxed) == ThreadId()) [[likely]] {
    BlockHeader* h = OwnerTake(pool, size);
    if (!h) [[unlikely]] return FailAlloc(pool, size);
    h->pool = pool;
    h->size = HeaderSize(size);
    h->magic = kLiveGeneral;
    AddOwn(pool->ownBlocks, 1);
    AddOwn(pool->ownBytes, size);
    void* block = h + 1;
    if (flags & POOL_ZERO_INIT) [[unlikely]] std::memset(block, 0, size);
    return block;
  }
  return NewGeneralSlow(pool, size, flags);
}

[[gnu::cold]] int BadBlock(const void* block, uint32_t magic, const BlockHeader* header) {
  // A freed block keeps its pool word; anything else has no known pool.
  MemoryPool* pool = (magic == kFreed || magic == kLiveFixed || magic == kLiveGeneral ||
                      magic == kLiveForeign) ? header->pool : nullptr;
  Report(POOL_ERROR_BAD_BLOCK, pool, block, 0);
  return 0;
}

// A bad block, or a block returned on another thread than its pool's: the
// shared free list, under the lock.
[[gnu::noinline]] int ReleaseFixedSlow(void* block) {
  BlockHeader* h = static_cast<BlockHeader*>(block) - 1;
  uint32_t magic = h->magic;
  if (magic != kLiveFixed) return BadBlock(block, magic, h);
  MemoryPool* pool = h->pool;
  h->magic = kFreed;
  if (pool->owner == ThreadId()) {
    Link(h) = pool->freeSlots;
    pool->freeSlots = h;
    AddOwn(pool->ownBlocks, size_t(0) - 1);
    return 1;
  }
  std::lock_guard<std::mutex> guard(pool->lock);
  Link(h) = pool->sharedFree.load(std::memory_order_relaxed);
  pool->sharedFree.store(h, std::memory_order_relaxed);
  pool->sharedBlocks.fetch_sub(1, std::memory_order_relaxed);
  return 1;
}

inline int ReleaseFixed(void* block) {
  BlockHeader* h = static_cast<BlockHeader*>(block) - 1;
  MemoryPool* pool = h->pool;
  if (h->magic == kLiveFixed && pool->owner == ThreadId()) [[likely]] {
    h->magic = kFreed;
    Link(h) = pool->freeSlots;
    pool->freeSlots = h;
    AddOwn(pool->ownBlocks, size_t(0) - 1);
    return 1;
  }
  return ReleaseFixedSlow(block);
}

// A bad block, a block taken on another thread (on the foreign list) or one
// returned on another thread than its pool's.
// Sizes above 4 GiB are not kept in the header; such blocks do not occur,
// and the count of bytes then only loses its exactness.
[[gnu::noinline]] int ReleaseGeneralSlow(void* block) {
  BlockHeader* h = static_cast<BlockHeader*>(block) - 1;
  uint32_t magic = h->magic;
  if ((magic & ~1u) != kLiveGeneral) return BadBlock(block, magic, h);
  MemoryPool* pool = h->pool;
  size_t size = h->size;
  if (magic == kLiveGeneral) {
    if (pool->owner == ThreadId()) {
      AddOwn(pool->ownBlocks, size_t(0) - 1);
      AddOwn(pool->ownBytes, size_t(0) - size);
      OwnerGive(pool, h, size);
      return 1;
    }
    // The heap takes blocks back from any thread.
    pool->sharedBlocks.fetch_sub(1, std::memory_order_relaxed);
    pool->sharedBytes.fetch_sub(size, std::memory_order_relaxed);
    h->magic = kFreedToHeap;
    mi_free(h);
    return 1;
  }
  ForeignLinks* links = Links(h);
  {
    std::lock_guard<std::mutex> guard(pool->lock);
    if (links->prev) Links(links->prev)->next = links->next;
    else pool->foreign = links->next;
    if (links->next) Links(links->next)->prev = links->prev;
    pool->sharedBlocks.fetch_sub(1, std::memory_order_relaxed);
    pool->sharedBytes.fetch_sub(size, std::memory_order_relaxed);
  }
  h->magic = kFreedToHeap;
  mi_free(links);
  return 1;
}

inline int ReleaseGeneral(void* block) {
  BlockHeader* h = static_cast<BlockHeader*>(block) - 1;
  MemoryPool* pool = h->pool;
  if (h->magic == kLiveGeneral && pool->owner == ThreadId()) [[likely]] {
    size_t size = h->size;
    AddOwn(pool->ownBlocks, size_t(0) - 1);
    AddOwn(pool->ownBytes, size_t(0) - size);
    OwnerGive(pool, h, size);
    return 1;
  }
  return ReleaseGeneralSlow(block);
}

int DestroyStorage(MemoryPool* pool) {
  std::lock_guard<std::mutex> guard(pool->lock);
  if (pool->heap) {
    mi_heap_destroy(pool->heap);
    pool->heap = nullptr;
  }
  for (BlockHeader* h = pool->foreign; h;) {
    BlockHeader* next = Links(h)->next;
    mi_free(Links(h));
    h = next;
  }
  pool->foreign = nullptr;
  for (void** list : {&pool->chunks, &pool->sharedChunks}) {
    for (void* c = *list; c;) {
      void* next = *static_cast<void**>(c);
      mi_free(c);
      c = next;
    }
    *list = nullptr;
  }
  return 1;
}

#endif

MemoryPool* NewPool(bool fixed, size_t blockSize, unsigned perChunk, unsigned flags) {
  MemoryPool* pool = new MemoryPool;
  pool->fixed = fixed;
  pool->flags = flags;
  pool->blockSize = blockSize;
  pool->blocksPerChunk = perChunk ? perChunk : 1;
  InitStorage(pool);
#if !defined(VARNHOLD_SANITIZE)
  if (!fixed && !pool->heap) {
    delete pool;
    return nullptr;
  }
#endif
  LinkPool(pool);
  return pool;
}

}  // namespace

int PoolStart() {
  std::lock_guard<std::mutex> guard(gLock);
  if (gStarted) return 0;
  gStarted = true;
  return 1;
}

void PoolStop() {
  for (;;) {
    MemoryPool* pool;
    {
      std::lock_guard<std::mutex> guard(gLock);
      pool = gFirstPool;
    }
    if (!pool) break;
    if (!PoolDestroy(pool)) {
      // Left alive by its own thread rule: take it off the list so the walk ends.
      std::lock_guard<std::mutex> guard(gLock);
      UnlinkPoolLocked(pool);
    }
  }
  std::lock_guard<std::mutex> guard(gLock);
#if defined(VARNHOLD_SANITIZE)
  // Freed memory goes back to malloc, whose own quarantine takes it over.
  FlushQuarantineLocked();
#endif
  gStarted = false;
}

int PoolIsStarted() {
  std::lock_guard<std::mutex> guard(gLock);
  return gStarted ? 1 : 0;
}

PoolErrorHandler PoolSetErrorHandler(PoolErrorHandler handler) {
  std::lock_guard<std::mutex> guard(gLock);
  PoolErrorHandler old = gHandler;
  gHandler = handler;
  return old;
}

MemoryPool* PoolCreate(unsigned flags) { return NewPool(false, 0, 1, flags); }

MemoryPool* PoolCreateFixed(size_t blockSize, unsigned blocksPerChunk, unsigned flags) {
  if (blockSize == 0 || blockSize > kMaxBlockSize) return nullptr;
  if (blocksPerChunk > 65536) blocksPerChunk = 65536;
  return NewPool(true, blockSize, blocksPerChunk, flags);
}

void* PoolAlloc(MemoryPool* pool, size_t size, unsigned flags) {
  if (!UsablePool(pool, false)) [[unlikely]] {
    Report(POOL_ERROR_BAD_POOL, pool, nullptr, size);
    return nullptr;
  }
  if (size > kMaxBlockSize) [[unlikely]] {
    Report(POOL_ERROR_OUT_OF_MEMORY, pool, nullptr, size);
    return nullptr;
  }
#if defined(VARNHOLD_SANITIZE)
  return NewBlock(pool, size, flags);
#else
  return NewGeneral(pool, size, flags);
#endif
}

void* PoolAllocFixed(MemoryPool* pool, unsigned flags) {
  if (!UsablePool(pool, true)) [[unlikely]] {
    Report(POOL_ERROR_BAD_POOL, pool, nullptr, 0);
    return nullptr;
  }
#if defined(VARNHOLD_SANITIZE)
  return NewBlock(pool, pool->blockSize, flags);
#else
  return NewFixed(pool, flags);
#endif
}

#if defined(VARNHOLD_SANITIZE)
int PoolFree(void* block) { return block ? ReleaseBlock(block, false) : 1; }

int PoolFreeFixed(void* block) { return block ? ReleaseBlock(block, true) : 1; }
#else
int PoolFree(void* block) { return block ? ReleaseGeneral(block) : 1; }

int PoolFreeFixed(void* block) { return block ? ReleaseFixed(block) : 1; }
#endif

int PoolDestroy(MemoryPool* pool) {
  if (!pool) return 1;
  {
    std::lock_guard<std::mutex> guard(gLock);
    if (!IsListedLocked(pool)) pool = nullptr;
  }
  if (!pool) {
    Report(POOL_ERROR_BAD_POOL, nullptr, nullptr, 0);
    return 0;
  }
#if !defined(VARNHOLD_SANITIZE)
  if (pool->heap && ThreadId() != pool->owner) {
    Report(POOL_ERROR_WRONG_THREAD, pool, nullptr, 0);
    return 0;
  }
#endif
  DestroyStorage(pool);
  {
    std::lock_guard<std::mutex> guard(gLock);
    UnlinkPoolLocked(pool);
  }
  pool->magic = 0;
  delete pool;
  return 1;
}

MemoryPool* PoolFirst() {
  std::lock_guard<std::mutex> guard(gLock);
  return gFirstPool;
}

MemoryPool* PoolNext(MemoryPool* pool) {
  std::lock_guard<std::mutex> guard(gLock);
  return pool && IsListedLocked(pool) ? pool->nextPool : nullptr;
}

size_t PoolBlockCount(MemoryPool* pool) {
  if (!pool || pool->magic != kPoolMagic) return 0;
  return TotalBlocks(pool);
}

size_t PoolBytesInUse(MemoryPool* pool) {
  if (!pool || pool->magic != kPoolMagic) return 0;
  return TotalBytes(pool);
}

size_t PoolFixedBlockSize(MemoryPool* pool) {
  return pool && pool->magic == kPoolMagic && pool->fixed ? pool->blockSize : 0;
}

int PoolSetByteLimit(MemoryPool* pool, size_t limit) {
  if (!pool || pool->magic != kPoolMagic) return 0;
#if defined(VARNHOLD_SANITIZE)
  std::lock_guard<std::mutex> guard(gLock);
#else
  std::lock_guard<std::mutex> guard(pool->lock);
#endif
  pool->limit.store(limit, std::memory_order_relaxed);
#if !defined(VARNHOLD_SANITIZE)
  LimitChanged(pool, limit);
#endif
  return 1;
}

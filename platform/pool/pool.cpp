// Pool allocator on mimalloc heaps and slabs; in sanitizer builds one malloc
// per block. See pool.h for the rules.
//
// Block layout in normal builds (32-byte header, block 16-byte aligned):
//   link   (8)  next free slot of a fixed-size pool / next foreign block
//   pool   (8)  owning pool
//   prev   (8)  previous foreign block
//   size   (4)  bytes asked for
//   magic  (4)  live/freed and kind; kept last because a general allocator
//               reuses the first word of a freed block for its free list
//   data...
#include "platform/pool/pool.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#if defined(VARNHOLD_SANITIZE)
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
  size_t blocks = 0;
  size_t bytes = 0;
  size_t limit = 0;
  MemoryPool* prevPool = nullptr;
  MemoryPool* nextPool = nullptr;
  std::mutex lock;
#if defined(VARNHOLD_SANITIZE)
  std::unordered_map<void*, size_t> live;  // block -> size (guarded by gLock)
#else
  mi_heap_t* heap = nullptr;
  std::thread::id owner;
  BlockHeader* foreign = nullptr;  // general blocks taken on other threads
  void* chunks = nullptr;          // fixed: singly linked through the first word
  BlockHeader* freeSlots = nullptr;
  char* carve = nullptr;  // next unused slot of the newest chunk
  size_t carveLeft = 0;
  size_t slotSize = 0;
#endif
};

namespace {

std::mutex gLock;  // the pool list, the start flag (and every block in sanitizer builds)
MemoryPool* gFirstPool = nullptr;
MemoryPool* gLastPool = nullptr;
bool gStarted = false;
PoolErrorHandler gHandler = nullptr;

void Report(int code, MemoryPool* pool, const void* block, size_t size) {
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

bool OverLimit(const MemoryPool* pool, size_t size) {
  return pool->limit != 0 && (size > pool->limit || pool->bytes > pool->limit - size);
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

void* NewBlock(MemoryPool* pool, size_t size, unsigned flags) {
  {
    std::lock_guard<std::mutex> guard(gLock);
    if (!OverLimit(pool, size)) {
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
        pool->blocks--;
        pool->bytes -= own->second;
        pool->live.erase(own);
        gBlocks.erase(it);
        std::free(block);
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
    std::free(entry.first);
  }
  pool->live.clear();
  for (auto it = gFreed.begin(); it != gFreed.end();) {
    if (it->second == pool) it = gFreed.erase(it);
    else ++it;
  }
  return 1;
}

#else  // pooled storage

enum : uint32_t {
  kLiveGeneral = 0x4c47454eu,
  kLiveForeign = 0x4c46524eu,
  kLiveFixed = 0x4c464958u,
  kFreed = 0x46524545u,
};

struct BlockHeader {
  BlockHeader* link;
  MemoryPool* pool;
  BlockHeader* prev;
  uint32_t size;
  uint32_t magic;
};
static_assert(sizeof(BlockHeader) == 32, "blocks stay 16-byte aligned");

constexpr size_t RoundUp16(size_t n) { return (n + 15) & ~size_t(15); }

void InitStorage(MemoryPool* pool) {
  if (pool->fixed) {
    pool->slotSize = sizeof(BlockHeader) + RoundUp16(pool->blockSize);
  } else {
    pool->heap = mi_heap_new();
    pool->owner = std::this_thread::get_id();
  }
}

void* NewBlock(MemoryPool* pool, size_t size, unsigned flags) {
  BlockHeader* header = nullptr;
  {
    std::lock_guard<std::mutex> guard(pool->lock);
    if (!OverLimit(pool, size)) {
      if (pool->fixed) {
        if (pool->freeSlots) {
          header = pool->freeSlots;
          pool->freeSlots = header->link;
        } else {
          if (pool->carveLeft == 0) {
            // A chunk: one pointer linking the chunks, then the slots.
            void* chunk = mi_malloc(16 + pool->slotSize * pool->blocksPerChunk);
            if (chunk) {
              *static_cast<void**>(chunk) = pool->chunks;
              pool->chunks = chunk;
              pool->carve = static_cast<char*>(chunk) + 16;
              pool->carveLeft = pool->blocksPerChunk;
            }
          }
          if (pool->carveLeft) {
            header = reinterpret_cast<BlockHeader*>(pool->carve);
            pool->carve += pool->slotSize;
            pool->carveLeft--;
          }
        }
        if (header) header->magic = kLiveFixed;
      } else if (pool->heap && std::this_thread::get_id() == pool->owner) {
        header = static_cast<BlockHeader*>(mi_heap_malloc(pool->heap, sizeof(BlockHeader) + size));
        if (header) header->magic = kLiveGeneral;
      } else {
        header = static_cast<BlockHeader*>(mi_malloc(sizeof(BlockHeader) + size));
        if (header) {
          header->magic = kLiveForeign;
          header->prev = nullptr;
          header->link = pool->foreign;
          if (pool->foreign) pool->foreign->prev = header;
          pool->foreign = header;
        }
      }
      if (header) {
        header->pool = pool;
        header->size = static_cast<uint32_t>(size > UINT32_MAX ? UINT32_MAX : size);
        pool->blocks++;
        pool->bytes += size;
      }
    }
  }
  if (!header) {
    Report(POOL_ERROR_OUT_OF_MEMORY, pool, nullptr, size);
    return nullptr;
  }
  void* block = header + 1;
  if (flags & POOL_ZERO_INIT) std::memset(block, 0, size);
  return block;
}

// Sizes above 4 GiB are not kept in the header; such blocks do not occur,
// and the count of bytes then only loses its exactness.
int ReleaseBlock(void* block, bool fixed) {
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  uint32_t magic = header->magic;
  bool ok = fixed ? magic == kLiveFixed : (magic == kLiveGeneral || magic == kLiveForeign);
  if (!ok) {
    // A freed block keeps its pool word; anything else has no known pool.
    MemoryPool* pool = (magic == kFreed || magic == kLiveFixed || magic == kLiveGeneral ||
                        magic == kLiveForeign) ? header->pool : nullptr;
    Report(POOL_ERROR_BAD_BLOCK, pool, block, 0);
    return 0;
  }
  MemoryPool* pool = header->pool;
  {
    std::lock_guard<std::mutex> guard(pool->lock);
    header->magic = kFreed;
    pool->blocks--;
    pool->bytes -= header->size;
    if (fixed) {
      header->link = pool->freeSlots;
      pool->freeSlots = header;
      return 1;
    }
    if (magic == kLiveForeign) {
      if (header->prev) header->prev->link = header->link;
      else pool->foreign = header->link;
      if (header->link) header->link->prev = header->prev;
    }
  }
  mi_free(header);
  return 1;
}

int DestroyStorage(MemoryPool* pool) {
  std::lock_guard<std::mutex> guard(pool->lock);
  if (pool->heap) {
    mi_heap_destroy(pool->heap);
    pool->heap = nullptr;
  }
  for (BlockHeader* h = pool->foreign; h;) {
    BlockHeader* next = h->link;
    mi_free(h);
    h = next;
  }
  pool->foreign = nullptr;
  for (void* c = pool->chunks; c;) {
    void* next = *static_cast<void**>(c);
    mi_free(c);
    c = next;
  }
  pool->chunks = nullptr;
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
  if (!UsablePool(pool, false)) {
    Report(POOL_ERROR_BAD_POOL, pool, nullptr, size);
    return nullptr;
  }
  if (size > kMaxBlockSize) {
    Report(POOL_ERROR_OUT_OF_MEMORY, pool, nullptr, size);
    return nullptr;
  }
  return NewBlock(pool, size, flags);
}

void* PoolAllocFixed(MemoryPool* pool, unsigned flags) {
  if (!UsablePool(pool, true)) {
    Report(POOL_ERROR_BAD_POOL, pool, nullptr, 0);
    return nullptr;
  }
  return NewBlock(pool, pool->blockSize, flags);
}

int PoolFree(void* block) { return block ? ReleaseBlock(block, false) : 1; }

int PoolFreeFixed(void* block) { return block ? ReleaseBlock(block, true) : 1; }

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
  if (pool->heap && std::this_thread::get_id() != pool->owner) {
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
#if defined(VARNHOLD_SANITIZE)
  std::lock_guard<std::mutex> guard(gLock);
#else
  std::lock_guard<std::mutex> guard(pool->lock);
#endif
  return pool->blocks;
}

size_t PoolBytesInUse(MemoryPool* pool) {
  if (!pool || pool->magic != kPoolMagic) return 0;
#if defined(VARNHOLD_SANITIZE)
  std::lock_guard<std::mutex> guard(gLock);
#else
  std::lock_guard<std::mutex> guard(pool->lock);
#endif
  return pool->bytes;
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
  pool->limit = limit;
  return 1;
}

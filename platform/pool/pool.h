// Pool allocator: named general pools (blocks of any size) and fixed-size
// pools (blocks of one size, taken from chunks of N blocks), each of which can
// be freed whole with every block still in it.
//
// Normal builds keep general pools on mimalloc heaps and fixed-size pools as
// slabs, every block behind a 32-byte header that names its pool. Sanitizer
// builds (VARNHOLD_SANITIZE) give every block its own malloc with no header,
// so AddressSanitizer sees each block's exact bounds, and the layer knows
// each live block exactly. A block freed there is poisoned and held in a
// quarantine of the layer's own before it goes back to malloc, so a use
// after free in pool memory is reported however soon the program allocates
// again.
//
// Threads: blocks may be taken and returned from any thread. The thread that
// created a pool works without its lock; other threads take the pool's lock
// (and so does the creator while a byte limit is set). A mimalloc heap may
// only be allocated from by the thread that made it, so blocks asked for on
// another thread come from that thread's own allocator and are kept on a
// list of the pool; a general pool is freed whole on the thread that created
// it. A general pool keeps some of the small blocks its creator frees for
// reuse (at most 1 MiB), until the pool is freed.
//
// Errors (bad pool, bad or twice-freed block, out of memory) go to the error
// handler before the call returns null or 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct MemoryPool;

enum PoolErrorCode {
  POOL_ERROR_OUT_OF_MEMORY = 1,  // no memory, over the pool's limit or an absurd size
  POOL_ERROR_BAD_POOL = 2,       // null, destroyed, or of the other kind
  POOL_ERROR_BAD_BLOCK = 3,      // not a live block of a pool of that kind (e.g. freed twice)
  POOL_ERROR_WRONG_THREAD = 4,   // a general pool freed whole off its creating thread
};

// What the error handler is told. pool may be null when the block's pool is
// not known; block is the block concerned (null for allocations).
struct PoolErrorInfo {
  int errorCode;
  MemoryPool* pool;
  const void* block;
  size_t size;
};

// Called with each error, outside the pool's lock. Its result is not used:
// the failing call returns null or 0 in any case.
using PoolErrorHandler = int (*)(const PoolErrorInfo* error);

// Allocation flag: fill the block with zeros.
constexpr unsigned POOL_ZERO_INIT = 1;

// Registers the program with the allocator: 1, or 0 when already started.
int PoolStart();
// Frees every pool still alive and ends the registration.
void PoolStop();
int PoolIsStarted();

// Installs the error handler (null: none); returns the previous one.
PoolErrorHandler PoolSetErrorHandler(PoolErrorHandler handler);

// Creates a general pool. flags are accepted for every value and kept.
MemoryPool* PoolCreate(unsigned flags);
// Creates a fixed-size pool of blockSize-byte blocks, blocksPerChunk to a
// chunk (0 counts as 1). Null when blockSize is 0 or absurd.
MemoryPool* PoolCreateFixed(size_t blockSize, unsigned blocksPerChunk, unsigned flags);

// A block of size bytes (0 gives a distinct minimal block) from a general pool.
void* PoolAlloc(MemoryPool* pool, size_t size, unsigned flags);
// A block from a fixed-size pool; freed blocks are reused before new chunks.
void* PoolAllocFixed(MemoryPool* pool, unsigned flags);

// Returns a block to its general / fixed-size pool: 1, or 0 (with an error)
// when it is not a live block of that kind. Null is accepted and gives 1.
int PoolFree(void* block);
int PoolFreeFixed(void* block);

// Frees a pool with all its blocks; the handle is invalid afterwards.
// Null gives 1; a handle that is not a live pool gives 0 and an error.
int PoolDestroy(MemoryPool* pool);

// Walk over the live pools in order of creation: first, then next (null at
// the end or for a handle that is not a live pool).
MemoryPool* PoolFirst();
MemoryPool* PoolNext(MemoryPool* pool);

// Live blocks and the bytes they were asked for (0 for a bad pool).
size_t PoolBlockCount(MemoryPool* pool);
size_t PoolBytesInUse(MemoryPool* pool);
// Block size of a fixed-size pool, 0 for a general one.
size_t PoolFixedBlockSize(MemoryPool* pool);

// Caps the bytes a pool may hold (0: no cap); beyond it allocation fails as
// out of memory. Lets callers bound a pool and tests reach that path.
int PoolSetByteLimit(MemoryPool* pool, size_t limit);

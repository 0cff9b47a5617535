// The program's memory pools and read-only mapped files.
//
// Every subsystem keeps its data in named pools and frees a pool whole when
// its data's life ends. The handles are process-wide and live in Pools::;
// each owner creates and frees its own. The core owns three for the whole
// run: MemPoolFileMap (mapped views), FileHandle (mapped files) and
// MemPoolVRNGeneral (small shared allocations).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pool/pool.h"

namespace Pools {
extern MemoryPool* SimSkipList;
extern MemoryPool* SimEntity;
extern MemoryPool* SimNoFree;
extern MemoryPool* SimShapeData;
extern MemoryPool* SimShapeOther;
extern MemoryPool* SimLiteUsage;
extern MemoryPool* SimHeavyUsage;
extern MemoryPool* Network;
extern MemoryPool* Tovrak;
extern MemoryPool* Video;
extern MemoryPool* AVLTreeNode;
extern MemoryPool* FILM;
extern MemoryPool* K7GX;
extern MemoryPool* FileHandle;
extern MemoryPool* MemPoolGUIWindow;
extern MemoryPool* MemPoolGUIGeneral;
extern MemoryPool* MemPoolGUICdib;
extern MemoryPool* MemPoolResRec;
extern MemoryPool* MemPoolFileMap;
extern MemoryPool* MemPoolVRNGeneral;
}  // namespace Pools

// Starts the allocator, installs MemoryPoolErrorHandler, creates the three
// core pools and reads the page size and allocation granularity. 1, or 0 when
// already initialised (nothing changes) or the allocator cannot start.
int InitMemoryPools();
// When initialised: clears the flag and stops the allocator, which frees
// every pool still alive (all handles above become null). Returns 1.
int ShutdownMemoryPools();
int MemoryPoolsInitialised();

// Pool creation and allocation for the owners of the pools above.
MemoryPool* CreateMemoryPool(unsigned flags);
MemoryPool* CreateFixedMemoryPool(size_t blockSize, unsigned blocksPerChunk, unsigned flags);
void* AllocBlock(MemoryPool* pool, size_t size, unsigned flags);  // flags: POOL_ZERO_INIT
void* AllocFixedBlock(MemoryPool* pool, unsigned flags);

// Frees a pool with all its blocks (null accepted). The handle in Pools::
// that held it is cleared, so no stale handle is left to name or use.
int FreePool(MemoryPool* pool);
void FreeBlock(void* block);
void FreeFixedBlock(void* block);

// The allocator's error handler: formats "Memory pool error: Pool %s (%x)"
// followed by " Memory error. Code=%d", hands the text to the reporter and
// returns 0 (the error is not handled).
int MemoryPoolErrorHandler(const PoolErrorInfo* error);

// Where the text of a pool error goes; the default writes it to stderr.
// Null restores the default.
using PoolErrorReporter = void (*)(const char* text);
void SetPoolErrorReporter(PoolErrorReporter reporter);

// Stores the constant diagnostic name of a pool handle into *out:
// "NULL Poll Ptr" for null, the table name of a known handle, else "unknown".
void GetPoolName(const char** out, const MemoryPool* pool);

// The diagnostic walk over every live pool, in order of creation: one line
// per pool, "Pool <name>: <blocks> blocks, <bytes> bytes", then a total
// line, each handed to `line` (stderr when null). Returns the pools seen.
int ReportAllPools(void (*line)(const char* text) = nullptr);

// Page size and allocation granularity read by InitMemoryPools (0 before).
uint32_t MemoryPageSize();
uint32_t MemoryAllocationGranularity();

struct MappedFile {
  int fileHandle;            // -1 when the file did not open
  uint32_t fileSize;
  int mapping;               // 1 while the file is open for views
  uint32_t lastViewOffset;   // start of the last view, a multiple of the granularity
  const void* lastViewBase;  // base address of the last view
};

struct MappedView {
  const void* data;  // the requested byte
  void* base;        // what is unmapped
  size_t length;     // bytes mapped from base
  MappedFile* file;
};

// Opens a non-empty existing file for views; null when not initialised, the
// file is missing or empty, or no record is left.
MappedFile* OpenMappedFile(const char* name);
// Closes the file and returns its record: 1, or 0 when it has no mapping.
int CloseMappedFile(MappedFile* file);
// A read-only view of size bytes at offset (both 0: the whole file). The
// view starts at offset rounded down to the granularity; a range reaching
// beyond the end of the file gives null.
MappedView* MapFileView(MappedFile* file, uint32_t offset, uint32_t size);
// Unmaps the view and returns its record: 1, or 0 when unmapping failed.
int UnmapFileView(MappedView* view);

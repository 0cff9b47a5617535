// The program's pools, their names, the pool error handler and mapped files.
#include "core/base/memory_pools.h"

#include <cinttypes>
#include <cstdio>

#include "platform/pool/file_map.h"

namespace Pools {
// Null means that no pool is held. InitMemoryPools fills three of these handles; the others stay
// null until their owners create a pool.
MemoryPool* SimSkipList = nullptr;
MemoryPool* SimEntity = nullptr;
MemoryPool* SimNoFree = nullptr;
MemoryPool* SimShapeData = nullptr;
MemoryPool* SimShapeOther = nullptr;
MemoryPool* SimLiteUsage = nullptr;
MemoryPool* SimHeavyUsage = nullptr;
MemoryPool* Network = nullptr;
MemoryPool* Tovrak = nullptr;
MemoryPool* Video = nullptr;
MemoryPool* AVLTreeNode = nullptr;
MemoryPool* FILM = nullptr;
MemoryPool* K7GX = nullptr;
MemoryPool* FileHandle = nullptr;
MemoryPool* MemPoolGUIWindow = nullptr;
MemoryPool* MemPoolGUIGeneral = nullptr;
MemoryPool* MemPoolGUICdib = nullptr;
MemoryPool* MemPoolResRec = nullptr;
MemoryPool* MemPoolFileMap = nullptr;
MemoryPool* MemPoolVRNGeneral = nullptr;
}  // namespace Pools

namespace {

// Holds the address of a handle, not the pool itself, because pools come and go at run time. Each
// lookup reads the handle's current value through it. A new handle in Pools needs a row in the
// table, or it is neither named nor cleared.
struct NamedPool {
  MemoryPool** handle;
  const char* name;
};

// In the order GetPoolName tests them.
const NamedPool kPoolNames[] = {
    {&Pools::SimSkipList, "SimSkipList"},
    {&Pools::SimEntity, "SimEntity"},
    {&Pools::SimNoFree, "SimNoFree"},
    {&Pools::SimShapeData, "SimShapeData"},
    {&Pools::SimShapeOther, "SimShapeOther"},
    {&Pools::SimLiteUsage, "SimLiteUsage"},
    {&Pools::SimHeavyUsage, "SimHeavyUsage"},
    {&Pools::Network, "Network"},
    {&Pools::Tovrak, "Tovrak"},
    {&Pools::Video, "Video"},
    {&Pools::AVLTreeNode, "AVLTreeNode"},
    {&Pools::FILM, "FILM"},
    {&Pools::K7GX, "K7GX"},
    {&Pools::FileHandle, "FileHandle"},
    {&Pools::MemPoolGUIWindow, "MemPoolGUIWindow"},
    {&Pools::MemPoolGUIGeneral, "MemPoolGUIGeneral"},
    {&Pools::MemPoolGUICdib, "MemPoolGUICdib"},
    {&Pools::MemPoolResRec, "MemPoolResRec"},
    {&Pools::MemPoolFileMap, "MemPoolFileMap"},
    {&Pools::MemPoolVRNGeneral, "MemPoolVRNGeneral"},
};

bool gInitialised = false;
uint32_t gPageSize = 0;
uint32_t gGranularity = 0;

void ReportToStderr(const char* text) { std::fprintf(stderr, "%s\n", text); }
PoolErrorReporter gReporter = ReportToStderr;

// Compares pointer values without following them, so it may run after the pool is destroyed. It
// clears every handle that holds the pool, not just the first match.
void ClearHandle(const MemoryPool* pool) {
  for (const NamedPool& entry : kPoolNames)
    if (*entry.handle == pool) *entry.handle = nullptr;
}

}  // namespace

int InitMemoryPools() {
  if (gInitialised || !PoolStart()) return 0;
  // Installed before the first pool is created, so that an error during the creations below
  // already reaches the reporter.
  PoolSetErrorHandler(MemoryPoolErrorHandler);
  Pools::MemPoolFileMap = PoolCreateFixed(sizeof(MappedView), 20, 0);
  Pools::FileHandle = PoolCreateFixed(sizeof(MappedFile), 20, 0);
  Pools::MemPoolVRNGeneral = PoolCreate(0);
  // The three core pools come as a set: if one is missing, the allocator is stopped and all
  // handles are nulled. The initialised flag is still false then, so a later call may try again.
  if (!Pools::MemPoolFileMap || !Pools::FileHandle || !Pools::MemPoolVRNGeneral) {
    PoolStop();
    for (const NamedPool& entry : kPoolNames) *entry.handle = nullptr;
    return 0;
  }
  gPageSize = MapPageSize();
  gGranularity = MapGranularity();
  gInitialised = true;
  return 1;
}

// The handles are nulled after PoolStop, so an error raised while it runs can still be reported
// with the pool's name. A second call finds the flag cleared and just returns 1.
int ShutdownMemoryPools() {
  if (gInitialised) {
    gInitialised = false;
    PoolStop();
    PoolSetErrorHandler(nullptr);
    for (const NamedPool& entry : kPoolNames) *entry.handle = nullptr;
  }
  return 1;
}

int MemoryPoolsInitialised() { return gInitialised ? 1 : 0; }

MemoryPool* CreateMemoryPool(unsigned flags) { return PoolCreate(flags); }

MemoryPool* CreateFixedMemoryPool(size_t blockSize, unsigned blocksPerChunk, unsigned flags) {
  return PoolCreateFixed(blockSize, blocksPerChunk, flags);
}

void* AllocBlock(MemoryPool* pool, size_t size, unsigned flags) { return PoolAlloc(pool, size, flags); }

void* AllocFixedBlock(MemoryPool* pool, unsigned flags) { return PoolAllocFixed(pool, flags); }

int FreePool(MemoryPool* pool) {
  int result = PoolDestroy(pool);
  // The handle is kept when PoolDestroy reports failure, since the pool may still be in use.
  if (result && pool) ClearHandle(pool);
  return result;
}

void FreeBlock(void* block) { PoolFree(block); }

void FreeFixedBlock(void* block) { PoolFreeFixed(block); }

int MemoryPoolErrorHandler(const PoolErrorInfo* error) {
  if (!error) return 0;
  const char* name;
  GetPoolName(&name, error->pool);
  char text[2048];
  int n = std::snprintf(text, sizeof text, "Memory pool error: Pool %s (%" PRIxPTR ")", name,
                        reinterpret_cast<uintptr_t>(error->pool));
  // The first snprintf returns the length it needed, so n is a valid place to append only while it
  // is below the buffer size. Otherwise the cut text is reported without the code.
  if (n >= 0 && static_cast<size_t>(n) < sizeof text)
    std::snprintf(text + n, sizeof text - n, " Memory error. Code=%d", error->errorCode);
  gReporter(text);
  return 0;
}

void SetPoolErrorReporter(PoolErrorReporter reporter) {
  gReporter = reporter ? reporter : ReportToStderr;
}

void GetPoolName(const char** out, const MemoryPool* pool) {
  if (!out) return;
  // Must come before the table search: a null pool would otherwise match the first handle that is
  // still null and get its name.
  if (!pool) {
    *out = "NULL Poll Ptr";
    return;
  }
  for (const NamedPool& entry : kPoolNames) {
    if (*entry.handle == pool) {
      *out = entry.name;
      return;
    }
  }
  *out = "unknown";
}

uint32_t MemoryPageSize() { return gPageSize; }
uint32_t MemoryAllocationGranularity() { return gGranularity; }

// Mapped files. A MappedFile holds the open descriptor; every view is its own
// mmap of the granularity-aligned range that covers the request.

MappedFile* OpenMappedFile(const char* name) {
  // The record comes from the FileHandle pool, which exists only between InitMemoryPools and
  // ShutdownMemoryPools.
  if (!gInitialised) return nullptr;
  MappedFile* file = static_cast<MappedFile*>(PoolAllocFixed(Pools::FileHandle, 0));
  if (!file) return nullptr;
  *file = MappedFile{-1, 0, 0, 0, nullptr};
  uint64_t size = 0;
  file->fileHandle = MapFileOpen(name, &size);
  // Sizes are 32-bit throughout; a larger file cannot be mapped whole.
  if (file->fileHandle >= 0 && size != 0 && size <= UINT32_MAX) {
    file->fileSize = static_cast<uint32_t>(size);
    file->mapping = 1;
    return file;
  }
  MapFileClose(file->fileHandle);
  PoolFreeFixed(file);
  return nullptr;
}

int CloseMappedFile(MappedFile* file) {
  if (!file || !file->mapping) return 0;
  MapFileClose(file->fileHandle);
  file->fileHandle = -1;
  file->mapping = 0;
  PoolFreeFixed(file);
  return 1;
}

// With a granularity of 65536, offset 70000 and size 100 give start 65536 and length 100 + 4464 =
// 4564; data then points 4464 bytes past base, at the requested byte.
MappedView* MapFileView(MappedFile* file, uint32_t offset, uint32_t size) {
  if (!gInitialised || !file || !file->mapping) return nullptr;
  uint64_t start = 0;
  uint64_t length = 0;
  if (offset == 0 && size == 0) {
    length = file->fileSize;
  } else {
    start = offset - offset % gGranularity;
    // Widened to 64 bits so that a large offset plus size cannot wrap round to a small number and
    // pass the end-of-file test below.
    length = uint64_t(size) + (offset - start);
    // Size 0 at an aligned offset other than 0 means the rest of the file from there; at or past
    // the end the length stays 0 and the view is refused.
    if (length == 0) length = file->fileSize > start ? file->fileSize - start : 0;
  }
  // A view may not reach beyond the end of the file.
  if (length == 0 || start + length > file->fileSize) return nullptr;
  MappedView* view = static_cast<MappedView*>(PoolAllocFixed(Pools::MemPoolFileMap, 0));
  if (!view) return nullptr;
  void* base = MapFileRegion(file->fileHandle, start, static_cast<size_t>(length));
  if (!base) {
    PoolFreeFixed(view);
    return nullptr;
  }
  // Recorded only once the mapping has succeeded. The cast loses nothing, as start lies within a
  // file whose size fits 32 bits.
  file->lastViewOffset = static_cast<uint32_t>(start);
  file->lastViewBase = base;
  view->base = base;
  view->length = static_cast<size_t>(length);
  view->data = static_cast<const char*>(base) + (offset - start);
  view->file = file;
  return view;
}

// Works from the view's own base and length and never reads view->file, so it does not depend on
// the file record. The view record is freed even when unmapping fails.
int UnmapFileView(MappedView* view) {
  if (!view) return 0;
  int result = MapFileUnmap(view->base, view->length);
  PoolFreeFixed(view);
  return result;
}

int ReportAllPools(void (*line)(const char* text)) {
  if (!line) line = ReportToStderr;
  int pools = 0;
  size_t blocks = 0, bytes = 0;
  char text[160];
  for (MemoryPool* p = PoolFirst(); p; p = PoolNext(p)) {
    const char* name;
    GetPoolName(&name, p);
    const size_t b = PoolBlockCount(p), n = PoolBytesInUse(p);
    std::snprintf(text, sizeof text, "Pool %s: %zu blocks, %zu bytes", name, b, n);
    // The callback must leave pool p alive, because PoolNext continues the walk from it. The
    // callback runs once more than there are pools, for the total line.
    line(text);
    ++pools;
    blocks += b;
    bytes += n;
  }
  std::snprintf(text, sizeof text, "%d pools: %zu blocks, %zu bytes", pools, blocks, bytes);
  line(text);
  return pools;
}

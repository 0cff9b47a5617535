#include "platform/pool/system_heap.h"

#include <dlfcn.h>
#include <malloc.h>

#include <climits>
#include <mimalloc.h>

namespace {

using MallocFn = void* (*)(size_t);
using FreeFn = void (*)(void*);
using OptionFn = int (*)(int, int);

struct SystemHeap {
  MallocFn allocate = nullptr;
  FreeFn release = nullptr;
  OptionFn option = nullptr;
  SystemHeap() {
    // Looked up in the C library's own symbol table, so the definitions
    // mimalloc puts in front of it are passed over.
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!libc) return;
    allocate = reinterpret_cast<MallocFn>(dlsym(libc, "malloc"));
    release = reinterpret_cast<FreeFn>(dlsym(libc, "free"));
    option = reinterpret_cast<OptionFn>(dlsym(libc, "mallopt"));
    dlclose(libc);
    if (!allocate || !release) allocate = nullptr, release = nullptr;
  }
};

const SystemHeap& Heap() {
  static const SystemHeap heap;
  return heap;
}

}  // namespace

void* MimallocAllocate(size_t size) { return mi_malloc(size); }
void MimallocFree(void* block) { mi_free(block); }

void* SystemAllocate(size_t size) { return Heap().allocate ? Heap().allocate(size) : nullptr; }
void SystemFree(void* block) {
  if (Heap().release) Heap().release(block);
}
int SystemHeapAvailable() { return Heap().allocate ? 1 : 0; }

int SystemHeapKeepMemory() {
  // The top of the heap is never trimmed back to the system, so freed
  // blocks stay mapped as a pool's chunks do.
  return Heap().option && Heap().option(M_TRIM_THRESHOLD, INT_MAX) == 1 ? 1 : 0;
}

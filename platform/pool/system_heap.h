#pragma once
// The general-purpose heaps the pools are measured against. The program
// links mimalloc, which takes over malloc and free (and the C library's
// internal names for them), so the C library's own allocator is reached
// through the library itself.
#include <cstddef>

// mimalloc's default heap.
void* MimallocAllocate(size_t size);
void MimallocFree(void* block);

// The C library's own allocator; null (and nothing freed) when it cannot be
// reached.
void* SystemAllocate(size_t size);
void SystemFree(void* block);
// 1 when SystemAllocate reaches the C library's allocator.
int SystemHeapAvailable();
// Keeps the C library's allocator from giving freed memory back to the
// system (as a pool keeps its chunks), so both sides of a comparison reuse
// mapped memory; 1 when the allocator took the setting.
int SystemHeapKeepMemory();

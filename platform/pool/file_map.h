// Read-only memory-mapped files.
//
// Views must start at a multiple of the allocation granularity. That is the
// page size unless a test sets another one (any multiple of the page size),
// so the rounding of view offsets can be checked against fixed figures.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t MapPageSize();
uint32_t MapGranularity();
// Sets the granularity: 1, or 0 when it is not a positive multiple of the
// page size. 0 restores the page size (and gives 1).
int MapSetGranularity(uint32_t granularity);

// Opens an existing regular file for reading. Returns its descriptor and
// stores its size, or -1 when it cannot be opened or is not a regular file.
int MapFileOpen(const char* path, uint64_t* size);
void MapFileClose(int fd);

// Maps length bytes read-only from offset (a multiple of the page size).
// Returns the base address, or null.
void* MapFileRegion(int fd, uint64_t offset, size_t length);
// Unmaps a region given by MapFileRegion: 1, or 0 on failure.
int MapFileUnmap(void* base, size_t length);

// Read-only mapped files on open/fstat/mmap.
#include "platform/pool/file_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace {

// sysconf gives -1 on failure, in which case 4096 stands in.
uint32_t SystemPageSize() {
  long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<uint32_t>(page) : 4096u;
}

std::atomic<uint32_t> gGranularity{0};  // 0: the page size

}  // namespace

uint32_t MapPageSize() { return SystemPageSize(); }

uint32_t MapGranularity() {
  uint32_t g = gGranularity.load();
  return g ? g : SystemPageSize();
}

int MapSetGranularity(uint32_t granularity) {
  if (granularity == 0) {
    gGranularity.store(0);
    return 1;
  }
  // Keeps multiples of the granularity valid as mapping offsets: with 4096-byte pages 65536 is
  // accepted, while 6000 is refused and the previous setting stays.
  if (granularity % SystemPageSize() != 0) return 0;
  gGranularity.store(granularity);
  return 1;
}

int MapFileOpen(const char* path, uint64_t* size) {
  if (!path) return -1;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  // A directory also opens read-only, so the type is checked here.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    close(fd);
    return -1;
  }
  if (size) *size = static_cast<uint64_t>(st.st_size);
  return fd;
}

// Regions already mapped from the descriptor outlive it.
void MapFileClose(int fd) {
  if (fd >= 0) close(fd);
}

void* MapFileRegion(int fd, uint64_t offset, size_t length) {
  // Offsets are held to the page size, not to the granularity set above.
  if (fd < 0 || length == 0 || offset % SystemPageSize() != 0) return nullptr;
  void* base = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset));
  // MAP_FAILED is not null, so it is converted for callers.
  return base == MAP_FAILED ? nullptr : base;
}

int MapFileUnmap(void* base, size_t length) {
  if (!base || length == 0) return 0;
  return munmap(base, length) == 0 ? 1 : 0;
}

/*
 * Checks the file mapping calls: the granularity setting, opening a file with its size, and
 * mapping a region that starts past the beginning. Files are written to temporary paths, opened,
 * mapped, compared with the bytes in memory, then unmapped, closed and removed.
 */
#include "platform/pool/file_map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_path.h"

namespace {

// An empty vector still creates a file, of length 0. If the file cannot be created the path is
// returned all the same, and the caller's open then fails.
std::string WriteTempFile(const char* name, const std::vector<unsigned char>& bytes) {
  std::string path = UniqueTempPath(name).string();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

TEST(MapFileLayer, GranularityIsInjectableInWholePages) {
  const uint32_t page = MapPageSize();
  ASSERT_GT(page, 0u);
  EXPECT_EQ(MapGranularity(), page);
  EXPECT_EQ(MapSetGranularity(65536), 1);
  EXPECT_EQ(MapGranularity(), 65536u);
  EXPECT_EQ(MapSetGranularity(page + 1), 0);  // mmap could not start a view there
  EXPECT_EQ(MapGranularity(), 65536u);
  // Zero sets the granularity back to the page size.
  EXPECT_EQ(MapSetGranularity(0), 1);
  EXPECT_EQ(MapGranularity(), page);
}

TEST(MapFileLayer, OpenReportsSizeAndRefusesWhatIsNoFile) {
  // Three pages and 100 bytes, so that the last page is only partly filled.
  std::vector<unsigned char> bytes(3 * MapPageSize() + 100);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 13 + 7);
  std::string path = WriteTempFile("vh_map_layer.bin", bytes);
  std::string empty = WriteTempFile("vh_map_layer_empty.bin", {});

  uint64_t size = 1;
  int fd = MapFileOpen(path.c_str(), &size);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(size, bytes.size());
  int efd = MapFileOpen(empty.c_str(), &size);
  EXPECT_GE(efd, 0);
  EXPECT_EQ(size, 0u);
  MapFileClose(efd);
  EXPECT_EQ(MapFileOpen((path + ".missing").c_str(), &size), -1);
  // A directory can be opened for reading on POSIX systems, so refusing it takes more than a
  // failed open.
  EXPECT_EQ(MapFileOpen(std::filesystem::temp_directory_path().c_str(), &size), -1);
  EXPECT_EQ(MapFileOpen(nullptr, &size), -1);

  // A region from the second page holds the file's bytes from there on,
  // including the partial last page.
  const uint32_t page = MapPageSize();
  // With 4096-byte pages this is 12388 - 4096 = 8292 bytes.
  size_t length = bytes.size() - page;
  auto* base = static_cast<const unsigned char*>(MapFileRegion(fd, page, length));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(std::memcmp(base, bytes.data() + page, length), 0);
  EXPECT_EQ(MapFileUnmap(const_cast<unsigned char*>(base), length), 1);

  EXPECT_EQ(MapFileRegion(fd, page / 2, 10), nullptr);  // not page-aligned
  EXPECT_EQ(MapFileRegion(fd, 0, 0), nullptr);
  EXPECT_EQ(MapFileRegion(-1, 0, 10), nullptr);
  EXPECT_EQ(MapFileUnmap(nullptr, 10), 0);
  MapFileClose(fd);
  std::remove(path.c_str());
  std::remove(empty.c_str());
}

}  // namespace

// Fixture helpers of the resource manager tests: a temporary folder tree,
// archives built with the arkpress library, and the messages the manager
// wrote.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arkpress/SQS.h"
#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"

namespace restest {

// The static inside an inline function gives one list for the whole test program. The message
// handler is a plain function without a context argument, so it needs a place like this to write
// to.
inline std::vector<std::string>& Messages() {
  static std::vector<std::string> messages;
  return messages;
}
inline void Collect(const char* text) { Messages().push_back(text); }

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A missing file gives an empty vector, so a test has to check for that itself. Without the
// environment variable the path is relative to the working directory.
inline std::vector<uint8_t> ReadFixture(const char* name) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  std::string path = std::string(root ? root : "tests/data") + "/resources/" + name;
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Creates missing parent folders and replaces an existing file. The stream closes on return, so
// the file is complete when it is mounted.
inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// The Windows-style name of a host path ("C:" is the host root).
inline std::string WinPath(const std::filesystem::path& host) {
  // For example, /tmp/a.txt becomes C:\tmp\a.txt.
  std::string s = "C:" + host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

struct Member {
  std::string name;
  std::vector<uint8_t> data;
  int32_t type = arkpress::kStored;
};

// An archive file image; types 1 and 2 are compressed as the tool does.
inline std::vector<uint8_t> BuildArchive(const std::vector<Member>& members) {
  std::vector<uint8_t> file = arkpress::encodeSQSHeader(int32_t(members.size()));
  std::vector<std::vector<uint8_t>> stored;
  std::vector<arkpress::SQSEntity> entries;
  // The data starts after the header and the whole directory. With two members that is 16 + 2 * 48
  // = 112, and each further offset adds the stored size of the member before it.
  int32_t offset = int32_t(arkpress::kSQSHeaderSize + arkpress::kSQSEntrySize * members.size());
  for (const Member& m : members) {
    arkpress::SQSEntity e;
    e.name = m.name;
    e.compressionType = m.type;
    std::vector<uint8_t> bytes;
    // EXPECT is used because ASSERT cannot return from a function that has a result.
    EXPECT_TRUE(arkpress::compressMember(m.data, e.compressionType, bytes));
    e.unpackedSize = int32_t(m.data.size());
    e.storedSize = int32_t(bytes.size());
    e.offset = offset;
    offset += e.storedSize;
    entries.push_back(e);
    stored.push_back(bytes);
  }
  for (const auto& e : entries) {
    uint8_t raw[arkpress::kSQSEntrySize];
    arkpress::encodeSQSEntity(e, raw);
    file.insert(file.end(), raw, raw + sizeof raw);
  }
  for (const auto& s : stored) file.insert(file.end(), s.begin(), s.end());
  return file;
}

inline std::string LoadText(const char* name, int convert = 0) {
  int32_t size = -1;
  char* data = static_cast<char*>(LoadResource(name, &size, nullptr, convert));
  if (!data) {
    EXPECT_EQ(size, 0) << name;
    return "<none>";
  }
  std::string text(data, size_t(size));
  FreeBlock(data);
  return text;
}

// A fresh folder per test, the pools started and the manager unmounted at the end.
class ResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMemoryPools();
    // The process id and the test name keep test programs that run at the same time out of each
    // other's folders.
    root_ = std::filesystem::temp_directory_path() /
            ("vh_res_" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    Messages().clear();
    SetResourceMessageHandler(Collect);
  }
  void TearDown() override {
    // Unmounting comes first, while the message handler is still set and the files still exist.
    UnmountAllResources();
    SetResourceMessageHandler(nullptr);
    std::filesystem::remove_all(root_);
  }
  // The relative part is joined as given, so callers write it with backslashes, as in
  // "packs\\*.sqs".
  std::string Pattern(const std::string& relative) const { return WinPath(root_) + "\\" + relative; }

  std::filesystem::path root_;
};

}  // namespace restest

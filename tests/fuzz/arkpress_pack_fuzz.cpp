// The input as a folder for arkpress to pack: the text up to the first line
// "--- name" is catalog.dat, and each such line starts a member file of that
// name (member texts are taken as they stand, models as their text form).
// The folder is packed, one member replaced and one added; every archive
// written reads back with a sound directory.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "arkpress/SQS.h"
#include "arkpress/Tool.h"
#include "tests/fuzz/temp_folder.h"

namespace {

namespace fs = std::filesystem;

void CheckArchive(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<arkpress::SQSEntity> entries;
  std::string error;
  if (!arkpress::readToolDirectory(file.data(), file.size(), file.size(), entries, error)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 18)) return 0;
  auto folder = fuzzfiles::Fresh("arkpress_pack");
  const fs::path src = folder / "src";
  fs::create_directories(src);
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> members;
  size_t at = text.find("--- ");
  if (at != 0) at = text.find("\n--- ");
  fuzzfiles::Write(src / "catalog.dat", data, at == std::string::npos ? size : at);
  while (at != std::string::npos && members.size() < 16) {
    size_t nameStart = text.find("--- ", at) + 4;
    size_t nameEnd = text.find('\n', nameStart);
    if (nameEnd == std::string::npos) break;
    std::string name = text.substr(nameStart, nameEnd - nameStart);
    size_t next = text.find("\n--- ", nameEnd);
    size_t end = next == std::string::npos ? size : next;
    // Only names that stay inside the folder become files.
    if (arkpress::isSafeMemberName(name) && name != "catalog.dat") {
      fuzzfiles::Write(src / name, data + nameEnd + 1, end - nameEnd - 1);
      members.push_back(name);
    }
    at = next;
  }
  const fs::path archive = folder / "a.sqs";
  if (arkpress::pack(archive.string(), src.string())) CheckArchive(archive);
  if (!members.empty()) {
    arkpress::packSingleFile(archive.string(), src.string(), members.front());
    CheckArchive(archive);
    arkpress::addFile(archive.string(), src.string(), members.back());
    CheckArchive(archive);
  }
  return 0;
}

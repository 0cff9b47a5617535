// A folder of the fuzz process's own under the temporary folder, emptied
// for every input, for entry points whose code under test works on files.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzfiles {

inline std::filesystem::path& FolderOfProcess() {
  static std::filesystem::path folder;
  return folder;
}

inline void RemoveFolder() {
  std::error_code ec;
  if (!FolderOfProcess().empty()) std::filesystem::remove_all(FolderOfProcess(), ec);
}

// Removed again when the process ends.
inline std::filesystem::path Folder(const char* entry) {
  std::filesystem::path& folder = FolderOfProcess();
  if (folder.empty()) {
    folder = std::filesystem::temp_directory_path() /
             (std::string("vh_fuzz_") + entry + "_" + std::to_string(getpid()));
    std::atexit(RemoveFolder);
  }
  return folder;
}

// The folder emptied (made when missing).
inline std::filesystem::path Fresh(const char* entry) {
  std::filesystem::path folder = Folder(entry);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder, ec);
  return folder;
}

inline void Write(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (size) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The Windows form of a host path, as the game's file layer takes it.
inline std::string WinPath(const std::filesystem::path& host) {
  std::string s = "C:" + host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

}  // namespace fuzzfiles

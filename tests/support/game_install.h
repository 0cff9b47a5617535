// A folder of a test's own laid out as a player's installation of the
// generated game: the program in bin/, links to the archives beside bin/
// and links to each sample mission in data/missions (so what the program
// writes there, such as the results, stays in the test's folder).
#pragma once

#include <filesystem>

inline void MakeGameInstall(const std::filesystem::path& root, const char* gameFolder, const char* program) {
  namespace fs = std::filesystem;
  fs::create_directories(root / "bin");
  fs::create_directories(root / "data" / "missions");
  for (const auto& entry : fs::directory_iterator(gameFolder))
    if (entry.path().extension() == ".sqi") fs::create_symlink(entry.path(), root / entry.path().filename());
  for (const auto& entry : fs::directory_iterator(fs::path(gameFolder) / "data" / "missions"))
    if (entry.path().extension() == ".mis")
      fs::create_symlink(entry.path(), root / "data" / "missions" / entry.path().filename());
  fs::copy_file(program, root / "bin" / "varnhold");
}

// A recorded reference file that a run may rewrite: with the rewrite
// variable set the new content is written in place, and a run that changed
// it fails until the change is reviewed and committed, so a rewrite can
// never pass unseen.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace reference_file {

inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes `content` to `path` when the variable `rewrite` is set. Returns true
// when it rewrote the file with other content than it had: the caller's test
// has failed then, with the reason said, and compares no further.
inline bool Rewrite(const char* rewrite, const std::string& path, const std::string& content) {
  if (!std::getenv(rewrite)) return false;
  if (Read(path) == content) return false;
  std::ofstream(path, std::ios::binary) << content;
  ADD_FAILURE() << path << " was rewritten (" << rewrite << " is set). Review its diff and commit it; "
                << "the test passes again when run without " << rewrite << ".";
  return true;
}

}  // namespace reference_file

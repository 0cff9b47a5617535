// The input as a command line: arguments separated by NUL bytes or blanks.
// Whatever it holds, the results keep their strings terminated inside their
// fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/text/command_line.h"

namespace {

void Terminated(const char* field, size_t size) {
  if (!std::memchr(field, 0, size)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> words(1, "varnhold");
  std::string word;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0 || data[i] == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += char(data[i]);
    }
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::memset(&CommandLine, 0, sizeof CommandLine);
  ParseCommandLine(int(words.size()), argv.data());
  Terminated(CommandLine.missionPath, sizeof CommandLine.missionPath);
  Terminated(CommandLine.alternateSettingsFile, sizeof CommandLine.alternateSettingsFile);
  Terminated(CommandLine.networkPlayerName, sizeof CommandLine.networkPlayerName);
  return 0;
}

// Settings reader over arbitrary bytes, as the loader runs it (read, then
// unusable values replaced): any text gives a settings file that holds
// every key, reads back to itself and needs nothing replaced again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/text/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  SetSettingsDefaults();
  ReadSettingsText(reinterpret_cast<const char*>(data), size);
  ReplaceOutOfRangeSettings();
  std::string first = FormatSettings();

  SetSettingsDefaults();
  ReadSettingsText(first.data(), first.size());
  if (!ReplaceOutOfRangeSettings().empty()) std::abort();
  std::string second = FormatSettings();
  if (first != second) std::abort();

  for (const SettingsKey& k : SettingsKeys) {
    std::string line = k.type == SETTINGS_SECTION ? "\n[" + std::string(k.name) + "]\n" : "\n." + std::string(k.name) + " ";
    if (first.find(line) == std::string::npos) std::abort();
  }
  if (!(Settings.Gamma >= 0.000001f)) std::abort();
  return 0;
}

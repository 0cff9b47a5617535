// Settings reader over arbitrary bytes: any text gives a settings file that
// holds every key and reads back to itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/text/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  SetSettingsDefaults();
  ReadSettingsText(reinterpret_cast<const char*>(data), size);
  std::string first = FormatSettings();

  SetSettingsDefaults();
  ReadSettingsText(first.data(), first.size());
  std::string second = FormatSettings();
  if (first != second) std::abort();

  for (const SettingsKey& k : SettingsKeys) {
    std::string line = k.type == SETTINGS_SECTION ? "\n[" + std::string(k.name) + "]\n" : "\n." + std::string(k.name) + " ";
    if (first.find(line) == std::string::npos) std::abort();
  }
  if (!(Settings.Gamma >= 0.000001f)) std::abort();
  return 0;
}

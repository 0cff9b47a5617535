// The input as the effects project forcefeedback.ifr: it reads or not, and
// every effect it names can be created and played on a recording device.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/input/force_feedback.h"
#include "tests/fuzz/temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  auto folder = fuzzfiles::Fresh("force_effects");
  const std::string path = (folder / "forcefeedback.ifr").string();
  fuzzfiles::Write(path, data, size);
  ForceEffectProject project;
  int loaded = LoadForceEffectProject(path.c_str(), &project);
  if (loaded != (project.effects.empty() ? 0 : 1)) std::abort();
  RecordingForceDevice device;
  ForceFeedbackEffects effects;
  if (!effects.LoadProject(path.c_str(), &device)) return 0;
  int slot = 0;
  for (const auto& e : project.effects) {
    if (effects.CreateEffects(e.name.c_str(), &device, slot)) {
      effects.StartSlot(&device, slot);
      effects.SetGain(5000, slot);
      effects.StopSlot(slot);
    }
    slot = (slot + 1) % FFSlotCount;
  }
  effects.ReleaseEffects();
  return 0;
}

// The audio module on the buffer output: a temporary game folder with the
// banks a case writes into DATA/, mounted as the program mounts them, an
// injected millisecond clock, a listener of the case's choice, the debug
// log caught, and blocks of the mix on demand.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audio_system.h"
#include "audio/library/soundlib.h"
#include "audio/library/soundlib_bank.h"
#include "audio/library/soundlib_output.h"
#include "audio/sound_effects.h"
#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/text/settings.h"
#include "platform/win/clock.h"
#include "tests/support/temp_path.h"

namespace audio_test {

// The file name at the end of a path in the game's form, in lower case.
inline std::string FileOf(const std::string& path) {
  std::string name = path.substr(path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

inline std::vector<std::string> LogLines;
inline void CatchLog(const char* line) { LogLines.push_back(line); }

inline AudioListener TheListener;
inline int ListenerSlot(AudioListener* out) {
  *out = TheListener;
  return 1;
}

// A tone of `seconds` at 22050 Hz, full scale `amplitude`.
inline std::vector<uint8_t> ToneWav(double seconds, int amplitude = 16000, double hz = 441.0) {
  std::vector<int16_t> s(static_cast<size_t>(seconds * 22050));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(amplitude * std::sin(6.283185307179586 * hz * static_cast<double>(i) / 22050.0));
  return SoundLibEncodeWav(s, 22050);
}

// The samples every effects case may play, named as the table names them.
inline std::vector<SoundLibBankInput> EffectSamples() {
  std::vector<SoundLibBankInput> m;
  for (const char* name : {"knob01.wav", "switch01.wav", "explsml.wav", "PchtOpn.wav", "RivtPop1.wav",
                           "FalWind.wav", "ManWalk1.wav", "MGnFireE.wav", "CanFireE.wav", "BulRico4.wav",
                           "BulRico5.wav", "BulRico6.wav", "BulRico7.wav", "bulRico8.wav", "MGnHitE1.wav",
                           "MGnHitE2.wav", "MGnHitE3.wav", "BullHit3.wav", "BullHit5.wav", "P1Uar001.wav",
                           "P47EIF.wav"})
    m.push_back({name, ToneWav(2.0)});
  m.push_back({"MGnFireI.wav", ToneWav(2.0, 8000)});
  return m;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!MemoryPoolsInitialised()) {
      ASSERT_EQ(InitMemoryPools(), 1);
    }
    SoundLibResetTestSettings();
    SoundLibUseBufferOutput(1);
    LogLines.clear();
    SetAudioLogHandler(CatchLog);
    InjectClock(1000, 1000);
    InitTimer();
    Settings.SimEffectVolume = Settings.SimEngineVolume = Settings.SimVoiceVolume = 127;
    Settings.SimMusicVolume = Settings.museumMusicVolume = 127;
    Settings.TargetUpdateFreq = 50;
    TheListener = AudioListener{};
    TheListener.viewMode = 1;
    TheListener.fade = 1.0f;
    AudioListenerHooks.listener = ListenerSlot;
    root_ = UniqueTempPath("audio");
    std::filesystem::create_directories(root_ / "DATA");
    before_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }
  void TearDown() override {
    AudioClose();
    UnmountAllResources();
    AudioListenerHooks = {};
    AudioPeers = {};
    SetAudioLogHandler(nullptr);
    ReleaseInjectedClock();
    SoundLibResetTestSettings();
    std::filesystem::current_path(before_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(root_ / "DATA" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void WriteBank(const std::string& name, const std::vector<SoundLibBankInput>& members) {
    WriteFile(name, SoundLibEncodeBank(members));
  }
  // Mounts DATA\*.elb as the program does before it opens the audio.
  void Mount() {
    MountResources("*.sqi");
    MountResourceFolder("DATA\\*.elb");
  }
  // The four banks with a member each, and sim.elb with the effect samples.
  void WriteAllBanks(bool voice = true, bool voiceLite = false) {
    WriteBank("music.elb", {{"vrn_1a.wav", ToneWav(0.1)}});
    WriteBank("museum.elb", {{"m1.wav", ToneWav(0.1)}});
    WriteBank("sim.elb", EffectSamples());
    if (voice) WriteBank("voice.elb", {{"v.wav", ToneWav(0.1)}});
    if (voiceLite) WriteBank("voiceLite.elb", {{"v.wav", ToneWav(0.1)}});
  }
  void OpenWithBanks() {
    WriteAllBanks();
    Mount();
    ASSERT_EQ(AudioOpen(), 1);
    ASSERT_EQ(Audio.effectsBankOpen, 1);
  }
  void SetClock(int64_t ms) { SetInjectedCounter(1000 + ms); }
  // Mixes `frames` frames and waits for the end callbacks they caused.
  std::vector<int16_t> MixFrames(int frames) {
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    SoundLibMixBuffer(out.data(), frames);
    SoundLibWaitForCallbacks();
    return out;
  }
  // The live slot of an effect (the first), or null.
  static SoundVoiceSlot* SlotOf(int32_t id) {
    for (int i = 0; i < SoundVoiceSlotCount; ++i)
      if (SoundVoiceSlots[i].active && SoundVoiceSlots[i].effectId == id) return &SoundVoiceSlots[i];
    return nullptr;
  }
  static int LiveSlots(int32_t id) {
    int n = 0;
    for (int i = 0; i < SoundVoiceSlotCount; ++i)
      n += SoundVoiceSlots[i].active && SoundVoiceSlots[i].effectId == id;
    return n;
  }
  static SoundLibVoiceState VoiceOf(int32_t id) {
    SoundLibVoiceState s{};
    SoundVoiceSlot* slot = SlotOf(id);
    if (slot) SoundLibGetVoiceState(slot->voice, &s);
    return s;
  }

  std::filesystem::path root_, before_;
};

}  // namespace audio_test

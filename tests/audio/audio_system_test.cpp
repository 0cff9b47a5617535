// Audio start-up, shut-down and service on the buffer output.
#include <algorithm>
#include <cstring>

#include "platform/win/files.h"
#include "tests/audio/audio_fixture.h"

using namespace audio_test;

namespace {

// The calls of the log that start with one of the words.
std::vector<std::string> Only(const std::vector<std::string>& log, std::initializer_list<const char*> words) {
  std::vector<std::string> out;
  for (const std::string& line : log)
    for (const char* w : words)
      if (line.rfind(w, 0) == 0) {
        // Bank paths differ from run to run: keep the member only.
        std::string s = line;
        // For example, "LoadLIBDirectory <folder>\music.elb|DIRECTORY" becomes "LoadLIBDirectory
        // music.elb|DIRECTORY". The path lies between the first space, which ends the call's name,
        // and the bar.
        if (size_t bar = s.find('|'); bar != std::string::npos) {
          size_t space = s.find(' ');
          std::string path = s.substr(space + 1, bar - space - 1);
          s = s.substr(0, space + 1) + FileOf(path) + s.substr(bar);
        }
        out.push_back(s);
        // A line that starts with two of the words is still kept once.
        break;
      }
  return out;
}

}  // namespace

// Compares the whole filtered sequence, so a changed order fails as well as a missing call.
// Preferences come before Open, and each bank's directory is loaded and then sorted before the
// next bank.
TEST_F(AudioTest, OpenSetsThePreferencesOpensTheBanksInOrderAndAppliesTheVolumes) {
  WriteAllBanks();
  Mount();
  // Recording starts after Mount, so the log covers what AudioOpen itself calls.
  SoundLibRecordCalls(1);
  ASSERT_EQ(AudioOpen(), 1);
  std::vector<std::string> expected = {
      "RegMEMUser", "SetPref 102 4608000", "SetPref 101 716800", "SetPref 306 65536", "SetPref 307 16384",
      "SetPref 308 10", "SetPref 303 16", "Open", "GetVersion", "GetPref 305",
      "LoadLIBDirectory music.elb|DIRECTORY", "SortLIBDirectory music.elb|DIRECTORY",
      "LoadLIBDirectory museum.elb|DIRECTORY", "SortLIBDirectory museum.elb|DIRECTORY",
      "LoadLIBDirectory sim.elb|DIRECTORY", "SortLIBDirectory sim.elb|DIRECTORY",
      "LoadLIBDirectory voice.elb|DIRECTORY", "SortLIBDirectory voice.elb|DIRECTORY", "SetPref 0 0"};
  EXPECT_EQ(Only(SoundLibTakeCallLog(), {"RegMEMUser", "SetPref", "GetPref", "Open", "GetVersion", "LoadLIB", "SortLIB"}),
            expected);
  EXPECT_EQ(AudioIsOpen(), 1);
  // Three flags of 1 each are added up. The voice bank is not among them and shows through
  // useVoiceLite being 0.
  EXPECT_EQ(Audio.musicBankOpen + Audio.museumBankOpen + Audio.effectsBankOpen, 3);
  EXPECT_EQ(Audio.useVoiceLite, 0);
  EXPECT_EQ(SoundVoiceSlotCount, 32);
  EXPECT_TRUE(LogLines.empty());
}

// Refuses the first preference, the last one before Open, and Open itself, so a failure is tried
// at the start, at the end and after the preferences.
TEST_F(AudioTest, AnyRefusedPreferenceOrOpenLeavesTheGameSilent) {
  WriteAllBanks();
  Mount();
  for (const char* call : {"SetPref 102", "SetPref 303", "Open"}) {
    SoundLibFailNextCall(call, 5);
    SoundLibRecordCalls(1);
    EXPECT_EQ(AudioOpen(), 0) << call;
    std::vector<std::string> log = SoundLibTakeCallLog();
    // In a good start GetPref 305 comes just before the first bank directory is loaded, so its
    // absence shows that the start ended before that point.
    EXPECT_EQ(std::count(log.begin(), log.end(), "GetPref 305"), 0) << call;  // no banks were opened
    EXPECT_EQ(AudioIsOpen(), 0);
    EXPECT_EQ(Audio.effectsBankOpen, 0);
    // With the audio closed, PlayEffect answers 0 and the tick and stop calls may still be made.
    EXPECT_EQ(PlayEffect(KEYPRESS, nullptr, 0, 0.0f), 0);
    AudioTick();  // no-ops while closed
    AudioStopAll();
  }
  EXPECT_TRUE(LogLines.empty());  // no message
}

// EXPECT_EXIT runs the block in a child process, so neither the reported version nor the exit
// touches the other cases. Exit code and message must both match.
TEST_F(AudioTest, AnOldLibraryVersionIsFatal) {
  EXPECT_EXIT(
      {
        SoundLibReportVersion(9603);
        AudioOpen();
      },
      ::testing::ExitedWithCode(255), "SNDLIB.DLL is an old version.");
}

// Writes voiceLite.elb but no voice.elb. Callers still ask for AudioBankVoice and get the reduced
// file's path, so they need not know which one is in use. FileOf lowers the case, hence
// "voicelite.elb".
TEST_F(AudioTest, TheReducedVoiceBankStandsInForAMissingVoiceBank) {
  WriteAllBanks(false, true);
  Mount();
  ASSERT_EQ(AudioOpen(), 1);
  EXPECT_EQ(Audio.useVoiceLite, 1);
  SoundLibResourceSpec resource;
  AudioBankPath(AudioBankVoice, "v.wav", &resource);
  EXPECT_EQ(FileOf(resource.container), "voicelite.elb");
  EXPECT_EQ(LogLines, std::vector<std::string>{"Using minimal install files\n"});
  // The bank is registered: its member loads.
  EXPECT_EQ(SNDLIB_LoadDOWave(&resource, 3, nullptr), 0);
}

TEST_F(AudioTest, MissingOrDamagedBanksEachGiveOneWarningAndTheRestWorks) {
  // No voice bank of either kind, no music, a museum bank cut short and a
  // sim bank whose member runs past the end of the file.
  WriteBank("museum.elb", {{"m1.wav", ToneWav(0.1)}});
  // Forty bytes are left of the museum bank, while the sim bank below loses just its last 100
  // bytes. The two cuts test different kinds of damage.
  std::filesystem::resize_file(root_ / "DATA" / "museum.elb", 40);
  std::vector<uint8_t> sim = SoundLibEncodeBank(EffectSamples());
  sim.resize(sim.size() - 100);
  WriteFile("sim.elb", sim);
  // Set beforehand so that the 0 expected after AudioOpen proves that the failed voice bank
  // cleared it.
  Audio.radioReady = 1;
  Mount();
  // Opening succeeds even with no usable bank. The warnings then follow the order in which the
  // banks are opened: music, museum, effects, voice.
  ASSERT_EQ(AudioOpen(), 1);
  EXPECT_EQ(Audio.musicBankOpen + Audio.museumBankOpen + Audio.effectsBankOpen, 0);
  EXPECT_EQ(Audio.radioReady, 0);
  EXPECT_EQ(LogLines, (std::vector<std::string>{"WARNING: In-Sim music file has a problem.  Music disabled.\n",
                                                "WARNING: Museum audio file has a problem. Museum audio disabled.",
                                                "WARNING: Sound effects file has a problem.  Effects disabled.\n",
                                                "WARNING: Voice effects file has a problem.  Voice disabled.\n"}));
  EXPECT_EQ(PlayEffect(KEYPRESS, nullptr, 0, 0.0f), 0);
}

TEST_F(AudioTest, VolumeSettingsAreClampedTo127AndTheTargetUpdateShareTo100) {
  OpenWithBanks();
  struct Case {
    int32_t setting;
    uint8_t volume;
  };
  // Both ends outside the range go to full volume: 200 and also -5 give 127, so a negative setting
  // does not mean silence. An exact 0 stays 0.
  for (Case c : {Case{200, 127}, Case{-5, 127}, Case{127, 127}, Case{64, 64}, Case{0, 0}}) {
    Settings.SimEffectVolume = Settings.SimEngineVolume = Settings.SimVoiceVolume = c.setting;
    Settings.SimMusicVolume = Settings.museumMusicVolume = c.setting;
    AudioApplyVolumes();
    EXPECT_EQ(Audio.effectVolume, c.volume) << c.setting;
    EXPECT_EQ(Audio.engineVolume, c.volume);
    EXPECT_EQ(Audio.voiceVolume, c.volume);
    EXPECT_EQ(Audio.musicVolume, c.volume);
    EXPECT_EQ(Audio.museumMusicVolume, c.volume);
  }
  Settings.TargetUpdateFreq = 150;
  AudioApplyVolumes();
  // Unlike the volumes, which are copied into Audio, this limit is written back into the setting
  // itself: 150 becomes 100, and 40 is left alone.
  EXPECT_EQ(Settings.TargetUpdateFreq, 100);
  Settings.TargetUpdateFreq = 40;
  AudioApplyVolumes();
  EXPECT_EQ(Settings.TargetUpdateFreq, 40);
}

TEST_F(AudioTest, OpeningAgainAfterACloseKeepsTheLocksAndRebuildsTheSlots) {
  OpenWithBanks();
  // The address is kept to show that the same lock object serves after the second open. A new one
  // would leave holders of the old reference locking something else.
  std::recursive_mutex* effects = &EffectsLock();
  ASSERT_EQ(PlayEffect(KEYPRESS, nullptr, 0, 0.0f), 1);
  AudioClose();
  EXPECT_EQ(AudioIsOpen(), 0);
  // Closing drops the slots to 0 and ends the sound that was playing. The second open builds 32
  // again, and the earlier KEYPRESS must not show up in them.
  EXPECT_EQ(SoundVoiceSlotCount, 0);
  EXPECT_EQ(Audio.effectsBankOpen, 0);
  EXPECT_EQ(SoundLibBusyVoices(), 0);
  ASSERT_EQ(AudioOpen(), 1);
  EXPECT_EQ(&EffectsLock(), effects);
  EXPECT_EQ(AudioLocksCreated(), 1);
  EXPECT_EQ(SoundVoiceSlotCount, 32);
  EXPECT_EQ(SlotOf(KEYPRESS), nullptr);
  EXPECT_EQ(PlayEffect(KEYPRESS, nullptr, 0, 0.0f), 1);
}

TEST_F(AudioTest, BankPathsNameTheBankFileAndTheMember) {
  OpenWithBanks();
  SoundLibResourceSpec resource;
  AudioBankPath(AudioBankSim, "", &resource);
  EXPECT_EQ(FileOf(resource.container), "sim.elb");
  // Opening the container proves that it is the path of a real file and not just a name that ends
  // correctly.
  std::FILE* bank = WinOpenFile(resource.container, "rb");
  EXPECT_NE(bank, nullptr);
  if (bank) std::fclose(bank);
  EXPECT_STREQ(resource.member, "");
  AudioBankPath(AudioBankMusic, "vrn_1a.wav", &resource);
  EXPECT_EQ(FileOf(resource.container), "music.elb");
  EXPECT_STREQ(resource.member, "vrn_1a.wav");
  // A plain sound belongs to no bank, so its own name becomes the container and the member stays
  // empty.
  AudioBankPath(AudioBankPlain, "sample.wav", &resource);
  EXPECT_STREQ(resource.container, "sample.wav");
  EXPECT_STREQ(resource.member, "");
}

TEST_F(AudioTest, PauseMutesTheEffectsAndTellsThePeersAndResumeUndoesIt) {
  OpenWithBanks();
  // Static, so that the hooks below can append without capturing anything. It is cleared because a
  // static keeps its content if the case runs again in one process.
  static std::vector<std::string> calls;
  calls.clear();
  AudioPeers.radioPause = [] { calls.push_back("radioPause"); };
  AudioPeers.musicPause = [] { calls.push_back("musicPause"); };
  AudioPeers.radioResume = [] { calls.push_back("radioResume"); };
  AudioPeers.musicResume = [] { calls.push_back("musicResume"); };
  AudioPeers.musicStop = [] { calls.push_back("musicStop"); };
  AudioPeers.radioFlush = [] { calls.push_back("radioFlush"); };
  ASSERT_EQ(PlayEffect(WIND, nullptr, 1, 0.0f), 1);
  AudioPause();
  EXPECT_EQ(AudioIsPaused(), 1);
  // The muted level is expected to equal the mixer value for pan 0. The slot is still found, so
  // the pause lowers the volume without stopping the loop.
  EXPECT_EQ(VoiceOf(WIND).volume, MIDIPanToMIXPan(0));  // silent, still playing
  AudioResume();
  EXPECT_EQ(AudioIsPaused(), 0);
  // On the mixer's scale 0 is full level, not silence.
  EXPECT_EQ(VoiceOf(WIND).volume, 0);
  AudioStopAll();
  EXPECT_EQ(SlotOf(WIND), nullptr);
  // Pause and resume tell the radio first and then the music, while AudioStopAll stops the music
  // before it flushes the radio.
  EXPECT_EQ(calls, (std::vector<std::string>{"radioPause", "musicPause", "radioResume", "musicResume", "musicStop",
                                              "radioFlush"}));
}

// A scripted flight heard through the program's own wiring: the spine's
// flight frame, the sound slots the spine fills, the generated game
// folder's banks and the buffer output. The player's P51 flies with the
// complex engine sound while the throttle lever moves from idle to full:
// the engine network's dominant frequency follows the rpm the flight model
// gives, and the wind grows louder as the aircraft gathers speed.
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/audio_services.h"
#include "audio/audio_system.h"
#include "audio/engine_sound.h"
#include "audio/library/soundlib_output.h"
#include "audio/music.h"
#include "audio/sound_effects.h"
#include "core/input/key_commands.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "missions/session/session.h"
#include "platform/win/clock.h"
#include "tests/missions/flight_fixture.h"

using namespace mission_test;

namespace {

constexpr int kMixPerFrame = 2205;  // 0.05 s at 44.1 kHz
constexpr int kWindowFrames = 4;    // 0.2 s

std::string PlayerText(float speed) {
  char text[1024];
  std::snprintf(text, sizeof text,
                ".Aggregate\n.Type Flight\n.TagIdentifier 1\n.PositionX 86086\n.PositionY 3000\n.PositionZ 64000\n"
                ".Yaw 0\n.Speed %.0f\n.Side = Allied\n.Info\n.SquadName Baddog \n.EndSquadName \n.FlightName Red \n"
                ".EndFlightName \n.Spread\tV Formation \n.EndSpreadType\n.EndInfo\n"
                ".Entity\n\t.TypeName P51\n\t.TagIdentifier 2\n\t.IsPlayer\n\t.Callsign  Baddog1\n"
                "\t.FuelPercent 100.0\n\t.Skill\tVeteran\n\t.PositionX 86086\n\t.PositionY 3000\n\t.PositionZ 64000\n"
                "\t.Yaw 0\n\t.Speed %.0f\n\t.Side = Allied\n\t.WeaponLoadOut  P51_FIGHTER\n.EndEntity\n.EndAggregate\n",
                speed, speed);
  return text;
}

// The strongest frequency from 15 to 400 Hz of the left channel, by a
// Goertzel scan in 1 Hz steps.
double DominantFrequency(const std::vector<int16_t>& stereo, int rate) {
  const size_t n = stereo.size() / 2;
  double best = 0, bestPower = -1;
  for (double f = 15; f <= 400; f += 1.0) {
    const double w = 2.0 * 3.14159265358979 * f / rate, c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
      const double s = stereo[2 * i] + c * s1 - s2;
      s2 = s1;
      s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    if (power > bestPower) {
      bestPower = power;
      best = f;
    }
  }
  return best;
}

double Rms(const std::vector<int16_t>& stereo) {
  double sum = 0;
  for (int16_t s : stereo) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(stereo.size()));
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = a.size();
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) ma += a[i] / n, mb += b[i] / n;
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

struct Window {
  double rpm = 0, speed = 0, hz = 0, rms = 0;
};

class EngineFlightTest : public flight_test::FlightFrameTest {
 protected:
  void SetUp() override {
    FlightFrameTest::SetUp();
    InstallWorldEventServices();
    InstallComputerPilots();
    InstallAudioServices();
    SoundLibResetTestSettings();
    SoundLibUseBufferOutput(1);
    InjectClock(1000, 1000);
    InitTimer();
    Settings.EngineSound = 1;
    Settings.ComplexEngineSound = 1;
    Settings.SimMusicVolume = 0;  // the engine and the wind alone
    ASSERT_GE(MountResourceFolder(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "data\\*.elb").c_str()), 1);
  }
  void TearDown() override {
    AudioClose();
    ReleaseInjectedClock();
    SoundLibResetTestSettings();
    Settings.EngineSound = Settings.ComplexEngineSound = 0;
    Settings.SimMusicVolume = 127;
    IntervalTickFlags[kTickHalfSecond] = 0;
    GetJoystickState() = {};
    FlightFrameSlots = {};
    FlightFrameTest::TearDown();
  }
  // Flies 12 s with the throttle lever at idle, half and full for 4 s each,
  // and returns the 0.2 s windows of what was heard after the first second.
  std::vector<Window> Fly(int engineVolume, int effectVolume) {
    Settings.SimEngineVolume = engineVolume;
    Settings.SimEffectVolume = effectVolume;
    EXPECT_EQ(AudioOpen(), 1);
    BeginAt(File("engine", Mission(".TimeNDate\n.Hour 14\n.Minute 0\n" + PlayerText(90))), 7);
    SimEntity* player = PlayerEntity;
    EXPECT_NE(player, nullptr);
    if (!player) return {};
    ViewSubject = player;
    auto* a = static_cast<AircraftEntity*>(player);
    std::vector<Window> windows;
    Window w;
    std::vector<int16_t> heard;
    for (int i = 0; i < 240; ++i) {
      SetInjectedCounter(1000 + 50 * (i + 1));
      GetJoystickState().throttle = i < 80 ? 230 : i < 160 ? 0 : -256;
      ViewRecords[0].mode = 1;
      for (int k = 0; k < 3; ++k) ViewRecords[0].position[k] = player->position[k] - (k == 2 ? 30.0f : 0.0f);
      ViewRecords[0].heading = player->yaw;
      FlightFrame();
      std::vector<int16_t> mix(2 * kMixPerFrame);
      SoundLibMixBuffer(mix.data(), kMixPerFrame);
      SoundLibWaitForCallbacks();
      heard.insert(heard.end(), mix.begin(), mix.end());
      w.rpm += a->engines[0].rpm / kWindowFrames;
      w.speed += player->speed / kWindowFrames;
      if ((i + 1) % kWindowFrames == 0) {
        w.hz = DominantFrequency(heard, SoundLibOutputRate());
        w.rms = Rms(heard);
        if (i >= 20) windows.push_back(w);
        w = Window{};
        heard.clear();
      }
    }
    EXPECT_NE(EngineSound.engineNetworkA, 0u) << "the link engine runs for the player";
    AudioClose();
    return windows;
  }
};

}  // namespace

TEST_F(EngineFlightTest, TheEnginesPitchRisesWithRpmAndTheWindWithAirspeed) {
  // The engine alone (the wind and effects silent).
  const std::vector<Window> engine = Fly(127, 0);
  ASSERT_FALSE(engine.empty());
  std::vector<double> rpm, hz;
  double low = 1e9, high = 0;
  for (const Window& w : engine) {
    rpm.push_back(w.rpm);
    hz.push_back(w.hz);
    low = std::min(low, w.rpm);
    high = std::max(high, w.rpm);
    // The propeller loop's 100 Hz at rate 0.1 + rpm x 1.9 / 4000.
    EXPECT_NEAR(w.hz, 100.0 * (0.1 + w.rpm * 1.9 / 4000.0), 6.0) << "at " << w.rpm << " rpm";
  }
  EXPECT_GT(high, low * 1.3) << "the throttle moves the rpm";
  EXPECT_GT(Correlation(rpm, hz), 0.95);

  // The wind alone (the engine at the lowest volume that still starts it).
  const std::vector<Window> wind = Fly(1, 127);
  ASSERT_FALSE(wind.empty());
  std::vector<double> speed, level;
  const Window* slow = &wind.front();
  const Window* fast = &wind.front();
  for (const Window& w : wind) {
    speed.push_back(w.speed);
    level.push_back(w.rms);
    if (w.speed < slow->speed) slow = &w;
    if (w.speed > fast->speed) fast = &w;
  }
  EXPECT_GT(fast->speed, slow->speed + 5.0) << "the aircraft gathers speed";
  EXPECT_GT(Correlation(speed, level), 0.8);
  EXPECT_GT(fast->rms, slow->rms * 1.1);
}

TEST_F(EngineFlightTest, EverySessionStartsItsFlightMusicAfresh) {
  // The session's sound step, as the program fills it, between two flights
  // that choose the same music.
  Settings.SimMusicVolume = 100;
  ASSERT_EQ(AudioOpen(), 1);
  ASSERT_EQ(Audio.musicBankOpen, 1);
  for (int session = 0; session < 2; ++session) {
    SessionSteps.soundMissionStart();
    EXPECT_EQ(Music.musicPlaying, 0) << session;
    SetInjectedCounter(1000 + 100000 * (session + 1));  // long after any earlier change
    IntervalTickFlags[kTickHalfSecond] = 1;
    MusicTick();  // no pilot: not calm, the patrol column
    IntervalTickFlags[kTickHalfSecond] = 0;
    EXPECT_EQ(Music.musicPlaying, 1) << session;
    EXPECT_EQ(Music.currentRow, 3) << session;
    EXPECT_EQ(Music.currentColumn, 1) << session;
  }
}

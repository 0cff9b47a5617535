// The player's engine and wind through the link networks: the engine sets
// by type, the wind inputs of the aircraft's state, the networks the ENGINE
// row builds and takes down, and what each network is fed every frame.
#include <cstring>

#include "audio/ambient_sound.h"
#include "audio/engine_sound.h"
#include "audio/library/soundlib_output.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "tests/audio/link_fixture.h"

using namespace audio_test;

namespace {

class EngineSoundTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    std::vector<SoundLibBankInput> members = LinkMembers({2, 4, kEngineSetJet, -1}, 200.0);
    WriteBank("sim.elb", members);
    Mount();
    ASSERT_EQ(AudioOpen(), 1);
    InstallAmbientSound();
    Settings.ComplexEngineSound = 1;
    SetType(0x1000, "P51");
    plane.type = &type;
    plane.engineCount = 1;
    plane.engines[0].rpm = 2400;
    PlayerEntity = &plane;
  }
  void TearDown() override {
    StopAllEffects();
    PlayerEntity = nullptr;
    EffectBehaviours = {};
    AmbientWorld = {};
    Settings.ComplexEngineSound = 0;
    AudioTest::TearDown();
  }
  void SetType(int32_t subtype, const char* name) {
    type.category = 0x1000;
    type.subtype = subtype;
    std::snprintf(type.name, sizeof type.name, "%s", name);
  }
  static float Input(uint32_t network, const char* name) {
    int32_t v = 0;
    EXPECT_EQ(SoundLibNetworkInput(network, name, &v), 1) << name;
    return static_cast<float>(v >> 16) + static_cast<float>(v & 0xffff) / 65535.0f;
  }
  EntityType type{};
  AircraftEntity plane;
};

}  // namespace

TEST(EngineSets, TypesChooseTheirEngineSet) {
  struct Case {
    int32_t subtype;
    int set;
  };
  for (Case c : {Case{0x1003, 0}, Case{0x1009, 0}, Case{0x1005, 1}, Case{0x1008, 1}, Case{0x1001, 2},
                 Case{0x1006, 2}, Case{0x100A, 2}, Case{0x100E, 2}, Case{0x1002, 3}, Case{0x100B, 3},
                 Case{0x1000, 4}, Case{0x100D, 4}, Case{0x100C, 5}, Case{0x1004, 6}, Case{0x1007, 6},
                 Case{0x100F, 6}, Case{0x3001, 4}, Case{0, 4}})
    EXPECT_EQ(EngineSetOf(c.subtype), c.set) << std::hex << c.subtype;
}

TEST(WindInputs, DiveSaturatesTurbulenceAndAirspeedFollowTheAircraft) {
  struct Case {
    float speed, vertical, aoa;
    bool jet;
    float dive, turbulence, airspeed;
  };
  const Case cases[] = {
      {100.0f, 0.0f, 0.0f, false, 0.0f, 0.0f, 335.55f},     // 100 m/s: no dive, no turbulence
      {178.81f, 0.0f, 0.0f, false, 0.0f, 49.98f, 500.0f},   // 400 mph is the dive's start
      {210.0f, 0.0f, 0.0f, false, 49.84f, 84.84f, 500.0f},
      {260.0f, 0.0f, 0.0f, false, 100.0f, 100.0f, 500.0f},  // saturated
      {40.0f, -110.0f, 0.0f, false, 13.08f, 0.0f, 134.22f},  // sinking faster than 105.2 m/s
      {40.0f, -105.0f, 0.0f, false, 0.0f, 0.0f, 134.22f},
      {260.0f, 0.0f, 0.0f, true, 0.0f, 100.0f, 500.0f},     // a jet never dives
      {20.0f, 0.0f, 14.5f, false, 0.0f, 50.0f, 156.25f},    // the stall buffet, airspeed at least 125
  };
  for (const Case& c : cases) {
    const WindInputs w = ComputeWindInputs(c.speed, c.vertical, c.aoa, 0, 100.0f, 100.0f, c.jet);
    EXPECT_NEAR(w.dive, c.dive, 0.05f) << c.speed << " " << c.vertical;
    EXPECT_NEAR(w.turbulence, c.turbulence, 0.05f) << c.speed;
    EXPECT_NEAR(w.airspeed, c.airspeed, 0.05f) << c.speed;
    EXPECT_FLOAT_EQ(w.flaps, 0.0f);
  }
  // Flaps at 40 with the gear down, and half the gear down with flaps up.
  EXPECT_NEAR(ComputeWindInputs(50, 0, 0, 40, 0, 0, false).flaps, 26.0f + 35.0f, 1e-4f);
  EXPECT_NEAR(ComputeWindInputs(50, 0, 0, 0, 50, 50, false).flaps, 17.5f, 1e-4f);
}

TEST_F(EngineSoundTest, TheEngineRowBuildsOneNetworkPerSideAndAWindAndTakesThemDown) {
  ASSERT_EQ(PlayEffect(ENGINE, &plane, 1, 0.0f), 1);
  EXPECT_NE(EngineSound.engineNetworkA, 0u);
  EXPECT_EQ(EngineSound.engineNetworkB, 0u);  // a single engine
  EXPECT_NE(EngineSound.windNetwork, 0u);
  EXPECT_GE(EngineSound.engineVoiceA, 0);
  EXPECT_GE(EngineSound.windVoice, 0);
  ASSERT_NE(SlotOf(ENGINE), nullptr);
  EXPECT_EQ(SlotOf(ENGINE)->voice, EngineSound.engineVoiceA);
  EXPECT_EQ(SoundLibNetworkCount(), 2);
  EXPECT_NEAR(Input(EngineSound.engineNetworkA, "RPM"), 2400.0f, 0.01f);
  StopEffect(ENGINE, &plane);
  EXPECT_EQ(SlotOf(ENGINE), nullptr);
  EXPECT_EQ(SoundLibNetworkCount(), 0);
  EXPECT_EQ(SoundLibBusyVoices(), 0);
  EXPECT_EQ(EngineSound.engineNetworkA, 0u);
  EXPECT_EQ(EngineSound.windVoice, -1);
  // A twin gets a network for each side.
  plane.engineCount = 2;
  SetType(0x1001, "P38");
  ASSERT_EQ(PlayEffect(ENGINE, &plane, 1, 0.0f), 1);
  EXPECT_NE(EngineSound.engineNetworkB, 0u);
  EXPECT_EQ(SoundLibNetworkCount(), 3);
  EXPECT_EQ(SlotOf(ENGINE)->voice, EngineSound.engineVoiceB);
  StopAllEffects();
  EXPECT_EQ(SoundLibNetworkCount(), 0);
  // Without the complex sound the row starts nothing.
  Settings.ComplexEngineSound = 0;
  EXPECT_EQ(PlayEffect(ENGINE, &plane, 1, 0.0f), 1);
  EXPECT_EQ(SoundLibNetworkCount(), 0);
  EXPECT_EQ(SlotOf(ENGINE), nullptr);
}

TEST_F(EngineSoundTest, AFourEngineAircraftsSecondSideHearsEnginesThreeAndFourButTheRpmOfTwo) {
  SetType(0x100A, "B17");
  plane.engineCount = 4;
  const float rpm[4] = {2100, 2200, 2300, 2400};
  const float damage[4] = {10, 20, 30, 45};
  for (int i = 0; i < 4; ++i) {
    plane.engines[i].rpm = rpm[i];
    plane.engines[i].damage = damage[i];
  }
  ASSERT_EQ(PlayEffect(ENGINE, &plane, 1, 0.0f), 1);
  EXPECT_NEAR(Input(EngineSound.engineNetworkA, "DAMAGE"), 30.0f, 0.01f);
  EXPECT_NEAR(Input(EngineSound.engineNetworkB, "DAMAGE"), 75.0f, 0.01f);
  EXPECT_NEAR(Input(EngineSound.engineNetworkA, "RPM"), 2100.0f, 0.01f);
  EXPECT_NEAR(Input(EngineSound.engineNetworkB, "RPM"), 2200.0f, 0.01f);
  // A twin doubles its engines' damage, clamped at 100; dead engines send 0 rpm.
  StopAllEffects();
  plane.engineCount = 2;
  plane.engines[0].damage = plane.engines[0].oilDamage = 100;
  plane.engines[1].damage = 100;
  ASSERT_EQ(PlayEffect(ENGINE, &plane, 1, 0.0f), 1);
  EXPECT_NEAR(Input(EngineSound.engineNetworkA, "DAMAGE"), 100.0f, 0.01f);
  EXPECT_NEAR(Input(EngineSound.engineNetworkB, "DAMAGE"), 100.0f, 0.01f);
  EXPECT_NEAR(Input(EngineSound.engineNetworkA, "RPM"), 0.0f, 0.01f);
}

TEST_F(EngineSoundTest, EveryFrameFeedsTorqueWindAndTheListenersVolumeAndPan) {
  static float aoa = 0;
  AmbientWorld.angleOfAttack = [](SimEntity*) { return aoa; };
  ASSERT_EQ(PlayEffect(ENGINE, &plane, 1, 0.0f), 1);
  aoa = 14.5f;
  plane.speed = 210.0f;
  plane.flapSetting = 20;
  plane.gearRetraction[0] = plane.gearRetraction[1] = 100;
  SoundTick();
  EXPECT_NEAR(Input(EngineSound.engineNetworkA, "TORQUE"), 72.5f, 0.01f);
  EXPECT_NEAR(Input(EngineSound.windNetwork, "DIVE"), 49.84f, 0.05f);
  EXPECT_NEAR(Input(EngineSound.windNetwork, "TURBULENCE"), 84.84f, 0.05f);
  EXPECT_NEAR(Input(EngineSound.windNetwork, "AIRSPEED"), 500.0f, 0.01f);
  EXPECT_NEAR(Input(EngineSound.windNetwork, "FLAPS"), 13.0f, 0.01f);
  aoa = 30.0f;  // torque stops at 100
  SoundTick();
  EXPECT_NEAR(Input(EngineSound.engineNetworkA, "TORQUE"), 100.0f, 0.01f);
  // The listener at the aircraft, outside: full engine volume, centred.
  SoundLibVoiceState engine{}, wind{};
  ASSERT_EQ(SoundLibGetVoiceState(EngineSound.engineVoiceA, &engine), 1);
  EXPECT_EQ(engine.volume, 0);
  // Half the engine range away, straight ahead: (1/2)^3 of the volume.
  TheListener.position[2] = -500.0f;
  SoundTick();
  ASSERT_EQ(SoundLibGetVoiceState(EngineSound.engineVoiceA, &engine), 1);
  EXPECT_EQ(engine.volume, MIDIVolToMIXVol(static_cast<int32_t>(127 * 0.125f)));
  // Muted: the networks keep running at the volume of ratio 0.
  Audio.effectsMuted = 1;
  SoundTick();
  ASSERT_EQ(SoundLibGetVoiceState(EngineSound.engineVoiceA, &engine), 1);
  ASSERT_EQ(SoundLibGetVoiceState(EngineSound.windVoice, &wind), 1);
  EXPECT_EQ(engine.volume, -10000);
  EXPECT_EQ(wind.volume, -10000);
  EXPECT_EQ(SoundLibNetworkCount(), 2);
  Audio.effectsMuted = 0;
}

TEST_F(EngineSoundTest, InTheCockpitATwinsSidesSitLeftAndRightAndAJetGetsNoDive) {
  static float aoa = 0;
  AmbientWorld.angleOfAttack = [](SimEntity*) { return aoa; };
  plane.engineCount = 2;
  SetType(0x1001, "P38");
  TheListener.viewMode = 2;
  ASSERT_EQ(PlayEffect(ENGINE, &plane, 1, 0.0f), 1);
  SoundTick();
  SoundLibVoiceState a{}, b{};
  ASSERT_EQ(SoundLibGetVoiceState(EngineSound.engineVoiceA, &a), 1);
  ASSERT_EQ(SoundLibGetVoiceState(EngineSound.engineVoiceB, &b), 1);
  EXPECT_NE(b.pan, 0);
  EXPECT_EQ(a.pan, -b.pan);
  StopAllEffects();
  // A single engine in the cockpit is centred.
  plane.engineCount = 1;
  SetType(0x1004, "ME262");
  plane.speed = 260.0f;
  ASSERT_EQ(PlayEffect(ENGINE, &plane, 1, 0.0f), 1);
  SoundTick();
  ASSERT_EQ(SoundLibGetVoiceState(EngineSound.engineVoiceA, &a), 1);
  EXPECT_EQ(a.pan, MIDIPanToMIXPan(64));
  int32_t dive = -1;
  EXPECT_EQ(SoundLibNetworkInput(EngineSound.windNetwork, "DIVE", &dive), 1);
  EXPECT_EQ(dive, 0);  // only the priming zero
  void* p = nullptr;
  ASSERT_EQ(SNDLIB_LockMEMBuffer(0, EngineSound.engineNetworkA, 0, &p), 0);
  int32_t nodes = 0;
  std::memcpy(&nodes, static_cast<uint8_t*>(p) + 8, 4);
  EXPECT_EQ(nodes, 44);  // the jet graph
}

TEST_F(EngineSoundTest, ReopeningTheLibraryBuildsTheNetworksAfresh) {
  // A movie closes and reopens the audio: the networks went with the
  // library, so the next start must not reuse their old handles.
  ASSERT_EQ(PlayEffect(ENGINE, &plane, 1, 0.0f), 1);
  AudioClose();
  EXPECT_EQ(EngineSound.engineNetworkA, 0u);
  Mount();
  ASSERT_EQ(AudioOpen(), 1);
  ASSERT_EQ(PlayEffect(ENGINE, &plane, 1, 0.0f), 1);
  EXPECT_EQ(SoundLibNetworkCount(), 2);
  EXPECT_GE(EngineSound.windVoice, 0);
  for (const std::string& line : LogLines) EXPECT_EQ(line.find("Wind handle"), std::string::npos) << line;
}

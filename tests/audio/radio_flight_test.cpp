// The radio heard in a scripted flight through the program's own wiring
// (the spine's start-up slots and flight frame), with the voice data of the
// generated game folder on the buffer output of the audio library: a flight
// of two parked at an airbase gets the tower's take-off exchange, and a
// wingman answers the player's order; the samples play and the captions go
// to the flight's message log.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/audio_services.h"
#include "audio/audio_system.h"
#include "audio/library/soundlib_output.h"
#include "audio/radio/radio.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "platform/win/clock.h"
#include "scene/commands/radio_commands.h"
#include "scene/text/text_layer.h"
#include "tests/missions/flight_fixture.h"

using namespace mission_test;

namespace {

constexpr int kMixPerFrame = 2205;  // 0.05 s at 44.1 kHz

std::string Entity(int tag, const char* callsign, bool player, float x) {
  char text[512];
  std::snprintf(text, sizeof text,
                ".Entity\n\t.TypeName P51\n\t.TagIdentifier %d\n%s\t.PlaneWayPoints\t1\n\t.Callsign  %s\n"
                "\t.FuelPercent 100.0\n"
                "\t.Skill\tVeteran\n\t.PositionX %.2f\n\t.PositionY 0\n\t.PositionZ 66066\n\t.Yaw 0\n"
                "\t.Speed 0\n\t.Side = Allied\n\t.WeaponLoadOut  P51_FIGHTER\n.EndEntity\n",
                tag, player ? "\t.IsPlayer\n" : "\t.PlaneAI  0\n", callsign, x);
  return text;
}

// A flight of two P51s on the ground by Florennes, with a point east of the
// field to fly to.
std::string ParkedFlight() {
  return ".Aggregate\n.Type Flight\n.TagIdentifier 1\n.PositionX 86086\n.PositionY 0\n.PositionZ 66066\n"
         ".Yaw 0\n.Speed 0\n.Side = Allied\n.Info\n.SquadName Baddog \n.EndSquadName \n.FlightName Red \n"
         ".EndFlightName \n.Spread\tV Formation \n.EndSpreadType\n.EndInfo\n" +
         Entity(2, "Baddog1", true, 86086) + Entity(3, "Baddog2", false, 86136) + ".EndAggregate\n" +
         ".WayPoint\n.Set  1\n.ID  1\n.Posx  94086\n.Posy  450\n.Posz  63566\n.Type \tLocation\n"
         ".TargetSpeed \t200.0\n.TargetID   0\n.Action \tTransit\n.ActionInfo\n.EndActionInfo\n.EndWayPoint\n";
}

struct Message {
  int kind, channel;
  bool operator<(const Message& o) const { return kind != o.kind ? kind < o.kind : channel < o.channel; }
  bool operator==(const Message&) const = default;
};
void PrintTo(const Message& m, std::ostream* out) { *out << m.kind << " on " << m.channel; }

class RadioFlightTest : public flight_test::FlightFrameTest {
 protected:
  void SetUp() override {
    FlightFrameTest::SetUp();
    // The program's start-up wiring, the radio's among it.
    InstallProgramSlots();
    SoundLibResetTestSettings();
    SoundLibUseBufferOutput(1);
    InjectClock(1000, 1000);
    InitTimer();
    Settings.SimEffectVolume = Settings.SimVoiceVolume = 110;
    Settings.Captions = 1;
    Settings.TalkToSelf = 0;
    ASSERT_GE(MountResourceFolder(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "data\\*.elb").c_str()), 1);
    ASSERT_GE(MountResourceFolder(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "voice.sqi").c_str()), 39);
    ASSERT_EQ(AudioOpen(), 1);
    ASSERT_EQ(Audio.useVoiceLite, 0);
  }
  void TearDown() override {
    RadioShutdown();
    AudioClose();
    ReleaseInjectedClock();
    SoundLibResetTestSettings();
    FlightFrameSlots = {};
    FlightFrameTest::TearDown();
  }
  // One frame of the flight and its sound: what the radio plays is noted.
  void Frame(int i) {
    SetInjectedCounter(1000 + 50 * (i + 1));
    FlightFrame();
    std::vector<int16_t> mix(2 * kMixPerFrame);
    SoundLibMixBuffer(mix.data(), kMixPerFrame);
    SoundLibWaitForCallbacks();
    if (GameTextLayer)
      for (int k = 0; k < GameTextLayer->logLength; ++k)
        if (GameTextLayer->log[k].text[0]) logged.insert(GameTextLayer->log[k].text);
    if (!Radio || !Radio->current) return;
    SoundLibVoiceState v{};
    const RadioQueueEntry* e = Radio->current;
    if (SoundLibGetVoiceState(Radio->voice, &v) && v.status == kVoicePlaying && v.frames > 0) {
      heard.insert({e->kindRow->kind, e->channel});
      for (int s = 0; s < e->text.samples.count; ++s) samples.insert(e->text.samples.entries[s].resource.member);
      int peak = 0;
      for (int16_t x : mix) peak = std::max(peak, std::abs(int(x)));
      loudest = std::max(loudest, peak);
    }
  }
  // The message log's lines seen in any frame.
  std::string Log() const {
    std::string all;
    for (const std::string& line : logged) all += line + "\n";
    return all;
  }
  bool Logged(const std::string& start) const {
    for (const std::string& line : logged)
      if (line.rfind(start, 0) == 0) return true;
    return false;
  }

  std::set<Message> heard;
  std::set<std::string> samples;
  std::set<std::string> logged;
  int loudest = 0;
};

TEST_F(RadioFlightTest, TheTowerExchangeOfATakeOffAndAWingmansReplyAreHeardWithTheirCaptions) {
  GameType = 1;  // a single mission: a flight on the ground starts parked
  BeginAt(File("radio", Mission(ParkedFlight())), 7);
  ASSERT_NE(PlayerEntity, nullptr);
  ASSERT_EQ(Audio.radioReady, 1);
  int frame = 0;
  for (; frame < 300 && heard.size() < 3; ++frame) Frame(frame);
  // The player asks (kind 33), the tower gives the runway (29), the player
  // acknowledges (21), each in turn.
  EXPECT_EQ(heard, (std::set<Message>{{33, 1}, {29, 7}, {21, 1}}));
  EXPECT_TRUE(Logged("Baddog1: Tower, request permission to take off.")) << Log();
  EXPECT_TRUE(Logged("Control Tower: Baddog Red 1")) << Log();
  EXPECT_TRUE(Logged("Baddog1: Roger.")) << Log();
  for (const char* sample : {"Upl_tower_call.wav", "Upl_req_takeoff.wav", "Usq_2.wav", "Ufl_1.wav", "Urogerp1.wav"})
    EXPECT_TRUE(samples.count(sample)) << sample;
  EXPECT_GT(loudest, 1000);
  for (int i = 0; i < 100 && Radio->current; ++i) Frame(frame++);

  // The player orders the flight onto his waypoints: he says so, the
  // wingman answers on his own channel.
  heard.clear();
  GiveWingmanOrder(OrderLooseFormation);
  for (int i = 0; i < 300 && heard.size() < 2; ++i) Frame(frame++);
  EXPECT_EQ(heard, (std::set<Message>{{13, 1}, {21, 2}}));
  EXPECT_TRUE(samples.count("Uwilcop2.wav"));
  EXPECT_TRUE(Logged("Baddog2: Wilco.")) << Log();
}

// What the ambient sound asks of the radio goes through the audio module's
// slots, which the program's start-up fills.
TEST_F(RadioFlightTest, TheAudioModuleReachesTheRadioReports) {
  GameType = 1;
  BeginAt(File("radio", Mission(ParkedFlight())), 7);
  ASSERT_NE(AudioPeers.radioReportDamage, nullptr);
  ASSERT_NE(AudioPeers.radioSay, nullptr);
  RadioFlush();
  auto* flight = dynamic_cast<GroupEntity*>(PlayerEntity->owningGroup);
  ASSERT_NE(flight, nullptr);
  ASSERT_EQ(flight->memberCount, 2);
  auto* wingman = dynamic_cast<AircraftEntity*>(flight->members[1]);
  ASSERT_NE(wingman, nullptr);
  wingman->lostPartMask |= 0x08000000u;  // the pilot wounded
  EXPECT_EQ(AudioPeers.radioReportDamage(), 1);
  ASSERT_NE(Radio->current, nullptr);
  EXPECT_EQ(Radio->current->kindRow->kind, 12);
  EXPECT_EQ(Radio->current->channel, AudioPeers.playerFlightPosition(wingman, 0));
  EXPECT_EQ(Radio->current->args[0], 7);
}

}  // namespace

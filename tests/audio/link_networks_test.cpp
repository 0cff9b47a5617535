// The engine and wind link networks: the buffers handed to the library, the
// resource names of each engine set, the creation sequence and its failures,
// the 16.16 inputs, and the sound the library makes of a network.
#include <cstring>
#include <string>
#include <vector>

#include "audio/link_networks.h"
#include "audio/library/soundlib_output.h"
#include "tests/audio/link_fixture.h"

using namespace audio_test;

namespace {

// Fills the buffer with 0xEE before the writer runs, so a byte the writer leaves alone can be told
// from one it sets to zero. The spare-record and zero-padding checks below depend on this.
std::vector<uint8_t> Nodes(int graph, int set, const char* container) {
  std::vector<uint8_t> b(static_cast<size_t>(LinkNodeBufferSize(graph)), 0xEE);
  WriteLinkNodes(graph, set, container, b.data());
  return b;
}
// Records start right after the 4-byte count. The index is not checked, and the reference points
// into `b`, so the vector must outlive it.
const LinkNode& NodeAt(const std::vector<uint8_t>& b, int i) {
  return reinterpret_cast<const LinkNode*>(b.data() + 4)[i];
}
int32_t Count(const std::vector<uint8_t>& b) {
  int32_t n;
  std::memcpy(&n, b.data(), 4);
  return n;
}

class LinkTest : public AudioTest {
 protected:
  // Puts the given curves over the flat ones, mounts the bank and keeps its path in `container_`.
  // It must return void, because ASSERT_EQ can only leave a void function.
  void Open(const std::map<std::string, std::vector<uint8_t>>& curves = {}) {
    // Set 1 is left out on purpose: the failure test creates it to get a missing member. Sets 0,
    // 3, 4 and the jet supply engine members, and -1 those of the wind. Every sample is a 200 Hz
    // tone, so a measured frequency divided by 200 is the playing rate.
    WriteBank("sim.elb", LinkMembers({0, 3, 4, kEngineSetJet, -1}, 200.0, curves));
    Mount();
    ASSERT_EQ(AudioOpen(), 1);
    SoundLibResourceSpec bank;
    // Only the container part of the path is kept. Tests pass it to the create functions and also
    // build the expected load entries of the call log from it.
    AudioBankPath(AudioBankSim, "", &bank);
    container_ = bank.container;
  }
  std::string container_;
};

}  // namespace

TEST(LinkGraphs, BuffersHaveTheirSizesCountsAndOutputs) {
  struct Case {
    int graph, nodes, links, nodeBytes, linkBytes, output;
  };
  // Both buffers hold a 4-byte count and room for one record more than the graph uses. For the
  // piston graph that is 4 + 524 * 62 = 32492 bytes of nodes and 4 + 16 * 83 = 1332 bytes of
  // links. The output is the last node but one in each graph, for example 59 of 61.
  for (Case c : {Case{LinkGraphPiston, 61, 82, 32492, 1332, 59}, Case{LinkGraphJet, 44, 59, 23584, 964, 42},
                 Case{LinkGraphWind, 39, 48, 20964, 788, 37}}) {
    EXPECT_EQ(LinkNodeBufferSize(c.graph), c.nodeBytes);
    EXPECT_EQ(LinkLinkBufferSize(c.graph), c.linkBytes);
    const LinkGraphShape shape = LinkGraphOf(c.graph);
    EXPECT_EQ(shape.nodes, c.nodes);
    EXPECT_EQ(shape.links, c.links);
    EXPECT_EQ(shape.outputNode, c.output);
    std::vector<uint8_t> nodes = Nodes(c.graph, 4, "C:\\BANK");
    EXPECT_EQ(Count(nodes), c.nodes);
    // The spare record after the last stays as the buffer was.
    EXPECT_EQ(nodes[4 + 524 * static_cast<size_t>(c.nodes)], 0xEE);
    EXPECT_STREQ(NodeAt(nodes, c.output).detail, "SNDLIB_DOLNK_DRIVE");
    std::vector<uint8_t> links(static_cast<size_t>(c.linkBytes));
    WriteLinkLinks(c.graph, links.data());
    EXPECT_EQ(Count(links), c.links);
    // The last link feeds the control structure into the output node.
    LinkRecord last;
    // Skips the count and all links but the last; for the piston graph the record starts at 4 + 16
    // * 81 = 1300.
    std::memcpy(&last, links.data() + 4 + 16 * (c.links - 1), 16);
    EXPECT_EQ(last.fromNode, c.nodes - 1);
    EXPECT_EQ(last.toNode, c.output);
    EXPECT_EQ(last.toPort, 1);
  }
}

TEST(LinkGraphs, NodeRecordsCarryKindNameAndDetail) {
  std::vector<uint8_t> b = Nodes(LinkGraphPiston, 0, "C:\\GAME\\DATA\\SIM.ELB");
  const LinkNode& rpm = NodeAt(b, 0);
  EXPECT_EQ(rpm.kind, LinkInputNode);
  EXPECT_STREQ(rpm.name, "RPM");
  EXPECT_STREQ(rpm.detail, "");
  const LinkNode& env = NodeAt(b, 6);
  EXPECT_EQ(env.kind, LinkProcessing);
  EXPECT_STREQ(env.name, "SNDLIB_LNK_INTERNAL");
  EXPECT_STREQ(env.detail, "SNDLIB_DOLNK_CTRLENV");
  // A node that takes a bank member carries the container path as its name and the member as its
  // detail, while an internal processing node has a fixed name and its function in the detail.
  const LinkNode& preset = NodeAt(b, 3);
  EXPECT_EQ(preset.kind, LinkPreset);
  EXPECT_STREQ(preset.name, "C:\\GAME\\DATA\\SIM.ELB");
  EXPECT_STREQ(preset.detail, "MODE0.PRE");
  const LinkNode& wcs = NodeAt(b, 60);
  EXPECT_EQ(wcs.kind, LinkResource);
  EXPECT_STREQ(wcs.name, "ENGINE.WCS");
  // The bytes after a name are zero, so equal graphs give equal buffers.
  EXPECT_EQ(rpm.name[4], 0);
  // The last byte of the name field. It was 0xEE before the write, so zero here shows that the
  // writer clears the whole field and not just the terminator.
  EXPECT_EQ(rpm.name[259], 0);
  std::vector<uint8_t> wind = Nodes(LinkGraphWind, 0, "");
  EXPECT_STREQ(NodeAt(wind, 38).name, "WIND.WCS");
  EXPECT_STREQ(NodeAt(wind, 3).name, "DIVE");
  EXPECT_STREQ(NodeAt(wind, 28).detail, "DIVE.WAV");
}

TEST(LinkGraphs, EachEngineSetWritesItsOwnSampleAndEnvelopeNames) {
  struct Case {
    int set;
    const char* ignition1;  // node 19
    const char* loop;       // node 50
    const char* rpm;        // node 10
    const char* ignitionRpm;  // node 17
    const char* compressRpm;  // node 35
  };
  const Case cases[] = {
      {0, "IGNITION1_BF109EXT.WAV", "LOOP_BF109EXT.WAV", "RPM3.ENV", "IGN-RPM3.ENV", "CMP-RPM3.ENV"},
      {1, "IGNITION1_FW190EXT.WAV", "LOOP_FW190EXT.WAV", "RPM3.ENV", "IGN-RPM3.ENV", "CMP-RPM3.ENV"},
      {2, "IGNITION1_P38EXT.WAV", "LOOP_P38EXT.WAV", "RPM3.ENV", "IGN-RPM3.ENV", "CMP-RPM3.ENV"},
      {3, "IGNITION1_P47EXT.WAV", "LOOP_P47EXT.WAV", "RPM2.ENV", "IGN-RPM2.ENV", "CMP-RPM2.ENV"},
      {4, "IGNITION1_P51EXT.WAV", "LOOP_P51EXT.WAV", "RPM1.ENV", "IGN-RPM1.ENV", "CMP-RPM1.ENV"},
      {5, "IGNITION1_SPITFIREEXT.WAV", "LOOP_SPITEXT.WAV", "RPM1.ENV", "IGN-RPM1.ENV", "CMP-RPM1.ENV"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = Nodes(LinkGraphPiston, c.set, "BANK");
    EXPECT_STREQ(NodeAt(b, 19).detail, c.ignition1) << c.set;
    EXPECT_STREQ(NodeAt(b, 50).detail, c.loop) << c.set;
    EXPECT_STREQ(NodeAt(b, 10).detail, c.rpm) << c.set;
    EXPECT_STREQ(NodeAt(b, 17).detail, c.ignitionRpm) << c.set;
    EXPECT_STREQ(NodeAt(b, 35).detail, c.compressRpm) << c.set;
    // Cuts the family out of the loop name: "LOOP_" is 5 characters and "EXT.WAV" 7, so 12 go in
    // all, and the 17 characters of LOOP_BF109EXT.WAV leave "BF109". Set 5 is spelt out because
    // its loop says SPIT where its compress sample says SPITFIRE.
    const std::string family = c.set == 5 ? "SPITFIRE" : std::string(c.loop).substr(5, std::strlen(c.loop) - 12);
    EXPECT_EQ(std::string(NodeAt(b, 43).detail), "COMPRESS4_" + family + "EXT.WAV") << c.set;
    for (int node : {5, 7, 12, 31, 49, 54, 57, 29, 47, 3, 4, 18, 36}) EXPECT_STREQ(NodeAt(b, node).name, "BANK");
    // From here on the expected names do not depend on the set: all six share these curves and
    // this preset.
    EXPECT_STREQ(NodeAt(b, 5).detail, "TRIGGER1.ENV");
    EXPECT_STREQ(NodeAt(b, 57).detail, "PROP-PITCH1.ENV");
    EXPECT_STREQ(NodeAt(b, 47).detail, "CMP-TORQUE1.TBL");
    EXPECT_STREQ(NodeAt(b, 18).detail, "IGN-RPM1.PRE");
  }
  // The jet plays its second damage sample in all four damage players.
  std::vector<uint8_t> jet = Nodes(LinkGraphJet, kEngineSetJet, "BANK");
  for (int node : {12, 14, 16, 18}) EXPECT_STREQ(NodeAt(jet, node).detail, "ME262DAMAGE2.WAV");
  EXPECT_STREQ(NodeAt(jet, 38).detail, "ME262TORQUE.TBL");
  EXPECT_STREQ(NodeAt(jet, 40).detail, "ME262TORQUE.ENV");
}

TEST(LinkGraphs, LinkValuesAreSixteenSixteenWithTheFractionsMagnitude) {
  struct Case {
    float v;
    int32_t expected;
  };
  // The high half is the value cut towards zero, and the low half matches the size of the fraction
  // times 65535, cut to a whole number: 0.5 gives 32767 and 0.25 gives 16383. The sign lives in
  // the high half alone, so -2.25 is -2 with 16383 below it, and -0.5, whose whole part is 0,
  // gives the same as 0.5.
  for (Case c : {Case{0.0f, 0}, Case{100.0f, 100 << 16}, Case{1.5f, (1 << 16) | 32767},
                 Case{2400.25f, (2400 << 16) | 16383}, Case{-2.25f, static_cast<int32_t>(0xFFFE0000u | 16383u)},
                 Case{-0.5f, 32767}}) {
    EXPECT_EQ(LinkValue(c.v), c.expected) << c.v;
  }
}

TEST_F(LinkTest, AnEngineNetworkIsLoadedBuiltSwitchedOnAndPrimedInOrder) {
  Open();
  // Recording starts after Open, so the log holds only the calls of the creation itself.
  SoundLibRecordCalls(1);
  uint32_t net = 0;
  ASSERT_EQ(CreateEngineNetwork(&net, container_.c_str(), 4), 0);
  std::vector<std::string> log = SoundLibTakeCallLog();
  std::vector<std::string> expected;
  const LinkResourceSet r = LinkResourcesOf(4);
  // All samples are loaded before the network is created, in the order of the resource list.
  for (int i = 0; r.samples[i]; ++i) expected.push_back("LoadDOWave " + container_ + "|" + r.samples[i]);
  for (const char* call : {"CreateLNKNetwork", "InitLNKNetwork", "SendLNKNetFunc 102 51", "SendLNKNetwork RPM 0",
                           "SendLNKNetFunc 108 59", "SendLNKNetwork DAMAGE 0", "SendLNKNetwork TORQUE 0"})
    expected.push_back(call);
  EXPECT_EQ(log, expected);
  // The library keeps the network and its handle's node count; the node
  // and link buffers went.
  void* p = nullptr;
  // The network handle can be locked like a memory buffer; the node count is read 8 bytes into it.
  ASSERT_EQ(SNDLIB_LockMEMBuffer(0, net, 0, &p), 0);
  int32_t count = 0;
  std::memcpy(&count, static_cast<uint8_t*>(p) + 8, 4);
  EXPECT_EQ(count, 61);
  EXPECT_EQ(SoundLibNetworkCount(), 1);

  uint32_t wind = 0;
  ASSERT_EQ(CreateWindNetwork(&wind, container_.c_str()), 0);
  log = SoundLibTakeCallLog();
  // Compares only the tail, as the loads come first. The wind switches on three nodes, sets its
  // four inputs to 0 and sends function 108 to its output node last, whereas the engine sends it
  // between RPM and DAMAGE.
  EXPECT_EQ(std::vector<std::string>(log.end() - 8, log.end()),
            (std::vector<std::string>{"SendLNKNetFunc 102 7", "SendLNKNetFunc 102 21", "SendLNKNetFunc 102 29",
                                      "SendLNKNetwork AIRSPEED 0", "SendLNKNetwork TURBULENCE 0",
                                      "SendLNKNetwork FLAPS 0", "SendLNKNetwork DIVE 0", "SendLNKNetFunc 108 37"}));
  // The wind loads its samples without priorities, and the jet its six.
  EXPECT_EQ(log[0], "LoadDOWave " + container_ + "|WIND.WAV");
  uint32_t jet = 0;
  EXPECT_EQ(CreateEngineNetwork(&jet, container_.c_str(), kEngineSetJet), 0);
  // The piston, wind and jet networks exist side by side.
  EXPECT_EQ(SoundLibNetworkCount(), 3);
}

TEST_F(LinkTest, AFailingStepReturnsTheLibrarysErrorAndLeavesNothingBehind) {
  Open();
  // A first network makes the shared control structure and curves.
  uint32_t first = 0;
  ASSERT_EQ(CreateEngineNetwork(&first, container_.c_str(), 4), 0);
  ASSERT_EQ(SNDLIB_DestroyLNKNetwork(first), 0);
  // The baseline is taken after one network has come and gone. Without that, the shared buffers
  // made by the first creation would be counted as left behind by the first failing case.
  const int buffers = SoundLibMemBufferCount();
  struct Case {
    const char* call;
    int32_t error;
  };
  // The cases stop the creation at different depths. TORQUE is the last call of the sequence, so
  // its failure has the most to undo.
  for (Case c : {Case{"CreateLNKNetwork", 3}, Case{"InitLNKNetwork", 800}, Case{"SendLNKNetwork RPM", 604},
                 Case{"SendLNKNetwork TORQUE", 3}}) {
    SoundLibFailNextCall(c.call, c.error);
    // 77 is a marker: a failed creation must leave the caller's handle as it was.
    uint32_t net = 77;
    EXPECT_EQ(CreateEngineNetwork(&net, container_.c_str(), 4), c.error) << c.call;
    EXPECT_EQ(net, 77u) << c.call;
    EXPECT_EQ(SoundLibNetworkCount(), 0) << c.call;
    EXPECT_EQ(SoundLibMemBufferCount(), buffers) << c.call;
    EXPECT_EQ(SoundLibBusyVoices(), 0) << c.call;
  }
  // A sample the bank lacks ends the creation at its load.
  uint32_t net = 0;
  EXPECT_EQ(CreateEngineNetwork(&net, container_.c_str(), 1), kSoundLibMemberMissing);
  EXPECT_EQ(SoundLibNetworkCount(), 0);
}

TEST_F(LinkTest, TheEnginesPitchFollowsRpmThroughItsPropellerPitchEnvelope) {
  // Rate 1 at 2000 rpm: the 200 Hz loop is heard at 100 Hz per 1000 rpm.
  Open({{"PROP-PITCH1.ENV", Curve(kCurveEnvelope, {0, 4000}, {0, 2})},
        {"PROP-VOL1.ENV", Curve(kCurveEnvelope, {0, 200, 4000}, {0, 1, 1})}});
  uint32_t net = 0;
  ASSERT_EQ(CreateEngineNetwork(&net, container_.c_str(), 4), 0);
  int32_t voice = -1;
  ASSERT_EQ(SNDLIB_SendLNKNetFunc(kSoundLibLinkOutputVoice, &voice, net, 59), 0);
  ASSERT_EQ(SNDLIB_StartDOVoice(voice, 1), 0);
  // Sends one named input to the network, as a 16.16 value.
  auto setRpm = [&](float rpm) {
    LinkInputRecord in{};
    std::strcpy(in.name, "RPM");
    in.value = LinkValue(rpm);
    ASSERT_EQ(SNDLIB_SendLNKNetwork(kSoundLibLinkSetInput, &in, net), 0);
  };
  // At 0 rpm the propeller volume envelope silences it.
  setRpm(0);
  EXPECT_LT(Rms(MixFrames(4410)), 10.0);
  for (float rpm : {1000.0f, 2000.0f, 3000.0f}) {
    setRpm(rpm);
    // These frames are mixed and dropped, so that the change of input does not fall into the
    // measured stretch.
    MixFrames(441);
    const double hz = ToneFrequency(MixFrames(44100), SoundLibOutputRate());
    // The envelope gives rate rpm / 2000, and 200 Hz times that is rpm / 10: 100, 200 and 300 Hz
    // for the three steps.
    EXPECT_NEAR(hz, rpm / 10.0, 3.0) << rpm;
  }
  // A node switched off falls silent; the output voice is the same one.
  int32_t zero = 0, again = -1;
  // The switch function with a value of zero turns the node off. Node 51 is the one the creation
  // switched on.
  ASSERT_EQ(SNDLIB_SendLNKNetFunc(kSoundLibLinkSwitchOn, &zero, net, 51), 0);
  EXPECT_LT(Rms(MixFrames(4410)), 10.0);
  ASSERT_EQ(SNDLIB_SendLNKNetFunc(kSoundLibLinkOutputVoice, &again, net, 59), 0);
  EXPECT_EQ(again, voice);
  // Another node has no voice; a destroyed network takes its voice along.
  EXPECT_NE(SNDLIB_SendLNKNetFunc(kSoundLibLinkOutputVoice, &again, net, 58), 0);
  ASSERT_EQ(SNDLIB_ShutDownLNKNetwork(net), 0);
  ASSERT_EQ(SNDLIB_DestroyLNKNetwork(net), 0);
  EXPECT_EQ(SoundLibBusyVoices(), 0);
}

TEST_F(LinkTest, TheWindGrowsLouderAndHigherWithAirspeed) {
  // With linear curves, airspeeds 125, 300 and 500 give volumes 0.2, about 0.57 and 1, and rates
  // 0.5, about 0.97 and 1.5. Each step is well above the factor 1.2 asked for below. Flaps and
  // dive are held at zero volume so that only the wind tone is measured.
  Open({{"WINDVOL.ENV", Curve(kCurveEnvelope, {125, 500}, {0.2f, 1})},
        {"WINDPITCH.ENV", Curve(kCurveEnvelope, {125, 500}, {0.5f, 1.5f})},
        {"FLAPSVOL.ENV", Curve(kCurveEnvelope, {0, 1}, {0, 0})},
        {"DIVEVOL.ENV", Curve(kCurveEnvelope, {0, 1}, {0, 0})}});
  uint32_t net = 0;
  ASSERT_EQ(CreateWindNetwork(&net, container_.c_str()), 0);
  int32_t voice = -1;
  ASSERT_EQ(SNDLIB_SendLNKNetFunc(kSoundLibLinkOutputVoice, &voice, net, 37), 0);
  ASSERT_EQ(SNDLIB_StartDOVoice(voice, 1), 0);
  auto set = [&](const char* name, float v) {
    LinkInputRecord in{};
    std::strcpy(in.name, name);
    in.value = LinkValue(v);
    ASSERT_EQ(SNDLIB_SendLNKNetwork(kSoundLibLinkSetInput, &in, net), 0);
  };
  // Starting from zero, the first pass only asks that there is sound at all.
  double lastRms = 0, lastHz = 0;
  for (float airspeed : {125.0f, 300.0f, 500.0f}) {
    set("AIRSPEED", airspeed);
    MixFrames(441);
    const std::vector<int16_t> out = MixFrames(22050);
    const double rms = Rms(out), hz = ToneFrequency(out, SoundLibOutputRate());
    EXPECT_GT(rms, lastRms * 1.2) << airspeed;
    EXPECT_GT(hz, lastHz * 1.2) << airspeed;
    lastRms = rms;
    lastHz = hz;
  }
}

// A network whose players sum past 16 bits keeps its waveform: the voice's
// gain scales the sum before the mix limits it (at a quarter, 3 x 12000
// comes out near 9000, not a flattened 8192).
TEST_F(LinkTest, ALoudNetworkIsScaledByItsVoiceBeforeItIsLimited) {
  // Volume 3 at both ends makes the peak 3 * 12000 = 36000 at any airspeed between them, above the
  // 32767 that 16 bits can hold.
  Open({{"WINDVOL.ENV", Curve(kCurveEnvelope, {125, 500}, {3, 3})},
        {"FLAPSVOL.ENV", Curve(kCurveEnvelope, {0, 1}, {0, 0})},
        {"DIVEVOL.ENV", Curve(kCurveEnvelope, {0, 1}, {0, 0})}});
  uint32_t net = 0;
  ASSERT_EQ(CreateWindNetwork(&net, container_.c_str()), 0);
  int32_t voice = -1;
  ASSERT_EQ(SNDLIB_SendLNKNetFunc(kSoundLibLinkOutputVoice, &voice, net, 37), 0);
  ASSERT_EQ(SNDLIB_StartDOVoice(voice, 1), 0);
  // In hundredths of a decibel this is -12 dB, a gain of about 0.251.
  ASSERT_EQ(SNDLIB_SetMIXVoiceVolume(voice, -1200), 0);
  LinkInputRecord in{};
  std::strcpy(in.name, "AIRSPEED");
  in.value = LinkValue(300.0f);
  ASSERT_EQ(SNDLIB_SendLNKNetwork(kSoundLibLinkSetInput, &in, net), 0);
  MixFrames(4410);
  const std::vector<int16_t> out = MixFrames(22050);
  int peak = 0;
  // Widened to int first, since the size of -32768 does not fit in 16 bits.
  for (int16_t s : out) peak = std::max(peak, std::abs(int(s)));
  // Scaling before limiting gives about 36000 * 0.251 = 9040, inside the window; limiting first
  // would give about 32767 * 0.251 = 8230, below it.
  EXPECT_GT(peak, 8700);
  EXPECT_LT(peak, 9400);
  ASSERT_EQ(SNDLIB_DestroyLNKNetwork(net), 0);
}

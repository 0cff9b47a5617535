// The three link graphs as the game hands them to the audio library, the
// resource names of each engine set, and the creation sequence.
#include "audio/link_networks.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "audio/library/soundlib.h"

namespace {

// One row of a graph's node table. A row's position is its node number, and the link records, the
// placements, the switch lists and the output index all refer to nodes by that number, so
// inserting or moving a row means renumbering every one of them.
struct NodeTemplate {
  int32_t kind;
  const char* text;  // file name, processing kind (without the prefix) or input name
};

// DAMAGE, RPM and the trigger envelope shape OSC node 8, which feeds DIST16 node 13. That node
// splits into an ignition chain (14 to 28) and a compression chain (32 to 46). The looped
// propeller sample runs through 51, 52 and 55, and all three meet in MIX node 58. The resource
// texts are defaults that WriteLinkNodes overwrites with the engine set's names.
constexpr NodeTemplate kPistonNodes[] = {
    {LinkInputNode, "RPM"}, {LinkInputNode, "DAMAGE"}, {LinkInputNode, "TORQUE"}, {LinkPreset, "MODE0.PRE"},
    {LinkPreset, "MODE2.PRE"}, {LinkResource, "TRIGGER.ENV"}, {LinkProcessing, "CTRLENV"},
    {LinkResource, "DAMAGE.ENV"}, {LinkProcessing, "OSC"}, {LinkProcessing, "CTRLENV"}, {LinkResource, "RPM.ENV"},
    {LinkProcessing, "CTRLENV"}, {LinkResource, "IDLE.ENV"}, {LinkProcessing, "DIST16"}, {LinkProcessing, "CTRLENV"},
    {LinkProcessing, "CTRLDEMUX"}, {LinkProcessing, "CTRLENV"}, {LinkResource, "IGN-RPM.ENV"},
    {LinkPreset, "IGN-RPM.PRE"}, {LinkResource, "IGNITION1.WAV"}, {LinkProcessing, "SINGLESERVE"},
    {LinkResource, "IGNITION2.WAV"}, {LinkProcessing, "SINGLESERVE"}, {LinkResource, "IGNITION3.WAV"},
    {LinkProcessing, "SINGLESERVE"}, {LinkResource, "IGNITION4.WAV"}, {LinkProcessing, "SINGLESERVE"},
    {LinkProcessing, "DATAMUX"}, {LinkProcessing, "NLA"}, {LinkResource, "IGNTORQUE.TBL"},
    {LinkProcessing, "CTRLENV"}, {LinkResource, "IGNTORQUE.ENV"}, {LinkProcessing, "CTRLENV"},
    {LinkProcessing, "CTRLDEMUX"}, {LinkProcessing, "CTRLENV"}, {LinkResource, "CMP-RPM.ENV"},
    {LinkPreset, "CMP-RPM.PRE"}, {LinkResource, "COMPRESS1.WAV"}, {LinkProcessing, "SINGLESERVE"},
    {LinkResource, "COMPRESS2.WAV"}, {LinkProcessing, "SINGLESERVE"}, {LinkResource, "COMPRESS3.WAV"},
    {LinkProcessing, "SINGLESERVE"}, {LinkResource, "COMPRESS4.WAV"}, {LinkProcessing, "SINGLESERVE"},
    {LinkProcessing, "DATAMUX"}, {LinkProcessing, "NLA"}, {LinkResource, "CMPTORQUE.TBL"},
    {LinkProcessing, "CTRLENV"}, {LinkResource, "CMPTORQUE.ENV"}, {LinkResource, "PROP.WAV"},
    {LinkProcessing, "SINGLESERVE"}, {LinkProcessing, "VOL"}, {LinkProcessing, "CTRLENV"},
    {LinkResource, "PROPVOL.ENV"}, {LinkProcessing, "PITCH"}, {LinkProcessing, "CTRLENV"},
    {LinkResource, "PROPPITCH.ENV"}, {LinkProcessing, "MIX"}, {LinkProcessing, "DRIVE"},
    {LinkResource, "ENGINE.WCS"},
};

// A record reads as source node, its output, target node, its input: {58,8,59,0} takes output 8 of
// MIX into input 0 of DRIVE. Envelope node 16 feeds both demultiplexer 15 and multiplexer 27, so
// the sample triggered and the sample passed on follow the same selector; node 34 does this for 33
// and 45.
constexpr LinkRecord kPistonLinks[] = {
    {1,0,6,0}, {7,0,6,1}, {0,0,8,1}, {0,0,9,0}, {10,0,9,1}, {9,5,8,0}, {0,0,11,0}, {12,0,11,1}, {11,5,8,2},
    {8,3,13,0}, {13,1,14,0}, {13,2,32,0}, {5,0,14,1}, {6,5,14,2}, {3,0,14,3}, {14,5,15,0}, {0,0,16,0}, {17,0,16,1},
    {18,0,16,2}, {4,0,16,3}, {16,5,15,1}, {16,5,27,8}, {15,3,20,1}, {15,4,22,1}, {15,5,24,1}, {15,6,26,1},
    {19,0,20,0}, {20,3,27,0}, {21,0,22,0}, {22,3,27,1}, {23,0,24,0}, {24,3,27,2}, {25,0,26,0}, {26,3,27,3},
    {27,10,28,0}, {29,0,28,1}, {2,0,30,0}, {31,0,30,1}, {30,5,28,2}, {5,0,32,1}, {6,5,32,2}, {3,0,32,3}, {32,5,33,0},
    {0,0,34,0}, {35,0,34,1}, {36,0,34,2}, {4,0,34,3}, {34,5,33,1}, {34,5,45,8}, {33,3,38,1}, {33,4,40,1},
    {33,5,42,1}, {33,6,44,1}, {37,0,38,0}, {38,3,45,0}, {39,0,40,0}, {40,3,45,1}, {41,0,42,0}, {42,3,45,2},
    {43,0,44,0}, {44,3,45,3}, {45,10,46,0}, {47,0,46,1}, {2,0,48,0}, {49,0,48,1}, {48,5,46,2}, {50,0,51,0},
    {0,0,51,1}, {3,0,51,2}, {51,3,52,0}, {0,0,53,0}, {54,0,53,1}, {53,5,52,1}, {52,2,55,0}, {0,0,56,0}, {57,0,56,1},
    {56,5,55,1}, {28,3,58,0}, {46,3,58,1}, {55,2,58,2}, {58,8,59,0}, {60,0,59,1},
};

// Three sample chains end in MIX node 41: the engine (4 to 9) at input 0, the damage samples (12
// to 26) at input 1 and the rumble (29 to 37) at input 2. The input nodes carry the same names as
// the piston graph's, which lets CreateNetwork reset both kinds with the same calls.
constexpr NodeTemplate kJetNodes[] = {
    {LinkInputNode, "RPM"}, {LinkInputNode, "DAMAGE"}, {LinkInputNode, "TORQUE"}, {LinkPreset, "MODE0.PRE"},
    {LinkResource, "ME262ENGINE.WAV"}, {LinkProcessing, "SINGLESERVE"}, {LinkProcessing, "VOL"},
    {LinkProcessing, "CTRLENV"}, {LinkResource, "ME262ENGINEVOL.ENV"}, {LinkProcessing, "PITCH"},
    {LinkProcessing, "CTRLENV"}, {LinkResource, "ME262ENGINEPITCH.ENV"}, {LinkResource, "ME262DAMAGE1.WAV"},
    {LinkProcessing, "SINGLESERVE"}, {LinkResource, "ME262DAMAGE2.WAV"}, {LinkProcessing, "SINGLESERVE"},
    {LinkResource, "ME262DAMAGE3.WAV"}, {LinkProcessing, "SINGLESERVE"}, {LinkResource, "ME262DAMAGE4.WAV"},
    {LinkProcessing, "SINGLESERVE"}, {LinkProcessing, "DATAMUX"}, {LinkProcessing, "CTRLENV"},
    {LinkResource, "ME262DAMAGESEL.ENV"}, {LinkProcessing, "VOL"}, {LinkProcessing, "CTRLENV"},
    {LinkResource, "ME262DAMAGEVOL.ENV"}, {LinkProcessing, "PITCH"}, {LinkProcessing, "CTRLENV"},
    {LinkResource, "ME262DAMAGEPITCH.ENV"}, {LinkResource, "ME262RUMBLE.WAV"}, {LinkProcessing, "SINGLESERVE"},
    {LinkProcessing, "VOL"}, {LinkProcessing, "CTRLENV"}, {LinkResource, "ME262RUMBLEVOL.ENV"},
    {LinkProcessing, "PITCH"}, {LinkProcessing, "CTRLENV"}, {LinkResource, "ME262RUMBLEPITCH.ENV"},
    {LinkProcessing, "NLA"}, {LinkResource, "ME262TORQUE.TBL"}, {LinkProcessing, "CTRLENV"},
    {LinkResource, "ME262TORQUE.ENV"}, {LinkProcessing, "MIX"}, {LinkProcessing, "DRIVE"},
    {LinkResource, "ENGINE.WCS"},
};

// DAMAGE reaches DATAMUX node 20 through envelope node 21 at input 8, while inputs 0 to 3 carry
// the four damage samples. RPM drives the three pitch envelopes, 10, 27 and 35.
constexpr LinkRecord kJetLinks[] = {
    {4,0,5,0}, {0,0,5,1}, {3,0,5,2}, {5,3,6,0}, {1,0,7,0}, {8,0,7,1}, {7,5,6,1}, {6,2,9,0}, {0,0,10,0}, {11,0,10,1},
    {10,5,9,1}, {9,2,41,0}, {12,0,13,0}, {1,0,13,1}, {3,0,13,2}, {13,3,20,0}, {14,0,15,0}, {1,0,15,1}, {3,0,15,2},
    {15,3,20,1}, {16,0,17,0}, {1,0,17,1}, {3,0,17,2}, {17,3,20,2}, {18,0,19,0}, {1,0,19,1}, {3,0,19,2}, {19,3,20,3},
    {1,0,21,0}, {22,0,21,1}, {21,5,20,8}, {20,10,23,0}, {1,0,24,0}, {25,0,24,1}, {24,5,23,1}, {23,2,26,0},
    {0,0,27,0}, {28,0,27,1}, {27,5,26,1}, {26,2,41,1}, {29,0,30,0}, {0,0,30,1}, {3,0,30,2}, {30,3,31,0}, {0,0,32,0},
    {33,0,32,1}, {32,5,31,1}, {31,2,34,0}, {0,0,35,0}, {36,0,35,1}, {35,5,34,1}, {34,2,37,0}, {38,0,37,1},
    {2,0,39,0}, {40,0,39,1}, {39,5,37,2}, {37,3,41,2}, {41,8,42,0}, {43,0,42,1},
};

// Wind, flaps and dive each run sample, SINGLESERVE, VOL, PITCH and then into MIX node 36, at
// inputs 0, 1 and 2. AIRSPEED, FLAPS and DIVE each steer their own chain; TURBULENCE has no sample
// and acts on the wind chain alone.
constexpr NodeTemplate kWindNodes[] = {
    {LinkInputNode, "AIRSPEED"}, {LinkInputNode, "TURBULENCE"}, {LinkInputNode, "FLAPS"}, {LinkInputNode, "DIVE"},
    {LinkPreset, "MODE0.PRE"}, {LinkPreset, "MODE2.PRE"}, {LinkResource, "WIND.WAV"},
    {LinkProcessing, "SINGLESERVE"}, {LinkProcessing, "VOL"}, {LinkProcessing, "CTRLENV"},
    {LinkResource, "WINDVOL.ENV"}, {LinkProcessing, "CTRLENV"}, {LinkResource, "TURBVOL.ENV"},
    {LinkPreset, "WINDVOL.PRE"}, {LinkProcessing, "PITCH"}, {LinkProcessing, "CTRLENV"},
    {LinkResource, "WINDPITCH.ENV"}, {LinkProcessing, "CTRLENV"}, {LinkResource, "TURBPITCH.ENV"},
    {LinkPreset, "WINDPITCH.PRE"}, {LinkResource, "FLAPS.WAV"}, {LinkProcessing, "SINGLESERVE"},
    {LinkProcessing, "VOL"}, {LinkProcessing, "CTRLENV"}, {LinkResource, "FLAPSVOL.ENV"}, {LinkProcessing, "PITCH"},
    {LinkProcessing, "CTRLENV"}, {LinkResource, "FLAPSPITCH.ENV"}, {LinkResource, "DIVE.WAV"},
    {LinkProcessing, "SINGLESERVE"}, {LinkProcessing, "VOL"}, {LinkProcessing, "CTRLENV"},
    {LinkResource, "DIVEVOL.ENV"}, {LinkProcessing, "PITCH"}, {LinkProcessing, "CTRLENV"},
    {LinkResource, "DIVEPITCH.ENV"}, {LinkProcessing, "MIX"}, {LinkProcessing, "DRIVE"}, {LinkResource, "WIND.WCS"},
};

// TURBULENCE goes through envelope nodes 11 and 17, whose results enter the wind's volume and
// pitch envelopes (9 and 15) at input 2, beside AIRSPEED at input 0.
constexpr LinkRecord kWindLinks[] = {
    {6,0,7,0}, {0,0,7,1}, {4,0,7,2}, {7,3,8,0}, {0,0,9,0}, {10,0,9,1}, {1,0,11,0}, {12,0,11,1}, {11,5,9,2},
    {4,0,9,3}, {13,0,9,4}, {9,5,8,1}, {8,2,14,0}, {0,0,15,0}, {16,0,15,1}, {1,0,17,0}, {18,0,17,1}, {17,5,15,2},
    {5,0,15,3}, {19,0,15,4}, {15,5,14,1}, {20,0,21,0}, {2,0,21,1}, {4,0,21,2}, {21,3,22,0}, {2,0,23,0}, {24,0,23,1},
    {23,5,22,1}, {22,2,25,0}, {2,0,26,0}, {27,0,26,1}, {26,5,25,1}, {28,0,29,0}, {3,0,29,1}, {4,0,29,2}, {29,3,30,0},
    {3,0,31,0}, {32,0,31,1}, {31,5,30,1}, {30,2,33,0}, {3,0,34,0}, {35,0,34,1}, {34,5,33,1}, {14,2,36,0},
    {25,2,36,1}, {33,2,36,2}, {36,8,37,0}, {38,0,37,1},
};

// Everything that differs between the graphs when a network is built. The output is the number of
// the DRIVE node, whose voice SilenceOutput asks for. The control structure must equal the text of
// the last node, because MakeControlStructure creates the buffer under one and WriteLinkNodes
// writes the other into the node.
struct Graph {
  const NodeTemplate* nodes;
  int nodeCount;
  const LinkRecord* links;
  int linkCount;
  int output;
  const char* controlStructure;
  const int* switchedOn;
  int switchedCount;
};

// Node 51 plays the propeller loop. The eight ignition and compression SINGLESERVE nodes are left
// out, as they get their input 1 from the demultiplexers 15 and 33.
constexpr int kPistonOn[] = {51};
// These are all six SINGLESERVE nodes of the jet graph, one for each sample.
constexpr int kJetOn[] = {5, 13, 15, 17, 19, 30};
// The SINGLESERVE nodes of the wind, flaps and dive samples.
constexpr int kWindOn[] = {7, 21, 29};

// Takes the array by reference so that its length is deduced at compile time, which the
// static_asserts below depend on.
template <typename T, int N>
constexpr int Count(const T (&)[N]) {
  return N;
}

const Graph kGraphs[] = {
    {kPistonNodes, Count(kPistonNodes), kPistonLinks, Count(kPistonLinks), 59, "ENGINE.WCS", kPistonOn, 1},
    {kJetNodes, Count(kJetNodes), kJetLinks, Count(kJetLinks), 42, "ENGINE.WCS", kJetOn, 6},
    {kWindNodes, Count(kWindNodes), kWindLinks, Count(kWindLinks), 37, "WIND.WCS", kWindOn, 3},
};
// A changed table length stops the build here, as a reminder that the node numbers held in the
// links, placements and switch lists have to be checked too. A swap of two rows keeps the length
// and is not caught.
static_assert(Count(kPistonNodes) == 61 && Count(kPistonLinks) == 82);
static_assert(Count(kJetNodes) == 44 && Count(kJetLinks) == 59);
static_assert(Count(kWindNodes) == 39 && Count(kWindLinks) == 48);

// A number outside 0 to 2 falls back to the piston graph. The array is indexed directly, so its
// order has to agree with the LinkGraph constants that PlacementOf compares by name.
const Graph& GraphOf(int graph) { return kGraphs[graph < 0 || graph > 2 ? 0 : graph]; }

// Nodes that take the set's resources, in the order of the lists of
// LinkResourcesOf.
struct Placement {
  // Each list ends with -1, and each array has room for it: nine piston samples plus the end mark
  // fill samples. The mark can't be dropped, since the unused elements are zero and 0 is a valid
  // node number.
  int samples[10], envelopes[11], tables[3], presets[5];
};
// The envelope order follows the name list and not the node order: both rpm envelopes (17 and 35)
// come before both torque envelopes (31 and 49).
constexpr Placement kPistonPlacement = {{19, 21, 23, 25, 37, 39, 41, 43, 50, -1},
                                        {5, 7, 10, 12, 17, 35, 31, 49, 54, 57, -1},
                                        {29, 47, -1},
                                        {3, 4, 18, 36, -1}};
constexpr Placement kJetPlacement = {{4, 12, 14, 16, 18, 29, -1},
                                     {8, 11, 22, 25, 28, 33, 36, 40, -1},
                                     {38, -1},
                                     {3, -1}};
constexpr Placement kWindPlacement = {{6, 20, 28, -1},
                                      {10, 12, 16, 18, 24, 27, 32, 35, -1},
                                      {-1},
                                      {4, 5, 13, 19, -1}};

// Any graph other than jet or wind gets the piston lists, the same fallback as in GraphOf.
const Placement& PlacementOf(int graph) {
  return graph == LinkGraphJet ? kJetPlacement : graph == LinkGraphWind ? kWindPlacement : kPistonPlacement;
}

// The engine sets' names: set 5's loop is "LOOP_SPITEXT.WAV" while its
// other samples use the full SPITFIRE.
constexpr const char* kSetNames[] = {"BF109", "FW190", "P38", "P47", "P51", "SPITFIRE"};

// Names built for a set live here (one slot per set and sample).
char gNames[6][9][32];

// Clears the whole 260-byte field first, so no old bytes stay behind the text in a buffer handed
// to the library. Longer text is cut to 259 characters, and null leaves the field empty.
void Put(char* field, const char* text) {
  std::memset(field, 0, 260);
  if (text) std::snprintf(field, 260, "%s", text);
}

}  // namespace

// Converts to 16.16 fixed point. 1.5 gives whole part 1 and fraction 0.5 * 65535 = 32767 after
// truncation, so 65536 + 32767 = 98303. Scaling by 65535 and not 65536 keeps the fraction within
// the low 16 bits, so the OR can't reach the whole part. The shift is done unsigned because the
// whole part may be negative.
int32_t LinkValue(float v) {
  const float whole = std::trunc(v);
  const int32_t w = static_cast<int32_t>(whole);
  const int32_t fraction = static_cast<int32_t>(std::fabs(v - whole) * 65535.0f);
  return static_cast<int32_t>(static_cast<uint32_t>(w) << 16) | fraction;
}

LinkGraphShape LinkGraphOf(int graph) {
  const Graph& g = GraphOf(graph);
  return {g.nodeCount, g.linkCount, g.output};
}

// The propeller sets all share the piston graph and differ only in their resource names.
static int LinkGraphOfSet(int engineSet) { return engineSet == kEngineSetJet ? LinkGraphJet : LinkGraphPiston; }

// Bytes for the 4-byte count and one record more than the graph has: 62 records for the 61 piston
// nodes. WriteLinkNodes leaves the extra record untouched, and the count doesn't include it.
int32_t LinkNodeBufferSize(int graph) {
  return 4 + static_cast<int32_t>(sizeof(LinkNode)) * (GraphOf(graph).nodeCount + 1);
}
// Laid out like the node buffer, with one spare record: 83 for the 82 piston links.
int32_t LinkLinkBufferSize(int graph) {
  return 4 + static_cast<int32_t>(sizeof(LinkRecord)) * (GraphOf(graph).linkCount + 1);
}

// A negative set means the wind. The lists end at the first null pointer, which the
// value-initialised result supplies behind the names filled in. Their order must match the
// Placement lists, as WriteLinkNodes pairs the two by index.
LinkResourceSet LinkResourcesOf(int engineSet) {
  LinkResourceSet r{};
  if (engineSet < 0) {
    r = {{"WIND.WAV", "FLAPS.WAV", "DIVE.WAV"},
         {"WINDVOL.ENV", "TURBVOL.ENV", "WINDPITCH.ENV", "TURBPITCH.ENV", "FLAPSVOL.ENV", "FLAPSPITCH.ENV",
          "DIVEVOL.ENV", "DIVEPITCH.ENV"},
         {},
         {"MODE0.PRE", "MODE2.PRE", "WINDVOL.PRE", "WINDPITCH.PRE"}};
    return r;
  }
  if (engineSet == kEngineSetJet) {
    r = {{"ME262ENGINE.WAV", "ME262DAMAGE2.WAV", "ME262DAMAGE2.WAV", "ME262DAMAGE2.WAV", "ME262DAMAGE2.WAV",
          "ME262RUMBLE.WAV"},
         {"ME262ENGINEVOL.ENV", "ME262ENGINEPITCH.ENV", "ME262DAMAGESEL.ENV", "ME262DAMAGEVOL.ENV",
          "ME262DAMAGEPITCH.ENV", "ME262RUMBLEVOL.ENV", "ME262RUMBLEPITCH.ENV", "ME262TORQUE.ENV"},
         {"ME262TORQUE.TBL"},
         {"MODE0.PRE"}};
    return r;
  }
  // The jet has already returned, so this fallback concerns other unknown numbers: above 5 they
  // use set 4, the P51.
  const int set = engineSet < 0 || engineSet > 5 ? 4 : engineSet;
  const char* x = kSetNames[set];
  for (int i = 0; i < 9; ++i) {
    // The result holds pointers, so the built names need storage that outlives this call. Each set
    // has its own slots, and a repeated call writes the same text again. The longest,
    // "COMPRESS4_SPITFIREEXT.WAV", takes 26 of the 32 bytes.
    char* name = gNames[set][i];
    // Indexes 0 to 3 give IGNITION1 to 4, indexes 4 to 7 give COMPRESS1 to 4 (4 - 3 = 1), and
    // index 8 is the propeller loop. Set 0 starts with "IGNITION1_BF109EXT.WAV".
    if (i < 4) std::snprintf(name, 32, "IGNITION%d_%sEXT.WAV", i + 1, x);
    else if (i < 8) std::snprintf(name, 32, "COMPRESS%d_%sEXT.WAV", i - 3, x);
    else std::snprintf(name, 32, "LOOP_%sEXT.WAV", set == 5 ? "SPIT" : x);
    r.samples[i] = name;
  }
  // The rpm envelopes come in three curves: 3 for the BF109, FW190 and P38,
  // 2 for the P47, 1 for the P51 and the Spitfire.
  static const char* rpm[3][3] = {{"RPM1.ENV", "IGN-RPM1.ENV", "CMP-RPM1.ENV"},
                                  {"RPM2.ENV", "IGN-RPM2.ENV", "CMP-RPM2.ENV"},
                                  {"RPM3.ENV", "IGN-RPM3.ENV", "CMP-RPM3.ENV"}};
  // The curve number is one above its row in the table: set 3 gives n = 2, row 1 and so
  // "RPM2.ENV", "IGN-RPM2.ENV" and "CMP-RPM2.ENV".
  const int n = set <= 2 ? 3 : set == 3 ? 2 : 1;
  const char* const envelopes[] = {"TRIGGER1.ENV",    "DAMAGE.ENV",      rpm[n - 1][0],   "IDLE1.ENV",
                                   rpm[n - 1][1],     rpm[n - 1][2],     "IGN-TORQUE1.ENV", "CMP-TORQUE1.ENV",
                                   "PROP-VOL1.ENV",   "PROP-PITCH1.ENV"};
  for (int i = 0; i < 10; ++i) r.envelopes[i] = envelopes[i];
  r.tables[0] = "IGN-TORQUE1.TBL";
  r.tables[1] = "CMP-TORQUE1.TBL";
  r.presets[0] = "MODE0.PRE";
  r.presets[1] = "MODE2.PRE";
  r.presets[2] = "IGN-RPM1.PRE";
  r.presets[3] = "CMP-RPM1.PRE";
  return r;
}

// Fills the buffer in two passes: first every node from the graph's table, then the set's
// container and file names over the resource nodes. The buffer must hold at least
// LinkNodeBufferSize(graph) bytes.
void WriteLinkNodes(int graph, int engineSet, const char* container, void* buffer) {
  const Graph& g = GraphOf(graph);
  auto* bytes = static_cast<uint8_t*>(buffer);
  const int32_t count = g.nodeCount;
  std::memcpy(bytes, &count, 4);
  auto* nodes = reinterpret_cast<LinkNode*>(bytes + 4);
  for (int i = 0; i < g.nodeCount; ++i) {
    LinkNode& n = nodes[i];
    n.kind = g.nodes[i].kind;
    if (n.kind == LinkProcessing) {
      Put(n.name, "SNDLIB_LNK_INTERNAL");
      char kind[64];
      std::snprintf(kind, sizeof kind, "SNDLIB_DOLNK_%s", g.nodes[i].text);
      // An OSC row becomes "SNDLIB_DOLNK_OSC" in detail, with the internal marker as its name.
      Put(n.detail, kind);
    } else if (n.kind == LinkInputNode || i == g.nodeCount - 1) {
      Put(n.name, g.nodes[i].text);  // an input, or the control structure
      Put(n.detail, nullptr);
    } else {
      Put(n.name, nullptr);
      Put(n.detail, g.nodes[i].text);
    }
  }
  // The set's resources into their nodes: container and file.
  const LinkResourceSet set = LinkResourcesOf(graph == LinkGraphWind ? -1 : engineSet);
  const Placement& at = PlacementOf(graph);
  // Stops at whichever list ends first, the -1 of the node numbers or the null of the names. A
  // node without a name keeps its default text and an empty container.
  auto place = [&](const int* where, const char* const* names) {
    for (int i = 0; where[i] >= 0 && names[i]; ++i) {
      Put(nodes[where[i]].name, container);
      Put(nodes[where[i]].detail, names[i]);
    }
  };
  place(at.samples, set.samples);
  place(at.envelopes, set.envelopes);
  place(at.tables, set.tables);
  place(at.presets, set.presets);
}

// Copies the table as it stands behind a 4-byte count, so LinkRecord has to keep the layout the
// library reads.
void WriteLinkLinks(int graph, void* buffer) {
  const Graph& g = GraphOf(graph);
  auto* bytes = static_cast<uint8_t*>(buffer);
  const int32_t count = g.linkCount;
  std::memcpy(bytes, &count, 4);
  std::memcpy(bytes + 4, g.links, sizeof(LinkRecord) * static_cast<size_t>(g.linkCount));
}

namespace {

// Null for either part gives an empty string, which is how a resource without a member is
// addressed.
SoundLibResourceSpec Address(const char* container, const char* name) {
  SoundLibResourceSpec s{};
  std::snprintf(s.container, sizeof s.container, "%s", container ? container : "");
  std::snprintf(s.member, sizeof s.member, "%s", name ? name : "");
  return s;
}

// Loads just the names that have no memory handle yet, so networks that use the same envelopes,
// tables or presets share one copy. The handle is not kept, since the nodes refer to these
// resources by container and file name. The first failure ends the loop and is returned.
int32_t LoadControls(const char* container, const char* const* names) {
  for (int i = 0; names[i]; ++i) {
    const SoundLibResourceSpec resource = Address(container, names[i]);
    uint32_t h = 0;
    if (SNDLIB_GetMEMHandle(&resource, &h) != 0)
      if (int32_t r = SNDLIB_LoadResource(&resource, 3, 0, &h)) return r;
  }
  return 0;
}

// The control structure every network of a kind shares.
int32_t MakeControlStructure(const char* name) {
  const SoundLibResourceSpec resource = Address(name, nullptr);
  uint32_t h = 0;
  // A handle under this name means an earlier network already built the structure, and it is
  // reused unchanged.
  if (SNDLIB_GetMEMHandle(&resource, &h) == 0) return 0;
  if (int32_t r = SNDLIB_AllocMEMBuffer(&resource, 2, 96, 0, &h)) return r;
  void* p = nullptr;
  if (int32_t r = SNDLIB_LockMEMBuffer(0, h, 2, &p)) return r;
  // 24 words make the 96 bytes allocated above. The group name starts at word 6 and its 32 bytes
  // run through word 13, so the next field is word 14 at byte 56. The 15 bytes copied include the
  // terminating zero.
  int32_t words[24] = {};
  words[5] = 1;
  std::memcpy(&words[6], "SNDLIB_NOGROUP", 15);  // char[32] at byte 24
  words[14] = -1;
  words[15] = -1;
  words[22] = 1;
  std::memcpy(p, words, sizeof words);
  return SNDLIB_UnlockMEMBuffer(0, h, 2);
}

// The name has to be the text of one of the graph's input nodes; the value travels as 16.16.
int32_t SetInput(uint32_t network, const char* name, float value) {
  LinkInputRecord in{};
  std::snprintf(in.name, sizeof in.name, "%s", name);
  in.value = LinkValue(value);
  return SNDLIB_SendLNKNetwork(kSoundLibLinkSetInput, &in, network);
}

// Asks the output node for its mixer voice, then sets that voice's volume and pan to 0. The voice
// number comes from the network, so this can't run before the network is initialised.
int32_t SilenceOutput(uint32_t network, int output) {
  int32_t voice = -1;
  if (int32_t r = SNDLIB_SendLNKNetFunc(kSoundLibLinkOutputVoice, &voice, network, output)) return r;
  if (int32_t r = SNDLIB_SetMIXVoiceVolume(voice, 0)) return r;
  return SNDLIB_SetMIXVoicePan(voice, 0);
}

// Steps 1 to 9 of a network's creation.
int32_t CreateNetwork(uint32_t* out, const char* container, int graph, int engineSet) {
  const Graph& g = GraphOf(graph);
  const LinkResourceSet set = LinkResourcesOf(graph == LinkGraphWind ? -1 : engineSet);
  const int32_t priorities[3] = {0, -1, 14316};
  for (int i = 0; set.samples[i]; ++i) {
    const SoundLibResourceSpec resource = Address(container, set.samples[i]);
    if (int32_t r = SNDLIB_LoadDOWave(&resource, 3, graph == LinkGraphWind ? nullptr : priorities)) return r;
  }
  if (int32_t r = LoadControls(container, set.envelopes)) return r;
  if (int32_t r = LoadControls(container, set.tables)) return r;
  if (int32_t r = LoadControls(container, set.presets)) return r;
  if (int32_t r = MakeControlStructure(g.controlStructure)) return r;

  uint32_t nodes = 0, links = 0;
  void* nodeBytes = nullptr;
  void* linkBytes = nullptr;
  if (int32_t r = SNDLIB_AllocMEMBuffer(nullptr, 3, LinkNodeBufferSize(graph), 0, &nodes)) return r;
  if (int32_t r = SNDLIB_LockMEMBuffer(0, nodes, 2, &nodeBytes)) {
    SNDLIB_FreeMEMBuffer(0, nodes);
    return r;
  }
  WriteLinkNodes(graph, engineSet, container, nodeBytes);
  // The cleanup helpers grow with what has been acquired: dropNodes covers the node buffer, and
  // dropBoth releases the links first and then calls it. A failed lock frees its buffer without
  // unlocking it.
  auto dropNodes = [&] {
    SNDLIB_UnlockMEMBuffer(0, nodes, 2);
    SNDLIB_FreeMEMBuffer(0, nodes);
  };
  if (int32_t r = SNDLIB_AllocMEMBuffer(nullptr, 3, LinkLinkBufferSize(graph), 0, &links)) {
    dropNodes();
    return r;
  }
  if (int32_t r = SNDLIB_LockMEMBuffer(0, links, 2, &linkBytes)) {
    SNDLIB_FreeMEMBuffer(0, links);
    dropNodes();
    return r;
  }
  WriteLinkLinks(graph, linkBytes);
  auto dropBoth = [&] {
    SNDLIB_UnlockMEMBuffer(0, links, 2);
    SNDLIB_FreeMEMBuffer(0, links);
    dropNodes();
  };
  uint32_t net = 0;
  if (int32_t r = SNDLIB_CreateLNKNetwork(nodeBytes, linkBytes, &net)) {
    dropBoth();
    return r;
  }
  // After a failed init the network is destroyed without a shutdown; the shutdown below is for
  // networks whose init succeeded.
  if (int32_t r = SNDLIB_InitLNKNetwork(net)) {
    SNDLIB_DestroyLNKNetwork(net);
    dropBoth();
    return r;
  }
  // The two buffers are needed up to the end of the init and are released on success as well, so a
  // finished network leaves neither behind.
  dropBoth();

  int32_t result = 0;
  int32_t one = 1;
  // The result in the condition ends the loop at the first node that fails, and the steps below
  // then pass that error through untouched to the cleanup.
  for (int i = 0; i < g.switchedCount && !result; ++i)
    result = SNDLIB_SendLNKNetFunc(kSoundLibLinkSwitchOn, &one, net, g.switchedOn[i]);
  // Piston and jet graphs share these three input names; the wind has four of its own. Every input
  // starts at 0, so a new network has defined values before its first update.
  if (!result && graph != LinkGraphWind) {
    result = SetInput(net, "RPM", 0);
    if (!result) result = SilenceOutput(net, g.output);
    if (!result) result = SetInput(net, "DAMAGE", 0);
    if (!result) result = SetInput(net, "TORQUE", 0);
  } else if (!result) {
    for (const char* name : {"AIRSPEED", "TURBULENCE", "FLAPS", "DIVE"})
      if (!result) result = SetInput(net, name, 0);
    if (!result) result = SilenceOutput(net, g.output);
  }
  if (result) {
    SNDLIB_ShutDownLNKNetwork(net);
    SNDLIB_DestroyLNKNetwork(net);
    return result;
  }
  *out = net;
  return 0;
}

}  // namespace

// The set picks both the graph and the names. It must not be negative, since LinkResourcesOf takes
// a negative set for the wind.
int32_t CreateEngineNetwork(uint32_t* out, const char* container, int engineSet) {
  return CreateNetwork(out, container, LinkGraphOfSet(engineSet), engineSet);
}

int32_t CreateWindNetwork(uint32_t* out, const char* container) {
  return CreateNetwork(out, container, LinkGraphWind, -1);
}

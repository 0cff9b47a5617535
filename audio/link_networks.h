// The engine and wind link networks: the three graphs the game hands to the
// audio library (the piston engine, the jet engine and the wind), the
// resource names written into them per engine set, and the sequence of
// library calls that creates, initialises and primes a network.
//
// Node buffer: {i32 count; count x LinkNode}; link buffer: {i32 count;
// count x LinkRecord}. Both are library memory buffers one record larger
// than the count. A resource or preset node holds the container (the bank
// path) in `name` and the file in `detail`; a processing node holds
// "SNDLIB_LNK_INTERNAL" and the processing kind ("SNDLIB_DOLNK_OSC"); a
// named input holds the input's name. The control-structure node holds the
// structure's own name ("ENGINE.WCS") with an empty detail.
#pragma once

#include <cstdint>

#include "audio/library/soundlib.h"

enum LinkNodeKind : int32_t { LinkResource = 0, LinkProcessing = 1, LinkInputNode = 2, LinkPreset = 3 };

using LinkNode = SoundLibLinkNode;
using LinkRecord = SoundLibLinkRecord;
using LinkInputRecord = SoundLibLinkInput;

// The three graphs.
enum LinkGraphKind : int { LinkGraphPiston = 0, LinkGraphJet = 1, LinkGraphWind = 2 };

// Engine sets: 0 BF109, 1 FW190, 2 P38, 3 P47, 4 P51, 5 SPITFIRE (the piston
// graph), 6 the jet.
constexpr int kEngineSetJet = 6;

// 16.16 fixed point as the networks take it: the integer part (toward zero)
// shifted up, OR the fraction's magnitude in 1/65535.
int32_t LinkValue(float v);

// The graph of a kind: node count, link count, output (DRIVE) node.
struct LinkGraphShape {
  int nodes, links, outputNode;
};
LinkGraphShape LinkGraphOf(int graph);

// Writes the graph's buffers as the game hands them over (the count first,
// then the records), with the resource names of `engineSet` (ignored for
// the wind) and the container path. The buffers must hold 4 + (count + 1)
// records. Exposed for tests and the library's own checks.
void WriteLinkNodes(int graph, int engineSet, const char* container, void* buffer);
void WriteLinkLinks(int graph, void* buffer);
// Bytes of the two buffers of a graph (one record more than the count).
int32_t LinkNodeBufferSize(int graph);
int32_t LinkLinkBufferSize(int graph);

// The resource files of a set, in load order: samples, envelopes, tables,
// presets (the wind with engineSet < 0). Each list ends with a null.
struct LinkResourceSet {
  const char* samples[10];
  const char* envelopes[11];
  const char* tables[3];
  const char* presets[5];
};
LinkResourceSet LinkResourcesOf(int engineSet);

// Builds, initialises and primes a network (0 on success, else the first
// library error, with nothing of the network left).
int32_t CreateEngineNetwork(uint32_t* out, const char* container, int engineSet);
int32_t CreateWindNetwork(uint32_t* out, const char* container);

// Link networks: engine and wind sound synthesised from a graph of sample
// players and control curves (layouts in soundlib.h and soundlib_curves.h).
//
// How a network sounds. Initialising it resolves every resource node (its
// wave, or its envelope, table or preset from a loaded memory buffer or the
// bank) and finds the DRIVE node. Each SINGLESERVE node fed by a sample on
// its port 0 is a player; a player that is switched on (function 102) loops
// its sample, one that is not stays silent. From a player the signal runs
// down its links to the DRIVE node: a VOL node scales it by the control on
// its port 1, a PITCH node changes its rate by the control on its port 1,
// an NLA node scales it by its table (port 1) at the control on its port 2;
// DATAMUX and MIX pass it on. A control is a named input (16.16), a preset's
// value, or a CTRLENV node: its envelope (port 1) at the control on its
// port 0, times every further control linked to it (ports 2 to 7). Other
// processing nodes pass the control on their port 0. A port with nothing
// linked gives 1. Rates and gains are worked out again whenever an input
// changes or a node is switched on; the mixer only plays them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "audio/library/soundlib.h"
#include "audio/library/soundlib_curves.h"
#include "audio/library/soundlib_internal.h"

using namespace soundlib;

namespace {

constexpr const char* kInternal = "SNDLIB_LNK_INTERNAL";
constexpr const char* kKindPrefix = "SNDLIB_DOLNK_";
constexpr uint32_t kNetworkMagic = 0x4e4b4e4c;  // "LNKN"
constexpr int kMaxPorts = 16;
constexpr int kMaxDepth = 32;

std::string Text(const char* field) { return std::string(field, strnlen(field, 260)); }

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  return true;
}

// The processing kind of a node without its prefix, or "".
std::string KindOf(const Network& n, int node) {
  const SoundLibLinkNode& d = n.nodes[node];
  if (d.kind != 1) return "";
  const std::string kind = Text(d.detail);
  return kind.rfind(kKindPrefix, 0) == 0 ? kind.substr(std::strlen(kKindPrefix)) : "";
}

const SoundLibLinkRecord* LinkInto(const Network& n, int node, int port) {
  for (const SoundLibLinkRecord& l : n.links)
    if (l.toNode == node && l.toPort == port) return &l;
  return nullptr;
}

float Control(const Network& n, int node, int port, int depth);

// The value a node gives as a control.
float ValueOf(const Network& n, int source, int depth) {
  if (depth > kMaxDepth) return 0.0f;
  const SoundLibLinkNode& d = n.nodes[source];
  if (d.kind == 2) {
    auto it = n.inputs.find(Text(d.name));
    return it == n.inputs.end() ? 0.0f : static_cast<float>(it->second) / 65536.0f;
  }
  if (d.kind == 3) return n.curves[source] ? n.curves[source]->At(0.0f) : 1.0f;
  if (d.kind == 0) return 1.0f;
  const std::string kind = KindOf(n, source);
  if (kind != "CTRLENV") return Control(n, source, 0, depth + 1);
  float y = Control(n, source, 0, depth + 1);
  if (const SoundLibLinkRecord* env = LinkInto(n, source, 1); env && n.curves[env->fromNode])
    y = n.curves[env->fromNode]->At(y);
  for (int port = 2; port < 8; ++port)
    if (LinkInto(n, source, port)) y *= Control(n, source, port, depth + 1);
  return y;
}

float Control(const Network& n, int node, int port, int depth) {
  const SoundLibLinkRecord* l = LinkInto(n, node, port);
  return l ? ValueOf(n, l->fromNode, depth) : 1.0f;
}

// The rate and gain of a player on its way to the DRIVE node (gain 0 when
// it never gets there).
void PlayerMix(const Network& n, int player, float* rate, float* gain) {
  *rate = 1.0f;
  *gain = 1.0f;
  int at = player;
  for (int step = 0; step < kMaxDepth; ++step) {
    const SoundLibLinkRecord* out = nullptr;
    for (const SoundLibLinkRecord& l : n.links)
      if (l.fromNode == at) {
        out = &l;
        break;
      }
    if (!out) break;
    at = out->toNode;
    const std::string kind = KindOf(n, at);
    if (kind == "VOL") *gain *= Control(n, at, 1, 0);
    else if (kind == "PITCH") *rate *= Control(n, at, 1, 0);
    else if (kind == "NLA") {
      const SoundLibLinkRecord* table = LinkInto(n, at, 1);
      const float x = Control(n, at, 2, 0);
      *gain *= table && n.curves[table->fromNode] ? n.curves[table->fromNode]->At(x) : 1.0f;
    } else if (kind == "DRIVE") {
      return;
    }
  }
  *gain = 0.0f;
}

// Works the players' rates and gains out afresh.
void Evaluate(Network& n) {
  if (!n.initialised || !n.synth) return;
  std::vector<std::pair<uint32_t, float>> mix;
  for (int player : n.players) {
    float rate = 0, gain = 0;
    PlayerMix(n, player, &rate, &gain);
    if (!n.switchedOn[player] || !std::isfinite(gain)) gain = 0.0f;
    if (!std::isfinite(rate)) rate = 1.0f;
    rate = std::clamp(rate, 0.05f, 8.0f);
    mix.emplace_back(static_cast<uint32_t>(rate * 65536.0f), std::clamp(gain, 0.0f, 4.0f));
  }
  std::lock_guard<std::mutex> g(L().voiceLock);
  for (size_t i = 0; i < mix.size(); ++i) {
    n.synth->players[i].step = mix[i].first;
    n.synth->players[i].gain = mix[i].second;
  }
}

// The bytes of a curve resource: a loaded memory buffer, else the bank.
int32_t LoadCurve(const SoundLibLinkNode& d, std::shared_ptr<const SoundLibCurve>* out) {
  SoundLibResourceSpec resource{};
  std::memcpy(resource.container, d.name, sizeof resource.container);
  std::memcpy(resource.member, d.detail, sizeof resource.member);
  resource.container[kSoundLibPathSize - 1] = resource.member[kSoundLibPathSize - 1] = 0;
  std::vector<uint8_t> bytes;
  uint32_t handle = 0;
  if (SNDLIB_GetMEMHandle(&resource, &handle) == 0) {
    const MemBuffer& b = L().buffers[handle];
    bytes.assign(static_cast<uint8_t*>(b.data), static_cast<uint8_t*>(b.data) + b.size);
  } else if (int32_t r = ReadResource(&resource, &bytes)) {
    return r;
  }
  auto curve = std::make_shared<SoundLibCurve>();
  const char* why = nullptr;
  if (!SoundLibReadCurve(bytes.data(), bytes.size(), curve.get(), &why)) return kSoundLibWaveDamaged;
  *out = curve;
  return 0;
}

void FreeNetworkVoice(Network& n) {
  std::lock_guard<std::mutex> g(L().voiceLock);
  if (Voice* v = Find(n.voice); v && v->synth == n.synth) FreeVoice(*v);
  n.voice = -1;
}

Network* FindNetwork(uint32_t handle) {
  auto it = L().networks.find(handle);
  return it == L().networks.end() ? nullptr : &it->second;
}

}  // namespace

int32_t SNDLIB_CreateLNKNetwork(const void* nodes, const void* links, uint32_t* network) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  Record("CreateLNKNetwork");
  if (!network || !nodes || !links) return kSoundLibBadArgument;
  if (!L().open) return kSoundLibNotOpen;
  if (int32_t r = Fail("CreateLNKNetwork", "CreateLNKNetwork")) return r;
  int32_t nodeCount = 0, linkCount = 0;
  std::memcpy(&nodeCount, nodes, 4);
  std::memcpy(&linkCount, links, 4);
  if (nodeCount <= 0 || nodeCount > kSoundLibLinkMaxNodes || linkCount < 0 || linkCount > 4 * kSoundLibLinkMaxNodes)
    return kSoundLibBadArgument;
  Network n;
  n.nodes.resize(static_cast<size_t>(nodeCount));
  n.links.resize(static_cast<size_t>(linkCount));
  std::memcpy(n.nodes.data(), static_cast<const uint8_t*>(nodes) + 4, sizeof(SoundLibLinkNode) * n.nodes.size());
  if (linkCount)
    std::memcpy(n.links.data(), static_cast<const uint8_t*>(links) + 4, sizeof(SoundLibLinkRecord) * n.links.size());
  for (SoundLibLinkNode& d : n.nodes) {
    d.name[259] = d.detail[259] = 0;
    if (d.kind < 0 || d.kind > 3) return kSoundLibBadArgument;
  }
  for (const SoundLibLinkRecord& l : n.links)
    if (l.fromNode < 0 || l.fromNode >= nodeCount || l.toNode < 0 || l.toNode >= nodeCount || l.fromPort < 0 ||
        l.fromPort >= kMaxPorts || l.toPort < 0 || l.toPort >= kMaxPorts)
      return kSoundLibBadArgument;
  n.switchedOn.assign(n.nodes.size(), 0);
  // The handle is a memory buffer too: the game reads the node count at 8.
  uint32_t handle = 0;
  if (int32_t r = SNDLIB_AllocMEMBuffer(nullptr, 0, 16, 0, &handle)) return r;
  const uint32_t header[4] = {kNetworkMagic, static_cast<uint32_t>(linkCount), static_cast<uint32_t>(nodeCount), 0};
  std::memcpy(L().buffers[handle].data, header, sizeof header);
  L().networks[handle] = std::move(n);
  *network = handle;
  return 0;
}

int32_t SNDLIB_InitLNKNetwork(uint32_t network) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  Record("InitLNKNetwork");
  Network* n = FindNetwork(network);
  if (!n) return kSoundLibNoSuchNetwork;
  if (int32_t r = Fail("InitLNKNetwork", "InitLNKNetwork")) return r;
  n->curves.assign(n->nodes.size(), nullptr);
  n->waves.assign(n->nodes.size(), nullptr);
  n->players.clear();
  n->outputNode = -1;
  for (size_t i = 0; i < n->nodes.size(); ++i) {
    const SoundLibLinkNode& d = n->nodes[i];
    const std::string detail = Text(d.detail);
    if (d.kind == 1) {
      if (Text(d.name) != kInternal || detail.rfind(kKindPrefix, 0) != 0) return kSoundLibBadArgument;
      if (KindOf(*n, static_cast<int>(i)) == "DRIVE" && n->outputNode < 0) n->outputNode = static_cast<int>(i);
    } else if (d.kind == 3 || EndsWith(detail, ".ENV") || EndsWith(detail, ".TBL")) {
      if (int32_t r = LoadCurve(d, &n->curves[i])) return r;
    } else if (d.kind == 0 && EndsWith(detail, ".WAV")) {
      SoundLibResourceSpec resource{};
      std::memcpy(resource.container, d.name, sizeof resource.container);
      std::memcpy(resource.member, d.detail, sizeof resource.member);
      if (int32_t r = GetWave(&resource, &n->waves[i])) return r;
    } else if (d.kind == 0 && EndsWith(Text(d.name), ".WCS")) {
      SoundLibResourceSpec resource{};
      std::memcpy(resource.container, d.name, sizeof resource.container);
      uint32_t h = 0;
      if (SNDLIB_GetMEMHandle(&resource, &h)) return kSoundLibMemberMissing;
    }
  }
  if (n->outputNode < 0) return kSoundLibBadArgument;
  auto synth = std::make_shared<LinkSynth>();
  for (size_t i = 0; i < n->nodes.size(); ++i) {
    if (KindOf(*n, static_cast<int>(i)) != "SINGLESERVE") continue;
    const SoundLibLinkRecord* sample = LinkInto(*n, static_cast<int>(i), 0);
    if (!sample || !n->waves[sample->fromNode]) continue;
    n->players.push_back(static_cast<int>(i));
    LinkPlayer p;
    p.wave = n->waves[sample->fromNode];
    synth->players.push_back(p);
  }
  FreeNetworkVoice(*n);
  n->synth = synth;
  n->initialised = true;
  Evaluate(*n);
  return 0;
}

int32_t SNDLIB_SendLNKNetFunc(int32_t function, int32_t* value, uint32_t network, int32_t node) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  Record("SendLNKNetFunc " + std::to_string(function) + " " + std::to_string(node));
  Network* n = FindNetwork(network);
  if (!n || !value) return kSoundLibNoSuchNetwork;
  if (node < 0 || node >= static_cast<int32_t>(n->nodes.size())) return kSoundLibBadArgument;
  if (function == kSoundLibLinkSwitchOn) {
    n->switchedOn[static_cast<size_t>(node)] = *value ? 1 : 0;
    Evaluate(*n);
    return 0;
  }
  if (function == kSoundLibLinkOutputVoice) {
    *value = -1;
    if (!n->initialised || node != n->outputNode) return kSoundLibBadArgument;
    std::lock_guard<std::mutex> g(L().voiceLock);
    if (Voice* v = Find(n->voice); v && v->synth == n->synth) {
      *value = n->voice;
      return 0;
    }
    if (int32_t r = StartSynthVoice(n->synth, &n->voice)) return r;
    *value = n->voice;
    return 0;
  }
  return kSoundLibBadArgument;
}

int32_t SNDLIB_SendLNKNetwork(int32_t function, const void* input, uint32_t network) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  Network* n = FindNetwork(network);
  if (!n || !input) return kSoundLibNoSuchNetwork;
  if (function != kSoundLibLinkSetInput) return kSoundLibBadArgument;
  SoundLibLinkInput in;
  std::memcpy(&in, input, sizeof in);
  in.name[sizeof in.name - 1] = 0;
  Record(std::string("SendLNKNetwork ") + in.name + " " + std::to_string(in.value));
  if (int32_t r = Fail("SendLNKNetwork", std::string("SendLNKNetwork ") + in.name)) return r;
  n->inputs[in.name] = in.value;
  Evaluate(*n);
  return 0;
}

int32_t SNDLIB_ShutDownLNKNetwork(uint32_t network) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  Record("ShutDownLNKNetwork");
  Network* n = FindNetwork(network);
  if (!n) return kSoundLibNoSuchNetwork;
  FreeNetworkVoice(*n);
  n->initialised = false;
  return 0;
}

int32_t SNDLIB_DestroyLNKNetwork(uint32_t network) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  Record("DestroyLNKNetwork");
  Network* n = FindNetwork(network);
  if (!n) return kSoundLibNoSuchNetwork;
  FreeNetworkVoice(*n);
  L().networks.erase(network);
  SNDLIB_FreeMEMBuffer(0, network);
  return 0;
}

int SoundLibNetworkInput(uint32_t network, const char* name, int32_t* value) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  Network* n = FindNetwork(network);
  if (!n) return 0;
  auto it = n->inputs.find(name);
  if (it == n->inputs.end()) return 0;
  *value = it->second;
  return 1;
}

int SoundLibNetworkCount() {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  return static_cast<int>(L().networks.size());
}

int SoundLibMemBufferCount() {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  return static_cast<int>(L().buffers.size());
}

// Link networks: the library keeps each network's buffers, its switched-on
// nodes and its named inputs. Sound from a network (function 108, a node's
// output voice) comes with the engine sound; until then no node has a voice.
#include <cstring>

#include "audio/library/soundlib.h"
#include "audio/library/soundlib_internal.h"

using namespace soundlib;

namespace {
constexpr int32_t kSwitchOn = 102;
constexpr int32_t kOutputVoice = 108;
constexpr int32_t kSetInput = 6;

// A named input as the game sends it: the name, then a 16.16 value.
struct LinkInput {
  char name[260];
  int32_t value;
};
}  // namespace

int32_t SNDLIB_CreateLNKNetwork(const void* nodes, const void* links, uint32_t* network) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  Record("CreateLNKNetwork");
  if (!network || !nodes) return kSoundLibBadArgument;
  if (!L().open) return kSoundLibNotOpen;
  *network = L().nextNetwork++;
  L().networks[*network] = Network{nodes, links, false, {}, {}};
  return 0;
}

int32_t SNDLIB_InitLNKNetwork(uint32_t network) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  auto it = L().networks.find(network);
  if (it == L().networks.end()) return kSoundLibNoSuchNetwork;
  it->second.initialised = true;
  return 0;
}

int32_t SNDLIB_SendLNKNetFunc(int32_t function, int32_t* value, uint32_t network, int32_t node) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  auto it = L().networks.find(network);
  if (it == L().networks.end() || !value) return kSoundLibNoSuchNetwork;
  if (function == kSwitchOn) {
    if (*value) it->second.switchedOn.push_back(node);
    return 0;
  }
  if (function == kOutputVoice) {
    *value = -1;
    return kSoundLibNoSuchVoice;
  }
  return kSoundLibBadArgument;
}

int32_t SNDLIB_SendLNKNetwork(int32_t function, const void* input, uint32_t network) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  auto it = L().networks.find(network);
  if (it == L().networks.end() || !input) return kSoundLibNoSuchNetwork;
  if (function != kSetInput) return kSoundLibBadArgument;
  LinkInput in;
  std::memcpy(&in, input, sizeof in);
  in.name[sizeof in.name - 1] = 0;
  it->second.inputs[in.name] = in.value;
  return 0;
}

int32_t SNDLIB_ShutDownLNKNetwork(uint32_t network) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  auto it = L().networks.find(network);
  if (it == L().networks.end()) return kSoundLibNoSuchNetwork;
  it->second.initialised = false;
  return 0;
}

int32_t SNDLIB_DestroyLNKNetwork(uint32_t network) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  return L().networks.erase(network) ? 0 : kSoundLibNoSuchNetwork;
}

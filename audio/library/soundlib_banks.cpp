// Banks, waves, memory buffers and resources.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "arkpress/SQS.h"
#include "audio/library/soundlib.h"
#include "audio/library/soundlib_bank.h"
#include "audio/library/soundlib_internal.h"
#include "platform/sound/sound_device.h"
#include "platform/win/files.h"

namespace {

// Finds sounds in banks or plain files, decodes them and keeps the results. LoadLIBDirectory
// registers a bank under its path, and GetWave then looks in the wave cache, the list of bad waves
// and finally on disk through ReadResource. The stream calls start voices on decoded waves, while
// memory buffers hold a resource's raw bytes under a handle. The SNDLIB calls take the recursive
// library mutex first and the voice lock, where needed, after it; the helpers below them rely on
// their caller holding the mutex.
std::string Upper(const char* text, size_t max) {
  // The length is bounded by max, so a name that fills its whole array with no terminator is not
  // read past the end.
  std::string s(text, strnlen(text, max));
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Bytes of a file (paths in the game's form, resolved on disk), or false.
bool ReadFile(const std::string& path, uint64_t offset, uint64_t size, std::vector<uint8_t>* out) {
  std::FILE* f = WinOpenFile(path.c_str(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0;
  out->resize(static_cast<size_t>(size));
  // A size of 0 succeeds without a read; a short read counts as failure, though out has already
  // been resized, so callers must go by the result.
  ok = ok && (size == 0 || std::fread(out->data(), 1, out->size(), f) == out->size());
  std::fclose(f);
  return ok;
}

// Measures by seeking to the end; on failure *size is left as it was.
bool FileSize(const std::string& path, uint64_t* size) {
  std::FILE* f = WinOpenFile(path.c_str(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long end = ok ? std::ftell(f) : -1;
  std::fclose(f);
  if (end < 0) return false;
  *size = static_cast<uint64_t>(end);
  return true;
}

// Gives the WAV decoder the library's own allocator. The decoded samples end up in a Wave, whose
// destructor hands them to Release, so both must come from the same pair.
void* DecodeAlloc(size_t bytes, void*) { return soundlib::Allocate(bytes); }
void DecodeFree(void* block, void*) { soundlib::Release(block); }

}  // namespace

// All or nothing: a single member with a wrong type or size empties the list again, so a caller
// never sees part of a directory. Names are upper-cased here, which the lookups depend on.
int SoundLibReadBankDirectory(const uint8_t* data, size_t size, uint64_t fileSize,
                            std::vector<SoundLibBankMember>* members, const char** why) {
  members->clear();
  std::vector<arkpress::SQSEntity> entries;
  if (!arkpress::readGameDirectory(data, size, fileSize, entries)) {
    *why = "bad header or directory";
    return 0;
  }
  for (const arkpress::SQSEntity& e : entries) {
    // The type and the sizes must agree: a stored member has equal sizes, an imploded one must
    // also pass memberIsCompressed.
    const bool stored = e.compressionType == arkpress::kStored && e.storedSize == e.unpackedSize;
    const bool imploded = (e.compressionType == arkpress::kImplodeBinary ||
                           e.compressionType == arkpress::kImplodeAscii) &&
                          arkpress::memberIsCompressed(e);
    // The upper limit is 64 MiB of expanded bytes, the same as for plain files in ReadResource.
    if ((!stored && !imploded) || e.unpackedSize <= 0 || e.unpackedSize > (64 << 20)) {
      members->clear();
      *why = "a member's sizes or type are wrong";
      return 0;
    }
    members->push_back({Upper(e.name.c_str(), e.name.size()), static_cast<uint32_t>(e.offset),
                        static_cast<uint32_t>(e.storedSize), static_cast<uint32_t>(e.unpackedSize),
                        e.compressionType});
  }
  return 1;
}

int SoundLibMemberBytes(const SoundLibBankMember& member, const uint8_t* stored, std::vector<uint8_t>* out) {
  // Decided by the sizes rather than the type; equal sizes mean the bytes are copied as they are.
  if (member.storedSize == member.unpackedSize) {
    out->assign(stored, stored + member.storedSize);
    return 1;
  }
  return arkpress::expandMember(stored, member.storedSize, member.unpackedSize, *out) ? 1 : 0;
}

namespace soundlib {

namespace {

// The key must already be upper-cased, while the container must match the registered path exactly.
// The result points into the bank's own list, so it holds only until that bank is loaded again,
// sorted or forgotten.
const SoundLibBankMember* FindMember(const std::string& container, const std::string& key) {
  auto bank = L().banks.find(container);
  if (bank == L().banks.end()) return nullptr;
  const std::vector<SoundLibBankMember>& list = bank->second.members;
  // Binary search needs the order that SortLIBDirectory makes; before that the list is in file
  // order and the first match wins.
  if (bank->second.sorted) {
    auto m = std::lower_bound(list.begin(), list.end(), key,
                              [](const SoundLibBankMember& a, const std::string& k) { return a.name < k; });
    return m != list.end() && m->name == key ? &*m : nullptr;
  }
  for (const SoundLibBankMember& m : list)
    if (m.name == key) return &m;
  return nullptr;
}

}  // namespace

// The cache key: container "a.elb" with member "hit.wav" gives "a.elb|HIT.WAV", and a plain file
// ends in a bare "|". LoadLIBDirectory drops a bank's waves by the part up to the bar, so the two
// must keep the same form.
std::string WaveKey(const SoundLibResourceSpec* resource) {
  return std::string(resource->container, strnlen(resource->container, kSoundLibPathSize)) + "|" +
         Upper(resource->member, kSoundLibPathSize);
}

void ForgetBanks() { L().banks.clear(); }

// An empty member name means a plain file. Otherwise the result tells apart a bank that was never
// registered, a member it lacks, a file that cannot be read and bytes that do not expand.
int32_t ReadResource(const SoundLibResourceSpec* resource, std::vector<uint8_t>* bytes) {
  const std::string container(resource->container, strnlen(resource->container, kSoundLibPathSize));
  const std::string member = Upper(resource->member, kSoundLibPathSize);
  if (member.empty()) {
    uint64_t size = 0;
    if (container.empty() || !FileSize(container, &size)) return kSoundLibFileMissing;
    if (size > (64u << 20)) return kSoundLibWaveDamaged;
    return ReadFile(container, 0, size, bytes) ? 0 : kSoundLibFileMissing;
  }
  if (!L().banks.count(container)) return kSoundLibBankMissing;
  const SoundLibBankMember* m = FindMember(container, member);
  if (!m) return kSoundLibMemberMissing;
  std::vector<uint8_t> stored;
  if (!ReadFile(container, m->offset, m->storedSize, &stored)) return kSoundLibBankUnreadable;
  return SoundLibMemberBytes(*m, stored.data(), bytes) ? 0 : kSoundLibWaveDamaged;
}

int32_t GetWave(const SoundLibResourceSpec* resource, WavePtr* out) {
  if (!resource) return kSoundLibBadArgument;
  Library& lib = L();
  const std::string key = WaveKey(resource);
  auto it = lib.waves.find(key);
  if (it != lib.waves.end()) {
    *out = it->second;
    return 0;
  }
  // A wave that failed to decode is reported once, then refused quietly.
  if (lib.badWaves.count(key)) return kSoundLibKnownBad;
  std::vector<uint8_t> bytes;
  if (int32_t r = ReadResource(resource, &bytes)) {
    // Only damage is remembered. A missing file or bank may turn up later, so those are tried
    // again on the next call.
    if (r == kSoundLibWaveDamaged) lib.badWaves[key] = 1;
    return r;
  }
  SoundPcm pcm;
  const char* why = nullptr;
  // Decoding is given the mixer's rate, so the cached frames belong to the rate of the current
  // opening; SNDLIB_Close empties the cache.
  if (!SoundDecodeWav(bytes.data(), bytes.size(), lib.rate, DecodeAlloc, DecodeFree, nullptr, &pcm, &why)) {
    lib.badWaves[key] = 1;
    return kSoundLibWaveDamaged;
  }
  auto wave = std::make_shared<Wave>();
  // The wave takes over the decoder's block and releases it when the last shared pointer to it
  // goes.
  wave->samples = pcm.samples;
  wave->frames = pcm.frames;
  wave->channels = pcm.channels;
  lib.waves[key] = wave;
  *out = wave;
  return 0;
}

}  // namespace soundlib

using namespace soundlib;

int32_t SNDLIB_LoadLIBDirectory(const SoundLibResourceSpec* resource, int32_t, int32_t) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  Record("LoadLIBDirectory " + SpecText(resource));
  if (!resource) return kSoundLibBadArgument;
  if (int32_t r = Fail("LoadLIBDirectory", "LoadLIBDirectory " + SpecText(resource))) return r;
  const std::string path(resource->container, strnlen(resource->container, kSoundLibPathSize));
  uint64_t size = 0;
  if (path.empty() || !FileSize(path, &size)) return kSoundLibBankUnreadable;
  std::vector<uint8_t> head;
  // Read in two steps: the fixed header first, for the member count at byte 12, then the header
  // and directory together.
  if (size < 16 || !ReadFile(path, 0, 16, &head)) return kSoundLibBankDamaged;
  int32_t count = 0;
  std::memcpy(&count, head.data() + 12, 4);
  // A count of 100 needs 16 + 4800 = 4816 bytes. The sum is done in 64 bits, so a huge count
  // cannot wrap round and pass; the sign is tested before the cast.
  if (count <= 0 || 16 + 48ull * static_cast<uint64_t>(count) > size) return kSoundLibBankDamaged;
  if (!ReadFile(path, 0, 16 + 48ull * static_cast<uint64_t>(count), &head)) return kSoundLibBankUnreadable;
  std::vector<SoundLibBankMember> members;
  const char* why = nullptr;
  if (!SoundLibReadBankDirectory(head.data(), head.size(), size, &members, &why)) return kSoundLibBankDamaged;
  // Reached only after the whole directory has proved valid, so a failed reload leaves the earlier
  // one registered.
  Bank& bank = L().banks[path];
  bank.path = path;
  // The new list is in file order; a flag left over from an earlier sort would send FindMember
  // into a binary search that misses names.
  bank.sorted = false;
  bank.members = std::move(members);
  // Waves of an earlier load of this bank may be stale.
  for (auto it = L().waves.begin(); it != L().waves.end();)
    it = it->first.rfind(path + "|", 0) == 0 ? L().waves.erase(it) : std::next(it);
  return 0;
}

int32_t SNDLIB_SortLIBDirectory(const SoundLibResourceSpec* resource, int32_t) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  Record("SortLIBDirectory " + SpecText(resource));
  if (!resource) return kSoundLibBadArgument;
  if (int32_t r = Fail("SortLIBDirectory", "SortLIBDirectory " + SpecText(resource))) return r;
  const std::string path(resource->container, strnlen(resource->container, kSoundLibPathSize));
  auto bank = L().banks.find(path);
  if (bank == L().banks.end()) return kSoundLibBankMissing;
  std::vector<SoundLibBankMember>& list = bank->second.members;
  // The first entry of a name wins, as in the archives.
  std::stable_sort(list.begin(), list.end(),
                   [](const SoundLibBankMember& a, const SoundLibBankMember& b) { return a.name < b.name; });
  // The stable sort keeps equal names in file order and unique keeps the first, so a lookup finds
  // the same member before and after sorting.
  list.erase(std::unique(list.begin(), list.end(),
                         [](const SoundLibBankMember& a, const SoundLibBankMember& b) { return a.name == b.name; }),
             list.end());
  bank->second.sorted = true;
  return 0;
}

int32_t SNDLIB_LoadDOWave(const SoundLibResourceSpec* resource, int32_t, const int32_t*) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  Record("LoadDOWave " + SpecText(resource));
  if (!L().open) return kSoundLibNotOpen;
  if (int32_t r = Fail("LoadDOWave", "LoadDOWave " + SpecText(resource))) return r;
  // The local pointer is dropped on return; the call's effect is the entry left in the cache,
  // which later starts find at once.
  WavePtr wave;
  return GetWave(resource, &wave);
}

int32_t SNDLIB_OpenDOStream(const SoundLibResourceSpec* resource, SoundLibVoiceParams* params, SoundLibStreamInfo* info) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  Record("OpenDOStream " + SpecText(resource));
  if (!L().open) return kSoundLibNotOpen;
  WavePtr wave;
  if (int32_t r = GetWave(resource, &wave)) return r;
  // Taken only after the wave is read and decoded, so file work never runs under the voice lock.
  std::lock_guard<std::mutex> g(L().voiceLock);
  SoundLibVoiceParams local{};
  // Without params a zeroed block stands in, which means no looping, and still receives the handle
  // that info reports.
  SoundLibVoiceParams* p = params ? params : &local;
  if (int32_t r = StartWave(wave, p, nullptr, p->loopList == 1, true)) return r;
  if (info) *info = {p->voice, 0, wave->frames, L().rate, wave->channels};
  return 0;
}

int32_t SNDLIB_OpenDOMultiStream(const SoundLibMultiStreamList* list, SoundLibVoiceParams* params,
                                 SoundLibStreamInfo* info) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  Record("OpenDOMultiStream");
  if (!L().open) return kSoundLibNotOpen;
  if (!list || list->count <= 0 || list->count > kSoundLibMultiStreamMax) return kSoundLibBadArgument;
  // The samples one after the other, each after its pause; a missing sample
  // leaves only its pause.
  std::vector<WavePtr> parts(list->count);
  int64_t frames = 0;
  for (int i = 0; i < list->count; ++i) {
    // Negative pauses count as 0. At a rate of 44100, 500 ms give 22050 frames. The filling loop
    // must use the same formula, or it would write past the block sized from this sum.
    frames += static_cast<int64_t>(std::max(0, list->entries[i].pauseMs)) * L().rate / 1000;
    if (GetWave(&list->entries[i].resource, &parts[i]) == 0) frames += parts[i]->frames;
  }
  // A list with no readable sample and no pause adds up to 0 and stops here, as does one that is
  // too long.
  if (frames <= 0 || frames > kSoundMaxFrames) return kSoundLibMemberMissing;
  // The joined wave is not entered in the cache; each call builds its own.
  auto wave = std::make_shared<Wave>();
  wave->channels = 1;
  wave->frames = static_cast<int32_t>(frames);
  wave->samples = static_cast<int16_t*>(Allocate(sizeof(int16_t) * static_cast<size_t>(frames)));
  if (!wave->samples) return kSoundLibBadArgument;
  int64_t at = 0;
  for (int i = 0; i < list->count; ++i) {
    const int64_t pause = static_cast<int64_t>(std::max(0, list->entries[i].pauseMs)) * L().rate / 1000;
    std::fill(wave->samples + at, wave->samples + at + pause, 0);
    at += pause;
    // A sample that failed to load left its pointer null in the first pass, where it added no
    // frames either.
    if (!parts[i]) continue;
    const Wave& w = *parts[i];
    // Stereo is averaged to mono. The sum is done in int, so 30000 and 20000 give 25000 without
    // overflow.
    for (int32_t f = 0; f < w.frames; ++f)
      wave->samples[at + f] = w.channels == 1 ? w.samples[f]
                                              : static_cast<int16_t>((w.samples[2 * f] + w.samples[2 * f + 1]) / 2);
    at += w.frames;
  }
  std::lock_guard<std::mutex> g(L().voiceLock);
  SoundLibVoiceParams local{};
  SoundLibVoiceParams* p = params ? params : &local;
  if (int32_t r = StartWave(wave, p, nullptr, false, true)) return r;
  if (info) *info = {p->voice, 0, wave->frames, L().rate, 1};
  return 0;
}

int32_t SNDLIB_AllocMEMBuffer(const SoundLibResourceSpec* resource, int32_t, int32_t size, int32_t, uint32_t* handle) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  if (!handle || size < 0) return kSoundLibBadArgument;
  if (!L().open) return kSoundLibNotOpen;
  MemBuffer b;
  // Size 0 still gets one byte, so that a null pointer can only mean a failed allocation.
  b.data = Allocate(size > 0 ? static_cast<size_t>(size) : 1);
  if (!b.data) return kSoundLibBadArgument;
  std::memset(b.data, 0, size > 0 ? static_cast<size_t>(size) : 1);
  b.size = size;
  // Lets GetMEMHandle find the buffer by resource. A buffer made without one cannot be matched,
  // since a real key contains at least the "|".
  if (resource) b.key = WaveKey(resource);
  *handle = L().nextBuffer++;
  L().buffers[*handle] = b;
  return 0;
}

// Hands out the buffer's own address and keeps no count of locks. The pointer stays good until the
// buffer is freed or the library closes, whether or not it is unlocked.
int32_t SNDLIB_LockMEMBuffer(int32_t, uint32_t handle, int32_t, void** pointer) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  auto it = L().buffers.find(handle);
  if (it == L().buffers.end() || !pointer) return kSoundLibNoSuchBuffer;
  *pointer = it->second.data;
  return 0;
}

int32_t SNDLIB_UnlockMEMBuffer(int32_t, uint32_t handle, int32_t) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  return L().buffers.count(handle) ? 0 : kSoundLibNoSuchBuffer;
}

int32_t SNDLIB_FreeMEMBuffer(int32_t, uint32_t handle) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  auto it = L().buffers.find(handle);
  if (it == L().buffers.end()) return kSoundLibNoSuchBuffer;
  Release(it->second.data);
  L().buffers.erase(it);
  return 0;
}

int32_t SNDLIB_GetMEMHandle(const SoundLibResourceSpec* resource, uint32_t* handle) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  if (!resource || !handle) return kSoundLibBadArgument;
  const std::string key = WaveKey(resource);
  for (const auto& [h, b] : L().buffers)
    if (b.key == key) {
      *handle = h;
      return 0;
    }
  return kSoundLibNoSuchBuffer;
}

int32_t SNDLIB_LoadResource(const SoundLibResourceSpec* resource, int32_t, int32_t, uint32_t* handle) {
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  if (!resource || !handle) return kSoundLibBadArgument;
  if (!L().open) return kSoundLibNotOpen;
  // A resource already in memory returns its existing handle. Uses are not counted, so one
  // FreeMEMBuffer ends it for each holder of that handle.
  if (SNDLIB_GetMEMHandle(resource, handle) == 0) return 0;
  std::vector<uint8_t> bytes;
  // Read before the buffer is made, so a failed read leaves no handle behind. The bytes are the
  // file's own, not decoded.
  if (int32_t r = ReadResource(resource, &bytes)) return r;
  if (int32_t r = SNDLIB_AllocMEMBuffer(resource, 3, static_cast<int32_t>(bytes.size()), 0, handle)) return r;
  if (!bytes.empty()) std::memcpy(L().buffers[*handle].data, bytes.data(), bytes.size());
  return 0;
}

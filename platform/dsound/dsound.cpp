// Sound-device stand-in on SDL2 audio. Each buffer is a byte ring guarded
// by a mutex; its SDL device (16-bit stereo or mono at the buffer's rate,
// SDL converting to what the driver wants) pulls from the play cursor.
#include "platform/dsound/dsound.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace ds {

namespace {
// Plays sound from byte rings that the caller fills while SDL empties them. Device::Create starts
// SDL audio and CreateSoundBuffer opens one SDL device per buffer; after Play, SDL's audio thread
// calls Consume through SdlPull, which copies from the play cursor and then hands the bytes to the
// tap. A buffer's mutex guards its cursor and flags, and TapMutex guards the tap. With manual
// output no SDL device is opened, so the cursor moves only when something else calls Consume.
std::atomic<bool> ManualOutput{false};
std::atomic<bool> FailCreate{false};
std::mutex TapMutex;
OutputTap Tap = nullptr;
void* TapUser = nullptr;
}  // namespace

void SetManualOutput(bool manual) { ManualOutput = manual; }
void SetFailCreate(bool fail) { FailCreate = fail; }
// Function and user pointer change under one lock, so Consume cannot pair a new tap with an old
// user pointer. Consume holds the same lock while the tap runs, so a tap must not call this.
void SetOutputTap(OutputTap tap, void* user) {
  std::lock_guard<std::mutex> lock(TapMutex);
  Tap = tap;
  TapUser = user;
}

struct Buffer::State {
  std::mutex mutex;
  std::vector<uint8_t> ring;
  BufferDesc desc{};
  uint32_t play = 0;
  bool playing = false;
  bool loop = false;
  bool lost = false;
  bool locked = false;
  int32_t frequency = 0;
  SDL_AudioDeviceID sdl = 0;
};

namespace {
void SdlPull(void* user, Uint8* stream, int len) {
  static_cast<Buffer*>(user)->Consume(stream, size_t(len));
}
}  // namespace

Buffer::~Buffer() { delete s_; }

Result Buffer::GetCaps(uint32_t* bytes) const {
  if (!bytes) return ResultInvalid;
  *bytes = uint32_t(s_->ring.size());
  return ResultOk;
}

Result Buffer::SetFrequency(int32_t rate) {
  if (rate < 100 || rate > 200000) return ResultInvalid;
  std::lock_guard<std::mutex> lock(s_->mutex);
  s_->frequency = rate;
  return ResultOk;
}

Result Buffer::Play(bool loop) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  if (s_->lost) return ResultBufferLost;
  s_->playing = true;
  s_->loop = loop;
  if (s_->sdl) SDL_PauseAudioDevice(s_->sdl, 0);
  return ResultOk;
}

// The SDL device keeps running and gets silence from Consume. The cursor stays where it is, so a
// later Play goes on from there.
Result Buffer::Stop() {
  std::lock_guard<std::mutex> lock(s_->mutex);
  s_->playing = false;
  return ResultOk;
}

Result Buffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
  std::lock_guard<std::mutex> lock(s_->mutex);
  if (play) *play = s_->play;
  // The device reads a little ahead of the cursor; 16 bytes is what a
  // writer must keep clear of.
  if (write) *write = uint32_t((s_->play + 16) % s_->ring.size());
  return ResultOk;
}

Result Buffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                    uint32_t* secondBytes) {
  if (!first || !firstBytes) return ResultInvalid;
  std::lock_guard<std::mutex> lock(s_->mutex);
  if (s_->lost) return ResultBufferLost;
  const uint32_t size = uint32_t(s_->ring.size());
  if (offset >= size || bytes > size || s_->locked) return ResultInvalid;
  // A range past the end is split in two: 32 bytes at offset 48 of a 64-byte ring give 16 at the
  // offset and 16 at the ring's start.
  const uint32_t head = std::min(bytes, size - offset);
  *first = s_->ring.data() + offset;
  *firstBytes = head;
  if (second) *second = head < bytes ? s_->ring.data() : nullptr;
  if (secondBytes) *secondBytes = bytes - head;
  if (head < bytes && !second) return ResultInvalid;
  s_->locked = true;
  return ResultOk;
}

Result Buffer::Unlock(void*, uint32_t, void*, uint32_t) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  if (!s_->locked) return ResultInvalid;
  s_->locked = false;
  return ResultOk;
}

Result Buffer::Restore() {
  std::lock_guard<std::mutex> lock(s_->mutex);
  s_->lost = false;
  return ResultOk;
}

void Buffer::MarkLost() {
  std::lock_guard<std::mutex> lock(s_->mutex);
  s_->lost = true;
}

bool Buffer::Playing() const {
  std::lock_guard<std::mutex> lock(s_->mutex);
  return s_->playing;
}

void Buffer::Consume(uint8_t* out, size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(s_->mutex);
    const size_t size = s_->ring.size();
    if (!s_->playing || s_->lost) {
      std::memset(out, 0, bytes);
    } else {
      size_t done = 0;
      // Example with a 64-byte ring, cursor 48 and 32 bytes wanted: 16 are copied and the cursor
      // wraps to 0. A looping buffer copies 16 more from the start; otherwise it stops and the
      // last 16 bytes are silence.
      while (done < bytes) {
        const size_t n = std::min(bytes - done, size - s_->play);
        std::memcpy(out + done, s_->ring.data() + s_->play, n);
        done += n;
        s_->play = uint32_t((s_->play + n) % size);
        if (s_->play == 0 && !s_->loop) {
          s_->playing = false;
          std::memset(out + done, 0, bytes - done);
          break;
        }
      }
    }
  }
  // The buffer's mutex is already released here, so a tap can call methods such as Stop without
  // locking itself out. The tap also gets the silence of a stopped buffer.
  std::lock_guard<std::mutex> lock(TapMutex);
  if (Tap) Tap(out, bytes, TapUser);
}

void Buffer::Release() {
  if (s_->sdl) SDL_CloseAudioDevice(s_->sdl);  // waits for the callback to end
  delete this;
}

Result Device::Create(Device** out) {
  if (!out) return ResultInvalid;
  *out = nullptr;
  if (FailCreate) return ResultNoDevice;
  auto* device = new Device;
  if (!ManualOutput) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      delete device;
      return ResultNoDevice;
    }
    device->sdl_ = true;
  }
  *out = device;
  return ResultOk;
}

Result Device::SetCooperativeLevel(void*, uint32_t level) {
  return level == CooperativeNormal || level == CooperativePriority ? ResultOk : ResultInvalid;
}

Result Device::CreateSoundBuffer(const BufferDesc& desc, Buffer** out) {
  if (!out) return ResultInvalid;
  *out = nullptr;
  const WaveFormat& f = desc.format;
  // Whole frames only: 16-bit stereo needs a blockAlign of 4 and a ring size divisible by 4, so
  // the wrap falls between frames. The 64-byte minimum also rules out an empty ring, which
  // Consume's loop relies on.
  if (f.bitsPerSample != 16 || (f.channels != 1 && f.channels != 2) || f.blockAlign != 2 * f.channels ||
      f.sampleRate < 100 || f.sampleRate > 200000 || desc.bytes < 64 || desc.bytes > (1u << 24) ||
      desc.bytes % uint32_t(f.blockAlign) != 0)
    return ResultInvalid;
  auto* buffer = new Buffer;
  buffer->s_ = new Buffer::State;
  buffer->s_->ring.assign(desc.bytes, 0);
  buffer->s_->desc = desc;
  buffer->s_->frequency = f.sampleRate;
  if (sdl_) {
    SDL_AudioSpec want{}, have{};
    want.freq = f.sampleRate;
    want.format = AUDIO_S16LSB;
    want.channels = Uint8(f.channels);
    want.samples = 512;
    want.callback = SdlPull;
    want.userdata = buffer;
    // Allowing no changes makes SDL convert to the hardware's format itself. The device opens
    // paused, so no callback comes before Play.
    buffer->s_->sdl = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!buffer->s_->sdl) {
      delete buffer;
      return ResultGeneric;
    }
  }
  *out = buffer;
  return ResultOk;
}

void Device::Release() {
  // sdl_ is set only where Create started the audio subsystem, so starts and quits stay paired.
  if (sdl_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  delete this;
}

}  // namespace ds

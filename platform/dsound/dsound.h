// Sound-device stand-in for movie sound: a device and looping secondary
// buffers of 16-bit PCM with a play cursor, Lock/Unlock of one or two
// regions, lost buffers and Restore.
//
// A buffer is a ring of bytes. Whatever consumes it (an SDL audio device at
// the buffer's rate, or the test through Consume) reads from the play cursor
// and moves it on; a buffer that is not playing yields silence and keeps its
// cursor. A device opened "manual" (SetManualOutput) opens no SDL device:
// only Consume moves the cursor, so tests decide how much has played.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ds {

enum Result {
  ResultOk = 0,
  ResultGeneric = 1,
  ResultBufferLost = 2,
  ResultInvalid = 3,
  ResultNoDevice = 4,
};

// Buffer capabilities (kept, reported back; the position is always exact).
enum : uint32_t {
  BufferGetCurrentPosition2 = 0x10000,
  BufferControlVolume = 0x80,
  BufferControlPan = 0x40,
  BufferControlFrequency = 0x20,
};

enum : uint32_t { CooperativeNormal = 1, CooperativePriority = 2 };

struct WaveFormat {
  int32_t channels;
  int32_t sampleRate;
  int32_t bitsPerSample;
  int32_t blockAlign;
  int32_t bytesPerSecond;
};

struct BufferDesc {
  uint32_t caps;
  uint32_t bytes;
  WaveFormat format;
};

class Device;

class Buffer {
 public:
  Result GetCaps(uint32_t* bytes) const;
  Result SetFrequency(int32_t rate);
  Result Play(bool loop);
  Result Stop();
  // Byte offsets of the play cursor and of the first byte safe to write.
  Result GetCurrentPosition(uint32_t* play, uint32_t* write) const;
  // Hands out `bytes` from `offset` on as one or two regions (the second
  // when the span wraps past the end); ResultBufferLost while lost.
  Result Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
              uint32_t* secondBytes);
  Result Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes);
  Result Restore();
  void Release();

  // Reads `bytes` of output from the play cursor on (silence while not
  // playing), as the sound device does; also the manual output of tests.
  void Consume(uint8_t* out, size_t bytes);
  // Tests: the buffer reports itself lost until restored.
  void MarkLost();
  bool Playing() const;

 private:
  friend class Device;
  Buffer() = default;
  ~Buffer();
  struct State;
  State* s_ = nullptr;
};

class Device {
 public:
  // Opens the sound system (no SDL device yet: each buffer opens its own).
  // ResultNoDevice when there is no audio driver at all.
  static Result Create(Device** out);
  Result SetCooperativeLevel(void* window, uint32_t level);
  Result CreateSoundBuffer(const BufferDesc& desc, Buffer** out);
  void Release();

 private:
  Device() = default;
  ~Device() = default;
  bool sdl_ = false;
};

// Tests: devices created while set open no SDL device; their buffers move
// only through Consume.
void SetManualOutput(bool manual);
// Tests: every byte a buffer yields through Consume (by the SDL device or by
// hand) is handed to the tap as well (null removes it).
using OutputTap = void (*)(const uint8_t* data, size_t bytes, void* user);
void SetOutputTap(OutputTap tap, void* user);
// Tests: Device::Create fails while set.
void SetFailCreate(bool fail);

}  // namespace ds

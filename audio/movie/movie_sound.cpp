// Movie sound output: the looping sound buffer and the one movie audio
// thread, which every 15 ms copies decoded chunks from the audio slots into
// the buffer as its play cursor frees room, and reports the movie clock.
// Without a device the thread moves a simulated cursor 882 bytes a poll.
#include <cstring>
#include <thread>

#include "audio/movie/movie_player.h"

int MovieSoundOpen(MoviePlayer* p) {
  MovieParams* params = p->params;
  if (!(params->flags & MovieSoundDevice)) return 0;
  if (!params->directSound) {
    ds::Device* device = nullptr;
    if (ds::Device::Create(&device) == ds::ResultOk) {
      if (device->SetCooperativeLevel(params->window, ds::CooperativePriority) != ds::ResultOk) {
        device->Release();
        device = nullptr;
      } else {
        p->ownsDirectSound = 1;
      }
    }
    params->directSound = device;
  }
  if (!params->directSound) {
    params->primarySoundBuffer = nullptr;
    return 0;
  }
  uint32_t bytes = 0;
  if ((params->flags & MovieBufferLikePrimary) && params->primarySoundBuffer &&
      params->primarySoundBuffer->GetCaps(&bytes) == ds::ResultOk && bytes >= 64)
    p->wantedBufferBytes = int32_t(bytes & ~3u);
  else
    p->wantedBufferBytes = 32768;
  return 0;
}

int MovieSoundStartBuffer(MoviePlayer* p) {
  MovieParams* params = p->params;
  if (params->directSound) {
    ds::BufferDesc desc{};
    desc.caps = ds::BufferGetCurrentPosition2 | ds::BufferControlVolume | ds::BufferControlPan |
                ds::BufferControlFrequency;
    desc.bytes = uint32_t(p->wantedBufferBytes);
    desc.format = {2, p->audio.sampleRate, 16, 4, p->audio.sampleRate * 4};
    ds::Buffer* buffer = nullptr;
    if (params->directSound->CreateSoundBuffer(desc, &buffer) == ds::ResultOk) {
      uint32_t bytes = 0;
      if (buffer->SetFrequency(p->audio.sampleRate) == ds::ResultOk && buffer->GetCaps(&bytes) == ds::ResultOk &&
          buffer->Play(true) == ds::ResultOk) {
        params->soundBuffer = buffer;
        p->soundBufferBytes = int32_t(bytes);
        p->noSoundDevice = 0;
        p->writeCursor = 0;
        std::atomic_ref<int32_t>(p->soundPlaying).store(1);
        return 0;
      }
      buffer->Release();
    }
  }
  params->soundBuffer = nullptr;
  p->simulatedPosition = 0;
  p->soundBufferBytes = 32768;
  p->noSoundDevice = 1;
  p->writeCursor = 0;
  std::atomic_ref<int32_t>(p->soundPlaying).store(1);
  return 0;
}

int MovieSoundReleaseBuffer(MoviePlayer* p) {
  if (p->params->soundBuffer) {
    p->params->soundBuffer->Release();
    p->params->soundBuffer = nullptr;
  }
  return 0;
}

int MovieSoundClose(MoviePlayer* p) {
  if ((p->params->flags & MovieSoundDevice) && p->ownsDirectSound && p->params->directSound) {
    p->params->directSound->Release();
    p->params->directSound = nullptr;
    p->ownsDirectSound = 0;
  }
  return 0;
}

namespace {
void WriteToBuffer(ds::Buffer* buffer, uint32_t at, const uint8_t* data, uint32_t bytes) {
  void *first = nullptr, *second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  ds::Result r = buffer->Lock(at, bytes, &first, &firstBytes, &second, &secondBytes);
  while (r == ds::ResultBufferLost) {
    buffer->Restore();
    r = buffer->Lock(at, bytes, &first, &firstBytes, &second, &secondBytes);
  }
  if (r != ds::ResultOk) return;  // dropped; the cursor still moves on
  if (data) {
    std::memcpy(first, data, firstBytes);
    if (second) std::memcpy(second, data + firstBytes, secondBytes);
  } else {
    std::memset(first, 0, firstBytes);
    if (second) std::memset(second, 0, secondBytes);
  }
  buffer->Unlock(first, firstBytes, second, secondBytes);
}
}  // namespace

void MovieAudioPoll(MoviePlayer* p) {
  if (!std::atomic_ref<int32_t>(p->soundPlaying).load()) return;
  ds::Buffer* buffer = p->params->soundBuffer;
  const int32_t size = p->soundBufferBytes;
  int32_t position;
  if (p->noSoundDevice || !buffer) {
    p->simulatedPosition += 882;
    if (p->simulatedPosition >= size) p->simulatedPosition -= size;
    position = p->simulatedPosition;
  } else {
    uint32_t play = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    position = int32_t(play);
  }
  int32_t free = position - p->writeCursor;
  if (p->writeCursor > position) free += size;
  MovieAudioSlot& slot = p->audioSlots[p->audioReadIndex.load() % MovieSlotCount];
  if (p->audioQueued.load() > 0) {
    uint8_t* data = std::atomic_ref<uint8_t*>(slot.data).load();
    if (!data) return;
    // A chunk waits until the buffer has room for all of it; one larger
    // than the whole buffer would wait for ever, so it goes in pieces.
    int32_t bytes = slot.bytes - p->slotWritten;
    if (slot.bytes > size - 4) {
      bytes = free < bytes ? free & ~3 : bytes;
      if (bytes <= 0) return;
    } else if (free < bytes) {
      return;
    }
    if (buffer && !p->noSoundDevice)
      WriteToBuffer(buffer, uint32_t(p->writeCursor), data + p->slotWritten, uint32_t(bytes));
    p->writeCursor = (p->writeCursor + bytes) % size;
    p->slotWritten += bytes;
    if (p->slotWritten < slot.bytes) return;
    p->slotWritten = 0;
    ++p->audioReadIndex;
    p->audioClock.exchange(slot.timestamp);
    std::atomic_ref<uint8_t*>(slot.data).store(nullptr);
    --p->audioQueued;
  } else {
    if (free <= 0) return;
    if (buffer && !p->noSoundDevice) WriteToBuffer(buffer, uint32_t(p->writeCursor), nullptr, uint32_t(free));
    p->writeCursor = (p->writeCursor + free) % size;
    ++p->audioClock;
  }
}

namespace {
void MovieAudioThread(MoviePlayer* p) {
  MovieSleep(15);
  // The stopper stores 0; leaving, the thread stores 1 back, so the stopper
  // knows its last pass is over.
  while (p->threadRun.exchange(1) != 0) {
    MovieAudioPoll(p);
    MovieSleep(15);
  }
}
}  // namespace

int MovieAudioStart(MoviePlayer* p) {
  p->threadRun.exchange(1);
  try {
    p->thread = new std::thread(MovieAudioThread, p);
  } catch (...) {
    p->thread = nullptr;
    return 1;
  }
  return 0;
}

int MovieAudioStop(MoviePlayer* p) {
  if (!p->thread) return 1;
  // The thread, seeing 0, stores 1 back as it leaves its loop; joining it
  // waits for that last pass and releases the thread.
  p->threadRun.exchange(0);
  auto* thread = static_cast<std::thread*>(p->thread);
  thread->join();
  delete thread;
  p->thread = nullptr;
  return 0;
}

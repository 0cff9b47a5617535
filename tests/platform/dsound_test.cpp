// The movie sound device on SDL audio (the dummy driver here): a looping
// buffer plays what was written at its cursor, in order, round the ring;
// locks hand out one or two regions; a lost buffer refuses locks until
// restored.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dsound/dsound.h"

namespace {

struct Capture {
  std::mutex mutex;
  std::vector<uint8_t> bytes;
  static void Tap(const uint8_t* data, size_t n, void* user) {
    auto* c = static_cast<Capture*>(user);
    std::lock_guard<std::mutex> lock(c->mutex);
    c->bytes.insert(c->bytes.end(), data, data + n);
  }
  size_t Size() {
    std::lock_guard<std::mutex> lock(mutex);
    return bytes.size();
  }
};

const ds::BufferDesc Stereo(uint32_t bytes) { return {ds::BufferControlFrequency, bytes, {2, 22050, 16, 4, 88200}}; }

TEST(SoundDevice, ABufferPlaysItsRingThroughTheAudioDriver) {
  ds::Device* device = nullptr;
  ASSERT_EQ(ds::Device::Create(&device), ds::ResultOk);
  ASSERT_EQ(device->SetCooperativeLevel(nullptr, ds::CooperativePriority), ds::ResultOk);
  ds::Buffer* buffer = nullptr;
  ASSERT_EQ(device->CreateSoundBuffer(Stereo(8192), &buffer), ds::ResultOk);
  void *a = nullptr, *b = nullptr;
  uint32_t na = 0, nb = 0;
  ASSERT_EQ(buffer->Lock(0, 8192, &a, &na, &b, &nb), ds::ResultOk);
  for (uint32_t i = 0; i < na; ++i) static_cast<uint8_t*>(a)[i] = uint8_t(i * 7 + 1);
  buffer->Unlock(a, na, b, nb);
  Capture capture;
  ds::SetOutputTap(Capture::Tap, &capture);
  ASSERT_EQ(buffer->Play(true), ds::ResultOk);
  // Wait for the driver to pull more than one round of the ring.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (capture.Size() < 3 * 8192 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ds::SetOutputTap(nullptr, nullptr);
  buffer->Release();
  device->Release();
  ASSERT_GE(capture.bytes.size(), 3u * 8192);
  for (size_t i = 0; i < 3 * 8192; ++i) ASSERT_EQ(capture.bytes[i], uint8_t((i % 8192) * 7 + 1)) << i;
}

TEST(SoundDevice, LocksWrapAndLostBuffersWaitForRestore) {
  ds::SetManualOutput(true);
  ds::Device* device = nullptr;
  ASSERT_EQ(ds::Device::Create(&device), ds::ResultOk);
  ds::Buffer* buffer = nullptr;
  ASSERT_EQ(device->CreateSoundBuffer(Stereo(4096), &buffer), ds::ResultOk);
  void *a = nullptr, *b = nullptr;
  uint32_t na = 0, nb = 0;
  ASSERT_EQ(buffer->Lock(4000, 200, &a, &na, &b, &nb), ds::ResultOk);
  EXPECT_EQ(na, 96u);
  EXPECT_EQ(nb, 104u);
  buffer->Unlock(a, na, b, nb);
  // Not playing: silence, and the cursor stays.
  std::vector<uint8_t> out(100, 9);
  buffer->Consume(out.data(), out.size());
  EXPECT_EQ(out[0], 0);
  uint32_t play = 1;
  buffer->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 0u);
  buffer->Play(true);
  buffer->Consume(out.data(), out.size());
  buffer->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 100u);
  buffer->MarkLost();
  EXPECT_EQ(buffer->Lock(0, 16, &a, &na, &b, &nb), ds::ResultBufferLost);
  EXPECT_EQ(buffer->Restore(), ds::ResultOk);
  EXPECT_EQ(buffer->Lock(0, 16, &a, &na, &b, &nb), ds::ResultOk);
  buffer->Unlock(a, na, b, nb);
  // Formats other than 16-bit PCM are refused.
  ds::Buffer* other = nullptr;
  EXPECT_EQ(device->CreateSoundBuffer({0, 4096, {2, 22050, 8, 2, 44100}}, &other), ds::ResultInvalid);
  buffer->Release();
  device->Release();
  ds::SetManualOutput(false);
  ds::SetFailCreate(true);
  EXPECT_EQ(ds::Device::Create(&device), ds::ResultNoDevice);
  ds::SetFailCreate(false);
}

}  // namespace

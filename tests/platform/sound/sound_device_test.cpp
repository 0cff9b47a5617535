// The sound device and the WAV decoder over SDL: decoding with rate and
// layout conversion, damaged files refused, and a device that plays what
// the fill function gives (captured by SDL's disk driver).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "audio/library/soundlib_bank.h"
#include "platform/sound/sound_device.h"
#include "tests/support/temp_path.h"

namespace {

// The helpers build WAV files in memory, well-formed or damaged at a chosen field, and
// SoundDecodeWav turns them into 16-bit samples at 44100 Hz, taking its memory through Alloc and
// Free. After a success the test owns pcm.samples and releases it with std::free, the partner of
// Alloc's malloc; after a refusal there is a reason and no buffer. The device test runs the other
// way: Ramp supplies numbered frames, SDL writes them to a file, and the test polls that file
// until enough have arrived to check the numbering.
void* Alloc(size_t n, void*) { return std::malloc(n); }
void Free(void* p, void*) { std::free(p); }

// A WAV header for `dataBytes` of samples of the given layout.
std::vector<uint8_t> Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes,
                         size_t actualBytes) {
  // Encoding no samples gives a bare 44-byte header, whose fields are then overwritten at their
  // fixed offsets. dataBytes is only what the header claims, while actualBytes is what follows it.
  std::vector<uint8_t> w = SoundLibEncodeWav({}, 22050);
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(w.data() + at, &v, 2); };
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(w.data() + at, &v, 4); };
  put16(20, format);
  put16(22, channels);
  put32(24, rate);
  // Multiplied before dividing, so that sizes that aren't whole bytes keep their fraction until
  // the end: 22050 * 1 * 12 / 8 = 33075.
  put32(28, rate * channels * bits / 8);
  put16(32, static_cast<uint16_t>(channels * bits / 8));
  put16(34, bits);
  put32(40, dataBytes);
  put32(4, static_cast<uint32_t>(36 + actualBytes));
  // With 0x10 in every added byte, a 16-bit sample reads 0x1010.
  w.resize(44 + actualBytes, 0x10);
  return w;
}

}  // namespace

TEST(SoundDecode, MonoStaysMonoStereoStaysStereoAtTheCallersRate) {
  // One second of a constant level, so doubling the rate must give 44100 frames that still lie
  // near 1000.
  std::vector<int16_t> mono(22050, 1000);
  std::vector<uint8_t> wav = SoundLibEncodeWav(mono, 22050);
  SoundPcm pcm;
  const char* why = nullptr;
  ASSERT_EQ(SoundDecodeWav(wav.data(), wav.size(), 44100, Alloc, Free, nullptr, &pcm, &why), 1) << why;
  EXPECT_EQ(pcm.channels, 1);
  EXPECT_EQ(pcm.frames, 44100);
  EXPECT_NEAR(pcm.samples[pcm.frames / 2], 1000, 2);
  EXPECT_NEAR(pcm.samples[pcm.frames - 20], 1000, 2);  // the tail is kept
  std::free(pcm.samples);

  // A stereo frame takes 4 bytes, so 4000 bytes are 1000 frames. The rate is already the caller's,
  // so the first sample must come through exactly.
  std::vector<uint8_t> stereo = Wav(1, 2, 44100, 16, 4 * 1000, 4 * 1000);
  ASSERT_EQ(SoundDecodeWav(stereo.data(), stereo.size(), 44100, Alloc, Free, nullptr, &pcm, &why), 1) << why;
  EXPECT_EQ(pcm.channels, 2);
  EXPECT_EQ(pcm.frames, 1000);
  EXPECT_EQ(pcm.samples[0], 0x1010);
  std::free(pcm.samples);

  // One byte a frame: 500 frames at 11025 Hz become 2000 at four times the rate.
  std::vector<uint8_t> eightBit = Wav(1, 1, 11025, 8, 500, 500);
  ASSERT_EQ(SoundDecodeWav(eightBit.data(), eightBit.size(), 44100, Alloc, Free, nullptr, &pcm, &why), 1) << why;
  EXPECT_EQ(pcm.frames, 2000);
  std::free(pcm.samples);
}

TEST(SoundDecode, FilesThatAreNotPlayableWavesAreRefusedWithAReason) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> notRiff = Wav(1, 1, 22050, 16, 100, 100);
  std::memcpy(notRiff.data(), "RIFX", 4);
  const Case cases[] = {
      {"empty", {}},
      {"not RIFF", notRiff},
      {"no channels", Wav(1, 0, 22050, 16, 100, 100)},
      {"an unknown encoding", Wav(0x55, 1, 22050, 16, 100, 100)},
      {"a sample size of 12 bits", Wav(1, 1, 22050, 12, 100, 100)},
      {"a rate of 0", Wav(1, 1, 0, 16, 100, 100)},
      {"no samples", Wav(1, 1, 22050, 16, 0, 0)},
      {"a header cut short", std::vector<uint8_t>(notRiff.begin(), notRiff.begin() + 30)},
  };
  for (const Case& c : cases) {
    SoundPcm pcm;
    const char* why = nullptr;
    EXPECT_EQ(SoundDecodeWav(c.bytes.data(), c.bytes.size(), 44100, Alloc, Free, nullptr, &pcm, &why), 0) << c.what;
    EXPECT_NE(why, nullptr) << c.what;
    // Nothing is freed in this loop, as a refusal must leave no buffer with the caller.
    EXPECT_EQ(pcm.samples, nullptr) << c.what;
  }
}

namespace {

// A RIFF file of the given chunks, each written with `length` as its length
// field and `body` as its bytes (the two differ for damaged files).
struct Chunk {
  // Must hold at least four characters, since Riff copies exactly four; hence the trailing space
  // in "fmt ".
  const char* id;
  uint32_t length;
  std::vector<uint8_t> body;
};
// Writes the chunks in the order given and adds no padding, so a chunk of odd length must carry
// its pad byte in its body. The length in the RIFF header comes from the bytes really written, so
// a false chunk length doesn't disturb it.
std::vector<uint8_t> Riff(const std::vector<Chunk>& chunks) {
  std::vector<uint8_t> w = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  for (const Chunk& c : chunks) {
    w.insert(w.end(), c.id, c.id + 4);
    put32(c.length);
    w.insert(w.end(), c.body.begin(), c.body.end());
  }
  // The RIFF length leaves out its own tag and length field, 8 bytes: Fmt with Data(4) makes 12 +
  // 24 + 12 = 48 bytes and a length of 40.
  const uint32_t riff = static_cast<uint32_t>(w.size() - 8);
  std::memcpy(w.data() + 4, &riff, 4);
  return w;
}
Chunk Fmt(uint32_t rate, uint16_t channels = 1) {
  std::vector<uint8_t> b(16);
  const uint16_t pcm = 1, bits = 16, align = static_cast<uint16_t>(2 * channels);
  const uint32_t byteRate = rate * align;
  std::memcpy(&b[0], &pcm, 2);
  std::memcpy(&b[2], &channels, 2);
  std::memcpy(&b[4], &rate, 4);
  std::memcpy(&b[8], &byteRate, 4);
  std::memcpy(&b[12], &align, 2);
  std::memcpy(&b[14], &bits, 2);
  return {"fmt ", 16, b};
}
// Two bytes of 0x20 make the sample 0x2020, which the test below looks for after conversion.
Chunk Data(size_t bytes) { return {"data", static_cast<uint32_t>(bytes), std::vector<uint8_t>(bytes, 0x20)}; }

}  // namespace

TEST(SoundDecode, ChunkLengthsAndRatesAreCheckedBeforeAnythingIsConverted) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int frames;  // at 44.1 kHz; 0: refused
  };
  Chunk shortData = Data(4);
  shortData.length = 4000;
  Chunk hugeData = Data(4);
  // Read as a signed 32-bit number this is -81, which a signed comparison with the file size would
  // let through.
  hugeData.length = 0xFFFFFFAFu;
  // The decoder has to step over 4 bytes, not 3, or it would look for the next chunk one byte too
  // early.
  Chunk oddList = {"LIST", 3, {1, 2, 3, 0}};  // padded to an even length
  Chunk longList = {"LIST", 1000, {1, 2, 3, 4}};
  // Short enough to fit the frame limit by itself, not with the silence
  // that is converted after it.
  const size_t nearLimit = 2612239;
  // The accepted cases work out as frames * 44100 / rate: 800 bytes are 400 frames at 4 kHz, a
  // tenth of a second, so 4410; 400 bytes are 200 frames at 22050 Hz, so 400.
  const Case cases[] = {
      {"a rate of 1 Hz", Riff({Fmt(1), Data(4)}), 0},
      {"a rate just under 4 kHz", Riff({Fmt(3999), Data(400)}), 0},
      {"a rate just over 192 kHz", Riff({Fmt(192001), Data(400)}), 0},
      {"a data chunk longer than the file", Riff({Fmt(22050), shortData}), 0},
      {"a data length of 0xFFFFFFAF", Riff({Fmt(22050), hugeData}), 0},
      {"a chunk before the format running past the end", Riff({longList, Fmt(22050), Data(400)}), 0},
      {"data before the format", Riff({Data(400), Fmt(22050)}), 0},
      {"no data chunk", Riff({Fmt(22050), {"LIST", 36, std::vector<uint8_t>(36)}}), 0},
      {"a sound at the frame limit at 4 kHz", Riff({Fmt(4000), Data(2 * nearLimit)}), 0},
      {"4 kHz", Riff({Fmt(4000), Data(800)}), 4410},
      {"192 kHz", Riff({Fmt(192000), Data(2 * 19200)}), 4410},
      {"a padded odd chunk before the format", Riff({oddList, Fmt(22050), Data(400)}), 400},
  };
  for (const Case& c : cases) {
    SoundPcm pcm;
    const char* why = nullptr;
    const int ok = SoundDecodeWav(c.bytes.data(), c.bytes.size(), 44100, Alloc, Free, nullptr, &pcm, &why);
    if (c.frames == 0) {
      EXPECT_EQ(ok, 0) << c.what;
      EXPECT_NE(why, nullptr) << c.what;
      EXPECT_EQ(pcm.samples, nullptr) << c.what;
    } else {
      // Fatal, because the lines after it read pcm.samples, which is null after a refusal.
      ASSERT_EQ(ok, 1) << c.what << ": " << (why ? why : "");
      EXPECT_EQ(pcm.frames, c.frames) << c.what;
      EXPECT_NEAR(pcm.samples[pcm.frames / 2], 0x2020, 16) << c.what;
      std::free(pcm.samples);
    }
  }
}

namespace {
// Counts from 1: the silence the driver writes while the device is still
// paused (zeros) stands apart from the fill function's first frame.
void Ramp(void*, int16_t* out, int frames) {
  // Kept between calls, so each buffer goes on where the last one ended. It is never reset, so a
  // check that starts from 1 only suits the first device that plays Ramp in a process.
  static int16_t next = 1;
  for (int i = 0; i < frames; ++i) {
    out[2 * i] = next;
    // The opposite sign shows up channels that are swapped or doubled.
    out[2 * i + 1] = static_cast<int16_t>(-next);
    ++next;
  }
}
}  // namespace

TEST(SoundDevice, TheDevicePlaysWhatTheFillFunctionGives) {
  const std::filesystem::path file = UniqueTempPath("disk_audio.raw");
  // Set before the open, since SDL reads the driver and its disk settings from the environment
  // while opening.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  int rate = 0;
  const uint32_t device = SoundDeviceOpen(44100, 512, Ramp, nullptr, &rate);
  ASSERT_NE(device, 0u) << SoundDeviceError();
  EXPECT_EQ(rate, 44100);
  SoundDevicePlay(device);
  // The fill function's frames in the file, after any silence the driver
  // wrote between the open and the play.
  const size_t wantFrames = 4096;
  std::error_code ec;
  auto bytes = [&] {
    // The file may not exist yet; the error code turns that into a size of 0 and the polling goes
    // on.
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? uintmax_t(0) : size;
  };
  auto filled = [&] {
    std::ifstream in(file, std::ios::binary);
    // A frame is 4 bytes, two samples. The division drops a frame that is only partly written: 10
    // bytes give 2 frames, so 4 samples.
    std::vector<int16_t> all(size_t(bytes() / 4) * 2);
    in.read(reinterpret_cast<char*>(all.data()), static_cast<std::streamsize>(all.size() * 2));
    all.resize(static_cast<size_t>(in.gcount()) / 4 * 2);
    size_t first = 0;
    while (first < all.size() && all[first] == 0 && all[first + 1] == 0) first += 2;
    return std::vector<int16_t>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
  };
  std::vector<int16_t> got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    // The size is a cheap first test, 16384 bytes for 4096 frames. It counts leading silence too,
    // so the samples left after skipping that must also be enough.
    if (bytes() >= 4 * wantFrames && (got = filled()).size() >= 2 * wantFrames) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Closed before the checks, so that a failing assertion doesn't leave the device running.
  SoundDeviceClose(device);
  ASSERT_GE(got.size(), 2 * wantFrames);
  for (size_t i = 0; i < wantFrames; ++i) {
    const auto expected = static_cast<int16_t>(i + 1);
    ASSERT_EQ(got[2 * i], expected) << i;
    ASSERT_EQ(got[2 * i + 1], static_cast<int16_t>(-expected)) << i;
  }
  std::filesystem::remove(file, ec);
  // With no driver that opens, the open fails and says why.
  setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
  EXPECT_EQ(SoundDeviceOpen(44100, 512, Ramp, nullptr, &rate), 0u);
  EXPECT_STRNE(SoundDeviceError(), "");
  // The environment belongs to the whole process, so later tests are left a driver that needs no
  // hardware.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

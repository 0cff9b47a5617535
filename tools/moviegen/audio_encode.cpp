// Sound encoders (PCM, the XA-style ADPCM, IMA ADPCM) and the muxer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/movie/movie_audio.h"
#include "tools/moviegen/moviegen.h"

namespace moviegen {

namespace {
// Low byte first. The unsigned cast keeps the shift well defined for negative samples: -2 is
// written as FE FF.
void Put16(std::vector<uint8_t>& b, int32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(uint32_t(v) >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
}
}  // namespace

// A frame is one sample of each channel, interleaved, so the body is 4 + 2 * frames * channels
// bytes.
std::vector<uint8_t> EncodePcmChunk(const int16_t* samples, size_t frames, int32_t channels) {
  std::vector<uint8_t> body;
  Put32(body, uint32_t(frames));
  for (size_t i = 0; i < frames * size_t(channels); ++i) Put16(body, samples[i]);
  return body;
}

// Reads stereo pairs and makes one byte of each. The predictor and step index carry over between
// calls, so chunks must be encoded in playing order.
std::vector<uint8_t> ImaEncoder::Encode(const int16_t* samples, size_t frames) {
  std::vector<uint8_t> out(frames);
  for (size_t i = 0; i < frames; ++i) {
    int codes[2];
    for (int ch = 0; ch < 2; ++ch) {
      const int32_t step = ImaStepTable[index_[ch]];
      int32_t diff = samples[2 * i + size_t(ch)] - predictor_[ch];
      int code = 0;
      if (diff < 0) {
        code = 8;
        diff = -diff;
      }
      // The three magnitude bits stand for step, step / 2 and step / 4, taken greedily. With step
      // 7 and difference 10 the code is 6: 10 - 7 leaves 3, and 3 - 3 leaves 0.
      if (diff >= step) {
        code |= 4;
        diff -= step;
      }
      if (diff >= step / 2) {
        code |= 2;
        diff -= step / 2;
      }
      if (diff >= step / 4) code |= 1;
      ImaDecodeSample(code, &predictor_[ch], &index_[ch]);  // the decoder's state, exactly
      codes[ch] = code;
    }
    out[i] = uint8_t(codes[0] << 4 | codes[1]);
  }
  return out;
}

namespace {
// Best filter, shift and codes for 28 samples of one channel from the
// given history; returns the squared error and writes the codes.
double XaBlock(const int16_t* samples, size_t stride, int32_t current, int32_t previous, int* filter, int* shift,
               int codes[28]) {
  // Tries every filter with every shift. The history comes in by value, so the caller's state is
  // untouched.
  double best = 1e300;
  for (int f = 0; f < 4; ++f)
    for (int s = 0; s <= 12; ++s) {
      int32_t cur = current, prev = previous;
      double error = 0;
      int trial[28];
      for (int i = 0; i < 28; ++i) {
        const int32_t want = samples[size_t(i) * stride];
        const int64_t base = int64_t(cur) * XaFilter1[f] + int64_t(prev) * XaFilter2[f] + 128;
        const double unit = std::ldexp(1.0, 20 - s);
        // The sums are in 256ths of a sample: one code step is worth 4096 sample units at shift 0
        // and 1 at shift 12. The neighbours of n are decoded as well, because rounding in the
        // decoder can favour one of them.
        int n = int(std::lround((double(want) * 256.0 - double(base)) / unit));
        n = std::clamp(n, -8, 7);
        int bestN = n;
        double bestE = 1e300;
        for (int k = std::max(-8, n - 1); k <= std::min(7, n + 1); ++k) {
          int32_t c2 = cur, p2 = prev;
          const double e = double(XaDecodeSample(k, f, s, &c2, &p2)) - want;
          if (e * e < bestE) {
            bestE = e * e;
            bestN = k;
          }
        }
        XaDecodeSample(bestN, f, s, &cur, &prev);
        error += bestE;
        trial[i] = bestN;
        // Squared errors only add up, so this trial can no longer win, and its half-filled codes
        // are never copied.
        if (error >= best) break;
      }
      if (error < best) {
        best = error;
        *filter = f;
        *shift = s;
        std::memcpy(codes, trial, sizeof trial);
      }
    }
  return best;
}
}  // namespace

// The frame count should be a multiple of 28, as only whole blocks are coded.
std::vector<uint8_t> XaEncoder::Encode(const int16_t* samples, size_t frames) {
  std::vector<uint8_t> body;
  Put32(body, uint32_t(frames));
  // The history before the first block goes into the chunk, the second channel's even for mono, so
  // the head is 12 bytes either way.
  Put16(body, current_[0]);
  Put16(body, previous_[0]);
  Put16(body, current_[1]);
  Put16(body, previous_[1]);
  const size_t ch = size_t(channels_);
  for (size_t at = 0; at + 28 <= frames; at += 28) {
    int filters[2] = {0, 0}, shifts[2] = {0, 0}, codes[2][28] = {};
    for (size_t c = 0; c < ch; ++c) {
      XaBlock(samples + at * ch + c, ch, current_[c], previous_[c], &filters[c], &shifts[c], codes[c]);
      // XaBlock worked on copies; replaying the chosen codes moves the stored history on to the
      // end of this block.
      for (int i = 0; i < 28; ++i) XaDecodeSample(codes[c][i], filters[c], shifts[c], &current_[c], &previous_[c]);
    }
    if (ch == 1) {
      // Mono takes 15 bytes a block, the earlier sample in the high nibble; stereo takes 30, the
      // first channel in the high nibble.
      body.push_back(uint8_t(filters[0] << 4 | shifts[0]));
      for (int i = 0; i < 28; i += 2) body.push_back(uint8_t((codes[0][i] & 15) << 4 | (codes[0][i + 1] & 15)));
    } else {
      body.push_back(uint8_t(filters[0] << 4 | filters[1]));
      body.push_back(uint8_t(shifts[0] << 4 | shifts[1]));
      for (int i = 0; i < 28; ++i) body.push_back(uint8_t((codes[0][i] & 15) << 4 | (codes[1][i] & 15)));
    }
  }
  return body;
}

std::vector<uint8_t> AudioHeaderBody(const MovieAudioFormat& f) {
  std::vector<uint8_t> body = {'P', 'T', 0, 0, 0xFD};
  auto record = [&body](uint8_t tag, int32_t value) {
    // Big-endian, with a leading zero byte where the top bit would read as
    // a sign.
    std::vector<uint8_t> v;
    // The loop runs at least once, so zero still gets a byte. 22050 becomes 56 22; 44100 becomes
    // 00 AC 44 with length 3.
    uint32_t u = uint32_t(value);
    do {
      v.insert(v.begin(), uint8_t(u));
      u >>= 8;
    } while (u);
    if (value >= 0 && (v[0] & 0x80)) v.insert(v.begin(), 0);
    body.push_back(tag);
    body.push_back(uint8_t(v.size()));
    body.insert(body.end(), v.begin(), v.end());
  };
  record(0x82, f.channels);
  record(0x83, f.codec);
  record(0x84, f.sampleRate);
  record(0x81, f.sampleBits);
  body.push_back(0x8A);
  return body;
}

void MovieWriter::AudioHeader(const MovieAudioFormat& format) {
  Chunk(MovieTag::AudioHeader, AudioHeaderBody(format));
  // The player reads ahead in pairs of chunks: with this ignored chunk
  // beside the header every later pair is a sound chunk and its frame, the
  // order in which the frames keep the movie's clock.
  static const char note[] = "moviegen";
  Chunk(MovieTag::Ignored, std::vector<uint8_t>(note, note + sizeof note - 1));
}

// The size field counts its own 8-byte head, so the empty End chunk says 8.
void MovieWriter::Chunk(MovieTag tag, const std::vector<uint8_t>& body) {
  const char* name = MovieTagName(tag);
  bytes_.insert(bytes_.end(), name, name + 4);
  Put32(bytes_, uint32_t(body.size() + 8));
  bytes_.insert(bytes_.end(), body.begin(), body.end());
}

void MovieWriter::End() { Chunk(MovieTag::End, {}); }

bool MovieWriter::Save(const std::string& path) const {
  // Written beside the target and renamed over it: never a half movie.
  const std::string temporary = path + ".part";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes_.data(), 1, bytes_.size(), f) == bytes_.size();
  // Closing flushes the last bytes and can fail, so both results count. fclose stands first in the
  // test so that the file is closed whatever fwrite returned.
  if (std::fclose(f) != 0 || !ok) {
    std::remove(temporary.c_str());
    return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace moviegen

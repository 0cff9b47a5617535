// Chunk tags and the audio header records (layouts in movie_format.h).
#include "audio/movie/movie_format.h"

#include <cstring>

namespace {
// Recognises the four-byte tags that open chunks and reads the sound format out of record headers.
// Lookup walks one table from accepted spellings to MovieTag values, and the header parser moves a
// bounds-checked position through two record lists in turn. Nothing is kept between calls.
struct TagName {
  const char* bytes;
  MovieTag tag;
};
// Every accepted byte string; several are the same tag reversed.
constexpr TagName Tags[] = {
    {"SCHl", MovieTag::AudioHeader}, {"lHCS", MovieTag::AudioHeader}, {"1SNh", MovieTag::AudioHeader},
    {"SEAD", MovieTag::AudioHeaderFixed}, {"SCDl", MovieTag::AudioData}, {"1SNd", MovieTag::AudioData},
    {"SNDC", MovieTag::AudioData}, {"CDNS", MovieTag::AudioData}, {"SCEl", MovieTag::End},
    {"1SNe", MovieTag::End}, {"SEND", MovieTag::End}, {"SCCl", MovieTag::Ignored},
    {"lCCS", MovieTag::Ignored}, {"SCLl", MovieTag::Ignored}, {"lLCS", MovieTag::Ignored},
    {"kVGT", MovieTag::Video1}, {"TGVk", MovieTag::Video1}, {"fVGT", MovieTag::Video2},
    {"TGVf", MovieTag::Video2}, {"pQGT", MovieTag::Video3}, {"MZQf", MovieTag::Video3},
    {"pIQT", MovieTag::Video4}, {"ZQ2f", MovieTag::Video4},
};
}  // namespace

MovieTag MovieClassifyTag(const uint8_t tag[4]) {
  // Exactly four bytes are compared, as a tag in the file has no terminator. No spelling occurs
  // twice, so the order of the rows does not matter.
  for (const TagName& t : Tags)
    if (std::memcmp(t.bytes, tag, 4) == 0) return t.tag;
  return MovieTag::Unknown;
}

bool MovieTagStartsSound(const uint8_t tag[4]) {
  return std::memcmp(tag, "SEAD", 4) == 0 || std::memcmp(tag, "SCHl", 4) == 0 || std::memcmp(tag, "1SNh", 4) == 0;
}

// Each name returned classifies back to the same tag; Unknown gives null.
const char* MovieTagName(MovieTag tag) {
  switch (tag) {
    case MovieTag::AudioHeader: return "SCHl";
    case MovieTag::AudioHeaderFixed: return "SEAD";
    case MovieTag::AudioData: return "SCDl";
    case MovieTag::End: return "SCEl";
    case MovieTag::Ignored: return "SCCl";
    case MovieTag::Video1: return "kVGT";
    case MovieTag::Video2: return "fVGT";
    case MovieTag::Video3: return "MZQf";
    case MovieTag::Video4: return "ZQ2f";
    default: return nullptr;
  }
}

MovieAudioFormat MovieFixedAudioFormat() { return {16, 2, 22050, MovieCodecIma}; }

bool MovieParseAudioHeader(const uint8_t* body, size_t size, MovieAudioFormat* format) {
  *format = {16, 1, 22050, MovieCodecPcm};
  size_t p = 4;
  // First list: skipped whatever the tags, up to the bare 0xFD.
  for (;;) {
    if (p >= size) return false;
    if (body[p] == 0xFD) break;
    if (p + 1 >= size) return false;
    // This may step past the end of the body; the test at the top of the loop catches that before
    // another read.
    p += 2 + body[p + 1];
  }
  ++p;
  for (;;) {
    if (p >= size) return false;
    const uint8_t tag = body[p];
    // Tested before the length is read, because the end marker has no length byte.
    if (tag == 0x8A) return true;
    if (p + 1 >= size) return false;
    const size_t n = body[p + 1];
    if (p + 2 + n > size) return false;
    const uint8_t* v = body + p + 2;
    if (tag >= 0x81 && tag <= 0x84) {
      if (n > 4) return false;
      uint32_t value = 0;
      // Big-endian: the bytes 56 22 give 22050.
      for (size_t i = 0; i < n; ++i) value = value << 8 | v[i];
      int32_t signedValue = int32_t(value);
      // One byte FF becomes -1. The limits on n keep v[0] from being read for an empty value and
      // the shift below 32 bits.
      if (n > 0 && n < 4 && (v[0] & 0x80)) signedValue = int32_t(value | (0xFFFFFFFFu << (8 * n)));
      switch (tag) {
        case 0x81: format->sampleBits = signedValue; break;
        case 0x82: format->channels = signedValue; break;
        case 0x83: format->codec = signedValue; break;
        case 0x84: format->sampleRate = signedValue; break;
      }
    }
    p += 2 + n;
  }
}

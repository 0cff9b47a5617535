#include "platform/image/image_convert.h"

#include <stb_image.h>

#include <cctype>
#include <cstring>
#include <unordered_map>

namespace {

enum class Format { kNone, kJpeg, kGif, kPng };

Format FormatFromName(const char* name) {
  if (!name) return Format::kNone;
  char lower[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (!name[i]) break;
    if (i == 3) return Format::kNone;  // longer than three letters
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  }
  if (!std::strcmp(lower, "jpg")) return Format::kJpeg;
  if (!std::strcmp(lower, "gif")) return Format::kGif;
  if (!std::strcmp(lower, "png")) return Format::kPng;
  return Format::kNone;
}

// The decoder also reads formats without any signature (TGA); only data that
// starts like the named format is handed to it.
bool SignatureMatches(Format format, const uint8_t* d, size_t n) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  switch (format) {
    case Format::kJpeg: return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
    case Format::kGif: return n >= 6 && !std::memcmp(d, "GIF8", 4) && (d[4] == '7' || d[4] == '9') && d[5] == 'a';
    case Format::kPng: return n >= 8 && !std::memcmp(d, kPng, 8);
    default: return false;
  }
}

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// Fills the two headers; the caller writes palette and rows.
void WriteHeaders(std::vector<uint8_t>& out, int width, int height, int bits, uint32_t paletteEntries,
                  uint32_t pixelBytes) {
  uint32_t pixelOffset = 14 + 40 + 4 * paletteEntries;
  out.assign(size_t(pixelOffset) + pixelBytes, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, uint32_t(out.size()));
  Put32(out, 10, pixelOffset);
  Put32(out, 14, 40);
  Put32(out, 18, uint32_t(width));
  Put32(out, 22, uint32_t(height));
  Put16(out, 26, 1);
  Put16(out, 28, uint32_t(bits));
  Put32(out, 30, 0);
  Put32(out, 34, pixelBytes);
  Put32(out, 38, 2835);
  Put32(out, 42, 2835);
  Put32(out, 46, paletteEntries);
  Put32(out, 50, 0);
}

uint32_t Rgb(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }

// An exact palette of the picture's colours in order of first use; false
// when it has more than 256.
bool ExactPalette(const uint8_t* rgb, size_t pixels, std::vector<uint32_t>& palette,
                  std::unordered_map<uint32_t, uint8_t>& index) {
  for (size_t i = 0; i < pixels; ++i) {
    uint32_t c = Rgb(rgb + 3 * i);
    if (index.count(c)) continue;
    if (palette.size() == 256) return false;
    index.emplace(c, uint8_t(palette.size()));
    palette.push_back(c);
  }
  return true;
}

void Write8(std::vector<uint8_t>& out, const uint8_t* rgb, int w, int h) {
  std::vector<uint32_t> palette;
  std::unordered_map<uint32_t, uint8_t> index;
  bool exact = ExactPalette(rgb, size_t(w) * size_t(h), palette, index);
  if (!exact) {
    // The fixed 3-3-2 palette: 8 reds, 8 greens, 4 blues spread over 0..255.
    palette.clear();
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = (i >> 5) * 255 / 7, g = ((i >> 2) & 7) * 255 / 7, b = (i & 3) * 255 / 3;
      palette.push_back(r << 16 | g << 8 | b);
    }
  }
  size_t stride = (size_t(w) + 3) & ~size_t(3);
  WriteHeaders(out, w, h, 8, uint32_t(palette.size()), uint32_t(stride * size_t(h)));
  for (size_t i = 0; i < palette.size(); ++i) Put32(out, 54 + 4 * i, palette[i]);
  uint8_t* pixels = out.data() + 54 + 4 * palette.size();
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = rgb + size_t(h - 1 - y) * size_t(w) * 3;
    uint8_t* dst = pixels + size_t(y) * stride;
    for (int x = 0; x < w; ++x, src += 3) {
      if (exact) {
        dst[x] = index[Rgb(src)];
      } else {
        // Nearest level on each axis (rounded), which is the nearest entry.
        unsigned r = (src[0] * 7 + 127) / 255, g = (src[1] * 7 + 127) / 255, b = (src[2] * 3 + 127) / 255;
        dst[x] = uint8_t(r << 5 | g << 2 | b);
      }
    }
  }
}

void Write24(std::vector<uint8_t>& out, const uint8_t* rgb, int w, int h) {
  size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
  WriteHeaders(out, w, h, 24, 0, uint32_t(stride * size_t(h)));
  uint8_t* pixels = out.data() + 54;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = rgb + size_t(h - 1 - y) * size_t(w) * 3;
    uint8_t* dst = pixels + size_t(y) * stride;
    for (int x = 0; x < w; ++x, src += 3, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
}

bool HasAtMost256Colours(const uint8_t* rgb, size_t pixels) {
  std::vector<uint32_t> palette;
  std::unordered_map<uint32_t, uint8_t> index;
  return ExactPalette(rgb, pixels, palette, index);
}

}  // namespace

bool ImageConvertToBmp(const uint8_t* data, size_t size, const char* format, std::vector<uint8_t>& bmp,
                       int depth) {
  bmp.clear();
  Format f = FormatFromName(format);
  if (!data || size > size_t(INT32_MAX) || !SignatureMatches(f, data, size)) return false;
  if (depth != kImageBmpNative && depth != kImageBmp8 && depth != kImageBmp24) return false;
  int len = int(size);
  int w = 0, h = 0, comp = 0;
  // Check the size the header announces before the decoder allocates for it.
  if (!stbi_info_from_memory(data, len, &w, &h, &comp)) return false;
  if (w <= 0 || h <= 0 || w > kImageMaxSide || h > kImageMaxSide || int64_t(w) * h > kImageMaxPixels)
    return false;
  int dw = 0, dh = 0;
  uint8_t* rgb = stbi_load_from_memory(data, len, &dw, &dh, &comp, 3);
  if (!rgb) return false;
  if (dw != w || dh != h) {
    stbi_image_free(rgb);
    return false;
  }
  if (depth == kImageBmpNative) depth = HasAtMost256Colours(rgb, size_t(w) * size_t(h)) ? 8 : 24;
  if (depth == kImageBmp8)
    Write8(bmp, rgb, w, h);
  else
    Write24(bmp, rgb, w, h);
  stbi_image_free(rgb);
  return true;
}

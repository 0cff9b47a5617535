// Image converter: decodes JPEG (JFIF), GIF and PNG data held in memory and
// writes the picture as an uncompressed Windows BMP file image in memory.
//
// BMP written (all little-endian):
//   0   "BM", u32 file size, u16 0, u16 0, u32 offset of the pixels
//   14  40-byte information header: i32 width, i32 height (positive: rows
//       bottom-up), u16 planes 1, u16 bits 8 or 24, u32 compression 0,
//       u32 pixel bytes, i32 2835, i32 2835 (72 dpi), u32 colours used
//       (8-bit: palette entries), u32 important colours 0
//   54  8-bit only: the palette, 4 bytes per entry (blue, green, red, 0)
//   then the rows from the bottom one up, each padded with zeros to a
//   multiple of 4 bytes; 8-bit rows hold palette indices, 24-bit rows
//   blue, green, red per pixel.
// Alpha and transparency are dropped; 16-bit samples keep their high byte.
// A GIF gives its first frame on its logical screen: transparent pixels are
// black, screen pixels outside the frame take the background colour (black
// when that is entry 0). Damaged data is refused, a JPEG included whose
// decoder only warns about the damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum ImageBmpDepth : int {
  // 8-bit palettised when the picture has at most 256 colours (GIF and
  // palette PNG pictures), else 24-bit: what the decoded picture holds.
  kImageBmpNative = 0,
  // Always 8-bit palettised: an exact palette for up to 256 colours, else
  // every pixel mapped to the nearest colour of a fixed 3-3-2 palette.
  kImageBmp8 = 8,
  kImageBmp24 = 24,
};

// Pictures larger than this in either direction, or with more pixels than
// kImageMaxPixels, are refused before anything is allocated for them.
constexpr int kImageMaxSide = 16384;
constexpr int64_t kImageMaxPixels = 4096 * 4096;
// A GIF declares its screen in four bytes and may fill all of it with one
// tiny frame and the background colour: screens wider or taller than the
// largest texture or picture the game shows are refused.
constexpr int kGifMaxScreenSide = 2048;

// The format names "jpg", "gif" and "png" (any letter case); the data must
// begin with that format's signature. true with the BMP file image in bmp;
// false (bmp emptied) for an unknown format, a wrong signature, damaged or
// oversized data.
bool ImageConvertToBmp(const uint8_t* data, size_t size, const char* format,
                       std::vector<uint8_t>& bmp, int depth = kImageBmpNative);

// Windows BMP file images, read with every offset and size checked against
// the data (the layout is in gdi.h).
#include <cstring>

#include "platform/gdi/gdi.h"

namespace gdi {

namespace {

// Turns the bytes of a BMP file into pixels in two stages. ParseBmp reads the little-endian header
// fields and fills the caller's BmpImage only once its checks have passed; the image keeps a
// pointer into the file data, so that data must outlive it. Pixel finds its row through Row and
// relies on the sizes and palette that ParseBmp set up, without checking x or y. BitmapFromBmp
// copies the pixels into a bitmap with storage of its own.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

int ParseBmp(const uint8_t* data, size_t size, BmpImage* out) {
  if (!data || !out || size < 54) return 1;
  if (data[0] != 'B' || data[1] != 'M') return 2;
  const uint32_t offset = U32(data + 10);
  const uint32_t headerSize = U32(data + 14);
  if (headerSize < 40 || headerSize > size - 14) return 3;
  const int32_t width = int32_t(U32(data + 18));
  const int32_t rawHeight = int32_t(U32(data + 22));
  const uint16_t bits = U16(data + 28);
  const uint32_t compression = U32(data + 30);
  uint32_t colours = U32(data + 46);
  if (compression != 0) return 4;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return 4;
  // INT32_MIN has no positive counterpart in 32 bits, so negating it on the next line would
  // overflow.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return 3;
  const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
  if (width > 16384 || height > 16384) return 5;
  BmpImage img;
  img.width = width;
  img.height = height;
  img.bitsPerPixel = bits;
  img.topDown = rawHeight < 0;
  // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes.
  img.rowBytes = ((size_t(width) * bits + 31) / 32) * 4;
  if (bits <= 8) {
    const uint32_t most = 1u << bits;
    if (colours == 0 || colours > most) colours = most;
    const size_t paletteAt = 14 + size_t(headerSize);
    if (paletteAt + size_t(colours) * 4 > size) return 6;
    // Sized for every index the depth can express, so an index beyond the stored colours reads
    // black instead of running past the end.
    img.palette.resize(most, 0);
    for (uint32_t i = 0; i < colours; ++i) {
      const uint8_t* p = data + paletteAt + size_t(i) * 4;
      img.palette[i] = uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    }
  }
  if (offset < 14 + headerSize || offset > size || img.rowBytes * size_t(height) > size - offset) return 6;
  img.dataOffset = offset;
  img.bits = data + offset;
  *out = std::move(img);
  return 0;
}

const uint8_t* BmpImage::Row(int32_t y) const {
  // A bottom-up file stores the last image row first: with height 10, row 0 is stored row 9.
  return bits + rowBytes * size_t(topDown ? y : height - 1 - y);
}

COLORREF BmpImage::Pixel(int32_t x, int32_t y) const {
  const uint8_t* row = Row(y);
  switch (bitsPerPixel) {
    case 24:
    case 32: {
      const uint8_t* p = row + size_t(x) * (bitsPerPixel / 8);
      return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    }
    case 8:
      return palette[row[x]];
    case 4:
      return palette[(x & 1) ? (row[x / 2] & 15) : (row[x / 2] >> 4)];
    default:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
      return palette[(row[x / 8] >> (7 - (x & 7))) & 1];
  }
}

std::unique_ptr<Bitmap> BitmapFromBmp(const BmpImage& image) {
  auto b = CreateBitmap(image.width, image.height, image.bitsPerPixel);
  if (!b) return nullptr;
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) b->pixels[size_t(y) * image.width + x] = image.Pixel(x, y);
  return b;
}

std::unique_ptr<Bitmap> CreateBitmap(int32_t width, int32_t height, int32_t bitsPerPixel, COLORREF fill) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  auto b = std::make_unique<Bitmap>();
  b->width = width;
  b->height = height;
  b->bitsPerPixel = bitsPerPixel;
  // In a 1-bit bitmap any non-zero fill becomes white.
  b->pixels.assign(size_t(width) * height, bitsPerPixel == 1 ? (fill ? 0xFFFFFFu : 0u) : fill);
  return b;
}

}  // namespace gdi

// Image layer: the strict reader of the library's 8-bit BMP files, pixel
// format descriptions and conversions, blits into texture levels, texel
// access and the screenshot writer. The BMP layout is given in GXImage.h.
#include "gx/GXImage.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "gx/GXContext.h"
#include "platform/win/files.h"

// ---- little-endian fields ------------------------------------------------------

static int Take(const uint8_t** cursor, const uint8_t* end, int bytes, uint32_t* value) {
  // The bytes left are counted before anything is read. On a short buffer neither the cursor nor
  // the value changes, so callers can fail without undoing anything.
  if (end - *cursor < bytes) return 0;
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t((*cursor)[i]) << (8 * i);
  *cursor += bytes;
  *value = v;
  return 1;
}

// Stores byte by byte, low byte first, so the destination needs no alignment and the host's byte
// order does not matter.
static void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
static void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// ---- BMP readers ---------------------------------------------------------------

int BMP_BitmapFileHeader(BMPFileHeader* h, const uint8_t** cursor, const uint8_t* end) {
  // Parsing runs on a copy of the cursor, and the caller's cursor moves to the info header only
  // when all five fields were read and accepted.
  const uint8_t* start = *cursor;
  const uint8_t* p = start;
  uint32_t type, size, r1, r2, off;
  if (!Take(&p, end, 2, &type) || !Take(&p, end, 4, &size) || !Take(&p, end, 2, &r1) || !Take(&p, end, 2, &r2) ||
      !Take(&p, end, 4, &off))
    return 0;
  // The bytes 'B' (0x42) and 'M' (0x4D) read low byte first give 0x4D42. The stored size must
  // equal the whole buffer, so both a cut-off file and one with extra bytes at the end are
  // refused.
  if (type != 0x4D42 || size != uint32_t(end - start)) return 0;
  h->bfType = uint16_t(type);
  h->bfSize = size;
  h->bfReserved1 = uint16_t(r1);
  h->bfReserved2 = uint16_t(r2);
  h->bfOffBits = off;
  *cursor = p;
  return 1;
}

// Reads the fields in file order through Take, then accepts only uncompressed, single-plane, 8-bit
// images. A refusal may leave h filled in, but the cursor stays where it was.
int BMP_BitmapInfoHeader(BMPInfoHeader* h, const uint8_t** cursor, const uint8_t* end) {
  const uint8_t* p = *cursor;
  uint32_t f[11];
  // Field widths in bytes, in file order; they add up to the 40 bytes of the header.
  static const int kSizes[11] = {4, 4, 4, 2, 2, 4, 4, 4, 4, 4, 4};
  for (int i = 0; i < 11; ++i)
    if (!Take(&p, end, kSizes[i], &f[i])) return 0;
  h->biSize = f[0];
  h->biWidth = int32_t(f[1]);
  h->biHeight = int32_t(f[2]);
  h->biPlanes = uint16_t(f[3]);
  h->biBitCount = uint16_t(f[4]);
  h->biCompression = f[5];
  h->biSizeImage = f[6];
  h->biXPelsPerMeter = int32_t(f[7]);
  h->biYPelsPerMeter = int32_t(f[8]);
  h->biClrUsed = f[9];
  h->biClrImportant = f[10];
  if (h->biCompression != 0) {
    GXReport("BMP_BitmapInfoHeader() doesn't recognize compression type!");
    return 0;
  }
  if (h->biPlanes != 1 || h->biBitCount != 8) {
    GXReport("BMP_BitmapInfoHeader() didn't find 8-bit palettized BMP!");
    return 0;
  }
  *cursor = p;
  return 1;
}

// Must follow BMP_BitmapInfoHeader, which leaves the cursor at the colour table and supplies the
// colour count.
int BMP_BitmapPalette(uint32_t palette[256], const BMPInfoHeader* h, const uint8_t** cursor, const uint8_t* end) {
  // A count of 0 means the full table of 256 colours for an 8-bit image.
  uint32_t entries = h->biClrUsed ? h->biClrUsed : 256;
  // The image model holds 256 entries; a larger table would overrun it.
  if (entries > 256) {
    GXReport("BMP_BitmapPalette() palette of %u colours is more than 256", entries);
    return 0;
  }
  // The whole table is checked here, which is why the result of Take in the loop below can be
  // ignored.
  if (uint64_t(end - *cursor) < uint64_t(entries) * 4) return 0;
  const uint8_t* p = *cursor;
  // Fills all 256 entries whatever the table's length; those past the table become 0, so every
  // 8-bit pixel value finds a defined colour. File order is blue, green, red, spare, which reads
  // as 0x00RRGGBB.
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t v = 0;
    if (i < entries) Take(&p, end, 4, &v);
    palette[i] = v;
  }
  *cursor = p;
  return 1;
}

// Reads a field at a byte offset without needing an aligned header. There is no length check: the
// caller must pass a header that extends past the fields asked for.
static uint32_t Field(const void* header, int offset, int bytes) {
  const uint8_t* p = static_cast<const uint8_t*>(header) + offset;
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

int BMP_ColorCount(const void* dib) {
  // The bit count comes from the file: only 1 to 8 bits have a table.
  if (Field(dib, 0, 4) == 12) {
    // A 12-byte header has 16-bit width and height, so its bit count sits at offset 10 instead of
    // 14, and it has no used-colours field.
    uint32_t bits = Field(dib, 10, 2);
    return bits <= 8 ? 1 << bits : 0;
  }
  uint32_t used = Field(dib, 32, 4), bits = Field(dib, 14, 2);
  // A nonzero used-colours field wins over the bit count, also for images of more than 8 bits.
  // Otherwise 4 bits give 16 colours and 24 bits give 0.
  if (used) return int(used);
  return bits <= 8 ? 1 << bits : 0;
}

int BMP_ColorTableSize(const void* dib) {
  // Tables behind the 12-byte header have 3-byte entries; the later headers use 4 bytes per entry.
  if (Field(dib, 0, 4) == 12) return 3 * BMP_ColorCount(dib);
  uint32_t used = Field(dib, 32, 4), bits = Field(dib, 14, 2);
  int table = used ? int(4 * used) : (bits <= 8 ? 4 << bits : 0);
  // Compression 3 means that three 4-byte channel masks follow the header, so 12 bytes are added
  // ahead of any colour table.
  return Field(dib, 16, 4) == 3 ? 12 + table : table;
}

// Runs the three header readers in file order on one cursor, then checks the pixel rows. The image
// is written only after every check has passed, so on failure it keeps its old contents.
int GXReadBMP(GXImage* image, const void* data, int32_t size) {
  if (!data || size < 0) return GXBMPBadFileHeader;
  const uint8_t* cursor = static_cast<const uint8_t*>(data);
  const uint8_t* end = cursor + size;
  BMPFileHeader fh;
  BMPInfoHeader ih;
  if (!BMP_BitmapFileHeader(&fh, &cursor, end)) return GXBMPBadFileHeader;
  if (!BMP_BitmapInfoHeader(&ih, &cursor, end)) return GXBMPBadInfoHeader;
  uint32_t palette[256];
  if (!BMP_BitmapPalette(palette, &ih, &cursor, end)) return GXBMPBadPalette;
  // The sign is removed in 64 bits because the lowest 32-bit value has no positive 32-bit
  // counterpart.
  int64_t w = ih.biWidth < 0 ? -int64_t(ih.biWidth) : ih.biWidth;
  int64_t h = ih.biHeight < 0 ? -int64_t(ih.biHeight) : ih.biHeight;
  // Rows are padded to a multiple of 4 bytes: a width of 5 gives a pitch of 8.
  int64_t pitch = (w + 3) & ~int64_t(3);
  // With both sides at most 32768, pitch times height is at most 2^30, so the later narrowing to
  // 32 bits loses nothing.
  if (w == 0 || h == 0 || w > 32768 || h > 32768) {
    GXReport("BMP of %lld x %lld pixels is not a usable size", (long long)w, (long long)h);
    return GXBMPBadPixels;
  }
  // The cursor now stands just past the colour table, and the rows are taken from there.
  if (pitch * h > end - cursor) {
    GXReport("BMP pixel rows need %lld bytes, the file holds %lld", (long long)(pitch * h),
             (long long)(end - cursor));
    return GXBMPBadPixels;
  }
  std::memset(image, 0, sizeof *image);
  // The pixels are not copied: the image points into the caller's data, which must outlive it, and
  // writing through the image changes that buffer.
  image->pixels = const_cast<uint8_t*>(cursor);
  std::memcpy(image->palette, palette, sizeof palette);
  // A positive height means the bottom row is stored first, a negative one the top row. The sign
  // is dropped from image->height, so this flag is the only record of the order.
  image->bottomUp = ih.biHeight > 0;
  image->width = int32_t(w);
  image->height = int32_t(h);
  image->pitch = int32_t(pitch);
  GXStandardFormat(&image->format, GXFormatPal8);
  return GXBMPOk;
}

// Headers of 14 and 40 bytes, 4 bytes per colour, then padded rows. For 5 x 2 pixels and 16
// colours: 54 + 64 + 8 * 2 = 134. Returns 0 for arguments that cannot be written.
int32_t GXBMP8FileSize(int width, int height, int colours) {
  if (width <= 0 || height <= 0 || colours < 0 || colours > 256) return 0;
  return 54 + 4 * colours + ((width + 3) & ~3) * height;
}

int GXWriteBMP8(uint8_t* d, int32_t capacity, const uint8_t* pixels, int width, int height, const uint32_t* palette,
                int colours) {
  // The source pixels are rows of exactly width bytes, top row first; padding exists only in the
  // output. The result is the number of bytes written, or 0 with the buffer untouched.
  int32_t size = GXBMP8FileSize(width, height, colours);
  if (!size || size > capacity) return 0;
  // Clearing first gives the row padding and the header fields not set below, such as compression,
  // their value of 0.
  std::memset(d, 0, size_t(size));
  d[0] = 'B';
  d[1] = 'M';
  Put32(d + 2, uint32_t(size));
  Put32(d + 10, uint32_t(54 + 4 * colours));
  Put32(d + 14, 40);
  Put32(d + 18, uint32_t(width));
  Put32(d + 22, uint32_t(height));
  Put16(d + 26, 1);
  Put16(d + 28, 8);
  // A full table is recorded as 0, which BMP_BitmapPalette reads back as 256.
  Put32(d + 46, uint32_t(colours == 256 ? 0 : colours));
  for (int i = 0; i < colours; ++i) Put32(d + 54 + 4 * i, palette[i]);
  uint8_t* rows = d + 54 + 4 * colours;
  int pitch = (width + 3) & ~3;
  for (int y = 0; y < height; ++y)  // bottom-up: the top row is stored last
    std::memcpy(rows + size_t(height - 1 - y) * size_t(pitch), pixels + size_t(y) * size_t(width), size_t(width));
  return size;
}

// ---- pixel formats -------------------------------------------------------------

int GXBitCount(uint32_t mask) { return __builtin_popcount(mask); }
// __builtin_ctz is undefined for 0, so an empty mask gives 32, a shift that Place and the channel
// readers treat as no channel.
int GXLowestBit(uint32_t mask) { return mask ? __builtin_ctz(mask) : 32; }

// x shifted right then left, with shifts of 32 or more giving 0.
static uint32_t Place(uint32_t value, int loss, int shift) {
  // C++ leaves shifts of 32 or more undefined, and formats use such values to mark absent
  // channels, so they are caught here.
  if (loss < 0 || loss >= 32 || shift < 0 || shift >= 32) return 0;
  return (value >> loss) << shift;
}

// A channel of n bits moved to the top of a byte, its top bits repeated into
// the low ones.
static uint32_t Expand(uint32_t c, int n) {
  // For n = 5 and c = 22 (10110): 22 << 3 = 176, then pos becomes -2 and 22 >> 2 = 5 is added,
  // giving 181. Repeating the bits makes full scale reach 255, where a plain shift would stop at
  // 248. Even one bit works: 1 becomes 255.
  if (n <= 0) return 0;
  if (n >= 8) return (c >> (n - 8)) & 255;
  int pos = 8 - n;
  uint32_t x = c << pos;
  while (pos > 0) {
    pos -= n;
    x |= pos >= 0 ? c << pos : c >> -pos;
  }
  return x & 255;
}

// Derives each channel's position and loss from its mask. For a red mask of 0xF800 that is 5 bits,
// shift 11, loss 3: an 8-bit value drops 3 bits and moves up 11. The record is cleared first,
// colour key fields included, so a key must be set after this call.
int GXDescribeFormat(GXPixelFormat* f, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha, int bits) {
  std::memset(f, 0, sizeof *f);
  f->redMask = red;
  f->greenMask = green;
  f->blueMask = blue;
  f->alphaMask = alpha;
  f->redBits = GXBitCount(red);
  f->greenBits = GXBitCount(green);
  f->blueBits = GXBitCount(blue);
  f->alphaBits = GXBitCount(alpha);
  f->redShift = GXLowestBit(red);
  f->greenShift = GXLowestBit(green);
  f->blueShift = GXLowestBit(blue);
  // Without alpha, shift and loss are both 31, so Place shifts any 8-bit alpha down to 0 and adds
  // nothing to the pixel.
  f->alphaShift = alpha ? GXLowestBit(alpha) : 31;
  f->redLoss = 8 - f->redBits;
  f->greenLoss = 8 - f->greenBits;
  f->blueLoss = 8 - f->blueBits;
  f->alphaLoss = alpha ? 8 - f->alphaBits : 31;
  f->hasAlpha = alpha != 0;
  f->bitsPerPixel = bits;
  f->bytesPerPixel = (bits + 7) / 8;
  int r = f->redBits, g = f->greenBits, b = f->blueBits, a = f->alphaBits;
  auto is = [&](int rr, int gg, int bb, int aa) { return r == rr && g == gg && b == bb && a == aa; };
  // Only the bit counts per channel choose the id, not the mask positions or the pixel size. An
  // unlisted combination gets 0, yet its masks and shifts remain usable.
  f->id = is(5, 5, 5, 1)   ? GXFormatARGB1555
          : is(4, 4, 4, 4) ? GXFormatARGB4444
          : is(3, 3, 2, 8) ? GXFormatARGB8332
          : is(8, 8, 8, 8) ? GXFormatARGB8888
          : is(5, 6, 5, 0) ? GXFormatRGB565
          : is(5, 5, 5, 0) ? GXFormatRGB555
          : is(8, 8, 8, 0) ? GXFormatRGB888
          : is(3, 3, 2, 0) ? GXFormatRGB332
                           : 0;
  return f->id;
}

int GXStandardFormat(GXPixelFormat* f, int id) {
  switch (id) {
    case GXFormatRGB332: return GXDescribeFormat(f, 0xE0, 0x1C, 0x03, 0, 8);
    case GXFormatRGB555: return GXDescribeFormat(f, 0x7C00, 0x03E0, 0x001F, 0, 16);
    case GXFormatRGB565: return GXDescribeFormat(f, 0xF800, 0x07E0, 0x001F, 0, 16);
    case GXFormatRGB888: return GXDescribeFormat(f, 0xFF0000, 0xFF00, 0xFF, 0, 24);
    case GXFormatRGB888x32:
      GXDescribeFormat(f, 0xFF0000, 0xFF00, 0xFF, 0, 32);
      // GXDescribeFormat sees 8, 8, 8, 0 and answers GXFormatRGB888, so the id for the 32-bit
      // layout is set afterwards.
      return f->id = GXFormatRGB888x32;
    case GXFormatARGB1555: return GXDescribeFormat(f, 0x7C00, 0x03E0, 0x001F, 0x8000, 16);
    case GXFormatARGB8332: return GXDescribeFormat(f, 0xE0, 0x1C, 0x03, 0xFF00, 16);
    case GXFormatARGB4444: return GXDescribeFormat(f, 0x0F00, 0x00F0, 0x000F, 0xF000, 16);
    case GXFormatARGB8888: return GXDescribeFormat(f, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 32);
    case GXFormatPal4:
    case GXFormatPal8:
      std::memset(f, 0, sizeof *f);
      f->paletteBits = f->bitsPerPixel = id == GXFormatPal4 ? 4 : 8;
      // Stays 1 for 4-bit images too, although two of their pixels share a byte; pixel access goes
      // by bitsPerPixel.
      f->bytesPerPixel = 1;
      // A loss of 8 empties any 8-bit channel and a shift of 32 marks it absent, so converting a
      // colour to a palette format yields 0.
      f->redLoss = f->greenLoss = f->blueLoss = 8;
      f->alphaShift = f->alphaLoss = 31;
      f->redShift = f->greenShift = f->blueShift = 32;
      return f->id = id;
    default: std::memset(f, 0, sizeof *f); return 0;
  }
}

// Low bits are cut off, not rounded, and the colour key is not consulted. In RGB565, 0xFF8040
// becomes 0xF800 | 0x0400 | 0x0008 = 0xFC08.
uint32_t GXColorToPixel(const GXPixelFormat* f, uint32_t argb) {
  uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  return Place(b, f->blueLoss, f->blueShift) | Place(a, f->alphaLoss, f->alphaShift) |
         Place(r, f->redLoss, f->redShift) | Place(g, f->greenLoss, f->greenShift);
}

// Widens each channel with Expand, so the RGB565 pixel 0xFC08 returns as 0x00FF8242. Formats
// without an alpha mask report alpha 0, and those not listed, the palette formats and
// GXFormatRGB332 among them, give 0.
uint32_t GXPixelToColor(const GXPixelFormat* f, uint32_t pixel) {
  switch (f->id) {
    case GXFormatRGB555: case GXFormatRGB565: case GXFormatRGB888: case GXFormatRGB888x32:
    case GXFormatARGB1555: case GXFormatARGB8332: case GXFormatARGB4444: case GXFormatARGB8888: break;
    default: return 0;
  }
  auto channel = [&](uint32_t mask, int shift, int bits) {
    return mask && shift < 32 ? Expand((pixel & mask) >> shift, bits) : 0u;
  };
  uint32_t r = channel(f->redMask, f->redShift, f->redBits);
  uint32_t g = channel(f->greenMask, f->greenShift, f->greenBits);
  uint32_t b = channel(f->blueMask, f->blueShift, f->blueBits);
  uint32_t a = channel(f->alphaMask, f->alphaShift, f->alphaBits);
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Like GXColorToPixel, but with the colour key applied. The comparison with keyLow happens before
// alpha is added, and a match returns keyHigh as the whole pixel, dropping the alpha passed in.
static uint32_t Encode(const GXPixelFormat* f, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  uint32_t v = Place(b, f->blueLoss, f->blueShift) | Place(r, f->redLoss, f->redShift) |
               Place(g, f->greenLoss, f->greenShift);
  if ((f->keyEnabled || f->hasAlpha) && v == f->keyLow) return f->keyHigh;
  return v | Place(a, f->alphaLoss, f->alphaShift);
}

static void Store(uint8_t* d, int bytes, uint32_t v) {
  for (int i = 0; i < bytes; ++i) d[i] = uint8_t(v >> (8 * i));
}
static uint32_t Load(const uint8_t* s, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(s[i]) << (8 * i);
  return v;
}

// Each channel has its own pointer and step, so separate planes (step 1), interleaved bytes (step
// 3 or 4) and one constant value (step 0) all work. A null alpha counts as 0.
void GXWritePixels(uint8_t* d, const GXPixelFormat* f, int count, const uint8_t* red, int redStep,
                   const uint8_t* green, int greenStep, const uint8_t* blue, int blueStep, const uint8_t* alpha,
                   int alphaStep) {
  int bytes = f->bytesPerPixel;
  if (bytes < 1 || bytes > 4) return;
  for (int i = 0; i < count; ++i) {
    uint32_t a = alpha ? alpha[i * alphaStep] : 0;
    Store(d + i * bytes, bytes, Encode(f, red[i * redStep], green[i * greenStep], blue[i * blueStep], a));
  }
}

// Replaces each index by the mean of its colour, in place: 0xFF8001 gives (255 + 128 + 1) / 3 =
// 128. Afterwards the bytes are grey levels and no longer index the palette, so this must run once
// per buffer.
void GXAlphaPaletteToGrey(uint8_t* indices, int count, const uint32_t* palette) {
  for (int i = 0; i < count; ++i) {
    uint32_t c = palette[indices[i]];
    indices[i] = uint8_t((((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)) / 3);
  }
}

// Returns the raw stored value, an index or a packed pixel. Here y counts rows as stored, so
// callers with a bottom-up image convert it first, as the blit does with StoredRow. Coordinates
// are not checked.
uint32_t GXImageGetPixel(const GXImage* im, int x, int y) {
  const uint8_t* row = im->pixels + ptrdiff_t(y) * im->pitch;
  switch (im->format.bitsPerPixel) {
    // Even columns live in the low half of the byte, odd ones in the high half.
    case 4: return x & 1 ? row[x / 2] >> 4 : row[x / 2] & 15;
    case 8: return row[x];
    case 16: return Load(row + 2 * x, 2);
    // 24 bits: low byte first, as GXWritePixels and the devices store them.
    case 24: return Load(row + 3 * x, 3);
    case 32: return Load(row + 4 * x, 4);
    default: return 0;
  }
}

void GXImageSetPixel(GXImage* im, int x, int y, uint32_t v) {
  uint8_t* row = im->pixels + ptrdiff_t(y) * im->pitch;
  switch (im->format.bitsPerPixel) {
    case 4: {
      uint8_t& b = row[x / 2];
      // The other half of the byte belongs to the neighbouring pixel and must be kept.
      b = x & 1 ? uint8_t((b & 0x0F) | ((v & 15) << 4)) : uint8_t((b & 0xF0) | (v & 15));
      break;
    }
    case 8: row[x] = uint8_t(v); break;
    case 16: Store(row + 2 * x, 2, v); break;
    case 24: Store(row + 3 * x, 3, v); break;
    case 32: Store(row + 4 * x, 4, v); break;
    default: break;
  }
}

// ---- blits ---------------------------------------------------------------------

static int StoredRow(const GXImage* im, int y, int i) { return im->bottomUp ? im->height - y - i - 1 : y + i; }

// Takes one of three paths: palette to palette, palette to direct colour, or direct to direct.
// Coordinates count from the top row; StoredRow maps them separately for each image, so images of
// opposite row order still copy upright.
void GXBlitImage(GXImage* d, int dx, int dy, const GXImage* s, int sx, int sy, int width, int height) {
  if (!d->pixels || !s->pixels || width <= 0 || height <= 0) return;
  // Keep the block inside both images.
  if (sx < 0 || sy < 0 || dx < 0 || dy < 0) return;
  // Blocks that overhang the right or bottom edge are trimmed, while negative origins were refused
  // above.
  if (sx + width > s->width) width = s->width - sx;
  if (dx + width > d->width) width = d->width - dx;
  if (sy + height > s->height) height = s->height - sy;
  if (dy + height > d->height) height = d->height - dy;
  if (width <= 0 || height <= 0) return;
  GXC* c = GXCurrent;
  bool srcPal = s->format.paletteBits != 0, dstPal = d->format.paletteBits != 0;
  int bytes = d->format.bytesPerPixel;

  // Indices are copied as they are, without matching the two palettes. If the source has an alpha
  // plane, pixels below 128 take the first destination entry equal to the context's colour key;
  // without such an entry alpha is ignored.
  if (srcPal && dstPal) {
    int key = -1;
    if (s->alpha && c)
      for (int k = 0; k < 256; ++k)
        if (d->palette[k] == c->colourKey) {
          key = k;
          break;
        }
    for (int i = 0; i < height; ++i) {
      int sr = StoredRow(s, sy, i), dr = StoredRow(d, dy, i);
      for (int j = 0; j < width; ++j) {
        uint32_t index = GXImageGetPixel(s, sx + j, sr);
        // The alpha plane has one byte per pixel and no row padding, so its rows advance by width,
        // not pitch. It shares the row order of the pixels.
        if (key >= 0 && s->alpha[ptrdiff_t(sr) * s->width + sx + j] < 128) index = uint32_t(key);
        GXImageSetPixel(d, dx + j, dr, index);
      }
    }
    return;
  }

  if (srcPal) {
    if (bytes < 1 || bytes > 4) return;
    uint32_t entry[256];
    // With an alpha plane the table is built with alpha 0, leaving those bits empty for the
    // per-pixel value added below; without one every entry is opaque.
    uint32_t constAlpha = s->alpha ? 0 : 255;
    for (int k = 0; k < 256; ++k) {
      uint32_t p = s->palette[k];
      entry[k] = Encode(&d->format, (p >> 16) & 255, (p >> 8) & 255, p & 255, constAlpha);
    }
    const GXPixelFormat& f = d->format;
    for (int i = 0; i < height; ++i) {
      int sr = StoredRow(s, sy, i), dr = StoredRow(d, dy, i);
      uint8_t* out = d->pixels + ptrdiff_t(dr) * d->pitch + ptrdiff_t(dx) * bytes;
      const uint8_t* in = s->pixels + ptrdiff_t(sr) * s->pitch;
      const uint8_t* al = s->alpha ? s->alpha + ptrdiff_t(sr) * s->width : nullptr;
      // These pixel sizes take no alpha plane here: the row is skipped and the destination keeps
      // its contents.
      if (al && (bytes == 1 || bytes == 3)) {
        GXReport(bytes == 1 ? "Alpha channel not supported for 8bit textures!"
                            : "Alpha channel not supported for 24bit textures!");
        continue;
      }
      for (int j = 0; j < width; ++j) {
        uint32_t v = entry[in[sx + j]];
        if (al) {
          uint32_t a = al[sx + j];
          // In keyed mode a 16-bit destination gets the key pixel wherever alpha is below 128;
          // otherwise the alpha bits are merged into the table entry.
          v = (bytes == 2 && c && c->keyedAlpha && a < 128) ? f.keyHigh : v | Place(a, f.alphaLoss, f.alphaShift);
        }
        Store(out + j * bytes, bytes, v);
      }
    }
    return;
  }

  if (dstPal) return;  // direct colour cannot be turned into palette indices
  int sbytes = s->format.bytesPerPixel;
  if (sbytes < 1 || sbytes > 4 || bytes < 1 || bytes > 4) return;
  for (int i = 0; i < height; ++i) {
    int sr = StoredRow(s, sy, i), dr = StoredRow(d, dy, i);
    const uint8_t* in = s->pixels + ptrdiff_t(sr) * s->pitch + ptrdiff_t(sx) * sbytes;
    uint8_t* out = d->pixels + ptrdiff_t(dr) * d->pitch + ptrdiff_t(dx) * bytes;
    // GXDescribeFormat gives 24-bit and 32-bit RGB the same id, so the byte counts must agree as
    // well. Equal layouts are copied raw, with no key substitution, and memmove allows the two row
    // ranges to overlap.
    if (s->format.id == d->format.id && sbytes == bytes) {
      std::memmove(out, in, size_t(width) * size_t(bytes));
      continue;
    }
    for (int j = 0; j < width; ++j) {
      uint32_t argb = GXPixelToColor(&s->format, Load(in + j * sbytes, sbytes));
      Store(out + j * bytes, bytes,
            Encode(&d->format, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24));
    }
  }
}

// ---- screenshots ---------------------------------------------------------------
//
// Output: "BM", file size, two zero words, pixel offset 54; a 40-byte info
// header (width, positive height, 1 plane, 32 bits, no compression, image
// size); then the rows bottom-up as blue, green, red, x bytes.

int GXSaveScreenBMP(const char* name, int x0, int y0, int x1, int y1, int lockMode) {
  GXC* c = GXCurrent;
  int width = x1 - x0, height = y1 - y0;
  if (!c || !name || width <= 0 || height <= 0 || x0 < 0 || y0 < 0) return 0;
  char path[300];
  // snprintf returns the length it wanted, so a result of at least the buffer size means the name
  // was cut; that is refused rather than written under another name.
  if (std::snprintf(path, sizeof path, "%s.bmp", name) >= int(sizeof path)) {
    GXReport("screenshot name too long: %.40s", name);
    return 0;
  }
  GXFrameBufferLock lock{};
  GXPixelFormat format{};
  // Success is -1. Past this point every path must reach the unlock and the frees at the end, so
  // later failures only leave written at 0.
  if (c->lockFrameBuffer(&lock, &format, 1, lockMode) != -1) return 0;
  int bytes = format.bytesPerPixel;
  int written = 0;
  size_t rowBytes = size_t(width) * size_t(bytes);
  size_t dibBytes = size_t(width) * size_t(height) * 4;
  // An unsupported pixel size gives a null raw, which in turn skips the second allocation and the
  // conversion.
  uint8_t* raw = (bytes >= 2 && bytes <= 4) ? static_cast<uint8_t*>(c->allocate(uint32_t(rowBytes * height))) : nullptr;
  uint8_t* file = raw ? static_cast<uint8_t*>(c->allocate(uint32_t(54 + dibBytes))) : nullptr;
  if (raw && file) {
    for (int i = 0; i < height; ++i)  // the first row read is stored last
      c->readFrameBuffer(&lock, x0, y0 + i, int(rowBytes), raw + size_t(height - 1 - i) * rowBytes);
    uint8_t* px = file + 54;
    for (size_t k = 0; k < size_t(width) * size_t(height); ++k) {
      const uint8_t* s = raw + k * size_t(bytes);
      uint8_t* d = px + 4 * k;
      // Two-byte pixels are unpacked through the format's masks. Larger ones are reordered by
      // position alone: byte 0 goes to the red place, byte 2 to the blue, and a fourth byte is
      // carried along.
      if (bytes == 2) {
        uint32_t v = Load(s, 2);
        auto ch = [&](uint32_t mask, int shift, int bits) {
          return mask && shift < 32 ? Expand((v & mask) >> shift, bits) : 0u;
        };
        Store(d, 4, (ch(format.redMask, format.redShift, format.redBits) << 16) |
                        (ch(format.greenMask, format.greenShift, format.greenBits) << 8) |
                        ch(format.blueMask, format.blueShift, format.blueBits));
      } else {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = bytes == 4 ? s[3] : 0;
      }
    }
    // Only the header is cleared, since the pixel loop has already filled the rest; the fields not
    // set below stay 0.
    std::memset(file, 0, 54);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file + 2, uint32_t(54 + dibBytes));
    Put32(file + 10, 54);
    Put32(file + 14, 40);
    Put32(file + 18, uint32_t(width));
    Put32(file + 22, uint32_t(height));
    Put16(file + 26, 1);
    Put16(file + 28, 32);
    Put32(file + 34, uint32_t(dibBytes));
    written = WinWriteFileAtomic(path, file, 54 + dibBytes);
    if (!written) GXReport("cannot write screenshot %s", path);
  }
  c->unlockFrameBuffer(&lock);
  if (file) c->free(file);
  if (raw) c->free(raw);
  return written;
}

// Image records shared by the texture manager, the image readers and the back
// ends: the pixel-format description, an image in memory and the frame-buffer
// lock. The conversions and BMP readers that work on them live with the image
// layer.
#pragma once
#include <cstdint>

// Pixel format ids.
enum {
  GXFormatRGB332 = 3,
  GXFormatRGB555 = 5,
  GXFormatRGB565 = 6,
  GXFormatRGB888 = 7,
  GXFormatRGB888x32 = 8,
  GXFormatPal4 = 17,
  GXFormatPal8 = 18,
  GXFormatARGB1555 = 37,
  GXFormatARGB8332 = 67,
  GXFormatARGB4444 = 68,
  GXFormatARGB8888 = 71,
  GXFormatClassOnly = 73,
};

// 24 ints. Note the channel order red, blue, green of the bit counts and shifts.
struct GXPixelFormat {
  int32_t redBits, blueBits, greenBits, alphaBits;
  int32_t paletteBits;
  uint32_t redMask, greenMask, blueMask, alphaMask;
  int32_t redShift, blueShift, greenShift, alphaShift;
  int32_t redLoss, greenLoss, blueLoss, alphaLoss;
  uint32_t keyLow, keyHigh;
  int32_t keyEnabled;
  int32_t hasAlpha;
  int32_t bitsPerPixel, bytesPerPixel;
  int32_t id;
};

struct GXImage {
  uint8_t* pixels;    // first byte of row 0 as stored
  uint8_t* alpha;     // optional plane of one byte per pixel, or null
  uint32_t palette[256];
  int32_t bottomUp;
  int32_t width, height;
  int32_t pitch;
  GXPixelFormat format;
};

struct GXFrameBufferLock {
  int32_t buffer;  // 0 front, 1 back, other values a caller's surface
  int32_t mode;    // 0 read, 1 write, other values both
  uint8_t* pixels;
  int32_t pitch;
  int32_t bytesPerPixel;
};

// A file image handed to a back end's BMP loader.
struct GXFileData {
  const void* data;
  int32_t size;
};

// Device format list: filled by the back end at start-up.
enum { GXMaxDeviceFormats = 32 };

// ---- BMP files ---------------------------------------------------------------
//
// The library's own bitmaps are uncompressed 8-bit palettized BMP files,
// little-endian throughout:
//   0  "BM"            2  file size (must equal the buffer length)
//   6  reserved x2    10  pixel offset (read, not used)
//  14  info header size (taken as 40)  18 width (signed)  22 height (signed,
//      positive: bottom-up rows)  26 planes (1)  28 bits (8)  30 compression (0)
//  34  image size, x/y pixels per metre, colours used (0: 256), important
//  54  palette: entries x {blue, green, red, reserved} words
//      then the pixel rows, one byte per pixel, each row padded to 4 bytes.

struct BMPFileHeader {
  uint16_t bfType;
  uint32_t bfSize;
  uint16_t bfReserved1, bfReserved2;
  uint32_t bfOffBits;
};

struct BMPInfoHeader {
  uint32_t biSize;
  int32_t biWidth, biHeight;
  uint16_t biPlanes, biBitCount;
  uint32_t biCompression, biSizeImage;
  int32_t biXPelsPerMeter, biYPelsPerMeter;
  uint32_t biClrUsed, biClrImportant;
};

// Each reads one part at *cursor, advancing it; 1 on success, 0 on failure.
int BMP_BitmapFileHeader(BMPFileHeader* header, const uint8_t** cursor, const uint8_t* end);
int BMP_BitmapInfoHeader(BMPInfoHeader* header, const uint8_t** cursor, const uint8_t* end);
int BMP_BitmapPalette(uint32_t palette[256], const BMPInfoHeader* header, const uint8_t** cursor,
                      const uint8_t* end);
// Colours and colour-table bytes of a packed DIB header (12-byte core header
// or a 40-byte info header).
int BMP_ColorCount(const void* dibHeader);
int BMP_ColorTableSize(const void* dibHeader);

// Which reader refused a file, so callers can name it in their message.
enum { GXBMPOk = 0, GXBMPBadFileHeader, GXBMPBadInfoHeader, GXBMPBadPalette, GXBMPBadPixels };
// Reads a whole 8-bit BMP into an image whose pixels point into the buffer
// (format 18, bottomUp from the height's sign, pitch the padded row).
int GXReadBMP(GXImage* image, const void* data, int32_t size);
// Writes an 8-bit palettized BMP of a top-down image of width x height bytes;
// the result is the file's bytes (for tools and tests).
int GXWriteBMP8(uint8_t* destination, int32_t capacity, const uint8_t* pixels, int width, int height,
                const uint32_t* palette, int colours);
int32_t GXBMP8FileSize(int width, int height, int colours);

// ---- pixel formats -------------------------------------------------------------

int GXBitCount(uint32_t mask);
int GXLowestBit(uint32_t mask);
// Fills a format from its masks and size; the id by the channel layout, 0
// when the layout is not usable.
int GXDescribeFormat(GXPixelFormat* format, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha,
                     int bitsPerPixel);
// The standard layout of a format id (3, 5, 6, 7, 8, 17, 18, 37, 67, 68, 71);
// 0 for other ids.
int GXStandardFormat(GXPixelFormat* format, int id);
uint32_t GXColorToPixel(const GXPixelFormat* format, uint32_t argb);
uint32_t GXPixelToColor(const GXPixelFormat* format, uint32_t pixel);
void GXWritePixels(uint8_t* destination, const GXPixelFormat* format, int count, const uint8_t* red, int redStep,
                   const uint8_t* green, int greenStep, const uint8_t* blue, int blueStep, const uint8_t* alpha,
                   int alphaStep);
void GXBlitImage(GXImage* destination, int dx, int dy, const GXImage* source, int sx, int sy, int width,
                 int height);
void GXAlphaPaletteToGrey(uint8_t* indices, int count, const uint32_t* palette);
uint32_t GXImageGetPixel(const GXImage* image, int x, int y);
void GXImageSetPixel(GXImage* image, int x, int y, uint32_t value);

// ---- screenshots -------------------------------------------------------------

// Writes [x0, x1) x [y0, y1) of the back buffer as "<name>.bmp", a 32-bit
// uncompressed BMP. 1 when the file was written, 0 otherwise.
int GXSaveScreenBMP(const char* name, int x0, int y0, int x1, int y1, int lockMode);

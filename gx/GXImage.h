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

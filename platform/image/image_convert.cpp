// Decoding goes through libpng, libjpeg-turbo and giflib. Their error
// handlers are turned into a refusal: a fatal error jumps back out of the
// decoder (libpng, libjpeg) or comes back as a code (giflib), and a warning
// about damaged data (a libjpeg "corrupt data" warning) refuses the picture
// as well. The size in the header is checked before any pixels are
// allocated.
#include "platform/image/image_convert.h"

#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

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

// Only data that starts like the named format is handed to its decoder.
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


// A decoded picture: width x height pixels of red, green, blue, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  std::vector<uint8_t*> rows;

  // Room for the pixels once the header's size is known; false when refused.
  bool Allocate(uint32_t w, uint32_t h) {
    if (w == 0 || h == 0 || w > uint32_t(kImageMaxSide) || h > uint32_t(kImageMaxSide) ||
        int64_t(w) * int64_t(h) > kImageMaxPixels)
      return false;
    width = int(w);
    height = int(h);
    rgb.assign(size_t(w) * size_t(h) * 3, 0);
    rows.resize(h);
    for (uint32_t y = 0; y < h; ++y) rows[y] = rgb.data() + size_t(y) * size_t(w) * 3;
    return true;
  }
};

// --- PNG -------------------------------------------------------------------
// The decoding functions with a setjmp hold only plain locals: a jump back
// skips no destructor and leaves no local in doubt; the picture is the
// caller's.

struct MemorySource {
  const uint8_t* data;
  size_t size;
  size_t at;
};

void PngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (count > source->size - source->at) png_error(png, "data ends early");
  std::memcpy(out, source->data + source->at, count);
  source->at += count;
}
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

bool DecodePng(const uint8_t* data, size_t size, Picture& picture) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  MemorySource source{data, size, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, PngRead);
  png_set_user_limits(png, kImageMaxSide, kImageMaxSide);
  png_set_chunk_malloc_max(png, 16u << 20);
  png_read_info(png, info);
  if (!picture.Allocate(png_get_image_width(png, info), png_get_image_height(png, info)))
    png_error(png, "picture too large");
  // Everything to 8-bit red, green, blue: palettes and grey expanded,
  // 16-bit samples cut to their high byte, alpha dropped.
  png_byte colour = png_get_color_type(png, info);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(picture.width) * 3) png_error(png, "unexpected row layout");
  png_read_image(png, picture.rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// --- JPEG ------------------------------------------------------------------

// Progressive files may hold any number of scans, each a pass over the
// whole picture; more than this is refused as damaged.
constexpr int kJpegMaxScans = 500;

struct JpegErrors {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
void JpegMessage(j_common_ptr info, int level) {
  if (level < 0) JpegFail(info);  // a warning: the data is damaged
}
void JpegProgress(j_common_ptr info) {
  if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kJpegMaxScans)
    JpegFail(info);
}

bool DecodeJpeg(const uint8_t* data, size_t size, Picture& picture) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  jpeg_progress_mgr progress;
  std::memset(&info, 0, sizeof info);
  std::memset(&progress, 0, sizeof progress);
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFail;
  errors.manager.emit_message = JpegMessage;
  progress.progress_monitor = JpegProgress;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.progress = &progress;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) JpegFail(reinterpret_cast<j_common_ptr>(&info));
  if (!picture.Allocate(info.image_width, info.image_height)) JpegFail(reinterpret_cast<j_common_ptr>(&info));
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3 || int(info.output_width) != picture.width ||
      int(info.output_height) != picture.height)
    JpegFail(reinterpret_cast<j_common_ptr>(&info));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = picture.rows[info.output_scanline];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_destroy_decompress(&info);
  return true;
}

// --- GIF -------------------------------------------------------------------

int GifRead(GifFileType* gif, GifByteType* out, int count) {
  auto* source = static_cast<MemorySource*>(gif->UserData);
  size_t n = count > 0 ? size_t(count) : 0;
  if (n > source->size - source->at) n = source->size - source->at;
  std::memcpy(out, source->data + source->at, n);
  source->at += n;
  return int(n);
}

struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

// The first frame on the logical screen. Screen pixels outside the frame
// take the background colour (when it is not entry 0), transparent pixels
// stay black.
bool DecodeGif(const uint8_t* data, size_t size, Picture& picture) {
  MemorySource source{data, size, 0};
  int error = 0;
  GifCloser file{DGifOpen(&source, GifRead, &error)};
  GifFileType* gif = file.gif;
  if (!gif || gif->SWidth <= 0 || gif->SHeight <= 0 || gif->SWidth > kGifMaxScreenSide ||
      gif->SHeight > kGifMaxScreenSide)
    return false;
  if (!picture.Allocate(uint32_t(gif->SWidth), uint32_t(gif->SHeight))) return false;
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
    if (type == TERMINATE_RECORD_TYPE) return false;  // no frame at all
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) transparent = (block[1] & 1) ? block[4] : -1;
      while (block)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return false;
    if (DGifGetImageDesc(gif) != GIF_OK) return false;
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || frame.Left < 0 || frame.Top < 0 || frame.Width <= 0 || frame.Height <= 0 ||
        frame.Left + frame.Width > picture.width || frame.Top + frame.Height > picture.height)
      return false;
    const ColorMapObject* screen = gif->SColorMap;
    if (screen && gif->SBackGroundColor > 0 && gif->SBackGroundColor < screen->ColorCount) {
      const GifColorType& c = screen->Colors[gif->SBackGroundColor];
      for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
          if (y >= frame.Top && y < frame.Top + frame.Height && x >= frame.Left && x < frame.Left + frame.Width)
            continue;
          uint8_t* p = picture.rows[size_t(y)] + 3 * size_t(x);
          p[0] = c.Red;
          p[1] = c.Green;
          p[2] = c.Blue;
        }
    }
    // Interlaced frames store rows 0, 8, 16..., then 4, 12..., then 2, 6...,
    // then 1, 3, 5...
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    std::vector<GifPixelType> line(size_t(frame.Width));
    for (int pass = frame.Interlace ? 0 : 3; pass < 4; ++pass) {
      int start = frame.Interlace ? kStart[pass] : 0, step = frame.Interlace ? kStep[pass] : 1;
      for (int y = start; y < frame.Height; y += step) {
        if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) return false;
        uint8_t* out = picture.rows[size_t(frame.Top + y)] + 3 * size_t(frame.Left);
        for (int x = 0; x < frame.Width; ++x, out += 3) {
          int index = line[size_t(x)];
          if (index == transparent || index >= map->ColorCount) continue;
          out[0] = map->Colors[index].Red;
          out[1] = map->Colors[index].Green;
          out[2] = map->Colors[index].Blue;
        }
      }
    }
    return true;
  }
}

}  // namespace

bool ImageConvertToBmp(const uint8_t* data, size_t size, const char* format, std::vector<uint8_t>& bmp,
                       int depth) {
  bmp.clear();
  Format f = FormatFromName(format);
  if (!data || size > size_t(INT32_MAX) || !SignatureMatches(f, data, size)) return false;
  if (depth != kImageBmpNative && depth != kImageBmp8 && depth != kImageBmp24) return false;
  Picture picture;
  bool decoded = f == Format::kPng    ? DecodePng(data, size, picture)
                 : f == Format::kJpeg ? DecodeJpeg(data, size, picture)
                                      : DecodeGif(data, size, picture);
  if (!decoded) return false;
  int w = picture.width, h = picture.height;
  const uint8_t* rgb = picture.rgb.data();
  if (depth == kImageBmpNative) depth = HasAtMost256Colours(rgb, size_t(w) * size_t(h)) ? 8 : 24;
  if (depth == kImageBmp8)
    Write8(bmp, rgb, w, h);
  else
    Write24(bmp, rgb, w, h);
  return true;
}

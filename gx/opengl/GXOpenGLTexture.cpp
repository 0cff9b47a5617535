// OpenGL back end: textures. Every texture keeps all its levels in one
// system-memory buffer and is uploaded from it as an OpenGL texture object,
// one mip level at a time.
//
// Buffer layout: the top level first, then each smaller level down to 1x1
// for a mip-mapped texture; a level of size s takes bytesPerPixel x s x s
// bytes, rows of bytesPerPixel x s bytes, top row first.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gx/GXStats.h"
#include "gx/opengl/GXOpenGL.h"

// OpenGL upload format of a GX format id; 0 when there is none.
static GLenum GXGLFormatOf(int formatId);

namespace {

GXGLTexture* GL(GXTexture* t) { return reinterpret_cast<GXGLTexture*>(t); }

// The alpha plane of the last BMP load, read by the texture manager while it
// fills the levels.
std::vector<uint8_t> lastAlpha;

int BytesPerPixel(const GXTexture* t) { return t->format.bytesPerPixel > 0 ? t->format.bytesPerPixel : 1; }

// Offset of a level in the buffer, or -1 when the texture has no such level.
int64_t LevelOffset(const GXTexture* t, int level) {
  if (level < 1 || level > t->levels) return -1;
  if (!t->mipmapped && level != t->levels) return -1;
  int64_t offset = 0;
  for (int l = t->levels; l > level; --l) {
    const int64_t size = GXLevelToSize(l);
    offset += BytesPerPixel(t) * size * size;
  }
  return offset;
}

// The alpha class of an uploaded level (red, green, blue, alpha bytes);
// other upload formats count as translucent.
int AlphaClass(GLenum format, const GXImage& image) {
  if (format != GL_RGBA || image.format.bytesPerPixel != 4 || !image.pixels) return GXGLAlphaTranslucent;
  const size_t texels = size_t(image.width) * size_t(image.height);
  int found = GXGLAlphaOpaque;
  for (size_t i = 0; i < texels; ++i) {
    const uint8_t a = image.pixels[i * 4 + 3];
    if (a == 0) {
      found = GXGLAlphaCutOut;
    } else if (a != 255) {
      return GXGLAlphaTranslucent;
    }
  }
  return found;
}

// A texture object about to be deleted: what waits to be drawn with it is
// drawn first, and the driver falls back to no texture when it was bound.
void Forget(GXGLTexture* g) {
  if (!g->glName) return;
  GXFlushGL();
  if (GXStreamBoundTextureGL() == g->glName) GXStreamTextureGL(0, GXGLAlphaOpaque);
}

}  // namespace

GLenum GXGLFormatOf(int id) {
  switch (id) {
    case 6: case 8: case 18: case 67: case 71:
      return GL_RGBA;
    case 37:
      return GL_RGB5_A1;
    case 68:
      return GL_RGBA4;
    default:
      return 0;
  }
}

int GXCreateTextureGL(GXTexture* t) {
  GXC* c = GXCurrent;
  if (!t) return 0;
  GXGLTexture* g = GL(t);
  g->glFormat = GXGLFormatOf(t->format.id);
  // Room for the texture's own top level and its chain: the detail cap lets
  // textures reach 512 x 512 (and more), so no fixed size serves.
  const int32_t bytes = GXTextureBytes(t, t->levels, t->mipmapped);
  g->pixels = bytes > 0 ? static_cast<uint8_t*>(c->allocate(uint32_t(bytes))) : nullptr;
  if (!g->pixels) return 0;
  std::memset(g->pixels, 0, size_t(bytes));
  return -1;
}

GXTexture* GXLoadTextureBMPGL(const char* name, GXImage* image, int format, int flags, int, GXFileData colour,
                              GXFileData alpha) {
  GXC* c = GXCurrent;
  const char* n = name ? name : "";
  GXImage main{};
  if (!GXReadTextureBMP(n, colour, alpha, &main, &lastAlpha)) return nullptr;
  const int mip = main.width + main.width / 2 == main.height ? GXLoadMipChain : 0;
  GXTexture* t = GXCreateTextureRecord(n, format, (flags & ~GXLoadMipChain) | mip, GXSizeToLevel(main.width),
                                       sizeof(GXGLTexture));
  if (!t) return nullptr;
  if (GXCreateTextureGL(t) != -1) {
    c->free(t);
    return nullptr;
  }
  if (image) {
    *image = main;
    image->alpha = lastAlpha.empty() ? nullptr : lastAlpha.data();
  }
  return t;
}

int GXLockTextureGL(GXImage* image, GXTexture* t, int mode, int level) {
  if (!t) return 1;
  if (t->locked) return 5;
  if (t->resident && mode != 0) GXEvictTexture(t);
  const int64_t offset = LevelOffset(t, level);
  GXGLTexture* g = GL(t);
  if (offset < 0 || !g->pixels) return 1;
  const int size = GXLevelToSize(level);
  if (image) {
    std::memset(image, 0, sizeof *image);
    image->pixels = g->pixels + offset;
    image->alpha = nullptr;
    image->width = image->height = size;
    image->pitch = BytesPerPixel(t) * size;
    image->format = t->format;
  }
  t->lockBits |= 1u << level;
  return -1;
}

int GXUnlockTextureGL(GXTexture* t, int level) {
  if (t && level >= 0 && level < 32) t->lockBits &= ~(1u << level);
  return -1;
}

int GXUpdateTexturePaletteGL(GXTexture*, const uint32_t*, int) { return -1; }

void GXSetTextureColorKeyGL(GXTexture* t, uint32_t key) {
  if (!t) return;
  GL(t)->colourKeyed = 1;
  GL(t)->keyColour = key;
}

int GXLoadVideoTextureGL(GXTexture* t, int lastLevel, int firstLevel) {
  GXC* c = GXCurrent;
  if (!t) return 0;
  if (t->lockBits) return 6;
  GXFlushGL();
  GXGLTexture* g = GL(t);
  if (g->glName) gl.DeleteTextures(1, &g->glName);
  g->glName = 0;
  gl.GenTextures(1, &g->glName);
  if (lastLevel < 1) lastLevel = 1;
  int uploaded = 0;
  int alphaClass = GXGLAlphaOpaque;
  for (int level = firstLevel; level >= lastLevel; --level) {
    gl.BindTexture(GL_TEXTURE_2D, g->glName);
    GXImage image{};
    if (c->lockTexture(&image, t, 2, level) != -1) break;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->mipmapped ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    gl.PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    gl.TexImage2D(GL_TEXTURE_2D, uploaded, 4, image.width, image.height, 0, g->glFormat ? g->glFormat : GL_RGBA,
                  GL_UNSIGNED_BYTE, image.pixels);
    alphaClass = std::min(alphaClass, AlphaClass(g->glFormat, image));
    c->unlockTexture(t, level);
    ++uploaded;
  }
  // Only the uploaded levels count: a texture without its small levels stays
  // complete under the mip-map filters.
  if (uploaded > 0) gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, uploaded - 1);
  t->backEndHandle = uploaded;
  t->residentLevel = firstLevel;
  g->alphaClass = alphaClass;
  // The new texture object is left bound.
  GXStreamTextureGL(g->glName, g->alphaClass);
  return -1;
}

int GXUnloadVideoTextureGL(GXTexture* t) {
  if (!t) return -1;
  GXGLTexture* g = GL(t);
  Forget(g);
  if (g->glName) gl.DeleteTextures(1, &g->glName);
  g->glName = 0;
  t->residentLevel = 0;
  t->backEndHandle = 0;
  return -1;
}

void GXFreeTextureGL(GXTexture* t) {
  GXC* c = GXCurrent;
  if (!t) return;
  GXGLTexture* g = GL(t);
  Forget(g);
  if (g->glName && gl.DeleteTextures) gl.DeleteTextures(1, &g->glName);
  g->glName = 0;
  if (g->pixels) c->free(g->pixels);
  g->pixels = nullptr;
}

int GXSelectTextureGL(GXTexture* t) {
  GXC* c = GXCurrent;
  if (!t || t->serial == 0) {
    // No texture image: the vertex colours alone, as from an opaque texture.
    GXStreamTextureGL(0, GXGLAlphaOpaque);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    return -1;
  }
  if (t->lockBits) return 6;
  GXStreamTextureGL(GL(t)->glName, GL(t)->alphaClass);
  gl.BindTexture(GL_TEXTURE_2D, GL(t)->glName);
  GXStatRingAdd(&c->statRings[GXRingStateChanges], 1);
  if (t->format.id == GXFormatPal4 || t->format.id == GXFormatPal8)
    GXStatRingAdd(&c->statRings[GXRingTextureBytes], 1024);
  return -1;
}

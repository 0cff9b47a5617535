// Interim forms of the functions that the context start-up, the scene reset
// and the frame calls use from the lighting, drawing, texture, font and
// statistics modules. Each does the least those callers need; the module that
// brings the full version deletes its entry here (a duplicate definition at
// link time points at any that were missed).
#include <cstdio>
#include <cstring>

#include "gx/GXContext.h"
#include "gx/GXDraw.h"
#include "gx/GXFont.h"
#include "gx/GXLight.h"
#include "gx/GXSkipList.h"
#include "gx/GXStats.h"
#include "gx/GXTexture.h"

// Lights: slot 0 white ambient at full intensity, the others switched off.
void GXResetLights() {
  GXC* c = GXCurrent;
  std::memset(c->lights, 0, sizeof c->lights);
  GXLight& l = c->lights[0].light;
  l.type = GXLightAmbient;
  l.ambient[0] = l.ambient[1] = l.ambient[2] = 1.0f;
  l.intensity = 1.0f;
  c->lights[0].enabled = 1;
  for (int i = 1; i < GXMaxLights; ++i) c->lights[i].light.type = GXLightAmbient;
  c->lightsInUse = 1;
}

// Deferred list: nothing is queued yet, so emptying it is all there is.
void GXResetDeferred() {
  GXC* c = GXCurrent;
  c->deferred.batchCount = c->deferred.vertexCount = c->deferred.triangleCount = 0;
}

void GXFlushDeferred() { GXResetDeferred(); }

// Statistics rings.
void GXStatRingInit(GXStatRing* ring) {
  std::memset(ring->slots, 0, sizeof ring->slots);
  ring->enabled = 1;
  ring->mask = -1;
}

void GXDrawStatistics() {}
void GXBuildSpheres() {}

// Textures: a name cache over the back end's BMP loader.
void GXInitTextures() {
  GXC* c = GXCurrent;
  std::memset(&c->nullTexture, 0, sizeof c->nullTexture);
  std::strcpy(c->nullTexture.name, "NULL TEXTURE");
  c->textureSerial = 1;
  c->priorityWeight = 1.0f;
  c->recencyWeight = 0.1f;
  c->heatWeight = 0.05f;
  c->ageWeight = 0.05f;
  for (int32_t& f : c->formatForClass) f = -1;
  c->textureList = GXSkipListCreate(12);
  c->residentList = GXSkipListCreate(12);
  GXResetTextureStack();
}

void GXReleaseTextures() {
  GXC* c = GXCurrent;
  if (c->textureList) {
    for (GXSkipNode n = GXSkipListFirst(c->textureList); n;) {
      GXSkipNode next = GXSkipListNext(n);
      if (c->freeTexture) c->freeTexture(static_cast<GXTexture*>(GXSkipListItem(n)));
      n = next;
    }
    GXSkipListDestroy(c->textureList);
    c->textureList = nullptr;
  }
  if (c->residentList) {
    GXSkipListDestroy(c->residentList);
    c->residentList = nullptr;
  }
}

void GXResetTextureStack() {
  GXC* c = GXCurrent;
  c->textureStackDepth = 0;
  c->textureStack[0] = &c->nullTexture;
  c->currentTexture = &c->nullTexture;
}

// Only the null texture is ever current here, and residency skips serial 0.
void GXUpdateTextureResidency(int /*force*/) {}
void GXAgeTextures() {}

GXTexture* GXLoadTexture(const char* name, int formatClass, int flags) {
  GXC* c = GXCurrent;
  if (!name || std::strlen(name) >= sizeof(GXTexture::name)) {
    GXReport("texture name too long: %.40s", name ? name : "");
    return nullptr;
  }
  if (c->textureList) {
    if (GXSkipNode n = GXSkipListFind(c->textureList, name)) return static_cast<GXTexture*>(GXSkipListItem(n));
  }
  char file[40];
  int32_t colourSize = 0, alphaSize = 0;
  std::snprintf(file, sizeof file, "%s.bmp", name);
  void* colour = c->loadFile ? c->loadFile(&colourSize, file) : nullptr;
  if (!colour) {
    GXReport("cannot load texture %s", file);
    return nullptr;
  }
  std::snprintf(file, sizeof file, "%sa.bmp", name);
  void* alpha = c->loadFile(&alphaSize, file);
  GXImage image{};
  GXTexture* t = c->loadTextureBMP(name, &image, formatClass, flags | 1, 2, GXFileData{colour, colourSize},
                                   GXFileData{alpha, alpha ? alphaSize : 0});
  c->freeFile(colour);
  if (alpha) c->freeFile(alpha);
  if (!t) return nullptr;
  t->serial = c->textureSerial++;
  if (c->textureList) GXSkipListInsert(c->textureList, t);
  return t;
}

// Fonts: the bitmap becomes the font's texture; glyph cells are not read yet.
int GXLoadFont(GXFont* font, const char* name, float spacing, float rise, int formatClass, int flags) {
  std::memset(font, 0, sizeof *font);
  std::snprintf(font->name, sizeof font->name, "%s", name);
  font->spacing = spacing;
  font->rise = rise;
  font->texture = GXLoadTexture(name, formatClass, flags);
  return font->texture ? -1 : 1;
}

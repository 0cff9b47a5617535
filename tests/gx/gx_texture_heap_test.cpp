// The texture manager runs its per-frame ageing and its eviction walks
// without the C++ heap: what it needs comes from the context's allocator.
// This program counts every operator new while the walks run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "tests/gx/gx_null_context.h"

namespace {
bool gCounting = false;
long gNews = 0;

void* Allocate(std::size_t n) {
  if (gCounting) ++gNews;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(GXTextureHeap, AgeingAndEvictionWalksTakeNoHeapMemory) {
  NullContext c;
  ASSERT_TRUE(c.started);
  c->textureResidency = 1;
  GXNullState().textureSize = 64;
  GXTexture* textures[6];
  for (int i = 0; i < 6; ++i) {
    std::string name = "heap" + std::to_string(i);
    GXNullState().files[name + ".bmp"] = {1, 2, 3};
    GXTexture* t = GXLoadTexture(name.c_str(), GXFormatRGB565, 0);
    ASSERT_NE(t, &c->nullTexture);
    textures[i] = t;
    GXPushTexture(t);
    GXUpdateTextureResidency(0);
    GXPopTexture();
  }
  GXUpdateTextureResidency(0);
  ASSERT_GT(c->residentBytes, 0);

  gNews = 0;
  gCounting = true;
  for (int frame = 0; frame < 3; ++frame) GXAgeTextures();
  // A walk that evicts nothing (every texture is kept by its priority).
  GXEvictTextures(1, -1.0f, -1.0f, -1.0f);
  gCounting = false;
  EXPECT_EQ(gNews, 0);
  // The walks did their work: every texture aged three frames and stayed.
  for (GXTexture* t : textures) {
    EXPECT_EQ(t->framesResident, 3);
    EXPECT_EQ(t->resident, 1);
  }
}

}  // namespace

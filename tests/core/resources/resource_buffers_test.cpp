/*
 * Checks the in-memory side of the resource code: CompressBuffer and ExpandBuffer as a pair, and
 * the recognition of image formats from their first bytes. Both buffer functions report failure by
 * returning null, and a successful result is a block that the caller frees. The size of the
 * expanded data is not found out by ExpandBuffer but passed in, and it has to match exactly.
 */
#include <cstring>
#include <string>

#include "core/resources/resource_manager.h"
#include "tests/core/resources/resource_fixture.h"

namespace {

using namespace restest;
using ResourceBuffers = ResourceTest;

// The lines repeat with a number that cycles through 0 to 12, so the text compresses well. The
// final cut gives exactly n bytes, even in the middle of a line.
std::string Sample(size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i) s += "TakeOff Runway " + std::to_string(i % 13) + " heading 270\r\n";
  s.resize(n);
  return s;
}

TEST_F(ResourceBuffers, CompressedBuffersExpandToTheirExactSize) {
  MountResources(nullptr);
  for (size_t n : {300u, 2048u, 4000u, 20000u}) {
    for (int binary : {0, 1}) {
      SCOPED_TRACE(std::to_string(n) + (binary ? " binary" : " ascii"));
      std::string text = Sample(n);
      int32_t packedLength = -1;
      void* packed = CompressBuffer(text.data(), int32_t(n), &packedLength, binary, nullptr);
      ASSERT_NE(packed, nullptr);
      ASSERT_GT(packedLength, 0);
      ASSERT_LT(packedLength, int32_t(n));
      void* expanded = ExpandBuffer(packed, packedLength, int32_t(n), nullptr);
      ASSERT_NE(expanded, nullptr);
      EXPECT_EQ(std::memcmp(expanded, text.data(), n), 0);
      // Any other expected size fails: the stream must give exactly that many bytes.
      EXPECT_EQ(ExpandBuffer(packed, packedLength, int32_t(n) - 1, nullptr), nullptr);
      EXPECT_EQ(ExpandBuffer(packed, packedLength, int32_t(n) + 1, nullptr), nullptr);
      // Equal sizes do not make ExpandBuffer copy the input as it stands; the data is still taken
      // as a compressed stream.
      EXPECT_EQ(ExpandBuffer(packed, packedLength, packedLength, nullptr), nullptr);
      // With its last byte missing the stream is incomplete, so even the right size fails.
      EXPECT_EQ(ExpandBuffer(packed, packedLength - 1, int32_t(n), nullptr), nullptr);
      FreeBlock(expanded);
      FreeBlock(packed);
    }
  }
}

TEST_F(ResourceBuffers, IncompressibleOrHostileInputGivesNull) {
  MountResources(nullptr);
  int32_t length = -1;
  EXPECT_EQ(CompressBuffer("abc", 3, &length, 1, nullptr), nullptr);
  EXPECT_EQ(length, 3);  // the stream did not get shorter than the input
  std::string noise;
  // Takes the top byte of each step of a linear congruential generator. The unsigned arithmetic
  // wraps, so the same noise comes out on every run.
  for (uint32_t i = 0, x = 12345; i < 1000; ++i) noise += char((x = x * 1103515245u + 12345u) >> 24);
  EXPECT_EQ(CompressBuffer(noise.data(), int32_t(noise.size()), &length, 1, nullptr), nullptr);
  // When nothing is gained, the reported length is that of the input.
  EXPECT_EQ(length, int32_t(noise.size()));
  EXPECT_EQ(CompressBuffer(noise.data(), 0, &length, 1, nullptr), nullptr);
  EXPECT_EQ(length, 0);

  std::string text = Sample(5000);
  void* packed = CompressBuffer(text.data(), 5000, &length, 0, nullptr);
  ASSERT_NE(packed, nullptr);
  // A peer's size far beyond what the stream holds, or beyond the cap, or negative.
  EXPECT_EQ(ExpandBuffer(packed, length, 2000000000, nullptr), nullptr);
  EXPECT_EQ(ExpandBuffer(packed, length, int32_t(RESOURCE_MAX_EXPANDED_SIZE) + 1, nullptr), nullptr);
  EXPECT_EQ(ExpandBuffer(packed, length, -5, nullptr), nullptr);
  // Plain noise in place of a compressed stream must be refused as well.
  EXPECT_EQ(ExpandBuffer(noise.data(), 100, 5000, nullptr), nullptr);
  FreeBlock(packed);
}

TEST(ResourceImages, KindsAreSniffedFromTheFirstBytes) {
  struct Case {
    // The samples contain zero bytes, so most are built with an explicit length; a plain literal
    // would end at the first zero.
    std::string bytes;
    int32_t kind;
  } cases[] = {
      {std::string("BM\x10\0\0\0\0\0\0\0\x36\0", 12), RESOURCE_KIND_BMP},
      {std::string("BM\x10\0\0\0\0\0\1\0\x36\0", 12), RESOURCE_KIND_UNKNOWN},  // reserved bytes set
      {std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0\1", 12), RESOURCE_KIND_JPEG},
      {std::string("\xFF\xD8\xFF\xE0\0\x10JFXX\0\1", 12), RESOURCE_KIND_UNKNOWN},
      {"GIF89a....", RESOURCE_KIND_GIF},
      {"GIF87a....", RESOURCE_KIND_UNKNOWN},
      {std::string("\x89PNG\r\n\x1a\n", 8), RESOURCE_KIND_PNG},
      {std::string("\x89PNG\r\n", 6), RESOURCE_KIND_UNKNOWN},  // cut short
      {"BM", RESOURCE_KIND_UNKNOWN},
      {"", RESOURCE_KIND_UNKNOWN},
  };
  for (const Case& c : cases) EXPECT_EQ(SniffImageKind(c.bytes.data(), c.bytes.size()), c.kind) << c.bytes;
  // A null pointer gives the unknown kind even when the size claims ten bytes.
  EXPECT_EQ(SniffImageKind(nullptr, 10), RESOURCE_KIND_UNKNOWN);
}

}  // namespace

// Helpers shared by the model format readers and writers: bounded binary
// reading, little-endian writing, number formatting and a line reader for
// the text forms that reports where the text is malformed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "arkpress/K7Records.h"

namespace arkpress::k7io {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : p_(data), left_(size) {}
  bool Has(uint64_t n) const { return n <= left_; }
  bool U8(uint8_t& v) { return Take(&v, 1); }
  bool I16(int16_t& v) {
    uint8_t b[2];
    if (!Take(b, 2)) return false;
    v = static_cast<int16_t>(b[0] | b[1] << 8);
    return true;
  }
  bool U16(uint16_t& v) {
    int16_t s;
    if (!I16(s)) return false;
    v = static_cast<uint16_t>(s);
    return true;
  }
  bool I32(int32_t& v) {
    uint8_t b[4];
    if (!Take(b, 4)) return false;
    v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                             static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
  }
  bool F32(float& v) {
    int32_t i;
    if (!I32(i)) return false;
    std::memcpy(&v, &i, 4);
    return true;
  }
  // A 32-byte name; false when it is not terminated within its bytes.
  bool Name(std::string& name) {
    char b[32];
    if (!Take(b, 32)) return false;
    const void* end = std::memchr(b, 0, 32);
    if (!end) return false;
    name.assign(b, static_cast<const char*>(end) - b);
    return true;
  }
  bool Vertex(K7DVertex& v) {
    return F32(v.x) && F32(v.y) && F32(v.z) && F32(v.unused0) && F32(v.normalX) &&
           F32(v.normalY) && F32(v.normalZ) && F32(v.unused1) && F32(v.textureU) && F32(v.textureV);
  }

 private:
  bool Take(void* dst, size_t n) {
    if (n > left_) return false;
    std::memcpy(dst, p_, n);
    p_ += n;
    left_ -= n;
    return true;
  }
  const uint8_t* p_;
  size_t left_;
};

class ByteWriter {
 public:
  std::vector<uint8_t> out;
  void U8(uint8_t v) { out.push_back(v); }
  void I16(int16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  }
  void I32(int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  void F32(float v) {
    int32_t i;
    std::memcpy(&i, &v, 4);
    I32(i);
  }
  void Name(const std::string& name) {
    size_t n = std::min<size_t>(name.size(), 31);
    out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
    out.insert(out.end(), 32 - n, 0);
  }
  void Vertex(const K7DVertex& v) {
    for (float f : {v.x, v.y, v.z, v.unused0, v.normalX, v.normalY, v.normalZ, v.unused1,
                    v.textureU, v.textureV}) {
      F32(f);
    }
  }
};

// printf-style formatting into a std::string.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  int n = std::snprintf(nullptr, 0, format, args...);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::snprintf(s.data(), s.size() + 1, format, args...);
  return s;
}

// The text of a model file, line by line, with the line numbers for errors.
class TextLines {
 public:
  TextLines(const std::string& text, K7TextError& error) : text_(text), error_(error) {}

  // The next line without its line feed (and a carriage return before it).
  bool Next(std::string_view& line);
  // Skips one comment or marker line.
  bool Skip() {
    std::string_view line;
    return Next(line);
  }
  // "<word> <integer>", the word not compared: the integer, within [lo, hi].
  bool Count(long lo, long hi, long& value);
  // Records a malformed line and returns false.
  bool Fail(const std::string& message) {
    if (error_.message.empty()) {
      error_.line = line_;
      error_.message = message;
    }
    return false;
  }
  int Line() const { return line_; }

 private:
  const std::string& text_;
  K7TextError& error_;
  size_t pos_ = 0;
  int line_ = 0;
};

// Reads whitespace-separated numbers from a piece of a line.
class Numbers {
 public:
  explicit Numbers(std::string_view s) : s_(s) {}
  bool Float(float& v);
  bool Int(long lo, long hi, long& v);
  template <typename T>
  bool IntAs(T& v, long lo, long hi) {
    long x;
    if (!Int(lo, hi, x)) return false;
    v = static_cast<T>(x);
    return true;
  }
  bool AtEnd();

 private:
  void SkipBlanks() {
    while (!s_.empty() && (s_.front() == ' ' || s_.front() == '\t')) s_.remove_prefix(1);
  }
  std::string_view s_;
};

// The part of a line after its first ':' (nothing when there is none).
bool AfterColon(std::string_view line, std::string_view& rest);
std::string_view TrimLeft(std::string_view s);

// Appends the values in the given format, separated by single blanks.
void AppendFloats(std::string& line, const float* values, size_t n, const char* format);

}  // namespace arkpress::k7io

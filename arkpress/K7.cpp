// Model type by extension, whole-image conversions, the file converters and
// the text helpers shared by the three formats.
#include "arkpress/K7.h"

#include <cctype>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "arkpress/K7Io.h"
#include "arkpress/SQS.h"

namespace arkpress {

namespace k7io {

// The line handed out is a view into the stored text, not a copy, so it must not outlive that
// text. Running out of text still counts a line first, so the count then stands one past the last
// line read.
bool TextLines::Next(std::string_view& line) {
  if (pos_ >= text_.size()) {
    ++line_;
    return Fail("the text ends early");
  }
  size_t end = text_.find('\n', pos_);
  // A last line without a newline runs to the end of the text. For "a\nb" the second call sets end
  // to 3 and pos_ to 4, and the third call fails. A closing newline adds no empty line.
  if (end == std::string::npos) end = text_.size();
  line = std::string_view(text_).substr(pos_, end - pos_);
  // Files are read in binary mode, so lines ending in "\r\n" still carry the '\r' here.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  pos_ = end + 1;
  ++line_;
  return true;
}

// The word before the number is not compared with anything, so the order of the count lines alone
// gives them their meaning. A blank must follow the word: "NumFaces: 12" is read, "NumFaces:12" is
// refused.
bool TextLines::Count(long lo, long hi, long& value) {
  std::string_view line;
  if (!Next(line)) return false;
  line = TrimLeft(line);
  size_t word = line.find_first_of(" \t");
  if (word == 0 || word == std::string_view::npos) return Fail("expected a word and a number");
  Numbers n(line.substr(word));
  if (!n.Int(lo, hi, value) || !n.AtEnd()) {
    return Fail("expected a number from " + std::to_string(lo) + " to " + std::to_string(hi));
  }
  return true;
}

// The token is copied because strtof needs a terminated string, which a view does not give. The
// whole token must be a number, so "1.5x" fails. A token that fails may still have changed v.
bool Numbers::Float(float& v) {
  SkipBlanks();
  if (s_.empty()) return false;
  std::string token(s_.substr(0, s_.find_first_of(" \t")));
  char* end = nullptr;
  errno = 0;
  v = std::strtof(token.c_str(), &end);
  if (end == token.c_str() || *end != '\0') return false;
  s_.remove_prefix(token.size());
  return true;
}

// The value is tested as a long long before it is narrowed, and v keeps its old value on failure.
// With the range 0 to 255, "256" is refused, and so is "0x10", because base 10 stops at the 'x'.
bool Numbers::Int(long lo, long hi, long& v) {
  SkipBlanks();
  if (s_.empty()) return false;
  std::string token(s_.substr(0, s_.find_first_of(" \t")));
  char* end = nullptr;
  errno = 0;
  long long x = std::strtoll(token.c_str(), &end, 10);
  if (end == token.c_str() || *end != '\0' || errno == ERANGE || x < lo || x > hi) return false;
  v = static_cast<long>(x);
  s_.remove_prefix(token.size());
  return true;
}

// Trailing blanks do not count as content, so a line padded at its end still passes.
bool Numbers::AtEnd() {
  SkipBlanks();
  return s_.empty();
}

bool AfterColon(std::string_view line, std::string_view& rest) {
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  rest = line.substr(colon + 1);
  return true;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The blank goes between values only. It keeps them apart when one fills its field: with "%8.4f",
// -100 becomes "-100.0000", nine characters wide.
void AppendFloats(std::string& line, const float* values, size_t n, const char* format) {
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) line += ' ';
    line += Format(format, static_cast<double>(values[i]));
  }
}

}  // namespace k7io

int getK7Type(const std::string& path) {
  std::string ext = getExtension(path);
  // toupper is undefined for negative values, so a plain char must pass through unsigned char
  // first.
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (ext == "K7D") return 1;
  if (ext == "K7P") return 2;
  if (ext == "K7T") return 3;
  return 0;
}

// The text is assigned only after the whole image has parsed, so the caller's string is unchanged
// on failure.
bool k7BinaryToText(int k7Type, const std::vector<uint8_t>& binary, std::string& text) {
  switch (k7Type) {
    case 1: {
      K7DModel m;
      if (!parseK7D(binary.data(), binary.size(), m)) return false;
      text = textK7D(m);
      return true;
    }
    case 2: {
      K7PModel m;
      if (!parseK7P(binary.data(), binary.size(), m)) return false;
      text = textK7P(m);
      return true;
    }
    case 3: {
      K7TTile t;
      if (!parseK7T(binary.data(), binary.size(), t)) return false;
      text = textK7T(t);
      return true;
    }
    default: return false;
  }
}

bool k7TextToBinary(int k7Type, const std::string& text, std::vector<uint8_t>& binary,
                    K7TextError& error) {
  switch (k7Type) {
    case 1: {
      K7DModel m;
      if (!readTextK7D(text, m, error)) return false;
      binary = writeK7D(m);
      return true;
    }
    case 2: {
      K7PModel m;
      if (!readTextK7P(text, m, error)) return false;
      binary = writeK7P(m);
      return true;
    }
    case 3: {
      K7TTile t;
      if (!readTextK7T(text, t, error)) return false;
      binary = writeK7T(t);
      return true;
    }
    default:
      error = {0, "not a model file type"};
      return false;
  }
}

namespace {

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Flushing before the test brings a failed write of buffered bytes, such as on a full disk, into
  // the result.
  return static_cast<bool>(out.flush());
}

// The conversion is finished in memory before the output is opened, because opening it empties the
// old file. Damaged input therefore leaves an existing text file as it was.
bool Export(int k7Type, const std::string& binaryPath, const std::string& textPath) {
  std::string raw;
  if (!ReadFile(binaryPath, raw)) {
    std::fprintf(stderr, "\nError: Could not open K7 file (%s)\n", binaryPath.c_str());
    return false;
  }
  std::string text;
  if (!k7BinaryToText(k7Type, std::vector<uint8_t>(raw.begin(), raw.end()), text)) {
    std::fprintf(stderr, "\nError: Damaged K7 file (%s)\n", binaryPath.c_str());
    return false;
  }
  if (!WriteFile(textPath, text.data(), text.size())) {
    std::fprintf(stderr, "\nError: Could not open output file (%s)\n", textPath.c_str());
    return false;
  }
  return true;
}

// The paths keep the order of Export, binary first, although the text is the input here.
bool Import(int k7Type, const std::string& binaryPath, const std::string& textPath) {
  std::string text;
  if (!ReadFile(textPath, text)) {
    std::fprintf(stderr, "\nError: Could not open output file (%s)\n", textPath.c_str());
    return false;
  }
  std::vector<uint8_t> binary;
  K7TextError error;
  if (!k7TextToBinary(k7Type, text, binary, error)) {
    std::fprintf(stderr, "\nError: %s, line %d: %s\n", textPath.c_str(), error.line,
                 error.message.c_str());
    return false;
  }
  if (!WriteFile(binaryPath, binary.data(), binary.size())) {
    std::fprintf(stderr, "\nError: Could not open K7 file (%s)\n", binaryPath.c_str());
    return false;
  }
  return true;
}

}  // namespace

// The type is fixed by the function called; the extensions of the two paths are not looked at.
bool exportK7D(const std::string& b, const std::string& t) { return Export(1, b, t); }
bool exportK7P(const std::string& b, const std::string& t) { return Export(2, b, t); }
bool exportK7T(const std::string& b, const std::string& t) { return Export(3, b, t); }
bool importK7D(const std::string& b, const std::string& t) { return Import(1, b, t); }
bool importK7P(const std::string& b, const std::string& t) { return Import(2, b, t); }
bool importK7T(const std::string& b, const std::string& t) { return Import(3, b, t); }

}  // namespace arkpress

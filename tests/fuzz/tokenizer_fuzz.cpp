// Tokenizer and TextReader over arbitrary bytes. The first byte chooses the
// reader's set-up (quotes kept, extra delimiters and symbols, buffer size);
// the rest is the text, cut as one line and read as a resource item.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/text/text_reader.h"
#include "core/text/tokenizer.h"

namespace {

const uint8_t* FuzzData = nullptr;
size_t FuzzSize = 0;

char* LoadFuzzItem(const char*, int32_t* size) {
  char* copy = static_cast<char*>(std::malloc(FuzzSize ? FuzzSize : 1));
  if (FuzzSize) std::memcpy(copy, FuzzData, FuzzSize);
  *size = static_cast<int32_t>(FuzzSize);
  return copy;
}
void FreeFuzzItem(char* data) { std::free(data); }

void Configure(Tokenizer& t, uint8_t mode) {
  t.keepQuotes = mode & 1;
  if (mode & 2) t.AddDelimiter(',');
  if (mode & 4) t.AddSymbolChar('=');
  if (mode & 8) {
    t.RemoveDelimiter('\n');
    t.AddSymbolChar('\n');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 16) return 0;
  uint8_t mode = data[0];
  size_t outSize = 1 + (mode >> 4) * 4;  // 1..61 bytes: overlong words must be cut
  FuzzData = data + 1;
  FuzzSize = size - 1;

  // One line on its own.
  std::vector<char> line(FuzzData, FuzzData + FuzzSize);
  line.push_back(0);
  Tokenizer t;
  Configure(t, mode);
  t.SetLine(line.data());
  std::vector<char> out(outSize);
  for (size_t guard = 0; guard <= line.size() + 1; ++guard) {
    int32_t r = t.NextToken(out.data(), out.size());
    if (std::strlen(out.data()) >= outSize) std::abort();
    if (r < 0) break;
    if (r > static_cast<int32_t>(line.size())) std::abort();
  }
  if (t.NextToken(out.data(), out.size()) != -1) std::abort();  // a used-up line stays used up

  // The same bytes read as a resource item, over line ends.
  SetTextResourceSource(LoadFuzzItem, FreeFuzzItem);
  TextReader reader;
  Configure(reader.tokenizer, mode);
  if (reader.Open("FUZZ.TXT", 0) == 1) {
    for (size_t guard = 0; guard <= FuzzSize + 1; ++guard) {
      if (reader.NextToken(out.data(), out.size()) != 1) break;
      if (std::strlen(out.data()) >= outSize) std::abort();
    }
    reader.Close();
  }
  SetTextResourceSource(nullptr, nullptr);
  return 0;
}

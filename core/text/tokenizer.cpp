// Tokenizer: cuts one line of text into words.
#include "core/text/tokenizer.h"

#include <cstring>

// Cuts a borrowed line into words by moving position along it, with -1 standing for a line that is
// used up. SetLine starts a line; NextToken then skips delimiters, takes one word and looks past
// the delimiters behind it, so a last word usually comes back together with -1. The two character
// sets are zero-terminated strings that stay in force from line to line until Reset.
Tokenizer::Tokenizer() { Reset(); }

void Tokenizer::Reset() {
  std::memset(symbols_, 0, sizeof symbols_);
  std::memset(delimiters_, 0, sizeof delimiters_);
  delimiters_[0] = ' ';
  delimiters_[1] = '\t';
  delimiters_[2] = '\n';
  delimiters_[3] = '\r';
  keepQuotes = 0;
  position = -1;
}

void Tokenizer::SetLine(const char* text) {
  line = text;
  position = text ? 0 : -1;
}

// strchr also finds the terminator, so without the zero test the end of the line would count as a
// delimiter and the skipping loops would run past it.
bool Tokenizer::InSet(const char* set, char c) { return c != 0 && std::strchr(set, c) != nullptr; }

int Tokenizer::AddTo(char* set, char c) {
  size_t n = std::strlen(set);
  if (c == 0 || n >= static_cast<size_t>(SetCapacity - 1)) return 0;
  set[n] = c;
  set[n + 1] = 0;
  return 1;
}

// Only the first occurrence goes; a character added twice stays in the set once.
void Tokenizer::RemoveFrom(char* set, char c) {
  size_t n = std::strlen(set);
  if (n == 0 || c == 0) return;
  char* at = std::strchr(set, c);
  if (!at) return;
  *at = set[n - 1];
  set[n - 1] = 0;
}

int32_t Tokenizer::NextToken(char* out, size_t outSize) {
  if (position < 0 || !line) return -1;
  if (!out || outSize == 0) return -1;
  size_t n = 0;  // characters stored in out
  auto put = [&](char c) {
    if (n + 1 < outSize) out[n++] = c;  // the rest of an overlong word is dropped
  };
  out[0] = 0;
  int32_t p = position;
  while (InSet(delimiters_, line[p])) ++p;
  if (line[p] == 0) {
    position = -1;
    return -1;
  }
  if (line[p] == '/' && line[p + 1] == '/') {
    position = -1;
    return -1;
  }
  if (line[p] == '"') {
    if (keepQuotes) put('"');
    ++p;
    while (line[p] != 0 && line[p] != '"') put(line[p++]);
    if (line[p] == 0) {  // unterminated: the rest of the line is the word
      out[n] = 0;
      position = -1;
      return -1;
    }
    if (keepQuotes) put('"');
    ++p;  // past the closing quote
  } else if (InSet(symbols_, line[p])) {
    put(line[p]);
    out[n] = 0;
    // Delimiters behind a symbol are not skipped here, so a symbol that ends the line still
    // returns a position: with '=' as a symbol, "=" gives 1, and the next call gives -1 with an
    // empty word.
    position = p + 1;
    return position;
  } else {
    while (line[p] != 0 && !InSet(delimiters_, line[p]) && !InSet(symbols_, line[p])) put(line[p++]);
    if (line[p] == 0) {
      out[n] = 0;
      position = -1;
      return -1;
    }
  }
  out[n] = 0;
  while (InSet(delimiters_, line[p])) ++p;
  if (line[p] == 0) {  // the word ends the line
    position = -1;
    return -1;
  }
  position = p;
  return position;
}

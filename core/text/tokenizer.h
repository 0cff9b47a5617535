// Tokenizer: cuts one line of text into words.
//
// Format: words separated by delimiter characters (after Reset: blank, tab,
// line feed, carriage return); "//" at the start of a word ends the line; a
// double-quoted string is one word and may hold delimiters; characters in
// the symbol set are words of one character by themselves. Quotes and "//"
// inside a word are ordinary characters.
#pragma once

#include <cstddef>
#include <cstdint>

class Tokenizer {
 public:
  static constexpr int SetCapacity = 355;  // bytes of each set, terminator included
  static constexpr size_t DefaultTokenSize = 256;

  Tokenizer();
  void Reset();

  // Takes `text` (borrowed, zero-terminated) as the line; position 0.
  void SetLine(const char* text);

  // Copies the next word into `out` (zero-terminated, cut to outSize - 1
  // characters) and returns the position after it, or -1 when the line is
  // used up; a -1 can come with a word in `out`. At position -1 `out` is left
  // untouched.
  int32_t NextToken(char* out, size_t outSize);
  // Same, into a buffer of DefaultTokenSize bytes.
  int32_t NextToken(char* out) { return NextToken(out, DefaultTokenSize); }

  // 1, or 0 when the set already holds 354 characters. No duplicate test.
  int AddSymbolChar(char c) { return AddTo(symbols_, c); }
  int AddDelimiter(char c) { return AddTo(delimiters_, c); }
  // The character's place takes the set's last character.
  void RemoveSymbolChar(char c) { RemoveFrom(symbols_, c); }
  void RemoveDelimiter(char c) { RemoveFrom(delimiters_, c); }

  const char* Symbols() const { return symbols_; }
  const char* Delimiters() const { return delimiters_; }

  const char* line = nullptr;
  int32_t position = -1;
  // When set, a quoted word keeps its two double-quote characters.
  int32_t keepQuotes = 0;

 private:
  static int AddTo(char* set, char c);
  static void RemoveFrom(char* set, char c);
  static bool InSet(const char* set, char c);

  char symbols_[SetCapacity];
  char delimiters_[SetCapacity];
};

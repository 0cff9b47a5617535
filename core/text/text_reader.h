// TextReader: feeds a Tokenizer line by line from a file or a resource item.
//
// Lines are read into a 4000-byte buffer: from a file with the standard line
// reader (a longer line arrives as several lines; a CR before the LF is
// dropped as the text mode of the original platform did), from a resource
// item up to a line feed or zero byte, at most 3998 bytes at a time. Lines
// without words (blank or comment-only) are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/text/tokenizer.h"

// Where resource items come from: the resource manager installs its loader
// (name, out size -> data or null) and the matching release. Without one,
// every resource item is missing.
using TextResourceLoad = char* (*)(const char* name, int32_t* size);
using TextResourceFree = void (*)(char* data);
void SetTextResourceSource(TextResourceLoad load, TextResourceFree release);

// The pointer just past the next line feed at or after p (p itself when
// there is none before the end of the text).
const char* SkipToNextLine(const char* p);

class TextReader {
 public:
  static constexpr int LineCapacity = 4000;

  TextReader();
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // fromFile 1: open the file `name` for reading; 0: load the resource item.
  // 1 when the source opened, else 0.
  int Open(const char* name, int fromFile);
  // 1 with the next line holding a word loaded into the tokenizer, or -1 at
  // the end of the input.
  int NextLine();
  // The next word over line ends (cut to outSize - 1 characters): 1, or -1 at
  // the end of the input with `out` empty.
  int NextToken(char* out, size_t outSize);
  int NextToken(char* out) { return NextToken(out, Tokenizer::DefaultTokenSize); }
  void Close();

  int32_t linePending = 0;
  // Lines read since Open, blank and comment lines included: the number of
  // the line the last token came from, for messages about the input.
  int32_t lineNumber = 0;
  Tokenizer tokenizer;

  const char* Line() const { return line_; }

 private:
  char* line_;
  const char* cursor_ = nullptr;
  char* dataStart_ = nullptr;
  const char* dataEnd_ = nullptr;
  FILE* file_ = nullptr;
  int32_t fromFile_ = 0;
  int32_t resourceSize_ = 0;
  bool midLine_ = false;  // the last piece read did not end its line
};

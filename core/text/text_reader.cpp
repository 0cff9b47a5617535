// TextReader: feeds a Tokenizer line by line from a file or a resource item.
#include "core/text/text_reader.h"

#include <cstring>

#include "platform/win/files.h"

namespace {
// Both stay null until SetTextResourceSource installs them; Open tests the loader and each release
// tests its function, so either may be absent.
TextResourceLoad ResourceLoad = nullptr;
TextResourceFree ResourceFree = nullptr;
}  // namespace

void SetTextResourceSource(TextResourceLoad load, TextResourceFree release) {
  ResourceLoad = load;
  ResourceFree = release;
}

const char* SkipToNextLine(const char* p) {
  if (!p) return p;
  const char* lf = std::strchr(p, '\n');
  return lf ? lf + 1 : p;
}

TextReader::TextReader() : line_(new char[LineCapacity]) { line_[0] = 0; }

TextReader::~TextReader() {
  Close();
  delete[] line_;
}

// An earlier source is closed first, so one reader can serve several inputs in turn. The
// tokenizer's symbol set, delimiters and keepQuotes are left as they are, so a caller's changes to
// them carry over to the next input.
int TextReader::Open(const char* name, int fromFile) {
  Close();
  linePending = 0;
  lineNumber = 0;
  midLine_ = false;
  if (!name) return 0;
  if (fromFile) {
    file_ = WinOpenFile(name, "r");
    fromFile_ = 1;
    return file_ ? 1 : 0;
  }
  fromFile_ = 0;
  if (!ResourceLoad) return 0;
  int32_t size = 0;
  char* data = ResourceLoad(name, &size);
  if (!data || size < 0) {
    // The block is not yet in dataStart_, so Close could not release it; it has to be freed here.
    if (data && ResourceFree) ResourceFree(data);
    return 0;
  }
  dataStart_ = data;
  cursor_ = data;
  dataEnd_ = data + size;
  resourceSize_ = size;
  return 1;
}

void TextReader::Close() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (dataStart_) {
    if (ResourceFree) ResourceFree(dataStart_);
    dataStart_ = nullptr;
    cursor_ = dataEnd_ = nullptr;
  }
  linePending = 0;
}

int TextReader::NextLine() {
  char probe[Tokenizer::DefaultTokenSize];
  for (;;) {
    if (fromFile_) {
      if (!file_ || !std::fgets(line_, LineCapacity, file_)) return -1;
      size_t n = std::strlen(line_);
      if (n >= 2 && line_[n - 2] == '\r' && line_[n - 1] == '\n') {
        line_[n - 2] = '\n';
        line_[n - 1] = 0;
      }
    } else {
      if (!cursor_ || cursor_ >= dataEnd_) return -1;
      size_t n = 0;
      // The limit leaves two bytes: after 3998 characters a line feed goes to index 3998 and the
      // zero to 3999, the last byte.
      while (cursor_ < dataEnd_ && n < static_cast<size_t>(LineCapacity - 2) && *cursor_ != '\n' &&
             *cursor_ != 0)
        line_[n++] = *cursor_++;
      if (cursor_ < dataEnd_ && (*cursor_ == '\n' || *cursor_ == 0)) line_[n++] = *cursor_++;
      line_[n] = 0;
    }
    // A line longer than the buffer arrives in pieces: only its first counts.
    if (!midLine_) ++lineNumber;
    size_t length = std::strlen(line_);
    midLine_ = length > 0 && line_[length - 1] != '\n';
    tokenizer.SetLine(line_);
    // The word is cut only to see whether the line has one. The return value cannot tell, because
    // -1 also comes with a line's last word, so probe itself is tested.
    tokenizer.NextToken(probe, sizeof probe);
    if (probe[0] != 0) break;
  }
  // Rewinds the line so that NextToken delivers the probed word again.
  tokenizer.position = 0;
  linePending = 1;
  return 1;
}

int TextReader::NextToken(char* out, size_t outSize) {
  if (!out || outSize == 0) return -1;
  while (linePending || NextLine() == 1) {
    out[0] = 0;
    int32_t r = tokenizer.NextToken(out, outSize);
    // For "a b\n" the first call gets 2 with "a"; the second gets -1 with "b", which still counts
    // as a word, and clearing linePending makes the third call read on. A -1 with nothing in out,
    // as before a trailing comment, goes straight to the next line.
    if (r >= 0) return 1;
    linePending = 0;
    if (out[0] != 0) return 1;
  }
  out[0] = 0;
  return -1;
}

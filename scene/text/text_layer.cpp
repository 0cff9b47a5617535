// The text layer's life and the operations that put texts into it.
#include "scene/text/text_layer.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/base/memory_pools.h"
#include "core/text/settings.h"
#include "core/base/timer.h"
#include "gx/GXContext.h"
#include "gx/GXFont.h"

TextLayer* GameTextLayer = nullptr;
TextLayerServices TextLayerHooks = {};

namespace {

struct FontChoice {
  const char* name;  // null: the slot stays empty
  float spacing;
  int format;
};
// The index in this table is the slot in layer->fonts and the value of currentFont. Slot 2 gets a
// font object but no font is loaded into it, and the size tables in TextLayerSetFontSize never
// choose it.
const FontChoice Fonts[TextFontCount] = {
    {"Abadi10", 0.0f, 37}, {"Abadi12", 0.0f, 37}, {nullptr, 0.0f, 0},
    {"lucidaj10", -1.0f, 68}, {"lucidaj12", -1.0f, 68}, {"lucidaj14", 0.0f, 68},
};
constexpr int FontLoadFlags = 259;
// Stands in for a text font the game data lacks, so its texts still show.
constexpr const char* FallbackFont = "k7font";
// Outlives the layer, so a missing font is noted once per run, however often the layer is created.
bool FallbackNoted[TextFontCount];

// Tests for the file by loading it whole and releasing it again. GXCurrent must be set, which
// TextLayerInit checks before it calls LoadFont.
bool FontFilePresent(const char* name) {
  GXC* c = GXCurrent;
  if (!c->loadFile) return false;
  char file[64];
  std::snprintf(file, sizeof file, "%s.bmp", name);
  int32_t size = 0;
  void* data = c->loadFile(&size, file);
  if (!data) return false;
  if (c->freeFile) c->freeFile(data);
  return true;
}

void LoadFont(GXFont* font, int k) {
  const FontChoice& f = Fonts[k];
  const char* name = f.name;
  if (!FontFilePresent(name)) {
    if (!FallbackNoted[k])
      std::fprintf(stderr, "Text layer: the font %s is not in the game data; %s stands in for it.\n", name,
                   FallbackFont);
    FallbackNoted[k] = true;
    name = FallbackFont;
  }
  // A font that cannot be loaded at all stays empty (GX reports it); the layer works on.
  GXLoadFont(font, name, f.spacing, 0.0f, f.format, FontLoadFlags);
}

// Copies at most limit - 1 characters and terminates.
void CopyText(char* to, const char* from, size_t limit) {
  size_t n = from ? std::strlen(from) : 0;
  if (n > limit - 1) n = limit - 1;
  if (n) std::memcpy(to, from, n);
  to[n] = 0;
}

// Also works on a half-built layer: TextLayerCreate takes zeroed memory, so fonts not yet made are
// null. The fonts come from new and the log from the pool, hence the two ways of releasing them.
void ReleaseParts(TextLayer* layer) {
  for (GXFont*& font : layer->fonts) {
    delete font;
    font = nullptr;
  }
  if (layer->log) FreeBlock(layer->log);
  layer->log = nullptr;
}

}  // namespace

// GameTextLayer is set only after the whole set-up has succeeded, so other code sees either null
// or a complete layer.
TextLayer* TextLayerCreate() {
  GameTextLayer = nullptr;
  void* block = Pools::SimLiteUsage ? AllocBlock(Pools::SimLiteUsage, sizeof(TextLayer), POOL_ZERO_INIT) : nullptr;
  if (!block) return nullptr;
  TextLayer* layer = static_cast<TextLayer*>(block);
  if (!TextLayerInit(layer)) {
    ReleaseParts(layer);
    FreeBlock(layer);
    return nullptr;
  }
  GameTextLayer = layer;
  return layer;
}

// The order matters: the fonts must exist before TextLayerSetFontSize reads a height, and
// logLength must be set before TextLayerLayout allocates the log from it. On null the caller has
// to release what was already made.
TextLayer* TextLayerInit(TextLayer* layer) {
  layer->width = GXCurrent ? GXCurrent->screenWidth : 0;
  layer->height = GXCurrent ? GXCurrent->screenHeight : 0;
  layer->hidden = 0;
  layer->statusSeconds = 0;
  for (int k = 0; k < TextFontCount; ++k) {
    layer->fonts[k] = new (std::nothrow) GXFont{};
    if (!layer->fonts[k]) return nullptr;
    if (Fonts[k].name && GXCurrent) LoadFont(layer->fonts[k], k);
  }
  TextLayerSetFontSize(layer, Settings.FontSize);
  int lines = Settings.NumScrollLines;
  lines = lines < TextMinScrollLines ? TextMinScrollLines : lines > TextMaxScrollLines ? TextMaxScrollLines : lines;
  // The log keeps twice the scroll lines: 10 lines give 20 entries, of which
  // TextLayerRecallMessages brings back the newest 10.
  layer->logLength = 2 * lines;
  layer->messageSeconds = Settings.NumSecondsDisplayText;
  if (!TextLayerLayout(layer)) return nullptr;
  for (QueuedText& q : layer->mainQueue) q.text[0] = 0;
  for (QueuedText& q : layer->smallQueue) q.text[0] = 0;
  layer->mainCount = layer->smallCount = 0;
  layer->fadingText[0] = 0;
  layer->logoActive = 0;
  std::strcpy(layer->statusLine, " ");
  layer->logNext = 0;
  layer->scrollActive = 0;
  layer->scrollX = 0;
  layer->scrollTop = 50;
  layer->scrollHeight = 400;
  layer->scrollWidth = float(layer->width);
  return layer;
}

// Replaces the log with a new zeroed one, so a repeated call loses the logged messages and empties
// both queues. Returns 0, with the log null, when the allocation fails.
int TextLayerLayout(TextLayer* layer) {
  layer->lineHeight = layer->fonts[layer->currentFont] ? layer->fonts[layer->currentFont]->height : 0.0f;
  layer->lineGap = 0.2f * layer->lineHeight;
  if (layer->log) FreeBlock(layer->log);
  layer->log = static_cast<TextLogLine*>(
      AllocBlock(Pools::SimLiteUsage, sizeof(TextLogLine) * size_t(layer->logLength), POOL_ZERO_INIT));
  if (!layer->log) return 0;
  layer->mainCount = layer->smallCount = 0;
  for (ScrollingLine& line : layer->scroll) {
    line.y = 0;
    line.fadeIn = line.fadeOut = -1;
  }
  return 1;
}

void TextLayerDestroy() {
  TextLayer* layer = GameTextLayer;
  GameTextLayer = nullptr;
  if (!layer) return;
  ReleaseParts(layer);
  FreeBlock(layer);
}

// Any size other than 0 or 1 counts as the largest. The screen width picks the table: at 1024 size
// 1 gives slot 4, at 800 size 0 gives slot 1, at 640 size 2 gives slot 3. Widths from 796 to 1020
// use the middle table.
void TextLayerSetFontSize(TextLayer* layer, int size) {
  if (!layer) return;
  int choice = size == 0 ? 0 : size == 1 ? 1 : 2;
  static const int Wide[3] = {3, 4, 5}, Middle[3] = {1, 3, 4}, Narrow[3] = {0, 1, 3};
  const int* table = layer->width > 1020 ? Wide : layer->width >= 796 ? Middle : Narrow;
  layer->currentFont = table[choice];
  layer->lineHeight = layer->fonts[layer->currentFont] ? layer->fonts[layer->currentFont]->height : 0.0f;
}

// The log is a ring: logNext is the slot to write next and, once the ring is full, holds the
// oldest message, which is overwritten. Overlong text is cut and null becomes an empty line.
void TextLayerAddMessage(TextLayer* layer, const char* text, uint32_t colour) {
  if (!layer) return;
  TextLogLine& line = layer->log[layer->logNext];
  CopyText(line.text, text, sizeof line.text);
  line.expiry = RealTime + layer->messageSeconds;
  line.colour = colour;
  layer->logNext = (layer->logNext + 1) % layer->logLength;
}

// Unlike the log, this drops a text that is too long instead of cutting it, and a full queue turns
// away new texts and keeps the earlier ones.
void TextLayerPrintAt(TextLayer* layer, const char* text, int32_t x, int32_t y, uint32_t colour, int smallFont) {
  if (!layer) return;
  if (!text || std::strlen(text) > TextLineBytes - 1) return;
  QueuedText* queue = smallFont ? layer->smallQueue : layer->mainQueue;
  // A reference, so the increment below raises the counter of the queue that was chosen.
  int32_t& count = smallFont ? layer->smallCount : layer->mainCount;
  if (count >= (smallFont ? TextSmallQueueSize : TextMainQueueSize)) return;
  QueuedText& slot = queue[count++];
  std::strcpy(slot.text, text);
  slot.x = x;
  slot.y = y;
  slot.colour = colour;
}

void TextLayerSetStatusLine(TextLayer* layer, const char* text, float seconds) {
  if (!layer) return;
  // Null or overlong text clears the line to a single space and its time to 0, so the previous
  // text does not linger.
  if (!text || std::strlen(text) >= TextStatusLineBytes) {
    std::strcpy(layer->statusLine, " ");
    layer->statusSeconds = 0;
    return;
  }
  std::strcpy(layer->statusLine, text);
  layer->statusSeconds = seconds;
}

void TextLayerShowFadingText(TextLayer* layer, const char* text, float x, float y) {
  if (!layer) return;
  CopyText(layer->fadingText, text, sizeof layer->fadingText);
  layer->fadingX = x;
  layer->fadingY = y;
  // Fading runs on GameTime, whereas messages in the log expire on RealTime.
  layer->fadingStart = GameTime;
}

void TextLayerShowLogo(TextLayer* layer, float startTime) {
  if (!layer) return;
  layer->logoActive = 1;
  layer->logoStart = startTime;
}

void TextLayerClearFadingTextAndLogo(TextLayer* layer) {
  if (!layer) return;
  layer->fadingText[0] = 0;
  layer->logoActive = 0;
}

// The flag is set before the draw, so this very draw already sees the new state; TextLayerShow
// does the same.
void TextLayerHide(TextLayer* layer) {
  if (!layer) return;
  layer->hidden = 1;
  TextLayerDraw(layer);
}

void TextLayerShow(TextLayer* layer) {
  if (!layer) return;
  layer->hidden = 0;
  TextLayerDraw(layer);
}

void TextLayerRecallMessages(TextLayer* layer) {
  if (!layer) return;
  for (int n = 0; n < layer->logLength / 2; ++n) {
    // Walks back from the newest entry. The remainder of a negative number is negative in C++, so
    // the length is added and the remainder taken again: with logNext 0 and a length of 20, n = 0
    // gives -1 and then 19.
    int index = ((layer->logNext - 1 - n) % layer->logLength + layer->logLength) % layer->logLength;
    layer->log[index].expiry = RealTime + layer->messageSeconds;
  }
}

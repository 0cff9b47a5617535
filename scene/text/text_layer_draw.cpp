// The text layer's per-frame draw: cinema texts, status line and status
// texts, the queued texts and the message log.
#include <cmath>
#include <cstring>

#include "core/text/settings.h"
#include "core/base/timer.h"
#include "gx/GXContext.h"
#include "gx/GXDraw.h"
#include "gx/GXFont.h"
#include "gx/GXState.h"
#include "gx/GXTexture.h"
#include "scene/text/text_layer.h"

namespace {

int Ask(int (*query)()) { return query ? query() : 0; }
int PopupInUse(int slot) { return TextLayerHooks.popupSlotInUse ? TextLayerHooks.popupSlotInUse(slot) : 0; }

// Opacity is rounded to 0..255 and clamped, so 0.5 gives 128 and values outside 0..1 stay valid.
// The colour channels are not clamped and must already lie in 0..255, or they spill into their
// neighbours.
uint32_t Argb(float opacity, int r, int g, int b) {
  long a = std::lround(double(opacity) * 255.0);
  a = a < 0 ? 0 : a > 255 ? 255 : a;
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Opacity of a cinema text six seconds long: in over 2 s, out over the last 2 s.
float FadeOpacity(float elapsed) {
  if (elapsed < 2.0f) return elapsed / 2.0f;
  if (elapsed < 4.0f) return 1.0f;
  return (6.0f - elapsed) / 2.0f;
}

GXFont* Font(TextLayer* layer, int index) { return layer->fonts[index]; }

void BeginWholeScreen(TextLayer* layer) { GXBeginScene(0, 0, layer->width - 1, layer->height - 1); }

void DrawFadingText(TextLayer* layer) {
  float elapsed = GameTime - layer->fadingStart;
  // Emptying the text is what ends the effect: TextLayerDraw calls this only while the first
  // character is not zero.
  if (elapsed >= 6.0f) {
    layer->fadingText[0] = 0;
    return;
  }
  float opacity = FadeOpacity(elapsed);
  GXFont* font = Font(layer, layer->width > 1020 ? 5 : 4);
  float x = float(int(float(layer->width) * layer->fadingX)), y = float(int(float(layer->height) * layer->fadingY));
  BeginWholeScreen(layer);
  GXBeginTextEx(font, 2, 1);
  // The dark copy, one pixel right and down, goes first so that the coloured text covers it.
  GXDrawText(Argb(opacity, 51, 51, 51), layer->fadingText, x + 1, y + 1);
  GXDrawText(Argb(opacity, 76, 76, 255), layer->fadingText, x, y);
  GXEndText();
  GXEndScene();
}

void DrawLogo(TextLayer* layer) {
  float elapsed = GameTime - layer->logoStart;
  if (elapsed >= 6.0f) {
    layer->logoActive = 0;
    return;
  }
  int x = 200, y = 100, side = 256;
  if (layer->width > 1020) {
    x = 350, y = 175, side = 350;
  } else if (layer->width >= 796) {
    x = 250, y = 125, side = 300;
  }
  BeginWholeScreen(layer);
  GXPushTextureByName("nlogo", 67, 3);
  // The 256 by 256 source is stretched to the chosen side, for example to 300 pixels on a screen
  // 800 wide.
  GXDrawImage(x, y, x + side, y + side, 0, 0, 256, 256, FadeOpacity(elapsed));
  GXPopTexture();
  GXEndScene();
}

int ScrollFont(const TextLayer* layer) { return layer->width > 1020 ? 5 : layer->width > 780 ? 4 : 3; }

// Moves the lines as well as drawing them, so the block advances only on frames that reach this
// call; while no cinema runs it stands still.
void DrawScrollingText(TextLayer* layer) {
  float now = GameTime;
  float top = float(layer->scrollTop);
  GXBeginScene(layer->scrollX, layer->scrollTop, int(float(layer->scrollX) + layer->scrollWidth),
               int(top + layer->scrollHeight));
  GXBeginTextEx(Font(layer, ScrollFont(layer)), 2, 1);
  for (ScrollingLine& line : layer->scroll) {
    if (!line.text[0]) continue;
    line.y -= layer->scrollSpeed * FrameStep;
    // Each fade time is stamped once, when the line crosses the lower edge of the block or the
    // fade line. The -1 mark keeps later frames from restarting the fade.
    if (line.y <= top + layer->scrollHeight && line.fadeIn < 0) line.fadeIn = now;
    if (line.y <= layer->scrollFadeLine && line.fadeOut < 0) line.fadeOut = now;
    float opacity = 0.0f;
    // The fade out takes precedence over the fade in. One second after crossing the fade line the
    // opacity is (3 - 1) / 3, about 0.67.
    if (line.fadeOut >= 0)
      opacity = std::fmax(0.0f, 3.0f - (now - line.fadeOut)) / 3.0f;
    else if (line.fadeIn >= 0)
      opacity = now - line.fadeIn < 3.0f ? (now - line.fadeIn) / 3.0f : 1.0f;
    float x = float(layer->scrollX);
    GXDrawText(Argb(opacity, 51, 51, 51), line.text, x + 1, line.y + 1);
    GXDrawText(Argb(opacity, 51, 230, 76), line.text, x, line.y);
  }
  GXEndText();
  GXEndScene();
}

// Emptying the slots while drawing is what limits a queued text to one frame. The loop tests the
// slots themselves instead of the count, so a gap does not hide later texts. The caller must have
// begun a text batch.
void DrawQueue(QueuedText* queue, int size, int32_t* count) {
  for (int k = 0; k < size; ++k) {
    QueuedText& q = queue[k];
    if (!q.text[0]) continue;
    if (Settings.TextShadow) GXDrawText(0x7F000000, q.text, float(q.x + 1), float(q.y + 1));
    GXDrawText(q.colour, q.text, float(q.x), float(q.y));
    q.text[0] = 0;
  }
  *count = 0;
}

void DrawLine(const char* text, int32_t x, int32_t y, uint32_t colour) {
  if (Settings.TextShadow) GXDrawText(0x7F000000, text, float(x + 1), float(y + 1));
  GXDrawText(colour, text, float(x), float(y));
}

// The message log, newest line lowest; at most logLength / 2 display lines.
void DrawMessageLog(TextLayer* layer) {
  GXFont* font = Font(layer, layer->currentFont);
  int limit = layer->logLength / 2;
  float free = TextLayerMessageWidth(layer);
  int used = 0;
  for (int n = 0; n < layer->logLength && used < limit; ++n) {
    // logNext - 1 is the newest line. C++ remainders keep the sign, so the length is added before
    // the second remainder: with logLength 10, logNext 0 and n 0, -1 becomes 9.
    const TextLogLine& line = layer->log[((layer->logNext - 1 - n) % layer->logLength + layer->logLength) % layer->logLength];
    // Stops at the first expired line going back in time; a line older than that is not drawn even
    // if its own time still runs.
    if (!(line.expiry > RealTime)) break;
    int32_t x, y;
    if (GXTextWidth(font, line.text) <= free) {
      TextLayerMessagePosition(layer, used, &x, &y);
      DrawLine(line.text, x, y, line.colour);
      ++used;
      continue;
    }
    if (used + 2 > limit) break;  // a broken line needs two display lines
    int head = TextLayerBreakAt(font, line.text, free);
    char first[TextLineBytes];
    // TextLayerBreakAt returns at most the text length, 127, so the head and its terminating zero
    // fit the buffer.
    std::memcpy(first, line.text, size_t(head));
    first[head] = 0;
    // Display lines count upwards, so the head takes the higher one and the rest goes below it.
    // The rest is not measured or broken again.
    TextLayerMessagePosition(layer, used + 1, &x, &y);
    DrawLine(first, x, y, line.colour);
    TextLayerMessagePosition(layer, used, &x, &y);
    DrawLine(line.text + head, x, y, line.colour);
    used += 2;
  }
}

int SmallFont(const TextLayer* layer) { return layer->width > 1020 ? 3 : layer->width >= 796 ? 1 : 0; }

}  // namespace

void TextLayerMessagePosition(const TextLayer* layer, int k, int32_t* x, int32_t* y) {
  *x = 10;
  *y = layer->height - int32_t(float(k + 1) * layer->lineHeight + float(k) * layer->lineGap + 20.0f);
  // Slots 2 and 3 lift the log; slot 1 alone shifts it right instead. At 1024 by 768 with
  // full-size pop-ups the lift is 0.155 of the height, 119 pixels, and the shift is 192.
  if (PopupInUse(2) || PopupInUse(3)) {
    float f = 0.145f * (Settings.SmallPopUps ? 0.7f : 1.0f);
    if (layer->width > 1020)
      f += 0.01f;
    else if (layer->width <= 780)
      f -= 0.01f;
    *y -= int32_t(float(layer->height) * f);
  } else if (PopupInUse(1)) {
    *x += int32_t(float(layer->width) * 0.1875f);
  }
}

// Starts from the width less the left margin of 10 pixels. On a screen 1024 wide that is 1014, and
// an open target window at the lower right takes about 358 of it.
float TextLayerMessageWidth(const TextLayer* layer) {
  float free = float(layer->width - 10);
  if (Ask(TextLayerHooks.targetWindowLowerRight)) free -= 0.35f * float(layer->width);
  // Slot 2 reserves the width of two pop-ups whether or not slot 1 is in use; with slot 3 in use
  // nothing is taken off.
  if (PopupInUse(2) && !PopupInUse(3))
    free -= float(int(2.0f * 0.1875f * float(layer->width)));
  else if (PopupInUse(1) && !PopupInUse(3))
    free -= float(int(0.1875f * float(layer->width)));
  return free;
}

int TextLayerBreakAt(const GXFont* font, const char* text, float width) {
  float sum = 0.0f;
  int blank = -1;
  for (int k = 0; text[k]; ++k) {
    sum += GXCharWidth(font, static_cast<unsigned char>(text[k]));
    // If the 'd' of "ab cd" overflows, the blank at index 2 gives a head of 3, so the blank stays
    // with the head. Returning at least 1 keeps the head from being empty.
    if (sum > width) return blank >= 0 ? blank + 1 : 1;
    if (text[k] == ' ') blank = k;
  }
  return int(std::strlen(text));
}

// Replaces any block still scrolling. The text is wrapped into at most 17 lines and what remains
// is dropped. `seconds` is the time the block needs to travel its own height and must not be zero.
void TextLayerStartScrollingText(TextLayer* layer, const char* text, float seconds, int32_t x, int32_t y) {
  if (!layer) return;
  GXFont* font = Font(layer, ScrollFont(layer));
  float h = font ? font->height : 0.0f;
  for (ScrollingLine& line : layer->scroll) line = ScrollingLine{{0}, 0, -1, -1};
  int stored = 0, length = 0;
  char current[TextLineBytes];
  auto close = [&]() {
    current[length] = 0;
    ScrollingLine& line = layer->scroll[stored];
    std::memcpy(line.text, current, size_t(length) + 1);
    line.y = (h + 3.0f) * float(stored + 17) + float(y);
    ++stored;
    length = 0;
  };
  for (const char* p = text ? text : ""; *p && stored < TextScrollLineCount; ++p) {
    char c = *p;
    if (length == 0 && c == ' ') continue;
    current[length++] = c;
    // White space closes a line only once it holds more than 40 characters, so words stay whole; a
    // newline closes it at any length.
    bool white = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    // A word too long for a line is broken where the line is full: the line
    // keeps at most 127 characters with its closing newline.
    if (((length > 40 || c == '\n') && white) || length >= TextLineBytes - 2) {
      current[length++] = '\n';
      close();
    }
  }
  if (length > 0 && stored < TextScrollLineCount) close();
  layer->scrollX = x;
  layer->scrollTop = y;
  layer->scrollActive = 1;
  layer->scrollHeight = (h + 3.0f) * 17.0f;
  layer->scrollWidth = float(layer->width - x);
  layer->scrollSpeed = layer->scrollHeight / seconds;
  // The fade line lies three seconds of travel below the top, matching the three-second fade out,
  // so a line is about gone when it reaches the top edge.
  layer->scrollFadeLine = float(y) + 3.0f * layer->scrollSpeed;
}

// The fading text and the logo are drawn even while the layer is hidden. Status line, queues and
// log are skipped when hidden or in a cinema, and the status time does not run down then.
void TextLayerDraw(TextLayer* layer) {
  if (!layer || !GXCurrent) return;
  if (layer->fadingText[0]) DrawFadingText(layer);
  if (layer->logoActive) DrawLogo(layer);
  int cinema = Ask(TextLayerHooks.cinemaRunning);
  if (layer->scrollActive && cinema) DrawScrollingText(layer);
  if (layer->hidden || cinema) return;

  layer->statusSeconds -= FrameTime;
  if (layer->statusSeconds <= 0) {
    layer->statusSeconds = 0;
  } else {
    GXFont* font = Font(layer, layer->currentFont);
    int half = int(GXTextWidth(font, layer->statusLine) / 2.0f);
    // The status line goes through the main queue, so it must be added before the emptiness test
    // below and before DrawQueue.
    TextLayerPrintAt(layer, layer->statusLine, layer->width / 2 - half, layer->height - 5, 0xFFF5DA40, 0);
  }

  const TextLogLine& newest = layer->log[(layer->logNext - 1 + layer->logLength) % layer->logLength];
  // Looking at the first slots is enough only as long as the queues are filled from the front. If
  // the newest log line has expired, DrawMessageLog would draw nothing either.
  if (!(newest.expiry > RealTime) && !layer->mainQueue[0].text[0] && !layer->smallQueue[0].text[0] &&
      !AnyStatusTextShown())
    return;

  BeginWholeScreen(layer);
  GXBeginTextEx(Font(layer, layer->currentFont), 2, 1);
  DrawStatusTexts(layer);
  DrawQueue(layer->mainQueue, TextMainQueueSize, &layer->mainCount);
  DrawMessageLog(layer);
  GXEndText();
  // The small texts need a batch of their own because a batch is begun with one font.
  if (layer->smallQueue[0].text[0]) {
    GXBeginTextEx(Font(layer, SmallFont(layer)), 2, 1);
    DrawQueue(layer->smallQueue, TextSmallQueueSize, &layer->smallCount);
    GXEndText();
  }
  GXEndScene();
}

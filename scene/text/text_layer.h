// The text layer: every text the flight writes over the picture. The
// scrolling message log (lower left), the status line (bottom centre), the
// status-text table (flaps, gear, engine), texts queued at a screen position
// for one frame, and the three cinema texts (a fading centre text, a fading
// logo and a scrolling text block).
//
// One layer exists from the start of a flight to its end, reached through
// GameTextLayer (null while no flight runs). Log lines expire on the real
// clock (RealTime), so they keep their duration under time compression;
// status and cinema texts run on the simulation clock.
#pragma once

#include <cstdint>

struct GXFont;

constexpr int TextLineBytes = 128;  // 127 characters and the terminating zero
constexpr int TextMainQueueSize = 40;
constexpr int TextSmallQueueSize = 10;
constexpr int TextScrollLineCount = 17;
constexpr int TextFontCount = 6;
constexpr int TextStatusLineBytes = 80;
constexpr int TextFadingBytes = 200;
// The range NumScrollLines is held to when the layer reads it.
constexpr int TextMinScrollLines = 1;
constexpr int TextMaxScrollLines = 40;

struct TextLogLine {
  char text[TextLineBytes];
  float expiry;  // RealTime seconds
  uint32_t colour;
};

struct QueuedText {
  char text[TextLineBytes];  // empty: the slot is free
  int32_t x, y;
  uint32_t colour;
};

struct ScrollingLine {
  char text[TextLineBytes];
  float y;
  float fadeIn, fadeOut;  // GameTime seconds, -1 = not yet
};

struct TextLayer {
  TextLogLine* log;  // logLength lines
  int32_t logLength;
  int32_t logNext;
  float messageSeconds;
  QueuedText mainQueue[TextMainQueueSize];
  int32_t mainCount;
  QueuedText smallQueue[TextSmallQueueSize];
  int32_t smallCount;
  int32_t width, height;
  int32_t hidden;
  char statusLine[TextStatusLineBytes];
  float statusSeconds;
  ScrollingLine scroll[TextScrollLineCount];
  int32_t scrollX, scrollTop;
  float scrollHeight, scrollWidth, scrollSpeed, scrollFadeLine;
  int32_t scrollActive;
  char fadingText[TextFadingBytes];
  float fadingX, fadingY, fadingStart;
  float logoStart;
  int32_t logoActive;
  GXFont* fonts[TextFontCount];
  int32_t currentFont;
  float lineHeight, lineGap;
};

extern TextLayer* GameTextLayer;

// What the layer asks of its neighbours; a null member answers 0.
struct TextLayerServices {
  int (*cinemaRunning)();
  int (*popupSlotInUse)(int slot);     // pop-up instrument slots 1..3
  int (*targetWindowLowerRight)();     // the target window is open, lower right
};
extern TextLayerServices TextLayerHooks;

// Life cycle. Create allocates the layer from the SimLiteUsage pool, runs
// Init and stores it in GameTextLayer; null (and GameTextLayer null) when
// that fails. Destroy releases all of it and clears the pointer.
TextLayer* TextLayerCreate();
TextLayer* TextLayerInit(TextLayer* layer);
int TextLayerLayout(TextLayer* layer);
void TextLayerDestroy();
void TextLayerSetFontSize(TextLayer* layer, int size);

// The text operations; each does nothing when the layer is null (no flight).

void TextLayerAddMessage(TextLayer* layer, const char* text, uint32_t colour);
void TextLayerPrintAt(TextLayer* layer, const char* text, int32_t x, int32_t y, uint32_t colour, int smallFont);
void TextLayerSetStatusLine(TextLayer* layer, const char* text, float seconds);
void TextLayerShowFadingText(TextLayer* layer, const char* text, float x, float y);
void TextLayerStartScrollingText(TextLayer* layer, const char* text, float seconds, int32_t x, int32_t y);
// The cinema logo, fading in and out over 6 seconds from `startTime` (game
// time); and the fading text and the logo taken off at once.
void TextLayerShowLogo(TextLayer* layer, float startTime);
void TextLayerClearFadingTextAndLogo(TextLayer* layer);
void TextLayerHide(TextLayer* layer);
void TextLayerShow(TextLayer* layer);
void TextLayerRecallMessages(TextLayer* layer);
void TextLayerDraw(TextLayer* layer);

// Where a message line of display line k (0 lowest) is drawn, and the width
// a message line may take before it is broken in two.
void TextLayerMessagePosition(const TextLayer* layer, int k, int32_t* x, int32_t* y);
float TextLayerMessageWidth(const TextLayer* layer);
// The length of the head of a message broken for `width`: after the last
// blank before the first character that does not fit, or 1 when there is
// no blank.
int TextLayerBreakAt(const GXFont* font, const char* text, float width);

// The status-text table: 34 rows, rows of one screen position show one at
// a time.
struct StatusText {
  float time;  // seconds left; 0 hidden
  int32_t id;
  const char* text;
  float x, y;  // fractions of the screen
  uint32_t colour;
};
constexpr int StatusTextCount = 34;
extern StatusText StatusTextTable[StatusTextCount];

bool SetStatusText(int32_t id, float seconds);
void DrawStatusTexts(TextLayer* layer);
void ClearStatusTexts();
int AnyStatusTextShown();

/*
 * Drives the text layer through a null GX context and checks what it stores and which glyphs reach
 * GX. A typical test changes settings, clocks or hooks, queues or sets a text, calls TextLayerDraw
 * and reads the result with Drawn. Drawn empties the recorded calls, so a reading covers the
 * drawing since the previous one. Tests that need a fresh layer destroy the current one and assign
 * the new one back to the fixture's pointer. The status text table is global, so the one test
 * without the fixture clears it before and after its checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/application_flight_modes.h"
#include "gx/GXFont.h"
#include "tests/scene/text_layer_fixture.h"

namespace texttest {
namespace {

constexpr uint32_t White = 0xFFFFFFFF, Yellow = 0xFFF5DA40;

TEST_F(TextLayerTest, CreationLoadsTheFontsAndReadsTheSettings) {
  EXPECT_EQ(GameTextLayer, layer);
  EXPECT_EQ(layer->width, 800);
  EXPECT_EQ(layer->height, 600);
  // Entry 2 has height 0; the fixture's five sheets fill the other entries in order, so index 3 is
  // lucidaj10 (12 high), 4 is lucidaj12 (14) and 5 is lucidaj14 (16).
  const float heights[TextFontCount] = {8, 10, 0, 12, 14, 16};
  for (int k = 0; k < TextFontCount; ++k) EXPECT_EQ(layer->fonts[k]->height, heights[k]) << k;
  EXPECT_EQ(layer->fonts[3]->spacing, -1.0f);
  EXPECT_EQ(layer->fonts[5]->spacing, 0.0f);
  EXPECT_EQ(layer->currentFont, 3);  // medium at 800 pixels
  EXPECT_EQ(layer->lineHeight, 12);
  EXPECT_FLOAT_EQ(layer->lineGap, 2.4f);
  // The log holds twice the scroll line setting: 5 lines give 10 entries.
  EXPECT_EQ(layer->logLength, 10);
  EXPECT_STREQ(layer->statusLine, " ");
  EXPECT_EQ(layer->scrollTop, 50);

  // Font by size and screen width.
  struct Case {
    // The rows sit on both sides of the width limits: 1021 still picks from the largest set and
    // 1020 from the middle one, 796 from the middle one and 795 from the smallest. Sizes other
    // than 0 and 1 act like 2: size 7 at 1021 gives font 5, as size 2 does at 1024, and -1 at 640
    // gives font 3, as size 2 does.
    int width, size, font;
  } cases[] = {{1024, 0, 3}, {1024, 1, 4}, {1024, 2, 5}, {1021, 7, 5}, {1020, 0, 1}, {796, 2, 4},
               {795, 0, 0},  {640, 1, 1},  {640, 2, 3},  {640, -1, 3}};
  for (const Case& c : cases) {
    layer->width = c.width;
    TextLayerSetFontSize(layer, c.size);
    EXPECT_EQ(layer->currentFont, c.font) << c.width << " " << c.size;
    EXPECT_EQ(layer->lineHeight, heights[c.font]);
  }
  EXPECT_FLOAT_EQ(layer->lineGap, 2.4f);  // the gap keeps its value
}

TEST_F(TextLayerTest, AFontMissingFromTheDataIsStoodInFor) {
  // Fonts are loaded when the layer is created, so the file has to go between the destroy and the
  // new create for the gap to be noticed.
  TextLayerDestroy();
  GXNullState().files.erase("lucidaj12.bmp");
  testing::internal::CaptureStderr();
  layer = TextLayerCreate();
  std::string note = testing::internal::GetCapturedStderr();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->fonts[4]->height, 6);  // the system font's cell
  EXPECT_STREQ(layer->fonts[4]->name, "k7font");
  EXPECT_EQ(layer->fonts[4]->spacing, -1.0f);
  EXPECT_EQ(layer->fonts[3]->height, 12);
  EXPECT_NE(note.find("lucidaj12"), std::string::npos) << note;
}

TEST_F(TextLayerTest, ScrollLineSettingIsHeldToItsRange) {
  // The line count is held to 1 to 40 and then doubled: 0 and -3 become 1 line and 2 entries, 1000
  // becomes 40 lines and 80 entries.
  struct Case {
    int lines, logLength;
  } cases[] = {{0, 2}, {-3, 2}, {1, 2}, {40, 80}, {1000, 80}};
  for (const Case& c : cases) {
    TextLayerDestroy();
    Settings.NumScrollLines = c.lines;
    layer = TextLayerCreate();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->logLength, c.logLength) << c.lines;
    // Three messages more than the log holds make the write position wrap. With 80 entries, 83
    // messages leave it at 3; with 2 entries, 5 messages leave it at 1, which is 3 % 2.
    for (int k = 0; k < c.logLength + 3; ++k) TextLayerAddMessage(layer, "m", White);
    EXPECT_EQ(layer->logNext, 3 % c.logLength);
  }
}

TEST_F(TextLayerTest, StatusLineOf79CharactersShowsAnd80BecomeABlank) {
  std::string text(79, 'x');
  TextLayerSetStatusLine(layer, text.c_str(), 3.0f);
  EXPECT_STREQ(layer->statusLine, text.c_str());
  TextLayerDraw(layer);
  std::vector<DrawnText> drawn = Drawn();
  // Glyphs advance by 5 pixels, within the 6 that Drawn allows between neighbours.
  ASSERT_EQ(CharactersIn(drawn, Yellow), 79);
  // Centred, 5 pixels above the bottom.
  for (const DrawnText& d : drawn) {
    if (d.colour != Mapped(Yellow)) continue;
    // 79 glyphs are 395 pixels wide; half of that is cut to 197, so the line starts at 400 - 197 =
    // 203.
    EXPECT_EQ(d.x, 400 - int(79 * 5 / 2.0f));  // lucidaj10: 6 - 1 a glyph
    EXPECT_EQ(d.bottom, 595);
  }
  // Drawing is what runs the time down: one draw takes one FrameTime, 3.0 - 0.02 = 2.98.
  EXPECT_FLOAT_EQ(layer->statusSeconds, 3.0f - FrameTime);

  text += 'x';
  TextLayerSetStatusLine(layer, text.c_str(), 3.0f);
  // A text that is too long is not cut. It replaces the old line with a blank and sets its time to
  // 0.
  EXPECT_STREQ(layer->statusLine, " ");
  EXPECT_EQ(layer->statusSeconds, 0.0f);
  TextLayerDraw(layer);
  EXPECT_EQ(CharactersIn(Drawn(), Yellow), 0);
}

TEST_F(TextLayerTest, QueuesTakeFortyAndTenTextsForOneFrame) {
  // Every text inside the screen, so GX draws it unclipped.
  for (int k = 0; k < 41; ++k) TextLayerPrintAt(layer, "main", 10, 30 + 12 * k, White, 0);
  for (int k = 0; k < 11; ++k) TextLayerPrintAt(layer, "small", 300, 30 + 20 * k, 0xFF00FF00, 1);
  EXPECT_EQ(layer->mainCount, 40);
  EXPECT_EQ(layer->smallCount, 10);  // the 11th was dropped
  std::string longest(127, 'a');
  // A new layer starts with empty queues, so the counts below come from the texts that follow.
  TextLayerDestroy();
  layer = TextLayerCreate();
  TextLayerPrintAt(layer, longest.c_str(), 10, 100, White, 0);
  // 128 characters are one too many, and the text is refused whole, which leaves the count at 1.
  TextLayerPrintAt(layer, (longest + "a").c_str(), 10, 100, White, 0);
  EXPECT_EQ(layer->mainCount, 1);
  for (int k = 0; k < 11; ++k) TextLayerPrintAt(layer, "small", 300, 30 + 20 * k, 0xFF00FF00, 1);
  GXNullState().calls.clear();
  TextLayerDraw(layer);
  std::vector<DrawnText> drawn = Drawn();
  EXPECT_EQ(CharactersIn(drawn, White), 127);
  EXPECT_EQ(CharactersIn(drawn, 0xFF00FF00), 10 * 5);
  EXPECT_EQ(layer->mainCount, 0);
  EXPECT_EQ(layer->smallCount, 0);
  // The draw empties the slot's text as well as resetting the count.
  EXPECT_EQ(layer->mainQueue[0].text[0], 0);
  TextLayerDraw(layer);  // queued texts live for one drawn frame
  EXPECT_TRUE(Drawn().empty());
}

// Printing still queues while the layer is hidden or a cinema runs; the draw then leaves the queue
// as it is instead of emptying it.
TEST_F(TextLayerTest, HiddenOrInACinemaQueuedTextsWait) {
  TextLayerPrintAt(layer, "wait", 10, 50, White, 0);
  TextLayerHide(layer);
  TextLayerPrintAt(layer, "more", 10, 70, White, 0);
  TextLayerDraw(layer);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(layer->mainCount, 2);
  TextLayerShow(layer);
  // No TextLayerDraw comes before this reading: TextLayerShow itself draws the two waiting texts,
  // 4 + 4 characters.
  EXPECT_EQ(CharactersIn(Drawn(), White), 8);
  EXPECT_EQ(layer->mainCount, 0);

  // The hook is a lambda without captures, so the flag it reads has to be static.
  static int cinema = 1;
  TextLayerHooks.cinemaRunning = [] { return cinema; };
  TextLayerPrintAt(layer, "wait", 10, 50, White, 0);
  TextLayerDraw(layer);
  EXPECT_TRUE(Drawn().empty());
  cinema = 0;
  TextLayerDraw(layer);
  EXPECT_EQ(CharactersIn(Drawn(), White), 4);
}

TEST_F(TextLayerTest, LogShowsHalfItsLengthNewestLowest) {
  char text[16];
  for (int k = 0; k < 8; ++k) {
    std::snprintf(text, sizeof text, "msg%d", k);
    // The colour carries the message number, so the drawn runs can be told apart without reading
    // their glyphs.
    TextLayerAddMessage(layer, text, 0xFF000000u | uint32_t(k));
  }
  TextLayerDraw(layer);
  std::vector<DrawnText> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 5u);  // logLength 10: five display lines
  for (int k = 0; k < 5; ++k) {
    int32_t x, y;
    TextLayerMessagePosition(layer, k, &x, &y);
    const DrawnText& d = drawn[size_t(k)];
    EXPECT_EQ(d.colour, Mapped(0xFF000000u | uint32_t(7 - k)));  // the newest lowest
    EXPECT_EQ(d.x, 10);
    EXPECT_EQ(d.bottom, float(y));
    EXPECT_EQ(y, 600 - int(float(k + 1) * 12 + float(k) * 2.4f + 20));
  }
  // Expired lines go; a recall shows the five newest again.
  RealTime += 7.5f;
  // The messages were added at 100 and last 7 seconds, so at 107.5 they are past their expiry but
  // still in the log.
  TextLayerDraw(layer);
  EXPECT_TRUE(Drawn().empty());
  // The recall works from the entries kept in the log, so nothing has to be added again.
  TextLayerRecallMessages(layer);
  TextLayerDraw(layer);
  drawn = Drawn();
  ASSERT_EQ(drawn.size(), 5u);
  EXPECT_EQ(drawn[0].colour, Mapped(0xFF000007));
  EXPECT_EQ(drawn[4].colour, Mapped(0xFF000003));
}

TEST_F(TextLayerTest, AWideMessageIsBrokenInTwoAndTakesTwoLines) {
  // Free width 790 pixels, 5 a glyph: 158 characters fit; a log line holds 127.
  layer->width = 400;
  float free = TextLayerMessageWidth(layer);
  EXPECT_EQ(free, 390);
  std::string words = std::string(70, 'a') + " " + std::string(30, 'b');  // 101 characters, 505 pixels
  for (int k = 0; k < 4; ++k) TextLayerAddMessage(layer, "short", 0xFF000001);
  TextLayerAddMessage(layer, words.c_str(), White);
  TextLayerDraw(layer);
  std::vector<DrawnText> drawn = Drawn();
  // Head "aaa... " on display line 1, the rest on line 0; then three short lines.
  ASSERT_EQ(drawn.size(), 5u);
  int32_t x, y0, y1;
  TextLayerMessagePosition(layer, 0, &x, &y0);
  TextLayerMessagePosition(layer, 1, &x, &y1);
  EXPECT_EQ(drawn[0].bottom, float(y1));
  // 390 pixels hold 78 glyphs, and the last blank before that point follows the 70 a's. It stays
  // with the head and is drawn as a glyph: 70 + 1.
  EXPECT_EQ(drawn[0].characters, 71);
  EXPECT_EQ(drawn[1].bottom, float(y0));
  EXPECT_EQ(drawn[1].characters, 30);
  // The wide message uses two of the five display lines, so the oldest of the four short ones is
  // not drawn.
  EXPECT_EQ(CharactersIn(drawn, 0xFF000001), 3 * 5);

  // The break: after the last blank before the first character that does
  // not fit; after the first character without one.
  const GXFont* font = layer->fonts[layer->currentFont];
  // 25 pixels hold five glyphs. In the third text the blank at index 6 lies beyond them and does
  // not count; "abc" fits, so its full length comes back.
  EXPECT_EQ(TextLayerBreakAt(font, "abcdefgh", 25), 1);
  EXPECT_EQ(TextLayerBreakAt(font, "ab cdefgh", 25), 3);
  EXPECT_EQ(TextLayerBreakAt(font, "abcdef gh", 25), 1);
  EXPECT_EQ(TextLayerBreakAt(font, "abc", 25), 3);
}

TEST_F(TextLayerTest, PopUpsAndTheTargetWindowMoveAndNarrowTheLog) {
  static int slots[4];
  static int lowerRight;
  TextLayerHooks.popupSlotInUse = [](int slot) { return slots[slot]; };
  TextLayerHooks.targetWindowLowerRight = [] { return lowerRight; };
  // Slot 1 moves the log 150 pixels right and narrows it by as much. Slot 2 narrows it by 300 and
  // raises it by 87, while slot 3 raises it without narrowing. In the last row the width loses 280
  // and the sideways move of slot 1 is gone.
  struct Case {
    int s1, s2, s3, window;
    float free;
    int dx, dy;
  } cases[] = {
      {0, 0, 0, 0, 790, 0, 0},
      {1, 0, 0, 0, 790 - 150, 150, 0},
      {0, 1, 0, 0, 790 - 300, 0, -int(600 * 0.145f)},
      {0, 0, 1, 0, 790, 0, -int(600 * 0.145f)},
      {1, 0, 1, 1, 790 - 280, 0, -int(600 * 0.145f)},
  };
  int32_t x0, y0;
  TextLayerMessagePosition(layer, 0, &x0, &y0);
  for (const Case& c : cases) {
    slots[1] = c.s1, slots[2] = c.s2, slots[3] = c.s3, lowerRight = c.window;
    EXPECT_EQ(TextLayerMessageWidth(layer), c.free);
    int32_t x, y;
    TextLayerMessagePosition(layer, 0, &x, &y);
    EXPECT_EQ(x - x0, c.dx);
    // Screen y grows downwards, so a negative difference means the log moved up.
    EXPECT_EQ(y - y0, c.dy);
  }
  Settings.SmallPopUps = 1;
  slots[1] = 0, slots[2] = 1, slots[3] = 0;
  int32_t x, y;
  TextLayerMessagePosition(layer, 0, &x, &y);
  // Small pop-ups scale the raise by 0.7: 60.9 is cut to 60 pixels.
  EXPECT_EQ(y - y0, -int(600 * 0.145f * 0.7f));
}

TEST_F(TextLayerTest, MessagesAreCutAt127Characters) {
  std::string text(200, 'q');
  TextLayerAddMessage(layer, text.c_str(), White);
  // Unlike the print queue, which refuses a long text, the log keeps its first 127 characters.
  EXPECT_EQ(std::strlen(layer->log[0].text), 127u);
  EXPECT_FLOAT_EQ(layer->log[0].expiry, RealTime + 7);
}

TEST(StatusTexts, OneTextAtATimeShowsAtEachPlace) {
  ClearStatusTexts();
  ASSERT_TRUE(SetStatusText(3, 2.0f));   // Gear Dropping
  ASSERT_TRUE(SetStatusText(10, 2.0f));  // Flaps Up
  ASSERT_TRUE(SetStatusText(5, 3.0f));   // Gear Up hides every other gear row
  for (const StatusText& row : StatusTextTable) {
    // Row 3 was given 2 seconds and must be back at 0; row 10 shows at another place and keeps its
    // time.
    float want = row.id == 5 ? 3.0f : row.id == 10 ? 2.0f : 0.0f;
    EXPECT_EQ(row.time, want) << row.text;
  }
  EXPECT_FALSE(SetStatusText(19, 1.0f));  // there is no row 19
  EXPECT_TRUE(AnyStatusTextShown());
  ClearStatusTexts();
  EXPECT_FALSE(AnyStatusTextShown());
}

TEST_F(TextLayerTest, StatusTextsDrawWithAShadowAndRunDown) {
  ASSERT_TRUE(SetStatusText(1, 0.03f));  // Engine Overheating, red, at (0.8, 0.1)
  TextLayerDraw(layer);
  std::vector<DrawnText> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].colour, Mapped(0xFF000000));
  // 0.8 * 800 = 640 is the text's left edge. The black copy lies one pixel further right and is
  // drawn first, so the red text covers it.
  EXPECT_EQ(drawn[0].x, 641);
  EXPECT_EQ(drawn[1].colour, Mapped(0xFFFF0000));
  EXPECT_EQ(drawn[1].x, 640);
  EXPECT_EQ(drawn[1].characters, 18);
  TextLayerDraw(layer);  // 0.01 s left
  EXPECT_EQ(Drawn().size(), 2u);
  // 0.03 seconds last for two frames of 0.02: the first leaves 0.01, which is enough for one more
  // draw.
  TextLayerDraw(layer);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(TextLayerTest, ScrollingTextIsLaidOutInLinesOfAtMost127Characters) {
  // 800 pixels wide: font 4 (lucidaj12, 14 high).
  std::string text = std::string(45, 'a') + " next\nline two\n" + std::string(300, 'w') + " end";
  TextLayerStartScrollingText(layer, text.c_str(), 10.0f, 100, 60);
  const ScrollingLine* s = layer->scroll;
  // A finished line gets a newline added. One that ended at a newline in the text therefore has
  // two, and the last line has none.
  EXPECT_EQ(std::string(s[0].text), std::string(45, 'a') + " \n");
  EXPECT_EQ(std::string(s[1].text), "next\n\n");
  EXPECT_EQ(std::string(s[2].text), "line two\n\n");
  // The long word is broken wherever a line is full.
  EXPECT_EQ(std::string(s[3].text), std::string(126, 'w') + "\n");
  EXPECT_EQ(std::string(s[4].text), std::string(126, 'w') + "\n");
  // 300 - 2 * 126 = 48 letters remain, and the blank after them stays on their line.
  EXPECT_EQ(std::string(s[5].text), std::string(48, 'w') + " \n");
  EXPECT_EQ(std::string(s[6].text), "end");  // what is left makes the last line
  EXPECT_EQ(s[7].text[0], 0);
  // The first line starts one block height below the top, at 17 * 17 + 60 = 349, and the others
  // follow 17 pixels apart.
  for (int k = 0; k < 7; ++k) EXPECT_EQ(s[k].y, 17.0f * float(k + 17) + 60) << k;
  EXPECT_EQ(layer->scrollActive, 1);
  EXPECT_EQ(layer->scrollHeight, 17.0f * 17);
  EXPECT_EQ(layer->scrollWidth, 700);
  EXPECT_FLOAT_EQ(layer->scrollSpeed, 17.0f * 17 / 10);
  // The fade-out line lies three seconds of travel below the top: 60 + 3 * 28.9 = 146.7.
  EXPECT_FLOAT_EQ(layer->scrollFadeLine, 60 + 3 * layer->scrollSpeed);

  // At most 17 lines are kept.
  std::string many;
  for (int k = 0; k < 30; ++k) many += "line\n";
  TextLayerStartScrollingText(layer, many.c_str(), 10.0f, 0, 50);
  int lines = 0;
  for (const ScrollingLine& line : layer->scroll) lines += line.text[0] != 0;
  EXPECT_EQ(lines, 17);
}

TEST_F(TextLayerTest, ScrollingTextMovesAndFadesOnlyInACinema) {
  static int cinema = 0;
  TextLayerHooks.cinemaRunning = [] { return cinema; };
  // 17 lines of 17 pixels in 10 s: 28.9 pixels a second; the first line
  // starts at the block's bottom (339), the fade-out line is 136.7.
  TextLayerStartScrollingText(layer, "one line", 10.0f, 0, 50);
  float y = layer->scroll[0].y;
  EXPECT_EQ(y, 339);
  TextLayerDraw(layer);
  // Without a cinema the draw leaves the line where it was.
  EXPECT_EQ(layer->scroll[0].y, y);
  cinema = 1;
  FrameStep = 1.0f;
  TextLayerDraw(layer);
  EXPECT_FLOAT_EQ(layer->scroll[0].y, y - 28.9f);
  EXPECT_EQ(layer->scroll[0].fadeIn, GameTime);
  // A negative fadeOut means that the fade has not begun.
  EXPECT_LT(layer->scroll[0].fadeOut, 0);
  // Six more steps bring the line to 339 - 7 * 28.9 = 136.7, right at the fade-out line, and the
  // fade still has not begun.
  for (int k = 0; k < 6; ++k) TextLayerDraw(layer);
  EXPECT_LT(layer->scroll[0].fadeOut, 0);
  // Moving the clock gives the fade-out a stamp different from the fade-in's.
  GameTime += 1;
  TextLayerDraw(layer);
  EXPECT_EQ(layer->scroll[0].fadeOut, GameTime);
  // The static flag outlives the test, and a repeated run has to start outside a cinema.
  cinema = 0;
}

TEST_F(TextLayerTest, FadingTextFadesInAndOutOverSixSeconds) {
  TextLayerShowFadingText(layer, "Somewhere in France", 0.5f, 0.25f);
  struct Case {
    float elapsed;
    float opacity;
  } cases[] = {{1, 0.5f}, {3, 1}, {5, 0.5f}};
  float start = GameTime;
  for (const Case& c : cases) {
    GameTime = start + c.elapsed;
    TextLayerDraw(layer);
    std::vector<DrawnText> drawn = Drawn();
    // Half opacity is 127.5, rounded to an alpha of 128. Both colours of the text carry the same
    // alpha, so they fade together.
    uint32_t a = uint32_t(std::lround(c.opacity * 255));
    EXPECT_EQ(CharactersIn(drawn, a << 24 | 0x4C4CFF), 19) << c.elapsed;
    EXPECT_EQ(CharactersIn(drawn, a << 24 | 0x333333), 19) << c.elapsed;
  }
  GameTime = start + 6;
  TextLayerDraw(layer);
  EXPECT_EQ(layer->fadingText[0], 0);
}

TEST_F(TextLayerTest, TheLogoFillsItsSquareAndGoesAfterSixSeconds) {
  // The layer already exists here, so the logo is read when it is drawn, and its file must be in
  // place before the first draw.
  GXNullState().files["nlogo.bmp"] = GXNullMakeBMP(4, 4, std::vector<uint8_t>(16, 1), {0xFF000000, 0xFFFFFFFF});
  layer->logoActive = 1;
  layer->logoStart = GameTime;
  struct Case {
    int width;
    float x0, y0, side;
  } cases[] = {{800, 250, 125, 300}, {1024, 350, 175, 350}, {640, 200, 100, 256}};
  for (const Case& c : cases) {
    layer->width = c.width;
    TextLayerDraw(layer);
    // The limits start reversed, so the first vertex sets them; if nothing is drawn, the checks
    // below fail.
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const GXNullCall& call : GXNullState().calls)
      if (call.slot == GXNullDrawTriangles)
        for (const GXVertex& v : call.vertices) {
          left = std::fmin(left, v.x), right = std::fmax(right, v.x);
          top = std::fmin(top, v.y), bottom = std::fmax(bottom, v.y);
        }
    // Drawn is not used here, so the calls are cleared by hand; otherwise the next width would
    // also measure this square.
    GXNullState().calls.clear();
    EXPECT_NEAR(left, c.x0, 0.5f) << c.width;
    EXPECT_NEAR(top, c.y0, 0.5f) << c.width;
    EXPECT_NEAR(right - left, c.side, 1.0f) << c.width;
    EXPECT_NEAR(bottom - top, c.side, 1.0f) << c.width;
  }
  GameTime += 6;
  TextLayerDraw(layer);
  EXPECT_EQ(layer->logoActive, 0);
}

TEST_F(TextLayerTest, AFlightStartsOnlyWithItsTextLayer) {
  // With the fixture's layer gone, the layer found after the start must have been made by
  // StartMissionFlight.
  TextLayerDestroy();
  ASSERT_EQ(StartMissionFlight(), 1);
  ASSERT_NE(GameTextLayer, nullptr);
  // No memory for the layer: the start fails with a message, the pointer stays null.
  PoolSetByteLimit(Pools::SimLiteUsage, 64);
  testing::internal::CaptureStderr();
  EXPECT_EQ(StartMissionFlight(), 0);
  std::string message = testing::internal::GetCapturedStderr();
  // SetUp reuses an existing SimLiteUsage pool, so a limit left in place would reach the layers of
  // later tests.
  PoolSetByteLimit(Pools::SimLiteUsage, 0);
  EXPECT_EQ(GameTextLayer, nullptr);
  EXPECT_NE(message.find("the mission cannot start"), std::string::npos) << message;
  // Texts sent while there is no layer go nowhere.
  TextLayerAddMessage(GameTextLayer, "lost", White);
  TextLayerPrintAt(GameTextLayer, "lost", 10, 50, White, 0);
  TextLayerSetStatusLine(GameTextLayer, "lost", 3);
  TextLayerDraw(GameTextLayer);
  EXPECT_TRUE(Drawn().empty());
  // This layer was destroyed at the top of the test, so its address must not be kept.
  layer = nullptr;
}

}  // namespace
}  // namespace texttest

/*
 * Checks the packed render state, its stacks, the clip controls, the scene and frame calls, and
 * the gamma tables. Each test starts a fresh null context, calls the GX functions, then looks at
 * the context's fields and at the call log the null back end keeps. Several tests clear the dirty
 * flag or the log right before the step they check, since earlier steps leave their own marks
 * there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/gx/gx_null_context.h"

namespace {

class GXStateTest : public ::testing::Test {
 protected:
  NullContext c;
  void SetUp() override { ASSERT_EQ(1, c.started); }
  // Names of the logged back-end calls in order, counted from the last time the log was cleared.
  std::vector<std::string> Slots() {
    std::vector<std::string> names;
    for (int s : GXNullSlotsCalled()) names.push_back(GXNullSlotName(s));
    return names;
  }
};

TEST_F(GXStateTest, EachStateHasItsOwnBits) {
  // word is the index of the state word the field lives in, bits that whole word after a set on
  // zeroed words, and read what GXGetState then returns.
  struct Case { int id, value, word; int32_t bits; int read; };
  const Case cases[] = {
      {0, 3, 1, 0x3, 3},
      {1, 2, 1, 0x8, 2},
      {2, 1, 1, 0x100, 1},
      {3, 0x12345678, 0, 0x345678, 0x345678},  // low 24 bits only
      {4, 1, 1, 0x200, 1},
      {5, 7, 1, 0x1C00, 7},
      {6, 2, 1, 0x20, 2},
      {6, 0x13, 1, 0x30, 3},  // masked to the field's 4 bits
      {7, 1, 1, 0x4000, 1},
      {8, 6, 1, 0x30000, 6},
      {9, 5, 1, 0x280000, 5},
      {11, 15, 1, 0x7800000, 15},
      {12, -3, 2, -3, -3},  // the whole word
      {13, 10, 0, int32_t(0xA0000000), 10},
      {14, 10, 0, 0x0A000000, 10},
      {15, 1, 1, 0x8000000, 1},
      {16, 1, 1, 0x20000000, 1},
      {17, 1, 1, 0x10000000, 1},
  };
  // Zeroing the words first lets the check prove that one set touches one word only. Every value
  // in the table leaves nonzero bits, so each set is a real change and must raise the dirty flag.
  for (const Case& k : cases) {
    for (int32_t& w : c->state) w = 0;
    c->stateDirty = 0;
    GXSetState(k.id, k.value);
    for (int w = 0; w < GXStateWords; ++w) EXPECT_EQ(w == k.word ? k.bits : 0, c->state[w]) << "state " << k.id;
    EXPECT_EQ(1, c->stateDirty);
    EXPECT_EQ(k.read, GXGetState(k.id)) << "state " << k.id;
  }
}

TEST_F(GXStateTest, FieldsDoNotDisturbTheirNeighbours) {
  // All ones everywhere, then one field cleared.
  for (int32_t& w : c->state) w = -1;
  // State 3 fills the low 24 bits of word 0, so clearing it must leave the two top nibbles, states
  // 13 and 14, at 15.
  GXSetState(3, 0);
  EXPECT_EQ(int32_t(0xFF000000), c->state[0]);
  EXPECT_EQ(15, GXGetState(13));
  EXPECT_EQ(15, GXGetState(14));
  // State 9 is the four bits from bit 19 of word 1, between state 8 (bits 15 to 18) and state 11
  // (bits 23 to 26).
  GXSetState(9, 0);
  EXPECT_EQ(int32_t(~(15u << 19)), c->state[1]);
  EXPECT_EQ(15, GXGetState(8));
  EXPECT_EQ(15, GXGetState(11));
}

TEST_F(GXStateTest, StateTenAndUnknownIdsDoNothing) {
  int32_t before[GXStateWords];
  GXGetStateWords(before);
  c->stateDirty = 0;
  for (int id : {10, 18, -1, 99}) {
    GXSetState(id, 5);
    EXPECT_EQ(0, GXGetState(id));
  }
  EXPECT_EQ(0, c->stateDirty);
  for (int w = 0; w < GXStateWords; ++w) EXPECT_EQ(before[w], c->state[w]);
}

TEST_F(GXStateTest, DefaultsOfTheScene) {
  const int expected[][2] = {{0, 3},  {1, 3},  {2, 1},  {3, 0xFFFFFF}, {4, 1},  {5, 4},   {6, 0},
                             {7, 1},  {8, 2},  {9, 2},  {11, 0},       {12, 0}, {13, 10}, {14, 10},
                             {15, 1}, {16, 0}, {17, 0}};
  for (const auto& e : expected) EXPECT_EQ(e[1], GXGetState(e[0])) << "state " << e[0];
  for (int w = 3; w < GXStateWords; ++w) EXPECT_EQ(0, c->state[w]);
}

TEST_F(GXStateTest, PopRestoresAndMarksDirtyOnlyOnChange) {
  c->stateDirty = 0;
  GXPushState();
  GXPopState();
  EXPECT_EQ(0, c->stateDirty);
  GXPushState();
  GXSetState(6, 2);
  // GXSetState has raised the flag itself; clearing it here means the 1 below can only come from
  // the pop.
  c->stateDirty = 0;
  GXPopState();
  EXPECT_EQ(1, c->stateDirty);
  EXPECT_EQ(0, GXGetState(6));
  EXPECT_EQ(0, c->stateStackDepth);

  int32_t record[GXStateWords] = {1, 2, 3, 0, 0, 0, 0}, out[GXStateWords];
  c->stateDirty = 0;
  GXSetStateWords(record);
  EXPECT_EQ(1, c->stateDirty);
  GXGetStateWords(out);
  EXPECT_EQ(0, std::memcmp(record, out, sizeof out));
  // Loading the same words a second time is no change, so the flag must stay down.
  c->stateDirty = 0;
  GXSetStateWords(record);
  EXPECT_EQ(0, c->stateDirty);
}

TEST_F(GXStateTest, StackBoundsAreKept) {
  for (int i = 0; i < GXStateStackSize; ++i) GXPushState();
  for (int i = 0; i < GXClipStackSize; ++i) GXPushClipControl();
  EXPECT_TRUE(CapturedReports().empty());
  // Both stacks are full now. The extra pushes must leave the depths alone, or the pops below
  // would not end at 0.
  GXPushState();
  GXPushClipControl();
  EXPECT_EQ(GXStateStackSize, c->stateStackDepth);
  EXPECT_EQ(GXClipStackSize, c->clipStackDepth);
  for (int i = 0; i < GXStateStackSize; ++i) GXPopState();
  for (int i = 0; i < GXClipStackSize; ++i) GXPopClipControl();
  // One pop too many on each stack: refused with a report, and the depth stays 0 instead of going
  // to -1.
  GXPopState();
  GXPopClipControl();
  EXPECT_EQ(0, c->stateStackDepth);
  EXPECT_EQ(0, c->clipStackDepth);
  EXPECT_EQ((std::vector<std::string>{"GX: state stack full (24 entries), push refused",
                                      "GX: clip-control stack full (24 entries), push refused",
                                      "GX: state stack empty, pop refused", "GX: clip-control stack empty, pop refused"}),
            CapturedReports());
}

TEST_F(GXStateTest, ClipControl) {
  // Control 1 sets the draw mode; 6 comes out as 2 and 3 stays 3, as keeping the low two bits
  // gives. Control 0 sets the clip mask, and one push saves both.
  GXSetClipControl(1, 6);
  EXPECT_EQ(2, c->drawMode);
  GXSetClipControl(0, 255 & ~32);
  EXPECT_EQ(223, c->clipMask);
  GXPushClipControl();
  GXSetClipControl(0, 1);
  GXSetClipControl(1, 3);
  GXSetClipControl(2, 0);  // no such control
  EXPECT_EQ(1, c->clipMask);
  EXPECT_EQ(3, c->drawMode);
  GXPopClipControl();
  EXPECT_EQ(223, c->clipMask);
  EXPECT_EQ(2, c->drawMode);
}

// Fixed time in milliseconds. The statistics clock counts tenths of a second, so 123456 becomes
// 1234.
uint32_t FakeClock() { return 123456; }

TEST_F(GXStateTest, BeginSceneMapsTheViewportAndResets) {
  GXSetClock(FakeClock);
  // State 6 and evictedBytes get values other than 0 so that their reset by GXBeginScene can be
  // seen.
  GXSetState(6, 2);
  c->evictedBytes = 99;
  GXNullState().calls.clear();
  GXBeginScene(0, 0, 639, 479);
  // Only the first scene needs the fake time. The NullContext destructor clears the report hook
  // but does not name the clock, so the test puts it back.
  GXSetClock(nullptr);
  const float expected[10] = {0, 0, 639, 479, 640, 480, 639, -479, 0, 479};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(expected[i], c->viewport[i]) << i;
  EXPECT_EQ((std::vector<std::string>{"beginScene", "setFog", "applyState"}), Slots());
  EXPECT_EQ((std::vector<double>{0, 0, 639, 479}), GXNullState().calls[0].args);
  EXPECT_EQ(0, GXNullState().calls[2].args[0]);
  EXPECT_EQ(1, c->inScene);
  EXPECT_EQ(1234, c->statsClock);
  EXPECT_EQ(0, c->evictedBytes);
  EXPECT_EQ(0, GXGetState(6));

  GXBeginScene(100, 50, 299, 149);
  // Corners are inclusive: 299 - 100 + 1 = 200 wide and 149 - 50 + 1 = 100 high. Then come the
  // spans 199 and -99 and the origin 100, 149. The negative span runs y upwards from the bottom
  // edge: 149 - 99 = 50.
  const float inner[10] = {100, 50, 299, 149, 200, 100, 199, -99, 100, 149};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(inner[i], c->viewport[i]) << i;
}

TEST_F(GXStateTest, SceneAndFrameCalls) {
  GXBeginScene(0, 0, 799, 599);
  // Drops the calls of GXBeginScene, so that present is entry 1 and selectRenderBuffer entry 2
  // below.
  GXNullState().calls.clear();
  GXEndScene();
  EXPECT_EQ(0, c->inScene);
  int frames = c->frameCount;
  c->sceneTextureBytes = 1000;
  GXEndFrame();
  EXPECT_EQ(frames + 1, c->frameCount);
  EXPECT_EQ(0, c->sceneTextureBytes);
  GXSelectRenderBuffer(0);
  EXPECT_EQ(0, c->renderBuffer);
  EXPECT_EQ((std::vector<std::string>{"endScene", "present", "selectRenderBuffer"}), Slots());
  EXPECT_EQ(1, GXNullState().calls[1].args[0]);  // present sees vsync
  EXPECT_EQ(0, GXNullState().calls[2].args[0]);
}

TEST_F(GXStateTest, ClearMapsEachChannelThroughItsTable) {
  struct Case { float gamma; uint32_t in, out; };
  const Case cases[] = {
      {1.7f, 0xFF000000u, 0xFF000000u},  // opaque black stays black
      {1.0f, 0x80402010u, 0x80402010u},
      {1.7f, 0x80808080u, 0x80AAAAAAu},  // alpha passes, 128 -> 170 at 1.7
      {1.7f, 0x00FFFFFFu, 0x00FFFFFFu},
  };
  for (const Case& k : cases) {
    GXSetGamma(k.gamma, k.gamma, k.gamma, 0);
    GXNullState().calls.clear();
    GXClear(k.in, 3);
    ASSERT_EQ(1u, GXNullState().calls.size());
    // Logged arguments are doubles, which hold every 32-bit colour exactly, so comparing for
    // equality is sound.
    EXPECT_EQ(double(k.out), GXNullState().calls[0].args[0]) << std::hex << k.in;
    EXPECT_EQ(3, GXNullState().calls[0].args[1]);
  }
  // Separate channels use separate tables.
  GXSetGamma(1.0f, 2.0f, 0.5f, 7.0f);
  GXNullState().calls.clear();
  GXClear(0x00808080u, 1);
  EXPECT_EQ(double(0x0080B440u), GXNullState().calls[0].args[0]);  // 128, 180, 64
}

TEST_F(GXStateTest, GammaTables) {
  GXSetGamma(1, 1, 1, 0);
  // Every entry is checked because table values are cut down, not rounded: a power landing just
  // under i would give i - 1.
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(i, c->gammaRed[i]);
    ASSERT_EQ(i, c->gammaGreen[i]);
    ASSERT_EQ(i, c->gammaBlue[i]);
    ASSERT_EQ(i, c->gammaAlpha[i]);
  }
  GXSetGamma(1.7f, 1.7f, 1.7f, 1);
  EXPECT_EQ(0, c->gammaRed[0]);
  // 255 * (1 / 255)^(1 / 1.7) is about 9.79, cut to 9.
  EXPECT_EQ(9, c->gammaRed[1]);
  EXPECT_EQ(255, c->gammaRed[255]);
  EXPECT_EQ(128, c->gammaAlpha[128]);
  // A gamma of 0 (or below, or not a number) has no curve: the channel keeps
  // the identity instead of going black.
  GXSetGamma(0.0f, -1.0f, NAN, 1);
  // The tables held the 1.7 curve before this call, with red[1] at 9, so the identity must have
  // been written anew and not just left over.
  for (int i : {0, 1, 128, 255}) {
    EXPECT_EQ(i, c->gammaRed[i]);
    EXPECT_EQ(i, c->gammaGreen[i]);
    EXPECT_EQ(i, c->gammaBlue[i]);
  }
  // One report for each refused channel. The count covers the whole test, so the 0 passed as
  // fourth value in the first call raised none.
  EXPECT_EQ(3u, CapturedReports().size());
}

}  // namespace

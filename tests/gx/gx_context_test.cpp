/*
 * Drives start-up, fallback, shutdown, device enumeration, reporting and state reset through a
 * recording back end, then checks what it was asked to do. Tests that start a context themselves
 * register a driver first, run the initialiser, and compare the recorded calls, the captured
 * report lines, GXCurrent and the context record. The recorded state is shared, so files,
 * capabilities and planned failures must be set before the call that uses them. A test that starts
 * or stops a context by hand also keeps its started flag in step.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/gx/gx_null_context.h"

namespace {

const uint8_t kNoId[16] = {};

// malloc(0) may return null, so at least one byte is requested and null can only mean that memory
// ran out.
void* Alloc(uint32_t n) { return std::malloc(n ? n : 1); }
void Free(void* p) { std::free(p); }
// Finds only the system font bitmap.
void* FontOnly(int32_t* size, const char* name) {
  // Null stands for a missing file, so the font's separate alpha file is not found either.
  if (std::strcmp(name, "k7font.bmp") != 0) return nullptr;
  std::vector<uint8_t> font = GXNullFontBMP();
  *size = int32_t(font.size());
  // The bytes must outlive the local vector, and they come from malloc because Init passes Free as
  // the matching release function.
  return std::memcpy(std::malloc(font.size()), font.data(), font.size());
}
void Reserved() {}

// Runs GXInit with fixed callbacks. It registers no driver, so the caller must do that first or
// the start fails.
int Init(GXC* c, int api, int secondary, int w, int h, int depth) {
  return GXInit(c, Alloc, Free, FontOnly, Free, Reserved, nullptr, api, secondary, w, h, depth, 16, kNoId);
}

std::vector<std::string> SlotNames() {
  std::vector<std::string> names;
  for (int s : GXNullSlotsCalled()) names.push_back(GXNullSlotName(s));
  return names;
}

TEST(GXInitModes, OnlyTheFiveSizesAtTheFourDepthsStart) {
  struct Case { int w, h, depth, ok; };
  // The refused rows each break one rule: 800x480 pairs a valid width with another size's height,
  // 600x800 swaps the two, and depths 8 and 0 are not among the four.
  const Case cases[] = {{800, 600, 16, 1}, {640, 480, 15, 1}, {1024, 768, 24, 1}, {1280, 1024, 32, 1},
                        {1600, 1200, 16, 1}, {800, 480, 16, 0}, {640, 480, 8, 0}, {600, 800, 16, 0},
                        {800, 600, 0, 0}};
  for (const Case& k : cases) {
    NullContext c(GXApiOpenGL, false);
    GXNullRegister(GXApiOpenGL);
    EXPECT_EQ(k.ok, GXIsSupportedMode(k.w, k.h, k.depth)) << k.w << "x" << k.h << "x" << k.depth;
    // The fill pattern makes a stray write visible when a mode is refused, and also shows that an
    // accepted start does not need a zeroed record.
    std::memset(c.ctx.get(), 0x5A, sizeof(GXC));
    int ok = Init(c.ctx.get(), GXApiOpenGL, 0, k.w, k.h, k.depth);
    EXPECT_EQ(k.ok, ok);
    if (ok) {
      EXPECT_EQ(GXCurrent, c.ctx.get());
      EXPECT_EQ(k.w, c->screenWidth);
      EXPECT_EQ(k.depth, c->colourDepth);
      // Refused modes later in the table expect GXCurrent to be null, so a context that started is
      // shut down within its own round.
      GXShutdown(c.ctx.get());
    } else {
      // Refused before anything: the record is untouched, nothing reported,
      // the back end never asked.
      const unsigned char* bytes = reinterpret_cast<const unsigned char*>(c.ctx.get());
      EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(GXC), [](unsigned char b) { return b == 0x5A; }));
      EXPECT_TRUE(GXNullState().calls.empty());
      EXPECT_TRUE(CapturedReports().empty());
      EXPECT_EQ(nullptr, GXCurrent);
    }
  }
}

TEST(GXInitCalls, StartUpTalksToTheBackEndInOrder) {
  NullContext c(GXApiOpenGL, false);
  // Must be in place before start-up, because the font is loaded during it.
  GXNullState().files["k7font.bmp"] = GXNullFontBMP();
  ASSERT_EQ(1, GXNullInitContext(c.ctx.get()));
  c.started = 1;
  // The whole list is compared, so an extra call fails as surely as a missing or misplaced one.
  EXPECT_EQ((std::vector<std::string>{"start", "setFog", "applyState", "setTexture", "probeCaps",
                                      "loadTextureBMP", "setTextureColorKey", "selectRenderBuffer"}),
            SlotNames());
  const auto& calls = GXNullState().calls;
  EXPECT_EQ((std::vector<double>{800, 600, 16, 16, 0}), calls[0].args);
  EXPECT_EQ(1, calls[2].args[0]);  // applyState(force 1)
  EXPECT_EQ("k7font", calls[5].text);
  EXPECT_EQ(GXFormatARGB1555, calls[5].args[0]);
  EXPECT_EQ(0x103 | 1, calls[5].args[1]);
  EXPECT_EQ(double(GXNullFontBMP().size()), calls[5].args[3]);  // the colour file's size; no alpha file
  EXPECT_EQ(0, calls[5].args[4]);
  EXPECT_EQ(1, calls[7].args[0]);
  // The defaults of a started context.
  EXPECT_EQ(1, c->renderBuffer);
  EXPECT_EQ(0.5f, c->texelOffset);
  EXPECT_EQ(0.0f, c->texelBias);
  EXPECT_EQ(1, c->textureUnits);
  EXPECT_EQ(1, c->vsync);
  EXPECT_EQ(0x00FF00FFu, c->colourKey);
  EXPECT_EQ(GXInvertAffine, c->invertMatrix);
  EXPECT_EQ(0, c->stateDirty);
  EXPECT_NE(nullptr, c->systemFont.texture);
  // Quad index table of the text drawer: b, b+1, b+2, b, b+3, b+1.
  EXPECT_EQ((std::vector<int16_t>{252, 253, 254, 252, 255, 253}),
            std::vector<int16_t>(c->quadIndices + 63 * 6, c->quadIndices + 64 * 6));
  // Gamma 1.7 on the primary device.
  EXPECT_EQ(170, c->gammaRed[128]);
}

TEST(GXInitCalls, ProbeCapsFillsTheCapabilityWords) {
  NullContext c(GXApiOpenGL, false);
  // Set before start-up, since probeCaps copies these values into the context while it starts.
  GXNullState().caps[capKeyRGB] = 1;
  GXNullState().blendPath = 3;
  GXNullState().preferredMinFilter = 6;
  ASSERT_EQ(1, GXNullInitContext(c.ctx.get()));
  c.started = 1;
  EXPECT_EQ(1, c->caps[capKeyRGB]);
  EXPECT_EQ(0, c->caps[capAlphaKey]);
  EXPECT_EQ(3, c->blendPath);
  EXPECT_EQ(6, c->preferredMinFilter);
}

TEST(GXInitFallback, SecondaryDeviceFallsBackToThePrimaryOnce) {
  struct Case { int api; const char* message; };
  const Case cases[] = {{GXApiDirect3D, "GX: Unable to initialize non-primary D3D device, attempting primary..."},
                        {GXApiGlide, "GX: Unable to initialize non-primary Glide device, attempting primary..."}};
  for (const Case& k : cases) {
    NullContext c(k.api, false);
    GXNullRegister(k.api);
    // Only the start on the secondary device fails, so the second attempt succeeds.
    GXNullState().failSecondary = true;
    ASSERT_EQ(1, Init(c.ctx.get(), k.api, 1, 800, 600, 16));
    c.started = 1;
    // Comparing the full list also shows that a successful fallback adds no general failure line.
    EXPECT_EQ(std::vector<std::string>{k.message}, CapturedReports());
    EXPECT_EQ(0, c->secondaryDevice);
    EXPECT_EQ(1, GXNullState().calls[0].args[4]);  // first try on the secondary device
    EXPECT_EQ(GXNullStart, GXNullState().calls[1].slot);
    EXPECT_EQ(0, GXNullState().calls[1].args[4]);
    // Gamma follows the device actually started: the primary gets 1.7.
    EXPECT_EQ(170, c->gammaRed[128]);
  }
}

TEST(GXInitFallback, OpenGLHasNoSecondaryRetry) {
  NullContext c(GXApiOpenGL, false);
  GXNullRegister(GXApiOpenGL);
  GXNullState().failSecondary = true;
  EXPECT_EQ(0, Init(c.ctx.get(), GXApiOpenGL, 1, 800, 600, 16));
  EXPECT_EQ(std::vector<std::string>{"GX: Unable to initialize..."}, CapturedReports());
  // A single recorded call means that start was not tried again.
  EXPECT_EQ(1u, GXNullState().calls.size());
}

TEST(GXInitFallback, FailedStartKeepsThePreviousContextCurrent) {
  NullContext first;
  ASSERT_EQ(1, first.started);
  std::unique_ptr<GXC> second(new GXC);
  // The two failures are used up by the second Init, once for the secondary and once for the
  // primary device; the first Init has no driver to call.
  GXNullState().startFailures = 2;
  EXPECT_EQ(0, Init(second.get(), GXApiDirect3D, 1, 800, 600, 16));  // no Direct3D driver registered
  EXPECT_EQ(first.ctx.get(), GXCurrent);
  GXNullRegister(GXApiDirect3D);
  EXPECT_EQ(0, Init(second.get(), GXApiDirect3D, 1, 800, 600, 16));  // both tries fail
  EXPECT_EQ(first.ctx.get(), GXCurrent);
  EXPECT_EQ(0, Init(second.get(), 7, 0, 800, 600, 16));  // no such api
  EXPECT_EQ(first.ctx.get(), GXCurrent);
  // Two lines from the Init without a driver, two from the one whose tries both fail, and one from
  // the unknown api, which asked for no secondary device.
  EXPECT_EQ((std::vector<std::string>{
                "GX: Unable to initialize non-primary D3D device, attempting primary...",
                "GX: Unable to initialize...", "GX: Unable to initialize non-primary D3D device, attempting primary...",
                "GX: Unable to initialize...", "GX: Unable to initialize..."}),
            CapturedReports());
}

// A back end that forgets a slot would crash the first caller of it.
int StartWithHole(GXC* c, int, int, int, int, const uint8_t*) {
  // Every slot is filled first, so drawLines is the only hole. Returning 1 then makes the refusal
  // come from the check of the slots, not from a failed start.
  GXNullInstall(c);
  c->drawLines = nullptr;
  return 1;
}

TEST(GXInitFallback, BackEndWithAnEmptySlotIsRefused) {
  NullContext c(GXApiOpenGL, false);
  GXBackEndDriver driver{GXApiOpenGL, "holey", nullptr, StartWithHole};
  ASSERT_EQ(1, GXRegisterBackEnd(&driver));
  EXPECT_EQ(0, Init(c.ctx.get(), GXApiOpenGL, 0, 800, 600, 16));
  ASSERT_EQ(2u, CapturedReports().size());
  // 24 is the position of drawLines among the slots, so reordering them changes this text.
  EXPECT_EQ("GX: back end holey left slot 24 empty", CapturedReports()[0]);
  EXPECT_EQ(nullptr, GXCurrent);
}

TEST(GXShutdownCalls, ReleasesTexturesThenTheDeviceAndClearsCurrent) {
  NullContext c(GXApiOpenGL, false);
  GXNullState().files["k7font.bmp"] = GXNullFontBMP();
  ASSERT_EQ(1, GXNullInitContext(c.ctx.get()));
  // Kept before shutdown for comparing the address alone; the texture has been freed by then.
  GXTexture* font = c->systemFont.texture;
  GXNullState().calls.clear();
  EXPECT_EQ(1, GXShutdown(c.ctx.get()));
  c.started = 0;
  EXPECT_EQ((std::vector<std::string>{"freeTexture", "shutdown"}), SlotNames());
  EXPECT_EQ(font, GXNullState().calls[0].object);
  EXPECT_EQ(nullptr, GXCurrent);
}

GXDeviceInfo Device(int api, const char* name) {
  GXDeviceInfo d{};
  d.api = api;
  std::snprintf(d.name, sizeof d.name, "%s", name);
  return d;
}

TEST(GXEnumDevicesTable, CopiesAllOrNothingAndEnumeratesOnce) {
  NullContext c(GXApiOpenGL, false);
  GXNullRegister(GXApiOpenGL);
  GXNullState().devices = {Device(2, "OpenGL"), Device(2, "second"), Device(2, "third")};
  GXDeviceInfo out[GXMaxDevices];
  // A recognisable fill, so that a partial copy into a table that is too small would show.
  std::memset(out, 0x33, sizeof out);
  int count = -1;
  EXPECT_EQ(0, GXEnumDevices(out, &count, 2));
  EXPECT_EQ(-1, count);
  EXPECT_EQ(0x33333333, out[0].api);
  GXNullState().devices.clear();  // a second enumeration would now find none
  // Finds three devices although the back end now has none: the refused call above had already
  // stored the list.
  EXPECT_EQ(1, GXEnumDevices(out, &count, GXMaxDevices));
  ASSERT_EQ(3, count);
  EXPECT_STREQ("third", out[2].name);
}

void EightDirect3DDevices(GXDeviceInfo* table, int* count, int capacity) {
  // Appends at the running count shared by the apis, and stops at the capacity.
  for (int i = 0; i < 8 && *count < capacity; ++i) table[(*count)++] = Device(0, "D3D test");
}
int NeverStarts(GXC*, int, int, int, int, const uint8_t*) { return 0; }

TEST(GXEnumDevicesTable, RunsTheApisInOrderAndStopsAtTwelve) {
  NullContext c(GXApiOpenGL, false);
  GXNullRegister(GXApiOpenGL);  // registered first, enumerated last
  GXBackEndDriver d3d{GXApiDirect3D, "d3d", EightDirect3DDevices, NeverStarts};
  GXRegisterBackEnd(&d3d);
  for (int i = 0; i < 8; ++i) GXNullState().devices.push_back(Device(2, "OpenGL"));
  GXDeviceInfo out[GXMaxDevices];
  int count = 0;
  // Eight and eight devices make sixteen, but the table holds twelve: entries 0 to 7 are Direct3D,
  // 8 to 11 OpenGL. Cutting the list there still counts as success, unlike a caller's array that
  // is too small.
  ASSERT_EQ(1, GXEnumDevices(out, &count, GXMaxDevices));
  ASSERT_EQ(GXMaxDevices, count);
  EXPECT_EQ(0, out[7].api);
  EXPECT_EQ(2, out[8].api);
  EXPECT_STREQ("OpenGL", out[11].name);
}

TEST(GXReportLines, SixHundredLinesARunThenSilence) {
  NullContext c(GXApiOpenGL, false);
  for (int i = 0; i < 601; ++i) GXReport("line %d", i);
  ASSERT_EQ(600u, CapturedReports().size());
  EXPECT_EQ("GX: line 0", CapturedReports().front());
  EXPECT_EQ("GX: line 599", CapturedReports().back());
  // The count stops at the limit; the 601st line is neither delivered nor counted.
  EXPECT_EQ(600, GXReportCount());
  // The count is per run, not per context.
  NullContext again(GXApiOpenGL, false);
  // Puts back the count used up above, so that this test leaves no silence behind it.
  GXResetReportCount();
}

TEST(GXReportLines, LongTextIsCutToFitTheLine) {
  NullContext c(GXApiOpenGL, false);
  std::string text(400, 'x');
  // 256 - 4 - 2 - 1 leaves 249 characters of the 400. The captured line comes without its line
  // end, hence 253.
  GXReport("%s", text.c_str());
  ASSERT_EQ(1u, CapturedReports().size());
  // 256 bytes hold "GX: ", the text, "\r\n" and the terminator.
  EXPECT_EQ(4u + 249u, CapturedReports()[0].size());
}

TEST(GXResetStateDefaults, SceneDefaultsAndTheirBackEndCalls) {
  NullContext c;
  ASSERT_EQ(1, c.started);
  // Disturb what the reset must restore.
  c->materialTop = &c->materialStack[5];
  c->lightStackDepth = 7;
  c->lights[3].enabled = 1;
  GXPushState();
  // Selector 0 sets the clip mask; the reset must bring it back to 255.
  GXSetClipControl(0, 3);
  // Disturbs two things at once: which stack is selected, and the model matrix, whose translation
  // lies in row 3.
  GXSelectMatrixStack(GXStackModel);
  GXTranslate(1, 2, 3);
  GXNullState().calls.clear();

  GXResetState(0);
  EXPECT_EQ((std::vector<std::string>{"setFog", "applyState"}), SlotNames());
  const GXNullCall& fog = GXNullState().calls[0];
  EXPECT_EQ((std::vector<double>{0, 0, 0, 0, 0, 0, 0}), fog.args);
  // Not forced, unlike the applyState of start-up, which passes 1.
  EXPECT_EQ(0, GXNullState().calls[1].args[0]);
  // applyState saw the finished default words.
  EXPECT_EQ(int32_t(0xAAFFFFFF), GXNullState().calls[1].state[0]);
  // By the shifts the drawer tests use, this holds blend mode 0 in bits 4-7, depth write on in bit
  // 9 and depth compare 4 in bits 10-13.
  EXPECT_EQ(0x811530F, GXNullState().calls[1].state[1]);
  EXPECT_EQ(0, GXNullState().calls[1].state[2]);
  EXPECT_EQ(0, c->stateDirty);

  EXPECT_EQ(&c->materialStack[0], c->materialTop);
  const GXMaterial& m = c->materialStack[0];
  EXPECT_EQ(1.0f, m.diffuse[0]);
  EXPECT_EQ(0.0f, m.emissive[2]);
  EXPECT_EQ(1.0f, m.emissive[3]);
  EXPECT_EQ(5.0f, m.power);
  EXPECT_EQ(0, c->lightStackDepth);
  EXPECT_EQ(1, c->lights[0].enabled);
  EXPECT_EQ(0, c->lights[3].enabled);
  EXPECT_EQ(0, c->stateStackDepth);
  EXPECT_EQ(255, c->clipMask);
  EXPECT_EQ(1, c->drawMode);
  // The projection stack ends up selected, so code that wants the model stack must select it after
  // a reset.
  EXPECT_EQ(&c->matrixStacks[GXStackProjection], c->currentStack);
  EXPECT_EQ(0.0, c->matrixStacks[GXStackModel].matrices[0][3][0]);
  EXPECT_EQ(&c->nullTexture, c->currentTexture);
}

}  // namespace

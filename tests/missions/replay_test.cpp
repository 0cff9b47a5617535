// Replays: each sample mission flown for 30 simulated seconds with a fixed
// seed, a fixed step and the input script tests/data/missions/replay/
// replay.input, drawn through the recording back end; the mission end's
// results.txt and a digest of every entity's position and damage are
// compared with a reviewed golden file (tests/data/missions/replay/
// <mission>.txt). The same flight drawn on the OpenGL back end must end the
// same. The flights run over the game folder's archives (terrain, models,
// textures, the cockpit) with the display state the program's display start
// sets up, so both back ends draw the whole frame. When other work changes these flights on purpose, run the test
// with VARNHOLD_WRITE_REFERENCES=1 to rewrite the golden files and review
// their diff before keeping them.
#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/mode_stack.h"
#include "core/input/input_update.h"
#include "core/input/joystick.h"
#include "core/input/key_commands.h"
#include "core/input/key_map.h"
#include "core/input/keyboard.h"
#include "core/text/settings.h"
#include "gx/GXContext.h"
#include "gx/null/GXNullBackEnd.h"
#include "gx/opengl/GXOpenGL.h"
#include "missions/session/results.h"
#include "missions/triggers/trigger_actions.h"
#include "missions/triggers/triggers.h"
#include "tests/missions/flight_fixture.h"
#include "app/cockpit_services.h"
#include "core/resources/resource_manager.h"
#include "scene/effects/particles.h"
#include "scene/views.h"
#include "scene/views/views.h"
#include "scene/world/terrain.h"
#include "tests/support/game_folder.h"
#include "tests/support/gx_device_fixture.h"
#include "tests/support/input_script.h"
#include "tests/support/reference_file.h"

using namespace flight_test;

namespace {

namespace fs = std::filesystem;

constexpr int ReplayFrames = 600;  // 30 s at the fixed 0.05 s step
constexpr int Width = 640, Height = 480;  // the smallest size GX starts

enum class BackEnd { Recording, OpenGL };

uint32_t StickClock = 1000;
uint32_t ReadStickClock() { return StickClock; }

fs::path ReplayData() { return TestData() / "missions" / "replay"; }

// Every entity, in registry order: id, type, position and damage.
std::string Digest() {
  std::string out;
  char line[256];
  for (SimEntity* e = FirstEntity(); e; e = NextEntity()) {
    float damage = 0;
    if (auto* a = dynamic_cast<AircraftEntity*>(e)) damage = a->totalDamage;
    if (auto* v = dynamic_cast<VehicleEntity*>(e)) damage = v->damage;
    if (auto* s = dynamic_cast<StructureEntity*>(e)) damage = s->damage;
    std::snprintf(line, sizeof line, "%08x %-12s %11.2f %9.2f %11.2f damage %.2f\n", e->id,
                  e->type ? e->type->name : "?", e->position[0], e->position[1], e->position[2], damage);
    out += line;
  }
  return out;
}

// The first line where two texts part, for the failure message.
std::string FirstDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string x, y;
  for (int line = 1;; ++line) {
    bool more = static_cast<bool>(std::getline(a, x)), other = static_cast<bool>(std::getline(b, y));
    if (!more && !other) return "no difference";
    if (!more || !other || x != y)
      return "line " + std::to_string(line) + ":\n  golden: " + (more ? x : "(end)") + "\n  flown:  " + (other ? y : "(end)");
  }
}

class Replay : public FlightFrameTest {
 protected:
  void SetUp() override {
    FlightFrameTest::SetUp();
    // The OpenGL back end's window is never focused here: the stick must
    // be heard all the same, as a player's is while the game is in front.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    ASSERT_EQ(CreateKeyboardDevice(), 1);
    SetDefaultKeyBindings();
    savedSettings_ = Settings;
    // A stick with gain 1 and no dead zone: full deflection reads +-256.
    Settings.StickSensitivity = 96;
    Settings.StickDeadZone = 0;
    savedServices_ = TheInputServices;
    TheInputServices.currentMode = [] { return static_cast<int>(ModeIdFlight); };
    std::string error;
    ASSERT_TRUE(script_.LoadFile((ReplayData() / "replay.input").string(), &error)) << error;
    ASSERT_EQ(script_.AttachJoystick(), 1) << SDL_GetError();
    SetJoystickClock(ReadStickClock);
    ASSERT_NE(InitJoysticks(), 0u) << "the scripted stick is found";
    if (gxtest::Files().find("k7font.bmp") == gxtest::Files().end()) gxtest::Files()["k7font.bmp"] = GXNullFontBMP();
    ASSERT_GT(MountResources(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "*.sqi").c_str()), 0)
        << "the game folder " << VARNHOLD_GAME_DIR << " is built";
  }
  void TearDown() override {
    if (GXCurrent == &gx_) GXShutdown(&gx_);
    GXCurrent = nullptr;
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    ShutdownJoysticks();
    SetJoystickClock(nullptr);
    script_.DetachJoystick();
    ReleaseKeyboardDevice();
    SDL_Quit();
    // The tiles live in a pool of the terrain's own: freed before the pools
    // stop, so the next case starts without them.
    TerrainResetTiles();
    UnmountAllResources();
    TheInputServices = savedServices_;
    Settings = savedSettings_;
    FlightFrameTest::TearDown();
  }

  int StartBackEnd(BackEnd b) {
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    GXResetDeviceTable();
    if (b == BackEnd::Recording) {
      GXNullReset();
      GXNullRegister(GXApiOpenGL);
    } else {
      GXRegisterOpenGL();
    }
    GXResetDeviceTable();
    gx_ = GXC{};
    static const uint8_t kNoDevice[16] = {};
    return GXInit(&gx_, gxtest::Allocate, gxtest::Free, gametest::LoadGameFile, gxtest::FreeFile, gxtest::Reserved,
                  nullptr, GXApiOpenGL, 0, Width, Height, 16, 16, b == BackEnd::Recording ? kNoDevice : nullptr);
  }

  // Flies the mission with the script (or without any input) on a back
  // end; the results and the digest of the world at the end.
  std::string Fly(const char* mission, BackEnd b, bool scripted = true) {
    if (StartBackEnd(b) != 1) {
      ADD_FAILURE() << "the back end does not start";
      return {};
    }
    Begin(mission);
    StartDisplayState();
    std::string error;
    EXPECT_TRUE(script_.LoadFile((ReplayData() / "replay.input").string(), &error)) << error;
    // The stick's clock runs on across flights: its last read stays behind it.
    for (int frame = 0; frame < ReplayFrames; ++frame) {
      StickClock += 50;  // one fixed step, past the stick's poll spacing
      if (scripted) script_.Apply(frame, frame * 0.05);
      UpdateInput();
      FlightFrame();
    }
    FlightFrameSlots = {};
    std::string digest = Digest();
    if (b == BackEnd::Recording) drawCalls_ = GXNullState().calls.size();
    GXShutdown(&gx_);
    GXCurrent = nullptr;

    // The mission end writes the results into the missions folder.
    InMissionsFolder folder;
    TheModeStack.Init();
    TheModeStack.Push(ModeIdFlight, FlightModeHandler, 0);
    TheModeStack.Push(ModeIdMissionEnd, LeaveFlightMode, 0);
    LeaveFlightMode(ModeIdMissionEnd, 0);
    TheModeStack.Init();
    std::istringstream results(Slurp((folder.Missions() / "results.txt").string()));
    std::string text, line;
    for (int i = 0; i < 27 && std::getline(results, line); ++i) text += line + "\n";
    EXPECT_EQ(SetUpSession(), 1);
    return text + "--\n" + digest;
  }

  // What the program's display start and mission start set up for the
  // drawing: render state, views, camera, particles, clouds, the cockpit.
  static void StartDisplayState() {
    ResetRenderState();
    ResetViews(Width, Height);
    ActivateView(0);
    InitCamera();
    InitParticleEffects();
    SelectCloudTextures();
    LoadFlightCockpit();
    SetCockpitView();
  }

  void ExpectGolden(const char* mission, const std::string& flown) {
    const fs::path golden = ReplayData() / (std::string(mission) + ".txt");
    if (reference_file::Rewrite("VARNHOLD_WRITE_REFERENCES", golden.string(), flown)) return;
    const std::string want = Slurp(golden.string());
    ASSERT_FALSE(want.empty()) << golden << " is missing: run with VARNHOLD_WRITE_REFERENCES=1 to write it";
    EXPECT_TRUE(flown == want) << "The replay of " << mission << " no longer ends as " << golden << " says, first at "
                           << FirstDifference(want, flown)
                           << "\nWhen the change is meant, rewrite the golden files with VARNHOLD_WRITE_REFERENCES=1 "
                              "and review their diff.";
  }

  GXC gx_{};
  InputScript script_;
  SettingsBlock savedSettings_{};
  InputServices savedServices_{};
  size_t drawCalls_ = 0;
};

TEST_F(Replay, EverySampleMissionEndsAsItsGoldenFileOnBothBackEnds) {
  for (const char* mission : {"freeflight", "dogfight", "groundattack", "escort", "patrol"}) {
    SCOPED_TRACE(mission);
    const std::string file = std::string(mission) + ".mis";
    const std::string recorded = Fly(file.c_str(), BackEnd::Recording);
    EXPECT_GT(drawCalls_, size_t(ReplayFrames)) << "every frame drew through the recording back end";
    ASSERT_NE(recorded.find("AxisOtherByPlayer: "), std::string::npos) << recorded;
    ExpectGolden(mission, recorded);
    EXPECT_EQ(Fly(file.c_str(), BackEnd::OpenGL), recorded) << "the OpenGL back end flies the same";
  }
}

// A cinema's end fades the picture to black over 4 s of the mission clock:
// transparent at the start, half way at 2 s, then the cinema is left behind
// an opaque black screen.
TEST_F(Replay, ACinemaEndFadesToBlackAndIsLeft) {
  ASSERT_EQ(StartBackEnd(BackEnd::Recording), 1);
  Begin("dogfight.mis");
  static float clock = 0;
  SetTriggerClock([] { return clock; });
  struct Case {
    float elapsed;
    uint32_t alpha;
    int32_t stillRunning;
  } const cases[] = {{0.0f, 0x00, 1}, {2.0f, 0x80, 1}, {4.5f, 0xFF, 0}};
  for (const Case& c : cases) {
    TriggerCinema.running = 1;
    TriggerCinema.fading = 1;
    TriggerCinema.fadeStart = 10.0f;
    clock = 10.0f + c.elapsed;
    GXNullReset();
    FlightFrame();
    // The fill is the last quad drawn, over the whole screen.
    const GXNullCall* fill = nullptr;
    for (const GXNullCall& call : GXNullState().calls)
      if (call.slot == GXNullDrawTriangles && call.vertices.size() == 4) fill = &call;
    ASSERT_NE(fill, nullptr) << c.elapsed;
    EXPECT_EQ(fill->vertices[0].colour >> 24, c.alpha) << c.elapsed;
    EXPECT_EQ(fill->vertices[0].colour & 0xFFFFFFu, 0u) << "black";
    EXPECT_EQ(TriggerCinema.running, c.stillRunning) << c.elapsed;
  }
  TriggerCinema = CinemaStateOfTriggers{};
  SetTriggerClock(nullptr);
  FlightFrameSlots = {};
}

// Without its input the flight ends elsewhere: the script reaches the
// player's aircraft, so the golden files do check the scripted flying.
TEST_F(Replay, TheScriptSteersThePlayer) {
  const std::string scripted = Fly("dogfight.mis", BackEnd::Recording, true);
  const std::string idle = Fly("dogfight.mis", BackEnd::Recording, false);
  EXPECT_NE(scripted, idle);
}

}  // namespace

// The fixture of the shell sessions: the program's start-up slots, the
// shell's entry mode on the mode stack, main-loop passes (input update, then
// the top mode) and the player's clicks and keys as SDL events read by the
// game's mouse and keyboard.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/application_flight_modes.h"
#include "app/mode_stack.h"
#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/input/input_queue.h"
#include "core/input/key_commands.h"
#include "core/input/input_update.h"
#include "core/input/keyboard.h"
#include "core/input/mouse.h"
#include "core/resources/resource_manager.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "gui/gui_system.h"
#include "tests/gui/gui_fixture.h"

namespace shelltest {

namespace fs = std::filesystem;

inline std::vector<int32_t> gCues;

class ShellSession : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    InitMemoryPools();
    start_ = fs::current_path();
    root_ = fs::temp_directory_path() / ("vh_shell_session_" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::current_path(root_);
    MountRooms();
    Settings.SkipOpening = 1;
    Settings.ShowDebrief = 0;
    TheModeStack.Init();
    AppActive = 1;
    GameType = 7;
    TheInputServices.currentMode = [] { return TheModeStack.Top(); };
    InstallProgramSlots();
    // The music plays nothing without the audio library: the session
    // records the cue the shell asks for in each frame instead.
    gCues.clear();
    ShellRoomSlots.musicCue = [](int32_t cue, int32_t) { gCues.push_back(cue); };
    ASSERT_EQ(GUIInit(), 1);
    ASSERT_EQ(CreateKeyboardDevice(), 1);
    ASSERT_EQ(CreateMouseDevice(), 1);
    ShellNavigation = {0, 0, false, false, true, false, false, 0, nullptr, 0, 0, 0, 0};
    // The start-up's first mode: the shell's entry, run once.
    TheModeStack.Push(ModeIdShellEnter, ShellReenterFrame, 0);
    TheModeStack.RunTop();
  }
  void TearDown() override {
    if (GUIIsOpen) GUIClose();
    ShellShutdown();
    GUIShutdown();
    ReleaseMouseDevice();
    ReleaseKeyboardDevice();
    UnmountAllResources();
    TheInputServices = InputServices{};
    ShellRoomSlots.musicCue = nullptr;
    fs::current_path(start_);
    fs::remove_all(root_);
    SDL_Quit();
  }
  // The rooms the session walks through, each a flat colour of its own so
  // a picture shows which room is up; the panoramas at their widths.
  virtual void MountRooms() {
    auto flat = [](uint32_t c) { return [c](int, int) { return c; }; };
    Bmp("info600.bmp", 800, 600, flat(0x203040));
    Bmp("war2.bmp", 800, 600, flat(0x402020));
    Bmp("infopan600.bmp", 2450, 600, flat(0x204020));
    Bmp("warpan.bmp", 3980, 600, flat(0x302010));
    Bmp("hngrpan.bmp", 1700, 600, flat(0x101040));
    Bmp("47pan.bmp", 1500, 600, flat(0x404000));
    Bmp("backup.bmp", 32, 32, flat(0xFFFFFF));
    Bmp("qwikup.bmp", 32, 32, flat(0x00FF00));
    Bmp("arrow2.bmp", 16, 16, flat(0xFFFFFF));
    std::string pattern = "C:" + root_.string() + "/*.*";
    for (char& c : pattern)
      if (c == '/') c = '\\';
    ASSERT_GE(MountResources(pattern.c_str()), 1);
  }
  void Bmp(const std::string& name, int w, int h, const guitest::Colour& c) {
    guitest::WriteFile(root_ / name, guitest::Bmp(w, h, c));
  }
  // One pass of the main loop; `between` runs after the input update (as a
  // player acting while the frame runs).
  void Pass(void (*between)() = nullptr) {
    UpdateInput();
    if (between) between();
    TheModeStack.RunTop();
  }
  static void Button(bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }
  static void Key(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    SDL_PushEvent(&e);
  }
  // A left click at a screen point, then one more pass for the next state.
  void Click(int x, int y) {
    SetMousePosition(x, y, 0);
    Button(true);
    Pass();
    Button(false);
    Pass();
  }
  void Press(SDL_Scancode sc) {
    Key(sc, true);
    Pass();
    Key(sc, false);
    Pass();
  }
  int32_t State() const { return ShellNavigation.loadedState; }
  // The first child of the open screen's root (or of `parent`) with the
  // procedure.
  static GUIWindow* WindowWithProc(GUIWindowProc proc, GUIWindow* parent = nullptr) {
    GUIWindow* root = parent ? parent : GUIGetRootWindow();
    if (!root) return nullptr;
    for (GUIWindow* c : root->children) {
      if (c->proc == proc) return c;
      if (GUIWindow* inner = WindowWithProc(proc, c)) return inner;
    }
    return nullptr;
  }
  // The shortcut button of the room, then one pass of the screen.
  void OpenShortcuts() {
    Click(20, 20);
    ASSERT_EQ(TheModeStack.Top(), ModeIdShellUi);
    ASSERT_NE(WindowWithProc(ShellShortcutPanelProc), nullptr);
  }
  // Back from a flight: the flight's end leaves the entry mode alone on the
  // stack and the next pass starts the shell.
  void ComeBackFromAFlight(int32_t gameType) {
    if (GUIIsOpen) GUIClose();
    GameType = gameType;
    TheModeStack.Clear();
    TheModeStack.Push(ModeIdShellEnter, ShellReenterFrame, 0);
    Pass();
  }

  fs::path root_, start_;
};

inline void AnswerNo() {
  ShellSession::Key(SDL_SCANCODE_ESCAPE, true);
  ShellSession::Key(SDL_SCANCODE_ESCAPE, false);
}
inline void AnswerYes() {
  ShellSession::Key(SDL_SCANCODE_RETURN, true);
  ShellSession::Key(SDL_SCANCODE_RETURN, false);
}

}  // namespace shelltest


// A player's session with the real varnhold in a real window: the program
// runs from a game installation of the test's own on an X server of its own
// (Xvfb, 800 x 600, so the window and the front end's picture match pixel
// for pixel), xdotool moves the pointer, clicks and types, and the script
// waits on the lines the program's trace names (a mode, a room, a screen,
// ten seconds of flight) before it sends the next input. Pictures of the
// screen are taken with ffmpeg's X11 grabber and compared with reviewed
// reference pictures of our own in tests/data/app/;
// VARNHOLD_WRITE_REFERENCES=<folder> writes them anew as PNG files.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/gui/gui_fixture.h"
#include "tests/gui/x_server.h"
#include "tests/support/flight_shown.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_path.h"

namespace sessiontest {

namespace fs = std::filesystem;

constexpr int kWidth = 800, kHeight = 600;
// The FLY button of the briefing map (and of the mission editor).
constexpr int kBriefingFlyX = 759, kBriefingFlyY = 225;

// A player's installation of the generated game: the program and its loose
// files in bin/, links to the archives, movies and fonts, and the missions
// and campaigns as links in folders of the installation's own (what the
// program writes there, results and campaign status, stays here).
// `frontEndSizedFlights` writes a vrn.ini that flies at the front end's
// size; without it the program starts from its own default settings.
inline void InstallGame(const fs::path& root, bool frontEndSizedFlights = true) {
  const fs::path game = VARNHOLD_GAME_DIR;
  fs::create_directories(root / "bin");
  for (const auto& entry : fs::directory_iterator(game)) {
    const std::string name = entry.path().filename().string();
    if (name != "bin" && name != "data") fs::create_symlink(entry.path(), root / name);
  }
  for (const auto& entry : fs::directory_iterator(game / "data")) {
    const fs::path to = root / "data" / entry.path().filename();
    if (entry.is_directory()) {
      fs::create_directories(to);
      for (const auto& file : fs::directory_iterator(entry.path())) fs::create_symlink(file.path(), to / file.path().filename());
    } else {
      fs::create_directories(to.parent_path());
      fs::create_symlink(entry.path(), to);
    }
  }
  for (const auto& entry : fs::directory_iterator(game / "bin")) fs::copy_file(entry.path(), root / "bin" / entry.path().filename());
  // The program under test, over any copy of it the game folder's bin/
  // holds (the run command puts one there).
  fs::copy_file(VARNHOLD_PROGRAM, root / "bin" / "varnhold", fs::copy_options::overwrite_existing);
  // The flight at the front end's size, so the window keeps one size.
  if (frontEndSizedFlights) std::ofstream(root / "bin" / "vrn.ini") << ".Width 800\n.Height 600\n";
}

inline std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One running program on its own X server.
class Player {
 public:
  // `frontEndSizedFlights` as InstallGame takes it.
  explicit Player(std::string tag, bool frontEndSizedFlights = true)
      : tag_(std::move(tag)), frontEndSizedFlights_(frontEndSizedFlights) {}
  ~Player() {
    run_.reset();
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root_, ec);
  }
  // Xvfb, the installation, then the program with its trace on; `launcher`
  // goes before the program (as "ip netns exec <name>" puts it on a network
  // of its own).
  // `settings` are lines added to the installation's vrn.ini.
  bool Start(const std::string& arguments = "", const std::string& environment = "",
             const std::string& launcher = "", const std::string& settings = "") {
    if (!x_.Start("800x600x24")) return false;
    root_ = UniqueTempPath(("vh_session_" + tag_).c_str());
    InstallGame(root_, frontEndSizedFlights_);
    std::ofstream(root_ / "bin" / "vrn.ini", std::ios::app) << settings;
    run_ = std::make_unique<BackgroundRun>(
        "cd '" + (root_ / "bin").string() + "' && DISPLAY=" + x_.Name() +
            " SDL_VIDEODRIVER=x11 VARNHOLD_TRACE=1 VARNHOLD_FIXED_STEP=0.05 VARNHOLD_SEED=1944 " + environment +
            " exec " + launcher + " ./varnhold " + arguments,
        (root_ / "output.txt").string());
    return true;
  }
  // Waits until the trace names `step` after what was waited on before (a
  // generous deadline for a loaded machine).
  bool WaitFor(const std::string& step, std::chrono::seconds deadline = std::chrono::seconds(180)) {
    const std::string line = "varnhold: " + step + "\n";
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      const std::string out = run_->Output();
      const size_t at = out.find(line, seen_);
      if (at != std::string::npos) {
        seen_ = at + line.size();
        return true;
      }
      // A program that ended (or failed a sanitizer) will not say more.
      if (std::chrono::steady_clock::now() > end || out.find("varnhold: End\n", seen_) != std::string::npos ||
          out.find("ERROR: AddressSanitizer") != std::string::npos)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // The trace named `step` after what was waited on before, now (no wait).
  bool Seen(const std::string& step) {
    const std::string line = "varnhold: " + step + "\n";
    const size_t at = run_->Output().find(line, seen_);
    if (at == std::string::npos) return false;
    seen_ = at + line.size();
    return true;
  }
  // Waits until the trace has a line, after what was waited on before, that
  // starts with `start` and holds each of `has`.
  bool WaitForLineWith(const std::string& start, const std::vector<std::string>& has,
                       std::chrono::seconds deadline = std::chrono::seconds(180)) {
    const std::string key = "varnhold: " + start;
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      const std::string out = run_->Output();
      for (size_t at = out.find(key, seen_); at != std::string::npos; at = out.find(key, at + 1)) {
        const size_t eol = out.find('\n', at);
        if (eol == std::string::npos) break;
        if ((at == 0 || out[at - 1] == '\n') && [&] {
              for (const std::string& h : has)
                if (out.substr(at, eol - at).find(h) == std::string::npos) return false;
              return true;
            }()) {
          seen_ = eol + 1;
          return true;
        }
      }
      if (std::chrono::steady_clock::now() > end || out.find("varnhold: End\n", seen_) != std::string::npos ||
          out.find("ERROR: AddressSanitizer") != std::string::npos)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Waits for the program's next count of what the flight showed (the line
  // after the "FlightTime" or "LeaveFlightMode" line waited on last) and
  // names what the flight lacks against the game time it had flown by then
  // ("" when it showed its mission); see flighttest::NotShown.
  std::string FlightNotShown(flighttest::Sound sound = flighttest::Sound::Mixed,
                             std::chrono::seconds deadline = std::chrono::seconds(180)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      const std::string out = run_->Output();
      const flighttest::FlightShown shown = flighttest::ShownFrom(out, seen_);
      if (shown.end != std::string::npos) {
        seen_ = shown.end;
        return flighttest::NotShown(shown, flighttest::FlownSeconds(out, shown.end), sound);
      }
      if (std::chrono::steady_clock::now() > end || out.find("varnhold: End\n", seen_) != std::string::npos ||
          out.find("ERROR: AddressSanitizer") != std::string::npos)
        return "no count of what the flight showed";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // xdotool on this player's display.
  int Xdo(const std::vector<std::string>& commands) {
    std::vector<std::string> args = {"env", "DISPLAY=" + x_.Name(), "xdotool"};
    args.insert(args.end(), commands.begin(), commands.end());
    return guitest::RunToEnd(args);
  }
  // The game's cursor follows the pointer's movement: the pointer goes to
  // the far corner and back to the origin, where the cursor then stops too,
  // and from there both move alike.
  bool SyncPointer() {
    return Xdo({"search", "--sync", "--name", "Varnhold", "windowfocus", "--sync", "%1", "mousemove", "--sync",
                std::to_string(kWidth - 1), std::to_string(kHeight - 1), "mousemove", "--sync", "0", "0"}) == 0;
  }
  bool MoveTo(int x, int y) { return Xdo({"mousemove", "--sync", std::to_string(x), std::to_string(y)}) == 0; }
  bool Click(int x, int y) { return MoveTo(x, y) && Xdo({"click", "1"}) == 0; }
  bool Key(const std::string& key) { return Xdo({"key", key}) == 0; }
  bool Type(const std::string& text) { return Xdo({"type", "--delay", "30", text}) == 0; }
  // The left button pressed at a point, and released where the pointer is.
  bool Press(int x, int y) { return MoveTo(x, y) && Xdo({"mousedown", "1"}) == 0; }
  bool Release() { return Xdo({"mouseup", "1"}) == 0; }
  // Exit Game on the shortcut screen, and yes.
  bool QuitFromTheShortcuts() {
    return Click(20, 20) && WaitFor("Screen Shortcuts") && Click(290, 443) && WaitFor("Screen Shortcuts MessageBox") &&
           Key("Return");
  }
  // An item of the editor's menu bar: the menu's title at x, then, once the
  // menu is open, its item at height y.
  bool EditorMenuItem(int x, int y) {
    return Click(x, 30) && WaitFor("Screen Editor Menu") && MoveTo(x, 56) && Click(x, y);
  }
  // The editor's exit menu, its previous screen, and no to saving: back at
  // the shell.
  bool LeaveTheEditor() {
    return EditorMenuItem(421, 56) && WaitFor("Screen Editor MessageBox") && Key("Escape") && WaitFor("Screen none");
  }
  // The in-flight exit: Shift+Q and yes; the flight ends in its debrief.
  // What the whole flight lacked goes to `notShown` (FlightNotShown).
  bool LeaveTheFlight(std::string* notShown, flighttest::Sound sound = flighttest::Sound::Mixed) {
    if (!(Key("shift+q") && WaitFor("Screen ExitConfirm") && Key("Return") && WaitFor("LeaveFlightMode")))
      return false;
    *notShown = FlightNotShown(sound);
    return WaitFor("Screen Debrief");
  }
  // The size of the program's window as the X server has it ("800x600"),
  // empty when there is no such window.
  std::string WindowSize() {
    const fs::path out = root_ / "geometry.txt";
    guitest::RunToEnd({"sh", "-c", "DISPLAY=" + x_.Name() + " xdotool search --name Varnhold getwindowgeometry > '" +
                                       out.string() + "'"});
    const std::string text = Slurp(out);
    const size_t at = text.find("Geometry: ");
    if (at == std::string::npos) return "";
    return text.substr(at + 10, text.find('\n', at) - at - 10);
  }
  // The screen as RGB triples.
  std::vector<uint8_t> Screen() {
    const fs::path raw = root_ / "screen.rgb";
    guitest::RunToEnd({"ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size",
              std::to_string(kWidth) + "x" + std::to_string(kHeight), "-i", x_.Name(), "-frames:v", "1", "-f",
              "rawvideo", "-pix_fmt", "rgb24", raw.string()});
    const std::string bytes = Slurp(raw);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  // The screen against the reference picture tests/data/app/<name>.png. A
  // screen is drawn a frame or two after the trace names it: the picture is
  // taken again until it matches, within a generous deadline. Writing a
  // reference waits until two pictures in a row are alike; of a `moving`
  // picture (a flight) it takes the first one that is not a flat colour.
  void ExpectScreen(const std::string& name, int allowedPixels = kWidth * kHeight / 100, bool moving = false) {
    SCOPED_TRACE("the picture " + name);
    const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES");
    int w = 0, h = 0;
    const std::vector<uint8_t> ref = guitest::ReferencePictureRgb("app/" + name + ".png", &w, &h);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<uint8_t> shown = Screen(), before;
    int differing = 0;
    for (;;) {
      if (out) {
        if ((moving || (!before.empty() && shown == before)) && !SingleColour(shown)) break;
      } else {
        differing = guitest::DifferingPixels(shown, ref, 24);
        if (differing <= allowedPixels) break;
      }
      if (std::chrono::steady_clock::now() > end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      before = std::move(shown);
      shown = Screen();
    }
    ASSERT_EQ(shown.size(), size_t(kWidth) * kHeight * 3) << "no picture of the screen";
    if (out) {
      std::ofstream(root_ / "screen.rgb", std::ios::binary).write(reinterpret_cast<const char*>(shown.data()),
                                                                   std::streamsize(shown.size()));
      guitest::RunToEnd({"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size",
                         std::to_string(kWidth) + "x" + std::to_string(kHeight), "-i", (root_ / "screen.rgb").string(),
                         std::string(out) + "/" + name + ".png"});
      return;
    }
    ASSERT_EQ(w, kWidth) << "no reference picture at " << guitest::ReferencePicturePath("app/" + name + ".png");
    EXPECT_LE(differing, allowedPixels);
  }
  static bool SingleColour(const std::vector<uint8_t>& rgb) {
    for (size_t i = 3; i + 2 < rgb.size(); i += 3)
      if (rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2]) return false;
    return true;
  }
  // The program's exit code once it ended by itself (-1 when it did not).
  int Wait() { return run_->Wait(std::chrono::seconds(600)); }
  std::string Output() const { return run_->Output(); }
  const fs::path& Root() const { return root_; }

 private:
  std::string tag_;
  bool frontEndSizedFlights_;
  guitest::XServer x_;
  fs::path root_;
  std::unique_ptr<BackgroundRun> run_;
  size_t seen_ = 0;
};

}  // namespace sessiontest

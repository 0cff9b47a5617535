// Timed input scripts for unattended flights: a text file of key, joystick
// button and joystick axis events, each stamped with the frame or the time
// it happens at, fed to the game through SDL as a player's devices would.
// Read by the test harness only; the shipped game never reads one.
//
// Layout, one event a line ("//" or "#" starts a comment):
//   <stamp> key <key name> down|up        a key by its key-map name
//   <stamp> button <1..32> down|up        a joystick button
//   <stamp> axis X|Y|Z|R <-1..1>          a joystick axis, 0 the centre
// <stamp> is a frame number ("120") or seconds since the start ("2.5s").
// Events are applied in stamp order; events of one stamp in file order.
// Joystick events need AttachJoystick() before the game looks for
// joysticks: it plugs in a virtual stick with 4 axes and 32 buttons.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/input/key_map.h"
#include "platform/input/key_codes.h"

class InputScript {
 public:
  enum Kind { Key, Button, Axis };
  struct Event {
    bool byTime;
    long frame;
    double seconds;
    Kind kind;
    int code;     // game key code, button 0..31 or axis 0..3
    float value;  // 1 down / 0 up, or the axis position
    int line;
  };

  // Reads the script text; on a malformed line returns false with the line
  // and the reason in *error, and keeps nothing.
  bool Load(const std::string& text, std::string* error) {
    std::vector<Event> read;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
      ++number;
      for (const char* mark : {"//", "#"}) {
        size_t at = line.find(mark);
        if (at != std::string::npos) line.erase(at);
      }
      std::istringstream words(line);
      std::string stamp, kind, what, how, rest;
      if (!(words >> stamp)) continue;
      Event e{};
      e.line = number;
      auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
      };
      if (!ParseStamp(stamp, &e)) return fail("\"" + stamp + "\" is not a frame number or a time in seconds");
      if (!(words >> kind >> what >> how)) return fail("an event needs a stamp, a kind and two words");
      if (words >> rest) return fail("\"" + rest + "\" after the event");
      if (kind == "key" || kind == "button") {
        if (how != "down" && how != "up") return fail("\"" + how + "\" is neither down nor up");
        e.value = how == "down" ? 1.0f : 0.0f;
        if (kind == "key") {
          e.kind = Key;
          e.code = FindKeyByName(what.c_str());
          if (!e.code) return fail("\"" + what + "\" names no key");
        } else {
          e.kind = Button;
          char* end = nullptr;
          long b = std::strtol(what.c_str(), &end, 10);
          if (*end || b < 1 || b > 32) return fail("button \"" + what + "\" is not 1..32");
          e.code = int(b - 1);
        }
      } else if (kind == "axis") {
        static const std::string axes = "XYZR";
        if (what.size() != 1 || axes.find(what[0]) == std::string::npos) return fail("axis \"" + what + "\" is not X, Y, Z or R");
        e.kind = Axis;
        e.code = int(axes.find(what[0]));
        char* end = nullptr;
        double v = std::strtod(how.c_str(), &end);
        if (*end || !(v >= -1.0 && v <= 1.0)) return fail("axis position \"" + how + "\" is not -1..1");
        e.value = float(v);
      } else {
        return fail("\"" + kind + "\" is not key, button or axis");
      }
      if ((e.kind == Button || e.kind == Axis)) joystickEvents_ = true;
      read.push_back(e);
    }
    // Frame stamps and time stamps interleave by what comes first in a run:
    // keep each kind in order and let Apply merge them.
    std::stable_sort(read.begin(), read.end(), [](const Event& a, const Event& b) {
      if (a.byTime != b.byTime) return !a.byTime;
      return a.byTime ? a.seconds < b.seconds : a.frame < b.frame;
    });
    events_ = std::move(read);
    nextFrame_ = 0;
    nextTime_ = 0;
    while (nextTime_ < events_.size() && !events_[nextTime_].byTime) ++nextTime_;
    firstTime_ = nextTime_;
    return true;
  }

  bool LoadFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      if (error) *error = "cannot open " + path;
      return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Load(text.str(), error);
  }

  bool NeedsJoystick() const { return joystickEvents_; }

  // Plugs in the virtual stick (starting SDL's joystick subsystem for it);
  // 1 when it is there. The game finds it as any other joystick.
  int AttachJoystick() {
    if (joystick_) return 1;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 0;
    joystickStarted_ = true;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    desc.naxes = 4;
    desc.nbuttons = 32;
    desc.name = "scripted stick";
    device_ = SDL_JoystickAttachVirtualEx(&desc);
    if (device_ < 0) return 0;
    joystick_ = SDL_JoystickOpen(device_);
    return joystick_ ? 1 : 0;
  }

  void DetachJoystick() {
    if (joystick_) SDL_JoystickClose(joystick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    if (joystickStarted_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    joystick_ = nullptr;
    device_ = -1;
    joystickStarted_ = false;
  }

  ~InputScript() { DetachJoystick(); }

  // Sends every event due at this frame or time that was not sent yet;
  // returns how many. Call once a frame, before the game reads its input.
  int Apply(long frame, double seconds) {
    int sent = 0;
    while (nextFrame_ < firstTime_ && events_[nextFrame_].frame <= frame) Send(events_[nextFrame_++]), ++sent;
    while (nextTime_ < events_.size() && events_[nextTime_].seconds <= seconds) Send(events_[nextTime_++]), ++sent;
    return sent;
  }

  bool Done() const { return nextFrame_ >= firstTime_ && nextTime_ >= events_.size(); }
  const std::vector<Event>& Events() const { return events_; }

 private:
  static bool ParseStamp(const std::string& s, Event* e) {
    char* end = nullptr;
    if (!s.empty() && s.back() == 's') {
      double t = std::strtod(s.c_str(), &end);
      if (end != s.c_str() + s.size() - 1 || !(t >= 0)) return false;
      e->byTime = true;
      e->seconds = t;
      return true;
    }
    long f = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || f < 0) return false;
    e->byTime = false;
    e->frame = f;
    return true;
  }

  void Send(const Event& e) {
    if (e.kind == Key) {
      SDL_Event k{};
      k.type = e.value > 0 ? SDL_KEYDOWN : SDL_KEYUP;
      k.key.state = e.value > 0 ? SDL_PRESSED : SDL_RELEASED;
      k.key.keysym.scancode = static_cast<SDL_Scancode>(SdlScancodeFromKeyCode(e.code));
      SDL_PushEvent(&k);
    } else if (joystick_ && e.kind == Button) {
      SDL_JoystickSetVirtualButton(joystick_, e.code, e.value > 0 ? 1 : 0);
    } else if (joystick_ && e.kind == Axis) {
      SDL_JoystickSetVirtualAxis(joystick_, e.code, static_cast<Sint16>(e.value < 0 ? e.value * 32768.0f : e.value * 32767.0f));
    }
  }

  std::vector<Event> events_;
  size_t nextFrame_ = 0, nextTime_ = 0, firstTime_ = 0;
  bool joystickEvents_ = false;
  bool joystickStarted_ = false;
  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

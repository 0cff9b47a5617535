// The joystick hat through the program's own wiring: with the snap-view
// setting on, the hat works the keypad's snap views in the views from the
// seat (the cockpit and the forward view without one) and only there.
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/application.h"
#include "core/input/joystick.h"
#include "core/input/key_commands.h"
#include "core/input/keyboard.h"
#include "core/text/settings.h"
#include "platform/input/key_codes.h"
#include "scene/views/views.h"

namespace {

uint32_t Now = 1000;
uint32_t TestClock() { return Now; }

TEST(InputWiring, TheHatWorksTheSnapViewsOnlyInTheViewsFromTheSeat) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  SetJoystickClock(TestClock);
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
  desc.naxes = 4, desc.nbuttons = 8, desc.nhats = 1;
  const int id = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(id, 0) << SDL_GetError();
  InstallProgramSlots();
  InitJoysticks();
  SDL_Joystick* js = SDL_JoystickOpen(id);
  ASSERT_NE(js, nullptr);
  SDL_JoystickSetVirtualHat(js, 0, SDL_HAT_RIGHTUP);
  const int32_t savedSnap = Settings.SnapViewHat, savedMode = ViewRecords[0].mode;
  Settings.SnapViewHat = 1;

  struct Case {
    const char* view;
    int32_t mode;
    bool snaps;
  } const cases[] = {
      {"cockpit", ViewCockpit, true},  {"forward without a cockpit", ViewForwardNoCockpit, true},
      {"left panel", ViewLeftPanel, true}, {"chase", ViewChase, false},
      {"track", ViewTrack, false},     {"fly-by", ViewFlyBy, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    ViewRecords[0].mode = c.mode;
    KeyState[KeyCode::Numpad9] = 0;
    Now += 100;
    EXPECT_EQ(ReadJoystickHat(), 0);  // a diagonal is no arrow key
    EXPECT_EQ((KeyState[KeyCode::Numpad9] & 0x80) != 0, c.snaps);
  }

  KeyState[KeyCode::Numpad9] = 0;
  Settings.SnapViewHat = savedSnap;
  ViewRecords[0].mode = savedMode;
  SDL_JoystickClose(js);
  ShutdownJoysticks();
  SDL_JoystickDetachVirtual(id);
  SetJoystickClock(nullptr);
  SDL_Quit();
}

}  // namespace

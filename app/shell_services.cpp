/*
 * Connects the shell's rooms to the mode stack, audio, editor and network code by storing
 * functions in the global records ShellRoomSlots, ShellServices and TheMovieHooks. A call through
 * a slot then lands in the function stored here, often by way of a small lambda that adapts
 * arguments or result. The lambdas read globals such as MainWindow and FrontEndDisplay when
 * called, so those may still be unset at installation.
 */
#include "app/shell_services.h"

#include <cstring>
#include <string>

#include "app/application.h"
#include "app/application_flight_modes.h"
#include "app/mode_stack.h"
#include "audio/movie/play_movie.h"
#include "audio/music.h"
#include "audio/sound_effects.h"
#include "editor/editor_screen.h"
#include "editor/editor_tables.h"
#include "editor/notebook_least.h"
#include "gui/options/options.h"
#include "gui/gui_system.h"
#include "gui/network/net_screens.h"
#include "platform/win/window.h"

void InstallShellServices() {
  ShellRoomSlotsRecord& s = ShellRoomSlots;
  s.topMode = [] { return TheModeStack.Top(); };
  s.popMode = [] { TheModeStack.Pop(); };
  s.pushShellFrame = [] { TheModeStack.Push(ModeIdShellScreens, ShellFrame, 0); };
  s.pushScreenMode = [] { TheModeStack.Push(ModeIdShellUi, ShellUiModeHandler, 0); };
  s.pushMissionStart = [] { TheModeStack.Push(ModeIdMissionStart, EnterFlightMode, 0); };
  s.pushQuit = [] { PushQuitMode(); };
  s.clearMissionWorld = ClearMissionWorld;
  s.musicCue = [](int32_t cue, int32_t force) { MusicCue(cue, force); };
  s.musicStop = MusicStop;
  // The mission editor's screen and its loading of a mission, and the
  // options menu.
  s.missionEditorProc = MissionEditorProc;
  // The third argument is accepted only to match the slot's signature and is dropped.
  s.editorLoadMission = [](GUIWindow* root, const char* file, int32_t) { return int32_t(EditorLoadMission(root, file)); };
  s.forgetEditorMenu = EditorForgetMenuBar;
  s.optionsMenuOpen = OptionsMenuOpen;
  // The war room's multiplayer choice opens the network connection screen.
  s.showConnection = [](GUIWindow* root) { return int32_t(ShowConnectionScreen(root)); };
  // The shell's click sound and its movies, played into the front end's
  // flip chain.
  ShellServices.playEffect = [](int32_t effect) { PlayEffect(effect, nullptr, 0, 0.0f); };
  ShellServices.quitRequested = [] { return int(QuitSeen); };
  ShellServices.playMovie = [](const char* path, dd::Surface* surface) {
    ApplicationTrace((std::string("Movie ") + path).c_str());
    const MovieOutcome outcome = PlayMovie(path, MainWindow ? WinNativeWindow(MainWindow) : nullptr, surface);
    // An open error is tested first, so a failed movie gets its strerror text and no frame count.
    // With neither flag set, only the end line follows.
    if (outcome.openError)
      ApplicationTrace((std::string("MovieNotOpened ") + path + ": " + std::strerror(outcome.openError)).c_str());
    else if (outcome.played)
      ApplicationTrace(("MovieFrames " + std::to_string(outcome.framesShown)).c_str());
    // The screen the movie was played from takes input again.
    ApplicationTrace("MovieEnd");
  };
  // These four are filled only while empty, so a hook put in earlier is kept, unlike the slots
  // above, which are overwritten.
  if (!TheMovieHooks.directDraw) TheMovieHooks.directDraw = [] { return FrontEndDisplay.display; };
  if (!TheMovieHooks.backBuffer) TheMovieHooks.backBuffer = [] { return FrontEndDisplay.back; };
  if (!TheMovieHooks.primarySurface) TheMovieHooks.primarySurface = [] { return FrontEndDisplay.primary; };
  if (!TheMovieHooks.present) TheMovieHooks.present = [] { ShellPresenter().Present(FrontEndDisplay.primary); };
}

#include "app/session_trace.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>

#include "app/application.h"
#include "app/mode_stack.h"
#include "audio/library/soundlib_output.h"
#include "core/base/timer.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "editor/editor_screen.h"
#include "gui/controls/dialogs.h"
#include "gui/controls/menus.h"
#include "gui/inflight/in_flight_menu.h"
#include "gui/options/options.h"
#include "gui/rooms/museum_kiosk.h"
#include "gui/rooms/shell_navigation.h"
#include "gui/rooms/war_room.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_window.h"
#include "gui/dialogs/mission_file_dialog.h"
#include "gui/missions/mission_screens.h"
#include "gui/missions/quick_screen.h"
#include "multi/game/net_motion.h"
#include "objects/cockpit/cockpit.h"
#include "scene/frame/scene_frame.h"
#include "gui/network/net_screens.h"

namespace {

struct NamedScreen {
  GUIWindowProc proc;
  const char* name;
};

// The windows a player knows as a screen or a dialog of its own.
const NamedScreen kScreens[] = {
    {WarRoomProc, "WarRoom"},
    {MissionListScreenProc, "MissionList"},
    {SingleMissionScreenProc, "SingleMission"},
    {CampaignScreenProc, "Campaign"},
    {DebriefScreenProc, "Debrief"},
    {QuickMissionPanelProc, "QuickMission"},
    {MissionEditorProc, "Editor"},
    {MissionFileDialogProc, "MissionFileDialog"},
    {OptionsMenuProc, "Options"},
    {ThreeDSetupProc, "ThreeDSetup"},
    {ThreeDOptionsProc, "ThreeDOptions"},
    {SoundOptionsProc, "SoundOptions"},
    {GameplayOptionsProc, "GameplayOptions"},
    {ControllersProc, "Controllers"},
    {ConnectionScreenProc, "Connection"},
    {HostScreenProc, "Host"},
    {JoinScreenProc, "Join"},
    {LobbyScreenProc, "Lobby"},
    {MuseumKioskProc, "Kiosk"},
    {DocViewerProc, "Documents"},
    {InFlightMenuProc, "InFlightMenu"},
    {ExitConfirmProc, "ExitConfirm"},
    {ShellShortcutProc, "Shortcuts"},
    {GUIMessageDialogProc, "MessageBox"},
};

void CollectNames(const GUIWindow* window, std::string* out) {
  for (const NamedScreen& s : kScreens)
    if (window->proc == s.proc) {
      if (!out->empty()) *out += ' ';
      *out += s.name;
    }
  // A drop-down menu on show (not the bar that holds it): its items take a
  // click only from the frame it is open in.
  if (const auto* menu = dynamic_cast<const GUIMenu*>(window);
      menu && !menu->IsBar() && menu->IsOpen() && !(menu->state & GUISTATE_HIDDEN)) {
    if (!out->empty()) *out += ' ';
    *out += "Menu";
  }
  for (const GUIWindow* child : window->children) CollectNames(child, out);
}

int32_t gLastMode = -1;
int32_t gLastRoom = -1;
std::string gLastScreens;
int32_t gLastFlightTens = 0;
std::set<uint32_t> gPeerAircraftSeen;
// The counts of CountFlightFrame since the flight's start.
struct FlightShownSummary {
  int64_t frames = 0;
  int64_t objectFrames = 0;
  int32_t mostObjects = 0;
  int64_t movingFrames = 0;
  int64_t playerFrames = 0;
  int64_t soundFrames = 0;
  int64_t audibleSoundFrames = 0;
};
FlightShownSummary gFlightShown;
SoundLibMixTotals gSoundAtStart{};
int64_t gPlayerDrawnBefore = 0, gCockpitDrawnBefore = 0;

// The remote policy, then the copy named once it took its owner's first
// update (its stamp is the sender's clock, never 0 once one came).
int TracedRemoteMotion(SimEntity* entity, NetMotionState* state) {
  const int result = NetMotionRemote(entity, state);
  if (!entity || !state || state->lastStamp == 0.0f || entity->Category() != CategoryAircraft) return result;
  if (!gPeerAircraftSeen.insert(entity->id).second) return result;
  char line[96];
  std::snprintf(line, sizeof line, "PeerAircraft %u %s %08X", static_cast<unsigned>(entity->id >> 24),
                entity->type ? entity->type->name : "?", static_cast<unsigned>(entity->id));
  ApplicationTrace(line);
  return result;
}

}  // namespace

std::string OpenScreenNames() {
  std::string names;
  if (GUIIsOpen)
    if (const GUIWindow* root = GUIGetRootWindow()) CollectNames(root, &names);
  return names;
}

void TraceSessionChanges() {
  if (!ApplicationTraceOn()) return;
  char line[64];
  // An empty stack (before the first mode) is no mode to name.
  const int32_t mode = TheModeStack.Top();
  if (mode != gLastMode && mode != ModeIdNone) {
    gLastMode = mode;
    std::snprintf(line, sizeof line, "Mode %d", mode);
    ApplicationTrace(line);
  }
  const int32_t room = mode == ModeIdShellScreens ? ShellNavigation.loadedState : 0;
  if (room != gLastRoom) {
    gLastRoom = room;
    if (room) {
      std::snprintf(line, sizeof line, "Room %d", room);
      ApplicationTrace(line);
    }
  }
  std::string screens = OpenScreenNames();
  if (screens != gLastScreens) {
    gLastScreens = screens;
    ApplicationTrace(("Screen " + (screens.empty() ? std::string("none") : screens)).c_str());
  }
}

void ResetFlightTimeTrace() {
  gLastFlightTens = 0;
  gPeerAircraftSeen.clear();
  gFlightShown = {};
  gSoundAtStart = SoundLibMixed();
  gPlayerDrawnBefore = PlayerAircraftDrawn;
  gCockpitDrawnBefore = CockpitViewsDrawn;
}

void CountFlightFrame() {
  ++gFlightShown.frames;
  if (ObjectsDrawn > 0) ++gFlightShown.objectFrames;
  if (ObjectsDrawn > gFlightShown.mostObjects) gFlightShown.mostObjects = ObjectsDrawn;
  if (MovingObjectsDrawn > 0) ++gFlightShown.movingFrames;
  if (PlayerAircraftDrawn > gPlayerDrawnBefore || CockpitViewsDrawn > gCockpitDrawnBefore) ++gFlightShown.playerFrames;
  gPlayerDrawnBefore = PlayerAircraftDrawn;
  gCockpitDrawnBefore = CockpitViewsDrawn;
  const SoundLibMixTotals sound = SoundLibMixed();
  gFlightShown.soundFrames = sound.frames - gSoundAtStart.frames;
  gFlightShown.audibleSoundFrames = sound.audibleFrames - gSoundAtStart.audibleFrames;
}

void TraceFlightShown() {
  if (!ApplicationTraceOn()) return;
  const FlightShownSummary& s = gFlightShown;
  char line[200];
  std::snprintf(line, sizeof line,
                "FlightShown frames %lld objectFrames %lld mostObjects %d movingFrames %lld playerFrames %lld "
                "soundFrames %lld audibleSoundFrames %lld",
                static_cast<long long>(s.frames), static_cast<long long>(s.objectFrames), s.mostObjects,
                static_cast<long long>(s.movingFrames), static_cast<long long>(s.playerFrames),
                static_cast<long long>(s.soundFrames), static_cast<long long>(s.audibleSoundFrames));
  ApplicationTrace(line);
}

void TracePlayerAircraft() {
  if (!ApplicationTraceOn() || !PlayerEntity) return;
  char line[80];
  std::snprintf(line, sizeof line, "PlayerAircraft %s %08X", PlayerEntity->type ? PlayerEntity->type->name : "?",
                static_cast<unsigned>(PlayerEntity->id));
  ApplicationTrace(line);
}

void InstallPeerAircraftTrace() {
  if (ApplicationTraceOn()) NetMotionPolicies.remote = TracedRemoteMotion;
}

void TraceFlightTime() {
  if (!ApplicationTraceOn()) return;
  const int32_t tens = static_cast<int32_t>(std::floor(GameTime / 10.0f));
  if (tens <= gLastFlightTens) return;
  gLastFlightTens = tens;
  char line[32];
  std::snprintf(line, sizeof line, "FlightTime %d", tens * 10);
  ApplicationTrace(line);
  TraceFlightShown();
}

#include "app/session_trace.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "app/application.h"
#include "app/mode_stack.h"
#include "audio/library/soundlib_output.h"
#include "core/base/net_interface.h"
#include "core/base/timer.h"
#include "core/text/command_line.h"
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
#include "multi/game/player_roster.h"
#include "objects/cockpit/cockpit.h"
#include "scene/frame/scene_frame.h"
#include "gui/network/net_screens.h"

// The names of the known screens in the open window tree, in tree order,
// separated by blanks ("" when no screen is open).
static std::string OpenScreenNames();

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
std::set<uint32_t> gPeerFireSeen;
// Each copy's last update stamp, and the stamp it had at the last ten
// seconds traced: a copy whose stamp moved on between two of them had its
// owner's motion in that time.
std::map<uint32_t, float> gPeerStamp, gPeerStampTraced;
bool gClockRunTraced = false;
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

// "<what> <owner> <type> <id>" of a copy.
void TraceCopy(const char* what, const SimEntity* entity) {
  char line[96];
  std::snprintf(line, sizeof line, "%s %u %s %08X", what, static_cast<unsigned>(entity->id >> 24),
                entity->type ? entity->type->name : "?", static_cast<unsigned>(entity->id));
  ApplicationTrace(line);
}

// The remote policy, then the copy named once it took its owner's first
// update (its stamp is the sender's clock, never 0 once one came), and once
// when its owner's guns fire on it (the gun bits the owner's flags event
// gave it); each update's stamp is kept for PeersMoved.
int TracedRemoteMotion(SimEntity* entity, NetMotionState* state) {
  const int result = NetMotionRemote(entity, state);
  if (!entity || !state || state->lastStamp == 0.0f || entity->Category() != CategoryAircraft) return result;
  gPeerStamp[entity->id] = state->lastStamp;
  if (gPeerAircraftSeen.insert(entity->id).second) TraceCopy("PeerAircraft", entity);
  if (state->gunBits != 0 && gPeerFireSeen.insert(entity->id).second) TraceCopy("PeerFires", entity);
  return result;
}

// "PeersMoved <id> ...": the copies that took an update of their owner's
// since the last ten seconds traced, in id order.
void TracePeersMoved() {
  if (!NetworkGame) return;
  std::string line = "PeersMoved";
  char id[16];
  for (const auto& [entity, stamp] : gPeerStamp) {
    auto before = gPeerStampTraced.find(entity);
    if (before != gPeerStampTraced.end() && before->second == stamp) continue;
    std::snprintf(id, sizeof id, " %08X", static_cast<unsigned>(entity));
    line += id;
  }
  gPeerStampTraced = gPeerStamp;
  ApplicationTrace(line.c_str());
}

// The aircraft of this world that shows the callsign as its multiplayer
// callsign, one marked player-flown first; null when none does.
const SimEntity* AircraftUnder(const char* callsign) {
  const SimEntity* found = nullptr;
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft()) {
    const auto* a = dynamic_cast<const AircraftEntity*>(e);
    if (!a || std::strncmp(a->mpCallSign, callsign, sizeof a->mpCallSign) != 0) continue;
    if (!found || (!(found->flags & EntityFlagPlayerToo) && (a->flags & EntityFlagPlayerToo))) found = a;
  }
  return found;
}

// "aircraft <id or -> flown <0 or 1>" of the aircraft flying under the
// callsign in this world (its own, or the copy of a peer's).
std::string AircraftFields(const char* callsign) {
  const SimEntity* aircraft = callsign[0] ? AircraftUnder(callsign) : nullptr;
  char fields[48];
  if (aircraft)
    std::snprintf(fields, sizeof fields, "aircraft %08X flown %d", static_cast<unsigned>(aircraft->id),
                  (aircraft->flags & EntityFlagPlayerToo) ? 1 : 0);
  else
    std::snprintf(fields, sizeof fields, "aircraft - flown 0");
  return fields;
}

// "Roster <callsign> side <1 Allied, 2 Axis> state <1 not ready, 2 ready>
// aircraft <id or -> flown <0 or 1>", one line a player in the registry's
// order, with AircraftFields.
void TraceRoster() {
  if (!NetworkGame) return;
  for (int n = 0; n < MpRosterPlayerCount(); ++n) {
    char callsign[RosterCallsignLength + 1];
    int32_t side = 0, plane = -1, state = 0;
    if (!MpRosterGetPlayer(n, callsign, &side, &plane, &state)) continue;
    char line[128];
    std::snprintf(line, sizeof line, "Roster %s side %d state %d %s", callsign[0] ? callsign : "-", side, state,
                  AircraftFields(callsign).c_str());
    ApplicationTrace(line);
  }
}

// "NetPlayer <callsign> slot <n> side <1 Allied, 2 Axis> aircraft <id or ->
// flown <0 or 1>": every player of the network session, this machine's own
// included, as its player list has them (a quick mission's players are in
// no registry), with AircraftFields.
void TraceNetPlayers() {
  NetPlayerList players{};
  if (!NetworkGame || !NetGetPlayerList(&players)) return;
  for (int slot = 0; slot < NetMaxPlayers; ++slot) {
    if (slot != players.ownSlot && !(players.presentMask & (1u << slot))) continue;
    char callsign[NetPlayerNameLength + 1] = {};
    std::memcpy(callsign, players.names[slot], NetPlayerNameLength);
    if (!callsign[0]) continue;
    char line[128];
    std::snprintf(line, sizeof line, "NetPlayer %s slot %d side %d %s", callsign, slot, players.sides[slot],
                  AircraftFields(callsign).c_str());
    ApplicationTrace(line);
  }
}

// "Net<what> <text>" of a text the network screens showed: a chat line each
// time, the summary's first line and the players list when they changed.
void TraceNetScreenText(const char* what, const char* text) {
  static std::map<std::string, std::string> last;
  std::string shown = text ? text : "";
  const bool chat = std::string(what) == "Chat";
  if (!chat) shown = shown.substr(0, shown.find_first_of("\r\n"));
  if (!chat && last[what] == shown) return;
  last[what] = shown;
  ApplicationTrace(("Net" + std::string(what) + " " + shown).c_str());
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
  gPeerFireSeen.clear();
  gPeerStamp.clear();
  gPeerStampTraced.clear();
  gClockRunTraced = false;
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

void InstallNetScreenTrace() {
  if (ApplicationTraceOn()) NetScreenSlots.textShown = TraceNetScreenText;
}

void TraceFlightTime() {
  if (!ApplicationTraceOn()) return;
  // A network game's clock stands until every player is ready: the moment
  // it runs is the flight's start on this machine, with the registry as it
  // then stands.
  if (!gClockRunTraced && TimeFactor > 0.0f) {
    gClockRunTraced = true;
    ApplicationTrace("FlightClockRuns");
    TraceRoster();
    TraceNetPlayers();
  }
  const int32_t tens = static_cast<int32_t>(std::floor(GameTime / 10.0f));
  if (tens <= gLastFlightTens) return;
  gLastFlightTens = tens;
  char line[32];
  std::snprintf(line, sizeof line, "FlightTime %d", tens * 10);
  ApplicationTrace(line);
  TraceFlightShown();
  TracePeersMoved();
}

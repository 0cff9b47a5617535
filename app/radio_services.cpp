#include "app/radio_services.h"

#include "audio/ambient_sound.h"
#include "audio/audio_system.h"
#include "audio/radio/radio.h"
#include "scene/reports/radio_reports.h"
#include "core/text/command_line.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "missions/files/mission_records.h"
#include "missions/session/session.h"
#include "missions/triggers/trigger_actions.h"
#include "missions/triggers/triggers.h"
#include "missions/waypoints/waypoints.h"

namespace {

constexpr int32_t kQuickMissionGame = 0;  // GameType of a quick mission

}  // namespace

void InstallRadioServices() {
  InstallRadioReports();
  // The ambient sound's radio: the damage and target reports on its
  // one-second tick, hit reports, the vehicle classes of its rumble, and the
  // lines of aircraft hit or crashed on the player's side (their position in
  // the player's flight, count 1 with the mild-language flag).
  AmbientWorld.radioEntityCategory = [](SimEntity* e) { return RadioEntityCategory(e); };
  AmbientWorld.radioReportDamage = RadioReportDamage;
  AmbientWorld.radioTargetUpdate = RadioTargetUpdate;
  AmbientWorld.radioReportHit = RadioReportHit;
  AmbientWorld.radioSay = [](int32_t kind, SimEntity* speaker) {
    const int32_t mild = Audio.mildLanguage;
    RadioSay(kind, PlayerFlightPosition(speaker, 0), 0, 1, &mild);
  };
  RadioHooks.cinemaRunning = CinemaIsRunning;
  RadioReportHooks.cinemaRunning = RadioHooks.cinemaRunning;
  RadioReportHooks.isObjectiveTarget = [](SimEntity* e) { return Triggers && IsObjectiveTarget(Triggers, e) ? 1 : 0; };
  RadioReportHooks.quickOrNetworkGame = [] { return NetworkGame || GameType == kQuickMissionGame ? 1 : 0; };
  SessionSteps.radioShutdown = [] {
    RadioShutdown();
    ResetRadioReports();
  };
  TriggerServices.radioSay = [](int32_t kind, int32_t channel, int32_t force, int32_t count, int32_t argument) {
    RadioSay(kind, channel, force, count > 0 ? 1 : 0, &argument);
  };
  TriggerServices.playerFlightPosition = [] { return int32_t(PlayerFlightPosition(PlayerEntity, 0)); };
  TriggerServices.randomWingman = [] { return int32_t(PickRandomWingman(0, nullptr, 0)); };
  WaypointServices.radioReportWaypoint = [](AircraftEntity* a, FlightWaypoint* w, int quiet) {
    if (!w) return;
    const float at[3] = {w->x, w->y, w->z};
    RadioReportWaypoint(a, at, quiet);
  };
}

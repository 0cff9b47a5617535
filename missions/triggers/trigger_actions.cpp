// The action kinds. Most post world events, so that the same change happens
// on every machine of a network game; the others drive the cinema, the
// camera, the text layer, the radio and the sound effects through
// TriggerServices.
//
// Slot layout by kind (t text, i integer, r real):
//   0 CHANGEWAYPOINT i3 waypoint (from 1)   1 CHANGEFLIGHTWAYPOINT i2
//   2 CHANGEWAYSET i0 set (from 1)   3 PLAYSOUND i0 line   4 PLAYEFFECT i0
//   5 DISPLAYTEXT t0   6 DISPLAYSCROLLINGTEXT r0 speed, i1 right half
//   7 DISPLAYFADINGTEXT t0, r1 x, r2 y   10/22 DAMAGEOBJ t0 bridge, r1 amount,
//   i2 source, i3, i4 the hit's third and fourth words   11 CHANGECAM t0 word
//   12-14 sweeps r0 from, r1 to, r2 seconds   15 STARTCINEMA t0 word,
//   t1 EXIT/NOEXIT, r2 yaw, r3 pitch, r4 distance   17 t0 mission name
//   19 PARACHUTEDROP i1 (not kept)   20 TRIGGERATRIGGER t0 name, slot 1 the
//   bound trigger   21 AWAKEOBJ i1 bearing, i2 distance, i3 orientation,
//   i4 height   23 DAMAGEPLANE r3 amount   24 BRAINSET i0 on
#include "missions/triggers/trigger_actions.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/random.h"
#include "core/base/strings.h"
#include "core/resources/resource_manager.h"
#include "core/text/file_helpers.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "missions/files/mission_reader.h"
#include "missions/files/mission_records.h"
#include "missions/session/session.h"
#include "platform/win/files.h"

// The camera steps of CHANGECAM and the cinema start.
static void ApplyCameraWord(TriggerAction* action);

CinemaStateOfTriggers TriggerCinema;
// Set by LoadNextMission or LeaveCinema and cleared by TakeNextMissionRequest. NextMissionPath
// counts only while this is 1, and a later request overwrites an earlier one.
int32_t LoadNextMissionPending = 0;
char NextMissionPath[NextMissionPathSize] = {};
TriggerServicesRecord TriggerServices;

// The row's position is the line number a mission gives to PLAYSOUND, so rows must not be
// reordered. Channel -1 is filled in by PlaySound when the line is spoken: rows 12 to 16 take a
// random wingman, rows 17 to 27 the player's place in the flight.
const RadioLineRow RadioLineTable[28] = {
    {35, 8, 0},   {35, 8, 1},   {35, 8, 2},   {35, 8, 3},   {35, 8, 4},   {35, 8, 5},  {35, 8, 6},
    {35, 8, 7},   {35, 6, 8},   {35, 6, 9},   {35, 6, 10},  {35, 6, 11},  {35, -1, 12}, {35, -1, 13},
    {35, -1, 14}, {35, -1, 15}, {35, -1, 16}, {13, -1, 5},  {13, -1, 1},  {13, -1, 2}, {13, -1, 3},
    {13, -1, 4},  {13, -1, 6},  {13, -1, 7},  {13, -1, 8},  {13, -1, 9},  {13, -1, 10}, {13, -1, 11},
};

namespace {

constexpr uint32_t LogColour = 0xFF00AF00;  // alpha 255, red 0, green 175, blue 0
constexpr int EffectsPerCinema = 10;
constexpr int32_t FirstMissionEffect = 106;

float Now() { return TriggerMissionTime(); }

void Log(const char* text) {
  if (WorldEventHooks.addMessage)
    WorldEventHooks.addMessage(text, LogColour);
  else
    TriggerMessage(text);
}

// Posts an event of two 32-bit words, 8 bytes in all. Nothing is changed here directly; the change
// comes from handling the event.
void PostPair(int32_t code, int32_t a, int32_t b) {
  uint8_t payload[8];
  SetEventWord(payload, 0, a);
  SetEventWord(payload, 1, b);
  PostWorldEvent(8, code, payload, WorldEventAll);
}

template <typename F>
void ForEachChainMember(GroupEntity* group, F f) {
  // Linked groups are followed as one chain. The guard ends the walk after 64 groups, so a chain
  // that leads back to itself cannot hang the game.
  int guard = 0;
  for (GroupEntity* g = group; g && guard < 64; g = g->linkedGroup, ++guard)
    for (int i = 0; i < g->memberCount; ++i)
      if (g->members[i]) f(g->members[i]);
}

void DoNothing(char*, int32_t, int32_t, TriggerAction*) {}

// Missions count waypoints from 1, the event from 0: a slot value of 3 is sent as 2. The object id
// is passed on without looking it up.
void ChangeWaypoint(char*, int32_t p1, int32_t, TriggerAction* a) {
  PostPair(EventSetWaypoint, p1, SlotInt(a->slot[3]) - 1);
}

void ChangeFlightWaypoint(char*, int32_t p1, int32_t, TriggerAction* a) {
  GroupEntity* g = TriggerGroup(TriggerObjectOrInactive(p1));
  if (!g) {
    Log("Invalid flight waypoint action.");
    return;
  }
  // The event addresses single objects, so one is posted for each member, including those of
  // linked groups.
  int32_t index = SlotInt(a->slot[2]) - 1;
  ForEachChainMember(g, [index](SimEntity* m) { PostPair(EventSetWaypoint, static_cast<int32_t>(m->id), index); });
}

void ChangeWayset(char* s, int32_t p1, int32_t, TriggerAction*) {
  SimEntity* e = TriggerObjectOrInactive(p1);
  int32_t set = SlotInt(s) - 1;
  // The aircraft test comes first, so naming one aircraft changes that aircraft alone. Naming a
  // flight changes every member along its chain; anything else is only logged.
  if (e && e->Category() == CategoryAircraft) {
    PostPair(EventSetWaypointSet, static_cast<int32_t>(e->id), set);
  } else if (GroupEntity* g = TriggerGroup(e); g && g->Subtype() == GroupFlight) {
    ForEachChainMember(g, [set](SimEntity* m) { PostPair(EventSetWaypointSet, static_cast<int32_t>(m->id), set); });
  } else {
    Log("Invalid entity referenced in Change Wayset");
  }
}

void PlaySound(char* s, int32_t, int32_t, TriggerAction*) {
  int32_t line = SlotInt(s);
  if (line < 0 || line >= 28 || !TriggerServices.radioSay) return;  // no such line
  // A copy, because the channel may be replaced below while the table stays constant.
  RadioLineRow row = RadioLineTable[line];
  if (row.channel == -1) {
    if (row.kind == 13)
      row.channel = TriggerServices.playerFlightPosition ? TriggerServices.playerFlightPosition() : 0;
    else
      row.channel = TriggerServices.randomWingman ? TriggerServices.randomWingman() : 0;
  }
  TriggerServices.radioSay(row.kind, row.channel, 1, 1, row.argument);
}

void PlayEffect(char* s, int32_t, int32_t, TriggerAction*) {
  int32_t n = SlotInt(s);
  // During a cinema each call counts, even one whose number is then rejected. The eleventh raises
  // the count to 11, is set back to 10 and plays nothing; outside a cinema there is no limit.
  if (TriggerCinema.running && ++TriggerCinema.effectCount > EffectsPerCinema) {
    TriggerCinema.effectCount = EffectsPerCinema;
    return;
  }
  if (n < 0 || n > 3 || !TriggerServices.playEffect) return;
  // Slot values 0 to 3 become effects 106 to 109.
  TriggerServices.playEffect(FirstMissionEffect + n, PlayerEntity);
}

void DisplayText(char* s, int32_t, int32_t, TriggerAction*) {
  // One word of -1, then 128 bytes of text. The whole slot is copied, so TriggerSlotSize must not
  // exceed 128; the last byte is forced to zero so that the text always ends.
  uint8_t payload[132] = {};
  SetEventWord(payload, 0, -1);
  std::memcpy(payload + 4, s, TriggerSlotSize);
  payload[131] = 0;
  PostWorldEvent(sizeof payload, EventChatLine, payload, WorldEventAll);
}

void DisplayScrollingText(char* s, int32_t, int32_t, TriggerAction* a) {
  if (!TriggerServices.startScrollingText) return;
  // The text is the mission summary, not a slot's. On a 640 x 480 screen it starts at x 320 or 10,
  // and at y 57.6.
  float x = SlotInt(a->slot[1]) != 0 ? TriggerServices.screenWidth * 0.5f : 10.0f;
  TriggerServices.startScrollingText(MissionSummary, SlotReal(s), x, 0.12f * TriggerServices.screenHeight);
}

void DisplayFadingText(char* s, int32_t, int32_t, TriggerAction* a) {
  if (TriggerCinema.running && TriggerServices.showFadingText)
    TriggerServices.showFadingText(s, SlotReal(a->slot[1]), SlotReal(a->slot[2]));
}

void DisplayLogo(char*, int32_t, int32_t, TriggerAction*) {
  if (TriggerCinema.running && TriggerServices.showLogo) TriggerServices.showLogo(Now());
}

void EndSim(char*, int32_t, int32_t, TriggerAction*) {
  if (MissionNetworkGame()) return;
  if (TriggerServices.musicStop) TriggerServices.musicStop();
  if (TriggerServices.endMission) TriggerServices.endMission();
}

void DamageObj(char*, int32_t p1, int32_t, TriggerAction* a) {
  SimEntity* e = TriggerObject(p1);
  if (!e) return;
  int32_t source = SlotInt(a->slot[2]);
  int32_t third = SlotInt(a->slot[3]);
  int32_t fourth = SlotInt(a->slot[4]);
  uint8_t payload[36] = {};
  // A zero slot means the default: source -1, third word 5 for an aircraft or 0 for anything else,
  // fourth word 6. The object is looked up first because its category decides the third word.
  SetEventWord(payload, 0, source ? source : -1);
  SetEventWord(payload, 1, p1);
  SetEventWord(payload, 2, third ? third : (e->Category() == CategoryAircraft ? 5 : 0));
  SetEventWord(payload, 3, fourth ? fourth : 6);
  SetEventFloat(payload, 4, SlotReal(a->slot[1]));
  PostWorldEvent(36, EventEntityHit, payload, WorldEventAll);
}

void ChangeCam(char*, int32_t, int32_t, TriggerAction* a) {
  if (TriggerCinema.running) ApplyCameraWord(a);
}

void Sweep(int which, TriggerAction* a) {
  if (!TriggerCinema.running) return;
  float now = Now();
  // The slot gives a duration but the sweep stores an absolute end: 5 seconds begun at time 120
  // run from 120 to 125. A new sweep replaces the one stored for the same axis.
  TriggerCinema.sweeps[which] = {now, now + SlotReal(a->slot[2]), SlotReal(a->slot[0]), SlotReal(a->slot[1])};
}
void RotateYaw(char*, int32_t, int32_t, TriggerAction* a) { Sweep(0, a); }
void RotatePitch(char*, int32_t, int32_t, TriggerAction* a) { Sweep(1, a); }
void MoveDist(char*, int32_t, int32_t, TriggerAction* a) { Sweep(2, a); }

void StartCinemaAction(char*, int32_t, int32_t, TriggerAction* a) {
  if (!MissionNetworkGame()) StartCinema(a);
}

void EndCinema(char*, int32_t, int32_t, TriggerAction*) {
  // A cinema left by key still has its ENDCINEMA to come. Using up one skip here keeps that late
  // action from starting a fade after the cinema is over. Otherwise only the fade begins, and
  // running stays 1 until LeaveCinema.
  if (TriggerCinema.skipCount > 0) {
    --TriggerCinema.skipCount;
    return;
  }
  TriggerCinema.fading = 1;
  TriggerCinema.fadeStart = Now();
}

void LoadNextMission(char* s, int32_t, int32_t, TriggerAction*) {
  // The name comes from the mission file, which may come from another
  // machine: only a bare mission name is taken.
  if (!IsBareMissionName(s)) {
    TriggerMessage("The next mission is no bare mission name: it is not loaded.");
    return;
  }
  // Only records the request; the mission changes when the main loop collects it through
  // TakeNextMissionRequest, which checks the name again.
  LoadNextMissionPending = 1;
  CopyField(NextMissionPath, NextMissionPathSize, s);
  if (TriggerServices.clearFadingTextAndLogo) TriggerServices.clearFadingTextAndLogo();
}

void ChangeSide(char*, int32_t p1, int32_t, TriggerAction*) {
  SimEntity* e = TriggerObject(p1);
  if (!e) return;
  if (e->side == 1)
    e->side = 2;
  else if (e->side == 2)
    e->side = 1;
}

DropNode* DropOf(SimEntity* aircraft) {
  if (!Triggers) return nullptr;
  for (DropNode* d = Triggers->drops; d; d = d->next)
    if (d->aircraft == aircraft) return d;
  return nullptr;
}

void ParachuteDrop(char*, int32_t p1, int32_t, TriggerAction*) {
  SimEntity* e = TriggerObjectOrInactive(p1);
  if (!e || !Triggers) return;
  auto drop = [](SimEntity* m) {
    if (m->Category() != CategoryAircraft || static_cast<AircraftEntity*>(m)->totalDamage >= 100.0f) return;
    // Drawn for each aircraft with less than 100 damage, also for types that get no jumpers;
    // moving it into the branch below would change how many random numbers are used.
    int32_t n = RandomOneToN(14);
    ++Triggers->pendingDrops;
    int32_t s = m->Subtype();
    if (s == 0x100E || s == 0x1008)
      if (DropNode* d = DropOf(m)) {
        d->jumpersLeft = n + 10;
        d->nextJumpTime = Now() + 1.5f + RandomFloat(0.5f) + RandomFloat(0.5f);
      }
  };
  if (GroupEntity* g = TriggerGroup(e))
    ForEachChainMember(g, drop);
  else
    drop(e);
}

void TriggerATrigger(char*, int32_t, int32_t, TriggerAction* a) {
  Trigger* target = nullptr;
  // Slot 1 holds the raw bytes of a pointer, not text. Copying them avoids reading a pointer
  // through a character array. The target is only woken; its conditions and actions are not run
  // here.
  std::memcpy(&target, a->slot[1], sizeof target);
  if (target && (target->flags & TriggerSleeping)) target->flags &= ~TriggerSleeping;
}

// The event goes to the peers only, so the same change is also made directly on this machine.
void Reactivate(SimEntity* e) {
  uint8_t payload[4];
  SetEventWord(payload, 0, static_cast<int32_t>(e->id));
  PostWorldEvent(4, EventReactivateEntity, payload, WorldEventPeers);
  ReactivateEntity(e);
  if (TriggerServices.resetAttitude) TriggerServices.resetAttitude(e);
}

void AwakeObj(char*, int32_t p1, int32_t p2, TriggerAction* a) {
  uint8_t payload[4];
  // Sent before the local checks, so the peers are told even when the object is not found asleep
  // here.
  SetEventWord(payload, 0, p1);
  PostWorldEvent(4, EventReactivateEntity, payload, WorldEventPeers);
  if (!EntityRegistryLive() || p1 <= 0) return;
  SimEntity* e = FindInactiveEntity(static_cast<uint32_t>(p1));
  if (!e) return;
  ReactivateEntity(e);
  // Only an aircraft with a reference object and a bearing slot present is moved. If the reference
  // cannot be found, the action ends with the aircraft awake where it was.
  if (e->Category() == CategoryAircraft && p2 >= 0 && a->present[1] == 1) {
    SimEntity* reference = TriggerObject(p2);
    if (!reference) return;
    PlaceRelativeTo(e, reference, SlotInt(a->slot[1]), SlotInt(a->slot[2]), SlotInt(a->slot[3]),
                    SlotInt(a->slot[4]));
  }
  // Wakes the sleeping members of this one group; linked groups are not followed, unlike in
  // ForEachChainMember.
  if (GroupEntity* g = TriggerGroup(e))
    for (int i = 0; i < g->memberCount; ++i)
      if (g->members[i] && g->members[i]->inactive) Reactivate(g->members[i]);
}

void DamagePlane(char*, int32_t p1, int32_t, TriggerAction* a) {
  // Like DamageObj but with fixed words and the amount in slot 3. The target is not looked up, so
  // the event is posted for whatever id the action carries.
  uint8_t payload[36] = {};
  SetEventWord(payload, 0, -1);
  SetEventWord(payload, 1, p1);
  SetEventWord(payload, 2, 5);
  SetEventWord(payload, 3, 6);
  SetEventFloat(payload, 4, SlotReal(a->slot[3]));
  PostWorldEvent(36, EventEntityHit, payload, WorldEventAll);
}

void BrainSet(char* s, int32_t p1, int32_t, TriggerAction*) {
  if (GroupEntity* g = TriggerGroup(TriggerObject(p1))) g->brainSwitch = SlotInt(s) ? 1 : 0;
}

// The index is the action kind, so the order must match the slot layout list at the top. Kinds 10
// and 22 share DamageObj.
const ActionRun Actions[25] = {
    ChangeWaypoint, ChangeFlightWaypoint, ChangeWayset, PlaySound, PlayEffect, DisplayText,
    DisplayScrollingText, DisplayFadingText, DisplayLogo, EndSim, DamageObj, ChangeCam, RotateYaw,
    RotatePitch, MoveDist, StartCinemaAction, EndCinema, LoadNextMission, ChangeSide, ParachuteDrop,
    TriggerATrigger, AwakeObj, DamageObj, DamagePlane, BrainSet,
};

}  // namespace

// An unknown kind gets DoNothing rather than null, so the result can be called without a check.
ActionRun ActionFunction(int32_t kind) { return kind >= 0 && kind < 25 ? Actions[kind] : DoNothing; }

void ResetCameraSweeps() {
  for (CameraSweep& s : TriggerCinema.sweeps) s = {-1, -1, 0, 0};
}

void OffsetAtBearing(const SimEntity* e, float bearing, float distance, float out[3]) {
  // Turns a heading, measured from +z towards +x, into the angle that cos and sin expect. With yaw
  // 0, bearing 0 gives about (0, 0, distance) and a bearing of a quarter turn about (distance, 0,
  // 0).
  const float angle = 1.571f - bearing - e->yaw;
  out[0] = distance * std::cos(angle);
  out[1] = 0;
  out[2] = distance * std::sin(angle);
}

void PlaceRelativeTo(SimEntity* e, const SimEntity* r, int32_t bearing, int32_t distance, int32_t orientation,
                     int32_t height) {
  float offset[3];
  OffsetAtBearing(r, static_cast<float>(bearing) * 0.0174533f, static_cast<float>(distance), offset);
  float x = r->position[0] + offset[0];
  float z = r->position[2] + offset[2];
  float y = r->position[1];
  float ground = TriggerServices.groundHeight ? TriggerServices.groundHeight(x, z) : 0.0f;
  // Uses the ground under the new spot, not under the reference: with the reference at 200 m and
  // ground at 195 m there, the aircraft goes to 225 m.
  if (y <= ground + 10.0f) y = ground + 30.0f;
  if (orientation != 0) {
    // This yaw points from the reference to the new spot, so the aircraft flies away from it;
    // orientation 1 adds half a turn to face it. A height is relative to the reference and
    // replaces the y found above, but only when an orientation is given.
    e->yaw = std::atan2(x - r->position[0], z - r->position[2]);
    if (orientation == 1) e->yaw += 3.1416f;
    e->pitch = e->roll = 0;
    if (height != 0) y = r->position[1] + static_cast<float>(height);
  }
  e->position[0] = x;
  e->position[1] = y;
  e->position[2] = z;
  if (TriggerServices.resetAttitude) TriggerServices.resetAttitude(e);
}

int TakeNextMissionRequest(char* path, size_t size) {
  if (!LoadNextMissionPending || !path || size == 0) return 0;
  // Cleared before the name is checked, so a refused name is reported once and not tried again on
  // the next call.
  LoadNextMissionPending = 0;
  const char* name = NextMissionPath;
  // The name may come from another machine's mission file: only a bare
  // name, no pattern, of a mission among the game's own.
  if (!IsBareMissionName(name) || std::strpbrk(name, "*?")) {
    TriggerMessage("The next mission is no bare mission name: it is not loaded.");
    return 0;
  }
  if (FindBareMission(name, path, size)) return 1;
  char line[NextMissionPathSize + 64];
  std::snprintf(line, sizeof line, "The next mission \"%s\" is not among the missions: it is not loaded.", name);
  TriggerMessage(line);
  return 0;
}

int LeaveCinemaByKey() {
  if (!TriggerCinema.running || !TriggerCinema.exitAllowed || Now() - TriggerCinema.startTime < 2.0f) return 0;
  LeaveCinema();
  ++TriggerCinema.skipCount;
  return 1;
}

void ApplyCameraWord(TriggerAction* a) {
  const char* word = a->slot[0];
  // The track and chase views are set before the subject is looked up, so they apply even when
  // none is found and the camera falls back to the player. The fly-by views come after the subject
  // and need one.
  if (EqualNoCase(word, "TRACKVIEW") && TriggerServices.setTrackView) TriggerServices.setTrackView();
  if (EqualNoCase(word, "CHASEVIEW") && TriggerServices.setChaseView) TriggerServices.setChaseView();
  SimEntity* subject = TriggerObject(a->param1);
  // The id may belong to a marker instead of an ordinary object, so markers are searched second.
  if (!subject && EntityRegistryLive() && a->param1 > 0) subject = FindMarkerEntity(static_cast<uint32_t>(a->param1));
  if (!subject) {
    if (TriggerServices.setCameraSubject) TriggerServices.setCameraSubject(PlayerEntity);
    return;
  }
  if (TriggerServices.setCameraSubject) TriggerServices.setCameraSubject(subject);
  if (EqualNoCase(word, "DROPVIEWREP") && TriggerServices.setFlyByView) TriggerServices.setFlyByView(1);
  if (EqualNoCase(word, "DROPVIEWPERM") && TriggerServices.setFlyByView) TriggerServices.setFlyByView(2);
}

void StartCinema(TriggerAction* a) {
  TriggerCinema.running = 1;
  CinemaRunning = 1;
  TriggerCinema.startTime = Now();
  // Any other word, or none, leaves exitAllowed as it was.
  if (EqualNoCase(a->slot[1], "EXIT")) TriggerCinema.exitAllowed = 1;
  if (EqualNoCase(a->slot[1], "NOEXIT")) TriggerCinema.exitAllowed = 0;
  ApplyCameraWord(a);
  if (TriggerServices.setCameraAngles) {
    TriggerServices.setCameraAngles(0, SlotReal(a->slot[2]));
    TriggerServices.setCameraAngles(1, SlotReal(a->slot[3]));
    TriggerServices.setCameraAngles(2, SlotReal(a->slot[4]));
  }
}

void LeaveCinema() {
  TriggerCinema.running = 0;
  TriggerCinema.fading = 0;
  CinemaRunning = 0;
  if (TriggerServices.stopAllEffects) TriggerServices.stopAllEffects();
  // Gives the next cinema its full ten effects.
  TriggerCinema.effectCount = 0;
  // Only a next-mission action that has run asks for another mission: a
  // trigger that never fired leaves the choice to the rest of the mission.
  if (LoadNextMissionPending) {
    // NextMissionPath was set by the action.
  } else if (CinemaIntroState == 2) {
    LoadNextMissionPending = 1;
    CopyField(NextMissionPath, NextMissionPathSize, "cinemasave.mis");
  } else if (TriggerServices.setCockpitView) {
    TriggerServices.setCockpitView();
  }
  if (TriggerServices.clearFadingTextAndLogo) TriggerServices.clearFadingTextAndLogo();
}

// What a mission file holds besides its entities: the mission settings of
// the header, the summary, the cinema intro state, the info records of
// flights and army groups, and the services of later subsystems that the
// reader and writer call (the trigger blocks among them).
#pragma once

#include <cstdint>
#include <cstdio>

#include "ai/brains/group_members.h"
#include "core/world/entity.h"
#include "missions/session/session.h"

constexpr int MissionSummarySize = static_cast<int>(sizeof MissionSummary);  // 8191 characters
constexpr int MissionTextSize = 128;       // intro text, mission file name: 127
constexpr int MissionNationSize = 32;      // 31
constexpr int MissionTagSize = 20;         // 19
constexpr int MissionCallSignSize = 30;    // 29

// The header values that the session does not keep (start time, revives
// and cinema day are in MissionSettings).
struct MissionHeaderRecord {
  int32_t visibility;       // 1..4
  int32_t zoomPresent;      // the map zoom record exists
  float zoomCenterX, zoomCenterY;
  int32_t zoomLevel;
  int32_t forceUnlimitedGuns;
  char cinemaIntro[MissionTextSize];  // intro mission played once before this one
  int32_t networkTimeWords[2];        // the network reader's first two time values
};
extern MissionHeaderRecord MissionHeader;
// Set by the caller around a write of the end-of-mission state.
extern int32_t MissionResultsMode;
// 0 no intro pending, 1 the mission names an intro not yet played, 2 the
// intro is being played.
extern int32_t CinemaIntroState;
extern int32_t CinemaRunning;
// 1 while a cinema runs (CinemaRunning set), for the slots that ask.
int CinemaIsRunning();

// The info record of a flight (from SimLiteUsage).
struct FlightInfo {
  int32_t word;
  int32_t squadronIndex;  // row of the side's squadron table
  int32_t flightIndex;    // row of the side's flight-name table
  int32_t formation;      // formation table value
};

// The info record of an army group (from SimLiteUsage).
struct ArmyGroupInfo {
  char name[40];
  int32_t id;
  int32_t word;
  int32_t waypoint;
  int32_t nextWaypoint;
  float value;
  int32_t speed;
  int32_t side;
  int32_t fuel;
  int32_t orders;  // 1 advance, 2 hold, 3 retreat, 0 none
  int32_t objectiveId;
  int32_t words[2];
  float worldX, worldY;
};

// Group subtypes.
constexpr int32_t GroupFlight = 0x6000;
constexpr int32_t GroupArmy = 0x6001;
constexpr int32_t GroupDivision = 0x6002;
constexpr int32_t GroupAirbase = 0x6003;

// A group's nation text as the mission named it ("" when none). The group
// record has no field for it, so it is kept beside the group.
char* GroupNationText(const SimEntity* group);
void ForgetGroupNationTexts();

class TextReader;

// What the reader and writer use of later subsystems. An empty slot does
// nothing (no armament, no airbases, no editor lists, no network).
struct MissionFileServices {
  // Armament of a load-out for an entity, or null.
  Armament* (*buildArmament)(int32_t loadOut, int32_t subtype, SimEntity* owner);
  // The flight model's set-up of a new aircraft, and its airborne motion.
  void (*initFlightModel)(AircraftEntity* aircraft);
  AircraftMotionFn motionAirborne;
  // The member records of a troop vehicle.
  void (*initTroopGroupMembers)(VehicleEntity* vehicle, int count);
  // A division's 19 member slots and its info record (the group-member code).
  int (*initDivisionMembers)(GroupEntity* division);
  // Editor: name reservations and the trigger lists.
  void (*reserveFlightName)(GroupEntity* group, int32_t squadron, int32_t flight);
  void (*reserveDivisionName)(GroupEntity* group, int32_t index);
  void (*refreshTriggerLists)();
  // Network: the mask of active player slots, and whether this machine hosts.
  uint32_t (*activePlayerMask)();
  int (*isHost)();
  // The pilot brain's skill (0..100, -1 when the brain has none), and its
  // setting from the mission.
  int32_t (*pilotSkill)(const Brain* brain);
  void (*setPilotSkill)(Brain* brain, int32_t skill);
  // The in-flight edit mode is active.
  int (*editModeActive)();
  // The trigger code: reads one ".Trigger" block (its keyword already
  // read) up to ".EndTrigger", writes every trigger of the session in file
  // order, and frees them all. Without it a block is passed over.
  void (*readTriggerBlock)(TextReader& reader);
  int (*writeTriggers)(FILE* file);
  void (*freeTriggers)();
};
extern MissionFileServices MissionFileHooks;
// Fills the slots whose owners stand below the mission files: the weapons'
// load-outs, the troop figures, the division members, and the network's
// mask of connected player slots (0 outside a network session). Called by
// the program at start-up.
void InstallMissionFileServices();

// Frees the session's triggers (a mission is cleared or read again).
void FreeMissionTriggers();

// 1 in a network game.
int MissionNetworkGame();

// A ".TagIdentifier" number of a mission file as the signed 32-bit tag it
// stands for: the writer prints tags unsigned, so 4294967295 is -1, as "-1"
// is; numbers past the 32 bits are clamped.
int32_t ParseMissionTag(const char* text);

// Bounded copy of text into a field of `size` bytes; always terminated.
void CopyField(char* field, int size, const char* text);
// Appends `text` with one blank before it (none when the field is empty,
// unless `blankFirst`); stops at the field's end, which is never a blank.
void AppendWord(char* field, int size, const char* text, int blankFirst);
// AppendWord for each word of a token: the blanks, tabs and line ends inside
// a quoted token part its words as they do when the text is read back. A
// word the text cannot hold when written back is left out: `end` (the
// keyword that closes the text, without regard to case; none when null)
// and a word starting with "//" (a comment to the reader).
void AppendWords(char* field, int size, const char* token, int blankFirst, const char* end = nullptr);
// The first word of a token into a one-word field, as written back bare it
// reads again: empty when the token holds none or its first word starts
// with "//".
void CopyWord(char* field, int size, const char* token);

#include "missions/quick/quick_mission.h"

#include "missions/factory/mission_objects.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "ai/brains/brains.h"
#include "ai/pilot/pilot_brain.h"
#include "core/base/random.h"
#include "core/resources/resource_manager.h"
#include "core/text/command_line.h"
#include "core/text/file_helpers.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/bridges.h"
#include "missions/files/mission_reader.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"
#include "missions/files/mission_writer.h"
#include "missions/quick/quick_forces.h"
#include "missions/session/session.h"
#include "missions/session/spawning.h"
#include "missions/triggers/triggers.h"
#include "platform/win/files.h"
#include "scene/world/terrain.h"

// One choice of PickQuickTarget: null when no structure qualifies for
// these numbers.
static SimEntity* PickQuickTargetOnce(int networkFlag);

// The tile the shared parts of a quick mission meet at: column 14..42 and
// row 9..26 from the run-time generator, 29 and 18 in a network game; the
// centre of that tile, with the ground height.
static void QuickMissionTile(int networkFlag, QuickTarget* target);

QuickMissionSlotsRecord QuickMissionSlots = {};
QuickFolderResolver QuickMissionFolderResolver = ResolveDataPath;

namespace {

constexpr float TileSize = 4004.0f;

struct TargetRow {
  int32_t code;
  const char* typeName;
  const char* description;
};

constexpr TargetRow kCityTable[] = {
    {0x2031, "SMWAREHSE", "warehouse"},     {0x2022, "FACTORY1", "factory"},       {0x2023, "FACTORY2", "factory"},
    {0x2024, "FACTORY3", "factory"},        {0x2038, "FULCMPLX1", "fuel complex"}, {0x2056, "FULCMPLX2", "fuel complex"},
    {0x2013, "CHEMPLANT1", "chemical plant"}, {0x2005, "CHATEAU", "chateau"},     {0x203C, "ARTILLERY", "artillery"},
    {0x200E, "BARN1", "barn"},              {0x200F, "BARN2", "barn"},             {0x204E, "TRAINYD", "train yard"},
    {0x2051, "RAILSTN", "railway station"}, {0x2030, "WNDMIL", "windmill"},        {0x2032, "SMGOTHCH", "church"},
};

constexpr TargetRow kAirbaseTable[] = {
    {0x2055, "LGBARRACKS1", "barracks"},      {0x2050, "SMAMBRKS", "barracks"},
    {0x203A, "LGAMHANGAR", "hangar"},         {0x2013, "CHEMPLANT1", "chemical plant"},
    {0x2014, "CHEMPLANT2", "chemical plant"}, {0x2052, "RADIOTWRAM", "radio tower"},
    {0x2045, "HNGRSMAM", "hangar"},           {0x2040, "CNTRLTAM", "control tower"},
    {0x201C, "CNTRLTWR", "control tower"},    {0x2037, "RADIOTWR", "radio tower"},
    {0x2038, "FULCMPLX1", "fuel complex"},    {0x2039, "FUELDMP", "fuel dump"},
    {0x2034, "SMGMBKS", "barracks"},          {0x2036, "GRMNHQ", "HQ"},
    {0x2006, "LGGERMANBARRACKS", "barracks"}, {0x200D, "LGGERMANHANGAR", "hangar"},
    {0x203B, "AMMODUMP", "ammo dump"},
};

template <size_t N>
int RowOf(const TargetRow (&table)[N], int32_t code) {
  for (size_t i = 0; i < N; ++i)
    if (table[i].code == code) return static_cast<int>(i);
  return -1;
}

bool IsBridgeCode(int32_t code) { return code == 0x2000 || code == 0x2002 || code == 0x2004; }
bool StartsWithAf(const char* name) { return name[0] == 'a' && name[1] == 'f'; }
const char* NameOf(SimEntity* e) {
  auto* s = dynamic_cast<StructureEntity*>(e);
  return s ? s->cityName : "";
}

int32_t Rand() { return RuntimeRand(); }

void Box(const char* title, const char* text) {
  if (QuickMissionSlots.messageBox) QuickMissionSlots.messageBox(title, text);
}

// The target of the City and Airbase kinds: a new structure of the first
// loadable type from the model's row on, in the model's place, on side 2,
// with its objective.
template <size_t N>
SimEntity* MakeTarget(SimEntity* model, const TargetRow (&table)[N], int row) {
  EntityType* type = nullptr;
  const char* description = nullptr;
  for (size_t i = static_cast<size_t>(row); i < N && !type; ++i) {
    type = GetEntityType(table[i].typeName);
    description = table[i].description;
  }
  if (!type) return nullptr;
  auto* from = static_cast<StructureEntity*>(model);
  auto* s = NewEntity<StructureEntity>();
  if (!s) return nullptr;
  s->type = type;
  BindEntityModel(s, 0);
  s->flags = 0;
  std::memcpy(s->cityName, from->cityName, sizeof s->cityName);
  for (int i = 0; i < 3; ++i) {
    s->position[i] = from->position[i];
    s->extents[i] = from->extents[i];
  }
  s->yaw = from->yaw;
  s->pitch = from->pitch;
  s->roll = from->roll;
  s->scale = from->scale;
  s->tileX = from->tileX;
  s->tileZ = from->tileZ;
  s->side = 2;
  if (!RegisterEntity(s, 1, -1)) {
    DestroyEntity(s, 1);
    return nullptr;
  }
  CopyField(QuickMissionChoices.targetDescription, sizeof QuickMissionChoices.targetDescription, description);
  QuickTarget target{};
  target.x = s->position[0];
  target.y = s->position[1];
  target.z = s->position[2];
  target.objectId = static_cast<int32_t>(s->id);
  CopyField(target.name, sizeof target.name, s->cityName);
  CopyField(target.description, sizeof target.description, description);
  CreateTargetObjective(target);
  return s;
}

// Walks the structures of the kind: `n` changes of name first, then the
// first side-2 structure of a type of the table.
template <size_t N>
SimEntity* PickBuilding(int n, bool airfields, const TargetRow (&table)[N]) {
  const char* previous = "none";
  int counter = 0;
  SimEntity* model = nullptr;
  int row = -1;
  for (SimEntity* e = FirstStructure(); e && !model; e = NextStructure()) {
    const char* name = NameOf(e);
    if (StartsWithAf(name) != airfields || IsBridgeCode(e->Subtype())) continue;
    if (counter < n) {
      if (std::strcmp(name, previous) != 0) {
        ++counter;
        previous = name;
      }
      continue;
    }
    if (e->side == 2 && (row = RowOf(table, e->Subtype())) >= 0) model = e;
  }
  return model ? MakeTarget(model, table, row) : nullptr;
}

void LowerWithCapital(char* text, int capital) {
  for (char* c = text; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  if (static_cast<int>(std::strlen(text)) > capital)
    text[capital] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[capital])));
}

bool IsHost() { return MissionFileHooks.isHost && MissionFileHooks.isHost(); }

// The local player's side and flight in a network game.
int LocalSide(const QuickMissionChoicesRecord& c) { return c.localSide == 1 ? 1 : 0; }
int LocalFlight(const QuickMissionChoicesRecord& c) {
  return c.localFlight >= 0 && c.localFlight < QuickFlightsPerSide ? c.localFlight : 0;
}

// Step 2: the flight choices (in a network game only the local player's
// flight counts). 0 when the friends' first flight is empty.
bool CheckFlights(const QuickMissionChoicesRecord& c, int networkFlag) {
  if (networkFlag && (LocalSide(c) != 0 || LocalFlight(c) != 0)) return true;
  if (c.flights[0][0].planes > 0) return true;
  Box("Plane Required", "First flight on Friend side must have at least one plane.");
  return false;
}

// Step 3: the words of the options into their numbers.
void ReadOptions(QuickMissionChoicesRecord& c) {
  const int32_t visibility = QuickVisibilityForWeather(c.weather);
  if (visibility >= 0) c.visibility = visibility;
  const int32_t hour = QuickHourForTimeOfDay(c.timeOfDay);
  if (hour >= 0) c.hour = hour;
}

// The live session of a mission before, with its triggers and names.
void EndLiveSession() {
  if (!SessionLive()) return;
  FreeMissionTriggers();
  ForgetEntityTags();
  ForgetGroupNationTexts();
  TearDownSession();
}

void NewSession() {
  MountResources("*.sqs");
  MountResourceFolder("*.sqg");
  RegisterMissionDataPaths();
  PlayerEntity = nullptr;
  SetUpSession();
  ResetMissionTables();
}

}  // namespace

void QuickMissionTile(int networkFlag, QuickTarget* target) {
  int c = 29, r = 18;
  if (!networkFlag) {
    c = Rand() % 29 + 14;
    r = Rand() % 18 + 9;
  }
  target->x = static_cast<float>(c) * TileSize - 2002.0f;
  target->z = static_cast<float>(r) * TileSize - 2002.0f;
  const float p[3] = {target->x, 0.0f, target->z};
  target->y = TerrainGetHeight(p, nullptr, 0);
}

SimEntity* PickQuickTargetOnce(int networkFlag) {
  switch (QuickMissionChoices.targetKind) {
    case QuickTargetBridge: {
      const int n = networkFlag ? 54 : Rand() % 58;
      int counted = 0;
      for (SimEntity* e = FirstStructure(); e; e = NextStructure()) {
        if (!IsBridgeCode(e->Subtype())) continue;
        if (counted++ == n) {
          e->side = 2;
          return e;
        }
      }
      return nullptr;
    }
    case QuickTargetCity: {
      int n = 3;
      if (!networkFlag)
        do n = Rand() % 42;
        while (n > 30);
      return PickBuilding(n, false, kCityTable);
    }
    case QuickTargetAirbase: {
      int n = 4;
      if (!networkFlag)
        do n = Rand() % 13;
        while (n != 3 && n != 4 && n != 5 && n != 6 && n != 8 && n != 9 && n != 11);
      return PickBuilding(n, true, kAirbaseTable);
    }
    default:
      return nullptr;
  }
}

SimEntity* PickQuickTarget(int networkFlag) {
  // A map without a qualifying structure would make the choice again for
  // ever (in a network game with the same numbers each time): after a
  // bounded number of choices the mission goes without a target.
  const int attempts = networkFlag ? 1 : QuickTargetAttempts;
  for (int i = 0; i < attempts; ++i)
    if (SimEntity* e = PickQuickTargetOnce(networkFlag)) return e;
  return nullptr;
}

void CreateTargetObjective(const QuickTarget& target) {
  const int32_t kind = QuickMissionChoices.targetKind;
  if (kind < QuickTargetDivision || kind > QuickTargetBridge || !Triggers) return;
  auto* t = new Trigger;
  t->flags = TriggerObjective;
  std::snprintf(t->name, sizeof t->name, "Trigger %d", target.objectId);
  TriggerCondition* c = t->conditions[0];
  c->owner = t;
  c->param1 = target.objectId;
  if (kind == QuickTargetDivision) {
    SetConditionKind(c, CondDivisionHealthLess);
    SetSlotReal(c->slot[1], 50.0f);
    // The file names the division by its name: the check finds it again
    // when the mission is read back.
    auto* g = dynamic_cast<GroupEntity*>(FindEntity(static_cast<uint32_t>(target.objectId)));
    const auto* info = g ? reinterpret_cast<const DivisionInfo*>(g->groupInfo) : nullptr;
    if (info && info->nameIndex >= 0 && info->nameIndex < DivisionTableSize)
      SetSlotText(c->slot[0], (g->side == 2 ? AxisDivisionNames : AlliedDivisionNames)[info->nameIndex]);
  } else {
    SetConditionKind(c, CondObjectDamaged);
    SetSlotReal(c->slot[1], 100.0f);
    // A bridge is one of the map's own structures, which the file does not
    // hold: it is named by its bridge name.
    if (kind == QuickTargetBridge) {
      if (const char* name = GetBridgeName(static_cast<uint32_t>(target.objectId))) {
        SetSlotText(c->slot[0], name);
        SetSlotText(c->slot[2], "BridgeName");
      }
    }
  }
  AddTrigger(Triggers, t);
}

void CreateSquadronObjective(int32_t squadron) {
  if (!Triggers) return;
  auto* t = new Trigger;
  t->flags = TriggerObjective;
  std::snprintf(t->name, sizeof t->name, "Trigger 1");
  TriggerCondition* c = t->conditions[0];
  c->owner = t;
  SetConditionKind(c, CondPlanesRemainingInSquad);
  c->param1 = squadron;
  c->param2 = 2;
  SetSlotText(c->slot[0], squadron >= 0 && squadron < SquadronNameCount ? AxisSquadronNames[squadron] : "");
  SetSlotInt(c->slot[1], 0);
  TriggerAction* a = t->actions[0];
  a->owner = t;
  SetActionKind(a, ActDisplayText);
  SetSlotText(a->slot[0], "Mission Accomplished! Enemy Squadron destroyed.");
  a->param1 = squadron;
  AddTrigger(Triggers, t);
}

void WriteQuickMissionSummary(const QuickTarget& target) {
  char* out = QuickMissionChoices.summary;
  const int size = sizeof QuickMissionChoices.summary;
  out[0] = 0;
  MissionSummary[0] = 0;
  const bool attacking = !PlayerEntity || PlayerEntity->side == 1;
  char name[256];
  CopyField(name, sizeof name, target.name);
  const char* what = QuickMissionChoices.targetDescription;
  switch (QuickMissionChoices.targetKind) {
    case QuickTargetNone:
      std::snprintf(out, size, "Destroy all enemy planes.");
      break;
    case QuickTargetDivision:
      std::snprintf(out, size, attacking ? "Disable the enemy division." : "Protect the division.");
      break;
    case QuickTargetCity:
      LowerWithCapital(name, 0);
      if (attacking)
        std::snprintf(out, size, "Proceed to %.100s and destroy the %.100s.", name, what);
      else
        std::snprintf(out, size, "Protect the %.100s at %.100s.", what, name);
      break;
    case QuickTargetAirbase: {
      LowerWithCapital(name, 2);
      const char* field = std::strlen(name) > 2 ? name + 2 : "";
      if (attacking)
        std::snprintf(out, size, "Proceed to %.100s Airbase and destroy the %.100s.", field, what);
      else
        std::snprintf(out, size, "Protect the %.100s at %.100s Airbase.", what, field);
      break;
    }
    case QuickTargetBridge:
      std::snprintf(out, size, attacking ? "Destroy the %.100s bridge." : "Protect the %.100s bridge.", name);
      break;
    default:
      break;
  }
  CopyField(MissionSummary, MissionSummarySize, out);
}

int QuickMissionValue(float* out) {
  if (GameType != GameQuickMission) return 0;
  *out = QuickMissionChoices.separation;
  return 1;
}

int QuickMissionPath(char* out, int size) {
  char folder[FILE_PATH_MAX] = {}, file[FILE_PATH_MAX] = {};
  out[0] = 0;
  if (!QuickMissionFolderResolver || !QuickMissionFolderResolver("missions", folder, file)) return 0;
  std::snprintf(out, static_cast<size_t>(size), "%smissions\\%s", folder, QuickMissionFileName);
  return 1;
}

int DeleteQuickMissionFile() {
  char path[260];
  QuickMissionChoicesRecord& c = QuickMissionChoices;
  // Only the file this run wrote, and only while the missions folder still
  // names it; a read-only file is left as it is.
  if (!c.path[0] || !QuickMissionPath(path, sizeof path) || std::strcmp(path, c.path) != 0) return 0;
  const uint32_t attributes = WinGetFileAttributes(path);
  if (attributes == WIN_INVALID_ATTRIBUTES || (attributes & WIN_ATTR_READONLY)) return 0;
  if (!WinDeleteFile(path)) return 0;
  c.path[0] = 0;
  return 1;
}

int BuildQuickMission(int networkFlag) {
  QuickMissionChoicesRecord& c = QuickMissionChoices;
  // 1. A clean slate.
  EndLiveSession();
  NewSession();
  if (QuickMissionSlots.clearMissionWorld) QuickMissionSlots.clearMissionWorld();
  // The names of the last mission's flights and divisions are free again.
  ClearMissionNames();
  TearDownSession();
  // 2, 3. The choices.
  if (!CheckFlights(c, networkFlag)) return 0;
  ReadOptions(c);
  // 4. The missions folder: without one nothing is written.
  if (QuickMissionSlots.stopMusic) QuickMissionSlots.stopMusic();
  char path[260];
  if (!QuickMissionPath(path, sizeof path)) {
    Box("Quick Mission", "The missions folder cannot be found: the quick mission cannot be written.");
    return 0;
  }
  // 5. The session of the new mission, its time and weather.
  NewSession();
  if (!SessionLive()) return 0;
  MissionSettings.startHour = c.hour;
  MissionSettings.startMinute = Rand() % 60;
  MissionSettings.startSecond = static_cast<float>(Rand() % 60);
  MissionHeader.visibility = c.visibility;
  // 6. The target.
  QuickTarget target{};
  target.objectId = -1;
  c.targetDescription[0] = 0;
  const char* word = c.target;
  if (std::strcmp(word, "Bridge") == 0 || std::strcmp(word, "City") == 0 || std::strcmp(word, "Airbase") == 0) {
    c.targetKind = QuickTargetKindForWord(word);
    if (SimEntity* e = PickQuickTarget(networkFlag)) {
      target.x = e->position[0];
      target.y = e->position[1];
      target.z = e->position[2];
      target.objectId = static_cast<int32_t>(e->id);
      const char* name = c.targetKind == QuickTargetBridge ? GetBridgeName(e->id) : NameOf(e);
      CopyField(target.name, sizeof target.name, name ? name : "");
      CopyField(target.description, sizeof target.description, c.targetDescription);
    } else {
      // No structure of the map qualifies: the flights meet over a tile.
      c.targetKind = QuickTargetNone;
      QuickMissionTile(networkFlag, &target);
    }
  } else if (std::strcmp(word, "Division") == 0) {
    QuickMissionTile(networkFlag, &target);
    if (!networkFlag || IsHost()) {
      c.targetKind = QuickTargetDivision;
      const int32_t side = networkFlag || !IsGermanFighterName(c.flights[0][0].typeName) ? 2 : 1;
      target.objectId = CreateQuickDivision(side, target.x, target.y, target.z);
    } else {
      // The host's division: the same tile, the object on another machine.
      c.targetKind = QuickTargetDivision;
      target.objectId = 0;
    }
  } else {
    c.targetKind = QuickTargetNone;
    QuickMissionTile(networkFlag, &target);
  }
  // 7. The defenses of a building or bridge.
  if (c.targetKind == QuickTargetCity || c.targetKind == QuickTargetAirbase || c.targetKind == QuickTargetBridge)
    PlaceTargetDefenses(c, target);
  // 8. The flights.
  c.pendingSquadronObjective = 1;
  if (networkFlag) {
    const int side = LocalSide(c), flight = LocalFlight(c);
    if (c.flights[side][flight].planes > 0) CreateQuickFlight(c, side, flight, networkFlag, target);
  } else {
    for (int side = 0; side < QuickSides; ++side)
      for (int flight = 0; flight < QuickFlightsPerSide; ++flight)
        if (c.flights[side][flight].planes > 0) CreateQuickFlight(c, side, flight, networkFlag, target);
  }
  // 9. The objectives the flights and the target search did not make.
  // A joining machine's division lives on the host, which watches it.
  if ((c.targetKind == QuickTargetDivision && target.objectId > 0) || c.targetKind == QuickTargetBridge)
    CreateTargetObjective(target);
  // 10. The summary and the file.
  MissionHeader.cinemaIntro[0] = 0;
  if (!networkFlag) WriteQuickMissionSummary(target);
  c.path[0] = 0;
  if (!WriteMissionFile(path)) return 0;
  CopyField(c.path, sizeof c.path, path);
  return 1;
}

void InstallQuickMissionServices() {
  FlightStartSlots.quickMissionSeparation = QuickMissionValue;
  // The skills the quick mission gives its pilots are kept in its file.
  MissionFileHooks.pilotSkill = [](const Brain* brain) -> int32_t {
    auto* pilot = dynamic_cast<const PilotBrain*>(brain);
    return pilot ? pilot->skill : -1;
  };
  MissionFileHooks.setPilotSkill = [](Brain* brain, int32_t skill) {
    if (auto* pilot = dynamic_cast<PilotBrain*>(brain)) pilot->skill = skill;
  };
}

// The mission file reader.
//
// A mission file is text read token by token (blanks, tabs, line ends
// separate tokens; "//" starts a comment; "..." is one token). Keywords
// start with a point and are compared without regard to case; a token that
// no rule below knows is passed over. Integers read as "%d" (sign and
// leading digits), reals as "%f"; a value that does not parse is 0.
// `label` is any token, passed over by position.
//
//   file       := skip skip { header | entity | aggregate | waypoint
//                 | vehpoint | trigger | summary } [".EndMission"]
//   header     := ".CinemaIntro" words ".EndString"
//               | ".ForceUnlimitedGuns"
//               | ".TimeNDate" label hour label minute
//               | ".Visibility" int | ".Revives" int | ".CDay" int
//               | ".ZoomInfo" label real label real label int
//   entity     := ".Entity" label typename { ekey } ".EndEntity"
//   ekey       := ".TagIdentifier" int | ".WeaponLoadOut" word
//               | ".TileXYAlt" int int real | ".PositionX|Y|Z" real
//               | ".Yaw|.Pitch|.Roll" degrees | ".Speed" real
//               | ".Group" int | ".ICONHIDDEN" | ".IsPlayer"
//               | ".FuelPercent" real | ".Skill" word | ".CallSign" word
//               | ".MPCallSign" word | ".SIDE" label word | ".NATION" word
//               | ".PlaneAI" int | ".VehicleAI" int
//               | ".PlaneWayPoints" int | ".VehicleWayPoints" int | ".TAG" word
//               | ".KillCounted" int (aircraft: the loss was counted already)
//   aggregate  := ".Aggregate" label ("Flight"|"ArmyGroup"|"Division")
//                 { entity | aggregate | gkey | info } ".EndAggregate"
//   gkey       := ".TagIdentifier" int | ".NATION" word | ".BRAINOFF"
//               | ".AirbaseIndex" int | ".SquadNameIndex" int
//               | ".FlightNameIndex" int | ".PositionX|Y|Z" real
//               | ".SIDE" label word | ".Yaw|.Pitch|.Roll" degrees
//               | ".Speed" real | ".ICONHIDDEN"
//   info       := ".Info" { ... } ".EndInfo"  (flight, division or army
//                 group keys, see the three Read...Info functions)
//   waypoint   := ".Waypoint" { ".Set" int | ".ID" int | ".PosX|Y|Z" real
//               | ".Type" word | ".TargetID" int | ".BridgeName" words ".EndString"
//               | ".AirbaseName" words ".EndString" | ".TargetSpeed" real
//               | ".Notes" words ".EndNotes" | ".Action" word ["Recon"]
//               | ".ActionInfo" { ".Radius|.Time|.Altitude" real
//                 | ".TargetClass" words ".EndTargetClass" } ".EndActionInfo"
//               | ".Condition" word | ".ICONHIDDEN" | ".TAG" word } ".EndWaypoint"
//   vehpoint   := ".WaypointVeh" { ".Set" int | ".TagIdentifier" int
//               | ".PosX|Y|Z" real | ".ID" int | ".Action" word } ".EndWaypoint"
//   trigger    := ".Trigger" ... ".EndTrigger"   (missions/triggers/trigger_blocks.cpp)
//   summary    := ".MissionSummary" text ".EndMissionSummary"
//
// The network variant also knows ".Slave0Aggregate" .. ".Slave7Aggregate"
// (aggregate syntax) and reads ".TimeNDate" as six label-value pairs.
//
// Fields have fixed sizes; every text is cut to its field. Waypoint sets
// run 1..48, flight points 1..20, vehicle points 1..100: a point outside
// its range is refused.
#include "missions/files/mission_reader.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/base/strings.h"
#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/text/file_helpers.h"
#include "core/text/text_reader.h"
#include "core/world/bridges.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/vehicle_motion.h"
#include "core/world/armament.h"
#include "flight/weapons/armament_build.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"
#include "ai/airfield/airbases.h"
#include "ai/brains/brains.h"
#include "missions/waypoints/waypoints.h"
#include "platform/win/files.h"

namespace {

constexpr size_t TokenSize = Tokenizer::DefaultTokenSize;
// Exact conversions, so that an angle read and written again keeps its digits.
constexpr double DegreesToRadians = 3.14159265358979323846 / 180.0;
constexpr float SpeedCap = 205.0f;
constexpr int MaxGroupDepth = 8;
constexpr int MaxMessagesPerRead = 32;

MissionMessageHandler MessageHandler = nullptr;

struct EntityTag {
  char tag[MissionTagSize];
  uint32_t id;
};
std::vector<EntityTag>& EntityTags() {
  static std::vector<EntityTag> tags;
  return tags;
}

// One read of one file: the token source, the line count, what was
// created (so that a refused mission leaves nothing behind) and whether
// the read failed.
struct MissionRead {
  TextReader reader;
  const char* file = "";
  int messages = 0;
  bool failed = false;
  bool network = false;  // the network variant
  int rank = 8;          // its slave block
  int depth = 0;         // open aggregates
  bool sawRecord = false;  // a record the reader knows was read
  struct Created {
    SimEntity* entity;
    bool registered;
  };
  std::vector<Created> created;
  // The settings as they were before the keys of the file.
  MissionSettingsRecord settings = MissionSettings;
  MissionHeaderRecord header = MissionHeader;
  int32_t introState = CinemaIntroState, cinemaRunning = CinemaRunning;
  void KeepSettings() {
    settings = MissionSettings;
    header = MissionHeader;
    introState = CinemaIntroState;
    cinemaRunning = CinemaRunning;
  }

  // The next token: 1, or -1 at the end of the input (token empty); notes
  // whether it started a line.
  int Next(char* token) {
    bool newLine = !reader.linePending;
    if (!newLine) {
      Tokenizer probe = reader.tokenizer;
      char word[TokenSize];
      word[0] = 0;
      if (probe.NextToken(word, sizeof word) < 0 && word[0] == 0) newLine = true;
    }
    int r = reader.NextToken(token, TokenSize);
    lastStartedLine = newLine;
    return r;
  }
  bool lastStartedLine = false;

  // Whether the line of the last token holds another word.
  bool LineHasMore() {
    if (!reader.linePending) return false;
    Tokenizer probe = reader.tokenizer;
    char word[TokenSize];
    word[0] = 0;
    return !(probe.NextToken(word, sizeof word) < 0 && word[0] == 0);
  }
  // A one-word value of the key just read: it ends at the key's line, so a
  // key written with an empty value reads as empty and the next line's key
  // stays a key.
  void NextOnLine(char* token) {
    token[0] = 0;
    if (LineHasMore()) Next(token);
  }

  void Message(const char* format, ...) {
    if (messages >= MaxMessagesPerRead) return;
    ++messages;
    char text[512];
    va_list args;
    va_start(args, format);
    int n = std::snprintf(text, sizeof text, "%s:%d: ", file, static_cast<int>(reader.lineNumber));
    if (n < 0 || n >= static_cast<int>(sizeof text)) n = 0;
    std::vsnprintf(text + n, sizeof text - static_cast<size_t>(n), format, args);
    va_end(args);
    if (MessageHandler)
      MessageHandler(text);
    else
      std::fprintf(stderr, "%s\n", text);
  }

  void Fail(const char* format, const char* word) {
    if (!failed) Message(format, word);
    failed = true;
  }

  void Track(SimEntity* e) { created.push_back({e, false}); }
  void Registered(SimEntity* e) {
    for (auto& c : created)
      if (c.entity == e) c.registered = true;
  }
  void Forget(SimEntity* e) {
    for (size_t i = 0; i < created.size(); ++i)
      if (created[i].entity == e) {
        created.erase(created.begin() + static_cast<long>(i));
        return;
      }
  }
};

bool Is(const char* token, const char* key) { return EqualNoCase(token, key); }

// "%d": optional blanks and sign, then the leading digits; 0 without any.
// Values beyond the int range stop at its ends.
int32_t ParseInt(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  int64_t v = 0;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + (*s++ - '0');
    if (v > 0x80000000LL) v = 0x80000000LL;
  }
  if (negative) v = -v;
  if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  return static_cast<int32_t>(v);
}

// "%f"; a value that does not parse, or is not finite, is 0.
float ParseReal(const char* s) {
  float v = std::strtof(s, nullptr);
  return std::isfinite(v) ? v : 0.0f;
}


int32_t ReadInt(MissionRead& m) {
  char t[TokenSize];
  m.Next(t);
  return ParseInt(t);
}
int32_t ReadTag(MissionRead& m) {
  char t[TokenSize];
  m.Next(t);
  return ParseMissionTag(t);
}
// A 1-based number of the file as a table index.
int32_t ReadIndex(MissionRead& m) {
  int32_t n = ReadInt(m);
  return n > INT32_MIN ? n - 1 : -1;
}
float ReadReal(MissionRead& m) {
  char t[TokenSize];
  m.Next(t);
  return ParseReal(t);
}
// An angle of the file (degrees) in radians.
float ReadAngle(MissionRead& m) {
  char t[TokenSize];
  m.Next(t);
  double degrees = std::strtod(t, nullptr);
  return std::isfinite(degrees) ? static_cast<float>(degrees * DegreesToRadians) : 0.0f;
}
void Skip(MissionRead& m, int count) {
  char t[TokenSize];
  for (int i = 0; i < count; ++i)
    if (m.Next(t) < 0) return;
}
// A one-word value: the first word of its token, as written back bare it
// reads again.
void ReadWord(MissionRead& m, char* field, int size) {
  char t[TokenSize];
  m.Next(t);
  CopyWord(field, size, t);
}
// "ALLIED" in any case is side 1, any other word side 2.
int32_t ReadSide(MissionRead& m) {
  Skip(m, 1);
  char t[TokenSize];
  m.Next(t);
  return Is(t, "ALLIED") ? 1 : 2;
}

// Words up to `end`: the first copied, each further one after a blank.
// When the first token is already `end` the text is left unchanged.
void ReadWordsTo(MissionRead& m, const char* end, char* field, int size) {
  char t[TokenSize];
  bool first = true;
  while (m.Next(t) == 1 && !Is(t, end)) {
    if (first) field[0] = 0;
    first = false;
    AppendWords(field, size, t, 0, end);
  }
}
void ReadEndString(MissionRead& m, char* field, int size) { ReadWordsTo(m, ".EndString", field, size); }

// Reports a key nobody knows (tokens that are no keys pass silently).
void UnknownKey(MissionRead& m, const char* token, const char* where) {
  if (token[0] == '.') m.Message("unknown key \"%.64s\" in %s, passed over", token, where);
}

void SetVelocityAlongHeading(SimEntity* e, float s) {
  // Headings run along (sin h, cos h) in the world, as the motion models
  // move things, so an entity starts moving the way it points.
  e->velocity[0] = std::sin(e->yaw) * s;
  e->velocity[1] = 0;
  e->velocity[2] = std::cos(e->yaw) * s;
}

// The position and attitude keys of entities and groups: 1 when `t` was one.
int ReadPlaceKey(MissionRead& m, const char* t, SimEntity* e) {
  static const char* const PositionKeys[3] = {".PositionX", ".PositionY", ".PositionZ"};
  for (int i = 0; i < 3; ++i)
    if (Is(t, PositionKeys[i])) {
      e->position[i] = ReadReal(m);
      return 1;
    }
  float* angle = Is(t, ".Yaw") ? &e->yaw : Is(t, ".Pitch") ? &e->pitch : Is(t, ".Roll") ? &e->roll : nullptr;
  if (!angle) return 0;
  *angle = ReadAngle(m);
  return 1;
}

// `.Speed`: capped, along the heading read so far; the speed.
float ReadSpeed(MissionRead& m, SimEntity* e) {
  float s = ReadReal(m);
  if (s > SpeedCap) s = SpeedCap;
  SetVelocityAlongHeading(e, s);
  return s;
}

// A set number of the file (1-based; 0 none) as a table row, -1 none.
int32_t WaypointSetOf(MissionRead& m, int32_t n, int count, const char* key) {
  if (n >= 1 && n <= count) return n - 1;
  if (n != 0) m.Message("%s %d outside 1..%d, no route", key, n, count);
  return -1;
}

uint8_t TileByte(float coordinate) {
  float t = 1.0f + coordinate / TerrainTileSize;
  if (!(t >= 0.0f)) return 0;
  if (t >= 255.0f) return 255;
  return static_cast<uint8_t>(t);
}

void* SessionBlock(MemoryPool* pool, size_t size) {
  return pool ? AllocBlock(pool, size, POOL_ZERO_INIT) : nullptr;
}

void DestroyUnregistered(MissionRead& m, SimEntity* e) {
  m.Forget(e);
  DestroyEntity(e, 1);
}

int RegisterRead(MissionRead& m, SimEntity* e) {
  if (!RegisterEntity(e, 1, -1)) {
    m.Fail("no room for %s in the world", e->type ? e->type->name : "an object");
    return 0;
  }
  m.Registered(e);
  return 1;
}

SimEntity* ReadEntityBlock(MissionRead& m, int inGroup) {
  char t[TokenSize];
  Skip(m, 1);
  m.Next(t);
  EntityType* type = GetEntityType(t);
  int32_t category = type ? type->category : 0;
  if (category != CategoryAircraft && category != CategoryStructure && category != CategoryVehicle) {
    m.Fail(type ? "\"%.64s\" is no aircraft, structure or vehicle type" : "unknown entity type \"%.64s\"", t);
    return nullptr;
  }
  SimEntity* e = nullptr;
  AircraftEntity* aircraft = nullptr;
  VehicleEntity* vehicle = nullptr;
  if (category == CategoryAircraft) {
    e = aircraft = NewEntity<AircraftEntity>();
  } else if (category == CategoryStructure) {
    e = NewEntity<StructureEntity>();
  } else {
    e = vehicle = NewEntity<VehicleEntity>();
  }
  if (!e) {
    m.Fail("no room for \"%.64s\" in the session", t);
    return nullptr;
  }
  m.Track(e);
  e->type = type;
  BindEntityModel(e, 0);
  if (aircraft) {
    aircraft->motionModel = MissionFileHooks.motionAirborne;
    aircraft->callSign[0] = 0;
    aircraft->mpCallSign[0] = 0;
  }
  char tag[MissionTagSize] = {};

  while (!m.failed && m.Next(t) == 1 && !Is(t, ".EndEntity")) {
    if (Is(t, ".TagIdentifier")) {
      e->missionTag = ReadTag(m);
    } else if (Is(t, ".WeaponLoadOut")) {
      m.Next(t);
      int32_t loadOut = LoadOutByKeyword(t, type->subtype);
      // The weapons code builds the load-out unless a test put its own builder in the slot.
      auto build = MissionFileHooks.buildArmament ? MissionFileHooks.buildArmament : BuildArmament;
      if (aircraft || vehicle) {
        if (Armament* a = build(loadOut, type->subtype, e)) {
          e->SetArmament(a);
          a->owner = e;
        }
      }
    } else if (Is(t, ".TileXYAlt")) {
      int32_t tx = ReadInt(m), tz = ReadInt(m);
      e->position[0] = static_cast<float>(tx) * TerrainTileSize - 2002.0f;
      e->position[2] = static_cast<float>(tz) * TerrainTileSize - 2002.0f;
      e->position[1] = ReadReal(m);
    } else if (ReadPlaceKey(m, t, e)) {
    } else if (Is(t, ".Speed")) {
      e->speed = ReadSpeed(m, e);
    } else if (Is(t, ".Group")) {
      e->groupNumber = ReadInt(m);
    } else if (Is(t, ".ICONHIDDEN")) {
      e->iconHidden = 1;
    } else if (Is(t, ".IsPlayer")) {
      if (aircraft) {
        PlayerEntity = e;
        e->flags |= EntityFlagPlayer;
        aircraft->AttachBrain(0);
        e->flags |= EntityFlagPlayerToo;
      }
    } else if (Is(t, ".FuelPercent")) {
      float p = ReadReal(m);
      if (aircraft) aircraft->fuelFactor = p * 0.01f;
    } else if (Is(t, ".Skill")) {
      m.Next(t);
      Brain* brain = aircraft ? aircraft->controller : nullptr;
      if (brain && MissionFileHooks.setPilotSkill)
        MissionFileHooks.setPilotSkill(brain, FindNameValue(SkillTable, 4, t, 0));
    } else if (Is(t, ".CallSign")) {
      m.NextOnLine(t);
      if (aircraft) {
        CopyWord(aircraft->callSign, MissionCallSignSize, t);
        CopyWord(aircraft->mpCallSign, MissionCallSignSize, t);
      }
    } else if (Is(t, ".MPCallSign")) {
      m.NextOnLine(t);
      if (aircraft) CopyWord(aircraft->mpCallSign, MissionCallSignSize, t);
    } else if (Is(t, ".SIDE")) {
      e->side = ReadSide(m);
    } else if (Is(t, ".NATION")) {
      ReadWord(m, t, static_cast<int>(TokenSize));
      if (aircraft) {
        CopyField(aircraft->nationName, MissionNationSize, t);
        aircraft->nationCode = NationByName(t);
      } else if (vehicle) {
        vehicle->nationCode = NationByName(t);
      }
    } else if (Is(t, ".PlaneAI")) {
      int32_t kind = ReadInt(m);
      if (aircraft) aircraft->AttachBrain(kind);
    } else if (Is(t, ".KillCounted")) {
      int32_t counted = ReadInt(m);
      if (aircraft) aircraft->killCounted = counted != 0;
    } else if (Is(t, ".VehicleAI")) {
      int32_t kind = ReadInt(m);
      if (vehicle) vehicle->AttachBrain(kind);
    } else if (Is(t, ".PlaneWayPoints")) {
      int32_t set = WaypointSetOf(m, ReadInt(m), WaypointSetCount, ".PlaneWayPoints");
      if (aircraft) {
        aircraft->waypointSet = set;
        aircraft->currentWaypoint = 0;
      }
    } else if (Is(t, ".VehicleWayPoints")) {
      int32_t set = WaypointSetOf(m, ReadInt(m), WaypointSetCount, ".VehicleWayPoints");
      if (vehicle) {
        vehicle->waypointSet = set;
        vehicle->currentWaypoint = 0;
      }
    } else if (Is(t, ".TAG")) {
      ReadWord(m, tag, sizeof tag);
    } else {
      UnknownKey(m, t, "an entity");
    }
  }
  if (m.failed) return nullptr;

  if (aircraft) {
    if (MissionFileHooks.initFlightModel) MissionFileHooks.initFlightModel(aircraft);
    // The debris types are loaded now rather than in the middle of a flight.
    for (const char* frag : {"P51FRAG", "ME262FRAG", "P47FRAG", "B17FRAG", "ME109FRAG", "HE111FRAG", "FW190FRAG",
                             "SPITFRAG", "P38FRAG", "AR234FRAG", "B24FRAG", "B26FRAG", "JU88FRAG", "C47FRAG",
                             "V1FRAG"})
      GetEntityType(frag);
  } else if (vehicle) {
    SnapVehicleToGround(vehicle);
    InitVehicleMotion(vehicle);
    if (type->subtype == 0x3025 && MissionFileHooks.initTroopGroupMembers)
      MissionFileHooks.initTroopGroupMembers(vehicle, 8);
  } else {
    auto* s = static_cast<StructureEntity*>(e);
    GetTypeExtents(type->subtype, s->extents);
    s->tileX = TileByte(e->position[0]);
    s->tileZ = TileByte(e->position[2]);
  }
  if (!inGroup && !RegisterRead(m, e)) return nullptr;
  if (tag[0]) {
    EntityTag record = {};
    CopyField(record.tag, sizeof record.tag, tag);
    record.id = e->id;
    EntityTags().push_back(record);
  }
  return e;
}

void ReadFlightInfo(MissionRead& m, FlightInfo* info) {
  char t[TokenSize], text[MissionTextSize];
  while (m.Next(t) == 1 && !Is(t, ".EndInfo")) {
    text[0] = 0;
    if (Is(t, ".Name")) {
      ReadWordsTo(m, ".EndName", text, sizeof text);
    } else if (Is(t, ".FlightName")) {
      ReadWordsTo(m, ".EndFlightName", text, sizeof text);
      FlightIndexByName(text, info, nullptr);
    } else if (Is(t, ".Spread")) {
      ReadWordsTo(m, ".EndSpreadType", text, sizeof text);
      info->formation = FindNameValue(SpreadTable, 2, text, info->formation);
    } else if (Is(t, ".SquadName")) {
      ReadWordsTo(m, ".EndSquadName", text, sizeof text);
      SquadIndexByName(text, info, nullptr);
    }
  }
}

void ReadDivisionInfo(MissionRead& m, DivisionInfo* info) {
  char t[TokenSize], text[MissionTextSize];
  while (m.Next(t) == 1 && !Is(t, ".EndInfo")) {
    if (Is(t, ".Name")) {
      text[0] = 0;
      ReadWordsTo(m, ".EndName", text, sizeof text);
      int32_t side = 0;
      int row = DivisionIndexByName(text, &side);
      if (row >= 0) info->nameIndex = row;
    } else if (Is(t, ".Stance")) {
      info->stance = ReadInt(m);
    } else if (Is(t, ".TotalHealth")) {
      float h = ReadReal(m);
      info->health = h < 0 ? 0 : (h > 100 ? 100 : h);
    } else if (Is(t, ".TotalSize")) {
      info->size = ReadInt(m);
    } else if (Is(t, "DOCUMENT")) {
      Skip(m, 7);
    } else if (Is(t, "SUBTYPE")) {
      Skip(m, 2);
      while (m.Next(t) == 1 && !Is(t, "ENDSUBTYPE")) {
        if (Is(t, "UNIT") || Is(t, "DAMAGE")) Skip(m, 3);
        else if (Is(t, "HEALTH") || Is(t, "POWER")) Skip(m, 2);
      }
    }
  }
}

void ReadArmyGroupInfo(MissionRead& m, ArmyGroupInfo* info) {
  char t[TokenSize];
  while (m.Next(t) == 1 && !Is(t, ".EndInfo") && !Is(t, ".ENDInfo")) {
    if (Is(t, "NAME")) {
      Skip(m, 1);
      ReadWord(m, info->name, sizeof info->name);
    } else if (Is(t, "ID")) {
      Skip(m, 1);
      info->id = ReadInt(m);
    } else if (Is(t, "DOCUMENT")) {
      Skip(m, 7);
    } else if (Is(t, "WAYPOINT")) {
      Skip(m, 1);
      info->waypoint = ReadInt(m);
    } else if (Is(t, "SIDE")) {
      info->side = ReadSide(m);
    } else if (Is(t, "ORDERS")) {
      Skip(m, 1);
      m.Next(t);
      info->orders = Is(t, "ADVANCE") ? 1 : Is(t, "HOLD") ? 2 : Is(t, "RETREAT") ? 3 : 0;
    } else if (Is(t, ".Name")) {
      info->name[0] = 0;
      while (m.Next(t) == 1 && !Is(t, ".EndName")) AppendWords(info->name, sizeof info->name, t, 1, ".EndName");
    }
  }
}

// Adds a member to a group that has room; a member beyond the group's
// slots is not kept.
// The group's side given to its members, and to theirs when a member is a
// group: a nested group's aircraft share its side, as they do when the
// saved mission is read again (its block then names the side first).
void GiveSideToMembers(GroupEntity* g, int depth = 0) {
  for (int i = 0; i < g->memberCount; ++i) {
    SimEntity* member = g->members[i];
    if (!member) continue;
    member->side = g->side;
    if (member->Category() == CategoryGroup && depth < MaxGroupDepth)
      GiveSideToMembers(static_cast<GroupEntity*>(member), depth + 1);
  }
}

bool AddMember(MissionRead& m, GroupEntity* g, SimEntity* member) {
  if (g->members && g->memberCount < g->memberCapacity) {
    g->members[g->memberCount++] = member;
    return true;
  }
  m.Message("no member slot left in the %s, member left out", g->type->name);
  return false;
}

GroupEntity* ReadAggregateBlock(MissionRead& m) {
  char t[TokenSize];
  Skip(m, 1);
  m.Next(t);
  EntityType* type = GetEntityType(t);
  int32_t subtype = type ? type->subtype : 0;
  if (!type || type->category != CategoryGroup ||
      (subtype != GroupFlight && subtype != GroupArmy && subtype != GroupDivision)) {
    m.Fail("unknown group type \"%.64s\"", t);
    return nullptr;
  }
  if (m.depth >= MaxGroupDepth) {
    m.Fail("groups nested deeper than %s", "8");
    return nullptr;
  }
  auto* g = NewEntity<GroupEntity>();
  if (!g) {
    m.Fail("no room for \"%.64s\" in the session", t);
    return nullptr;
  }
  m.Track(g);
  GroupNationText(g)[0] = 0;  // nothing of a group that had this block before
  g->flags = 0;
  g->id = 0;
  g->type = type;
  BindEntityModel(g, 0);
  if (!NewGroupRecords(g)) {
    m.Fail("no room for \"%.64s\" in the session", t);
    return nullptr;
  }
  FlightInfo* flight = subtype == GroupFlight ? reinterpret_cast<FlightInfo*>(g->groupInfo) : nullptr;
  ArmyGroupInfo* army = subtype == GroupArmy ? reinterpret_cast<ArmyGroupInfo*>(g->groupInfo) : nullptr;
  DivisionInfo* division = subtype == GroupDivision ? reinterpret_cast<DivisionInfo*>(g->groupInfo) : nullptr;
  ++m.depth;
  bool registered = false;
  auto registerGroup = [&] {
    if (!registered) registered = RegisterRead(m, g);
    return registered;
  };

  while (!m.failed && m.Next(t) == 1 && !Is(t, ".EndAggregate")) {
    if (Is(t, ".TagIdentifier")) {
      g->missionTag = ReadTag(m);
    } else if (Is(t, ".Entity")) {
      if (!registerGroup()) break;
      SimEntity* member = ReadEntityBlock(m, 1);
      if (!member) break;
      member->owningGroup = g;
      if (division) {
        // Divisions build their vehicles from the division record.
        DestroyUnregistered(m, member);
      } else if (AddMember(m, g, member)) {
        if (!RegisterRead(m, member)) break;
      } else {
        DestroyUnregistered(m, member);
      }
    } else if (Is(t, ".Aggregate")) {
      // A flight's members are aircraft: a group in it would be written as
      // a member the next read refuses.
      if (flight) {
        m.Fail("a group inside a %s is refused", "flight");
        break;
      }
      if (!registerGroup()) break;
      GroupEntity* nested = ReadAggregateBlock(m);
      if (!nested) break;
      if (AddMember(m, g, nested)) nested->owningGroup = g;
    } else if (Is(t, ".NATION")) {
      ReadWord(m, t, static_cast<int>(TokenSize));
      CopyField(GroupNationText(g), MissionNationSize, t);
      g->nation = NationByName(t);
    } else if (Is(t, ".BRAINOFF")) {
      g->brainSwitch = 0;
    } else if (Is(t, ".AirbaseIndex")) {
      int32_t n = ReadInt(m);
      if (n < -1 || n >= AirbaseCount) {
        m.Message(".AirbaseIndex %d names no airbase", n);
        n = -1;
      }
      g->reservedAirbase = n;
    } else if (Is(t, ".SquadNameIndex") || Is(t, ".FlightNameIndex")) {
      bool squad = Is(t, ".SquadNameIndex");
      int32_t n = ReadInt(m);
      if (n < 0 || n >= (squad ? SquadronNameCount : FlightNameCount)) {
        m.Message("%s %d outside the name table", squad ? ".SquadNameIndex" : ".FlightNameIndex", n);
      } else if (flight) {
        (squad ? flight->squadronIndex : flight->flightIndex) = n;
      }
    } else if (ReadPlaceKey(m, t, g)) {
    } else if (Is(t, ".SIDE")) {
      g->side = ReadSide(m);
    } else if (Is(t, ".Speed")) {
      ReadSpeed(m, g);  // a group keeps no scalar speed
    } else if (Is(t, ".ICONHIDDEN")) {
      g->iconHidden = 1;
    } else if (Is(t, ".Info")) {
      if (flight) {
        ReadFlightInfo(m, flight);
        if (MissionFileHooks.reserveFlightName)
          MissionFileHooks.reserveFlightName(g, flight->squadronIndex, flight->flightIndex);
      } else if (army) {
        ReadArmyGroupInfo(m, army);
        g->side = army->side;
      } else {
        ReadDivisionInfo(m, division);
        if (g->controller) g->controller->flags = division->stance == 1 ? 1u : 0u;
      }
    } else {
      UnknownKey(m, t, "a group");
    }
  }
  --m.depth;
  if (m.failed || !registerGroup()) return nullptr;
  GiveSideToMembers(g);
  if (division && MissionFileHooks.reserveDivisionName)
    MissionFileHooks.reserveDivisionName(g, division->nameIndex);
  return g;
}

void ReadFlightWaypoint(MissionRead& m) {
  FlightWaypoint* p = NewFlightWaypoint();
  if (!p) {
    m.Fail("no room for a %s in the session", "waypoint");
    return;
  }
  int32_t set = 0, point = 0;
  char t[TokenSize], text[MissionTextSize];
  while (m.Next(t) == 1 && !Is(t, ".EndWaypoint")) {
    if (Is(t, ".Set")) {
      set = ReadIndex(m);
    } else if (Is(t, ".ID")) {
      point = ReadIndex(m);
    } else if (Is(t, ".PosX")) {
      p->x = ReadReal(m);
    } else if (Is(t, ".PosY")) {
      p->y = ReadReal(m);
    } else if (Is(t, ".PosZ")) {
      p->z = ReadReal(m);
    } else if (Is(t, ".Type")) {
      m.Next(t);
      int row = FindNameRow(WaypointTypeNames, 6, t);
      if (row >= 0) p->type = row;
    } else if (Is(t, ".TargetID")) {
      int32_t tag = ReadInt(m);
      SimEntity* target = FindEntityByMissionTag(tag);
      p->target = target ? static_cast<int32_t>(target->id) : tag;
    } else if (Is(t, ".BridgeName")) {
      text[0] = 0;
      ReadEndString(m, text, sizeof text);
      p->target = FindBridgeByName(text, 0);
    } else if (Is(t, ".AirbaseName")) {
      text[0] = 0;
      ReadEndString(m, text, sizeof text);
      int row = FindAirbaseByName(text);
      if (row >= 0)
        p->target = AirbaseTable[row].objectId;
      else
        m.Message("no airbase named \"%.64s\"", text);
    } else if (Is(t, ".TargetSpeed")) {
      p->targetSpeed = ReadReal(m);
    } else if (Is(t, ".Notes")) {
      while (m.Next(t) == 1 && !Is(t, ".EndNotes")) AppendWords(p->notes, sizeof p->notes, t, 1, ".EndNotes");
    } else if (Is(t, ".Action")) {
      m.Next(t);
      int32_t action = FlightActionByWord(t);
      if (action == 5) Skip(m, 1);
      if (action >= 0) p->action = action;
    } else if (Is(t, ".ActionInfo")) {
      while (m.Next(t) == 1 && !Is(t, ".EndActionInfo")) {
        if (Is(t, ".Radius")) {
          p->radius = ReadReal(m);
        } else if (Is(t, ".Time")) {
          p->time = ReadReal(m);
        } else if (Is(t, ".Altitude")) {
          p->altitude = ReadReal(m);
        } else if (Is(t, ".TargetClass")) {
          text[0] = 0;
          ReadWordsTo(m, ".EndTargetClass", text, sizeof text);
          int row = FindNameRow(TargetClassNames, 9, text);
          p->targetClass = row >= 0 ? row : 0;
        }
      }
    } else if (Is(t, ".Condition")) {
      m.Next(t);
      if (Is(t, "None")) p->condition = 0;
    } else if (Is(t, ".ICONHIDDEN")) {
      p->iconHidden = 1;
    } else if (Is(t, ".TAG")) {
      // A tag names the point's target; it never chooses the point's place.
      m.Next(t);
      if (uint32_t id = FindEntityTag(t)) p->target = static_cast<int32_t>(id);
    } else {
      UnknownKey(m, t, "a waypoint");
    }
  }
  if (set < 0 || set >= WaypointSetCount || point < 0 || point >= FlightPointsPerSet) {
    m.Message("waypoint set %d point %d outside 1..48 and 1..20, left out", set + 1, point + 1);
    return;
  }
  p->pointNumber = point;
  p->set = set;
  StoreFlightWaypoint(set, point, p);
}

void ReadVehicleWaypoint(MissionRead& m) {
  int32_t set = 0, point = 0, tag = 0;
  float position[3] = {0, 0, 0};
  char t[TokenSize];
  while (m.Next(t) == 1 && !Is(t, ".EndWaypoint")) {
    if (Is(t, ".Set")) {
      set = ReadIndex(m);
    } else if (Is(t, ".TagIdentifier")) {
      tag = ReadTag(m);
    } else if (Is(t, ".PosX")) {
      position[0] = ReadReal(m);
    } else if (Is(t, ".PosY")) {
      position[1] = ReadReal(m);  // the point goes on the ground
    } else if (Is(t, ".PosZ")) {
      position[2] = ReadReal(m);
    } else if (Is(t, ".ID")) {
      point = ReadIndex(m);
    } else if (Is(t, ".Action")) {
      Skip(m, 1);  // the path's actions follow from its points
    } else {
      UnknownKey(m, t, "a vehicle waypoint");
    }
  }
  if (set < 0 || set >= WaypointSetCount || point < 0 || point >= VehiclePointsPerSet) {
    m.Message("vehicle waypoint set %d point %d outside 1..48 and 1..100, left out", set + 1, point + 1);
    return;
  }
  const int added = AddVehicleWaypoint(set, position, point, tag);
  // A point read after the one that follows it (the file lists them out of
  // order, or gives one twice) leads on to it as the points read in order
  // do, so the path reads and writes back the same.
  if (added >= 0 && added + 1 < VehiclePointsPerSet)
    if (VehicleWaypoint* p = VehiclePoint(set, added); p && VehiclePoint(set, added + 1)) p->action = ActionContinue;
}

void SkipBlock(MissionRead& m, const char* end);

// A trigger block goes to the trigger code; without it the block is
// passed over.
void ReadTriggerBlock(MissionRead& m) {
  if (MissionFileHooks.readTriggerBlock) {
    MissionFileHooks.readTriggerBlock(m.reader);
    return;
  }
  SkipBlock(m, ".EndTrigger");
}

// The summary with line feeds as tokens of their own and quotes kept.
void ReadSummary(MissionRead& m) {
  Tokenizer& tk = m.reader.tokenizer;
  tk.RemoveDelimiter('\n');
  tk.AddSymbolChar('\n');
  tk.keepQuotes = 1;
  char t[TokenSize];
  auto lineFeed = [] {
    size_t used = std::strlen(MissionSummary);
    if (used > 0 && used + 1 < MissionSummarySize) {
      MissionSummary[used] = '\n';
      MissionSummary[used + 1] = 0;
    }
  };
  while (m.Next(t) == 1 && !Is(t, ".EndMissionSummary")) {
    if (std::strcmp(t, "\n") == 0) {
      lineFeed();
      continue;
    }
    // A quote left open takes the rest of its line (its line feed too, when
    // it has one): the line ends there, without the blanks before its end,
    // as the save reads back.
    size_t n = std::strlen(t);
    const bool endsLine = t[0] == '"' && (n == 1 || t[n - 1] != '"');
    if (endsLine)
      while (n > 1 && std::strchr(" \t\r\n", t[n - 1])) t[--n] = 0;
    if (t[0]) {
      size_t used = std::strlen(MissionSummary);
      CopyField(MissionSummary + used, MissionSummarySize - static_cast<int>(used), t);
      used = std::strlen(MissionSummary);
      if (used + 1 < MissionSummarySize) {
        MissionSummary[used] = ' ';
        MissionSummary[used + 1] = 0;
      }
    }
    if (endsLine) lineFeed();
  }
  // The line feeds that frame the text in the file are not part of it.
  size_t n = std::strlen(MissionSummary);
  while (n > 0 && MissionSummary[n - 1] == '\n') MissionSummary[--n] = 0;
  tk.keepQuotes = 0;
  tk.RemoveSymbolChar('\n');
  tk.AddDelimiter('\n');
}

void ReadNetworkSummary(MissionRead& m) {
  m.reader.tokenizer.keepQuotes = 1;
  char t[TokenSize];
  while (m.Next(t) == 1 && !Is(t, ".EndMissionSummary")) AppendWord(MissionSummary, MissionSummarySize, t, 1);
  m.reader.tokenizer.keepQuotes = 0;
}

void ReadCinemaIntro(MissionRead& m) {
  ReadEndString(m, MissionHeader.cinemaIntro, MissionTextSize);
  if (!IsBareMissionName(MissionHeader.cinemaIntro)) {
    m.Message("intro \"%.64s\" is no bare mission name, not played", MissionHeader.cinemaIntro);
    MissionHeader.cinemaIntro[0] = 0;
    return;
  }
  if (MissionNetworkGame()) return;
  if (CinemaIntroState == 0) {
    CinemaIntroState = 1;
    CinemaRunning = 1;
  } else if (CinemaIntroState == 2) {
    CinemaIntroState = 0;
  }
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Skips a block to its end keyword; aggregates inside an aggregate are
// skipped whole.
void SkipBlock(MissionRead& m, const char* end) {
  char t[TokenSize];
  int depth = 1;
  bool aggregate = Is(end, ".EndAggregate");
  while (m.Next(t) == 1) {
    if (aggregate && (Is(t, ".Aggregate") || (std::strlen(t) == 16 && std::strncmp(t, ".Slave", 6) == 0)))
      ++depth;
    else if (Is(t, end) && --depth == 0)
      return;
  }
}

// The slave digit of ".Slave<n>Aggregate", or -1.
int SlaveDigit(const char* t) {
  if (std::strlen(t) != 16) return -1;
  char head[7];
  std::memcpy(head, t, 6);
  head[6] = 0;
  if (!Is(head, ".Slave") || t[6] < '0' || t[6] > '7' || !Is(t + 7, "Aggregate")) return -1;
  return t[6] - '0';
}

// Takes out what a refused read created.
void Undo(MissionRead& m) {
  for (auto it = m.created.rbegin(); it != m.created.rend(); ++it) {
    if (it->registered)
      UnregisterEntity(it->entity, 1, 1);
    else
      DestroyEntity(it->entity, 1);
  }
  m.created.clear();
  FreeVehicleWaypoints();
  FreeFlightWaypoints();
  FreeMissionTriggers();
  MissionSummary[0] = 0;
  MissionSettings = m.settings;
  MissionHeader = m.header;
  CinemaIntroState = m.introState;
  CinemaRunning = m.cinemaRunning;
}

void ResetForRead(const char* path) {
  MissionSettings.cinemaDay = 0;
  MissionSettings.reviveAllowance = MissionNetworkGame() ? 9999 : 0;
  EmptyWaypointTables();
  ClearMissionState();
  CopyField(CurrentMissionFile, MissionTextSize, path ? path : "");
}

// A mission file that could not be opened: missing, empty (an empty item
// gives the reader nothing to open) or present but unreadable.
void NotFound(const char* path, bool openedEmpty = false, bool damaged = false) {
  char text[MissionTextSize + 64];
  uint32_t size = 0;
  const char* format = "Cannot find the mission file \"%.*s\".";
  if (damaged)
    format = "The mission file \"%.*s\" is damaged and cannot be read.";
  else if (openedEmpty)
    format = "The mission file \"%.*s\" is empty.";
  else if (path && ResourceExists(path, &size))
    format = size == 0 ? "The mission file \"%.*s\" is empty." : "The mission file \"%.*s\" is damaged and cannot be read.";
  std::snprintf(text, sizeof text, format, MissionTextSize - 1, path ? path : "");
  if (MessageHandler)
    MessageHandler(text);
  else
    std::fprintf(stderr, "%s\n", text);
}

int Finish(MissionRead& m) {
  m.reader.Close();
  if (m.failed) {
    Undo(m);
    return 0;
  }
  if (MissionFileHooks.refreshTriggerLists) MissionFileHooks.refreshTriggerLists();
  return 1;
}

}  // namespace

int NewGroupRecords(GroupEntity* g) {
  const int32_t subtype = g->Subtype();
  if (subtype == GroupFlight) {
    g->memberCapacity = 4;
    g->members = static_cast<SimEntity**>(SessionBlock(Pools::SimLiteUsage, 4 * sizeof(SimEntity*)));
    g->groupInfo = static_cast<int32_t*>(SessionBlock(Pools::SimLiteUsage, sizeof(FlightInfo)));
  } else if (subtype == GroupArmy) {
    g->memberCapacity = 8;
    g->members = static_cast<SimEntity**>(SessionBlock(Pools::SimLiteUsage, 8 * sizeof(SimEntity*)));
    g->groupInfo = static_cast<int32_t*>(SessionBlock(Pools::SimLiteUsage, sizeof(ArmyGroupInfo)));
  } else if (subtype == GroupDivision) {
    // The group-member code lays out the division unless a test put its own in the slot.
    auto init = MissionFileHooks.initDivisionMembers ? MissionFileHooks.initDivisionMembers : InitDivisionMembers;
    if (!init(g)) return 0;
    if ((g->controller = CreateGroupBrain())) g->AttachController();
  } else {
    return 0;
  }
  if (!g->members || !g->groupInfo) return 0;
  for (int i = 0; i < g->memberCapacity; ++i) g->members[i] = nullptr;
  g->memberCount = 0;
  return 1;
}

void SetMissionMessageHandler(MissionMessageHandler handler) { MessageHandler = handler; }

int IsBareMissionName(const char* name) {
  if (!name || !name[0]) return 0;
  if (std::strchr(name, '\\') || std::strchr(name, '/') || std::strchr(name, ':')) return 0;
  if (std::strstr(name, "..")) return 0;
  return 1;
}

int FindBareMission(const char* name, char* path, size_t size) {
  if (!IsBareMissionName(name) || std::strpbrk(name, "*?") || !path || size == 0) return 0;
  ResourceQuery query{};
  CopyField(query.name, static_cast<int>(sizeof query.name), name);
  for (char* c = query.name; *c; ++c) *c = UpperAscii(*c);
  if (std::strlen(name) < sizeof query.name && FindResourceItem(&query)) {
    if (std::strlen(name) >= size) return 0;
    CopyField(path, static_cast<int>(size), name);
    return 1;
  }
  for (const char* folderName : {"missions", "campaigns"}) {
    char folder[FILE_PATH_MAX] = {}, file[FILE_PATH_MAX] = {};
    if (!ResolveDataPath(folderName, folder, file)) continue;
    char candidate[3 * FILE_PATH_MAX];
    std::snprintf(candidate, sizeof candidate, "%s%s\\%s", folder, folderName, name);
    if (FILE* f = WinOpenFile(candidate, "rb")) {
      std::fclose(f);
      if (std::strlen(candidate) >= size) return 0;
      CopyField(path, static_cast<int>(size), candidate);
      return 1;
    }
  }
  return 0;
}

uint32_t FindEntityTag(const char* tag) {
  for (const EntityTag& t : EntityTags())
    if (std::strncmp(t.tag, tag, MissionTagSize - 1) == 0) return t.id;
  return 0;
}

void ForgetEntityTags() { EntityTags().clear(); }

int ReadMissionFile(const char* path) {
  FreeMissionTriggers();
  // The header is the file's own: nothing of the mission read before stays.
  MissionHeader.zoomPresent = 0;
  MissionSummary[0] = 0;
  MissionHeader.visibility = 1;
  MissionHeader.forceUnlimitedGuns = 0;
  MissionHeader.cinemaIntro[0] = 0;
  ResetForRead(path);
  ForgetEntityTags();

  MissionRead m;
  m.file = path ? path : "";
  // The archives first, but only for a name that can be one of theirs: a
  // longer path was chosen on disk and is read from there without a word.
  const bool archiveName = path && std::strlen(path) < size_t(RESOURCE_NAME_SIZE);
  if (!path || (!(archiveName && m.reader.Open(path, 0)) && !m.reader.Open(path, 1))) {
    NotFound(path);
    return 0;
  }
  // A file without a single word is no mission (it would fly an empty world).
  char first[TokenSize];
  first[0] = 0;
  if (m.Next(first) < 0 && !first[0]) {
    m.reader.Close();
    NotFound(path, true);
    return 0;
  }
  Skip(m, 1);
  MissionSettings.startHour = 9;
  MissionSettings.startMinute = 0;
  MissionSettings.startSecond = 0;
  m.KeepSettings();

  char t[TokenSize];
  while (!m.failed && m.Next(t) == 1 && !Is(t, ".EndMission")) {
    bool record = true;
    if (Is(t, ".CinemaIntro")) {
      ReadCinemaIntro(m);
    } else if (Is(t, ".ForceUnlimitedGuns")) {
      MissionHeader.forceUnlimitedGuns = 1;
    } else if (Is(t, ".TimeNDate")) {
      Skip(m, 1);
      MissionSettings.startHour = ReadInt(m);
      Skip(m, 1);
      MissionSettings.startMinute = ReadInt(m);
    } else if (Is(t, ".Visibility")) {
      MissionHeader.visibility = ReadInt(m);
    } else if (Is(t, ".Revives")) {
      MissionSettings.reviveAllowance = Clamp(ReadInt(m), 0, 9999);
    } else if (Is(t, ".CDay")) {
      MissionSettings.cinemaDay = Clamp(ReadInt(m), 0, 30);
    } else if (Is(t, ".ZoomInfo")) {
      Skip(m, 1);
      MissionHeader.zoomCenterX = ReadReal(m);
      Skip(m, 1);
      MissionHeader.zoomCenterY = ReadReal(m);
      Skip(m, 1);
      MissionHeader.zoomLevel = ReadInt(m);
      MissionHeader.zoomPresent = 1;
    } else if (Is(t, ".Entity")) {
      ReadEntityBlock(m, 0);
    } else if (Is(t, ".Waypoint")) {
      ReadFlightWaypoint(m);
    } else if (Is(t, ".WaypointVeh")) {
      ReadVehicleWaypoint(m);
    } else if (Is(t, ".Aggregate")) {
      ReadAggregateBlock(m);
    } else if (Is(t, ".Trigger")) {
      ReadTriggerBlock(m);
    } else if (Is(t, ".MissionSummary")) {
      ReadSummary(m);
    } else {
      record = false;
      UnknownKey(m, t, "the mission");
    }
    if (record) m.sawRecord = true;
  }
  // Words without a single record of a mission, not even its end, are a
  // damaged file (random bytes would otherwise fly an empty world).
  if (Is(t, ".EndMission")) m.sawRecord = true;
  if (!m.failed && !m.sawRecord) {
    m.failed = true;
    Finish(m);
    NotFound(path, false, true);
    return 0;
  }
  if (!Finish(m)) return 0;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup()) {
    auto* g = static_cast<GroupEntity*>(e);
    if (g->reservedAirbase != -1) AddAirbaseParking(g);
  }
  return 1;
}

int ReadNetworkMissionFile(const char* path, int playerSlot) {
  MissionSummary[0] = 0;
  if (playerSlot < 0 || playerSlot > 8) return 0;
  uint32_t mask = MissionFileHooks.activePlayerMask ? MissionFileHooks.activePlayerMask() : 0;
  int rank = 8;
  if (playerSlot != 8) rank = __builtin_popcount(mask & ((1u << playerSlot) - 1u));
  ResetForRead(path);

  MissionRead m;
  m.file = path ? path : "";
  m.network = true;
  m.rank = rank;
  if (!path || !m.reader.Open(path, 0)) {
    NotFound(path);
    return 0;
  }
  Skip(m, 2);
  m.KeepSettings();
  char t[TokenSize];
  while (!m.failed && m.Next(t) == 1 && !Is(t, ".EndMission")) {
    int slave = SlaveDigit(t);
    if (Is(t, ".Revives")) {
      MissionSettings.reviveAllowance = ReadInt(m);
    } else if (Is(t, ".CDay")) {
      MissionSettings.cinemaDay = ReadInt(m);
    } else if (Is(t, ".TimeNDate")) {
      Skip(m, 1);
      MissionHeader.networkTimeWords[0] = ReadInt(m);
      Skip(m, 1);
      MissionHeader.networkTimeWords[1] = ReadInt(m);
      Skip(m, 1);
      MissionClock.days = ReadInt(m);
      Skip(m, 1);
      MissionSettings.startHour = ReadInt(m);
      Skip(m, 1);
      MissionSettings.startMinute = ReadInt(m);
      Skip(m, 1);
      MissionSettings.startSecond = ReadReal(m);
    } else if (Is(t, ".Entity")) {
      if (rank == 8)
        ReadEntityBlock(m, 0);
      else
        SkipBlock(m, ".EndEntity");
    } else if (Is(t, ".Waypoint")) {
      ReadFlightWaypoint(m);
    } else if (Is(t, ".WaypointVeh")) {
      ReadVehicleWaypoint(m);
    } else if (Is(t, ".Aggregate")) {
      if (rank == 8)
        ReadAggregateBlock(m);
      else
        SkipBlock(m, ".EndAggregate");
    } else if (slave >= 0) {
      if (slave == rank)
        ReadAggregateBlock(m);
      else
        SkipBlock(m, ".EndAggregate");
    } else if (Is(t, ".Trigger")) {
      ReadTriggerBlock(m);
    } else if (Is(t, ".MissionSummary")) {
      ReadNetworkSummary(m);
    } else {
      UnknownKey(m, t, "the mission");
    }
  }
  return Finish(m);
}

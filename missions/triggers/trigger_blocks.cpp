// The ".Trigger" blocks of mission files, read and written.
//
//   trigger := ".Trigger" { ".Check" check ".EndCheck" | ".Action" action ".EndAction"
//              | ".MISSIONOBJECTIVE" | ".Hidden" | ".Name" words ".EndString"
//              | "OR" | "AND" } ".EndTrigger"
//
// A check or action block holds one kind keyword with its operands (a
// second keyword replaces the first); each block fills the first check or
// action still of kind none (at most two of each). Operands follow their
// keyword in a fixed order, most of them as a label token and a value:
//   object   := ".TagIdentifier" int
//             | ".Squad" squad ".EndString" label flight ".EndString" label member ".EndString"
//   flight   := ".Squad" squad ".EndString" label flight ".EndString" | ".TagIdentifier" int
//   target   := ".TagIdentifier" int | ".BridgeName" words ".EndString"
//               (kinds 9 and 10 also ".BuildingAt" words ".EndString")
// An object not present when the block is read keeps its tag, with the
// reference's waiting bit (1 first, 2 second) and the trigger's waiting
// flag; the evaluation retries it. Distances are stored squared.
//
// The writer writes every kind keyword line with two tabs and each operand
// line with three, objects always as ".TagIdentifier" (the object id, or
// its mission tag in a network game; a reference still waiting keeps its
// tag, one whose object is gone is written -1 as an unsigned number).
// The one-word operands (the camera word and the cinema's exit word) hold
// a single word or none; written empty they leave the next operand's
// label in their place, which the reader takes as the empty word. Texts
// keep no word that ".EndString" or a comment would take when read back.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base/strings.h"
#include "core/text/text_reader.h"
#include "core/world/bridges.h"
#include "core/text/command_line.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"
#include "missions/triggers/trigger_actions.h"
#include "missions/triggers/triggers.h"

namespace {

// Turns one trigger block of a mission's text into a Trigger object, and turns the loaded triggers
// back into such blocks. ReadTriggerBlock makes the trigger and passes a BlockRead, the shared
// cursor over the text, down through ReadCheck or ReadAction to the operand readers, so each read
// moves the position for whatever comes next. A keyword's index in its table is the kind number,
// and the kind decides what each text slot, present flag and parameter holds. WriteCheck and
// WriteAction take the same slots apart again, so a change to one side's slots or operand order
// needs the same change on the other.
constexpr size_t TokenSize = Tokenizer::DefaultTokenSize;

// The position in this table is the kind: ReadCheck stores the index KindOf finds, and WriteCheck
// indexes the table with it. Inserting or reordering entries would shift every later kind away
// from its case in the switches. The length 31 is repeated in ReadCheck and in WriteTrigger's
// range test.
const char* const CheckKeywords[31] = {
    ".TIME", ".PLANEREACHED", ".FLIGHTREACHED", ".REACHEDMINALT", ".REACHEDMAXALT", ".REACHEDMINSPEED",
    ".REACHEDMAXSPEED", ".PLANEDAMAGED", ".TANKDAMAGED", ".OBJECTDAMAGED", ".OBJECTNOTDAMAGED",
    ".PLANENOTDAMAGED", ".TANKNOTDAMAGED", ".PLANESREMAINING", ".PLANESALIVEMO", ".PLANESREMAININGINSQUAD",
    ".PLANESALIVEINSQUADMO", ".DIVISIONHEALTHGREATERTHAN", ".DIVISIONHEALTHLESSTHAN",
    ".ALLIEDVEHICLESDESTROYED", ".AXISVEHICLESDESTROYED", ".DIVISIONVEHICLESDESTROYED", ".ALLMOCOMPLETE",
    ".UNITSDESTROYED", ".FUELLEVEL", ".RANDOM", ".CLOSETOFLIGHT", ".FLIGHTCLOSETOFLIGHT", ".CLOSETOTARGET",
    ".FLIGHTCLOSETOTARGET", ".FLIGHTCLOSETODIVISION",
};
// Kind 22 shares the damage action and has no keyword of its own.
const char* const ActionKeywords[25] = {
    ".CHANGEWAYPOINT", ".CHANGEFLIGHTWAYPOINT", ".CHANGEWAYSET", ".PLAYSOUND", ".PLAYEFFECT", ".DISPLAYTEXT",
    ".DISPLAYSCROLLINGTEXT", ".DISPLAYFADINGTEXT", ".DISPLAYLOGO", ".ENDSIM", ".DAMAGEOBJ", ".CHANGECAM",
    ".ROTATECAMYAW", ".ROTATECAMPITCH", ".MOVECAMDIST", ".STARTCINEMA", ".ENDCINEMA", ".LOADNEXTMISSION",
    ".CHANGESIDE", ".PARACHUTEDROP", ".TRIGGERATRIGGER", ".AWAKEOBJ", nullptr, ".DAMAGEPLANE", ".BRAINSET",
};

// Searches in order, ignoring case, and gives -1 for a token that is no keyword. Null entries are
// stepped over, so the kind with no keyword is never found by reading.
int KindOf(const char* const* table, int count, const char* token) {
  for (int i = 0; i < count; ++i)
    if (table[i] && EqualNoCase(table[i], token)) return i;
  return -1;
}

// "%d" of the file: sign and leading digits, clamped to the int range.
int32_t ParseInt(const char* s) {
  // Parsing is done in 64 bits so that a value too large for 32 can still be clamped: "5000000000"
  // becomes 2147483647, "12abc" gives 12, and text without leading digits gives 0.
  long long v = std::strtoll(s, nullptr, 10);
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<int32_t>(v);
}
float ParseReal(const char* s) {
  // strtof gives infinity on overflow and also accepts words such as "nan" and "inf"; all of these
  // become 0, so that no slot gets a value that would spoil later comparisons. Text that is no
  // number gives 0 too.
  float v = std::strtof(s, nullptr);
  return std::isfinite(v) ? v : 0.0f;
}

// A cursor over the caller's reader plus the trigger being filled; it owns neither. The trigger is
// here so that a reference that can't be resolved yet can raise the waiting flag from deep inside
// an operand.
struct BlockRead {
  TextReader& reader;
  Trigger* trigger;
  int Next(char* t) {
    // Emptied first because most callers ignore the result: if nothing is delivered they see an
    // empty token, which parses as 0 and matches no keyword. The buffer must hold TokenSize
    // characters.
    t[0] = 0;
    return reader.NextToken(t, TokenSize);
  }
  // Drops one token, normally an operand's label, without comparing it. Operands are therefore
  // recognised by their position, not by their label.
  void Skip() {
    char t[TokenSize];
    Next(t);
  }
  int32_t Int() {
    char t[TokenSize];
    Next(t);
    return ParseInt(t);
  }
  float Real() {
    char t[TokenSize];
    Next(t);
    return ParseReal(t);
  }
  // For ".Waypoint 4" the label is dropped and 4 returned. If the label were missing, the number
  // itself would be dropped and the token after it parsed.
  int32_t LabelInt() {
    Skip();
    return Int();
  }
  // Tags don't go through ParseInt, since they are written unsigned: 4294967295 would be clamped
  // there to 2147483647.
  int32_t TagValue() {
    char t[TokenSize];
    Next(t);
    return ParseMissionTag(t);
  }
  int32_t LabelTag() {
    Skip();
    return TagValue();
  }
  float LabelReal() {
    Skip();
    return Real();
  }
  // Words up to ".EndString", into a slot (bounded).
  void Words(char* slot) {
    char t[TokenSize];
    bool first = true;
    // Also stops when the reader has no more tokens, so a text with no end mark can't loop
    // forever. Once the slot is full the remaining words are still consumed, which leaves the
    // reader just past ".EndString".
    while (Next(t) == 1 && !EqualNoCase(t, ".EndString")) {
      // The slot is emptied only when a first word arrives. A text with no words leaves the slot
      // as it was, so callers must pass one that is already empty; the local buffers are zeroed
      // for this.
      if (first) slot[0] = 0;
      first = false;
      AppendWords(slot, TriggerSlotSize, t, 0, ".EndString");
    }
  }
  void LabelWords(char* slot) {
    Skip();
    Words(slot);
  }
  // A one-word operand followed by the label `next`. The writer writes an
  // empty word as nothing, so `next` read in the word's place is that
  // label: the word is empty and true says the label is taken. A word that
  // would read back as the label is kept as empty too.
  bool WordBefore(char* slot, const char* next) {
    // True tells the caller to read the value at once, false to skip the label first. In ".CamType
    // .TagIdentifier 12" the label is met here and 12 comes next; with a word between them, the
    // label is still ahead.
    char t[TokenSize];
    Next(t);
    if (EqualNoCase(t, next)) {
      slot[0] = 0;
      return true;
    }
    CopyWord(slot, TriggerSlotSize, t);
    if (EqualNoCase(slot, next)) slot[0] = 0;
    return false;
  }
  // A mission tag: the id of its object, or the tag kept with the waiting marks.
  void Tag(int32_t tag, int32_t* param, int32_t* waiting, int bit) {
    // An id of 0 means no object has this tag now. What param holds depends on the bit in waiting:
    // an object id while it is clear, the file's tag while it is set, so the two must be read
    // together.
    uint32_t id = IdOfMissionTag(tag);
    if (id) {
      *param = static_cast<int32_t>(id);
      return;
    }
    *param = tag;
    *waiting |= bit;
    trigger->flags |= TriggerWaiting;
  }
  // For references made by name: param is left alone, because the names kept in the slots are what
  // a later lookup needs, not a tag.
  void Waits(int32_t* waiting, int bit) {
    *waiting |= bit;
    trigger->flags |= TriggerWaiting;
  }
};

// The member form after ".Squad": three texts into slots 0-2.
template <typename Part>
void MemberByName(BlockRead& b, Part* p) {
  // The caller has already consumed ".Squad" to tell the two forms apart, so the first text is
  // read without a label and the other two with theirs.
  b.Words(p->slot[0]);
  b.LabelWords(p->slot[1]);
  b.LabelWords(p->slot[2]);
  for (int i = 0; i < 3; ++i) p->present[i] = 1;
  // A result of 0 or less means that no such member was found. The names then stay in slots 0 to 2
  // and the first reference waits.
  p->param1 = FindFlightMemberId(p->slot[0], p->slot[1], p->slot[2]);
  if (p->param1 <= 0) b.Waits(&p->waiting, 1);
}

// An object by tag or by member name.
template <typename Part>
void Object(BlockRead& b, Part* p) {
  // The first token picks the form. Anything other than ".Squad" is taken as a tag label, and the
  // token after it as the tag.
  char t[TokenSize];
  b.Next(t);
  if (EqualNoCase(t, ".Squad"))
    MemberByName(b, p);
  else
    b.Tag(b.TagValue(), &p->param1, &p->waiting, 1);
}

// A flight by its two names, from slot `first`.
template <typename Part>
void FlightNames(BlockRead& b, Part* p, int first, int32_t* param, int bit, bool labelFirst) {
  // labelFirst is false when the caller has already read ".Squad" to choose a form, and true when
  // the label is still ahead. Getting it wrong shifts all the following reads by one token.
  if (labelFirst)
    b.LabelWords(p->slot[first]);
  else
    b.Words(p->slot[first]);
  // Takes two neighbouring slots, first and first + 1, so a check with two flights must place the
  // second at least two slots on. When the flight isn't found, param keeps its earlier value and
  // the given bit is set.
  b.LabelWords(p->slot[first + 1]);
  p->present[first] = p->present[first + 1] = 1;
  GroupEntity* g = FindFlightByName(p->slot[first], p->slot[first + 1]);
  if (g)
    *param = static_cast<int32_t>(g->id);
  else
    b.Waits(&p->waiting, bit);
}

// Called after ".BridgeName" has been consumed. Unlike tags and flights, a bridge sets no waiting
// bit: the lookup's result is stored as it comes, and the name stays in the slot for the writer.
void BridgeTarget(BlockRead& b, char* slot, int32_t* param) {
  b.Words(slot);
  *param = FindBridgeByName(slot, 0);
}

// Reads the operands of one kind into the slots, just after its keyword has been consumed. It
// doesn't set the kind; ReadCheck does that once this returns. Kinds without a case consume
// nothing.
void ReadCheckOperands(BlockRead& b, TriggerCondition* c, int kind) {
  char t[TokenSize];
  switch (kind) {
    case CondTime:
      // The time follows its keyword directly, with no label, as does the number of a random
      // check. WriteCheck puts both on the keyword line to match.
      SetSlotReal(c->slot[0], b.Real());
      c->present[0] = 1;
      break;
    case CondPlaneReached: case CondPlaneDamaged: case CondPlaneNotDamaged:
      Object(b, c);
      // Slot 3 is the first one free, since an object given by member name fills slots 0 to 2. The
      // slot is the same for the tag form, so the writer needn't know which form was read.
      if (kind == CondPlaneReached)
        SetSlotInt(c->slot[3], b.LabelInt());
      else
        SetSlotReal(c->slot[3], b.LabelReal());
      c->present[3] = 1;
      break;
    // Here the names take only slots 0 and 1, so the waypoint goes to slot 2, not to slot 3 as for
    // a single plane.
    case CondFlightReached:
      b.Next(t);
      if (EqualNoCase(t, ".Squad"))
        FlightNames(b, c, 0, &c->param1, 1, false);
      else
        b.Tag(b.TagValue(), &c->param1, &c->waiting, 1);
      SetSlotInt(c->slot[2], b.LabelInt());
      c->present[2] = 1;
      break;
    case CondReachedMinAlt: case CondReachedMaxAlt: case CondReachedMinSpeed: case CondReachedMaxSpeed:
    case CondFuelLevel:
      Object(b, c);
      SetSlotInt(c->slot[3], b.LabelInt());
      if (kind == CondFuelLevel) c->present[3] = 1;
      break;
    case CondTankDamaged: case CondTankNotDamaged:
      b.LabelWords(c->slot[0]);
      b.LabelWords(c->slot[1]);
      SetSlotInt(c->slot[2], b.LabelInt());
      if (kind == CondTankDamaged) c->present[0] = c->present[1] = c->present[2] = 1;
      // The vehicle the check watches (its division's members may come
      // later: the reference waits for them).
      c->param1 = DivisionVehicle(c->slot[0], c->slot[1]);
      // The vehicle is known only by the names in slots 0 and 1, so there is no tag to keep;
      // param1 becomes -1 while it waits.
      if (!c->param1) {
        c->param1 = -1;
        b.Waits(&c->waiting, 1);
      }
      break;
    case CondObjectDamaged: case CondObjectNotDamaged:
      // Slot 2 records which form the target had: a fixed word for a tag or a bridge, and for a
      // building the same text as slot 0. WriteCheck picks the line to write by comparing these.
      b.Next(t);
      if (EqualNoCase(t, ".TagIdentifier")) {
        b.Tag(b.TagValue(), &c->param1, &c->waiting, 1);
        SetSlotText(c->slot[2], "TagIdentifier");
      } else if (EqualNoCase(t, ".BridgeName")) {
        BridgeTarget(b, c->slot[0], &c->param1);
        SetSlotText(c->slot[2], "BridgeName");
        // The bridge a quick mission sends the player against is the
        // enemy's.
        if (kind == CondObjectDamaged && GameType == GameQuickMission && !CommandLine.missionFromCommandLine &&
            !CommandLine.missionPath[0])
          if (SimEntity* bridge = TriggerObjectOrInactive(c->param1)) bridge->side = 2;
      } else if (EqualNoCase(t, ".BuildingAt")) {
        b.Words(c->slot[0]);
        SetSlotText(c->slot[2], c->slot[0]);
      }
      SetSlotReal(c->slot[1], b.LabelReal());
      // In the not-damaged kind only the tag form marks its operands as present; in the damaged
      // kind all the forms do.
      if (kind == CondObjectDamaged || EqualNoCase(c->slot[2], "TagIdentifier")) c->present[0] = c->present[1] = 1;
      break;
    case CondPlanesRemaining: case CondPlanesAliveMo:
      FlightNames(b, c, 0, &c->param1, 1, true);
      SetSlotInt(c->slot[2], b.LabelInt());
      c->present[2] = 1;
      break;
    case CondPlanesRemainingInSquad: case CondPlanesAliveInSquadMo: {
      b.LabelWords(c->slot[0]);
      SetSlotInt(c->slot[1], b.LabelInt());
      c->present[0] = c->present[1] = 1;
      // param1 and param2 hold a squadron index and a side here, not object ids, so they mustn't
      // be looked up in the entity registry.
      FlightInfo info{};
      int32_t side = 0;
      if (SquadIndexByName(c->slot[0], &info, &side) >= 0) {
        c->param1 = info.squadronIndex;
        c->param2 = side;
      } else {
        b.Waits(&c->waiting, 1);
      }
      break;
    }
    case CondDivisionHealthGreater: case CondDivisionHealthLess: {
      b.LabelWords(c->slot[0]);
      SetSlotReal(c->slot[1], b.LabelReal());
      c->present[0] = c->present[1] = 1;
      GroupEntity* g = FindDivisionByName(c->slot[0]);
      if (g)
        c->param1 = static_cast<int32_t>(g->id);
      else
        b.Waits(&c->waiting, 1);
      break;
    }
    case CondAlliedVehiclesDestroyed: case CondAxisVehiclesDestroyed:
      b.LabelWords(c->slot[0]);
      SetSlotInt(c->slot[1], b.LabelInt());
      c->present[0] = c->present[1] = 1;
      break;
    case CondDivisionVehiclesDestroyed: {
      char name[TriggerSlotSize] = {};
      b.LabelWords(name);
      // The division is kept as an index and a side, and DivisionName turns them back into its
      // name when writing. The index starts at -1, which DivisionName answers with an empty name.
      int32_t index = -1, side = 0;
      DivisionIndexAndSide(name, &index, &side);
      SetSlotInt(c->slot[0], index);
      SetSlotInt(c->slot[1], side);
      GroupEntity* g = FindDivisionByName(name);
      // A division not present leaves 0 here and sets no waiting bit, unlike the division health
      // checks.
      c->param1 = g ? static_cast<int32_t>(g->id) : 0;
      char word[TriggerSlotSize] = {};
      b.LabelWords(word);
      SetSlotInt(c->slot[2], GroundClassFromWord(word));
      SetSlotInt(c->slot[3], b.LabelInt());
      c->present[0] = c->present[1] = c->present[2] = 1;
      break;
    }
    case CondAllMoComplete:
      break;
    case CondUnitsDestroyed: {
      b.LabelWords(c->slot[0]);
      SetSlotInt(c->slot[1], b.LabelInt());
      int32_t category = 0, subtype = 0;
      // Only the subtype is kept. It is forced to 0 when the lookup fails, whatever the call left
      // in it.
      if (!LookupTypeCode(c->slot[0], &category, &subtype)) subtype = 0;
      SetSlotInt(c->slot[2], subtype);
      c->present[0] = c->present[1] = c->present[2] = 1;
      break;
    }
    case CondRandom:
      SetSlotInt(c->slot[0], b.Int());
      c->present[0] = 1;
      break;
    case CondCloseToFlight:
      b.Next(t);
      // Both references follow the form of the first. By name, the member fills slots 0 to 2 and
      // the flight slots 3 and 4; by tag those slots are not filled. The distance is in slot 5
      // either way.
      if (EqualNoCase(t, ".Squad")) {
        MemberByName(b, c);
        FlightNames(b, c, 3, &c->param2, 2, true);
      } else {
        b.Tag(b.TagValue(), &c->param1, &c->waiting, 1);
        b.Tag(b.LabelTag(), &c->param2, &c->waiting, 2);
      }
      {
        int32_t d = b.LabelInt();
        // The square is taken in double and capped before the cast, as an int product would
        // overflow from 46341 up. 46340 gives 2147395600 and fits; 46341 would give 2147488281 and
        // is stored as 2147483647.
        SetSlotInt(c->slot[5], static_cast<int32_t>(std::fmin(static_cast<double>(d) * d, INT32_MAX)));
        c->present[5] = 1;
      }
      break;
    case CondFlightCloseToFlight: {
      // The flights use slots 0 and 1, then 2 and 3, with waiting bits 1 and 2, so either one can
      // wait without the other. That leaves slot 4 for the distance.
      FlightNames(b, c, 0, &c->param1, 1, true);
      FlightNames(b, c, 2, &c->param2, 2, true);
      int32_t d = b.LabelInt();
      SetSlotInt(c->slot[4], static_cast<int32_t>(std::fmin(static_cast<double>(d) * d, INT32_MAX)));
      c->present[4] = 1;
      break;
    }
    case CondCloseToTarget: {
      Object(b, c);
      b.Next(t);
      // Slot 5 records the form of the target. WriteCheck relies on it to choose between the
      // bridge's name in slot 3 and the tag.
      if (EqualNoCase(t, ".BridgeName")) {
        BridgeTarget(b, c->slot[3], &c->param2);
        SetSlotText(c->slot[5], "BridgeName");
      } else {
        b.Tag(b.TagValue(), &c->param2, &c->waiting, 2);
        SetSlotText(c->slot[5], "TagIdentifier");
        c->present[3] = c->present[5] = 1;
      }
      float d = b.LabelReal();
      // This distance is a real and its square is stored unrounded: 1.5 is kept as 2.25, and the
      // square root on writing gives 1.5 again.
      SetSlotReal(c->slot[4], d * d);
      break;
    }
    case CondFlightCloseToTarget: case CondFlightCloseToDivision: {
      FlightNames(b, c, 0, &c->param1, 1, true);
      b.Next(t);
      // Only the target kind accepts a bridge. The division kind takes whatever label comes here
      // as a tag label. Slot 2 gets text only from a bridge, and that is how WriteCheck tells the
      // forms apart.
      if (kind == CondFlightCloseToTarget && EqualNoCase(t, ".BridgeName")) {
        BridgeTarget(b, c->slot[2], &c->param2);
      } else {
        b.Tag(b.TagValue(), &c->param2, &c->waiting, 2);
      }
      c->present[2] = 1;
      float d = b.LabelReal();
      SetSlotReal(c->slot[3], d * d);
      c->present[3] = 1;
      break;
    }
    default:
      break;
  }
}

// Works like ReadCheckOperands, with slots laid out for WriteAction. Keywords such as ".ENDSIM"
// have no operands and no case. The optional placement lines of an awake action are not read here
// but in ReadAction's loop, as they may be absent.
void ReadActionOperands(BlockRead& b, TriggerAction* a, int kind) {
  char t[TokenSize];
  switch (kind) {
    case ActChangeWaypoint: case ActDamagePlane:
      Object(b, a);
      if (kind == ActChangeWaypoint)
        SetSlotInt(a->slot[3], b.LabelInt());
      else
        SetSlotReal(a->slot[3], b.LabelReal());
      a->present[3] = 1;
      break;
    case ActChangeFlightWaypoint:
      FlightNames(b, a, 0, &a->param1, 1, true);
      SetSlotInt(a->slot[2], b.LabelInt());
      a->present[2] = 1;
      break;
    case ActChangeWayset:
      b.Tag(b.LabelTag(), &a->param1, &a->waiting, 1);
      SetSlotInt(a->slot[0], b.LabelInt());
      break;
    case ActPlaySound: case ActPlayEffect:
      SetSlotInt(a->slot[0], b.LabelInt());
      a->present[0] = 1;
      break;
    case ActDisplayText:
      b.LabelWords(a->slot[0]);
      a->present[0] = 1;
      break;
    case ActDisplayScrollingText:
      SetSlotReal(a->slot[0], b.LabelReal());
      SetSlotInt(a->slot[1], b.LabelInt());
      break;
    case ActDisplayFadingText:
      b.LabelWords(a->slot[0]);
      SetSlotReal(a->slot[1], b.LabelReal());
      SetSlotReal(a->slot[2], b.LabelReal());
      break;
    case ActDamageObj:
      b.Next(t);
      // A name in slot 0 marks a bridge target. The tag form leaves the slot alone, and
      // WriteAction tests its first character to choose the line.
      if (EqualNoCase(t, ".BridgeName"))
        BridgeTarget(b, a->slot[0], &a->param1);
      else
        b.Tag(b.TagValue(), &a->param1, &a->waiting, 1);
      a->present[0] = 1;
      SetSlotReal(a->slot[1], b.LabelReal());
      a->present[1] = 1;
      break;
    case ActChangeCam: case ActStartCinema: {
      b.Skip();
      // The label ".CamType" has just been skipped. If the word was empty, WordBefore has already
      // taken ".TagIdentifier" and the tag is next; otherwise that label must be skipped first.
      int32_t tag = b.WordBefore(a->slot[0], ".TagIdentifier") ? b.TagValue() : b.LabelTag();
      uint32_t id = IdOfMissionTag(tag);
      // No waiting bit is set for the camera's object: if the tag has no object yet, param1 holds
      // the tag itself.
      a->param1 = id ? static_cast<int32_t>(id) : tag;
      if (kind == ActStartCinema) {
        // The exit word stands alone on its line, so an empty one leaves
        // the yaw's label in its place.
        SetSlotReal(a->slot[2], b.WordBefore(a->slot[1], ".Yaw") ? b.Real() : b.LabelReal());
        for (int i = 3; i < 5; ++i) SetSlotReal(a->slot[i], b.LabelReal());
      }
      break;
    }
    case ActRotateCamYaw: case ActRotateCamPitch: case ActMoveCamDist:
      // Start value, end value and time, in that order, for all three camera moves.
      for (int i = 0; i < 3; ++i) SetSlotReal(a->slot[i], b.LabelReal());
      break;
    case ActLoadNextMission:
      b.LabelWords(a->slot[0]);
      break;
    case ActChangeSide:
      b.Tag(b.LabelTag(), &a->param1, &a->waiting, 1);
      break;
    case ActParachuteDrop:
      b.Tag(b.LabelTag(), &a->param1, &a->waiting, 1);
      a->present[0] = 1;
      b.LabelInt();  // the jumpers follow from the aircraft type
      a->present[1] = 1;
      break;
    case ActTriggerATrigger:
      b.LabelWords(a->slot[0]);
      a->present[1] = 1;
      break;
    case ActAwakeObj:
      b.Tag(b.LabelTag(), &a->param1, &a->waiting, 1);
      a->present[0] = 1;
      // No placement reference yet; it is replaced if a ".Placement" line follows.
      a->param2 = -1;
      break;
    case ActBrainSet:
      b.Tag(b.LabelTag(), &a->param1, &a->waiting, 1);
      b.Skip();
      b.Next(t);
      // Any word other than "On", in whatever case, switches off.
      SetSlotInt(a->slot[0], EqualNoCase(t, "On") ? 1 : 0);
      break;
    default:
      break;
  }
}

// Unknown tokens are passed over one by one until the end mark or the end of the text. A block
// without a known keyword leaves the kind at none, so the next ".Check" block of the trigger fills
// this same check.
void ReadCheck(BlockRead& b, TriggerCondition* c) {
  char t[TokenSize];
  while (b.Next(t) == 1 && !EqualNoCase(t, ".EndCheck")) {
    int kind = KindOf(CheckKeywords, 31, t);
    if (kind < 0) continue;
    // Cleared before the operands are read, so that nothing of an earlier keyword in the same
    // block mixes with them.
    c->Clear();
    ReadCheckOperands(b, c, kind);
    SetConditionKind(c, kind);
  }
}

void ReadAction(BlockRead& b, TriggerAction* a) {
  char t[TokenSize];
  // Records that a ".RelativeOrientation" was read for the current action. Only then is ".HEIGHT"
  // taken as an operand; elsewhere it is an unknown token and passed over.
  bool oriented = false;
  while (b.Next(t) == 1 && !EqualNoCase(t, ".EndAction")) {
    // These optional lines are tested before the keyword table and depend on the kind set at the
    // end of an earlier pass. They count only after ".AWAKEOBJ", and the order must be placement,
    // orientation, height.
    if (a->kind == ActAwakeObj && EqualNoCase(t, ".Placement")) {
      b.Tag(b.LabelTag(), &a->param2, &a->waiting, 2);
      SetSlotInt(a->slot[1], b.LabelInt());
      SetSlotInt(a->slot[2], b.LabelInt());
      a->present[1] = a->present[2] = 1;
      continue;
    }
    if (a->kind == ActAwakeObj && a->present[1] == 1 && EqualNoCase(t, ".RelativeOrientation")) {
      b.Next(t);
      // 1 is towards, 2 is away, and any other word gives 0, which WriteAction leaves out together
      // with the height.
      SetSlotInt(a->slot[3], EqualNoCase(t, "TOWARDS") ? 1 : EqualNoCase(t, "AWAY") ? 2 : 0);
      a->present[3] = 1;
      oriented = true;
      continue;
    }
    if (a->kind == ActAwakeObj && oriented && EqualNoCase(t, ".HEIGHT")) {
      SetSlotInt(a->slot[4], b.Int());
      continue;
    }
    int kind = KindOf(ActionKeywords, 25, t);
    if (kind < 0) continue;
    a->Clear();
    // A new keyword starts a new action, so an orientation read for the one before must not let a
    // height through.
    oriented = false;
    ReadActionOperands(b, a, kind);
    // Set last, after the operands. The next pass needs it to recognise the lines that may follow
    // an awake action.
    SetActionKind(a, kind);
  }
}

// --- Writing -----------------------------------------------------------------------

// A reference as written: the stored tag while it waits, else the object's
// tag (its id outside network games), -1 when the object is gone.
uint32_t TagOut(int32_t param, int32_t waiting, int bit) {
  // Must come before the lookup: while the bit is set, param is a tag from the file, and looking
  // it up as an id could find some other object.
  if (waiting & bit) return static_cast<uint32_t>(param);
  // The registry is asked only while it is live and for positive values, so -1 and 0 count as gone
  // without a search.
  SimEntity* e = EntityRegistryLive() && param > 0 ? FindEntityOrInactive(static_cast<uint32_t>(param), 1) : nullptr;
  // Printed with %u this is 4294967295.
  if (!e) return 0xFFFFFFFFu;
  return MissionNetworkGame() ? static_cast<uint32_t>(e->missionTag) : e->id;
}

void TagLine(FILE* f, int32_t param, int32_t waiting, int bit) {
  std::fprintf(f, "\t\t\t.TagIdentifier %u\n", TagOut(param, waiting, bit));
}

template <typename Part>
void ObjectLine(FILE* f, const Part* p) {
  TagLine(f, p->param1, p->waiting, 1);
}

// Undoes the squared distance, cutting off any fraction. A whole distance comes back exactly, 300
// through 90000 to 300, while a capped square of 2147483647 comes back as 46340. A negative
// distance loses its sign.
int32_t Root(int32_t square) { return static_cast<int32_t>(std::sqrt(static_cast<double>(square))); }

// Side 2 picks the Axis table and any other side the Allied one. The range test makes an unknown
// division, index -1, an empty name and not a read outside the table.
const char* DivisionName(int32_t index, int32_t side) {
  if (index < 0 || index >= DivisionTableSize) return "";
  return side == 2 ? AxisDivisionNames[index] : AlliedDivisionNames[index];
}

// The kind must be from 0 to 30, as it indexes the keyword table at once; WriteTrigger tests this
// before calling. The first switch writes the keyword line and ends there for the two kinds with
// their value on it; the second writes the operand lines.
void WriteCheck(FILE* f, const TriggerCondition* c) {
  const int k = c->kind;
  const char* key = CheckKeywords[k];
  switch (k) {
    case CondTime:
      std::fprintf(f, "\t\t.TIME %f\n", SlotReal(c->slot[0]));
      return;
    case CondRandom:
      std::fprintf(f, "\t\t.RANDOM %d\n", SlotInt(c->slot[0]));
      return;
    default:
      std::fprintf(f, "\t\t%s\n", key);
  }
  switch (k) {
    case CondPlaneReached:
      ObjectLine(f, c);
      std::fprintf(f, "\t\t\t.Waypoint %d\n", SlotInt(c->slot[3]));
      break;
    case CondFlightReached:
      // Written as a tag even when the flight was read by its names; the reader accepts both forms
      // for this kind.
      ObjectLine(f, c);
      std::fprintf(f, "\t\t\t.Waypoint %d\n", SlotInt(c->slot[2]));
      break;
    case CondReachedMinAlt: case CondReachedMaxAlt:
      ObjectLine(f, c);
      std::fprintf(f, "\t\t\t.Altitude %d\n", SlotInt(c->slot[3]));
      break;
    case CondReachedMinSpeed: case CondReachedMaxSpeed:
      ObjectLine(f, c);
      std::fprintf(f, "\t\t\t.Speed %d\n", SlotInt(c->slot[3]));
      break;
    case CondPlaneDamaged: case CondPlaneNotDamaged:
      ObjectLine(f, c);
      std::fprintf(f, "\t\t\t.Amount %f\n", SlotReal(c->slot[3]));
      break;
    case CondTankDamaged: case CondTankNotDamaged:
      std::fprintf(f, "\t\t\t.Division %s .EndString\n\t\t\t.Tank %s .EndString\n\t\t\t.Amount %d\n", c->slot[0],
                   c->slot[1], SlotInt(c->slot[2]));
      break;
    case CondObjectDamaged: case CondObjectNotDamaged:
      // A building shows itself by slots 0 and 2 holding the same text. The test for a non-empty
      // slot 0 keeps two empty slots from counting as a building.
      if (EqualNoCase(c->slot[2], "BridgeName"))
        std::fprintf(f, "\t\t\t.BridgeName %s .EndString\n", c->slot[0]);
      else if (k == CondObjectDamaged && c->slot[0][0] && std::strcmp(c->slot[0], c->slot[2]) == 0)
        std::fprintf(f, "\t\t\t.BuildingAt %s .EndString\n", c->slot[0]);
      else
        ObjectLine(f, c);
      std::fprintf(f, "\t\t\t.Amount %f\n", SlotReal(c->slot[1]));
      break;
    case CondPlanesRemaining: case CondPlanesAliveMo:
      std::fprintf(f, "\t\t\t.Squad %s .EndString\n\t\t\t.Flight %s .EndString\n\t\t\t.Amount %d\n", c->slot[0],
                   c->slot[1], SlotInt(c->slot[2]));
      break;
    case CondPlanesRemainingInSquad: case CondPlanesAliveInSquadMo:
      std::fprintf(f, "\t\t\t.Squad %s .EndString\n\t\t\t.Amount %d\n", c->slot[0], SlotInt(c->slot[1]));
      break;
    case CondDivisionHealthGreater: case CondDivisionHealthLess:
      std::fprintf(f, "\t\t\t.Division %s .EndString\n\t\t\t.Amount %f\n", c->slot[0], SlotReal(c->slot[1]));
      break;
    case CondAlliedVehiclesDestroyed: case CondAxisVehiclesDestroyed:
      std::fprintf(f, "\t\t\t.Type %s .EndString\n\t\t\t.Number %d\n", c->slot[0], SlotInt(c->slot[1]));
      break;
    case CondDivisionVehiclesDestroyed: {
      char word[16];
      GroundClassToWord(word, SlotInt(c->slot[2]));
      std::fprintf(f, "\t\t\t.Division %s .EndString\n\t\t\t.Type %s .EndString\n\t\t\t.Number %d\n",
                   DivisionName(SlotInt(c->slot[0]), SlotInt(c->slot[1])), word, SlotInt(c->slot[3]));
      break;
    }
    case CondUnitsDestroyed:
      std::fprintf(f, "\t\t\t.UnitType %s .EndString\n\t\t\t.Number %d\n", c->slot[0], SlotInt(c->slot[1]));
      break;
    case CondFuelLevel:
      ObjectLine(f, c);
      std::fprintf(f, "\t\t\t.Amount %d\n", SlotInt(c->slot[3]));
      break;
    case CondCloseToFlight:
      ObjectLine(f, c);
      // The second reference has its own waiting bit, 2. Passing 1 here could write an id where a
      // tag is still kept.
      TagLine(f, c->param2, c->waiting, 2);
      std::fprintf(f, "\t\t\t.Distance %d\n", Root(SlotInt(c->slot[5])));
      break;
    case CondFlightCloseToFlight:
      std::fprintf(f,
                   "\t\t\t.Squad %s .EndString\n\t\t\t.Flight %s .EndString\n\t\t\t.Squad %s .EndString\n"
                   "\t\t\t.Flight %s .EndString\n\t\t\t.Distance %d\n",
                   c->slot[0], c->slot[1], c->slot[2], c->slot[3], Root(SlotInt(c->slot[4])));
      break;
    case CondCloseToTarget:
      ObjectLine(f, c);
      if (EqualNoCase(c->slot[5], "BridgeName"))
        std::fprintf(f, "\t\t\t.BridgeName %s .EndString\n", c->slot[3]);
      else
        TagLine(f, c->param2, c->waiting, 2);
      std::fprintf(f, "\t\t\t.Distance %f\n", std::sqrt(SlotReal(c->slot[4])));
      break;
    case CondFlightCloseToTarget: case CondFlightCloseToDivision:
      std::fprintf(f, "\t\t\t.Squad %s .EndString\n\t\t\t.Flight %s .EndString\n", c->slot[0], c->slot[1]);
      // A bridge name in slot 2 decides for the bridge form; when the slot is empty the target is
      // written as a tag.
      if (k == CondFlightCloseToTarget && c->slot[2][0])
        std::fprintf(f, "\t\t\t.BridgeName %s .EndString\n", c->slot[2]);
      else
        TagLine(f, c->param2, c->waiting, 2);
      std::fprintf(f, "\t\t\t.Distance %f\n", std::sqrt(SlotReal(c->slot[3])));
      break;
    default:
      break;
  }
}

void WriteAction(FILE* f, const TriggerAction* a) {
  // The alias has a null entry in the keyword table, which must not reach printf. It is written as
  // the plain damage action, and so comes back as that kind when read.
  const int k = a->kind == ActDamageObjAlias ? ActDamageObj : a->kind;
  std::fprintf(f, "\t\t%s\n", ActionKeywords[k]);
  switch (k) {
    case ActChangeWaypoint:
      ObjectLine(f, a);
      std::fprintf(f, "\t\t\t.Waypoint %d\n", SlotInt(a->slot[3]));
      break;
    case ActChangeFlightWaypoint:
      std::fprintf(f, "\t\t\t.Squad %s .EndString\n\t\t\t.Flight %s .EndString\n\t\t\t.Waypoint %d\n", a->slot[0],
                   a->slot[1], SlotInt(a->slot[2]));
      break;
    case ActChangeWayset:
      std::fprintf(f, "\t\t\t.TagIdentifier %u\n\t\t\t.Wayset %d\n", static_cast<uint32_t>(a->param1),
                   SlotInt(a->slot[0]));
      break;
    case ActPlaySound:
      std::fprintf(f, "\t\t\t.SoundID %d\n", SlotInt(a->slot[0]));
      break;
    case ActPlayEffect:
      std::fprintf(f, "\t\t\t.EffectID %d\n", SlotInt(a->slot[0]));
      break;
    case ActDisplayText:
      std::fprintf(f, "\t\t\t.StartString %s .EndString\n", a->slot[0]);
      break;
    case ActDisplayScrollingText:
      std::fprintf(f, "\t\t\t.TimeDuration %6.6f\n\t\t\t.RightCorner %d\n", SlotReal(a->slot[0]), SlotInt(a->slot[1]));
      break;
    case ActDisplayFadingText:
      std::fprintf(f, "\t\t\t.StartString %s .EndString\n\t\t\t.XPos %3.3f\n\t\t\t.YPos %3.3f\n", a->slot[0],
                   SlotReal(a->slot[1]), SlotReal(a->slot[2]));
      break;
    case ActDamageObj:
      if (a->slot[0][0])
        std::fprintf(f, "\t\t\t.BridgeName %s .EndString\n", a->slot[0]);
      else
        ObjectLine(f, a);
      std::fprintf(f, "\t\t\t.Amount %f\n", SlotReal(a->slot[1]));
      break;
    case ActChangeCam: case ActStartCinema:
      std::fprintf(f, "\t\t\t.CamType %s\n\t\t\t.TagIdentifier %u\n", a->slot[0], static_cast<uint32_t>(a->param1));
      if (k == ActStartCinema)
        std::fprintf(f, "\t\t\t%s\n\t\t\t.Yaw %f\n\t\t\t.Pitch %f\n\t\t\t.Dist %f\n", a->slot[1], SlotReal(a->slot[2]),
                     SlotReal(a->slot[3]), SlotReal(a->slot[4]));
      break;
    case ActRotateCamYaw: case ActRotateCamPitch: case ActMoveCamDist: {
      static const char* const Names[3][2] = {{"Yaw", "Yaw"}, {"Pitch", "Pitch"}, {"Dist", "Dist"}};
      // Relies on the yaw, pitch and distance kinds being consecutive and in this order. For pitch
      // the difference is 1, which gives ".StartPitch" and ".EndPitch".
      const char* n = Names[k - ActRotateCamYaw][0];
      std::fprintf(f, "\t\t\t.Start%s %f\n\t\t\t.End%s %f\n\t\t\t.Time %f\n", n, SlotReal(a->slot[0]), n,
                   SlotReal(a->slot[1]), SlotReal(a->slot[2]));
      break;
    }
    case ActLoadNextMission:
      std::fprintf(f, "\t\t\t.MissionName %s .EndString\n", a->slot[0]);
      break;
    case ActChangeSide:
      ObjectLine(f, a);
      break;
    case ActParachuteDrop:
      ObjectLine(f, a);
      std::fprintf(f, "\t\t\t.Number %d\n", SlotInt(a->slot[1]));
      break;
    case ActTriggerATrigger:
      std::fprintf(f, "\t\t\t.TriggerName %s .EndString\n", a->slot[0]);
      break;
    case ActAwakeObj:
      ObjectLine(f, a);
      // Set when a ".Placement" line was read. Without it the action ends after its object line,
      // just as the reader allows.
      if (a->present[1] == 1) {
        std::fprintf(f, "\t\t\t.Placement\n\t\t\t\t.TagIdentifier %u\n\t\t\t\t.Angle %d\n\t\t\t\t.Distance %d\n",
                     TagOut(a->param2, a->waiting, 2), SlotInt(a->slot[1]), SlotInt(a->slot[2]));
        int32_t o = SlotInt(a->slot[3]);
        // The height is written only inside an orientation, since ReadAction ignores it without
        // one. A height of 0 is left out.
        if (o == 1 || o == 2) {
          std::fprintf(f, "\t\t\t\t.RelativeOrientation %s\n", o == 1 ? "TOWARDS" : "AWAY");
          if (SlotInt(a->slot[4]) != 0) std::fprintf(f, "\t\t\t\t.HEIGHT %d\n", SlotInt(a->slot[4]));
        }
      }
      break;
    case ActDamagePlane:
      ObjectLine(f, a);
      std::fprintf(f, "\t\t\t.Amount %f\n", SlotReal(a->slot[3]));
      break;
    case ActBrainSet:
      ObjectLine(f, a);
      std::fprintf(f, ".Brain  %s\n", SlotInt(a->slot[0]) ? "ON" : "OFF");
      break;
    default:
      break;
  }
}

// Writes a whole block, with the checks before the actions and the joining word between the two
// checks.
void WriteTrigger(FILE* f, const Trigger* t) {
  std::fputs(".Trigger\n", f);
  // These state lines appear only in results mode. ReadTriggerBlock has no branch for them and
  // passes over them.
  if (MissionResultsMode) {
    std::fputs(t->flags & TriggerArmed ? "\t.TRIGGERON\n" : "\t.TRIGGEROFF\n", f);
    std::fputs(t->flags & TriggerSleeping ? "\t.TRIGGERSLEEP\n" : "\t.TRIGGERAWAKE\n", f);
  }
  if (t->flags & TriggerObjective) std::fputs("\t.MISSIONOBJECTIVE\n", f);
  // A trigger without a name is given this one, which becomes its real name when the block is read
  // again.
  std::fprintf(f, "\t.Name %s .EndString\n", t->name[0] ? t->name : "Trigger Unnamed");
  if (t->hidden) std::fputs(".Hidden\n", f);
  for (int i = 0; i < 2; ++i) {
    // An empty check is left out, and the range test guards the keyword table. If only the second
    // check is filled, it moves to the first place on reading, as the reader fills the first free
    // one.
    if (t->conditions[i]->kind != CondNone && t->conditions[i]->kind >= 0 && t->conditions[i]->kind < 31) {
      std::fputs("\t.Check\n", f);
      WriteCheck(f, t->conditions[i]);
      std::fputs("\t.EndCheck\n", f);
    }
    if (i == 0 && (t->logic == 1 || t->logic == 2)) std::fputs(t->logic == 1 ? "\tOR\n" : "\tAND\n", f);
  }
  for (const TriggerAction* a : t->actions) {
    if (a->kind == ActNone || a->kind < 0 || a->kind >= 25) continue;
    std::fputs("\t.Action\n", f);
    WriteAction(f, a);
    std::fputs("\t.EndAction\n", f);
  }
  std::fputs(".EndTrigger\n", f);
}

}  // namespace

// Called with ".Trigger" already consumed. The new trigger belongs to this function until the end,
// when it goes to the trigger list or is deleted. Unknown tokens are passed over, and a missing
// end mark ends the block at the end of the text.
void ReadTriggerBlock(TextReader& reader) {
  auto* t = new Trigger;
  BlockRead b{reader, t};
  char token[TokenSize];
  while (b.Next(token) == 1 && !EqualNoCase(token, ".EndTrigger")) {
    if (EqualNoCase(token, ".Check")) {
      // A check is free while its kind is none, so the order of the blocks in the text decides
      // which one each fills.
      TriggerCondition* c = t->conditions[0]->kind == CondNone   ? t->conditions[0]
                            : t->conditions[1]->kind == CondNone ? t->conditions[1]
                                                                 : nullptr;
      // A third check has nowhere to go: it is read and dropped.
      TriggerCondition spare;
      spare.Clear();
      if (!c) c = &spare;
      c->owner = t;
      ReadCheck(b, c);
    } else if (EqualNoCase(token, ".Action")) {
      TriggerAction* a = t->actions[0]->kind == ActNone   ? t->actions[0]
                         : t->actions[1]->kind == ActNone ? t->actions[1]
                                                          : nullptr;
      TriggerAction spare;
      spare.Clear();
      // A surplus action is read into the spare and not skipped, because its texts could hold
      // words such as "OR" that this loop would take as the trigger's own.
      if (!a) a = &spare;
      a->owner = t;
      ReadAction(b, a);
    } else if (EqualNoCase(token, ".MISSIONOBJECTIVE")) {
      t->flags |= TriggerObjective;
    } else if (EqualNoCase(token, ".Hidden")) {
      t->hidden = 1;
    } else if (EqualNoCase(token, ".Name")) {
      char name[TriggerSlotSize] = {};
      // Read into a full-size slot first, as the trigger's own name field has its own length, and
      // cut to that length by the copy.
      b.Words(name);
      CopyField(t->name, TriggerNameSize, name);
      // Cut to its field, the name ends in no blank: the next read would
      // lose it.
      for (size_t n = std::strlen(t->name); n > 0 && t->name[n - 1] == ' '; --n) t->name[n - 1] = 0;
    } else if (EqualNoCase(token, "OR")) {
      // With several joining words in one block, the last one counts.
      t->logic = 1;
    } else if (EqualNoCase(token, "AND")) {
      t->logic = 2;
    }
  }
  // The list receives the pointer itself, so the trigger must not be touched here afterwards;
  // without a list nothing else would free it.
  if (Triggers)
    AddTrigger(Triggers, t);
  else
    delete t;
}

int WriteTriggerBlocks(FILE* f) {
  if (!Triggers) return 1;
  // The list is turned round for the walk and turned back afterwards, so the blocks come out in
  // reverse list order while the list in memory ends as it began. Leaving between the two calls
  // would keep it reversed.
  ReverseTriggerList(Triggers);
  for (TriggerNode* n = Triggers->triggers; n; n = n->next) WriteTrigger(f, n->trigger);
  ReverseTriggerList(Triggers);
  return 1;
}

/*
 * Keeps the editor's map icons in step with the mission objects they stand for, in three packed
 * tables whose rows pair an icon window with an object. A caller stores the object in the row at
 * the count, then an add function picks the bitmap, makes the window and raises the count.
 * Waypoint icons also have a node in the WaypointIconLinks list, which holds their bitmap index,
 * way set and letter. An odd bitmap index means marked, so selecting adds 1 and deselecting takes
 * it away. Positions pass through WorldToMapPoint and MapPointToWorld, which need a live large
 * map.
 */
#include "editor/map_icons.h"

#include <cstdio>
#include <string>

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "editor/map_views.h"
#include "missions/factory/mission_objects.h"
#include "missions/files/mission_records.h"
#include "missions/waypoints/waypoints.h"
#include "scene/world/terrain.h"

static int32_t ObjectIconSkin(const SimEntity* object);

FlightIconEntry FlightIconTable[FlightIconCapacity];
WaypointIconEntry WaypointIconTable[WaypointIconCapacity];
ObjectIconEntry ObjectIconTable[ObjectIconCapacity];
int32_t FlightIconCount = 0, WaypointIconCount = 0, ObjectIconCount = 0;
WaypointIconLink* WaypointIconLinks = nullptr;
// Letter 1 is "B", because the start icon stands in the place of "A". New letters join the set
// CurrentWaySetNumber.
int32_t CurrentWaySetNumber = 0, NextWaypointLetter = 1, WaySetCount = 0;
EditorGroupCountsRecord EditorGroupCounts = {0, 0, 0, 0};
MapIconServicesRecord MapIconServices;

namespace {

// 25 letters, 2 sides of 16 stems and 3 fixed icons, with two bitmaps for each: 50 + 64 + 6.
constexpr int SkinCount = 120;
constexpr int StartSkinCount = 2 * WaySetLimit;
constexpr int32_t TroopsSubtype = 0x3025;

// The order fixes the skin numbers: stem k of side s sits at 50 + 32s + 2k, its marked twin one
// higher. "artil" is k 14, so side 0 has it at 78 and 79. Moving a stem changes the picture behind
// the constants in GroupIconSkin and ObjectIconSkin.
const char* const IconStems[16] = {"fgter",  "COMcmnd", "AIRreg", "bmber", "AIRdiv", "INFdiv",
                                   "ARMdiv", "MTRdiv",  "MTRreg", "CALVreg", "INFreg", "aa",
                                   "bldg",   "veh",     "artil",  "armor"};

struct SkinNames {
  std::string names[SkinCount];
  std::string starts[StartSkinCount];
  SkinNames() {
    char buf[64];
    for (int i = 0; i < 50; ++i) {
      // The + 1 skips "A": i 0 gives "ALwp_B.bmp", i 1 "ALwp_Bhi.bmp" and i 49 "ALwp_Zhi.bmp".
      std::snprintf(buf, sizeof buf, "ALwp_%c%s.bmp", 'A' + i / 2 + 1, i % 2 ? "hi" : "");
      names[i] = buf;
    }
    for (int side = 0; side < 2; ++side)
      for (int k = 0; k < 16; ++k) {
        const char* prefix = side ? "AX_" : "AL_";
        const int at = 50 + 32 * side + 2 * k;
        if (k < 11) {
          names[at] = std::string(prefix) + IconStems[k] + ".bmp";
          names[at + 1] = std::string(prefix) + IconStems[k] + "hi.bmp";
        } else {
          names[at] = std::string(prefix) + IconStems[k] + ".BMP";
          const char* hi = k == 15 ? (side ? "Hi.BMP" : "HI.BMP") : "Hi.BMP";
          names[at + 1] = std::string(prefix) + IconStems[k] + hi;
        }
      }
    const char* fixed[6] = {"ALAirFld_sml.bmp", "ALAirFld_smlhi.bmp", "AXAirFld_sml.bmp",
                            "AXAirFld_smlhi.bmp", "Bridge.bmp", "Bridgehi.bmp"};
    for (int i = 0; i < 6; ++i) names[114 + i] = fixed[i];
    for (int i = 0; i < StartSkinCount; ++i) {
      // i 5 gives "ALa03hi.bmp", the marked start of set 3.
      std::snprintf(buf, sizeof buf, "ALa%02d%s.bmp", i / 2 + 1, i % 2 ? "hi" : "");
      starts[i] = buf;
    }
  }
};

// Built on the first call and kept until the program ends, so the character pointers that the two
// name functions hand out stay valid.
const SkinNames& Skins() {
  static const SkinNames s;
  return s;
}

bool In(int32_t v, std::initializer_list<int32_t> list) {
  for (int32_t x : list)
    if (x == v) return true;
  return false;
}

// The name travels as an integer in the message, and MapIconProc turns it back into a pointer. A
// null name, the result of an index out of range, leaves the bitmap as it was.
void SetSkin(GUIWindow* w, const char* name) {
  if (GUIIsLive(w) && name) GUISendMessage(w, GUIMSG_SETSKIN, reinterpret_cast<uintptr_t>(name), 0);
}

// The same index means two bitmaps: 3 is the marked "C" for a lettered node, but the marked start
// of set 2 for a start node.
const char* LinkSkinName(const WaypointIconLink* n) {
  return n->lettered ? MapIconSkinName(n->skin) : WaySetStartSkinName(n->skin);
}

// A new unmovable icon window on the map at the point, with its skin.
GUIWindow* NewIcon(GUIWindow* map, const gdi::Point& point, const char* skin) {
  // Old marks go first, since a new icon starts out marked. The caller has not yet raised its
  // count or pushed its link, so this does not reach the new icon.
  MapClearWaypointMarks();
  MapClearIconMarks();
  if (!GUIIsLive(map)) return nullptr;
  GUIWindow* w = GUICreateWindow(map, gdi::Rect{0, 0, 8, 8}, MapIconProc, -1, GUISTYLE_TRANSPARENT, nullptr, 1);
  if (!w) return nullptr;
  SetSkin(w, skin);
  // Turns off moving by mouse, so that a left click reaches the parent as EDMSG_SELECT.
  GUISendMessage(w, MAPICON_SETMOVABLE, 0, 0);
  GUISendMessage(w, GUIMSG_SETDATA, uintptr_t(uint32_t(point.x)), uintptr_t(uint32_t(point.y)));
  return w;
}

void Note(void* object, int32_t kind) {
  if (MapIconServices.noteSelection) MapIconServices.noteSelection(object, kind);
}

void PushLink(int32_t skin, int32_t lettered, int32_t entry, int32_t set) {
  WaypointIconLinks = new WaypointIconLink{skin, lettered, entry, set, WaypointIconLinks};
}

// Takes an odd index down to its plain twin, such as 51 to 50, both in the row and on screen. An
// even index is left alone, so a second call does nothing.
void Unmark(int32_t* skin, GUIWindow* w, const char* (*name)(int32_t)) {
  if (!(*skin & 1)) return;
  --*skin;
  SetSkin(w, name(*skin));
}

float GroundUnder(const float p[3]) { return TerrainGetHeight(p, nullptr, 0); }

}  // namespace

const char* MapIconSkinName(int32_t i) { return i >= 0 && i < SkinCount ? Skins().names[i].c_str() : nullptr; }
const char* WaySetStartSkinName(int32_t i) {
  return i >= 0 && i < StartSkinCount ? Skins().starts[i].c_str() : nullptr;
}

// Returns a marked index, as new icons start selected. A flight is judged by the subtype of its
// first member, not by its side; a division by its side and name index, with the "INFdiv" picture
// for an index outside the ranges. Null, an empty flight and an unlisted plane get 115.
int32_t GroupIconSkin(const GroupEntity* g) {
  if (!g) return 115;
  const int32_t sub = g->Subtype();
  if (sub == GroupFlight) {
    const int32_t plane = g->memberCount > 0 && g->members && g->members[0] ? g->members[0]->Subtype() : 0;
    if (In(plane, {0x1000, 0x1002, 0x100C, 0x1001})) return 51;
    if (In(plane, {0x1003, 0x1005, 0x1004})) return 83;
    if (In(plane, {0x100A, 0x1006, 0x100B, 0x100E})) return 57;
    if (In(plane, {0x1008, 0x100F, 0x1007, 0x1009})) return 89;
    return 115;
  }
  if (sub == GroupDivision) {
    const int32_t n = g->groupInfo ? g->groupInfo[0] : -1;  // the division's name index
    if (g->side == 1) {
      if (n >= 0 && n <= 3) return 59;
      if (n >= 4 && n <= 5) return 53;
      if (n >= 6 && n <= 14) return 63;
      return 61;
    }
    if (n >= 0 && n <= 1) return 91;
    if (n >= 2 && n <= 4) return 85;
    if (n >= 5 && n <= 6) return 97;
    if (n >= 7 && n <= 14) return 95;
    return 93;
  }
  if (sub == GroupAirbase) return g->side == 1 ? 115 : 117;
  return 115;
}

// Returns marked indexes too. The bridge test comes before the side test, so both sides share 119.
// Subtype 0x3025 is listed for both sides and gives 77 or 109. An unlisted subtype falls to the
// "bldg" picture, 75 or 107, and null gets 107.
int32_t ObjectIconSkin(const SimEntity* e) {
  const int32_t t = e ? e->Subtype() : 0;
  if (In(t, {0x2002, 0x2004, 0x2000})) return 119;
  if (e && e->side == 1) {
    if (In(t, {0x300C, 0x3006, 0x3008, 0x300E})) return 81;
    if (In(t, {0x300B, 0x3009})) return 73;
    if (In(t, {0x300A, 0x3018, 0x301C, 0x3025, 0x3001})) return 77;
    if (In(t, {0x3011, 0x3012, 0x3017})) return 79;
    return 75;
  }
  if (In(t, {0x3015, 0x301B, 0x3019, 0x3023, 0x3022, 0x3025})) return 109;
  if (In(t, {0x3024, 0x3020, 0x301F})) return 105;
  if (In(t, {0x3002, 0x301A, 0x3004, 0x3000, 0x3010, 0x300D})) return 113;
  if (In(t, {0x3021, 0x3016, 0x3013, 0x3014})) return 111;
  return 107;
}

// Reads the group from the row at FlightIconCount, so it must be stored there first. The count
// rises even when no window could be made; the row then holds a group with a null window.
void MapAddGroupIcon(GUIWindow* map, const gdi::Point& p) {
  if (FlightIconCount >= FlightIconCapacity) return;
  FlightIconEntry& e = FlightIconTable[FlightIconCount];
  e.skin = GroupIconSkin(e.group);
  e.window = NewIcon(map, p, MapIconSkinName(e.skin));
  Note(e.group, 0);
  ++FlightIconCount;
}

void MapAddObjectIcon(GUIWindow* map, const gdi::Point& p) {
  if (ObjectIconCount >= ObjectIconCapacity) return;
  ObjectIconEntry& e = ObjectIconTable[ObjectIconCount];
  e.skin = ObjectIconSkin(e.object);
  e.window = NewIcon(map, p, MapIconSkinName(e.skin));
  Note(e.object, 0);
  ++ObjectIconCount;
}

// Opens a new way set, makes it the current one and starts its lettering over.
void MapAddWaySetIcon(GUIWindow* map, const gdi::Point& p) {
  if (WaypointIconCount >= WaypointIconCapacity) return;
  const int entry = WaypointIconCount;
  WaypointIconEntry& e = WaypointIconTable[entry];
  CurrentWaySetNumber = ++WaySetCount;
  NextWaypointLetter = 1;
  const int32_t skin = 2 * CurrentWaySetNumber - 1;
  e.window = NewIcon(map, p, WaySetStartSkinName(skin));
  if (GUIIsLive(map)) map->Invalidate(nullptr);
  PushLink(skin, 0, entry, CurrentWaySetNumber);
  Note(e.point, 3);
  ++WaypointIconCount;
}

// Joins the point to the current set and uses up one letter. Letter 1 has skin 1, the marked "B";
// letter 2 has skin 3, the marked "C".
void MapAddWaypointLetterIcon(GUIWindow* map, const gdi::Point& p) {
  if (WaypointIconCount >= WaypointIconCapacity) return;
  const int entry = WaypointIconCount;
  WaypointIconEntry& e = WaypointIconTable[entry];
  const int32_t skin = 2 * NextWaypointLetter - 1;
  e.window = NewIcon(map, p, MapIconSkinName(skin));
  if (GUIIsLive(map)) map->Invalidate(nullptr);
  PushLink(skin, 1, entry, CurrentWaySetNumber);
  ++NextWaypointLetter;
  Note(e.point, 3);
  ++WaypointIconCount;
}

int MapPlaceObject(GUIWindow* map, const gdi::Point& point, const MemberTemplate& from) {
  if (ObjectIconCount >= ObjectIconCapacity) return 0;
  // Zeroed because MapPointToWorld leaves p unwritten when there is no live map.
  float p[3] = {0, 0, 0};
  MapPointToWorld(point, p);
  SimEntity* e = CreateMissionEntity(from);
  if (!e) return 0;
  const int entry = MapAddNewObject(map, e, p[0], p[2], point);
  return entry >= 0 ? entry : 0;
}

int MapAddNewObject(GUIWindow* map, SimEntity* e, float x, float z, const gdi::Point& point) {
  if (!e) return -1;
  // Capacity is tested first, so a full table fails before anything is registered. Both failures
  // destroy e, and the caller must not use it after a -1.
  if (ObjectIconCount >= ObjectIconCapacity || !RegisterEntity(e, 1, -1)) {
    DestroyEntity(e, 1);
    return -1;
  }
  e->owningGroup = nullptr;
  e->position[0] = x;
  e->position[2] = z;
  // x and z must be set before this, because the ground height is looked up at them.
  e->position[1] = GroundUnder(e->position);
  if (auto* s = dynamic_cast<StructureEntity*>(e)) {
    // Tiles are 4004 units wide and counted from 1: x 6006 gives 1 + 1.5 = 2.5, cut to tile 2.
    s->tileX = static_cast<uint8_t>(1.0f + x / 4004.0f);
    s->tileZ = static_cast<uint8_t>(1.0f + z / 4004.0f);
  }
  // With the hook set, troops go to it and their velocity is not zeroed here. Without it they are
  // treated like other objects.
  if (e->Subtype() == TroopsSubtype && MissionFileHooks.initTroopGroupMembers) {
    if (auto* v = dynamic_cast<VehicleEntity*>(e)) MissionFileHooks.initTroopGroupMembers(v, TroopMemberCount);
  } else {
    e->velocity[0] = e->velocity[1] = e->velocity[2] = 0;
  }
  const int entry = ObjectIconCount;
  // Filled before the add call, which reads this row to choose the bitmap.
  ObjectIconTable[entry].object = e;
  ObjectIconTable[entry].filtered = 0;
  MapAddObjectIcon(map, point);
  return entry;
}

void MapSetIconSkin(GUIWindow* icon, int32_t* entrySkin, int32_t index) {
  *entrySkin = index;
  SetSkin(icon, MapIconSkinName(index));
}

// Works from the links, since waypoint rows hold no skin. A node whose entry lies outside the used
// rows is still unmarked, without a bitmap change.
void MapClearWaypointMarks() {
  for (WaypointIconLink* n = WaypointIconLinks; n; n = n->next) {
    if (!(n->skin & 1)) continue;
    --n->skin;
    if (n->entry >= 0 && n->entry < WaypointIconCount) SetSkin(WaypointIconTable[n->entry].window, LinkSkinName(n));
  }
}

// Both walks end at the first row without a window, even if the count goes further.
void MapClearIconMarks() {
  for (int i = 0; i < ObjectIconCount && ObjectIconTable[i].window; ++i)
    Unmark(&ObjectIconTable[i].skin, ObjectIconTable[i].window, MapIconSkinName);
  for (int i = 0; i < FlightIconCount && FlightIconTable[i].window; ++i)
    Unmark(&FlightIconTable[i].skin, FlightIconTable[i].window, MapIconSkinName);
}

// Marks this icon and leaves others as they are, so a caller wanting a single selection clears the
// marks first.
void MapMarkIcon(GUIWindow* icon, int32_t* entrySkin) {
  if (!(*entrySkin & 1)) ++*entrySkin;
  SetSkin(icon, MapIconSkinName(*entrySkin));
  if (GUIIsLive(icon)) {
    icon->Invalidate(nullptr);
    icon->Activate();
  }
}

WaypointIconLink* WaypointLinkOf(int entry) {
  for (WaypointIconLink* n = WaypointIconLinks; n; n = n->next)
    if (n->entry == entry) return n;
  return nullptr;
}

void MapMarkWaypointIcon(int entry) {
  WaypointIconLink* n = WaypointLinkOf(entry);
  if (!n) return;
  if (!(n->skin & 1)) ++n->skin;
  SetSkin(WaypointIconTable[entry].window, LinkSkinName(n));
}

void MapSelectWaySetOfIcon(int entry) {
  WaypointIconLink* n = WaypointLinkOf(entry);
  if (!n) return;
  CurrentWaySetNumber = n->waySet;
  // The list is newest first: the first node of the set is its newest.
  for (WaypointIconLink* m = WaypointIconLinks; m; m = m->next) {
    if (m->waySet != n->waySet) continue;
    // skin / 2 is the letter less 1 for both twins, so + 2 gives the following letter: "D" is
    // letter 3 with skin 4 or 5, and the next is 4, "E".
    NextWaypointLetter = m->lettered ? m->skin / 2 + 2 : 1;
    return;
  }
}

void MapRemoveWaypointIcon(int k) {
  // The removed icon is the marked node of the list.
  WaypointIconLink** at = &WaypointIconLinks;
  while (*at && !((*at)->skin & 1)) at = &(*at)->next;
  // Without a marked node the list stays unchanged, so the icon must still be marked when it is
  // removed.
  if (!*at) return;
  WaypointIconLink* gone = *at;
  *at = gone->next;
  // Copied out before the node is freed, for the renumbering below. A start counts as letter 0.
  const int32_t set = gone->waySet, goneEntry = gone->entry, goneLetter = gone->lettered ? gone->skin / 2 + 1 : 0;
  const bool wasStart = !gone->lettered;
  delete gone;
  // The entry that moved into slot k (the table's former last one).
  const int moved = WaypointIconCount;  // the caller already lowered the count
  // With 5 rows and k 1 the count is now 4, and the node that named row 4 is pointed at row 1.
  for (WaypointIconLink* n = WaypointIconLinks; n; n = n->next)
    if (n->entry == moved && moved != goneEntry) n->entry = k;
  bool setLeft = false;
  // Closes the gap in the set. If the start went, "B" becomes the start and the later letters move
  // down one. If "C" went, "D" goes from skin 4 to 2 and becomes "C", while the start and "B"
  // stay.
  for (WaypointIconLink* n = WaypointIconLinks; n; n = n->next) {
    if (n->waySet != set) continue;
    setLeft = true;
    const int32_t letter = n->lettered ? n->skin / 2 + 1 : 0;
    if (wasStart && n->lettered && letter == 1) {
      n->lettered = 0;
      // Start bitmaps are numbered by set and not by letter, so the index is built anew, in its
      // plain form.
      n->skin = 2 * set - 2;
    } else if (n->lettered && (wasStart || letter > goneLetter)) {
      n->skin -= 2;
    } else {
      continue;
    }
    if (n->entry >= 0 && n->entry < WaypointIconCapacity) SetSkin(WaypointIconTable[n->entry].window, LinkSkinName(n));
  }
  // The set is empty, so later sets close up: set 3 becomes 2 and its start goes from skin 4 to 2.
  // Lettered points keep their skin, which does not depend on the set.
  if (!setLeft) {
    for (WaypointIconLink* n = WaypointIconLinks; n; n = n->next) {
      if (n->waySet <= set) continue;
      --n->waySet;
      if (!n->lettered) {
        n->skin -= 2;
        if (n->entry >= 0 && n->entry < WaypointIconCapacity)
          SetSkin(WaypointIconTable[n->entry].window, LinkSkinName(n));
      }
    }
  }
  // The highest set left becomes the current one. An empty list gives 0, and the next way set is
  // number 1 again.
  int32_t highest = 0;
  for (WaypointIconLink* n = WaypointIconLinks; n; n = n->next)
    if (n->waySet > highest) highest = n->waySet;
  WaySetCount = CurrentWaySetNumber = highest;
}

// Removes the icon, its row and its node, but does not touch the FlightWaypoint that the row
// pointed to.
void MapDeleteWaypointEntry(int k) {
  if (k < 0 || k >= WaypointIconCount) return;
  if (GUIWindow* w = WaypointIconTable[k].window; GUIIsLive(w)) w->Destroy(1);
  // Must fall before MapRemoveWaypointIcon runs, which takes the count as the old index of the
  // moved row. If k is the last row, it is copied onto itself and then cleared.
  const int last = --WaypointIconCount;
  WaypointIconTable[k] = WaypointIconTable[last];
  WaypointIconTable[last] = {nullptr, nullptr, 0, 0};
  MapRemoveWaypointIcon(k);
}

void FreeWaypointIconLinks() {
  while (WaypointIconLinks) {
    WaypointIconLink* n = WaypointIconLinks;
    WaypointIconLinks = n->next;
    delete n;
  }
}

// WaySetCount is not reset here; ClearMissionWorld does that itself, or the next set would carry
// on from the old number.
void ResetWaypointLetters() {
  NextWaypointLetter = 1;
  CurrentWaySetNumber = 0;
}

int FindFlightIcon(const GUIWindow* icon) {
  for (int i = 0; i < FlightIconCount; ++i)
    if (FlightIconTable[i].window == icon) return i;
  return -1;
}
int FindWaypointIcon(const GUIWindow* icon) {
  for (int i = 0; i < WaypointIconCount; ++i)
    if (WaypointIconTable[i].window == icon) return i;
  return -1;
}
int FindObjectIcon(const GUIWindow* icon) {
  for (int i = 0; i < ObjectIconCount; ++i)
    if (ObjectIconTable[i].window == icon) return i;
  return -1;
}

void MapMoveIconObject(GUIWindow* icon, const gdi::Point& point, float h) {
  float p[3] = {0, 0, 0};
  MapPointToWorld(point, p);
  // h counts from the ground at the new point: 700 over ground at 200 gives 900.
  p[1] = GroundUnder(p) + h;
  if (int i = FindFlightIcon(icon); i >= 0) {
    GroupEntity* g = FlightIconTable[i].group;
    if (g) {
      for (int m = 0; m < g->memberCount; ++m) {
        SimEntity* e = g->members ? g->members[m] : nullptr;
        if (!e) continue;
        // Members keep their offsets: when the group goes from 1000 to 5000, a member at 1030
        // lands on 5030. The group's own position is written after the loop, because the offsets
        // are taken from the old one.
        for (int k = 0; k < 3; ++k) e->position[k] = e->position[k] - g->position[k] + p[k];
      }
      for (int k = 0; k < 3; ++k) g->position[k] = p[k];
    }
  } else if (int j = FindWaypointIcon(icon); j >= 0) {
    if (FlightWaypoint* w = WaypointIconTable[j].point) {
      w->x = p[0];
      w->y = p[1];
      w->z = p[2];
    }
  } else if (int o = FindObjectIcon(icon); o >= 0) {
    if (SimEntity* e = ObjectIconTable[o].object)
      for (int k = 0; k < 3; ++k) e->position[k] = p[k];
  }
  if (GUIIsLive(icon)) GUISendMessage(icon, GUIMSG_SETDATA, uintptr_t(uint32_t(point.x)), uintptr_t(uint32_t(point.y)));
}

// Gives the value that MapMoveIconObject takes as h, so passing it on keeps an object's clearance
// over new terrain.
float MapIconObjectHeight(GUIWindow* icon) {
  if (int i = FindFlightIcon(icon); i >= 0) {
    const GroupEntity* g = FlightIconTable[i].group;
    return g ? g->position[1] - GroundUnder(g->position) : 0.0f;
  }
  if (int j = FindWaypointIcon(icon); j >= 0) {
    const FlightWaypoint* w = WaypointIconTable[j].point;
    if (!w) return 0.0f;
    const float p[3] = {w->x, w->y, w->z};
    return w->y - GroundUnder(p);
  }
  if (FindObjectIcon(icon) >= 0) return 0.0f;
  return -1.0f;
}

void MapKeepInWorld(float p[3], int flags) {
  // At zoom 3 the step is 2000; without a large map it is the full 6000.
  const int32_t zoom = EditorLargeMap && EditorLargeMap->zoom > 0 ? EditorLargeMap->zoom : 1;
  const float d = 6000.0f / static_cast<float>(zoom);
  if (flags == 0) {
    p[0] += d;
    p[2] += d;
  }
  // One edge is corrected per pass, so a point beyond a corner takes several. The limit ends the
  // loop when a step wider than the world keeps jumping from one side to the other.
  for (int guard = 0; guard < 1000; ++guard) {
    flags = p[0] > WorldWidth ? 4 : p[2] > WorldDepth ? 1 : p[0] < 0 ? 8 : p[2] < 0 ? 2 : 0;
    if (!flags) return;
    if (flags & 1) p[2] -= d;
    if (flags & 4) p[0] -= d;
    if (flags & 2) p[2] += d;
    if (flags & 8) p[0] += d;
  }
}

// Needed after a change of the large map's view, as icon windows hold map points, not world
// positions. An icon stays put when its object is null or WorldToMapPoint fails.
void MapPlaceAllIcons() {
  auto place = [](GUIWindow* w, const float* p) {
    gdi::Point pt{};
    if (GUIIsLive(w) && WorldToMapPoint(p, &pt))
      GUISendMessage(w, GUIMSG_SETDATA, uintptr_t(uint32_t(pt.x)), uintptr_t(uint32_t(pt.y)));
  };
  for (int i = 0; i < FlightIconCount && FlightIconTable[i].window; ++i)
    if (FlightIconTable[i].group) place(FlightIconTable[i].window, FlightIconTable[i].group->position);
  for (int i = 0; i < WaypointIconCount && WaypointIconTable[i].window; ++i)
    if (const FlightWaypoint* w = WaypointIconTable[i].point) {
      const float p[3] = {w->x, w->y, w->z};
      place(WaypointIconTable[i].window, p);
    }
  for (int i = 0; i < ObjectIconCount && ObjectIconTable[i].window; ++i)
    if (ObjectIconTable[i].object) place(ObjectIconTable[i].window, ObjectIconTable[i].object->position);
}

void ClearMapIconTables() {
  for (auto& e : FlightIconTable) e = {nullptr, nullptr, 0, 0};
  for (auto& e : WaypointIconTable) e = {nullptr, nullptr, 0, 0};
  for (auto& e : ObjectIconTable) e = {nullptr, nullptr, 0, 0};
  FlightIconCount = WaypointIconCount = ObjectIconCount = 0;
}

namespace {

// Packs the live rows to the front in their old order; kept never passes i, so no unread row is
// overwritten. One initialiser fits the three row types because each has two pointers and then two
// integers.
template <typename Entry, int N>
void KeepLiveRows(Entry (&table)[N], int32_t& count) {
  int kept = 0;
  for (int i = 0; i < count && i < N; ++i)
    if (GUIIsLive(table[i].window)) table[kept++] = table[i];
  for (int i = kept; i < N; ++i) table[i] = {nullptr, nullptr, 0, 0};
  count = kept;
}

}  // namespace

void MapForgetDeadIcons() {
  KeepLiveRows(FlightIconTable, FlightIconCount);
  KeepLiveRows(WaypointIconTable, WaypointIconCount);
  KeepLiveRows(ObjectIconTable, ObjectIconCount);
}

// Must run while the entities still exist, because the test reads their flags and subtype;
// ClearMissionWorld purges them afterwards. A row with a null object counts as the mission's and
// goes. The waypoint links are left for FreeWaypointIconLinks.
void MapClearMissionIcons() {
  // The icons of the fixed world (bridges and airbases) stay, packed at the
  // front of their tables.
  auto fixed = [](const SimEntity* e) { return e && ((e->flags & EntityFlagKeep) || e->Subtype() == GroupAirbase); };
  int kept = 0;
  for (int i = 0; i < FlightIconCount; ++i) {
    if (fixed(FlightIconTable[i].group)) {
      FlightIconTable[kept++] = FlightIconTable[i];
    } else if (GUIIsLive(FlightIconTable[i].window)) {
      FlightIconTable[i].window->Destroy(1);
    }
  }
  for (int i = kept; i < FlightIconCapacity; ++i) FlightIconTable[i] = {nullptr, nullptr, 0, 0};
  FlightIconCount = kept;
  kept = 0;
  for (int i = 0; i < ObjectIconCount; ++i) {
    if (fixed(ObjectIconTable[i].object)) {
      ObjectIconTable[kept++] = ObjectIconTable[i];
    } else if (GUIIsLive(ObjectIconTable[i].window)) {
      ObjectIconTable[i].window->Destroy(1);
    }
  }
  for (int i = kept; i < ObjectIconCapacity; ++i) ObjectIconTable[i] = {nullptr, nullptr, 0, 0};
  ObjectIconCount = kept;
  for (int i = 0; i < WaypointIconCount; ++i)
    if (GUIIsLive(WaypointIconTable[i].window)) WaypointIconTable[i].window->Destroy(1);
  for (auto& e : WaypointIconTable) e = {nullptr, nullptr, 0, 0};
  WaypointIconCount = 0;
}

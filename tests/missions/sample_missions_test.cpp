// The sample missions of the data set: each reads without a message, and
// read -> write -> read gives the same world; the writer's output for the
// ground attack matches the reviewed golden file byte for byte.
#include <cinttypes>
#include <cstdarg>
#include <map>

#include "ai/brains/brains.h"
#include "missions/triggers/triggers.h"
#include "core/world/armament.h"
#include "tests/missions/mission_file_fixture.h"

using namespace mission_test;

namespace {

class SampleMissionsTest : public MissionFileTest {
 protected:
  // Reads a mission file into a new session: 1 when read.
  int ReadInNewSession(const std::string& path) {
    Renew();
    // World() prints the header and the summary, so both start from known values before each read:
    // a field the second read failed to set would otherwise still hold the first read's value and
    // compare equal.
    MissionHeader = {1, 0, 0, 0, 0, 0, {}, {0, 0}};
    MissionSummary[0] = 0;
    return ReadMissionFile(path.c_str());
  }
};

void Add(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Cuts a line at 511 characters and adds the line end after the cut, so each call still ends its
// own line.
void Add(std::string& out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out += line;
  out += '\n';
}

// Everything of the live mission that a mission file carries, in a
// comparable text (object ids and tags left out: they are renumbered).
std::string World() {
  // Builds one text out of the live state, so that two worlds compare as two strings. Numbers
  // carry few decimals, one for positions and three for angles; a smaller difference is left to
  // the byte comparison of the two saves.
  std::string out;
  // Each entity's place in the registry walk stands in for its id. The numbering needs a pass of
  // its own, because an entity may name a group or a member that comes later in the walk.
  std::map<const SimEntity*, int> order;
  int n = 0;
  for (SimEntity* e = FirstEntity(); e; e = NextEntity()) order[e] = n++;
  for (SimEntity* e = FirstEntity(); e; e = NextEntity()) {
    // Kept entities are numbered above though not printed, so a waypoint aimed at one of them can
    // still show its place.
    if (e->flags & EntityFlagKeep) continue;  // the fixed world
    Add(out, "%s side %d at %.1f %.1f %.1f yaw %.3f pitch %.3f speed %.2f (%.2f %.2f) icon %d group %d",
        e->type->name, e->side, e->position[0], e->position[1], e->position[2], e->yaw * 57.29578f,
        e->pitch * 57.29578f, e->speed, e->velocity[0], e->velocity[2], e->iconHidden,
        e->owningGroup ? order[e->owningGroup] : -1);
    if (e->Category() == CategoryAircraft) {
      auto* a = static_cast<AircraftEntity*>(e);
      Add(out, "  aircraft %s/%s fuel %.3f route %d player %d brain %d armament %d", a->callSign, a->mpCallSign,
          a->fuelFactor, a->waypointSet, e == PlayerEntity, a->controller != nullptr, a->armament != nullptr);
    } else if (e->Category() == CategoryVehicle) {
      auto* v = static_cast<VehicleEntity*>(e);
      Add(out, "  vehicle route %d brain %d", v->waypointSet, v->controller != nullptr);
    } else if (e->Category() == CategoryGroup) {
      auto* g = static_cast<GroupEntity*>(e);
      Add(out, "  group %d members %d nation %d %s brain %d airbase %d", g->Subtype(), g->memberCount, g->nation,
          GroupNationText(g), g->brainSwitch, g->reservedAirbase);
      for (int i = 0; i < g->memberCount; ++i) Add(out, "    member %d", order[g->members[i]]);
      // What groupInfo points to depends on the subtype: 0x6000 has a FlightInfo. For the others
      // DivisionInfoOf decides, and where it gives null nothing is added.
      if (g->Subtype() == 0x6000) {
        auto* f = reinterpret_cast<FlightInfo*>(g->groupInfo);
        Add(out, "    flight %d %d %d", f->squadronIndex, f->flightIndex, f->formation);
      } else if (DivisionInfo* d = DivisionInfoOf(g)) {
        Add(out, "    division %d %d %.1f %d", d->nameIndex, d->stance, d->health, d->size);
      }
    }
  }
  for (int s = 0; s < WaypointSetCount; ++s) {
    for (int i = 0; i < FlightPointsPerSet; ++i)
      if (const FlightWaypoint* p = FlightPoint(s, i)) {
        // Ids differ from read to read, so a target that is found prints as its place in the walk.
        // No target prints as 0, and one that names nothing prints as its raw number.
        SimEntity* target = p->target ? FindEntityOrInactive(static_cast<uint32_t>(p->target), 1) : nullptr;
        Add(out, "point %d/%d at %.0f %.0f %.0f type %d action %d speed %.1f target %d class %d %.0f %.0f %.0f %d [%s]",
            s, i, p->x, p->y, p->z, p->type, p->action, p->targetSpeed, target ? order[target] : p->target,
            p->targetClass, p->radius, p->time, p->altitude, p->iconHidden, p->notes);
      }
    for (int i = 0; i < VehiclePointsPerSet; ++i)
      if (const VehicleWaypoint* p = VehiclePoint(s, i))
        Add(out, "path %d/%d at %.0f %.0f action %d marker %d", s, i, p->x, p->z, p->action, p->marker != nullptr);
  }
  Add(out, "time %d:%d visibility %d revives %d day %d intro [%s] guns %d", MissionSettings.startHour,
      MissionSettings.startMinute, MissionHeader.visibility, MissionSettings.reviveAllowance,
      MissionSettings.cinemaDay, MissionHeader.cinemaIntro, MissionHeader.forceUnlimitedGuns);
  // The list is printed as it is linked, so the order of the triggers is part of the comparison.
  for (TriggerNode* n = Triggers->triggers; n; n = n->next)
    Add(out, "trigger [%s] flags %d logic %d checks %d %d actions %d %d", n->trigger->name, n->trigger->flags,
        n->trigger->logic, n->trigger->conditions[0]->kind, n->trigger->conditions[1]->kind,
        n->trigger->actions[0]->kind, n->trigger->actions[1]->kind);
  out += MissionSummary;
  return out;
}

const char* const Samples[] = {"freeflight", "dogfight", "groundattack", "escort", "patrol", "bridgestrike", "groundbattle"};

TEST_F(SampleMissionsTest, EachReadsWritesAndReadsBackToTheSameWorld) {
  for (const char* name : Samples) {
    SCOPED_TRACE(name);
    std::string sample = (SourceData() / "missions" / (std::string(name) + ".mis")).string();
    Messages.clear();
    ASSERT_EQ(ReadInNewSession(sample), 1);
    EXPECT_TRUE(Messages.empty()) << Messages.front();
    ASSERT_NE(PlayerEntity, nullptr);
    EXPECT_NE(std::strstr(MissionSummary, "Date: "), nullptr);
    // The first read is the reference. The second takes the program's own save as its input, so a
    // value that is read but not written, or written in a form the reader takes differently, shows
    // as a difference.
    std::string first = World();
    std::string written1 = OutPath(std::string(name) + "_1");
    ASSERT_EQ(WriteMissionFile(written1.c_str()), 1);

    ASSERT_EQ(ReadInNewSession(written1), 1);
    EXPECT_TRUE(Messages.empty()) << Messages.front();
    EXPECT_EQ(World(), first);
    std::string written2 = OutPath(std::string(name) + "_2");
    ASSERT_EQ(WriteMissionFile(written2.c_str()), 1);
    // Two saves in a row must match byte for byte, which also covers what World() rounds or leaves
    // out.
    EXPECT_EQ(Slurp(written2), Slurp(written1));
  }
}

TEST_F(SampleMissionsTest, TheGroundAttackIsWrittenAsTheGoldenFile) {
  ASSERT_EQ(ReadInNewSession((SourceData() / "missions" / "groundattack.mis").string()), 1);
  std::string path = OutPath("golden");
  ASSERT_EQ(WriteMissionFile(path.c_str()), 1);
  std::string golden = Slurp((TestData() / "missions" / "groundattack_written.mis").string());
  // Without this an empty golden text would match an empty written file.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(Slurp(path), golden);
}

TEST_F(SampleMissionsTest, TheSamplesFitTheSampleWorld) {
  // Targets and routes name things that exist: the strike point's bridge,
  // the escorts' and the bombers' sets, the armour's path.
  ASSERT_EQ(ReadInNewSession((SourceData() / "missions" / "groundattack.mis").string()), 1);
  ASSERT_NE(FlightPoint(0, 1), nullptr);
  EXPECT_EQ(FlightPoint(0, 1)->target, FindBridgeByName("Liege_1", 0));
  // Guards the line above: two zeros would compare equal if neither the waypoint nor the lookup
  // had the bridge.
  EXPECT_NE(FlightPoint(0, 1)->target, 0);
  EXPECT_EQ(FlightPoint(0, 1)->action, ActionStrike);
  EXPECT_EQ(VehiclePoint(0, 2)->action, ActionStop);
  ASSERT_NE(Triggers->triggers, nullptr);
  TriggerCondition* drop = Triggers->triggers->trigger->conditions[0];
  EXPECT_EQ(drop->kind, CondObjectDamaged);
  EXPECT_EQ(drop->param1, FindBridgeByName("Liege_1", 0));
  // The player's P-51 carries its two 500 lb bombs.
  ASSERT_NE(PlayerEntity->GetArmament(), nullptr);
  EXPECT_EQ(PlayerEntity->GetArmament()->bombCount, 2);
  ASSERT_EQ(ReadInNewSession((SourceData() / "missions" / "escort.mis").string()), 1);
  int bombers = 0;
  // The comparison gives 0 or 1, so the sum counts the aircraft of subtype 0x100A.
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft()) bombers += e->Subtype() == 0x100A;
  EXPECT_EQ(bombers, 4);
  EXPECT_EQ(FlightPoint(1, 0)->action, ActionEscort);
}

}  // namespace

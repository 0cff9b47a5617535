// Callback objects and debris: the bounce, the end of a fragment, the
// fragment's type, push and part mask.
#include <cmath>

#include "flight/ground/callback_object.h"
#include "tests/flight/ground/ground_fixture.h"

namespace {

using ground_test::GroundTest;
using ground_test::Posted;

// Steps fragments by hand with Update and reads the outcome from their own fields and from the
// event queue. The first tests use bare objects from NewCallbackObject; the spawning test needs an
// aircraft, whose velocity, type, id and damage show up in the fragment. The last test checks the
// mask bits on their own through FragmentPartFlags, and the canopy test expects such bits in a
// spawned fragment. Events empties the queue as it reads, so a test calls it once before the
// action to drop what the setup posted.
class Debris : public GroundTest {};

TEST_F(Debris, ANewObjectMovesAsDebris) {
  CallbackObject* o = NewCallbackObject();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->update, MoveDebris);
  EXPECT_EQ(o->stage, 0);
  // The stage limit matters below: a fragment whose stage has reached 11 is removed on its next
  // update.
  EXPECT_EQ(o->stageLimit, 11);
  EXPECT_EQ(o->variant, 1);
  EXPECT_EQ(o->extra, nullptr);
  DestroyEntity(o, 1);
}

TEST_F(Debris, ADroppedPartBouncesByAFifthAndSettles) {
  CallbackObject* o = NewCallbackObject();
  ASSERT_EQ(RegisterEntity(o, 1, -1), 1);
  ground_test::PlaneHeight = 10;
  o->position[1] = 10.3f;
  o->velocity[1] = -10;
  o->velocity[0] = 8;
  o->lifetime = 60;
  // One step gives -10 x 0.92^0.05 - 0.49, about -10.45, so the part drops some 0.52 from 10.3,
  // passes 10.2 and is put back there. It leaves upwards at a fifth of that, about 2.09, and keeps
  // a quarter of its sideways speed, about 1.99.
  o->Update(0.05f);  // falls below the ground + 0.2: the bounce
  EXPECT_FLOAT_EQ(o->position[1], 10.2f);
  const float down = (-10 * std::pow(0.92f, 0.05f) - 0.49f);
  EXPECT_NEAR(o->velocity[1], -0.2f * down, 1e-4f);
  EXPECT_NEAR(o->velocity[0], 8 * std::pow(0.92f, 0.05f) * 0.25f, 1e-4f);
  // 400 steps are 20 seconds, well inside the lifetime of 60, so a removal here could not be put
  // down to age.
  for (int i = 0; i < 400; ++i) o->Update(0.05f);
  EXPECT_NEAR(o->position[1], 10.2f, 0.05f);
  EXPECT_LT(std::fabs(o->velocity[0]) + std::fabs(o->velocity[1]) + std::fabs(o->velocity[2]), 0.3f);
  EXPECT_FALSE(o->removalPosted);
}

TEST_F(Debris, AFragmentEndsWithItsLifetimeOrBelowZeroAndIsRemovedOnce) {
  // Each row meets one end condition alone: a lifetime shorter than one step, a height below zero,
  // a stage at the limit.
  struct Case {
    float lifetime, y;
    int stage;
  } cases[] = {{0.04f, 100, 0}, {10, -1, 0}, {10, 100, 11}};
  for (const Case& c : cases) {
    CallbackObject* o = NewCallbackObject();
    ASSERT_EQ(RegisterEntity(o, 1, -1), 1);
    o->lifetime = c.lifetime;
    o->position[1] = c.y;
    o->stage = c.stage;
    Events();
    o->Update(0.05f);
    // The second update runs on a fragment already due for removal and must not post the event
    // again.
    o->Update(0.05f);
    std::vector<Posted> removals = OfCode(Events(), EventEntityRemoved);
    ASSERT_EQ(removals.size(), 1u) << c.lifetime << " " << c.y << " " << c.stage;
    EXPECT_EQ(static_cast<uint32_t>(removals[0].Word(0)), o->id);
  }
}

TEST_F(Debris, FragmentTypesByAircraftType) {
  struct Case {
    int32_t type;
    const char* fragment;
  } cases[] = {{SubtypeP51, "P51FRAG"},   {SubtypeBF109, "ME109FRAG"}, {SubtypeSPITFIRE, "SPITFRAG"},
               {SubtypeV1, "V1FRAG"},     {SubtypeP47, "P47FRAG"},     {0x100d, "P47FRAG"}};
  for (const Case& c : cases) {
    EntityType* t = GetFragmentType(c.type);
    ASSERT_NE(t, nullptr) << c.fragment;
    EXPECT_STREQ(t->name, c.fragment);
  }
}

TEST_F(Debris, TheCanopyLeavesUpwardsAndPartsArePushedTheirOwnWay) {
  AircraftEntity* a = Make("P51", 0, 800, 0);
  a->velocity[2] = 100;
  a->speed = 100;
  a->pilotAboard = 0;
  a->componentDamage[13] = 96;
  CallbackObject* canopy = SpawnFragmentWithLifetime(a, 23, PartCodeCanopy);
  ASSERT_NE(canopy, nullptr);
  EXPECT_FLOAT_EQ(canopy->velocity[1], 20);
  EXPECT_FLOAT_EQ(canopy->velocity[0], -1);
  EXPECT_FLOAT_EQ(canopy->velocity[2], 100);
  EXPECT_EQ(canopy->variant, 0);
  EXPECT_EQ(canopy->ownerId, static_cast<int32_t>(a->id));
  EXPECT_FLOAT_EQ(canopy->lifetime, 23);
  // 0x2000 is the bit of component 13, damaged to 96 above. 0x1 comes with pilotAboard at 0; the
  // next test sets it to 1 and gets an empty mask.
  EXPECT_EQ(canopy->partMask, 0x1u | 0x2000u);
  EXPECT_STREQ(canopy->type->name, "P51FRAG");
  // Only the sign of the sideways push is fixed, so it is checked over 20 spawns a side and not
  // against one value.
  for (int i = 0; i < 20; ++i) {
    CallbackObject* left = SpawnPartFragment(a, 0x1016, 23);
    CallbackObject* right = SpawnPartFragment(a, 0x1017, 23);
    ASSERT_TRUE(left && right);
    EXPECT_LE(left->velocity[0], 0);   // heading 0: the aircraft's right is +x
    EXPECT_GE(right->velocity[0], 0);
    EXPECT_EQ(left->partCode, 0x1016);
  }
}

TEST_F(Debris, ThePartMaskFollowsTheLostComponents) {
  AircraftEntity* a = Make("P51");
  a->pilotAboard = 1;
  EXPECT_EQ(FragmentPartFlags(a), 0u);
  // The last two rows expect no bit: component 0 at 75 counts on the P38 below but not here, and
  // 99.9 is just short of the 100 that component 29 needs.
  struct Case {
    int value;
    float damage;
    uint32_t bit;
  } cases[] = {{29, 100, 0x2},      {31, 100, 0x8},      {20, 95, 0x20},     {21, 95, 0x40},
               {2, 50, 0x200},      {19, 95, 0x400},     {17, 95, 0x800},    {18, 95, 0x1000},
               {13, 95, 0x2000},    {14, 95, 0x4000},    {11, 95, 0x10000},  {12, 95, 0x20000},
               {10, 95, 0x40000},   {6, 120, 0x80000},   {7, 120, 0x800000}, {8, 120, 0x100000},
               {9, 120, 0x1000000}, {0, 75, 0},          {29, 99.9f, 0}};
  for (const Case& c : cases) {
    // Damage left from the previous row would add its bit to this one.
    for (float& d : a->componentDamage) d = 0;
    a->componentDamage[c.value] = c.damage;
    EXPECT_EQ(FragmentPartFlags(a), c.bit) << c.value << " " << c.damage;
  }
  // The twin-boom type: its own fin bit and the outer wings.
  AircraftEntity* p38 = Make("P38");
  p38->pilotAboard = 1;
  p38->componentDamage[19] = 95;
  p38->componentDamage[0] = 75;
  p38->componentDamage[1] = 80;
  EXPECT_EQ(FragmentPartFlags(p38), 0x8000u | 0x200000u | 0x400000u);
}

}  // namespace

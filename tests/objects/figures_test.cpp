// Soldiers, troop groups, deer, parachutists and the UFO over scripted
// ticks; tree distance levels; the fragment node choices.
#include <gtest/gtest.h>

#include <cmath>

#include "core/resources/model_part_names.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "gx/GXContext.h"
#include "gx/GXTexture.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"
#include "flight/ground/callback_object.h"
#include "objects/types/figures.h"
#include "objects/types/object_types.h"
#include "tests/core/world/events_fixture.h"
#include "tests/objects/model_fixture.h"

using namespace events_test;

namespace {

// Runs the figure types through their own draw and move functions, with the clock and the interval
// flags set by hand. Animation steps happen while drawing or moving on a raised flag, so a test
// raises a flag, calls the function and then reads counters, stages or the draw log. Effects
// requested through the world hook are collected as numbers in this shared list, which Install
// empties and the tests search for expected sounds. Install has to run again after a switch of
// machine, because it sets the data opener, the types and the hook together.
std::vector<int>& Sounds() {
  static std::vector<int> s;
  return s;
}

// The catalog of these tests, with the events tests' data files beside it.
int OpenObjectsData(TextReader* reader, const char* name) {
  // The objects folder is tried first and the events data second, so a file present in both is
  // taken from here. Without the environment variable the path is relative to the working
  // directory.
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  const std::string ours = std::string(root ? root : "tests/data") + "/objects/" + name;
  return reader->Open(ours.c_str(), 1) ? 1 : OpenTestData(reader, name);
}

class Figures : public EventsTest {
 protected:
  objtest::SceneContext gx;
  void SetUp() override {
    // The base goes first, so that the opener and effect hook set by Install are the ones in force
    // when the test body starts.
    EventsTest::SetUp();
    Install();
    GameTime = 0;
    for (int32_t& f : IntervalTickFlags) f = 0;
  }
  void TearDown() override {
    ResetModelStates();
    ObjectHooks = {};
    for (int32_t& f : IntervalTickFlags) f = 0;
    EventsTest::TearDown();
  }
  static void Install() {
    // Set before the types are reset and installed, so whatever those calls read already comes
    // through this opener.
    SetEntityDataOpener(OpenObjectsData);
    ResetEntityTypes();
    InstallObjectTypes();
    Sounds().clear();
    WorldEventHooks.playEffect = [](int effect, SimEntity*, int, int) { Sounds().push_back(effect); };
  }
  // The next frame, with the 1/10 s (or another) interval flag raised.
  static void Tick(int flag) {
    // Time moves by 0.1 whichever flag is given. Exactly one flag stays up until the next call, so
    // repeated draws in between belong to the same frame and must not step twice.
    GameTime += 0.1f;
    for (int32_t& f : IntervalTickFlags) f = 0;
    IntervalTickFlags[flag] = 1;
  }
  // Looks for a removal event whose first payload word is the id. Event words are signed and ids
  // unsigned, hence the cast.
  bool Removed(uint32_t id) {
    for (auto& [code, payload] : DrainQueue())
      if (code == EventEntityRemoved && EventWord(payload.data(), 0) == int32_t(id)) return true;
    return false;
  }
};

// State 8 has no plain base offset: counter 0 gives frame 0, but 1 and 4 give 3 and 6, that is
// counter + 2. The highest frame, 35, is why the troop test builds 36 of them.
TEST_F(Figures, SoldierFrameTable) {
  struct Case {
    int state, counter, frame;
  } cases[] = {{0, 0, 11}, {3, 0, 14}, {4, 3, 10}, {5, 9, 35}, {6, 4, 19}, {7, 5, 25}, {8, 0, 0}, {8, 1, 3}, {8, 4, 6}};
  for (auto c : cases) EXPECT_EQ(SoldierFrameIndex(c.state, c.counter), c.frame) << c.state << " " << c.counter;
  int state = SoldierGettingUp, counter = 0;
  for (int i = 0; i < 4; ++i) StepSoldierCounter(&state, &counter);
  EXPECT_EQ(state, SoldierGettingUp);
  StepSoldierCounter(&state, &counter);  // the fifth step: up and running
  EXPECT_EQ(state, SoldierRunning);
  state = SoldierDying2;
  counter = 0;
  // Nine steps are more than the animation has, so a counter that wrapped or ran on would not end
  // at 5.
  for (int i = 0; i < 9; ++i) StepSoldierCounter(&state, &counter);
  EXPECT_EQ(counter, 5);  // holds its last frame
  state = SoldierWalking;
  counter = 3;
  StepSoldierCounter(&state, &counter);
  EXPECT_EQ(counter, 0);  // loops
}

TEST_F(Figures, SoldierStatesOverTicks) {
  SimEntity* s = SpawnRunningSoldier(5, 0, 5, 1);
  ASSERT_NE(s, nullptr);
  auto* v = static_cast<VehicleEntity*>(s);
  EXPECT_NE(FindEntity(v->id), nullptr);
  // A soldier spawned running moves at 7, while one that reaches the running state by getting up
  // moves at 6, as checked further down.
  EXPECT_FLOAT_EQ(v->velocity[2], 7);
  SetSoldierState(v, SoldierWalking);
  EXPECT_EQ(v->frameCount, 4);
  EXPECT_FLOAT_EQ(v->velocity[2], 2);
  EXPECT_EQ(Sounds().back(), 99);  // HUMAN_WALK1 for a crowd of one
  SetSoldierState(v, SoldierGettingUp);
  EXPECT_FLOAT_EQ(v->velocity[2], 3);
  // Drawn in two passes a frame, the counter still steps once a tick.
  for (int tick = 0; tick < 5; ++tick) {
    // Nothing but the draw call advances the counter. Five ticks match the five steps that getting
    // up takes in the frame table test.
    Tick(kTickTenthSecond);
    HUMANRUNDrawModel(v, 0);
    HUMANRUNDrawModel(v, 1);
  }
  EXPECT_EQ(v->soldierState, SoldierRunning);
  EXPECT_FLOAT_EQ(v->velocity[2], 6);
  SetSoldierState(v, SoldierDying);
  // Entering the dying state by itself sets full damage and stops the movement; no separate hit is
  // needed.
  EXPECT_FLOAT_EQ(v->damage, 100);
  EXPECT_FLOAT_EQ(v->velocity[2], 0);
  EXPECT_EQ(Sounds().back(), 83);  // HUMAN_DIE
  SetSoldierState(v, SoldierRunning);  // a dying soldier stays dying
  EXPECT_EQ(v->soldierState, SoldierDying);
  // Eight ticks overrun the animation, and the counter must stay on 4, one less than the 5 where
  // the second dying state holds.
  for (int tick = 0; tick < 8; ++tick) {
    Tick(kTickTenthSecond);
    HUMANRUNDrawModel(v, 0);
  }
  EXPECT_EQ(v->frameCounter, 4);
}

TEST_F(Figures, TroopGroupDrawsItsMembersAndDiesWithThem) {
  objtest::TestModel frames;
  // Every frame is a root node with one triangle, and Build chains roots as siblings. Each member
  // drawn therefore adds exactly one entry to the draw log.
  for (int f = 0; f < 36; ++f) frames.Node(196, -1, {1});
  auto* g = NewEntity<VehicleEntity>();
  g->type = GetEntityType("HUMANGROUP");
  ASSERT_NE(g->type, nullptr);
  // The member array exists only after binding, so this must come before the members are
  // initialised. The bound model is then replaced by the hand-built frames.
  BindEntityModel(g, 0);
  ASSERT_NE(g->troopMembers, nullptr);
  // The pointer leads into the local test model, which must outlive the group.
  g->model = frames.Build();
  g->position[2] = 20;  // in front of the camera
  InitTroopGroupMembers(g, 3);
  int running = 0;
  for (int i = 0; i < TroopMemberCount; ++i) running += g->troopMembers[i].state == SoldierRunning;
  EXPECT_EQ(running, 3);
  EXPECT_EQ(g->troopMembers[3].state, SoldierAbsent);
  // Reading the log also empties it, so the count below covers only the group's own draw.
  objtest::SceneContext::Draws();
  HUMANGROUPDrawModel(g, 0);
  EXPECT_EQ(objtest::SceneContext::Draws().size(), 3u);
  SetTroopMemberState(g, SoldierDying, 0);
  // Both dying states count towards the group's loss. With two of three members down the damage
  // must still be short of 100.
  SetTroopMemberState(g, SoldierDying2, 1);
  EXPECT_LT(g->damage, 100);
  SetTroopMemberState(g, SoldierDying, 2);
  EXPECT_FLOAT_EQ(g->damage, 100);  // all three it has are dying
  DestroyEntity(g, 1);
}

TEST_F(Figures, HitDeerPlaysItsDeathOnceAndGoes) {
  CallbackObject* d = SpawnDeer(100, 0, 100, 60, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->stageLimit, 7);
  // Running: the frames wrap from 7 back to 1.
  for (int i = 0; i < 8; ++i) {
    // Eight ticks exceed the six running stages, so the wrap is passed at least once. The stage is
    // read after the draw, when it has already moved on.
    Tick(kTickSeventhSecond);
    DEERDrawModel(d, 0);
    EXPECT_GE(d->stage, 1);
    EXPECT_LE(d->stage, 6);
  }
  // The next draw sees the mask, changes the limit from 7 to 14 and starts the death at frame 8.
  d->partMask = 1;  // hit
  std::vector<int> seen;
  // The size check ends the loop if the stage never reaches its limit.
  while (d->stage < d->stageLimit && seen.size() < 20) {
    Tick(kTickSeventhSecond);
    DEERDrawModel(d, 0);
    seen.push_back(d->stage);
    DeerMove(d, 0.1f);
  }
  EXPECT_EQ(d->stageLimit, 14);
  EXPECT_EQ(seen.front(), 9);  // drew f8, stepped on
  EXPECT_EQ(seen.back(), 14);
  // The count covers the whole death, so a sound repeated on each tick would fail here.
  EXPECT_EQ(std::count(Sounds().begin(), Sounds().end(), 88), 1);  // ANIMAL_DIE
  DeerMove(d, 0.1f);
  EXPECT_TRUE(Removed(d->id));
}

// What one fall showed. The lowest height starts huge so that the first real height replaces it.
struct Jump {
  bool opened = false, landedSound = false, landedFlag = false, removed = false;
  float seconds = 0, lowest = 1e9f;
};

// Moves the parachutist at 30 frames a second until its removal is posted, for at most 3600 frames
// or 120 seconds. The object is read after that, so posting a removal must not free it.
Jump Fall(Figures* t, CallbackObject* p) {
  Jump j;
  const float dt = 1.0f / 30.0f;
  float tick = 0;
  for (int frame = 0; frame < 30 * 120 && !p->removalPosted; ++frame) {
    GameTime += dt;
    tick += dt;
    for (int32_t& f : IntervalTickFlags) f = 0;
    // Three frames make 0.1 s, the first sum past 1/12, and the rest is dropped. The flag
    // therefore comes up on every third frame, ten times a second.
    if (tick >= 1.0f / 12.0f) {
      tick = 0;
      IntervalTickFlags[kTickTwelfthSecond] = 1;
    }
    ParachuteMove(p, dt);
    j.lowest = std::min(j.lowest, p->position[1]);
    // Latched, so a landing counts even if the flag were cleared in a later frame.
    j.landedFlag |= p->landed != 0;
    j.seconds += dt;
  }
  (void)t;
  // These counts cover everything since Install emptied the list, the spawn included.
  j.opened = std::count(Sounds().begin(), Sounds().end(), 40) > 0;
  j.landedSound = std::count(Sounds().begin(), Sounds().end(), 42) > 0;
  j.removed = p->removalPosted != 0;
  return j;
}

TEST_F(Figures, ParachuteFromHighOpensLandsAndGoes) {
  // The arguments are position, velocity, three further values, lifetime and owner, as the replica
  // test reads them back. The fall must end within 100 s, before the 120 given as lifetime.
  CallbackObject* p = SpawnParachute(0, 600, 0, 20, 0, 0, 0, 0, 0, 120, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Sounds().front(), 41);  // PARACHUTE_WIND
  EXPECT_EQ(p->stageLimit, 20);
  const uint32_t id = p->id;
  Jump j = Fall(this, p);
  EXPECT_TRUE(j.opened);
  EXPECT_TRUE(j.landedSound);
  EXPECT_TRUE(j.removed);
  // The body rests 0.2 above the ground; the small margin is for float rounding.
  EXPECT_GE(j.lowest, 0.2f - 1e-3f);  // never below the ground (flat, 0)
  EXPECT_LT(j.seconds, 100.0f);
  EXPECT_TRUE(Removed(id));
}

TEST_F(Figures, LowJumpLandsFirst) {
  // Only 30 up and already sinking at 5. Whether the canopy opens is not checked, just that
  // landing and removal still happen.
  CallbackObject* p = SpawnParachute(0, 30, 0, 0, -5, 0, 0, 0, 0, 120, 0);
  ASSERT_NE(p, nullptr);
  Jump j = Fall(this, p);
  EXPECT_TRUE(j.landedFlag);
  EXPECT_TRUE(j.removed);
}

TEST_F(Figures, UfoComesEscortsAndLeaves) {
  auto* player = Spawn<AircraftEntity>("P51", 0, 500, 0);
  // It starts 1000 above the aircraft, which flies at 500.
  ASSERT_NE(SpawnUfo(player, 0), nullptr);
  EXPECT_EQ(SpawnUfo(player, 1), nullptr);  // one at a time
  CallbackObject* u = ActiveUfo();
  ASSERT_NE(u, nullptr);
  EXPECT_FLOAT_EQ(u->position[1], 1500);
  EXPECT_NEAR(u->position[2], 60, 0.01f);
  // Minus one means not reached yet, so each time is recorded only on the first step in that
  // stage.
  float escortAt = -1, leaveAt = -1, t = 0;
  while (!u->removalPosted && t < 20) {
    MoveUfo(u, 0.05f);
    t += 0.05f;
    if (u->stageLimit == 1 && escortAt < 0) escortAt = t;
    if (u->stageLimit == 2 && leaveAt < 0) leaveAt = t;
  }
  // From 1500 down by 980 leaves 520, which is 20 above the aircraft. The margins allow for the
  // 0.05 s steps.
  EXPECT_NEAR(escortAt, 4.9f, 0.11f);  // sinks 980 to the escort height at 200/s
  EXPECT_NEAR(leaveAt, 10.0f, 0.06f);
  EXPECT_NEAR(t, 15.0f, 0.06f);
  // A new one is still refused directly after the removal of the first has been posted.
  EXPECT_EQ(SpawnUfo(player, 2), nullptr);
}

TEST_F(Figures, UfoWhoseTargetIsGoneEnds) {
  auto* player = Spawn<AircraftEntity>("P51", 0, 500, 0);
  CallbackObject* u = SpawnUfo(player, 1);
  ASSERT_NE(u, nullptr);
  MoveUfo(u, 0.1f);
  // The aircraft leaves the entity table between two moves, so the second move has to notice the
  // loss and end the flight.
  UnregisterEntity(player, 1, 1);
  MoveUfo(u, 0.1f);
  EXPECT_TRUE(u->removalPosted);
}

TEST_F(Figures, TreesBeyondTheLastLevelAreNotDrawn) {
  // The two levels differ in triangle count, 1 for near and 2 for far, so the log tells which was
  // drawn.
  objtest::TestModel near, far;
  near.Node(196, -1);
  near.Node(1, 0, {1});
  far.Node(196, -1);
  far.Node(1, 0, {2});
  Shape* a = near.Build();
  Shape* b = far.Build();
  std::strcpy(a->listName, "TREES.LST");
  std::strcpy(b->listName, "TREES.LST");
  a->listLength = b->listLength = 2;
  a->threshold = 100;
  b->threshold = 400;
  // The near shape leads the list, with limits rising from 100 to 400.
  a->next = b;
  CallbackObject* trees = NewCallbackObject();
  trees->model = a;
  float positions[6] = {0, 0, 10, 5, 0, 10};
  trees->extra = positions;
  // Counts trees, not floats: six coordinates make two positions.
  trees->extraCount = 2;
  // Static, because the hook's lambda captures nothing.
  static float camera[3];
  ObjectHooks.cameraPosition = [](float out[3]) { std::memcpy(out, camera, sizeof camera); };
  GXMaterial* top = GXCurrent->materialTop;
  const GXMaterial before = *top;
  // At 401 the second tree, standing at x 5, is only about 396 away, yet neither is drawn. The
  // level is thus chosen once for the whole group, not tree by tree.
  for (auto [x, draws] : {std::pair{50.0f, std::vector<int>{1, 1}}, std::pair{300.0f, std::vector<int>{2, 2}},
                          std::pair{401.0f, std::vector<int>{}}}) {
    camera[0] = x;
    objtest::SceneContext::Draws();
    LARGEPINEDrawModel(trees, 0);
    EXPECT_EQ(objtest::SceneContext::Draws(), draws) << x;
    EXPECT_EQ(std::memcmp(top, &before, sizeof before), 0);
  }
  // The positions live on the stack, so the object lets go of them before it is destroyed.
  trees->extra = nullptr;
  DestroyEntity(trees, 1);
}

TEST_F(Figures, FragmentChoices) {
  static int32_t own = 0;
  // The hook ignores its argument and names the left wing, so that is the part this fragment
  // shows.
  ObjectHooks.partCodeToModelPart = [](int32_t) { return own; };
  CallbackObject* f = NewCallbackObject();
  own = ClassifyPartName("WingLft_Grp");
  f->partMask = 0x20 | 0x1;
  auto choice = [&](const char* name) {
    ModelNode n{};
    n.partId = ClassifyPartName(name);
    return FragmentChooseNode(nullptr, f, &n, 0);
  };
  EXPECT_EQ(choice("WingLft_Grp"), ChoiceShow);
  EXPECT_EQ(choice("AileronLft"), ChoiceSkip);       // lost already
  EXPECT_EQ(choice("AileronRgt"), ChoiceInherit);
  EXPECT_EQ(choice("GearMainDoorLft"), ChoiceInherit);  // bit 1 set
  EXPECT_EQ(choice("GearMainLft_Grp"), ChoiceSkip);
  EXPECT_EQ(choice("mark_US01_Lft_Grp"), ChoiceSkip);
  // Clearing the mask reverses two answers: the gear door is now skipped, and the left aileron, no
  // longer lost, follows its parent.
  f->partMask = 0;
  EXPECT_EQ(choice("GearMainDoorLft"), ChoiceSkip);
  EXPECT_EQ(choice("AileronLft"), ChoiceInherit);
  DestroyEntity(f, 1);
}

TEST_F(Figures, ParachuteReplicaKeepsItsFrames) {
  CallbackObject* p = SpawnParachute(0, 300, 0, 1, 2, 3, 0, 0, 0, 77, 0x01000009);
  ASSERT_NE(p, nullptr);
  const uint32_t id = p->id;
  SwitchMachine(1, 2);
  // Installing again also empties the sound list, so the sound checked at the end can only come
  // from the replica.
  Install();
  PollNetworkEvents();
  DispatchWorldEvents();
  auto* r = dynamic_cast<CallbackObject*>(FindEntity(id));
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->flags & EntityFlagRemote);
  EXPECT_EQ(r->update, ParachuteMove);
  EXPECT_EQ(r->ownerId, 0x01000009);
  EXPECT_FLOAT_EQ(r->lifetime, 77);
  EXPECT_EQ(r->stageLimit, 20);
  EXPECT_EQ(r->variant, 1);
  EXPECT_FLOAT_EQ(r->position[1], 300);
  EXPECT_FLOAT_EQ(r->velocity[2], 3);
  EXPECT_EQ(Sounds().back(), 41);
}

TEST_F(Figures, ParachuteReplicaFramesStayInTheirList) {
  // A peer's record names frames outside the frame list: the replica starts
  // at frame 0 of a 20-frame list instead.
  uint8_t record[CreationRecordParachute] = {};
  SetEventWord(record, 0, 0x02000005);
  // The two words lie 20 apart, like a proper list, so a check of their difference alone would
  // accept them. The values themselves must be tested.
  SetEventWord(record, 3, 0x4000);
  SetEventWord(record, 4, 0x4014);
  SetEventFloat(record, 20, 30.0f);
  SetEventWord(record, 21, 5000);
  SetEventWord(record, 22, -3);
  SimEntity* e = BuildParachuteReplica(GetEntityType("PARACHUTE"), record);
  ASSERT_NE(e, nullptr);
  auto* p = static_cast<CallbackObject*>(e);
  EXPECT_EQ(p->stageLimit, 20);
  EXPECT_EQ(p->stage, 0);
  EXPECT_FLOAT_EQ(p->lifetime, 30.0f);
  DestroyEntity(e, 1);
}

// The flak burst: bound as the translucent BOOM type, it shows one picture
// of its animation per 1/12-second tick in the translucent pass only, up to
// frame limit - 5, then goes; with little texture memory it steps by two.
TEST_F(Figures, FlakBurstShowsItsPicturesOnTheTickThenGoes) {
  GXSelectMatrixStack(GXStackView);
  GXResetMatrixStack();
  GXSetCamera(0, 0, 0, 0, 0, 0);  // the billboard turns by the camera
  GXSelectMatrixStack(GXStackModel);
  objtest::TestModel quad;
  quad.Node(196, -1, {2});
  Shape* shape = quad.Build();
  // The billboard turns the quad's far side to the eye: the test's
  // triangles are turned round to face it.
  for (TerrainMesh* m = shape->root->meshes; m; m = m->next)
    for (int t = 0; t < m->faceCount; ++t) {
      // Swapping two corners reverses the winding, and the plane is negated to agree with it. This
      // is done once before the loop, as a second turn would undo it.
      std::swap(m->indices[3 * t + 1], m->indices[3 * t + 2]);
      m->planes[t] = GXVec4{-m->planes[t].x, -m->planes[t].y, -m->planes[t].z, -m->planes[t].w};
    }
  for (int megs : {8, 2}) {
    SCOPED_TRACE(megs);
    Settings.MegsOfTextureMem = megs;
    CallbackObject* b = SpawnFlakBurst(0, 0, 100, 20);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->drawModel, DrawFlakBurst);
    EXPECT_EQ(b->translucent, 1);
    b->model = shape;
    for (int i = 0; i < 20; ++i) objtest::SceneContext::AddTexture("flak" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    std::vector<std::string> shown;
    int draws = 0;
    for (int tick = 0; tick < 30 && !b->removalPosted; ++tick) {
      Tick(kTickTwelfthSecond);
      GXNullState().calls.clear();
      DrawFlakBurst(b, 0);  // the main pass draws nothing
      EXPECT_TRUE(objtest::SceneContext::Draws().empty());
      DrawFlakBurst(b, 2);
      DrawFlakBurst(b, 2);  // a second draw in the same frame does not step
      // Reading the log empties it, so the count is taken once and reused. A visible picture gives
      // two draws, one for each translucent call.
      const size_t frameDraws = objtest::SceneContext::Draws().size();
      draws += int(frameDraws);
      if (frameDraws) shown.push_back(GXCurrent->currentTexture ? GXCurrent->currentTexture->name : "");
      FlakBurstMove(b, 1.0f / 12.0f);
    }
    EXPECT_TRUE(b->removalPosted);
    ASSERT_FALSE(shown.empty());
    if (megs == 8) {
      EXPECT_EQ(int(shown.size()), 15);  // frames 1 .. 15, each drawn twice
      EXPECT_EQ(draws, 30);
      // The stage has stepped past the last visible picture, 20 - 5 = 15. In steps of two, 14 is
      // the last shown because 16 is already beyond it.
      EXPECT_EQ(b->stage, 16);
    } else {
      EXPECT_EQ(int(shown.size()), 7);  // frames 2, 4 .. 14
    }
  }
  // The setting is global and the last round left it at 2.
  Settings.MegsOfTextureMem = 8;
}

}  // namespace

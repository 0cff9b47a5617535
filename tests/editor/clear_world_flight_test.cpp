// The world clear before a mission is read, through the program's wiring:
// with the flight mode on top of the mode stack the particle effects of
// the last flight go and start again empty; from the screens they are left
// alone.
#include "app/mode_stack.h"
#include "scene/effects/particles.h"
#include "tests/editor/editor_fixture.h"

namespace {

using namespace editortest;

class ClearWorldInFlight : public EditorScreen {
 protected:
  void SetUp() override {
    EditorScreen::SetUp();
    InitParticleEffects();
  }
  void TearDown() override {
    FreeParticleEffects();
    EditorScreen::TearDown();
  }
  static int Puffs() {
    int n = 0;
    for (ParticleList* list : TrailPuffLists)
      if (list) n += list->count;
    return n;
  }
  static void AddPuff() {
    Particle* p = TakeParticle();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(TrailPuffLists[0], nullptr);
    ParticleListAdd(TrailPuffLists[0], p);
  }
};

TEST_F(ClearWorldInFlight, ParticlesStartAgainOnlyWhenTheFlightIsOnTop) {
  struct Case {
    int32_t topMode;
    int puffsAfter;
  };
  for (const Case c : {Case{ModeIdShellUi, 1}, Case{ModeIdFlight, 0}}) {
    TheModeStack.Init();
    TheModeStack.Push(c.topMode, [](int32_t, int32_t) {}, 0);
    AddPuff();
    ASSERT_EQ(Puffs(), 1);
    ClearMissionWorld();
    EXPECT_EQ(Puffs(), c.puffsAfter) << "top mode " << c.topMode;
    FreeParticleEffects();
    InitParticleEffects();
  }
}

}  // namespace

// The events the commands send to the peers, as a receiving machine takes
// them: revival, deactivation, control state and radio calls only from the
// machine that owns the aircraft, and control states only with real lever
// and flap values.
#include "core/world/event_helpers.h"
#include "tests/scene/commands/commands_fixture.h"

using namespace commands_test;

namespace {

class PeerEventsTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    Pools::SimNoFree = CreateMemoryPool(0);
    ASSERT_EQ(CreateWorldEventQueues(), 0);
  }
  void TearDown() override {
    DestroyWorldEventQueues();
    CommandsTest::TearDown();
  }
  static void Receive(int from, int32_t code, std::vector<int32_t> words) {
    std::vector<uint8_t> p(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i) SetEventWord(p.data(), static_cast<int>(i), words[i]);
    PostReceivedWorldEvent(static_cast<int32_t>(p.size()), code, p.data(), from);
    DispatchWorldEvents();
  }
};

TEST_F(PeerEventsTest, OnlyTheOwnerRevivesDeactivatesOrMovesTheControls) {
  AircraftEntity* a = Make(SubtypeP51);
  a->id = 0x01000042;  // machine 1's aircraft
  UnregisterEntity(a, 0, 1);
  ASSERT_EQ(RegisterEntity(a, 0, 0x01000042), 1);
  const int32_t id = static_cast<int32_t>(a->id);
  a->position[1] = 100;

  // Machine 3 does not own it.
  Receive(3, EventAircraftRevived, {id, 0x45fa0000 /* 8000.0f */, 0, 0, 0, 0, 0, 0});
  Receive(3, EventDeactivateEntity, {id});
  Receive(3, EventControlState, {id, 1, 20});
  EXPECT_FLOAT_EQ(a->position[1], 100.0f);
  EXPECT_EQ(a->inactive, 0);
  EXPECT_EQ(a->gearLever, 0);

  // The owner, with values no aircraft has: lever 3 and 255, flaps 13, -7.
  for (std::vector<int32_t> bad : {std::vector<int32_t>{id, 3, 0}, {id, 255, 0}, {id, -1, 0}, {id, 1, 13},
                                   {id, 1, -7}, {id, 1, 41}}) {
    Receive(1, EventControlState, bad);
    EXPECT_EQ(a->gearLever, 0) << bad[1] << " / " << bad[2];
    EXPECT_FLOAT_EQ(a->flapAngle, 0.0f) << bad[1] << " / " << bad[2];
  }
  for (int32_t flaps : {7, 20, 40, 0}) {
    Receive(1, EventControlState, {id, 2, flaps});
    EXPECT_EQ(a->gearLever, 2);
    EXPECT_FLOAT_EQ(a->flapAngle, static_cast<float>(flaps));
  }
  Receive(1, EventAircraftRevived, {id, 0x45fa0000, 0, 0, 0, 0, 0, 0});
  EXPECT_FLOAT_EQ(a->position[1], 8000.0f);
  Receive(1, EventDeactivateEntity, {id});
  EXPECT_EQ(a->inactive, 1);
}

TEST_F(PeerEventsTest, RadioCallsOnlyFromTheMachineThatOwnsTheSpeaker) {
  static std::vector<std::vector<int32_t>> heard;
  heard.clear();
  WorldEventHooks.radioSayFromEvent = [](int32_t kind, int32_t channel, uint32_t speaker, int32_t count,
                                         const int32_t* args) {
    std::vector<int32_t> call = {kind, channel, static_cast<int32_t>(speaker), count};
    call.insert(call.end(), args, args + count);
    heard.push_back(call);
  };
  MakePlayer();
  AircraftEntity* a = Make(SubtypeP51);  // machine 1's aircraft, on the player's side
  UnregisterEntity(a, 0, 1);
  ASSERT_EQ(RegisterEntity(a, 0, 0x01000042), 1);
  const int32_t id = static_cast<int32_t>(a->id);
  // A manoeuvre order (kind 13, number 5) on channel 3 under that speaker:
  // {kind, channel, count, sender, args[5]}, as RadioBroadcast posts it.
  const std::vector<int32_t> call = {13, 3, 1, id, 5, 0, 0, 0, 0};
  Receive(3, EventRadioMessage, call);
  EXPECT_TRUE(heard.empty());
  Receive(1, EventRadioMessage, call);
  EXPECT_EQ(heard, (std::vector<std::vector<int32_t>>{{13, 3, id, 1, 5}}));
  // More arguments than the event holds drop the call.
  heard.clear();
  Receive(1, EventRadioMessage, {13, 3, 6, id, 5, 0, 0, 0, 0});
  Receive(1, EventRadioMessage, {13, 3, -1, id, 5, 0, 0, 0, 0});
  EXPECT_TRUE(heard.empty());
  // The owner's call is still heard only on the player's side.
  heard.clear();
  a->side = 2;
  Receive(1, EventRadioMessage, call);
  EXPECT_TRUE(heard.empty());
}

}  // namespace

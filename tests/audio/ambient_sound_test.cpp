// The ambient sound: when the scan runs, which loops it starts for each
// setting, the fly-by swoosh, the engine and ambience samples, the
// behaviour of the engine, fire and airflow rows, and the impact sounds.
#include <cmath>
#include <map>
#include <string>

#include "audio/ambient_sound.h"
#include "core/base/random.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "tests/audio/audio_fixture.h"

using namespace audio_test;

namespace {

// Drives the ambient scan with entities, settings and a clock set by hand, then reads the voice
// slots to see which loops run. The fixture fills AmbientWorld with small functions that return
// file-level variables, so a case steers the view subject, cinema, rolling and burning answers by
// plain assignment. Tick runs the scan, while SoundTick updates effects that already play; several
// cases call just the second to prove that a running loop stops, moves or changes sample by
// itself. Sample choice, fly-by thresholds and damage events are also called directly, without a
// scan.
EntityType MakeType(int32_t subtype, const char* name) {
  EntityType t{};
  t.category = subtype & 0xF000;
  t.subtype = subtype;
  std::snprintf(t.name, sizeof t.name, "%s", name);
  return t;
}
// Entities keep a pointer to their type, so these live at file level and outlast every case.
// MakeType masks the category out of the subtype: 0x3001 and 0x301D both give 0x3000, so Truck and
// Soldier share a category and differ by subtype.
EntityType P51 = MakeType(0x1000, "P51"), BF109 = MakeType(0x1003, "BF109"), Truck = MakeType(0x3001, "TRUCK"),
           Soldier = MakeType(0x301D, "HUMANRUN"), Rocket = MakeType(0x5007, "ROCKET"),
           Bomb = MakeType(0x5001, "BOMB"), Division = MakeType(0x6002, "Division"),
           Chute = MakeType(0x4014, "PARACHUTE"), Church = MakeType(0x2005, "CHATEAU");

// The hooks installed in SetUp capture nothing and reach a case's choices through these variables.
// SetUp clears them, since they would otherwise carry over to the next case of the process.
SimEntity* gSubject = nullptr;
int gCinema = 0, gRolling = 0, gBurning = 0;

// Opens the audio on a sim bank that also holds engine, wind and impact samples, and gives the
// cases helpers to place entities and step the scan.
class AmbientTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    std::vector<SoundLibBankInput> bank = EffectSamples();
    for (const char* name : {"P51EIF.wav", "P51IIF.wav", "P51EFB.wav", "P51ESU.wav", "BF109EIF.wav", "BF109ELD.wav",
                             "BF109EHD.wav", "FirLoop1.wav", "FirLoop2.wav", "RoadRumE.wav", "BIGWIND.wav",
                             "RcktFly.wav", "BombFall.wav", "TRUKHVY1.wav", "TRUKLIT1.wav", "WARDST1.wav",
                             "WARDST2.wav", "WindNoz.wav", "explmed.wav", "expllrg.wav", "crash1.wav", "ByScrpEx.wav", "maircrsh.wav",
                             "MultHit1.wav", "MultHit2.wav", "MultHit3.wav"})
      bank.push_back({name, ToneWav(2.0)});
    // The bank has to be on disk before Mount looks for DATA\*.elb, and mounted before AudioOpen
    // reads it. The music, museum and voice banks are not written here; AudioOpen still returns 1
    // without them.
    WriteBank("sim.elb", bank);
    Mount();
    ASSERT_EQ(AudioOpen(), 1);
    ASSERT_EQ(CreateEntityRegistry(), 1);
    InstallAmbientSound();
    ResetAmbientChoices();
    AmbientWorld.viewSubject = [] { return gSubject; };
    AmbientWorld.cinemaRunning = [] { return gCinema; };
    AmbientWorld.rollingInAirfield = [](SimEntity*) { return gRolling; };
    AmbientWorld.storeMotorBurning = [](SimEntity*) { return gBurning; };
    gSubject = nullptr;
    gCinema = gRolling = gBurning = 0;
    Settings.EngineSound = 1;
    Settings.SingleEngineSound = Settings.ComplexEngineSound = 0;
    TimeFactor = 1.0f;
    // A fixed seed makes the random picks repeat from run to run, which the cases that count
    // shares within a tolerance rely on.
    SeedRandom(3);
    SoundMissionStart();
  }
  void TearDown() override {
    // Voice slots hold entity pointers, so the effects stop before the registry is destroyed.
    StopAllEffects();
    for (int& f : IntervalTickFlags) f = 0;
    PlayerEntity = nullptr;
    DestroyEntityRegistry();
    // The hook tables are process-wide. They are emptied here so that functions a case installed,
    // such as radioEntityCategory, do not answer in a later one.
    EffectBehaviours = {};
    AmbientWorld = {};
    AmbientScan = {};
    AudioTest::TearDown();
  }
  template <typename T = SimEntity>
  T* Add(EntityType* type, float z) {
    // The listener keeps its default place, so z alone serves as the distance in the range cases.
    // The registration is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    T* e = NewEntity<T>();
    e->type = type;
    e->position[2] = z;
    EXPECT_EQ(RegisterEntity(e, 1, -1), 1);
    return e;
  }
  AircraftEntity* Plane(EntityType* type, float z) {
    auto* a = Add<AircraftEntity>(type, z);
    // One engine at 2000 rpm is what makes the aircraft count as running. Cases silence it by
    // setting that engine's damage to 100.
    a->engineCount = 1;
    a->engines[0].rpm = 2000;
    return a;
  }
  // One tick of the ambient sound at `ms`, with the quarter-second flag.
  void Tick(int64_t ms, bool quarter = false) {
    SetClock(ms);
    IntervalTickFlags[kTickQuarterSecond] = quarter ? 1 : 0;
    AmbientSoundTick();
    // The flag is lowered again by hand, so a later call in the same case does not see an old
    // quarter-second tick.
    IntervalTickFlags[kTickQuarterSecond] = 0;
  }
  // A scan happened when it started the loop that StopAll took away.
  bool Scanned(int64_t ms, bool quarter = false) {
    // Without this stop, a loop from an earlier scan would be counted as a new one. The answer
    // also depends on a running aircraft in range: with none, a scan that did happen would read as
    // false.
    StopAllEffects();
    Tick(ms, quarter);
    return LiveSlots(ENGINE_LOOP) > 0;
  }
};

}  // namespace

// The times separate the two modes. In start-up mode 5100 is 100 ms after the last scan and too
// early, while 5260 is 260 ms after it and scans. Once a flagged tick has ended that mode, 340 ms
// without a flag at 5600 no longer suffice.
TEST_F(AmbientTest, TheScanRunsEvery250msUntilTheFirstQuarterTickThenOnTicksOrRequests) {
  Plane(&P51, 100);
  EXPECT_TRUE(Scanned(5000));
  EXPECT_FALSE(Scanned(5100));
  EXPECT_TRUE(Scanned(5260));
  EXPECT_FALSE(Scanned(5300, true));  // the start-up mode ends here; 40 ms since the last scan
  EXPECT_EQ(AmbientScan.startupScan, 0);
  EXPECT_FALSE(Scanned(5600));  // no longer by time
  EXPECT_TRUE(Scanned(5700, true));
  // A request serves one scan: 5710 scans without a flag just 10 ms after the last, and 5720 does
  // not.
  RequestSoundRescan();
  EXPECT_TRUE(Scanned(5710));
  EXPECT_FALSE(Scanned(5720));
  TimeFactor = 0.0f;  // a paused clock: no scan
  EXPECT_FALSE(Scanned(5950, true));
}

// Places one entity for each reason to be heard or silent, then widens the conditions step by
// step: first normal play, then a cinema, then a view subject out of range.
TEST_F(AmbientTest, EngineLoopsStartForWhatRunsInRangeByTheSettings) {
  AircraftEntity* near = Plane(&P51, 100);
  AircraftEntity* far = Plane(&P51, 1200);  // beyond the scan's range of 1000, within its sample's 1500
  AircraftEntity* wreck = Plane(&BF109, 200);
  wreck->engines[0].damage = 100;
  wreck->totalDamage = 40;  // no engine, not damaged enough: silent
  auto* truck = Add<VehicleEntity>(&Truck, 50);
  auto* rocket = Add<SimEntity>(&Rocket, 60);
  auto* group = Add<GroupEntity>(&Division, 5000);
  // The members are created but not registered, so a loop on one of them proves that the scan
  // reached it through its group.
  SimEntity* members[2] = {NewEntity<VehicleEntity>(), NewEntity<VehicleEntity>()};
  members[0]->type = &Truck;
  members[1]->type = &Soldier;
  members[0]->position[2] = members[1]->position[2] = 80;
  group->members = members;
  group->memberCount = 2;
  group->position[2] = 80;
  // Two starts of a row within 15 ms are one: each scan adds one loop.
  auto scans = [&](int64_t from, int n) {
    // Ticks are 250 ms apart and carry the quarter flag, so each one scans. As a scan adds one
    // loop of a row, n must be at least the number of new loops expected; six leave room for the
    // aircraft and the group's truck.
    for (int i = 0; i < n; ++i) Tick(from + 250 * i, true);
  };
  scans(1000, 6);
  // SlotOf returns the first slot of an effect, which is not enough with several engine loops
  // alive, so this matches effect and entity together.
  auto looping = [](int32_t id, SimEntity* e) {
    for (int i = 0; i < SoundVoiceSlotCount; ++i)
      if (SoundVoiceSlots[i].active && SoundVoiceSlots[i].effectId == id && SoundVoiceSlots[i].entity == e) return true;
    return false;
  };
  EXPECT_TRUE(looping(ENGINE_LOOP, near));
  EXPECT_FALSE(looping(ENGINE_LOOP, far));
  EXPECT_FALSE(looping(ENGINE_LOOP, wreck));
  EXPECT_FALSE(looping(ENGINE_LOOP, truck));  // ground units only in a cinema
  EXPECT_TRUE(looping(ENGINE_WEAPON, rocket));
  EXPECT_TRUE(looping(ENGINE_LOOP, members[0]));
  EXPECT_FALSE(looping(ENGINE_LOOP, members[1]));
  gCinema = 1;
  // At 40 the aircraft with the dead engine was silent; 55 is damage enough for it to be heard.
  wreck->totalDamage = 55;
  scans(3000, 4);
  EXPECT_TRUE(looping(ENGINE_LOOP, truck));
  EXPECT_TRUE(looping(ENGINE_LOOP, wreck));
  // The four are the near aircraft, the group's truck, the single truck and the wreck.
  EXPECT_EQ(LiveSlots(ENGINE_LOOP), 4);  // each once
  // The view subject, out of the scan's range, gets its own loop.
  gSubject = far;
  scans(5000, 2);
  EXPECT_TRUE(looping(ENGINE_LOOP, far));
  // The members array is a local of this case, while the group stays registered until TearDown.
  // The pointer is cleared so that nothing follows it after the array is gone.
  group->members = nullptr;
  group->memberCount = 0;
  StopAllEffects();
}

// Fire and road rumble belong to the view subject and do not depend on the engine sound setting.
// The ticks carry no quarter flag and rely on start-up mode, so they are spaced 300 ms apart.
TEST_F(AmbientTest, WithoutEngineSoundTheSubjectStillBurnsAndRumbles) {
  AircraftEntity* subject = Plane(&P51, 100);
  gSubject = subject;
  Settings.EngineSound = 0;
  subject->stateWord = 1;
  gRolling = 1;
  Tick(1000);
  EXPECT_EQ(LiveSlots(ENGINE_LOOP), 0);
  EXPECT_EQ(LiveSlots(FIRE), 1);
  EXPECT_EQ(LiveSlots(ROAD_RUMBLE), 1);
  gRolling = 0;
  Tick(1300);
  EXPECT_EQ(LiveSlots(ROAD_RUMBLE), 0);
  // With a single engine sound only the subject's loop exists.
  Settings.EngineSound = 1;
  Settings.SingleEngineSound = 1;
  // This aircraft is nearer than the subject, 50 against 100, yet gets no loop, which shows that
  // the choice goes by subject and not by distance.
  Plane(&P51, 50);
  Tick(1600);
  EXPECT_EQ(LiveSlots(ENGINE_LOOP), 1);
  EXPECT_EQ(SlotOf(ENGINE_LOOP)->entity, subject);
  // The fire stops with the state word.
  subject->stateWord = 0;
  // SoundTick runs no scan, so the fire must notice the cleared state word in its own update.
  SoundTick();
  EXPECT_EQ(LiveSlots(FIRE), 0);
}

// The time is distance over speed: 150 / 100 gives 1.5 s, below 1.7, and a fly-by plays; 180 / 100
// gives 1.8 s and none does.
TEST_F(AmbientTest, AFlyByPlaysWhenTheSubjectIsCloserThanItsFamilysSeconds) {
  AircraftEntity* subject = Plane(&P51, 150);
  subject->speed = 100;  // 1.5 s away; the P51's threshold is 1.7 s
  gSubject = subject;
  TheListener.viewMode = 8;
  Tick(0, true);  // leaves the start-up mode
  Tick(100);
  ASSERT_NE(SlotOf(ENGINE_FLYBY), nullptr);
  EXPECT_EQ(SlotOf(ENGINE_FLYBY)->tag, 3);
  EXPECT_STREQ(SoundEffectTable[ENGINE_FLYBY].outsideSample, "P51EFB.wav");
  StopAllEffects();
  subject->position[2] = 180;  // 1.8 s
  Tick(5000);
  EXPECT_EQ(SlotOf(ENGINE_FLYBY), nullptr);
  struct Case {
    EntityType type;
    float seconds;
  };
  for (Case c : {Case{MakeType(0x1007, "AR234"), 1.8f}, Case{MakeType(0x100E, "C47"), 2.1f},
                 Case{MakeType(0x100B, "B26"), 2.02f}, Case{MakeType(0x1009, "JU88"), 2.0f},
                 Case{MakeType(0x1005, "FW190"), 1.4f}, Case{MakeType(0x1008, "HE111"), 1.1f},
                 Case{MakeType(0x1004, "ME262"), 2.2f}, Case{MakeType(0x1001, "P38"), 2.3f},
                 Case{MakeType(0x1002, "P47"), 1.5f}, Case{MakeType(0x3001, "TRUCK"), 1.5f},
                 Case{MakeType(0x100C, "SPITFIRE"), 2.1f}, Case{MakeType(0x100F, "V1"), 1.8f}}) {
    // A bare entity with just a type is enough here, because the family index comes from the type
    // and the threshold from that index. The truck's row shows that a ground type gets a value
    // too.
    SimEntity e;
    e.type = &c.type;
    EXPECT_FLOAT_EQ(FlybyThreshold(EngineFamilyIndex(&e)), c.seconds) << c.type.name;
  }
}

// Needs no open audio, since the name is looked up from two numbers. The rows show where columns
// share a recording, such as 6 and 7 of family 4, where a family has none, as 13 in column 8, and
// that family 14, past the last one, gives null.
TEST(EngineSamples, NamesFollowFamilySituationAndViewWithTheirExceptions) {
  struct Case {
    int family, column;
    const char* name;
  };
  const Case cases[] = {
      {4, 0, "BF109IIF.wav"},  {4, 1, "BF109EIF.wav"},  {4, 3, "BF109ELD.wav"}, {4, 6, "BF109EFB.wav"},
      {4, 7, "BF109EFB.wav"},  {4, 8, "BF109ISU.wav"},  {4, 11, "BF109ETX.wav"}, {4, 13, "BF109ESD.wav"},
      {1, 4, "B17ILD.wav"},    {1, 5, "B17EHD.wav"},    {2, 12, "B24ESD.wav"},  {2, 13, "B24ESD.wav"},
      {3, 12, "B26ESD.wav"},   {12, 1, "SPITEIF.wav"},  {0, 9, "AR234ESU.wav"}, {13, 6, "V1EFB.wav"},
      {13, 8, nullptr},        {13, 13, nullptr},       {14, 0, nullptr},
  };
  for (const Case& c : cases) {
    const char* name = AircraftEngineSample(c.family, c.column);
    if (c.name) EXPECT_STREQ(name, c.name) << c.family << " " << c.column;
    else EXPECT_EQ(name, nullptr) << c.family << " " << c.column;
  }
}

// Asks for the choice alone and plays nothing, so names absent from this bank, such as
// BF109IHD.wav, can be tested. Damage moves the same aircraft from EIF at 0 to ELD at 60 and EHD
// at 75.
TEST_F(AmbientTest, SamplesFollowDamageViewAndKindOfEntity) {
  AircraftEntity* a = Plane(&BF109, 0);
  EXPECT_STREQ(SelectEngineSample(a, 1).sample, "BF109EIF.wav");
  a->totalDamage = 60;
  EXPECT_STREQ(SelectEngineSample(a, 1).sample, "BF109ELD.wav");
  a->totalDamage = 75;
  EXPECT_STREQ(SelectEngineSample(a, 1).sample, "BF109EHD.wav");
  EXPECT_FLOAT_EQ(SelectEngineSample(a, 1).range, 1500);
  PlayerEntity = a;
  EXPECT_STREQ(SelectEngineSample(a, 2).sample, "BF109IHD.wav");  // the cockpit recording
  // Falling: "BIGWIND.wav" with 30 % at speed, re-rolled after its hold.
  a->engines[0].damage = 100;
  a->speed = 50;
  int big = 0;
  for (int i = 0; i < 400; ++i) {
    // Steps of 10 s outlast the hold, so each call rolls anew. Over 400 rolls at 0.30 the standard
    // deviation is about 0.023, so the tolerance of 0.07 is roughly three of them.
    SetClock(10000 * (i + 1));
    big += std::string(SelectEngineSample(a, 1).sample) == "BIGWIND.wav";
  }
  EXPECT_NEAR(big / 400.0, 0.30, 0.07);
  auto* rocket = Add<SimEntity>(&Rocket, 0);
  EXPECT_STREQ(SelectEngineSample(rocket, 1).sample, "FALWIND.wav");
  // The same rocket changes from falling wind to its flight sound by this answer alone. It is
  // still 1 for the bomb below, which keeps its own falling sound.
  gBurning = 1;
  EXPECT_STREQ(SelectEngineSample(rocket, 1).sample, "RcktFly.wav");
  EXPECT_STREQ(SelectEngineSample(Add<SimEntity>(&Bomb, 0), 1).sample, "BombFall.wav");
  EXPECT_FLOAT_EQ(SelectEngineSample(rocket, 1).range, 200);
  SimEntity chute;
  chute.type = &Chute;
  // These comparisons respect case: the parachute's name is spelled BigWind.wav, the falling
  // aircraft's BIGWIND.wav.
  EXPECT_STREQ(SelectEngineSample(&chute, 1).sample, "BigWind.wav");
  EXPECT_FLOAT_EQ(SelectEngineSample(&chute, 1).range, 75);
  // A structure outside a town: the farmyard with 60 %, else distant war.
  std::map<std::string, int> heard;
  for (int i = 0; i < 300; ++i) {
    auto* s = Add<StructureEntity>(&Church, 0);
    std::snprintf(s->cityName, sizeof s->cityName, "No City %d", i);  // a new name: a new roll
    ++heard[SelectEngineSample(s, 1).sample];
  }
  EXPECT_NEAR(heard["FarmYard.wav"] / 300.0, 0.6, 0.08);
  // The sum proves that no third sample was ever chosen. A name never heard reads as 0, because
  // the map creates it on access.
  EXPECT_EQ(heard["FarmYard.wav"] + heard["WarDst1.wav"], 300);
  // A truck by its radio class: no class is "other", distant war.
  auto* truck = Add<VehicleEntity>(&Truck, 0);
  const std::string t = SelectEngineSample(truck, 1).sample;
  EXPECT_TRUE(t == "WARDST1.wav" || t == "WARDST2.wav") << t;
  // Until here the hook was unset, which is the "no class" case. From now on the truck has a
  // class, and its speed picks the sample: 5 gives TRUKLIT1 and 0 gives TRUKHVY1.
  AmbientWorld.radioEntityCategory = [](SimEntity*) { return 21; };
  truck->speed = 5;
  IntervalTickFlags[kTickTwoSeconds] = 1;
  EXPECT_STREQ(SelectEngineSample(truck, 1).sample, "TRUKLIT1.wav");
  truck->speed = 0;
  EXPECT_STREQ(SelectEngineSample(truck, 1).sample, "TRUKHVY1.wav");
  IntervalTickFlags[kTickTwoSeconds] = 0;
}

// Starts the loop directly, so whatever happens to it afterwards comes from its own update in
// SoundTick and not from a scan.
TEST_F(AmbientTest, AnEngineLoopChangesSampleWithDamageAndStopsOutOfRange) {
  AircraftEntity* a = Plane(&BF109, 100);
  ASSERT_EQ(PlayEffect(ENGINE_LOOP, a, 1, 0.0f), 1);
  ASSERT_NE(SlotOf(ENGINE_LOOP), nullptr);
  const int32_t tag = SlotOf(ENGINE_LOOP)->tag;
  SoundTick();
  // With nothing changed the tag stays the same, so the update does not restart the loop on each
  // tick.
  EXPECT_EQ(SlotOf(ENGINE_LOOP)->tag, tag);
  a->totalDamage = 80;
  SetClock(100);
  SoundTick();
  ASSERT_NE(SlotOf(ENGINE_LOOP), nullptr);
  EXPECT_NE(SlotOf(ENGINE_LOOP)->tag, tag);
  // The chosen name is written into the effect's table row, which is why the row can be read to
  // learn what the loop plays.
  EXPECT_STREQ(SoundEffectTable[ENGINE_LOOP].outsideSample, "BF109EHD.wav");
  // Nose down, a locally flown aircraft's engine is quieter.
  static float aoa = 5;
  AmbientWorld.hasFlightState = [](SimEntity*) { return 1; };
  AmbientWorld.angleOfAttack = [](SimEntity*) { return aoa; };
  SoundTick();
  // The factor of 0.6 holds on the 0 to 127 scale, so the mixer's volume is converted back before
  // the two are compared.
  const int32_t loud = MIXVolToMIDIVol(VoiceOf(ENGINE_LOOP).volume);
  aoa = -15;
  SoundTick();
  EXPECT_NEAR(MIXVolToMIDIVol(VoiceOf(ENGINE_LOOP).volume), loud * 0.6, 1.5);
  // 1600 lies beyond the engine sample's range of 1500, so the loop gives up its slot instead of
  // playing on unheard.
  a->position[2] = 1600;
  SoundTick();
  EXPECT_EQ(SlotOf(ENGINE_LOOP), nullptr);
}

// Volume is the flap share times the speed share. Flaps at 40 and speed 200 give 0.4 of 127; at
// 110 the speed share is (110 - 20) / (200 - 20) = 0.5, which leaves 0.2. With the flaps at 0 the
// loop ends and frees its slot.
TEST_F(AmbientTest, FlapWindFollowsFlapsAndSpeed) {
  AircraftEntity* a = Plane(&P51, 0);
  a->flapSetting = 40;
  a->speed = 200;
  ASSERT_EQ(PlayEffect(FLAP_WIND, a, 1, 0.0f), 1);
  SoundTick();
  EXPECT_NEAR(MIXVolToMIDIVol(VoiceOf(FLAP_WIND).volume), 127 * 0.4, 1.5);
  a->speed = 110;  // half the way from 20 to 200
  SoundTick();
  EXPECT_NEAR(MIXVolToMIDIVol(VoiceOf(FLAP_WIND).volume), 127 * 0.2, 1.5);
  a->flapSetting = 0;
  SoundTick();
  EXPECT_EQ(SlotOf(FLAP_WIND), nullptr);
}

TEST_F(AmbientTest, DamageEventsSoundByKindAmountAndSpeed) {
  auto hit = [](int32_t kind, float amount) {
    // One static buffer serves all calls, so a returned payload is valid until the next hit. The
    // 0.5 in the record is the bearing that the started slot must carry.
    static uint8_t payload[36];
    HitRecordToPayload(HitRecord{1, 2, 0, kind, amount, {0, 0, 0}, 0.5f}, payload);
    return payload;
  };
  auto busy = [] {
    int n = 0;
    for (int i = 0; i < SoundVoiceSlotCount; ++i) n += SoundVoiceSlots[i].active != 0;
    return n;
  };
  auto* truck = Add<VehicleEntity>(&Truck, 0);
  int64_t t = 0;
  // A vehicle hit for less than 2 makes no sound, whatever the kind.
  for (int kind : {0, 2, 8}) {
    SetClock(t += 1000);
    PlayDamageEventSounds(truck, hit(kind, 1.5f), 0);
    EXPECT_EQ(busy(), 0) << kind;
  }
  AircraftEntity* a = Plane(&P51, 0);
  struct Case {
    int32_t kind;
    float amount, speed;
    int32_t effect;  // 0: nothing
  };
  // Kind 4 goes by speed: nothing at 15, a scrape at 30, a crash at 120. Kind 8 goes by amount:
  // nothing at 30, the medium explosion at 75, the large one at 95.
  for (Case c : {Case{4, 5, 15, 0}, Case{4, 5, 30, BELLY_SCRAPE}, Case{4, 5, 120, CRASH_1}, Case{8, 95, 0, EXPLOSION_LG},
                 Case{8, 75, 0, EXPLOSION_MED}, Case{8, 30, 0, 0}, Case{3, 60, 0, MIDAIR_CRASH}}) {
    StopAllEffects();
    // Each event comes a second after the last, so retrigger limits from the previous row cannot
    // hide a sound.
    SetClock(t += 1000);
    a->speed = c.speed;
    PlayDamageEventSounds(a, hit(c.kind, c.amount), 0);
    if (c.effect) {
      ASSERT_NE(SlotOf(c.effect), nullptr) << c.kind << " " << c.amount << " " << c.speed;
      EXPECT_FLOAT_EQ(SlotOf(c.effect)->bearingOffset, 0.5f);
    } else {
      EXPECT_EQ(busy(), 0) << c.kind << " " << c.amount << " " << c.speed;
    }
  }
  // A crash above 100 also gets the explosion of its amount.
  StopAllEffects();
  SetClock(t += 1000);
  a->speed = 120;
  PlayDamageEventSounds(a, hit(4, 60), 0);
  EXPECT_NE(SlotOf(EXPLOSION_MED), nullptr);
}

// The first side alone gives a quarter turn one way, the second alone the other way, and both
// together cancel to 0. With neither broken nothing plays. KEYPRESS is used because its sample is
// in the test bank.
TEST_F(AmbientTest, StressSoundsComeFromTheBrokenSide) {
  SimEntity e;
  struct Case {
    int first, second;
    float offset;
  };
  int64_t t = 0;
  for (Case c : {Case{1, 0, 1.5707963f}, Case{0, 1, -1.5707963f}, Case{1, 1, 0.0f}}) {
    StopAllEffects();
    SetClock(t += 1000);
    PlayStressEffect(KEYPRESS, &e, c.first, c.second);
    ASSERT_NE(SlotOf(KEYPRESS), nullptr);
    EXPECT_NEAR(SlotOf(KEYPRESS)->bearingOffset, c.offset, 1e-5f);
  }
  StopAllEffects();
  PlayStressEffect(KEYPRESS, &e, 0, 0);
  EXPECT_EQ(SlotOf(KEYPRESS), nullptr);
}

TEST_F(AmbientTest, HitsOfManyRoundsPlayTheirVariantsByWeight) {
  std::map<int32_t, int> tags;
  const int calls = 2000;
  for (int i = 0; i < calls; ++i) {
    SetClock(1000 * (i + 1));
    StopAllEffects();
    PlayEffectAt(HIT_MULTIPLE, nullptr, 0, 0.0f);
    // The slot keeps the group's id as its effect and the variant played as its tag. Shares are
    // divided by all calls, so calls that stayed silent would pull them below the expected values.
    if (SoundVoiceSlot* s = SlotOf(HIT_MULTIPLE)) ++tags[s->tag];
  }
  EXPECT_NEAR(tags[HIT_MULTIPLE1] / static_cast<double>(calls), 0.50, 0.04);
  EXPECT_NEAR(tags[HIT_MULTIPLE2] / static_cast<double>(calls), 0.25, 0.04);
  EXPECT_NEAR(tags[HIT_MULTIPLE3] / static_cast<double>(calls), 0.25, 0.04);
}

TEST_F(AmbientTest, WithASingleEngineSoundTheLoopFollowsTheViewSubject) {
  Settings.SingleEngineSound = 1;
  AircraftEntity* first = Plane(&P51, 100);
  AircraftEntity* second = Plane(&BF109, 200);
  gSubject = first;
  Tick(1000);
  ASSERT_EQ(LiveSlots(ENGINE_LOOP), 1);
  EXPECT_EQ(SlotOf(ENGINE_LOOP)->entity, first);
  // Only the subject changes and no scan follows, so the running loop itself must pass to the
  // second aircraft, with that one's sample. The soundsAttached counts must move along, leaving 0
  // on the first.
  gSubject = second;
  SetClock(1100);
  SoundTick();
  ASSERT_EQ(LiveSlots(ENGINE_LOOP), 1);
  EXPECT_EQ(SlotOf(ENGINE_LOOP)->entity, second);
  EXPECT_STREQ(SoundEffectTable[ENGINE_LOOP].outsideSample, "BF109EIF.wav");
  EXPECT_EQ(first->soundsAttached, 0);
  EXPECT_EQ(second->soundsAttached, 1);
}

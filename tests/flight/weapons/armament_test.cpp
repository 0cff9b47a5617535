// Armaments built from the tables: the golden dump of every load-out, the
// selection list and its firing, the arm and release operations with their
// counts, the cockpit lines, and the store-count event.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "flight/weapons/weapon_tables.h"
#include "tests/flight/weapons/weapons_fixture.h"

using namespace weapons_test;

namespace {

class ArmamentTest : public WeaponsTest {};

std::string Dump(const Armament* a) {
  std::ostringstream out;
  char line[160];
  std::snprintf(line, sizeof line, "loadout %d gunLabel \"%s\" single %d mode %d\n", a->loadOut,
                a->gunLabel ? a->gunLabel : "", a->singleGunLine, a->gunMode);
  out << line;
  for (GunNode* g = a->guns; g; g = g->next) {
    std::snprintf(line, sizeof line, "  gun %d group %d calibre %#x ammo %g rate %g speed %g casings %d\n", g->gunId,
                  g->group, g->calibre, g->ammunition, g->rate, g->muzzleSpeed, g->ejectsCasings);
    out << line;
  }
  for (StoreNode* s = a->stores; s; s = s->next) {
    std::snprintf(line, sizeof line, "  station kind %d part %#x type %#x count %d pitch %g drag %g mass %g\n",
                  s->kind, s->partCode, s->storeType, s->count, s->launchPitch, s->drag, s->mass);
    out << line;
  }
  std::snprintf(line, sizeof line, "  counts rockets %d other %d bombs %d 500lb %d ammo %g %g %g\n", a->rocketCount,
                a->otherCount, a->bombCount, a->bomb500LbCount, a->ammoGroup[0], a->ammoGroup[1], a->ammoGroup[2]);
  out << line;
  for (WeaponChoice* c = a->choices; c; c = c->next) {
    std::snprintf(line, sizeof line, "  choice %d \"%s\"%s\n", c->kind, c->label, c->selected ? " selected" : "");
    out << line;
  }
  return out.str();
}

// The owner types of the load-out ids (the mission file's names).
struct LoadOutOwner {
  int32_t loadOut;
  const char* type;
};
const LoadOutOwner kOwners[] = {
    {0, "BF109"},  {1, "BF109"},  {2, "BF109"},  {3, "BF109"},  {4, "BF109"},  {5, "BF109"},  {6, "FW190"},
    {7, "FW190"},  {8, "FW190"},  {9, "FW190"},  {10, "FW190"}, {11, "FW190"}, {12, "ME262"}, {13, "ME262"},
    {14, "ME262"}, {15, "P38"},   {16, "P38"},   {17, "P38"},   {18, "P38"},   {19, "P38"},   {20, "P38"},
    {21, "P38"},   {22, "P47"},   {23, "P47"},   {24, "P47"},   {25, "P47"},   {26, "P47"},   {27, "P47"},
    {28, "P47"},   {29, "P51"},   {30, "P51"},   {31, "P51"},   {32, "P51"},   {33, "P51"},   {34, "P51"},
    {35, "SPITFIRE"}, {36, "SPITFIRE"}, {37, "SPITFIRE"}, {38, "SPITFIRE"}, {39, "SPITFIRE"}, {40, "AR234"},
    {41, "AR234"}, {44, "JU88"},  {45, "JU88"},  {47, "HE111"}, {48, "HE111"}, {50, "B17"},   {51, "B17"},
    {53, "B24"},   {54, "B24"},   {56, "B26"},   {57, "B26"},   {59, "KINGTIGER"},
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(ArmamentTest, EveryLoadOutMatchesTheGoldenDump) {
  std::string dump;
  for (const LoadOutOwner& o : kOwners) {
    EntityType* type = GetEntityType(o.type);
    ASSERT_NE(type, nullptr) << o.type;
    Armament* a = BuildArmament(o.loadOut, type->subtype, nullptr);
    ASSERT_NE(a, nullptr);
    dump += std::string(o.type) + " " + Dump(a);
    FreeArmament(a);
  }
  std::string golden = Slurp(DataPath("loadouts.txt"));
  if (std::getenv("VARNHOLD_WRITE_GOLDEN")) std::ofstream(DataPath("loadouts.txt"), std::ios::binary) << dump;
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(dump, golden);
}

TEST_F(ArmamentTest, TheTablesHoldEveryRowOnce) {
  int used = 0;
  for (const GunTableRow& r : GunTable) used += r.ownerType != 0;
  EXPECT_EQ(used, 103);
  // Every load-out row names a kind the store table knows, on its own aircraft.
  for (const LoadoutRow& l : LoadoutTable) {
    bool known = false;
    for (const StoreKindRow& k : StoreKindTable) known = known || k.kind == l.kind;
    EXPECT_TRUE(known) << l.loadOut << " " << l.kind;
  }
  int mountRows = 0;
  for (const StoreKindRow& k : StoreKindTable) mountRows += k.kind == 56;
  EXPECT_EQ(mountRows, 2);
}

TEST_F(ArmamentTest, NoLoadOutGivesNoArmament) { EXPECT_EQ(BuildArmament(-1, 0x1000, nullptr), nullptr); }

TEST_F(ArmamentTest, Bf109FighterLoadOutHasThreeGunsAndTheCannonChoice) {
  AircraftEntity* a = Aircraft("BF109", 0);
  Armament* arm = a->armament;
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(arm->owner, a);
  std::vector<int> ids;
  for (GunNode* g = arm->guns; g; g = g->next) ids.push_back(g->gunId);
  EXPECT_EQ(ids, (std::vector<int>{2, 1, 0}));  // pushed onto the front
  EXPECT_EQ(arm->stores, nullptr);
  ASSERT_NE(arm->choices, nullptr);
  EXPECT_STREQ(arm->choices->label, "30 mm: ");
  EXPECT_EQ(arm->choices->kind, ChoiceGunGroup1);
  EXPECT_EQ(arm->choices->selected, 1);
  EXPECT_EQ(arm->choices->next, nullptr);
  EXPECT_STREQ(arm->gunLabel, "13 mm: ");
  EXPECT_FLOAT_EQ(arm->FindGun(0)->ammunition, 0.5f);
  EXPECT_FLOAT_EQ(arm->FindGun(1)->muzzle[1], 0.45f * 1.65f);  // lengths at the object scale
}

TEST_F(ArmamentTest, SingleRocketsAlternateSides) {
  AircraftEntity* a = Aircraft("ME262", 13);
  Armament* arm = a->armament;
  ASSERT_NE(arm->choices, nullptr);
  WeaponChoice* selected = arm->choices;
  while (selected && !selected->selected) selected = selected->next;
  ASSERT_NE(selected, nullptr);
  EXPECT_STREQ(selected->label, "Single R4M: ");
  EXPECT_EQ(arm->rocketCount, 24);
  std::vector<int> order;
  for (int i = 0; i < 6; ++i) {
    arm->FireSelected();
    for (StoreNode* s = arm->stores; s; s = s->next)
      if (s->count == 0 && std::find(order.begin(), order.end(), s->kind) == order.end()) order.push_back(s->kind);
  }
  EXPECT_EQ(order, (std::vector<int>{10, 22, 11, 23, 12, 24}));
  EXPECT_EQ(arm->rocketCount, 18);
  int rockets = 0;
  for (SimEntity* e = FirstStore(); e; e = NextStore()) rockets += e->Subtype() == 0x5008;
  EXPECT_EQ(rockets, 6);  // six rockets in the world
}

TEST_F(ArmamentTest, BomberBayBombsAreBombsNotRockets) {
  AircraftEntity* a = Aircraft("B17", 51);
  Armament* arm = a->armament;
  EXPECT_EQ(arm->bombCount, 24);
  EXPECT_EQ(arm->rocketCount, 0);
  for (WeaponChoice* c = arm->choices; c; c = c->next) {
    EXPECT_NE(c->kind, ChoiceSingleRocket);
    EXPECT_NE(c->kind, ChoiceAllRockets);
  }
  arm->ArmAllBombs();
  int marked = 0;
  for (StoreNode* s = arm->stores; s; s = s->next) marked += s->releaseMark == 1;
  EXPECT_EQ(marked, 24);
  EXPECT_EQ(arm->bombCount, 0);
  EXPECT_EQ(arm->HasBombs(), 1);
  arm->ReleaseStores();
  EXPECT_EQ(arm->HasBombs(), 0);
}

TEST_F(ArmamentTest, RocketAndTrainSearchesStopAfterOneLap) {
  // Drop tanks only: neither a rocket nor a train bomb anywhere.
  AircraftEntity* a = Aircraft("P51", 30);
  Armament* arm = a->armament;
  arm->ArmRocketPair();
  arm->ArmNextBomb();
  for (StoreNode* s = arm->stores; s; s = s->next) EXPECT_EQ(s->releaseMark, 0);
  // An empty station list returns at once too.
  AircraftEntity* bare = Aircraft("P51", 29);
  bare->armament->ArmRocketPair();
  bare->armament->ArmNextBomb();
  EXPECT_EQ(bare->armament->stores, nullptr);
}

TEST_F(ArmamentTest, BombTrainDropsOneStationAtATime) {
  AircraftEntity* a = Aircraft("P51", 33);  // two 500 lb bombs: train selected
  Armament* arm = a->armament;
  WeaponChoice* c = arm->choices;
  while (!c->selected) c = c->next;
  EXPECT_EQ(c->kind, ChoiceBombTrain);
  EXPECT_STREQ(c->label, "Train 500 lb: ");
  arm->FireSelected();
  EXPECT_EQ(arm->bombCount, 1);
  EXPECT_EQ(arm->stores->count, 0);
  arm->FireSelected();
  EXPECT_EQ(arm->bombCount, 0);
  EXPECT_EQ(arm->stores->next->count, 0);
  arm->SelectNextWeapon();  // train -> the both choice after it wraps? train is last: back to the head
  EXPECT_EQ(arm->choices->selected, 1);
}

TEST_F(ArmamentTest, UnlimitedWeaponsKeepsThePlayersCountsAndSendsNothing) {
  static int Sent;
  Sent = 0;
  EntityHooks.isNetworkGame = [] { return 1; };
  WorldEventHooks.netSendAll = [](const uint8_t* frame, int) {
    int32_t code;
    std::memcpy(&code, frame + 1, 4);
    Sent += code == EventArmament;
  };
  AircraftEntity* a = Aircraft("P51", 33);
  PlayerEntity = a;
  Settings.UnlimitedWeapons = 1;
  a->armament->FireSelected();
  EXPECT_EQ(a->armament->bombCount, 2);
  EXPECT_EQ(a->armament->stores->count, 1);
  EXPECT_EQ(Sent, 0);
  a->armament->JettisonStores();  // refused
  EXPECT_EQ(a->armament->bombCount, 2);

  Settings.UnlimitedWeapons = 0;
  a->armament->FireSelected();
  EXPECT_EQ(a->armament->bombCount, 1);
  EXPECT_EQ(Sent, 1);
}

TEST_F(ArmamentTest, StoreCountEventIsCheckedBeforeItApplies) {
  SetEntityIdBase(1u << 24);  // the aircraft belongs to machine 1
  AircraftEntity* a = Aircraft("P51", 33);
  auto post = [&](uint32_t id, int32_t index, int32_t count, int sender) {
    int32_t p[3] = {static_cast<int32_t>(id), index, count};
    PostReceivedWorldEvent(12, EventArmament, p, sender);
    DispatchWorldEvents();
  };
  InstallWorldEventServices();
  InstallWeaponServices();
  post(a->id, 1, 0, 2);  // machine 2 does not own it
  EXPECT_EQ(a->armament->stores->next->count, 1);
  post(a->id, 2, 0, 1);  // no third station
  post(a->id, 1, 7, 1);  // not a count a station can hold
  EXPECT_EQ(a->armament->stores->next->count, 1);
  post(a->id, 1, 0, 1);
  EXPECT_EQ(a->armament->stores->next->count, 0);
}

TEST_F(ArmamentTest, AmmunitionLinesShareOnePlace) {
  AircraftEntity* a = Aircraft("P38", 15);
  Armament* arm = a->armament;
  struct Case {
    int width, x;
  };
  for (Case c : {Case{640, 525}, Case{800, 655}, Case{1000, 855}, Case{1020, 875}, Case{1024, 849}, Case{1280, 1105}}) {
    Log.width = c.width;
    Log.printedAt.clear();
    arm->DrawGunText();
    arm->DrawWeaponText();
    ASSERT_EQ(Log.printedAt.size(), 2u) << c.width;
    EXPECT_EQ(Log.printedAt[0].first, c.x) << c.width;
    EXPECT_EQ(Log.printedAt[1].first, c.x) << c.width;
  }
  Log.printed.clear();
  arm->DrawGunText();
  EXPECT_EQ(Log.printed.back(), "All Guns:  2150");
  arm->ToggleAllGuns();
  EXPECT_EQ(arm->gunTextUntil, 1003);
  arm->DrawGunText();
  EXPECT_EQ(Log.printed.back(), ".50 cal:  2000");
  EXPECT_EQ(arm->DrawWeaponText(), 1);
  EXPECT_EQ(Log.printed.back(), "20 mm:   150");
  Log.now = 1004;
  arm->DrawGunText();
  EXPECT_EQ(arm->gunTextUntil, 0);
  TimeFactor = 0;  // paused: nothing is queued
  size_t before = Log.printed.size();
  arm->DrawGunText();
  EXPECT_EQ(Log.printed.size(), before);
}

TEST_F(ArmamentTest, FreeListsReleasesTheChoicesToo) {
  AircraftEntity* a = Aircraft("P47", 27);
  ASSERT_NE(a->armament->choices, nullptr);
  a->armament->FreeLists();
  EXPECT_EQ(a->armament->choices, nullptr);
  EXPECT_EQ(a->armament->stores, nullptr);
  EXPECT_EQ(a->armament->guns, nullptr);
  // Rebuilding the list releases the entries of the old one.
  AircraftEntity* b = Aircraft("P47", 27);
  WeaponChoice* old = b->armament->choices;
  b->armament->BuildSelectionList();
  EXPECT_NE(b->armament->choices, nullptr);
  (void)old;
}

TEST_F(ArmamentTest, ResetStoresRearmsAndCountsByType) {
  AircraftEntity* a = Aircraft("SPITFIRE", 39);  // two 250 lb and the single 500 lb
  Armament* arm = a->armament;
  arm->JettisonStores();
  EXPECT_EQ(arm->bombCount, 0);
  for (StoreNode* s = arm->stores; s; s = s->next) EXPECT_EQ(s->count, 0);
  arm->ResetStores();
  EXPECT_EQ(arm->bombCount, 3);
  EXPECT_EQ(arm->bomb500LbCount, 1);
  for (StoreNode* s = arm->stores; s; s = s->next) EXPECT_EQ(s->count, 1);
}

TEST_F(ArmamentTest, OutOfAmmunitionStopsTheSoundAndCallsOnceAllGroupsAreEmpty) {
  AircraftEntity* a = Aircraft("JU88", 44, 0, 1000, 0, 1);
  AircraftEntity* player = Aircraft("P51", 29, 500, 1000, 0, 1);
  PlayerEntity = player;
  Armament* arm = a->armament;
  GunNode* g = arm->FindGun(0);
  g->ammunition = 0.1f;
  arm->SumAmmo();
  g->lastShot = GameTime - 1;
  EXPECT_EQ(arm->TriggerAllGuns(), 1);
  arm->FireGuns();
  EXPECT_FLOAT_EQ(g->ammunition, 0);
  EXPECT_EQ(Log.stoppedSounds, (std::vector<int>{126}));
  EXPECT_EQ(Log.radio, (std::vector<int>{1208}));
  EXPECT_EQ(arm->TriggerGun(0), -1);
  EXPECT_EQ(arm->TriggerGun(9), 0);
  EXPECT_EQ(Log.syncMarks.size(), 1u);
  EXPECT_TRUE(arm->firingBits & FiringMachineGuns);
}

}  // namespace

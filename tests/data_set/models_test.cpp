// The generated models, read back through the game's own readers from the
// built game folder: every member of models.sqi loads through LoadShape;
// each aircraft carries the nodes the drawing, damage and ground-contact
// code look up, its wheels touch the ground where they should, and it
// draws triangles through GX on the recording back end; the cockpit has
// its needles, the vehicles their turret chains, the lists their entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/resources/model_part_names.h"
#include "core/resources/resource_manager.h"
#include "core/resources/shape_cache.h"
#include "gx/GXDraw.h"
#include "gx/GXImage.h"
#include "tests/gx/gx_null_context.h"

namespace {

// Mounting is given a DOS-style path, so a made-up drive letter goes in front and every slash
// becomes a backslash. With a game folder of /build/game, the pattern "*.sqi" gives
// C:\build\game\*.sqi.
std::string GameFolderPattern(const char* pattern) {
  std::string s = std::string("C:") + VARNHOLD_GAME_DIR + "/" + pattern;
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// The message handler is a plain function with no object of its own, so the texts it gathers live
// in this function-local static. It is built on first use and lasts for the whole process, which
// is why SetUp has to empty it before each test.
std::vector<std::string>& ShapeMessages() {
  static std::vector<std::string> m;
  return m;
}
// The text is copied into a std::string, so a message stays readable after the caller's buffer has
// gone.
void CollectShapeMessage(const char* text) { ShapeMessages().push_back(text); }

// Every test starts with an empty shape cache, an empty message list and the game folder's
// archives mounted, and leaves none of that to the next test. Shapes therefore come from a fresh
// load in each test, whatever scale an earlier one asked for.
class Models : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMemoryPools();  // 0 when a former test started them already
    ResetShapeCache();
    // Emptied before the handler is installed, so the list holds only what this test's own
    // mounting and loading report.
    ShapeMessages().clear();
    SetShapeMessageHandler(CollectShapeMessage);
    // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so no test
    // goes looking for shapes in archives that were not mounted.
    ASSERT_GT(MountResources(GameFolderPattern("*.sqi").c_str()), 0);
  }
  void TearDown() override {
    ResetShapeCache();
    // The handler is global to the process, so it is taken out again here and does not collect for
    // tests outside this fixture.
    SetShapeMessageHandler(nullptr);
    UnmountAllResources();
  }

  // Every model and list in models.sqi, by the index's (upper-case) name.
  static std::vector<std::string> ModelMembers() {
    std::vector<std::string> names;
    // The same query object is handed back for each further item until null ends the search. It is
    // zeroed once before the loop and must not be reset inside it.
    ResourceQuery q{};
    std::strcpy(q.name, "*");
    for (ResourceItem* item = FindResourceItem(&q); item; item = FindResourceItem(&q)) {
      std::string n = item->name;
      // Members of the model archive only (the other archives have their
      // own tests); the archive file itself is a loose item.
      if (item->offset == 0 || !item->ownerItem || std::strcmp(item->ownerItem->name, "MODELS.SQI")) continue;
      // The length check comes first because size() - 4 would wrap round for a shorter name and
      // make compare throw. "P51_L1.K7D" has ten characters, so its last four are compared from
      // position 6. The three endings exclude one another, so a member is added at most once.
      for (const char* ext : {".K7D", ".K7P", ".LST"})
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ext) == 0) names.push_back(n);
    }
    return names;
  }
};

// Position of a node in model coordinates: its offsets summed up the tree.
struct Vec {
  float x, y, z;
};
// Walks from the node to the root and adds offsets only; no rotation is applied, so the result is
// the position at rest. A node with y offset 1 under a parent with y offset 2 comes out at y = 3.
// A null node gives the origin.
Vec NodePosition(const ModelNode* n) {
  Vec v{0, 0, 0};
  for (; n; n = n->parent) {
    v.x += n->offsetX;
    v.y += n->offsetY;
    v.z += n->offsetZ;
  }
  return v;
}

// Compares the whole id, class bits included, and returns the first node in array order that has
// it. Null means the shape has no such node, and many tests use that as their answer. The shape
// itself must not be null.
const ModelNode* FindPart(const Shape* s, int32_t id) {
  for (int i = 0; i < s->nodeCount; ++i)
    if (s->nodes[i].partId == id) return &s->nodes[i];
  return nullptr;
}

// The lowest vertex of the whole model, in model coordinates.
float LowestPoint(const Shape* s) {
  // The start value lies far above any model, so the first vertex replaces it. A shape without
  // vertices returns 1e9 unchanged.
  float low = 1e9f;
  for (int i = 0; i < s->nodeCount; ++i) {
    // Vertices are stored relative to their node, so the node's summed offset has to be added
    // before heights from different nodes can be compared.
    Vec base = NodePosition(&s->nodes[i]);
    for (const TerrainMesh* m = s->nodes[i].meshes; m; m = m->next)
      for (int k = 0; k < m->vertexCount; ++k) low = std::min(low, base.y + m->vertices[k].y);
  }
  return low;
}

// Splits at any run of white space, and empty text gives an empty list. The name tables below are
// adjacent string literals joined by the compiler, so each piece needs a space at its break or two
// names would run together into one unknown name.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The nodes the drawing callbacks, the damage model, the ground contact and
// the gun and store code look up, per type.
const char* kEveryAircraft =
    "WingLft_Grp WingRgt_Grp WingTipLft_Grp WingTipRgt_Grp AileronLft AileronRgt "
    "FlapLft_Grp FlapRgt_Grp GearMainLft_Grp GearMainRgt_Grp GearMainStrutLft_Grp GearMainStrutRgt_Grp "
    "GearMainShockLft_Grp GearMainShockRgt_Grp GearMainWheelLft GearMainWheelRgt GearMainTirePntLft "
    "GearMainTirePntRgt GearMainDoorLft01 GearMainDoorRgt01 GearMainBayLft GearMainBayRgt GearMainBayLftCls "
    "GearMainBayRgtCls FuseCtr_Grp FuseFntTop Cockpit Pilot_Grp PilotHead Canopy_Grp CanopyFrameMov "
    "CanopyFrameMovRfl CanopyFrameFntRfl Crack_Front_Grp Crack_L_Grp Crack_R_Grp Blood_L_Grp Blood_R_Grp "
    "Oil_Grp Target FuseCtrFlmAft FuseAftFlmFnt WingRootLftFlmAft WingRootRgtFlmAft WingTipLftFlm "
    "WingTipRgtFlm WingLightLft WingLightRgt";
// Used by every aircraft in the table except the P38, whose twin booms, centre tailplane and
// double rudders are listed among its own names instead.
const char* kConventional =
    "FuseFnt_Grp FuseAft_Grp FuseFntFlmAft Vstab_Grp Rudder_Grp HstabLft_Grp HstabRgt_Grp ElevatorLft "
    "ElevatorRgt WingRootLft_Grp WingRootRgt_Grp Antenna_Grp";
// The BF109 is the one case without this group: its flaps are split into top, bottom and second
// sections, which stand in its own list.
const char* kPlainFlaps = "FlapLft FlapRgt";
// Each aircraft takes either this group or kNoseGear, never both, and the choice has to agree with
// the noseGear flag of its case.
const char* kTailGear = "GearTail_Grp GearTailStrut_Grp GearTailWheel GearTailTirePnt GearTailBay";
const char* kNoseGear = "GearNose_Grp GearNoseStrut_Grp GearNoseShock_Grp GearNoseWheel GearMainTirePntCtr";
// The two jets, ME262 and AR234, take neither propeller group and name their engine and jet nodes
// themselves.
const char* kSingleProp = "Props_Grp Prop3D_Grp PropEffect_Grp PropEffect EngineFntNsp EngineAftNsp EngineExstLft EngineExstRgt";
// Covers one propeller on each side. The four-engined B17 and B24 add the second pair, such as
// PropsLft02_Grp, in their own lists.
const char* kTwinProps =
    "PropsLft_Grp PropsRgt_Grp Prop3DLft_Grp Prop3DRgt_Grp PropEffectLft_Grp PropEffectRgt_Grp PropEffectLft "
    "PropEffectRgt";
const char* kBomber = "Bombay_Grp BombayBay GunsTurretTop_Grp GunsTurretBot_Grp GunsTail_Grp";

// One row per aircraft. To add one, supply its model files and a row here; the node, wheel and
// drawing tests all loop over the same table.
struct AircraftCase {
  // The stem of the file names: "P51" leads to P51.LST, P51_L1.k7d, DAMP51.k7d and P51FRAG.k7d.
  // Its case matters, since the damaged model's name is compared exactly.
  const char* type;
  std::vector<const char*> groups;
  // Names that belong to this aircraft alone or that no shared group covers, separated by spaces
  // like the groups.
  const char* own;
  // Picks which part id is taken as the third wheel and whether that wheel must lie ahead of the
  // main wheels or behind them.
  bool noseGear;
};

// The table is built on the first call and shared by reference afterwards, so callers may loop
// over it directly.
const std::vector<AircraftCase>& AircraftCases() {
  static const std::vector<AircraftCase> cases = {
      {"P51", {kPlainFlaps, kConventional, kTailGear, kSingleProp},
       "P51_S_Grp WingLftGunExst01 WingLftGunExst02 WingLftGunExst03 WingRgtGunExst01 WingRgtGunExst02 "
       "WingRgtGunExst03 HpvtLft HpvtRgt RpvtLft01 RpvtLft02 RpvtLft03 RpvtRgt01 RpvtRgt02 RpvtRgt03",
       false},
      {"P47", {kPlainFlaps, kConventional, kTailGear, kSingleProp},
       "P47_S_Grp WingLftGunExst01 WingRootLftGunExst04 WingRgtGunExst03 WingRootRgtGunExst04 RpvtLft05 RpvtRgt05",
       false},
      {"P38", {kPlainFlaps, kNoseGear, kTwinProps},
       "P38_S_Grp FuseLftAll_Grp FuseRgtAll_Grp FuseLft_Grp FuseRgt_Grp FuseLftFnt_Grp FuseRgtFnt_Grp "
       "FuseLftAft_Grp FuseRgtAft_Grp HstabCtr_Grp Elevator RudderLft RudderRgt RudderLft_Grp RudderRgt_Grp "
       "FlapMovingLft01_Grp FlapMovingRgt01_Grp FlapMovingLft02_Grp FlapLft02_Grp FlapRgt02 CanopyMovingCtr "
       "CanopyMovingCtrRfl CanopyMovingLftRfl CanopyMovingRgtRfl FlapBayLft01 FlapBayRgt02 GearMainDoorLft "
       "GearMainDoorRgt02 GearMainBayLft02 DirectionAlfa PropGlare_Grp AntennaLft_Grp AntennaRgt_Grp FuseCtrGunExst FuseCtrGunExstLft01 FuseCtrGunExstLft02 "
       "FuseCtrGunExstRgt01 FuseCtrGunExstRgt02 HpvtLft02 HpvtLft04 HpvtRgt02 HpvtRgt04 RpvtLft05 RpvtRgt05",
       true},
      {"SPITFIRE", {kPlainFlaps, kConventional, kTailGear, kSingleProp},
       "Spit_S_Grp CanopyFrameAftRfl WingLftGunExst01 WingRgtGunExst03 HpvtCtr HpvtLft HpvtRgt", false},
      {"BF109", {kConventional, kTailGear, kSingleProp},
       "Me109_S_Grp FlapLft01Top FlapRgt01Top FlapLft01Bot FlapRgt01Bot FlapLft02 FlapRgt02 EngineNsp SlatLft SlatRgt SlatLft_Grp SlatRgt_Grp Me109_Swastika_Lft_Grp "
       "Me109_Swastika_Rgt_Grp FuseCtrGunExst FuseFntGunExstLft FuseFntGunExstRgt WingLftGunExst02 "
       "WingRgtGunExst02 HpvtCtr HpvtLft HpvtRgt",
       false},
      {"FW190", {kPlainFlaps, kConventional, kTailGear, kSingleProp},
       "FW190_S_Grp EngineNsp Fw190_Swastika_Lft_Grp Fw190_Swastika_Rgt_Grp WingRootLftGun02 WingRootRgtGun02 "
       "FuseFntGunExstLft FuseFntGunExstRgt WingLftGunExst03 WingRgtGunExst03 HpvtCtr",
       false},
      {"ME262", {kPlainFlaps, kConventional, kNoseGear},
       "Me262_S_Grp FlapLft02_Grp FlapRgt02 CanopyMoving GearMainBayLft01 GearMainBayRgt02 GearNoseDoorLft "
       "GearNoseDoorRgt Jet_Grp EngineLft_Grp EngineRgt_Grp EngineExstLft EngineExstRgt SlatLft01 SlatLft02 "
       "SlatRgt01 SlatRgt02 SlatLft01_Grp SlatRgt02_Grp Me262_Swastika_Lft_Grp Me262_Swastika_Rgt_Grp "
       "CanopyFrameAftRfl FuseCtrGunExstLft01 FuseCtrGunExstLft02 FuseCtrGunExstRgt01 FuseCtrGunExstRgt02 "
       "HpvtLft01 HpvtRgt01 HpvtLft01_Mount HpvtRgt01_Mount RpvtLft12 RpvtRgt12",
       true},
      {"B17", {kPlainFlaps, kConventional, kTailGear, kTwinProps, kBomber},
       "PropsLft02_Grp PropsRgt02_Grp Prop3DLft02_Grp Prop3DRgt02_Grp PropEffectLft02 PropEffectRgt02 "
       "EngLft01Flm EngRgt01Flm BombayDoors_Grp BombayDoorLftLower_Grp BombayDoorLftUpper_Grp "
       "BombayDoorRgtLower_Grp BombayDoorRgtUpper_Grp TurretTop_Grp TurretBot_Grp PropGlareLft01_Grp "
       "PropGlareRgt01_Grp PropGlareLft02_Grp PropGlareRgt02_Grp PropEffectLft02_Grp PropEffectRgt02_Grp",
       false},
      {"HE111", {kPlainFlaps, kConventional, kTailGear, kTwinProps, kBomber},
       "EngLft01Flm EngRgt01Flm BombayDoorLft_Grp BombayDoorRgt_Grp PropGlareLft01_Grp PropGlareRgt01_Grp",
       false},
      {"B24", {kPlainFlaps, kConventional, kNoseGear, kTwinProps, kBomber},
       "PropsLft02_Grp PropsRgt02_Grp Prop3DLft02_Grp Prop3DRgt02_Grp PropEffectLft02 PropEffectRgt02 "
       "PropEffectLft02_Grp PropEffectRgt02_Grp PropGlareLft01_Grp PropGlareRgt01_Grp PropGlareLft02_Grp "
       "PropGlareRgt02_Grp BombayDoors_Grp BombayDoors_Frame1 BombayDoors_Frame2 BombayDoors_Frame3 "
       "BombayDoors_Frame4 BombayDoors_Frame5 BombayDoors_Frame6 BombayDoors_Frame7 BombayDoors_Frame8 "
       "TurretTop_Grp TurretBot_Grp",
       true},
      {"JU88", {kPlainFlaps, kConventional, kTailGear, kTwinProps, kBomber},
       "HpvtLft01 HpvtLft02 HpvtRgt01 HpvtRgt02 PropGlareLft01_Grp PropGlareRgt01_Grp PropGlareLft01 "
       "PropGlareRgt01 PropGlareLft02_Grp PropGlareRgt02_Grp WingRootLftFlmAft WingRootRgtFlmAft",
       false},
      {"B26", {kPlainFlaps, kConventional, kNoseGear, kTwinProps, kBomber},
       "BombayDoors_Grp BombayDoorLft_Grp BombayDoorRgt_Grp TurretTop_Grp PropGlareLft01 PropGlareRgt01 "
       "PropGlareLft02_Grp PropGlareRgt02_Grp",
       true},
      {"C47", {kPlainFlaps, kConventional, kTailGear, kTwinProps},
       "RudderLft RudderRgt PropGlareLft01_Grp PropGlareRgt01_Grp PropGlareLft01 PropGlareRgt01 "
       "PropGlareLft02_Grp PropGlareRgt02_Grp",
       false},
      {"AR234", {kPlainFlaps, kConventional, kNoseGear},
       "HpvtLft HpvtRgt EngineLft_Grp EngineRgt_Grp Jet_Grp EngineExstLft EngineExstRgt", true},
  };
  return cases;
}

// Joins the common names, the groups and the aircraft's own names. Repeats are not removed and do
// no harm: WingRootLftFlmAft is both a common name and one of the JU88's own, so it is simply
// looked up twice.
std::vector<std::string> RequiredNames(const AircraftCase& c) {
  std::vector<std::string> names = Words(kEveryAircraft);
  for (const char* g : c.groups)
    for (const std::string& w : Words(g)) names.push_back(w);
  for (const std::string& w : Words(c.own)) names.push_back(w);
  return names;
}

TEST_F(Models, EveryMemberLoadsWithGeometry) {
  std::vector<std::string> members = ModelMembers();
  // A lower bound, so that an empty or half-filled archive cannot pass by giving the loop nothing
  // to check.
  ASSERT_GE(members.size(), 60u);
  for (const std::string& name : members) {
    SCOPED_TRACE(name);
    Shape* s = LoadShape(name.c_str(), 1.65f);
    ASSERT_NE(s, nullptr);
    // A single model is checked alone. For a list, the entries that follow are added while their
    // listName still equals this list's name, because the next links can lead on to shapes outside
    // it. The comparison is case-sensitive.
    std::vector<const Shape*> entries{s};
    if (name.find(".LST") != std::string::npos)
      for (const Shape* e = s->next; e && !std::strcmp(e->listName, name.c_str()); e = e->next) entries.push_back(e);
    // Counted over all entries together, so a list needs geometry in at least one of them, not in
    // each.
    int faces = 0;
    for (const Shape* e : entries) {
      ASSERT_GT(e->nodeCount, 0);
      EXPECT_EQ(e->root->partId, PART_ID_ROOT);
      for (int i = 0; i < e->nodeCount; ++i)
        for (const TerrainMesh* m = e->nodes[i].meshes; m; m = m->next) {
          faces += m->faceCount;
          // Bitmaps named by the model, and normals that agree with the
          // winding (the front face is the lit one).
          ASSERT_LT(m->bitmapIndex, e->bitmapCount);
          // Indices come in threes, so face f uses the entries 3f, 3f + 1 and 3f + 2. Face 2, for
          // example, takes indices 6, 7 and 8.
          for (int f = 0; f < m->faceCount; ++f) {
            const ModelVertex& a = m->vertices[m->indices[3 * f]];
            const ModelVertex& b = m->vertices[m->indices[3 * f + 1]];
            const ModelVertex& c = m->vertices[m->indices[3 * f + 2]];
            // u and v are the edges from corner a to b and to c; their cross product is the face
            // normal given by the winding. With a = (0,0,0), b = (0,0,1) and c = (1,0,0) it comes
            // out as (0,1,0), so that order of corners faces up.
            float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
            float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            // Only the sign of the dot product with the first corner's stored normal counts, so
            // neither vector needs unit length. A triangle of zero area has a zero cross product
            // and fails as well.
            ASSERT_GT(nx * a.normalX + ny * a.normalY + nz * a.normalZ, 0.0f) << "face " << f << " of node " << i;
          }
        }
    }
    EXPECT_GT(faces, 0);
  }
  // The streamed part is evaluated only when the expectation fails, and then the list holds at
  // least one message, so front() is never called on an empty vector.
  EXPECT_TRUE(ShapeMessages().empty()) << ShapeMessages().front();
}

TEST_F(Models, AircraftCarryEveryBoundNodeAtEveryLevelAndWhenDamaged) {
  for (const AircraftCase& c : AircraftCases()) {
    SCOPED_TRACE(c.type);
    std::string list = std::string(c.type) + ".LST";
    Shape* first = LoadShape(list.c_str(), 1.0f);
    ASSERT_NE(first, nullptr);
    // listLength counts the three distance levels only. The damaged model is not included, though
    // it is reached as the fourth shape through next.
    ASSERT_EQ(first->listLength, 3);
    // Three levels with falling size thresholds, then the damaged model.
    std::vector<Shape*> chain;
    // Stops at four because next can continue into shapes that do not belong to this aircraft.
    for (Shape* e = first; e && chain.size() < 4; e = e->next) chain.push_back(e);
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_GT(chain[0]->threshold, chain[1]->threshold);
    EXPECT_GT(chain[1]->threshold, chain[2]->threshold);
    EXPECT_EQ(std::string(chain[3]->modelName), "DAM" + std::string(c.type) + ".k7d");
    // Broken-off parts are drawn from the fragment model's part nodes.
    Shape* fragment = LoadShape((std::string(c.type) + "FRAG.k7d").c_str(), 1.0f);
    ASSERT_NE(fragment, nullptr);
    // Added only after the threshold and name checks, which rely on positions 0 to 3. The node
    // checks below then cover five shapes: three levels, the damaged model and the fragments.
    chain.push_back(fragment);
    for (Shape* s : chain) {
      SCOPED_TRACE(s->modelName);
      for (const std::string& name : RequiredNames(c)) {
        // Names are turned into ids by the program's own lookup, where 0 means unknown. Asserting
        // on that first keeps a misspelt name in the tables apart from a node that is really
        // absent from the model.
        int32_t id = ClassifyPartName(name.c_str());
        ASSERT_NE(id, 0) << name << " is not a part name the program knows";
        EXPECT_NE(FindPart(s, id), nullptr) << "no node " << name;
      }
      bool marking = false;
      // A part id carries class bits beside its number, so one marking node of whatever kind is
      // enough here.
      for (int i = 0; i < s->nodeCount; ++i) marking = marking || (s->nodes[i].partId & PART_CLASS_MARKING);
      EXPECT_TRUE(marking) << "no national marking";
    }
    bool damageOnly = false;
    // Looks at the damaged model alone and asks for at least one node of the damage class; it says
    // nothing about such nodes in the intact levels.
    for (int i = 0; i < chain[3]->nodeCount; ++i) damageOnly = damageOnly || (chain[3]->nodes[i].partId & PART_CLASS_DAMAGE);
    EXPECT_TRUE(damageOnly) << "the damaged model has no damage-only part";
  }
}

// The flying bomb: no crew, no gear; its wings, tail, pulse jet and the
// jet's exhaust point at every level, when damaged and in its fragments.
TEST_F(Models, FlyingBombCarriesItsWingsTailAndPulseJet) {
  Shape* first = LoadShape("V1.LST", 1.0f);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->listLength, 3);
  std::vector<Shape*> chain;
  for (Shape* e = first; e && chain.size() < 4; e = e->next) chain.push_back(e);
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_EQ(std::string(chain[3]->modelName), "DAMV1.k7d");
  // The fragment model joins the chain before its null check, so the assertion on back() must stay
  // ahead of the loop that dereferences every entry.
  chain.push_back(LoadShape("V1FRAG.k7d", 1.0f));
  ASSERT_NE(chain.back(), nullptr);
  for (Shape* s : chain) {
    SCOPED_TRACE(s->modelName);
    for (const std::string& name : Words("WingLft_Grp WingRgt_Grp HstabLft_Grp HstabRgt_Grp Jet_Grp V1EngineExhaust01 "
                                         "FuseCtr_Grp FuseFnt_Grp FuseAft_Grp Vstab_Grp")) {
      int32_t id = ClassifyPartName(name.c_str());
      ASSERT_NE(id, 0) << name;
      EXPECT_NE(FindPart(s, id), nullptr) << "no node " << name;
    }
    // The exhaust sits at the jet's open end, behind and above the wings.
    const ModelNode* exhaust = FindPart(s, ClassifyPartName("V1EngineExhaust01"));
    const ModelNode* wing = FindPart(s, ClassifyPartName("WingLft_Grp"));
    ASSERT_TRUE(exhaust && wing);
    // Forward is positive z and up is positive y, so a smaller z puts the exhaust behind the wing
    // node and a larger y puts it above.
    EXPECT_LT(NodePosition(exhaust).z, NodePosition(wing).z);
    EXPECT_GT(NodePosition(exhaust).y, NodePosition(wing).y);
    // The aircraft test asserts that these four names are known to the program, so a null result
    // here means the node is absent and not that the name was mistyped.
    for (const char* none : {"GearMainLft_Grp", "GearTail_Grp", "GearNose_Grp", "Cockpit"})
      EXPECT_EQ(FindPart(s, ClassifyPartName(none)), nullptr) << none;
  }
}

TEST_F(Models, WheelsTouchTheGroundUnderTheAircraft) {
  for (const AircraftCase& c : AircraftCases()) {
    SCOPED_TRACE(c.type);
    // Loads the nearest level by its own file name at scale 1, so the distances and tolerances
    // below are in the model's own units.
    Shape* s = LoadShape((std::string(c.type) + "_L1.k7d").c_str(), 1.0f);
    ASSERT_NE(s, nullptr);
    const ModelNode* left = FindPart(s, 0x400077);
    const ModelNode* right = FindPart(s, 0x400078);
    const ModelNode* third = FindPart(s, c.noseGear ? 0x40007F : 0x400086);
    ASSERT_TRUE(left && right && third);
    Vec l = NodePosition(left), r = NodePosition(right), t = NodePosition(third);
    // Left is negative x, the mains are level and at the bottom of the
    // model; the tail wheel is behind them, the nose wheel ahead.
    EXPECT_LT(l.x, -0.5f);
    EXPECT_GT(r.x, 0.5f);
    EXPECT_NEAR(l.y, r.y, 1e-3f);
    // The contact point is compared with the lowest vertex of the entire model. A part hanging
    // below the wheels fails this just as wheels that float or sink do.
    EXPECT_NEAR(l.y, LowestPoint(s), 0.02f);
    if (c.noseGear) {
      // The third wheel must be more than one unit away lengthwise. With main wheels at z = 0.5, a
      // nose wheel has to lie beyond 1.5 and a tail wheel below -0.5.
      EXPECT_GT(t.z, l.z + 1.0f);
      EXPECT_NEAR(t.y, l.y, 1e-3f);
    } else {
      EXPECT_LT(t.z, l.z - 1.0f);
      EXPECT_GT(t.y, l.y);  // the tail sits up: the aircraft rests nose high
    }
  }
}

// Draws a shape's node tree with each node's offset, as the structure walk
// does, and returns the number of triangles handed to the back end.
void DrawTree(const ModelNode* n) {
  // Siblings are taken in the loop and children by recursion; a null child simply ends its call at
  // once. The push and pop around each node keep its offset for its own subtree, so the next
  // sibling starts again from the parent's matrix.
  for (; n; n = n->sibling) {
    GXPushMatrix();
    GXTranslate(n->offsetX, n->offsetY, n->offsetZ);
    for (const TerrainMesh* m = n->meshes; m; m = m->next)
      GXDrawMesh(reinterpret_cast<const K7DVertex*>(m->vertices), m->vertexCount, m->indices, m->faceCount * 3,
                 reinterpret_cast<const float*>(m->planes), 1);
    DrawTree(n->child);
    GXPopMatrix();
  }
}

TEST_F(Models, EveryAircraftDrawsTrianglesThroughGX) {
  NullContext gx;
  ASSERT_TRUE(gx.started);
  for (const AircraftCase& c : AircraftCases()) {
    SCOPED_TRACE(c.type);
    Shape* s = LoadShape((std::string(c.type) + ".LST").c_str(), 1.65f);
    ASSERT_NE(s, nullptr);
    GXBeginScene(0, 0, 639, 479);
    // Cleared after the scene has begun, so calls left from the previous aircraft or made by
    // GXBeginScene are not in the count.
    GXNullState().calls.clear();
    // A projection with w = z + 2; the aircraft 60 units ahead, seen from
    // above and behind its left wing.
    const GXMatrix projection = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0.5, 0.5, 1, 1}, {1, 1, 0, 2}};
    GXSelectMatrixStack(GXStackProjection);
    // For a point (x, y, z) this matrix gives x + 0.5z + 1 across and z + 2 for w, so the quotient
    // is 0.5 + x / (z + 2). A point on the view axis at z = 60 gives 31 / 62 = 0.5, the middle of
    // the view.
    GXPushLoadMatrix(projection);
    GXSelectMatrixStack(GXStackModel);
    GXPushMatrix();
    GXTranslate(0, -3, 60);
    GXRotateX(0.4f);
    GXRotateY(0.6f);
    DrawTree(s->root);
    GXPopMatrix();
    // A pop acts on the selected stack, so the projection stack must be selected again before its
    // matrix is removed. The model stack is selected last, as the next aircraft's drawing expects
    // to push there.
    GXSelectMatrixStack(GXStackProjection);
    GXPopMatrix();
    GXSelectMatrixStack(GXStackModel);
    // The count comes from the recorded back end calls, three indices to a triangle, so it covers
    // what GX passed on after its own culling and clipping and not what DrawTree handed in.
    size_t triangles = 0;
    for (const GXNullCall& call : GXNullState().calls)
      if (call.slot == GXNullDrawTriangles) triangles += call.indices.size() / 3;
    GXEndScene();
    // Roughly the half of a closed model that faces the eye, clipped
    // pieces counted once per triangle handed over.
    EXPECT_GT(triangles, size_t(s->faceCount) / 4) << "of " << s->faceCount;
    // For a model of 1000 faces the count must lie above 250 and below 800. The fixed 50 gives
    // models with few faces some room for triangles added by clipping.
    EXPECT_LT(triangles, size_t(s->faceCount) * 3 / 4 + 50);
  }
}

TEST_F(Models, CockpitHasEveryGaugeNeedle) {
  // Part ids every version of this cockpit must contain. The same list serves the full, the
  // simpler and both damaged files.
  const int32_t needles[] = {413, 414, 415, 416, 425, 430, 432, 433, 434, 447, 450,
                             452, 457, 459, 466, 467, 469, 471, 473, 475, 477, 480, 468};
  for (const char* name : {"P51cockpit.k7p", "P51cockpitlo.k7p", "damp51cockpit.k7p", "damp51cockpitlo.k7p"}) {
    SCOPED_TRACE(name);
    Shape* s = LoadShape(name, 1.0f);
    ASSERT_NE(s, nullptr);
    for (int32_t id : needles) {
      const ModelNode* n = FindPart(s, id);
      ASSERT_NE(n, nullptr) << "no part " << id;
      // Needles turn about their own pivot: they carry geometry, the stick too.
      if (id != 473) {
        // Part 473 is left out of this check: the node has to exist, but it need not carry a mesh
        // of its own.
        EXPECT_NE(n->meshes, nullptr) << id;
      }
    }
  }
  // The insets hold the needles of their instrument.
  const std::map<std::string, std::vector<int32_t>> insets = {
      {"SAAirSpeed.k7p", {413}},  {"SAAltimeter.k7p", {414, 415, 416}}, {"P51ArtifHorizon.k7p", {425}},
      {"P51RadioCompas.k7p", {466, 467}}, {"P51Vsi.k7p", {480}}, {"P51Tach.k7p", {471}}};
  for (const auto& [name, ids] : insets) {
    Shape* s = LoadShape(name.c_str(), 1.0f);
    ASSERT_NE(s, nullptr) << name;
    for (int32_t id : ids) EXPECT_NE(FindPart(s, id), nullptr) << name << " " << id;
  }
  for (const char* name : {"target.k7p", "cpitarrow.k7p"}) EXPECT_NE(LoadShape(name, 1.0f), nullptr) << name;
}

// The search starts at the child's parent, so a node does not count as its own descendant. A null
// child or a null ancestor gives false, which lets callers pass a FindPart result straight in and
// have a missing part fail the test.
bool Descends(const ModelNode* child, const ModelNode* ancestor) {
  for (const ModelNode* n = child ? child->parent : nullptr; n; n = n->parent)
    if (n == ancestor) return true;
  return false;
}

// The six other cockpit families: each file at both details, intact and
// damaged, carries the needles its family animates and its controls; the
// insets hold their instrument's needles.
TEST_F(Models, EveryCockpitFamilyHasItsNeedlesControlsAndInsets) {
  const char* common =
      "AirSpeedNdl AltimeterTTNdl AltimeterHNdl AltimeterTNdl ArtifHorizonNdl ClockHNdl ClockMNdl ClockSNdl "
      "RadioCompasNdlS RadioCompasNdlL VSINdl Target";
  // Each row drives four cockpit files and six insets. The intact and damaged names are kept apart
  // because their letter case differs, as in P38cockpit.k7p and damp38cockpit.k7p.
  struct Family {
    const char* file;     // the name in the cockpit files ("P38" in P38cockpit.k7p)
    const char* damaged;  // the name in the damaged files
    const char* inset;    // the insets' prefix
    const char* rpm;      // the rpm inset's name after the prefix
    const char* needles;  // the family's own needles (ids of the family tables)
    // The needles the rpm inset must hold; they are also part of the family's list above, so the
    // cockpit is checked for them too.
    const char* rpmNeedles;
    // True for a yoke with a wheel on it, false for a plain stick. It decides both which controls
    // must be there and that the stick is absent from a yoke cockpit.
    bool yoke;
  };
  const Family families[] = {
      {"P38", "p38", "3", "Rpm",
       "AmpsLftNdl AmpsRgtNdl CarbAirLftNdl CarbAirRgtNdl CoolLftNdl CoolRgtNdl DirectionTape DirectionAlfa "
       "RearLftNdl RearRgtNdl FrontLftNdl FrontRgtNdl FuelPresNdlL FuelPresNdlR HydrolicNdl EngPresNdlL "
       "EngPresNdlR LubPresNdlL LubPresNdlR SuctionNdl RpmNdl01 RpmNdl02 EngTempNdlL EngTempNdlR TurnNBankNdl",
       "RpmNdl01 RpmNdl02", true},
      {"P47", "p47", "4", "Rpm",
       "AmpsNdl CarbAirNdl CylHeadTempNdl FuelLftNdl FuelPressNdl FuelRgtNdl HydrolicNdl ManifoldNdl OilPressNdl "
       "SuctionNdl TachNdl TempNdl TurnNBankNdl TurboNdl TurboTTNdl",
       "TachNdl", false},
      {"me109", "me109", "B", "Rpm",
       "AmmoLft01Ndl AmmoLft02Ndl AmmoCtr01Ndl AmmoRgt01Ndl AmmoRgt02Ndl CoolNdl FuelNdl FuelPressNdl LandNdl01 "
       "LandingNdl02 ManifoldNdl OilPressNdl PropPitchVSINdl RpmNdl TurnNBankNdl",
       "RpmNdl", false},
      {"me262", "me262", "M", "Rpm",
       "EngRpmNdlL EngRpmNdlR FuelLftNdl FuelRgtNdl FuelPresNdlL FuelPresNdlR LandNdl01 LandingNdl02 EngPresNdlL "
       "EngPresNdlR LubPresNdlL LubPresNdlR OxigenRgtNdl OxigenLftNdl EngTempNdlL EngTempNdlR",
       "EngRpmNdlL EngRpmNdlR", false},
      {"FW190", "fw190", "F", "RPM",
       "AmmoLft01Ndl AmmoLft02Ndl AmmoCtr01Ndl AmmoRgt01Ndl AmmoRgt02Ndl BoostNdl CoolNdl FuelNdl FuelPressNdl "
       "LandNdl01 OilPressNdl OxygenNdl RpmNdl",
       "RpmNdl", false},
      {"spit", "spit", "S", "RPM",
       "BoostNdl BreakPressLftNdl BreakPressRgtNdl CoolNdl DirectionTape FuelNdl FuelPressNdl ManifoldNdl "
       "OilPressNdl OilTempNdl OxigenRgtNdl OxygenNdl SuctionNdl RpmNdl TempNdl TurnNBankNdl",
       "RpmNdl", true},
  };
  for (const Family& f : families) {
    std::vector<std::string> names = Words(common);
    for (const std::string& w : Words(f.needles)) names.push_back(w);
    for (const char* shape : {"cockpit.k7p", "cockpitlo.k7p"}) {
      for (const std::string& file : {std::string(f.file) + shape, "dam" + std::string(f.damaged) + shape}) {
        SCOPED_TRACE(file);
        Shape* s = LoadShape(file.c_str(), 1.0f);
        ASSERT_NE(s, nullptr);
        for (const std::string& n : names) {
          int32_t id = ClassifyPartName(n.c_str());
          ASSERT_NE(id, 0) << n;
          const ModelNode* node = FindPart(s, id);
          ASSERT_NE(node, nullptr) << "no " << n;
          // Target is only a position, so its node needs no mesh, while every needle must have
          // something to draw.
          if (n != "Target") {
            EXPECT_NE(node->meshes, nullptr) << n;
          }
        }
        // The stick (468), or the yoke (482) with the wheel (481) on it.
        const ModelNode* stick = FindPart(s, 468);
        const ModelNode* wheel = FindPart(s, 481);
        const ModelNode* yoke = FindPart(s, 482);
        // Comparing with the flag checks both directions at once: a yoke cockpit must have no
        // stick, and a stick cockpit must have one.
        EXPECT_EQ(stick == nullptr, f.yoke);
        EXPECT_EQ(wheel != nullptr && yoke != nullptr, f.yoke);
        if (f.yoke) {
          EXPECT_TRUE(Descends(wheel, yoke));
        }
      }
    }
    // The six insets; the Spitfire shares the P-51's radio compass.
    std::string p = f.inset;
    // The P38's prefix "3" gives 3AirSpeed.k7p and 3Rpm.k7p. The Spitfire's "S" gives
    // SAirSpeed.k7p and SRPM.k7p, but its radio compass becomes P51RadioCompas.k7p.
    std::vector<std::pair<std::string, std::string>> insets = {
        {p + "AirSpeed.k7p", "AirSpeedNdl"},
        {p + "Altimeter.k7p", "AltimeterTTNdl AltimeterHNdl AltimeterTNdl"},
        {p + "ArtifHorizon.k7p", "ArtifHorizonNdl"},
        {(p == "S" ? std::string("P51") : p) + "RadioCompas.k7p", "RadioCompasNdlS RadioCompasNdlL"},
        {p + "Vsi.k7p", "VSINdl"},
        {p + f.rpm + ".k7p", f.rpmNeedles}};
    for (const auto& [name, needles] : insets) {
      SCOPED_TRACE(name);
      Shape* s = LoadShape(name.c_str(), 1.0f);
      ASSERT_NE(s, nullptr);
      for (const std::string& n : Words(needles)) EXPECT_NE(FindPart(s, ClassifyPartName(n.c_str())), nullptr) << n;
    }
  }
}

TEST_F(Models, GunsTurnWithTheirTurretsAndWrecksExist) {
  struct Case {
    const char* model;
    const char* wreck;
    int32_t mount;  // the part the animation turns about y
  };
  const Case cases[] = {{"KINGTIGER.k7d", "DAMKINGTIGERL1.k7d", 0x100EF},
                        {"SHERMANM4A3.k7d", "shermanm4a3d_1.k7d", 0x100EF},
                        {"AXISFLAKGUN.k7d", "DAMAXISFLAKl1.k7d", 0x10006}};
  for (const Case& c : cases) {
    // The wreck goes through the same checks as the intact model, so both must keep the same chain
    // of mount, gun and muzzle.
    for (const char* name : {c.model, c.wreck}) {
      SCOPED_TRACE(name);
      Shape* s = LoadShape(name, 1.65f);
      ASSERT_NE(s, nullptr);
      const ModelNode* mount = FindPart(s, c.mount);
      const ModelNode* gun = FindPart(s, 0x1008C);
      const ModelNode* muzzle = FindPart(s, 0x20027);
      // Asserted before the chain is tested, so a missing node is reported as such and not as a
      // wrong parent.
      ASSERT_TRUE(mount && gun && muzzle);
      EXPECT_TRUE(Descends(gun, mount));
      EXPECT_TRUE(Descends(muzzle, gun));
    }
  }
  EXPECT_NE(LoadShape("GMCTRUCK.k7d", 1.65f), nullptr);
  EXPECT_NE(LoadShape("gmc1D_1.k7d", 1.65f), nullptr);
}

// Every armed vehicle of the catalog carries the chain its animation turns
// (mount about y, gun below it pitching, muzzle points on the gun), intact
// and as its wreck.
TEST_F(Models, EveryArmedVehicleCarriesTheChainItsAnimationTurns) {
  // The three mounts are different part ids that can carry a gun. kNone is not a part; it selects
  // the branch for guns fixed to the hull.
  constexpr int32_t kTurret = 0x100EF, kTop = 0x100F1, kBase = 0x10006, kNone = 0;
  struct Case {
    const char* model;
    const char* wreck;  // null: a wreck of another type's shape, checked with it
    int32_t mount;      // kNone: the gun sits in the hull
    bool quad;      // four muzzle points instead of the centre one
  };
  const Case cases[] = {
      {"PANZER.k7d", "DAMPANZERL1.k7d", kTurret, false},   {"PANTHER.k7d", "DAMPANTHERl1.k7d", kTurret, false},
      {"SHERMANM4.k7d", "shermanm4a3d_1.k7d", kTurret, false}, {"M5.k7d", "stuartd_1.k7d", kTurret, false},
      {"M18.k7d", "hellcatd_1.k7d", kTurret, false},       {"STUG3.k7d", "DAMSTUG3l1.k7d", kTurret, false},
      {"M40.k7d", "M40D_1.k7d", kTurret, false},           {"M3.k7d", nullptr, kTurret, false},
      {"W40.k7d", nullptr, kTurret, false},  {"M16.k7d", "DAMM3l1.k7d", kTurret, true},
      {"PZKB1.k7d", "DAMPZKB1L1.k7d", kTop, true},         {"WHIRLWIND.k7d", "damwhirlwind.k7d", kTop, true},
      {"PZKV.k7d", nullptr, kTop, false},     {"SDKFZ.k7d", "RocketLaunchD_1.k7d", kNone, false},
      {"WESPE.k7d", "wespeD_1.k7d", kNone, false},         {"JAGPANZERIV.k7d", "DAMJAGPANZERL1.k7d", kNone, false},
      {"US105MM.k7d", "DAMUS105MMl1.k7d", kTop, false},    {"US150MM.k7d", "DAMUS150MMl1.k7d", kTop, false},
      {"AXIS105MM.k7d", "DAMAXIS105MMl1.k7d", kTop, false}, {"AXIS150MM.k7d", "DAMAXIS150MMl1.k7d", kTop, false},
      {"ALLIEDFLAKGUN.k7d", "DAMALLIEDFLAKl1.k7d", kBase, false}, {"FLAKTOWER.k7d", "FLAKTWRL1d.k7d", kBase, false}};
  for (const Case& c : cases) {
    for (const char* name : {c.model, c.wreck}) {
      // A null wreck means there is no second file to check for this row, so only the intact model
      // is examined.
      if (!name) continue;
      SCOPED_TRACE(name);
      Shape* s = LoadShape(name, 1.65f);
      ASSERT_NE(s, nullptr);
      const ModelNode* gun = FindPart(s, 0x1008C);
      ASSERT_NE(gun, nullptr);
      if (c.mount != kNone) {
        const ModelNode* mount = FindPart(s, c.mount);
        ASSERT_NE(mount, nullptr);
        EXPECT_TRUE(Descends(gun, mount));
      } else {
        EXPECT_EQ(FindPart(s, kTurret), nullptr);
        // The gun must hang directly on the root. This is stricter than the line above, since it
        // rules out a mount of any kind between hull and gun.
        EXPECT_EQ(gun->parent, s->root);
      }
      if (c.quad) {
        // Covers the four consecutive ids 0x200A8 to 0x200AB, both ends included. A missing muzzle
        // point is null, for which Descends returns false, and the failure prints the id in
        // decimal: 131240 for the first.
        for (int32_t id = 0x200A8; id <= 0x200AB; ++id) EXPECT_TRUE(Descends(FindPart(s, id), gun)) << id;
      } else {
        EXPECT_TRUE(Descends(FindPart(s, 0x20027), gun));
      }
    }
  }
  // The Jagdpanzer's crew hatch pushes its own render state.
  EXPECT_NE(FindPart(LoadShape("JAGPANZERIV.k7d", 1.65f), 35), nullptr);
  // The flak tower stands tall: its gun is far above the ground.
  EXPECT_GT(NodePosition(FindPart(LoadShape("FLAKTOWER.k7d", 1.0f), 0x1008C)).y, 30.0f);
}

TEST_F(Models, StructureListsEndWithTheirDestroyedModelAndTreesGrowWithDistance) {
  // These four are named here; the others come from the structure table, where the first word of
  // each line that is neither empty nor a # comment is the type.
  std::vector<std::string> types = {"CHATEAU", "STONEBRIDGE", "COMBOBRIDGE", "WOODBRIDGE"};
  std::ifstream table(std::string(VARNHOLD_SOURCE_FOLDER) + "/data/models/STRUCTURES.table");
  ASSERT_TRUE(table);
  for (std::string line; std::getline(table, line);)
    if (!line.empty() && line[0] != '#') types.push_back(Words(line)[0]);
  // The four names above count towards this total, so the table has to supply at least 77 more.
  ASSERT_GT(types.size(), 80u);
  for (const std::string& type : types) {
    SCOPED_TRACE(type);
    Shape* s = LoadShape((std::string(type) + ".LST").c_str(), 1.0f);
    ASSERT_NE(s, nullptr);
    // As with the aircraft, the length leaves out the destroyed model, which is still reached as
    // the next shape.
    EXPECT_EQ(s->listLength, 1);
    EXPECT_EQ(std::string(s->modelName), std::string(type) + ".k7d");
    ASSERT_NE(s->next, nullptr);
    EXPECT_EQ(std::string(s->next->modelName), "DAM" + std::string(type) + ".k7d");
  }
  Shape* pine = LoadShape("LARGEPINE.LST", 1.0f);
  ASSERT_NE(pine, nullptr);
  ASSERT_EQ(pine->listLength, 3);
  // Starts below zero so that a first threshold of 0 is accepted. Each later one must be strictly
  // greater, the reverse of the aircraft lists, whose thresholds fall.
  float last = -1;
  int entries = 0;
  for (Shape* e = pine; e && entries < 3; e = e->next, ++entries) {
    EXPECT_GT(e->threshold, last);
    last = e->threshold;
    // The tree draw takes the meshes of the root's first child.
    ASSERT_NE(e->root->child, nullptr);
    EXPECT_NE(e->root->child->meshes, nullptr);
    EXPECT_GT(e->bitmapCount, 0);
  }
  EXPECT_EQ(entries, 3);
}

TEST_F(Models, ShadowsLieFlatFacingUp) {
  for (const char* name : {"P51D.k7p", "P51D2.k7p", "P38D.k7p", "P47D.k7p", "ME109D.k7p", "ME262D2.k7p",
                           "FW190D.k7p", "spitfired.k7p", "spitd2.k7p", "B17D.k7p", "HE111D.k7p", "B24D.k7p",
                           "AR234D.k7p", "JU88D.k7p", "B26D.k7p", "C47D.k7p", "V1l1d.k7p"}) {
    SCOPED_TRACE(name);
    Shape* s = LoadShape(name, 1.65f);
    ASSERT_NE(s, nullptr);
    int faces = 0;
    for (int i = 0; i < s->nodeCount; ++i)
      for (const TerrainMesh* m = s->nodes[i].meshes; m; m = m->next)
      {
        faces += m->faceCount;
        for (int k = 0; k < m->vertexCount; ++k) {
          // The height is the node's summed offset plus the vertex's own, so a raised node with
          // vertices lowered to match still counts as flat.
          EXPECT_NEAR(NodePosition(&s->nodes[i]).y + m->vertices[k].y, 0.0f, 1e-4f);
          // For a normal of unit length, 0.99 allows a tilt of about eight degrees from straight
          // up.
          EXPECT_GT(m->vertices[k].normalY, 0.99f);
        }
      }
    EXPECT_GE(faces, 4);
  }
}

TEST_F(Models, EveryBitmapAModelNamesIsAPalettisedSquareBMP) {
  std::set<std::string> bitmaps;
  for (const std::string& name : ModelMembers()) {
    Shape* s = LoadShape(name.c_str(), 1.0f);
    ASSERT_NE(s, nullptr) << name;
    // Follows next to its end without checking the list name, so shapes outside the current member
    // may be visited more than once. The set keeps each bitmap name a single time.
    for (const Shape* e = s; e; e = e->next)
      for (int i = 0; i < e->bitmapCount; ++i) bitmaps.insert(e->bitmapNames[i]);
  }
  ASSERT_GE(bitmaps.size(), 30u);
  for (const std::string& b : bitmaps) {
    SCOPED_TRACE(b);
    int32_t size = 0;
    void* data = LoadResource((b + ".bmp").c_str(), &size, nullptr, 0);
    ASSERT_NE(data, nullptr);
    GXImage image{};
    EXPECT_EQ(GXReadBMP(&image, data, size), GXBMPOk);
    EXPECT_EQ(image.width, image.height);
    // A power of two has no bit in common with the number below it: 256 & 255 is 0, whereas 96 &
    // 95 is 64 and would fail.
    EXPECT_EQ(image.width & (image.width - 1), 0);
    EXPECT_EQ(size, GXBMP8FileSize(image.width, image.height, 256));  // no slack after the rows
    // The block belongs to this test once loaded. The checks above are expectations that do not
    // leave the loop body, so it is released even when one of them fails.
    FreeBlock(data);
  }
}

TEST_F(Models, FiguresAreFramesOfOneMeshEach) {
  const std::pair<const char*, int> figures[] = {{"HUMANRUN.k7d", 36}, {"DEER.k7d", 14}, {"PARACHUTE.k7d", 21}};
  for (const auto& [name, frames] : figures) {
    SCOPED_TRACE(name);
    Shape* s = LoadShape(name, 1.65f);
    ASSERT_NE(s, nullptr);
    int count = 0;
    // The frames are the root and its siblings, not children, so the walk goes sideways only. Each
    // frame must stand alone, with no parent, no child and a mesh, and the number of steps must
    // match the table exactly.
    for (const ModelNode* f = s->root; f; f = f->sibling, ++count) {
      EXPECT_EQ(f->parent, nullptr);
      EXPECT_EQ(f->child, nullptr);
      ASSERT_NE(f->meshes, nullptr) << "frame " << count;
    }
    EXPECT_EQ(count, frames);
  }
  // The cartridge case is drawn many times from one batch: its first mesh
  // is small. The rocket's motor flame point is named.
  Shape* caseShape = LoadShape("bulletcase.k7d", 1.65f);
  ASSERT_NE(caseShape, nullptr);
  ASSERT_NE(caseShape->root->meshes, nullptr);
  EXPECT_LE(caseShape->root->meshes->vertexCount, 20);
  for (const char* rocket : {"ROCKET.k7d", "ROCKET262.k7d"}) {
    Shape* r = LoadShape(rocket, 1.65f);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(FindPart(r, ClassifyPartName("RocketFlm")), nullptr) << rocket;
  }
}

}  // namespace

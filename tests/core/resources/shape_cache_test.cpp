#include "core/resources/shape_cache.h"

#include <string>
#include <vector>

#include "arkpress/K7.h"
#include "core/resources/model_part_names.h"
#include "tests/core/resources/resource_fixture.h"

namespace {

using namespace restest;

std::vector<std::string>& ShapeMessages() {
  static std::vector<std::string> messages;
  return messages;
}
void CollectShape(const char* text) { ShapeMessages().push_back(text); }

arkpress::K7DRecordName Node(const char* name, int32_t sibling, int32_t parent, int32_t child, int16_t numFaces,
                             int16_t firstFace, int16_t numVertices, int16_t firstVertex, float x = 0) {
  arkpress::K7DRecordName n;
  n.name = name;
  n.floats = {x, 0.25f, 0, 7.0f, 0.1f, 0.2f, 0.3f};
  n.ids = {sibling, 99, parent, child};
  n.counts = {numFaces, firstFace, numVertices, firstVertex};
  n.tail = {-3, 55, 0x10};
  return n;
}

// Node 0 "Fuselage" (root) with children AileronL (450 faces of bitmap 0 in
// a strip), LeftGrpX (faces of bitmaps 0 0 1 1 0) and FuseAftFlmFnt.
arkpress::K7DModel Plane() {
  arkpress::K7DModel m;
  for (int i = 0; i < 452; ++i) {
    arkpress::K7DVertex v;
    v.x = float(i);
    v.y = float(i % 2);
    v.z = 1;
    v.unused0 = 9;
    v.textureU = i == 3 ? 5000.0f : 0.5f;
    v.textureV = 0.25f;
    m.vertices.push_back(v);
  }
  for (int i = 0; i < 450; ++i) m.faces.push_back({int16_t(i), int16_t(i + 1), int16_t(i + 2), 0});
  // LeftGrpX: vertex numbers count from its first vertex (400); 10..19 unused.
  const uint8_t bitmaps[] = {0, 0, 1, 1, 0};
  for (int i = 0; i < 5; ++i)
    m.faces.push_back({int16_t(2 * i), int16_t(2 * i + 1), int16_t(20 + i), bitmaps[i]});
  m.bitmaps = {"metal", "glass"};
  m.nodes = {Node("Fuselage", -1, -1, 1, 0, 0, 0, 0),
             Node("AileronL", 2, 0, -1, 450, 0, 452, 0, 0.005f),
             Node("LeftGrpX", 3, 0, -1, 5, 450, 25, 400, 0.5f),
             Node("FuseAftFlmFnt", -1, 0, -1, 0, 0, 0, 0)};
  return m;
}

std::vector<int> PieceFaces(const ModelNode& node) {
  std::vector<int> counts;
  for (const TerrainMesh* m = node.meshes; m; m = m->next) counts.push_back(m->faceCount);
  return counts;
}

class ShapeCache : public ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    ResetShapeCache();
    ShapeMessages().clear();
    SetShapeMessageHandler(CollectShape);
  }
  void TearDown() override {
    ResetShapeCache();
    SetShapeMessageHandler(nullptr);
    ResourceTest::TearDown();
  }
  void Put(const char* name, const std::vector<uint8_t>& data) { WriteFile(root_ / name, data); }
  void Mount() { MountResources(Pattern("*.*").c_str()); }
};

TEST_F(ShapeCache, ModelsGiveTheNodeTreePartIdsAndPieces) {
  Put("plane.k7d", arkpress::writeK7D(Plane()));
  Mount();
  Shape* shape = LoadShape("plane.k7d", 2.0f);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->nodeCount, 4);
  EXPECT_EQ(shape->vertexCount, 452);
  EXPECT_EQ(shape->faceCount, 455);
  ASSERT_EQ(shape->bitmapCount, 2);
  EXPECT_STREQ(shape->bitmapNames[1], "glass");
  EXPECT_STREQ(shape->modelName, "plane.k7d");
  ModelNode* n = shape->nodes;
  EXPECT_EQ(shape->root, &n[0]);
  // Tree links and part ids; the root has no parent and takes the root id.
  EXPECT_EQ(n[0].partId, PART_ID_ROOT);
  EXPECT_EQ(n[1].partId, 1);
  EXPECT_EQ(n[2].partId, 0x10000);
  EXPECT_EQ(n[3].partId, 0x20000 + 72);
  EXPECT_EQ(n[0].child, &n[1]);
  EXPECT_EQ(n[1].sibling, &n[2]);
  EXPECT_EQ(n[2].sibling, &n[3]);
  EXPECT_EQ(n[3].sibling, nullptr);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(n[i].parent, &n[0]);
  EXPECT_EQ(n[0].parent, nullptr);
  EXPECT_EQ(n[2].shape, shape);
  // Offsets scaled; the spare and rotations as in the file; flags.
  EXPECT_FLOAT_EQ(n[2].offsetX, 1.0f);
  EXPECT_FLOAT_EQ(n[2].offsetY, 0.5f);
  EXPECT_FLOAT_EQ(n[2].spare, 7.0f);
  EXPECT_FLOAT_EQ(n[2].rotationZ, 0.3f);
  EXPECT_EQ(n[2].extra, -3);
  EXPECT_EQ(n[2].flags, 0x10 | MODEL_NODE_OFFSET | MODEL_NODE_LOADED);
  EXPECT_EQ(n[1].flags, 0x10 | MODEL_NODE_OFFSET | MODEL_NODE_LOADED);  // 0.005 * 2 reaches 0.009
  // 450 faces of one bitmap: 225 + 225, then each half in turn.
  EXPECT_EQ(PieceFaces(n[1]), (std::vector<int>{113, 112, 113, 112}));
  const TerrainMesh* first = n[1].meshes;
  EXPECT_EQ(first->vertexCount, 115);  // a strip: each face adds one vertex
  EXPECT_NE(first->planes, nullptr);
  // Runs 0 0 | 1 1 | 0 merge into one piece per bitmap, unused vertices dropped.
  ASSERT_EQ(PieceFaces(n[2]), (std::vector<int>{3, 2}));
  const TerrainMesh* metal = n[2].meshes;
  const TerrainMesh* glass = metal->next;
  EXPECT_EQ(metal->bitmapIndex, 0);
  EXPECT_EQ(glass->bitmapIndex, 1);
  EXPECT_EQ(metal->vertexCount, 9);  // 0..3 and 20..21 from the first run, 8, 9, 24 from the last
  EXPECT_EQ(glass->vertexCount, 6);
  for (const TerrainMesh* m : {metal, glass})
    for (int i = 0; i < m->faceCount * 3; ++i) {
      ASSERT_GE(m->indices[i], 0);
      ASSERT_LT(m->indices[i], m->vertexCount);
    }
  // The last merged face (file vertex 400 + 24) keeps its own vertex.
  EXPECT_FLOAT_EQ(metal->vertices[metal->indices[3 * 2 + 2]].x, 2.0f * 424);
  EXPECT_EQ(n[0].meshes, nullptr);
  EXPECT_EQ(n[3].meshes, nullptr);
  // Vertices: scaled, w 1.0, a coordinate out of range clears u and v.
  const ModelVertex* v = first->vertices;
  EXPECT_FLOAT_EQ(v[1].x, 2.0f);
  EXPECT_FLOAT_EQ(v[1].w, 1.0f);
  EXPECT_FLOAT_EQ(v[1].textureU, 0.5f);
  EXPECT_FLOAT_EQ(v[3].textureU, 0.0f);
  EXPECT_FLOAT_EQ(v[3].textureV, 0.0f);
}

TEST_F(ShapeCache, NamesAreCachedExactlyAndGermPilotsAreNotSplit) {
  std::vector<uint8_t> plane = arkpress::writeK7D(Plane());
  Put("plane.k7d", plane);
  Put("GermPilot1.k7d", plane);
  Put("x.lst", plane);
  Mount();
  Shape* a = LoadShape("plane.k7d", 1.0f);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(LoadShape("plane.k7d", 3.0f), a);  // a later scale is ignored
  EXPECT_FLOAT_EQ(a->nodes[2].offsetX, 0.5f);
  Shape* b = LoadShapeUnscaled("PLANE.K7D");
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  Shape* pilot = LoadShapeUnscaled("GermPilot1.k7d");
  ASSERT_NE(pilot, nullptr);
  EXPECT_EQ(PieceFaces(pilot->nodes[1]), (std::vector<int>{450}));
  Shape* lower = LoadShapeUnscaled("x.lst");  // not ".LST": a model
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(lower->nodeCount, 4);
  EXPECT_EQ(FirstCachedShape(), a);
  EXPECT_EQ(a->next, b);
}

TEST_F(ShapeCache, ModelListsChainTheirModelsAndTheDamagedVersion) {
  std::vector<uint8_t> plane = arkpress::writeK7D(Plane());
  for (const char* name : {"near.k7d", "mid.k7d", "far.k7d", "wreck.k7d"}) Put(name, plane);
  Put("p47.LST", Bytes("3 models\nnear.k7d 100.5\nDAMVERSION wreck.k7d\nmid.k7d 400\nfar.k7d 2000\n"));
  Mount();
  Shape* first = LoadShape("p47.LST", 1.0f);
  ASSERT_NE(first, nullptr);
  std::vector<Shape*> chain;
  for (Shape* s = first; s; s = s->next) chain.push_back(s);
  ASSERT_EQ(chain.size(), 4u);
  const char* names[] = {"near.k7d", "mid.k7d", "far.k7d", "wreck.k7d"};
  const float thresholds[] = {100.5f, 400, 2000};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(chain[size_t(i)]->modelName, names[i]);
    EXPECT_EQ(chain[size_t(i)]->listLength, 3);
    EXPECT_EQ(chain[size_t(i)]->nodeCount, 4);
    if (i < 3) {
      EXPECT_FLOAT_EQ(chain[size_t(i)]->threshold, thresholds[i]);
      EXPECT_STREQ(chain[size_t(i)]->listName, "p47.LST");
    }
  }
  EXPECT_EQ(LoadShape("p47.LST", 1.0f), first);
  EXPECT_EQ(LoadShape("mid.k7d", 1.0f), chain[1]);  // list entries are found by model name too
}

TEST_F(ShapeCache, AModelListReadsItsLastLineWithOrWithoutALineBreak) {
  std::vector<uint8_t> plane = arkpress::writeK7D(Plane());
  Put("near.k7d", plane);
  Put("far.k7d", plane);
  Put("a.LST", Bytes("2\nnear.k7d 100\nfar.k7d 500"));
  Put("b.LST", Bytes("2\r\nnear.k7d 100\r\nfar.k7d 500\r\n"));
  Mount();
  for (const char* list : {"a.LST", "b.LST"}) {
    SCOPED_TRACE(list);
    ResetShapeCache();
    Shape* first = LoadShape(list, 1.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_FLOAT_EQ(first->threshold, 100);
    EXPECT_STREQ(first->next->modelName, "far.k7d");
    EXPECT_FLOAT_EQ(first->next->threshold, 500);
  }
}

TEST_F(ShapeCache, CockpitsKeepTheirPiecesAsStored) {
  arkpress::K7PModel cockpit;
  cockpit.bitmaps = {"panel"};
  arkpress::K7PNode root, needle;
  root.name = "Cockpit";
  root.ids = {-1, -1, 1};
  needle.name = "AirSpeedNdl";
  needle.floats = {0.5f, 0, 0, 0, 0, 0, 1.5f};
  needle.ids = {-1, 0, -1};
  needle.shorts = {2, 4, 11, 0, 0, 2, 0x20, 0};
  arkpress::K7PPiece piece;
  for (int i = 0; i < 4; ++i) {
    arkpress::K7DVertex v;
    v.x = float(i);
    v.unused0 = 1.0f;
    piece.vertices.push_back(v);
  }
  piece.faces = {{0, 1, 2}, {1, 2, 3}};
  // A piece with no vertices (and so no faces) is skipped.
  arkpress::K7PPiece empty;
  empty.bitmapIndex = 0;
  needle.pieces = {empty, piece};
  cockpit.nodes = {root, needle};
  Put("pit.k7p", arkpress::writeK7P(cockpit));
  Mount();
  Shape* shape = LoadShape("pit.k7p", 0.5f);
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->nodeCount, 2);
  const ModelNode& n = shape->nodes[1];
  EXPECT_EQ(shape->nodes[0].partId, PART_ID_ROOT);
  EXPECT_EQ(n.partId, 413);
  EXPECT_EQ(n.parent, &shape->nodes[0]);
  EXPECT_EQ(shape->nodes[0].child, &n);
  EXPECT_FLOAT_EQ(n.offsetX, 0.25f);
  EXPECT_EQ(n.extra, 11);
  EXPECT_EQ(n.flags, 0x20 | MODEL_NODE_OFFSET | MODEL_NODE_LOADED);
  ASSERT_NE(n.meshes, nullptr);
  EXPECT_EQ(n.meshes->faceCount, 2);
  EXPECT_EQ(n.meshes->vertexCount, 4);
  EXPECT_FLOAT_EQ(n.meshes->vertices[3].x, 1.5f);
  EXPECT_EQ(n.meshes->indices[5], 3);
  EXPECT_EQ(n.meshes->next, nullptr);
}

TEST_F(ShapeCache, MalformedOrMissingModelsAreRefused) {
  auto with = [](auto change) {
    arkpress::K7DModel m = Plane();
    change(m);
    return arkpress::writeK7D(m);
  };
  std::vector<uint8_t> plane = arkpress::writeK7D(Plane());
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"vertex.k7d", with([](arkpress::K7DModel& m) { m.faces[451].vertexC = 60; })},  // 400 + 60 > 451
      {"negative.k7d", with([](arkpress::K7DModel& m) { m.faces[3].vertexA = -1; })},
      {"faces.k7d", with([](arkpress::K7DModel& m) { m.nodes[2].counts[1] = 453; })},
      {"link.k7d", with([](arkpress::K7DModel& m) { m.nodes[1].ids[3] = 4; })},
      {"loop.k7d", with([](arkpress::K7DModel& m) { m.nodes[3].ids[0] = 1; })},          // sibling cycle
      {"parents.k7d", with([](arkpress::K7DModel& m) { m.nodes[0].ids[2] = 3; })},       // parent cycle
      // The first node is its own child below another root: no walk from a
      // root reaches it, but the draw walk starts there.
      {"selfchild.k7d", with([](arkpress::K7DModel& m) {
         m.nodes[0].ids[2] = 4;
         m.nodes[0].ids[3] = 0;
         m.nodes.push_back(Node("Spare", -1, -1, -1, 0, 0, 0, 0));
       })},
      {"shared.k7d", with([](arkpress::K7DModel& m) { m.nodes[2].ids[3] = 3; })},  // 3 is a child twice
      {"rootloop.k7d", with([](arkpress::K7DModel& m) { m.nodes[0].ids[0] = 0; })},  // a root its own sibling
      {"short.k7d", std::vector<uint8_t>(plane.begin(), plane.end() - 100)},
      {"empty.k7d", std::vector<uint8_t>(16, 0)},
  };
  for (const Case& c : cases) Put(c.name, c.data);
  Put("good.k7d", plane);
  Put("list.LST", Bytes("2\nvertex.k7d 10\ngood.k7d 20\n"));
  Mount();
  for (const Case& c : cases) {
    ShapeMessages().clear();
    EXPECT_EQ(LoadShapeUnscaled(c.name), nullptr) << c.name;
    EXPECT_EQ(ShapeMessages().size(), 1u) << c.name;
  }
  EXPECT_EQ(FirstCachedShape(), nullptr);
  EXPECT_EQ(LoadShapeUnscaled("absent.k7d"), nullptr);
  EXPECT_EQ(LoadShapeUnscaled("absent.LST"), nullptr);
  EXPECT_EQ(LoadShapeUnscaled("ThisModelNameIsMuchTooLongToFit.k7d"), nullptr);
  // The bad entry of a list is skipped; the rest still loads.
  Shape* list = LoadShapeUnscaled("list.LST");
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->modelName, "good.k7d");
  EXPECT_EQ(list->next, nullptr);
}

// A missing archive leaves many models missing: each is named once, the
// first with the archives it was looked for in.
TEST_F(ShapeCache, MissingModelsAreNamedOnceWithTheArchivesLookedIn) {
  Put("world.sqs", BuildArchive({{"GROUND.K7D", arkpress::writeK7D(Plane())}}));
  Put("fonts.sqs", BuildArchive({{"FONT.TXT", Bytes("f")}}));
  Mount();
  for (int round = 0; round < 3; ++round)
    for (const char* name : {"DEER.k7d", "P51.LST", "TREE.k7d"}) EXPECT_EQ(LoadShapeUnscaled(name), nullptr);
  EXPECT_EQ(ShapeMessages(), (std::vector<std::string>{
                                 "Model not found: DEER.k7d (looked for in the mounted archives: FONTS.SQS, WORLD.SQS)",
                                 "Model list not found: P51.LST", "Model not found: TREE.k7d"}));
  // A new run of the cache names them again.
  ResetShapeCache();
  ShapeMessages().clear();
  EXPECT_EQ(LoadShapeUnscaled("DEER.k7d"), nullptr);
  EXPECT_EQ(ShapeMessages().size(), 1u);
  // When a list is the first to be missing, its message says where.
  ResetShapeCache();
  ShapeMessages().clear();
  EXPECT_EQ(LoadShapeUnscaled("P51.LST"), nullptr);
  EXPECT_EQ(LoadShapeUnscaled("DEER.k7d"), nullptr);
  EXPECT_EQ(ShapeMessages(), (std::vector<std::string>{
                                 "Model list not found: P51.LST (looked for in the mounted archives: FONTS.SQS, WORLD.SQS)",
                                 "Model not found: DEER.k7d"}));
  // With the models' archive named, a model missing from it is still named;
  // with the archive itself missing (named at start), nothing more is said.
  for (const char* archive : {"WORLD.SQS", "MODELS.SQI"}) {
    SCOPED_TRACE(archive);
    ResetShapeCache();
    ShapeMessages().clear();
    SetModelArchive(archive);
    EXPECT_EQ(LoadShapeUnscaled("DEER.k7d"), nullptr);
    EXPECT_EQ(LoadShapeUnscaled("P51.LST"), nullptr);
    EXPECT_EQ(ShapeMessages().size(), std::string(archive) == "WORLD.SQS" ? 2u : 0u);
  }
  SetModelArchive(nullptr);
}

TEST_F(ShapeCache, ADamagedArchiveMemberIsNotCalledMissing) {
  std::vector<uint8_t> archive = BuildArchive({{"BROKEN.K7D", arkpress::writeK7D(Plane()), arkpress::kImplodeBinary}});
  // Spoil the compressed bytes after the directory.
  const size_t data = arkpress::kSQSHeaderSize + arkpress::kSQSEntrySize;
  for (size_t i = data + 2; i < archive.size(); ++i) archive[i] = uint8_t(0xFF - archive[i]);
  Put("models.sqs", archive);
  Mount();
  EXPECT_EQ(LoadShapeUnscaled("broken.k7d"), nullptr);
  ASSERT_EQ(ShapeMessages().size(), 1u);
  EXPECT_EQ(ShapeMessages()[0], "Damaged model, cannot be read: broken.k7d");
}

}  // namespace

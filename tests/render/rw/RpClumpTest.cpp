/*
 * Tests geometries, atomics and clumps, mostly by writing them to records and reading them back.
 * The helpers build a small box model or a skinned strip, and the tests compare what is read with
 * the source, or damage the bytes and expect a refusal. Without a device a read geometry gets no
 * index lists; the draw fixture supplies one, so reading also builds lists, skin subsets and
 * buffers. Atomics share instanced geometry through a static table, so the use counts depend on
 * every atomic that is alive. Objects are reference counted, and each test gives back what it
 * created.
 */
#include "render/rw/RpClump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/PackTestFiles.h"
#include "platform/collide/CollideQueries.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderTestLog.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpSkin.h"
#include "render/rw/RpUserDataArray.h"
#include "render/rw/RwDrawFixture.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwMemoryStream.h"
#include "render/rw/RwRecordBytes.h"
#include "support/ScopedPack.h"

namespace {

constexpr uint32_t kBoxFlags = 0x2 | 0x4 | 0x10;

// A unit box: 8 corners, 12 triangles; triangles 0-5 use material 0, the rest material
// materials - 1. One reference.
RpGeometry* MakeBox(uint32_t flags = kBoxFlags, int materials = 1, const char* name = "box") {
  // The corner number holds its position in bits: x is bit 0, y is bit 1 and z is bit 2. Triangles
  // 0 and 1 use corners 0 to 3 and so form the z = 0 side, which ExpectBoxHitFromBelow relies on.
  static const uint16_t kFaces[12][3] = {{0, 1, 2}, {2, 1, 3}, {4, 6, 5}, {5, 6, 7},
                                         {0, 4, 1}, {1, 4, 5}, {2, 3, 6}, {3, 7, 6},
                                         {0, 2, 4}, {4, 2, 6}, {1, 5, 3}, {3, 5, 7}};
  RpGeometry* g = RpGeometry::Create(8, 12, flags);
  g->SetName(name);
  for (int t = 0; t < 12; ++t) {
    std::memcpy(g->GetTriangles()[t].vertIndex, kFaces[t], 6);
    g->GetTriangles()[t].matIndex = uint16_t(t < 6 ? 0 : materials - 1);
  }
  RpMorphTarget* target = g->GetMorphTarget(0);
  for (int v = 0; v < 8; ++v) {
    float* p = target->GetVertices() + 3 * v;
    p[0] = float(v & 1);
    p[1] = float((v >> 1) & 1);
    p[2] = float((v >> 2) & 1);
    // The flags decide whether the target has normals and texture coordinates, so both pointers
    // may be null.
    if (float* n = target->GetNormals()) {
      n[3 * v] = 0;
      n[3 * v + 1] = 1;
      n[3 * v + 2] = 0;
    }
    if (float* uv = target->GetTexCoords(1)) {
      // Adding half of z gives all eight corners different coordinates; corner 5 at (1, 0, 1) gets
      // (1.5, 0).
      uv[2 * v] = p[0] + 0.5f * p[2];
      uv[2 * v + 1] = p[1];
    }
  }
  // Must follow the loop above, as the sphere is worked out from the finished positions.
  target->CalcBoundingSphere();
  for (int m = 0; m < materials; ++m) {
    RpMaterial* material = RpMaterial::Create();
    // Red differs by material, so a test can tell which one it got: material 1 has 40.
    const uint8_t colour[4] = {uint8_t(40 * m), 200, 10, 255};
    RpMaterial::SetColor(material, colour);
    g->AddMaterial(material, -1);
    // The geometry holds its own reference, so the one from Create is given back.
    RpMaterial::Release(material);
  }
  return g;
}

// Adds a one-element integer array that a read geometry reports through GetInstance, and that
// makes atomics share their geometry when they are read.
void MarkInstanced(RpGeometry* g) {
  const int index = g->AddUserDataArray("instanceGeo", RpUserDataArray::kFormatInt, 1);
  RpUserDataArray::SetInt(g->GetUserDataArray(index), 0, 1);
}

// An atomic named name with geometry g on frame.
RpAtomic* Hang(RwFrame* frame, const char* name, RpGeometry* g) {
  RpAtomic* atomic = RpAtomic::Create();
  atomic->SetName(name);
  RpAtomic::SetGeometry(atomic, g);
  RwShape::SetFrame(atomic, frame);
  return atomic;
}

// root (atomics box1Shape, box2Shape: one instanced geometry each) with a child "lid" (an
// atomic "lidShape" with its own plain geometry, two materials).
RpClump* MakeModel() {
  RpClump* clump = RpClump::Create();
  RwFrame* root = RwFrame::Create();
  root->SetName("root");
  RpClump::SetFrame(clump, root);
  RwFrame* lid = RwFrame::Create();
  lid->SetName("lid");
  // Gives the lid's matrix a value that the root's lacks, so a test can see which frame was used.
  lid->GetModelling().m[13] = 2.5f;
  RwFrame::AddChild(root, lid);
  for (const char* name : {"box1Shape", "box2Shape"}) {
    // The two boxes are separate objects here; reading the model is what merges them, since both
    // atomic names reduce to "box".
    RpGeometry* g = MakeBox();
    MarkInstanced(g);
    Hang(root, name, g);
    RpGeometry::Release(g);
  }
  RpGeometry* plain = MakeBox(kBoxFlags, 2, "lidGeo");
  Hang(lid, "lidShape", plain);
  RpGeometry::Release(plain);
  return clump;
}

// Returns what CreateFromStream gives, null included, and the caller releases it. The cast is
// needed because a memory block holds a non-const pointer, although the stream is opened for
// reading.
RpClump* ReadClump(const std::vector<uint8_t>& bytes) {
  RwMemoryBlock block{const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size())};
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  RpClump* clump = RpClump::CreateFromStream(stream);
  RwStream::Close(stream);
  return clump;
}

// Compares the counts first, so the comparison of 8 bytes a triangle (three corners and a
// material, 16 bits each) stays inside both arrays.
bool SameTriangles(const RpGeometry* a, const RpGeometry* b) {
  return a->GetNumTriangles() == b->GetNumTriangles() &&
         std::memcmp(a->GetTriangles(), b->GetTriangles(), 8u * size_t(a->GetNumTriangles())) == 0;
}

// A ray along z into the unit box's tree hits the z = 0 side first, 5 units on.
void ExpectBoxHitFromBelow(const collide::Model& model) {
  collide::RayCollider ray;
  collide::CollisionFaces faces;
  ray.SetDestination(&faces);
  // Keeping the closest hit gives exactly one face although the ray also leaves through the far
  // side, and without culling the winding of the triangles does not matter.
  ray.SetClosestHit(true);
  ray.SetCulling(false);
  ASSERT_TRUE(ray.Collide(collide::Ray{{0.25f, 0.75f, -5}, {0, 0, 1}}, model));
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_LT(faces[0].faceID, 2u);
  EXPECT_FLOAT_EQ(faces[0].distance, 5.0f);
}

class RpGeometryRecordTest : public testenv::PackFolderTest {
 protected:
  // The table is static and would carry its entries over into the next test.
  void TearDown() override { RpAtomic::EmptyInstanceTable(); }
};

class RpClumpDrawTest : public RwDrawTest {};

}  // namespace

TEST_F(RpGeometryRecordTest, RecordReadsBackWithItsParts) {
  RpGeometry* g = MakeBox(kBoxFlags, 2);
  MarkInstanced(g);
  ASSERT_NE(g->AddMorphTarget(true), nullptr);
  const std::vector<uint8_t> bytes = WriteRecord(*g);
  EXPECT_EQ(int32_t(bytes.size()), g->StreamSize());

  RpGeometry back;
  ASSERT_TRUE(ReadRecord(back, bytes));
  EXPECT_EQ(back.GetFlags(), kBoxFlags);  // no device: no buffers, no index lists
  EXPECT_TRUE(SameTriangles(&back, g));
  // Two targets read make a blend shape: "orig" joins them, and is not written again.
  ASSERT_EQ(back.GetNumMorphTargets(), 3);
  EXPECT_STREQ(back.GetMorphTarget(2)->GetName(), "orig");
  EXPECT_EQ(back.GetNumMaterials(), 2);
  EXPECT_EQ(RpMaterial::GetColor(back.GetMaterial(1))[0], 40);
  EXPECT_EQ(back.GetUserDataArrayCount(), 1);
  EXPECT_EQ(back.GetInstance(), 1);
  // Writing the read geometry again gives the same bytes, which also shows that "orig" was left
  // out.
  EXPECT_EQ(WriteRecord(back), bytes);
  RpGeometry::Release(g);
}

TEST_F(RpGeometryRecordTest, TextureSetsFollowTheFlags) {
  // Bit 0x4 alone means one set. With 0x80 the number comes from the bits above 16 and wins over
  // 0x4: 0x4 | 0x80 | 3 << 16 gives 3, not 1 or 4.
  struct Case {
    uint32_t flags;
    int sets;
  } cases[] = {{0x2, 0},
               {0x2 | 0x4, 1},
               {0x2 | 0x80 | (3u << 16), 3},
               {0x2 | 0x4 | 0x80 | (3u << 16), 3},
               {0x2 | 0x80 | (8u << 16), 8}};
  for (const Case& c : cases) {
    RpGeometry* g = MakeBox(c.flags);
    RpGeometry back;
    ASSERT_TRUE(ReadRecord(back, WriteRecord(*g))) << std::hex << c.flags;
    EXPECT_EQ(back.GetTexSetCount(), c.sets) << std::hex << c.flags;
    if (c.sets > 0) {
      // Sets are numbered from 1, so the count itself is the last valid number.
      EXPECT_NE(back.GetMorphTargetTexCoords(0, c.sets), nullptr);
    }
    EXPECT_EQ(back.GetMorphTargetTexCoords(0, c.sets + 1), nullptr);
    RpGeometry::Release(g);
  }
}

TEST_F(RpGeometryRecordTest, BadRecordsAreRefusedNamingTheFile) {
  ScopedTestLog log(m_dir);
  RpGeometry* g = MakeBox(kBoxFlags, 2);
  RpSkin* skin = RpSkin::Create(8, 3, nullptr, nullptr, nullptr);
  g->SetSkin(skin);
  const std::vector<uint8_t> good = WriteRecord(*g);
  // Every cut of the record is refused.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    RpGeometry back;
    // Steps of seven bytes make the cuts fall inside fields as well as between them.
    EXPECT_FALSE(ReadRecord(back, std::vector<uint8_t>(good.begin(), good.begin() + cut))) << cut;
  }
  const size_t header = size_t(g->RwObject::StreamSize());
  const size_t triangles = header + 12;
  // 96 is twelve triangles of 8 bytes, and 16 * 8 steps over four float weights for each of the
  // eight vertices. The offset lands on the first vertex's bone bytes, which depends on the order
  // in which the record is written.
  const size_t skinBones = triangles + 96 + 4 + g->GetMorphTarget(0)->StreamSize() + 4 +
                           size_t(skin->RwObject::StreamSize()) + 8 + 16 * 8;
  // Several cases use the first value out of range: vertex 8 of 8, material 2 of 2 and bone 3 of
  // 3. The vertex count is 0x00010001, or 65537, in little-endian bytes.
  struct Bad {
    size_t offset;
    std::vector<uint8_t> bytes;
    const char* message;
  } bad[] = {
      {header, {0xFF, 0xFF, 0xFF, 0x0F}, "runs past"},                   // numTriangles
      {header + 4, {0x01, 0x00, 0x01, 0x00}, "with 65537"},              // numVertices
      {triangles + 2, {8, 0}, "triangle 0 names vertex 8 of 8"},         // a corner
      {triangles + 8 * 11 + 6, {2, 0}, "triangle 11 names material 2"},  // a material word
      {skinBones + 3, {3}, "skin bone index 3 is not below the bone count 3"},
  };
  for (const Bad& b : bad) {
    std::vector<uint8_t> bytes = good;
    // One field is overwritten in a fresh copy of the good record, so the refusal can come from
    // that field alone.
    std::memcpy(&bytes[b.offset], b.bytes.data(), b.bytes.size());
    const std::string path = Path("bad.dfx");
    packtest::WriteText(path, std::string(bytes.begin(), bytes.end()));
    // Read from a file rather than from memory, because the logged message has to begin with the
    // path.
    RwStream* in = RwStream::Open(RwStream::kKindFile, RwStream::kModeRead, path.c_str());
    ASSERT_NE(in, nullptr);
    RpGeometry back;
    EXPECT_FALSE(back.StreamRead(in)) << b.message;
    RwStream::Close(in);
    EXPECT_TRUE(log.Holds(path + ": ")) << b.message;
    EXPECT_TRUE(log.Holds(b.message)) << log.Text();
    std::remove(path.c_str());
  }
  RpGeometry::Release(g);
}

TEST_F(RpGeometryRecordTest, MaterialsAndCollisionTree) {
  RpGeometry* g = MakeBox(kBoxFlags, 1);
  RpMaterial* first = g->GetMaterial(0);
  const int32_t refs = first->GetRefCount();
  EXPECT_EQ(g->FindOrAddMaterial(first), 0);
  // A material that is already in the list is found by pointer and gains no reference.
  EXPECT_EQ(first->GetRefCount(), refs);
  RpMaterial* extra = RpMaterial::Create();
  EXPECT_EQ(g->FindOrAddMaterial(extra), 1);
  // The materials added before left no entry in the world index list, so 7 becomes its entry 0.
  // The lookup turns that position into a material position and answers material 0, not extra.
  g->AddMaterial(extra, 7);
  EXPECT_EQ(g->FindMaterialByWorldIndex(7), g->GetMaterial(0));  // list entry 0 is world 7
  EXPECT_EQ(g->FindMaterialByWorldIndex(3), nullptr);
  RpMaterial::Release(extra);

  EXPECT_FALSE(g->HasCollisionTree());
  ASSERT_TRUE(g->BuildCollisionTree());
  const size_t nodes = g->GetCollisionModel().Nodes().size();
  ASSERT_TRUE(g->BuildCollisionTree());
  // A second build leaves the tree as it is and does not add to its nodes.
  EXPECT_EQ(g->GetCollisionModel().Nodes().size(), nodes);
  ExpectBoxHitFromBelow(g->GetCollisionModel());
  RpGeometry::Release(g);
}

// The collision bit asks for the tree on read; the first call that needs it builds it, once,
// as an eager build would have, and a save writes the same bytes whether or not it was built.
TEST_F(RpGeometryRecordTest, ReadAtomicsBuildTheirCollisionTreeOnFirstUse) {
  RpGeometry* box = MakeBox();
  RpAtomic* atomic = RpAtomic::Create();
  atomic->AddRef();
  atomic->SetName("box1Shape");
  RpAtomic::SetGeometry(atomic, box);
  // Written before the box builds its own tree, which then serves as the eager result to compare
  // with.
  const std::vector<uint8_t> bytes = WriteRecord(*atomic);
  ASSERT_TRUE(box->BuildCollisionTree());

  RpAtomic* read = RpAtomic::Create();
  read->AddRef();
  ASSERT_TRUE(ReadRecord(*read, bytes));
  RpGeometry* g = RpAtomic::GetGeometry(read);
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->HasCollisionTree());
  EXPECT_TRUE(g->IsCollisionTreeRequested());
  // Saving must not trigger the pending build, and the bytes must not show that a build is
  // pending.
  EXPECT_EQ(WriteRecord(*read), bytes);

  // This getter does the pending build and clears the request, so it changes the geometry the
  // first time.
  const collide::Model& model = g->GetCollisionModel();
  EXPECT_TRUE(g->HasCollisionTree());
  EXPECT_FALSE(g->IsCollisionTreeRequested());
  const std::vector<collide::TreeNode> eager = box->GetCollisionModel().Nodes();
  ASSERT_EQ(model.Nodes().size(), eager.size());
  EXPECT_EQ(std::memcmp(model.Nodes().data(), eager.data(), eager.size() * sizeof eager[0]), 0);
  const collide::TreeNode* nodes = model.Nodes().data();
  // The same node address as before shows that the storage was not replaced.
  EXPECT_EQ(g->GetCollisionModel().Nodes().data(), nodes);  // not rebuilt
  ASSERT_TRUE(g->BuildCollisionTree());
  EXPECT_EQ(g->GetCollisionModel().Nodes().data(), nodes);
  ExpectBoxHitFromBelow(g->GetCollisionModel());
  EXPECT_EQ(WriteRecord(*read), bytes);

  // Without the collision bit nothing is asked for and the getter builds nothing.
  RpAtomic* plain = RpAtomic::Create();
  plain->AddRef();
  // Has to come before the read. The bytes are the same as above, so it is the receiving atomic's
  // flags that decide whether a tree is asked for.
  RpAtomic::SetFlags(plain, 0);
  ASSERT_TRUE(ReadRecord(*plain, bytes));
  RpGeometry* pg = RpAtomic::GetGeometry(plain);
  EXPECT_FALSE(pg->IsCollisionTreeRequested());
  EXPECT_FALSE(pg->GetCollisionModel().HasTree());
  EXPECT_FALSE(pg->HasCollisionTree());

  plain->Release();
  read->Release();
  atomic->Release();
  RpGeometry::Release(box);
}

TEST_F(RpGeometryRecordTest, AtomicsClumpsAndNames) {
  // The name is cut at "Shape" and then loses its trailing digits: "tree12Shape3" becomes
  // "tree12", then "tree". Without "Shape" just the digits go, and "Shape" alone leaves an empty
  // name.
  EXPECT_EQ(RpAtomic::InstanceBaseName("tree12Shape3"), PString("tree"));
  EXPECT_EQ(RpAtomic::InstanceBaseName("box1Shape"), PString("box"));
  EXPECT_EQ(RpAtomic::InstanceBaseName("Shape"), PString(""));
  EXPECT_EQ(RpAtomic::InstanceBaseName("rock7"), PString("rock"));

  RpClump* a = MakeModel();
  RpClump* b = RpClump::Create();
  RpClump::SetFrame(b, RwFrame::Create());
  ASSERT_EQ(RpClump::GetNumAtomics(a), 3);
  RpAtomic* lid = RpClump::GetAtomic(a, 2);
  // An atomic belongs to the clump of its frame, so changing the frame takes it out of one clump's
  // list and puts it into the other's.
  RwShape::SetFrame(lid, RpClump::GetFrame(b));
  EXPECT_EQ(RpClump::GetNumAtomics(a), 2);
  ASSERT_EQ(RpClump::GetNumAtomics(b), 1);
  EXPECT_EQ(RpClump::GetAtomic(b, 0), lid);
  EXPECT_EQ(RpAtomic::GetClump(lid), b);

  int calls = 0;
  RpClump::ForAllAtomics(
      a,
      [](RpAtomic*, void* data) -> RpAtomic* {
        ++*static_cast<int*>(data);
        // Null from the callback ends the walk, so one call is counted although the clump still
        // has two atomics.
        return nullptr;
      },
      &calls);
  EXPECT_EQ(calls, 1);

  RpAtomic* first = RpClump::GetAtomic(a, 0);
  RpAtomic::SetFlags(first, 0x30001);
  RpAtomic::SetFlags(first, 0x4);
  // The second call replaced the low bit 0x1 by 0x4, while 0x30000 from the first call stayed.
  EXPECT_EQ(RpAtomic::GetFlags(first), 0x30004u);
  RpAtomic* copy = RpAtomic::Clone(first);
  // A clone shares the geometry of its source instead of copying it.
  EXPECT_EQ(RpAtomic::GetGeometry(copy), RpAtomic::GetGeometry(first));
  EXPECT_EQ(RpAtomic::GetFlags(copy), 0x30004u);
  EXPECT_STREQ(copy->GetName(), "box1Shape");
  RpAtomic::Destroy(copy);

  RpClump* sphere = RpClump::CreateWithSphere(PVec3{1, 2, 3}, 4);
  ASSERT_EQ(RpClump::GetNumAtomics(sphere), 1);
  const RwSphere s = RpAtomic::GetBoundingSphere(RpClump::GetAtomic(sphere, 0));
  EXPECT_EQ(s.radius, 4.0f);
  EXPECT_EQ(s.center.y, 2.0f);
  EXPECT_EQ(RpClump::GetFrame(sphere)->GetShapes().GetCount(), 1);
  RpClump::Release(sphere);

  // An atomic without geometry reads none and makes no hierarchy.
  RpAtomic* empty = RpAtomic::Create();
  empty->AddRef();
  RpAtomic* read = RpAtomic::Create();
  read->AddRef();
  ASSERT_TRUE(ReadRecord(*read, WriteRecord(*empty)));
  EXPECT_EQ(RpAtomic::GetGeometry(read), nullptr);
  EXPECT_EQ(RpAtomic::GetHierarchy(read), nullptr);
  read->Release();
  empty->Release();
  RpClump::Release(a);
  RpClump::Release(b);
}

TEST_F(RpClumpDrawTest, ModelFileReadsBackAndSharesInstancedGeometry) {
  RpClump* model = MakeModel();
  const std::vector<uint8_t> bytes = WriteRecord(*model);
  EXPECT_EQ(int32_t(bytes.size()), model->StreamSize());

  RpClump* back = ReadClump(bytes);
  ASSERT_NE(back, nullptr);
  RwFrame* root = RpClump::GetFrame(back);
  EXPECT_STREQ(root->GetName(), "root");
  ASSERT_NE(root->GetChild(), nullptr);
  EXPECT_STREQ(root->GetChild()->GetName(), "lid");
  EXPECT_EQ(root->GetChild()->GetModelling().m[13], 2.5f);
  ASSERT_EQ(RpClump::GetNumAtomics(back), 3);  // depth first: the root's, then the child's
  const char* names[] = {"box1Shape", "box2Shape", "lidShape"};
  for (int i = 0; i < 3; ++i) {
    RpAtomic* atomic = RpClump::GetAtomic(back, i);
    EXPECT_STREQ(atomic->GetName(), names[i]);
    const RpGeometry* original = RpAtomic::GetGeometry(RpClump::GetAtomic(model, i));
    const RpGeometry* read = RpAtomic::GetGeometry(atomic);
    EXPECT_TRUE(SameTriangles(read, original)) << names[i];
    EXPECT_EQ(read->GetNumMaterials(), original->GetNumMaterials());
    // Reading with a device adds the bit 0x1000000, which the source geometry lacks because it was
    // never read.
    EXPECT_EQ(read->GetFlags(), original->GetFlags() | 0x1000000);
    EXPECT_TRUE(read->IsCollisionTreeRequested());
    // One index list for each material: one for the boxes and two for the lid.
    EXPECT_EQ(read->GetMorphTarget(0)->GetNumIndexLists(), original->GetNumMaterials());
  }
  RpAtomic* box1 = RpClump::GetAtomic(back, 0);
  RpAtomic* box2 = RpClump::GetAtomic(back, 1);
  RpAtomic::SetWorldTransform(RpClump::GetAtomic(back, 2));
  EXPECT_EQ(g_DeviceMatrices.world.m[13], 2.5f);  // the lid's frame
  // Two geometries were written, but both atomics now point to one, counted twice under a single
  // table entry.
  EXPECT_EQ(RpAtomic::GetGeometry(box1), RpAtomic::GetGeometry(box2));
  EXPECT_EQ(RpAtomic::GetInstanceUseCount("box"), 2);
  EXPECT_EQ(RpAtomic::GetNumInstances(), 1);

  // Saving after instancing keeps the index lists: the saved model reads back to itself.
  const std::vector<uint8_t> saved = WriteRecord(*back);
  RpClump* again = ReadClump(saved);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(WriteRecord(*again), saved);
  // The second clump reads its boxes into the same entry: two atomics from each clump make 4, and
  // releasing that clump takes its two away.
  EXPECT_EQ(RpAtomic::GetInstanceUseCount("box"), 4);
  RpClump::Release(again);
  EXPECT_EQ(RpAtomic::GetInstanceUseCount("box"), 2);

  // One user gone leaves the geometry; both gone remove the entry.
  RpGeometry* shared = RpAtomic::GetGeometry(box1);
  // Detached first, so neither the frame nor the clump still lists the atomic when it is
  // destroyed. That is why the clump ends with one atomic below.
  RwShape::SetFrame(box1, nullptr);
  RpAtomic::Destroy(box1);
  EXPECT_EQ(RpAtomic::GetInstanceUseCount("box"), 1);
  EXPECT_EQ(RpAtomic::GetGeometry(box2), shared);
  // The source model's geometry is a separate object, so it can show that the shared one is still
  // intact after losing a user.
  EXPECT_EQ(SameTriangles(shared, RpAtomic::GetGeometry(RpClump::GetAtomic(model, 0))), true);
  RwShape::SetFrame(box2, nullptr);
  RpAtomic::Destroy(box2);
  EXPECT_EQ(RpAtomic::GetNumInstances(), 0);
  EXPECT_EQ(RpClump::GetNumAtomics(back), 1);
  RpClump::Release(back);
  RpClump::Release(model);
}

namespace {

// A strip of n quads along x, two triangles each, material (quad % materials); vertex 2q and
// 2q + 1 hang fully on bone q + 1.
RpGeometry* MakeSkinnedStrip(int quads, int materials) {
  // One more column of vertices than quads, two to a column. Twelve quads have 26 vertices and 24
  // triangles, and quad q touches bones q + 1 and q + 2.
  const int nv = 2 * (quads + 1);
  RpGeometry* g = RpGeometry::Create(nv, 2 * quads, 0x2 | 0x4);
  for (int q = 0; q < quads; ++q) {
    RpTriangle* t = g->GetTriangles() + 2 * q;
    const auto a = uint16_t(2 * q);
    // Both triangles share the edge from a + 1 to a + 2, the second one turned so that their
    // winding agrees.
    t[0] = {{a, uint16_t(a + 1), uint16_t(a + 2)}, uint16_t(q % materials)};
    t[1] = {{uint16_t(a + 2), uint16_t(a + 1), uint16_t(a + 3)}, uint16_t(q % materials)};
  }
  float* p = g->GetMorphTarget(0)->GetVertices();
  float* uv = g->GetMorphTarget(0)->GetTexCoords(1);
  std::vector<float> weights(4 * size_t(nv), 0.0f);
  std::vector<uint8_t> bones(4 * size_t(nv), 0);
  for (int v = 0; v < nv; ++v) {
    p[3 * v] = float(v / 2);
    p[3 * v + 1] = float(v % 2);
    p[3 * v + 2] = 0;
    uv[2 * v] = p[3 * v];
    uv[2 * v + 1] = p[3 * v + 1];
    weights[4 * size_t(v)] = 1.0f;
    bones[4 * size_t(v)] = uint8_t(v / 2 + 1);
    weights[4 * size_t(v) + 1] = 0.001f;  // too light to take a slot
    // This is the last column's bone. If the light weight counted, every quad would need it in its
    // palette and the expected split would change.
    bones[4 * size_t(v) + 1] = uint8_t(quads + 1);
  }
  for (int m = 0; m < materials; ++m) {
    RpMaterial* material = RpMaterial::Create();
    g->AddMaterial(material, -1);
    RpMaterial::Release(material);
  }
  // Bones run from 0 to quads + 1, with 0 left unused, so twelve quads need 14.
  RpSkin* skin = RpSkin::Create(nv, quads + 2, weights.data(), bones.data(), nullptr);
  g->SetSkin(skin);
  return g;
}

// After a rebuild the high byte of matIndex holds the subset of the triangle, and 0xFF there means
// that none took it.
int AssignedTriangles(const RpGeometry* g) {
  int n = 0;
  for (int t = 0; t < g->GetNumTriangles(); ++t) {
    n += (g->GetTriangles()[t].matIndex >> 8) != 0xFF ? 1 : 0;
  }
  return n;
}

}  // namespace

TEST_F(RpClumpDrawTest, SkinSubsetsFollowPalettesAndMaterials) {
  // 12 quads of one material: bones 1..13, ten to a palette.
  RpGeometry* g = MakeSkinnedStrip(12, 1);
  RpSkin* skin = g->GetSkin();
  ASSERT_TRUE(skin->Rebuild(g));
  ASSERT_EQ(skin->GetNumSubsets(), 2);
  EXPECT_EQ(skin->GetSubset(0).usedSlots, 10);
  // Nine quads make 18 triangles and 54 indices, and span ten columns, so 20 vertices. Quads 9 to
  // 11 need bones 10 to 13 and go to the second subset.
  EXPECT_EQ(skin->GetSubset(0).triangles.size(), 18u);  // quads 0-8 use bones 1-10
  EXPECT_EQ(AssignedTriangles(g), 24);
  EXPECT_EQ(skin->GetSubset(0).packedPalette[0], 1u);  // slot 0 + 1; the light influence 0
  EXPECT_EQ(skin->GetSubsetList(0).indexCount, 54);
  EXPECT_EQ(skin->GetSubsetVertexCount(0), 20);  // corners shared by exact comparison
  EXPECT_EQ(skin->GetSubsetList(0).extra[0], 10);
  EXPECT_NE(skin->GetSubsetVertexBuffer(1), 0u);

  // Two materials never share a subset, even when their bones would fit together.
  RpGeometry* two = MakeSkinnedStrip(4, 2);
  // Four quads use bones 1 to 5, which one palette could hold, so the material alone causes the
  // split.
  ASSERT_TRUE(two->GetSkin()->Rebuild(two));
  ASSERT_EQ(two->GetSkin()->GetNumSubsets(), 2);
  EXPECT_EQ(two->GetSkin()->GetSubset(0).materialIndex, 0);
  EXPECT_EQ(two->GetSkin()->GetSubset(1).materialIndex, 1);
  RpGeometry::Release(two);

  // A triangle touching 11 bones fits no palette and is never drawn.
  const int spread[4] = {0, 1, 2, 3};
  std::vector<float> w(4 * 26, 0.0f);
  std::vector<uint8_t> b(4 * 26, 0);
  // The corners of triangle 0 take bones 1-4, 5-8 and 9-12, more than the ten slots of a palette.
  // Triangle 1 uses corners 2, 1 and 3 and needs bones 5-12 and 1, nine in all, so it still fits.
  for (int v = 0; v < 3; ++v) {
    for (int k = 0; k < 4; ++k) {
      w[4 * size_t(v) + k] = 0.25f;
      b[4 * size_t(v) + k] = uint8_t(1 + 4 * v + spread[k]);  // bones 1..12 over three corners
    }
  }
  for (size_t v = 3; v < 26; ++v) {
    w[4 * v] = 1.0f;
    b[4 * v] = 1;
  }
  // Replacing the weights does not regroup the triangles by itself; the rebuild after it does.
  ASSERT_TRUE(skin->Set(26, 14, w.data(), b.data(), nullptr));
  ASSERT_TRUE(skin->Rebuild(g));
  EXPECT_EQ(g->GetTriangles()[0].matIndex >> 8, 0xFF);
  // All 24 but triangle 0.
  EXPECT_EQ(AssignedTriangles(g), 23);
  RpGeometry::Release(g);
}

TEST_F(RpClumpDrawTest, SavingASkinnedGeometryDrawsEachTriangleOnce) {
  RpGeometry* g = MakeSkinnedStrip(12, 1);
  RpGeometry back;
  ASSERT_TRUE(ReadRecord(back, WriteRecord(*g)));
  EXPECT_EQ(back.GetFlags() & 0x1000100, 0x1000100u);
  RpSkin* skin = back.GetSkin();
  ASSERT_EQ(skin->GetNumSubsets(), 2);
  const std::vector<uint8_t> saved = WriteRecord(back);
  // The save rebuilt the subsets in place of the ones built at load.
  ASSERT_EQ(skin->GetNumSubsets(), 2);
  int triangles = 0;
  for (int s = 0; s < skin->GetNumSubsets(); ++s) {
    triangles += skin->GetSubsetList(s).triangleCount;
  }
  // Subsets added to the old ones instead of replacing them would give 48 here, not 24.
  EXPECT_EQ(triangles, back.GetNumTriangles());
  EXPECT_EQ(WriteRecord(back), saved);

  // An atomic reading the skinned geometry gets a hierarchy with the skin's bones.
  RpAtomic* atomic = RpAtomic::Create();
  atomic->AddRef();
  RpAtomic::SetGeometry(atomic, g);
  RpAtomic* read = RpAtomic::Create();
  read->AddRef();
  ASSERT_TRUE(ReadRecord(*read, WriteRecord(*atomic)));
  ASSERT_NE(RpAtomic::GetHierarchy(read), nullptr);
  // The strip's bone count, 12 + 2.
  EXPECT_EQ(RpAtomic::GetHierarchy(read)->GetNodeCount(), 14);
  // Element 15 is the last of the first 4 x 4 matrix, so a 1 shows that the matrices were filled
  // in rather than left at zero.
  EXPECT_EQ(RpAtomic::GetHierarchy(read)->GetMatrices()[15], 1.0f);
  read->Release();
  atomic->Release();
  RpGeometry::Release(g);
}

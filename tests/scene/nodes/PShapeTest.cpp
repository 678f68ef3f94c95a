/*
 * Puts shape and mesh nodes through initialisation, cloning, record and XML round trips, attribute
 * access, pass masks, group queues and draw callbacks, and checks what the getters then report.
 * Most tests let MeshFixture build an object, geometry, atomic and mesh, set switches on the mesh,
 * and then call InitForObject or the group's InitOnce, which derives the materials and flags the
 * assertions read. The node factory, settings and render pass mask are reached through global
 * accessors, so each test starts from a freshly filled factory, and the platform target and the
 * mask are put back after use.
 */
#include "scene/nodes/PShape.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <memory>
#include <vector>

#include "render/stream/PStream.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/PXmlNodes.h"
#include "gfx/PMaterial.h"
#include "registry/RegisterTypes.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RpUserDataArray.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/NodeRecord.h"

namespace {

// Hands out one queue per material part and records the withdrawals.
class FakeContainer : public IRenderQueueContainer {
 public:
  struct Queue : PShapeRenderQueueBase {
    void AddShape(PShape* shape) override { ++added; }
    int added = 0;
  };
  PShapeRenderQueueBase* GetQueue(PShape* shape, int materialIndex) override {
    ++asked;
    // Parts 0 and 1 get a queue and any higher index gets null, so a test that expects a queue for
    // every part must stay within two distinct materials.
    return materialIndex < 2 ? &queues[materialIndex] : nullptr;
  }
  // Only the withdrawal is logged. A queue's added count is not lowered, so it stays the total
  // number of submissions.
  void RemoveShape(PShapeRenderQueueBase* queue, PMaterial* material) override {
    removed.push_back(queue);
  }
  Queue queues[2];
  int asked = 0;
  std::vector<PShapeRenderQueueBase*> removed;
};

// An object with a frame holding a mesh whose atomic has a geometry of the given materials
// (the frame holds the atomic, the atomic its geometry).
struct MeshFixture {
  explicit MeshFixture(const char* shapeName,
                       std::initializer_list<const char*> materials = {"brick"}) {
    object.SetName("owner");
    Make(object, shapeName, materials);
  }
  // The mesh goes to owner (a child of some group) in place of the fixture's own object.
  MeshFixture(PObject& owner, const char* shapeName, std::initializer_list<const char*> materials) {
    // The fixture's own object stays without a frame or shape here, so tests using this
    // constructor must work through the owner they passed in.
    Make(owner, shapeName, materials);
  }
  void Make(PObject& owner, const char* shapeName, std::initializer_list<const char*> materials) {
    owner.CreateFrame();
    // Room for three vertices and one triangle, neither of which is filled in: these tests look at
    // materials, flags and ownership, not at positions.
    RpGeometry* geometry = RpGeometry::Create(3, 1, kGeometryPositions);
    for (const char* name : materials) {
      RpMaterial* material = RpMaterial::Create();
      material->SetName(name);
      geometry->AddMaterial(material, -1);
      // Gives up the creating reference once the geometry holds the material. The geometry is
      // released in the same way below, after the atomic has taken it.
      RpMaterial::Release(material);
    }
    atomic = RpAtomic::Create();
    RpAtomic::SetGeometry(atomic, geometry);
    RpGeometry::Release(geometry);
    mesh = PMesh::CreateNamed(shapeName);
    mesh->SetAtomic(atomic);
    owner.SetShape(mesh);
  }
  RpGeometry* Geometry() const { return RpAtomic::GetGeometry(atomic); }

  PObject object;
  // Neither pointer is released by the fixture, so use them only while the object that received
  // the mesh is alive.
  RpAtomic* atomic = nullptr;
  PMesh* mesh = nullptr;
};

class PShapeTest : public ::testing::Test {
 protected:
  // The factory is emptied before names and types are registered again, so nothing registered by
  // an earlier test carries over.
  void SetUp() override {
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
  }
  // Undoes the target chosen by the mobile test. TearDown also runs when an ASSERT has ended the
  // test early.
  void TearDown() override { GetSettings()->SetPlatformTarget(-1); }
};

// The name alone decides here, since every case uses the same single material. "walkabilityGround"
// casts no shadow, while "walkabilitY", which differs in case and lacks the ending, does.
TEST_F(PShapeTest, NamesThatCastNoShadow) {
  const struct {
    const char* name;
    bool casts;
  } cases[] = {
      {"walkabilityGround", false}, {"pavement01", false}, {"streetGround", false},
      {"groundTiles", false},       {"curlB", false},      {"buildingsShape3", false},
      {"houseShape", true},         {"walkabilitY", true},
  };
  for (const auto& c : cases) {
    MeshFixture f(c.name);
    f.mesh->InitForObject(&f.object);
    EXPECT_EQ(f.mesh->GetCastsShadows() != 0, c.casts) << c.name;
    ASSERT_EQ(f.mesh->GetMaterialArray()->GetCount(), 1) << c.name;
    // Phong is expected to be 1 unless the name contains "buildingsShape", so of these cases only
    // "buildingsShape3" expects 0.
    EXPECT_EQ(f.mesh->GetMaterialArray()->GetAt(0)->GetUsePhong(),
              std::strstr(c.name, "buildingsShape") == nullptr ? 1 : 0)
        << c.name;
  }
}

TEST_F(PShapeTest, MaterialsDecideShadowsToo) {
  MeshFixture sky("dome", {"skyDomeMat", "cloud"});
  sky.mesh->InitForObject(&sky.object);
  EXPECT_EQ(sky.mesh->GetCastsShadows(), 0);
  EXPECT_EQ(sky.mesh->GetReceiveShadows(), 0);
  ASSERT_EQ(sky.mesh->GetMaterialArray()->GetCount(), 2);
  EXPECT_STREQ(sky.mesh->GetMainMaterial()->GetName(), "skyDomeMat");

  MeshFixture decal("marks");
  // The decal switch has to be set before InitForObject, because that call works out the shadow
  // flag from it.
  decal.mesh->SetIsDecalMesh(1);
  decal.mesh->InitForObject(&decal.object);
  EXPECT_EQ(decal.mesh->GetCastsShadows(), 0);
}

// The shape's name is the only input: nothing sets priority 9, the decal switch or the zero alpha
// threshold by hand before InitForObject.
TEST_F(PShapeTest, GreenShapesKeepTheirStateThroughClone) {
  MeshFixture f("ruinGreenLowShape");
  f.mesh->InitForObject(&f.object);
  EXPECT_EQ(f.mesh->GetAlphaPriority(), 9);
  EXPECT_NE(f.mesh->GetIsAlphaMesh(), 0);
  EXPECT_EQ(f.mesh->GetIsDecalMesh(), 1);
  ASSERT_NE(f.mesh->GetMainMaterial(), nullptr);
  EXPECT_EQ(f.mesh->GetMainMaterial()->GetAlphaThreshold(), 0);

  std::unique_ptr<PNode> copy(f.mesh->Clone(nullptr, nullptr));
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(copy->IsOfType(PMesh::s_typeId));
  auto* shape = static_cast<PShape*>(copy.get());
  EXPECT_EQ(shape->GetAlphaPriority(), 9);
  EXPECT_NE(shape->GetIsAlphaMesh(), 0);
  EXPECT_EQ(shape->GetIsDecalMesh(), 1);
  EXPECT_NE(shape->GetAtomic(), nullptr);
  // The clone must have an atomic of its own. Sharing the source's would tie two shapes to one
  // atomic.
  EXPECT_NE(shape->GetAtomic(), f.atomic);
  EXPECT_EQ(RpAtomic::GetFrame(shape->GetAtomic()), nullptr) << "released with its shape";
}

// The alpha flag reads as set just when the priority is above zero. Turning it on from priority 0
// gives 7, turning it off gives 0, and -2 is stored as it is but still counts as not alpha.
TEST_F(PShapeTest, AlphaFlagAndPriorityMoveTogether) {
  PShape shape;
  shape.SetIsAlphaMesh(1);
  EXPECT_EQ(shape.GetAlphaPriority(), 7);
  shape.SetAlphaPriority(0);
  EXPECT_EQ(shape.GetIsAlphaMesh(), 0);
  shape.SetAlphaPriority(3);
  EXPECT_NE(shape.GetIsAlphaMesh(), 0);
  shape.SetIsAlphaMesh(0);
  EXPECT_EQ(shape.GetAlphaPriority(), 0);
  shape.SetAlphaPriority(-2);  // signed
  EXPECT_EQ(shape.GetAlphaPriority(), -2);
  EXPECT_EQ(shape.GetIsAlphaMesh(), 0);
}

TEST_F(PShapeTest, MobileTargetsCastOnlyLowShadows) {
  GetSettings()->SetPlatformTarget(4);
  MeshFixture low("tree");
  // Set before InitForObject, which under this target makes the ordinary shadow flag follow the
  // low one: 0 gives 0, and 1 gives a nonzero flag.
  low.mesh->SetCastsShadowsLow(0);
  low.mesh->InitForObject(&low.object);
  EXPECT_EQ(low.mesh->GetCastsShadows(), 0);
  MeshFixture high("rock");
  high.mesh->SetCastsShadowsLow(1);
  high.mesh->InitForObject(&high.object);
  EXPECT_NE(high.mesh->GetCastsShadows(), 0);
}

TEST_F(PShapeTest, CloneCopiesOnlyABoxThatHoldsSomething) {
  PShape source;
  PShape target;
  target.GetBox().Set(PVec3{0, 0, 0}, PVec3{2, 2, 2});
  // The source box is still empty, so the target keeps its maximum of 2. After the source box is
  // set to 5, the second clone overwrites it.
  source.Clone(&target, nullptr);
  EXPECT_FLOAT_EQ(target.GetBox().GetMax().x, 2.0f);
  source.GetBox().Set(PVec3{0, 0, 0}, PVec3{5, 5, 5});
  source.SetRenderWireframe(1);
  source.Clone(&target, nullptr);
  EXPECT_FLOAT_EQ(target.GetBox().GetMax().x, 5.0f);
  EXPECT_EQ(target.GetRenderWireframe(), 0) << "wireframe is not copied";
}

TEST_F(PShapeTest, UserDataSetsTheSwitches) {
  MeshFixture f("sign");
  f.mesh->SetIsSelfEmissive(1);
  f.mesh->SetIsDecalMesh(1);
  f.mesh->SetAlphaPriority(4);
  // Stores the switches with the geometry, not with the mesh. That is how a second mesh using the
  // same geometry can pick them up in its own InitForObject.
  f.mesh->WriteUserData();
  MeshFixture g("copy");
  // The atomic is taken off the mesh while its geometry is swapped and then set again, so the mesh
  // takes it up with the new geometry in place.
  g.mesh->SetAtomic(nullptr);
  RpAtomic::SetGeometry(g.atomic, f.Geometry());
  g.mesh->SetAtomic(g.atomic);
  g.mesh->InitForObject(&g.object);
  EXPECT_EQ(g.mesh->GetIsSelfEmissive(), 1);
  EXPECT_EQ(g.mesh->GetIsDecalMesh(), 1);
  EXPECT_EQ(g.mesh->GetAlphaPriority(), 4);
  EXPECT_EQ(g.mesh->GetSavedAlphaPriority(), 4);
  // Changes the current priority but not the saved 4, which is what the restore brings back.
  g.mesh->SetAlphaPriority(1);
  g.mesh->RestoreAlphaPriority();
  EXPECT_EQ(g.mesh->GetAlphaPriority(), 4);
}

TEST_F(PShapeTest, GeometryFlagsAndMorphTargets) {
  // With no atomic there is no geometry to ask: the morph target count is -1, the prelit flag
  // reads 0 and its setter has to cope quietly.
  PShape bare;
  EXPECT_EQ(bare.GetNumMorphTargets(), -1);
  EXPECT_EQ(bare.GetPrelighted(), 0);
  bare.SetPrelighted(1);  // nothing to change

  MeshFixture f("m");
  EXPECT_EQ(f.mesh->GetNumMorphTargets(), 1);
  f.mesh->SetModulateMatColor(1);
  // The switch is kept in the geometry's flags, so every atomic sharing that geometry would see
  // the change.
  EXPECT_NE(f.Geometry()->GetFlags() & 0x40u, 0u);
  EXPECT_EQ(f.mesh->GetModulateMatColor(), 1);
  f.mesh->PrepareForCollision();
  EXPECT_NE(RpAtomic::GetFlags(f.atomic) & RpAtomic::kFlagCollision, 0u);
}

TEST_F(PShapeTest, RecordRoundTrip) {
  PShape shape;
  shape.SetName("s");
  shape.GetBox().Set(PVec3{-1, -2, -3}, PVec3{1, 2, 3});
  shape.SetRenderFlags(0xFF00, 0);
  shape.SetReceiveShadows(0);
  // 130 lies above 127, so a record that kept the priority in a signed byte would read back -126.
  shape.SetRenderPriority(130);
  PDNode plain;
  plain.SetName("s");
  // Both nodes carry the same name, so the name's length cancels out and the 36 bytes are what a
  // shape adds to a plain node.
  EXPECT_EQ(WriteRecord(shape).size() - WriteRecord(plain).size(), 36u);
  std::unique_ptr<PNode> read(ReadRecord(WriteRecord(shape)));
  ASSERT_NE(read, nullptr);
  auto* copy = static_cast<PShape*>(read.get());
  EXPECT_EQ(copy->GetRenderFlags(), shape.GetRenderFlags());
  EXPECT_EQ(copy->GetReceiveShadows(), 0);
  EXPECT_EQ(copy->GetRenderPriority(), 130);
  EXPECT_FLOAT_EQ(copy->GetBox().GetMin().z, -3.0f);
  EXPECT_GT(copy->GetBox().GetRadius(), 0.0f);

  PMesh mesh;
  mesh.SetName("wheelShape");
  std::unique_ptr<TiXmlElement> element(NodeToXmlElement(&mesh));
  ASSERT_NE(element, nullptr);
  std::unique_ptr<PNode> fromXml(XmlElementToNode(element.get()));
  ASSERT_NE(fromXml, nullptr);
  EXPECT_TRUE(fromXml->IsOfType(PMesh::s_typeId));
  EXPECT_STREQ(fromXml->GetName(), "wheelShape");
}

TEST_F(PShapeTest, AttributeTable) {
  PShape shape;
  PMesh mesh;
  // Asked of both classes, so a mesh has to answer for the shape's attributes as well as its own.
  // "Name" is unknown to either at this level.
  for (PShape* s : {&shape, static_cast<PShape*>(&mesh)}) {
    EXPECT_EQ(s->GetAttributeType("Name"), ATTRTYPE_UNKNOWN);
    EXPECT_EQ(s->GetAttributeType("MaterialArray"), ATTRTYPE_NODE_LIST);
    EXPECT_EQ(s->GetAttributeType("AlphaPriority"), ATTRTYPE_INT);
    EXPECT_EQ(s->GetAttributeType("CastsShadowsLow"), ATTRTYPE_BOOL);
  }
  const int on = 1;
  // Plain values are passed by address, while the material list below takes the node pointer
  // itself.
  mesh.SetAttribute("IsAlphaMesh", &on);
  EXPECT_EQ(mesh.GetAlphaPriority(), 7) << "set goes through the setter";
  mesh.SetAttribute("RenderWireframe", &on);
  EXPECT_EQ(mesh.GetRenderWireframe(), 1);
  const int off = 0;
  mesh.SetAttribute("CastsShadows", &off);
  EXPECT_EQ(*static_cast<int*>(mesh.GetAttribute("CastsShadows")), 0);
  PMaterial* material = CreatePMaterial("glass");
  mesh.SetAttribute("MaterialArray", material);
  ASSERT_EQ(mesh.GetMaterialArray()->GetCount(), 1);
  EXPECT_EQ(mesh.GetMaterialArray()->GetAt(0), material);
  delete material;
}

TEST_F(PShapeTest, RenderPassMask) {
  PShape shape;
  const std::uint32_t before = GetRenderPassMask();
  // Outside the render targets the mask is the main pass's: a new shape is drawn by it.
  EXPECT_EQ(before, PShape::kRenderInWorld);
  EXPECT_TRUE(shape.IsRenderedInCurrentPass());
  SetRenderPassMask(PShape::kRenderInWorld);
  EXPECT_TRUE(shape.IsRenderedInCurrentPass());
  shape.SetRenderInWorld(0);
  EXPECT_FALSE(shape.IsRenderedInCurrentPass());
  shape.SetRenderInWorld(1);
  shape.SetVisible(0);
  EXPECT_FALSE(shape.IsVisibleWithFlags(PShape::kRenderInWorld));
  // The mask is global, so it is put back for later tests. Only EXPECT checks come before this
  // line, so it is reached even when one fails.
  SetRenderPassMask(before);
  EXPECT_EQ(shape.GetCastsShadowsLow(), 0) << "every render flag but casts-shadows-low is set";
  EXPECT_NE(shape.GetCastsShadows(), 0);
}

}  // namespace

namespace {

TEST_F(PShapeTest, ShapesOfAGroupJoinItsQueuesAndLists) {
  FakeContainer container;
  PGroup group;
  group.SetName("layer");
  // The container must be in place before InitOnce, since the shape's queues are fetched during
  // that call.
  group.SetRenderQueueContainer(&container);
  PObject* object = PObject::CreateNamed("house");
  group.AddChild(object);
  // The geometry has three materials but two names. The second "wall" falls together with the
  // first, leaving indices 0 and 1, which the container can serve.
  MeshFixture f(*object, "houseShape", {"wall", "roof", "wall"});
  group.InitOnce(&group);
  PShape* mesh = f.mesh;
  ASSERT_TRUE(mesh->IsInitialized());
  ASSERT_EQ(mesh->GetMaterialArray()->GetCount(), 2) << "one material per name";
  EXPECT_EQ(group.GetMaterialByName("roof"), mesh->GetMaterialArray()->GetAt(1))
      << "the group keeps the materials its shapes made";
  EXPECT_TRUE(group.GetShapes().Contains(mesh));
  EXPECT_TRUE(group.GetVisibleMultiMaterialShapes().Contains(mesh));
  EXPECT_EQ(mesh->GetRenderQueues()[0], &container.queues[0]);
  mesh->SubmitToRenderQueues();
  mesh->SubmitToFirstRenderQueue();
  // The first call submits to both queues and the second only to queue 0, so the counts are 1 + 1
  // = 2 and 1.
  EXPECT_EQ(container.queues[0].added, 2);
  EXPECT_EQ(container.queues[1].added, 1);

  mesh->SetVisible(0);
  EXPECT_FALSE(group.GetVisibleMultiMaterialShapes().Contains(mesh));
  // Emptied so that the next count covers only the withdrawals caused by the following call, one
  // for each of the two parts.
  container.removed.clear();
  mesh->SetIsSelfEmissive(1);  // re-files the parts
  EXPECT_EQ(container.removed.size(), 2u);
  container.removed.clear();
  mesh->FinalCleanup();
  EXPECT_EQ(container.removed.size(), 2u);
  EXPECT_EQ(mesh->GetRenderQueues()[1], nullptr);
  group.SetRenderQueueContainer(nullptr);
}

TEST_F(PShapeTest, GroupMaterialsAreSharedByName) {
  PGroup group;
  PMaterial* shared = CreatePMaterial("brick");
  group.AddMaterial(shared);
  PObject* object = PObject::CreateNamed("wall");
  group.AddChild(object);
  MeshFixture f(*object, "wallShape", {"brick"});
  group.InitOnce(&group);
  ASSERT_EQ(f.mesh->GetMaterialArray()->GetCount(), 1);
  // Compares pointers, not names: the shape must take the material already in the group instead of
  // making a second "brick".
  EXPECT_EQ(f.mesh->GetMainMaterial(), shared);
}

}  // namespace

namespace {

class CountingCallback : public IShapeRenderCallback {
 public:
  // Returning false vetoes the draw, which is the default until a test sets allow.
  bool PreRender(PShape* shape) override {
    ++pre;
    return allow;
  }
  void PostRender(PShape* shape) override { ++post; }
  bool allow = false;
  int pre = 0;
  int post = 0;
};

TEST_F(PShapeTest, VetoedAndMirrorDrawsStillNotifyTheCallback) {
  MeshFixture f("glass", {"pane", "frame"});
  f.mesh->InitForObject(&f.object);
  CountingCallback callback;
  f.mesh->SetRenderCallback(&callback);
  // A null device will do because the veto stops both parts before drawing. Each of the two
  // materials still gets one call before and one after.
  f.mesh->Render(nullptr);  // vetoed: nothing reaches the device
  EXPECT_EQ(callback.pre, 2);
  EXPECT_EQ(callback.post, 2);

  callback.allow = true;
  for (PMaterial* material : *f.mesh->GetMaterialArray()) {
    material->SetMirror(1);  // drawn only while mirrors are rendered
  }
  // Index 0 brings the counts from 2 to 3 although the mirror material is not drawn. Index 7 is
  // out of range and must leave them at 3.
  f.mesh->RenderMaterial(nullptr, 0, nullptr);
  f.mesh->RenderMaterial(nullptr, 7, nullptr);  // no such material: nothing at all
  EXPECT_EQ(callback.pre, 3);
  EXPECT_EQ(callback.post, 3);
  // The callback is declared after the fixture and so is destroyed first. Clearing it keeps the
  // mesh from holding a pointer to a dead object.
  f.mesh->SetRenderCallback(nullptr);
}

}  // namespace

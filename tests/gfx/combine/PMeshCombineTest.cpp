/*
 * Checks how mesh shapes from several characters are merged into fewer meshes. MakeModel builds a
 * small but complete character of quads, and the fixture keeps the models and deletes them through
 * their char refs. The combiner works in stages: AddCharacter collects shapes and char refs,
 * AddShapeMeshes bakes one shape into the mesh infos, and Combine does the whole job and builds a
 * new character. Most tests stop after a stage to look at its result; once Combine has run, the
 * source characters are gone and the fixture must forget them.
 */
#include "gfx/combine/PMeshCombine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/PSettings.h"
#include "gfx/PMaterial.h"
#include "render/rw/RwTexture.h"
#include "registry/RegisterTypes.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RwFrame.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"

namespace {

// What a model carries unless a test asks for less. MakeModel tests the optional arrays for null,
// so a model made with fewer flags leaves them out.
constexpr std::uint32_t kFlags = kGeometryPositions | kGeometryTextured | kGeometryNormals;

// A character "name" of one mesh shape: quads side by side along x (4 vertices each, uv
// (0, 0) to (1, 1)), all on material 0, whose PMaterial gets the texture name.
struct Model {
  PCharacter* character = nullptr;
  POCharRef* charRef = nullptr;
  // Stays null when the character ends up with no shapes, so tests may assert on it before use.
  PShape* shape = nullptr;
};

// Builds the render objects first (frames, geometry, material, atomic), then hands the clump to a
// character and initialises it so that it makes its shapes. The texture is put on last, since it
// goes on the PMaterial of the finished shape.
Model MakeModel(const char* name, int quads, const char* materialName, const char* texture,
                PVec3 at, std::uint32_t flags = kFlags) {
  RpClump* clump = RpClump::Create();
  RwFrame* top = RwFrame::Create();
  top->SetName("NFrame");
  RpClump::SetFrame(clump, top);
  RwFrame* frame = RwFrame::Create();
  frame->SetName(name);
  // The offset goes on the frame and not into the vertices, so a world position in a merged mesh
  // proves that the frame was applied.
  frame->GetModelling().GetPos() = at;
  RwFrame::AddChild(top, frame);
  RpGeometry* geometry = RpGeometry::Create(4 * quads, 2 * quads, flags);
  RpMorphTarget* target = geometry->GetMorphTarget(0);
  for (int q = 0; q < quads; ++q) {
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
      // Three floats per vertex and four vertices per quad: corner 2 of quad 1 is vertex 6 and
      // starts at float 18.
      float* p = target->GetVertices() + 3 * (4 * q + k);
      p[0] = float(q) + corners[k][0];
      p[1] = corners[k][1];
      p[2] = 0.0f;
      if (target->GetNormals() != nullptr) {
        float* n = target->GetNormals() + 3 * (4 * q + k);
        n[0] = 0.0f;
        n[1] = 0.0f;
        n[2] = 1.0f;
      }
      if (target->GetTexCoords(1) != nullptr) {
        float* uv = target->GetTexCoords(1) + 2 * (4 * q + k);
        uv[0] = corners[k][0];
        uv[1] = corners[k][1];
      }
    }
    RpTriangle* t = geometry->GetTriangles() + 2 * q;
    // Indices are 16 bits wide, so a model can hold at most 16,383 quads: 4 x 16,383 + 3 = 65,535.
    const auto b = std::uint16_t(4 * q);
    // The two triangles share the edge between corners 1 and 2 and wind the same way. Tests rely
    // on this order, such as index 2 in second place.
    t[0] = RpTriangle{{b, std::uint16_t(b + 2), std::uint16_t(b + 1)}, 0};
    t[1] = RpTriangle{{std::uint16_t(b + 1), std::uint16_t(b + 2), std::uint16_t(b + 3)}, 0};
  }
  // The sphere is computed from the vertices, so this has to follow the loop that writes them.
  target->CalcBoundingSphere();
  RpMaterial* material = RpMaterial::Create();
  material->SetName(materialName);
  geometry->AddMaterial(material, -1);
  // The geometry holds the material from here on, so the local reference is given up. The geometry
  // is released the same way once the atomic has it.
  RpMaterial::Release(material);
  RpAtomic* atomic = RpAtomic::Create();
  atomic->SetName((std::string(name) + "Shape").c_str());
  atomic->SetTypeName("Mesh");
  RpAtomic::SetGeometry(atomic, geometry);
  RwShape::SetFrame(atomic, frame);
  RpClump::AddAtomic(clump, atomic);
  RpGeometry::Release(geometry);

  Model model;
  model.character = PCharacter::CreateNamed(name);
  model.character->SetClump(clump);
  model.charRef = POCharRef::CreateNamed((std::string(name) + "Ref").c_str());
  model.charRef->CreateFrame();
  model.character->AttachCharRef(model.charRef);
  // The clump and the char ref are attached before this call, and the shapes are read only after
  // it.
  model.character->InitOnce(model.character);
  PNodeHandleArray<PShape>& shapes = model.character->GetShapes();
  model.shape = shapes.GetCount() > 0 ? shapes.Get(0) : nullptr;
  if (model.shape != nullptr && model.shape->GetMainMaterial() != nullptr) {
    RwTexture* picture = RwTexture::Create();
    picture->SetName(texture);
    model.shape->GetMainMaterial()->SetTextureRaster(picture);
    RwTexture::Release(picture);
  }
  return model;
}

class PMeshCombineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A static local is initialised once, so the types are registered for the first test and not
    // again. The comma expression only supplies a value to store.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
  }
  void TearDown() override {
    // A test whose char refs were deleted on the way sets them to null, and such models are
    // skipped here.
    for (Model& m : models_) {
      // The char ref owns its character.
      if (m.charRef != nullptr) {
        m.charRef->FinalCleanup();
        delete m.charRef;
      }
    }
  }
  Model& Add(const char* name, int quads, const char* material, const char* texture,
             PVec3 at = PVec3{0.0f, 0.0f, 0.0f}, std::uint32_t flags = kFlags) {
    models_.push_back(MakeModel(name, quads, material, texture, at, flags));
    return models_.back();
  }
  // A deque, because Add returns references that tests keep while adding more models. Growing a
  // vector would leave them dangling.
  std::deque<Model> models_;
};

TEST_F(PMeshCombineTest, ShapesOfOneTextureNameShareAMeshBakedInWorldSpace) {
  // The two bricks models use different material names, so sharing a mesh can only come from the
  // texture name.
  Model& a = Add("houseA", 1, "brickA", "bricks", PVec3{10.0f, 0.0f, 0.0f});
  Model& b = Add("houseB", 2, "brickB", "bricks", PVec3{0.0f, 0.0f, 5.0f});
  Model& c = Add("houseC", 1, "roof", "tiles");
  // Without textures materials compare by their values: the roof differs in colour.
  c.shape->GetMainMaterial()->SetDiffuseRGBA(0x804020ffu);
  ASSERT_NE(a.shape, nullptr);
  ASSERT_NE(b.shape, nullptr);
  ASSERT_EQ(PMeshCombine::CanCombineShape(a.shape), 1);
  PMeshCombine combiner;
  combiner.AddCharacter(a.character);
  combiner.AddCharacter(b.character);
  combiner.AddCharacter(c.character);
  EXPECT_EQ(combiner.GetShapes().GetCount(), 3);
  EXPECT_EQ(combiner.GetCharRefs().GetCount(), 3) << "every shape taken: all three go";
  EXPECT_EQ(a.shape->GetOwnerObject()->GetVisible(), 0) << "merged objects are hidden";
  // AddCharacter has only collected the shapes; the vertices are baked by this loop, in the order
  // of collection.
  for (PShape* shape : combiner.GetShapes()) {
    combiner.AddShapeMeshes(shape);
  }
  const auto& infos = combiner.GetMeshInfos();
  ASSERT_EQ(infos.size(), 2u);
  // One quad of houseA and two of houseB make 3 x 4 = 12 vertices and 3 x 2 = 6 triangles.
  EXPECT_EQ(infos[0]->GetVertexCount(), 12);
  EXPECT_EQ(infos[0]->triangles.size(), 6u);
  EXPECT_EQ(infos[1]->GetVertexCount(), 4);
  EXPECT_FLOAT_EQ(infos[0]->positions[0].x, 10.0f) << "houseA's first corner, moved";
  EXPECT_FLOAT_EQ(infos[0]->positions[4].z, 5.0f) << "houseB's first corner, moved";
  // Triangles 0 and 1 are houseA's, so 2 is the first of houseB. Its index 0 is raised by the 4
  // vertices already there.
  EXPECT_EQ(infos[0]->triangles[2].vertIndex[0], 4) << "houseB's indices follow houseA's";
  // The name is the number of the mesh, an underscore and the name of the first material that went
  // in.
  EXPECT_STREQ(infos[0]->material->GetName(), "0_brickA");
  EXPECT_STREQ(infos[1]->material->GetName(), "1_roof");
  // These char refs belong to the fixture, which deletes them in TearDown, so the combiner is made
  // to let go of them.
  combiner.GetCharRefs().Clear();
  (void)c;
}

TEST_F(PMeshCombineTest, ProjectedMaterialsTakeTheirCoordinatesFromTheWorld) {
  Model& a = Add("plaza", 1, "paving", "stone", PVec3{7.0f, 0.0f, 16.0f});
  PMaterial* material = a.shape->GetMainMaterial();
  material->SetProjection(1);
  material->SetProjectionScale(2.0f);
  material->SetProjectionRotation(0.0f);
  PMeshCombine combiner;
  combiner.AddShapeMeshes(a.shape);
  const PMeshCombine::MeshInfo& info = *combiner.GetMeshInfos()[0];
  // Corner (1, 0, 0) of the quad lies at world (8, 0, 16).
  ASSERT_FLOAT_EQ(info.positions[1].x, 8.0f);
  // Coordinates are stored two per vertex, so floats 2 and 3 belong to vertex 1. World x 8 and z
  // 16 give 1 and 2 at scale 2; the quad's own uv there would be (1, 0).
  EXPECT_FLOAT_EQ(info.texCoords[2], 1.0f);
  EXPECT_FLOAT_EQ(info.texCoords[3], 2.0f);
  // Scale 0 divides by nothing: coordinates stay finite.
  material->SetProjectionScale(0.0f);
  // A new combiner is needed because the first one already holds the coordinates baked at the old
  // scale.
  PMeshCombine again;
  again.AddShapeMeshes(a.shape);
  EXPECT_TRUE(std::isfinite(again.GetMeshInfos()[0]->texCoords[2]));
}

TEST_F(PMeshCombineTest, AMeshPast65535VerticesComesOutAsTwo) {
  // 16,000 quads: 64,000 vertices each, of one texture name.
  Model& a = Add("blockA", 16000, "wallA", "concrete");
  Model& b = Add("blockB", 16000, "wallB", "concrete");
  PMeshCombine combiner;
  combiner.AddShapeMeshes(a.shape);
  combiner.AddShapeMeshes(b.shape);
  const auto& infos = combiner.GetMeshInfos();
  // Together they would need 128,000 vertices, more than 16-bit indices can reach, so the second
  // shape opens a new mesh although the texture name matches.
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0]->GetVertexCount(), 64000);
  EXPECT_EQ(infos[1]->GetVertexCount(), 64000);
  // Meshes split from one material are chained through next.
  EXPECT_EQ(infos[0]->next, infos[1]);
  EXPECT_EQ(infos[1]->triangles[0].vertIndex[1], 2) << "indices restart in the second mesh";
}

TEST_F(PMeshCombineTest, GeometryWithoutNormalsOrCoordinatesIsNotRead) {
  Model& bare = Add("bare", 1, "plain", "plain", PVec3{0.0f, 0.0f, 0.0f}, kGeometryPositions);
  Model& full = Add("full", 1, "plain2", "plain");
  PMeshCombine combiner;
  // The bare shape creates the mesh: it carries positions only, whatever joins it.
  combiner.AddShapeMeshes(bare.shape);
  combiner.AddShapeMeshes(full.shape);
  const PMeshCombine::MeshInfo& info = *combiner.GetMeshInfos()[0];
  // The vertices of both quads are there; only the arrays that the first shape lacked are left
  // out.
  EXPECT_EQ(info.GetVertexCount(), 8);
  EXPECT_TRUE(info.normals.empty());
  EXPECT_TRUE(info.texCoords.empty());
  // The other way round the missing arrays read as zero.
  PMeshCombine other;
  other.AddShapeMeshes(full.shape);
  other.AddShapeMeshes(bare.shape);
  const PMeshCombine::MeshInfo& mixed = *other.GetMeshInfos()[0];
  ASSERT_EQ(mixed.normals.size(), 8u);
  // Vertices 0 to 3 come from the full shape with normals of (0, 0, 1), and 4 to 7 from the bare
  // one, filled with zeros to keep the arrays the same length.
  EXPECT_FLOAT_EQ(mixed.normals[7].z, 0.0f);
  EXPECT_FLOAT_EQ(mixed.normals[3].z, 1.0f);
}

TEST_F(PMeshCombineTest, FadeInMaterialsAndHiddenObjectsAreNotMerged) {
  Model& fading = Add("fading", 1, "glassfadeIn", "glass");
  Model& canal = Add("canal", 1, "water", "canalC");
  Model& hidden = Add("hidden", 1, "wall", "wall");
  // The flag is set on the object that owns the shape, not on the shape itself.
  hidden.shape->GetOwnerObject()->SetVisible(0);
  EXPECT_EQ(PMeshCombine::CanCombineShape(fading.shape), 0);
  EXPECT_EQ(PMeshCombine::CanCombineShape(canal.shape), 0);
  EXPECT_EQ(PMeshCombine::CanCombineShape(hidden.shape), 0);
  PMeshCombine combiner;
  combiner.AddCharacter(fading.character);
  EXPECT_EQ(combiner.GetCharRefs().GetCount(), 0) << "a character with a kept shape stays";
  EXPECT_EQ(combiner.GetShapes().GetCount(), 0);
}

TEST_F(PMeshCombineTest, CombineBuildsOneCharacterAndDeletesTheConsumedOnes) {
  Model& a = Add("shopA", 1, "shopWallA", "shop", PVec3{3.0f, 0.0f, 0.0f});
  Model& b = Add("shopB", 1, "shopWallB", "shop");
  // Made with new so that it can be deleted before the character it built, which has to outlive
  // it.
  auto* combiner = new PMeshCombine;
  combiner->AddCharacter(a.character);
  combiner->AddCharacter(b.character);
  combiner->Combine();
  // The char refs and their characters went with the combining.
  a.charRef = nullptr;
  // TearDown would otherwise delete char refs that no longer exist.
  b.charRef = nullptr;
  PCharacter* combined = combiner->GetCombinedCharacter();
  ASSERT_NE(combined, nullptr);
  EXPECT_STREQ(combined->GetName(), "combiner");
  ASSERT_EQ(combined->GetShapes().GetCount(), 1);
  PShape* shape = combined->GetShapes().Get(0);
  EXPECT_EQ(shape->GetMerged(), 1);
  // The shape name joins the first source's name, the texture name and the mesh number, then
  // "Shape".
  EXPECT_STREQ(shape->GetName(), "shopA_shop_0Shape");
  RpGeometry* geometry = shape->GetGeometry();
  ASSERT_NE(geometry, nullptr);
  EXPECT_EQ(geometry->GetNumVertices(), 8);
  EXPECT_EQ(geometry->GetNumTriangles(), 4);
  // shopA was added first, so the mesh starts with its corner, moved to x 3.
  EXPECT_FLOAT_EQ(geometry->GetMorphTarget(0)->GetVertices()[0], 3.0f);
  EXPECT_STREQ(shape->GetMainMaterial()->GetName(), "0_shopWallA");
  EXPECT_NE(combined->GetCharRef(), nullptr);
  EXPECT_STREQ(combined->GetCharRef()->GetName(), "combinerRef");
  // Fetched while the combiner is still there; deleting this char ref afterwards takes the
  // combined character with it.
  POCharRef* ref = combined->GetCharRef();
  delete combiner;
  ref->FinalCleanup();
  delete ref;
}

}  // namespace

/*
 * Tests the drawable shape nodes, and the maps that animate them, by reading computed vertices,
 * matrices and attribute answers instead of drawn pixels. Links come before initialisation: a
 * shape gets its owner and an object joins its group first, then PreInitOnce or InitOnce binds
 * targets by name or registers the node with the group. The tests then drive a single update and
 * read its result. Roots and loose nodes are held by unique_ptr, while nodes added to a group are
 * used through raw pointers for as long as the group exists. Groups that bound something get
 * FinalCleanup before they are destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/PMath.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "gfx/PMaterial.h"
#include "gfx/shapes/PBillBoard.h"
#include "gfx/shapes/PEffectShape.h"
#include "gfx/shapes/PLine.h"
#include "gfx/shapes/PShapePlane.h"
#include "gfx/shapes/PWarpEffectBehaviour.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {

class ShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration runs at the first test of this fixture only; the guard is local to this
    // function and not shared with other fixtures.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
  }
};

// An object with its own root frame at position.
PObject* FramedObject(const char* name, PVec3 position) {
  PObject* object = PObject::CreateNamed(name);
  // The frame is made before the position is set. The caller takes ownership of the returned
  // object.
  object->CreateFrame();
  object->SetPosition(position);
  return object;
}

TEST_F(ShapesTest, PlaneCornersTakeTheRectangleInStripOrder) {
  std::unique_ptr<PShapePlane> plane(CreatePShapePlane("plane"));
  plane->uLeft = 0.25f;
  plane->uRight = 0.75f;
  plane->vTop = 0.0f;
  plane->vBottom = 1.0f;
  // The four fields are plain inputs; the corners change when UpdateUVs copies them. The order is
  // right-bottom, right-top, left-bottom, left-top, so triangles 0-1-2 and 1-2-3 cover the
  // rectangle. All four values differ within their axis, so a swapped corner would show.
  plane->UpdateUVs();
  const RwIm3DVertex* v = plane->GetVertices();
  EXPECT_FLOAT_EQ(v[0].u, 0.75f);
  EXPECT_FLOAT_EQ(v[0].v, 1.0f);
  EXPECT_FLOAT_EQ(v[1].u, 0.75f);
  EXPECT_FLOAT_EQ(v[1].v, 0.0f);
  EXPECT_FLOAT_EQ(v[2].u, 0.25f);
  EXPECT_FLOAT_EQ(v[2].v, 1.0f);
  EXPECT_FLOAT_EQ(v[3].u, 0.25f);
  EXPECT_FLOAT_EQ(v[3].v, 0.0f);
  EXPECT_EQ(plane->UpdateGeometry(), 0) << "a plane that is not initialised has no corners";
}

TEST_F(ShapesTest, PlaneColourFollowsTheDiffuseMaterialOnlyWhenAsked) {
  std::unique_ptr<PShapePlane> plane(CreatePShapePlane("plane"));
  std::unique_ptr<PMaterial> material(CreatePMaterial("red"));
  material->SetDiffuseRGBA(0xff000080u);  // red 255, green 0, blue 0, alpha 128
  plane->SetMainMaterial(material.get());
  plane->alpha = 200.0f;
  // With the flag off the material is ignored: the corners are white and take the plane's own
  // alpha, a float on the 0 to 255 scale.
  plane->UpdateColor();
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t* c = plane->GetVertices()[i].colour;
    EXPECT_EQ(c[0], 255);
    EXPECT_EQ(c[1], 255);
    EXPECT_EQ(c[2], 255);
    EXPECT_EQ(c[3], 200);
  }
  // The setter recolours the corners by itself, without a call to UpdateColor, and overwrites the
  // plane's alpha of 200 with the material's 128.
  plane->SetUseDiffuseMaterial(1);
  EXPECT_FLOAT_EQ(plane->alpha, 128.0f);
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t* c = plane->GetVertices()[i].colour;
    EXPECT_EQ(c[0], 255);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(c[2], 0);
    EXPECT_EQ(c[3], 128);
  }
  // The material was declared after the plane and is destroyed before it, so the plane must let go
  // of it first.
  plane->SetMainMaterial(nullptr);
}

TEST_F(ShapesTest, PlaneDefaultTextureAndItsAttributes) {
  PNodeFactory& factory = *GetNodeFactory();
  std::unique_ptr<PShapePlane> plane(CreatePShapePlane("plane"));
  // A texture that the character folder lacks: the name is cleared, the default kept.
  plane->SetDefaultTexture("noSuchTexture");
  EXPECT_STREQ(plane->GetDefaultTexture(), "noSuchTexture");
  EXPECT_STREQ(plane->GetTextureName(), "");
  EXPECT_EQ(plane->GetTexture(), nullptr);
  EXPECT_EQ(factory.GetAttributeType(plane.get(), "DefaultTexture"), ATTRTYPE_STRING);
  EXPECT_EQ(factory.GetAttributeType(plane.get(), "UseDiffuseMaterial"), ATTRTYPE_BOOL);
  // The plane's names can be looked up but are not listed, hence a count of 0 right after two
  // successful lookups.
  EXPECT_EQ(factory.GetAttributeCount(plane.get()), 0);
  // Unknown names go on to the shape's table.
  EXPECT_NE(factory.GetAttributeType(plane.get(), "CastsShadows"), ATTRTYPE_UNKNOWN);
  // The clone takes over the default name even though no texture was ever found for it.
  std::unique_ptr<PShapePlane> copy(static_cast<PShapePlane*>(plane->Clone(nullptr)));
  EXPECT_STREQ(copy->GetDefaultTexture(), "noSuchTexture");
}

// The angle between the billboard's axis row and the direction to the camera.
float AngleTo(const PMatrix& m, int row, const PVec3& d) {
  // A matrix row takes four floats, of which the first three are the axis: row 1 is elements 4 to
  // 6.
  PVec3 axis{m.m[row * 4], m.m[row * 4 + 1], m.m[row * 4 + 2]};
  PVec3 n;
  Vec3Normalize(n, d);
  Vec3Normalize(axis, axis);
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN, so it
  // is clamped. The angle carries no sign.
  return std::acos(std::fmin(1.0f, std::fmax(-1.0f, Vec3Dot(axis, n))));
}

TEST_F(ShapesTest, BillboardTurnsAfterTheCamera) {
  std::unique_ptr<PObject> eye(FramedObject("eye", PVec3{0.0f, 0.0f, 10.0f}));
  PShape* camera = PShape::CreateNamed("camera");
  // The link is made in both directions, since the board is given the shape while the pose being
  // followed is that of the object.
  eye->SetShape(camera);
  camera->SetOwnerObject(eye.get());
  std::unique_ptr<PBillBoard> board(CreatePBillBoard("board"));
  board->CreateFrame();
  board->SetAxis(1);
  // Axis 1 turns about y only: the heading's axis points at the camera wherever it goes.
  for (const PVec3& at :
       {PVec3{0.0f, 0.0f, 10.0f}, PVec3{10.0f, 5.0f, 0.0f}, PVec3{-7.0f, 0.0f, -7.0f}}) {
    eye->SetPosition(at);
    board->UpdateFacing(camera);
    const PMatrix& m = board->GetWorldMatrix();
    EXPECT_NEAR(m.m[5], 1.0f, 1e-5f) << "up stays vertical";
    // The camera's height is taken out of the expected direction: for (10, 5, 0) the board must
    // point along (10, 0, 0).
    EXPECT_NEAR(AngleTo(m, 0, PVec3{at.x, 0.0f, at.z}), 0.0f, 1e-3f);
  }
  // Axis 0 (and 2) take the camera's orientation.
  for (int axis : {0, 2}) {
    board->SetAxis(axis);
    eye->SetYAxisRotation(0.7f);
    board->UpdateFacing(camera);
    const PMatrix& m = board->GetWorldMatrix();
    const PMatrix& c = eye->GetWorldMatrix();
    // These are the nine rotation elements. The translation in 12 to 14 is left out because board
    // and camera stand at different places.
    for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10}) {
      EXPECT_NEAR(m.m[k], c.m[k], 1e-4f) << "axis " << axis << " element " << k;
    }
  }
  // Axis 3 rolls by the camera's elevation.
  board->SetAxis(3);
  eye->SetPosition(PVec3{10.0f, 10.0f, 0.0f});
  board->UpdateFacing(camera);
  // The camera is 10 up at a distance of sqrt(200), so the sine of its elevation is 10 / 14.14 =
  // sqrt(0.5), which is 45 degrees. The roll is read from the board's x axis row.
  EXPECT_NEAR(std::atan2(board->GetWorldMatrix().m[1], board->GetWorldMatrix().m[0]),
              std::asin(std::sqrt(0.5f)), 1e-4f);
  EXPECT_EQ(GetNodeFactory()->GetAttributeType(board.get(), "Axis"), ATTRTYPE_INT);
  std::unique_ptr<PBillBoard> copy(static_cast<PBillBoard*>(board->Clone(nullptr)));
  EXPECT_EQ(copy->GetAxis(), 3);
}

TEST_F(ShapesTest, OnlyACharacterKeepsItsBillboards) {
  std::unique_ptr<PCharacter> character(PCharacter::CreateNamed("character"));
  PObject* root = PObject::CreateNamed("root");
  character->AddChild(root);
  PBillBoard* board = CreatePBillBoard("board");
  root->AddChild(board);
  // InitOnce is the step that puts the board in the character's list; being a descendant through
  // root is not tested on its own.
  board->InitOnce(character.get());
  // Must hold before element 0 is read.
  ASSERT_EQ(character->GetBillboards().GetCount(), 1);
  EXPECT_EQ(character->GetBillboards()[0], board);
  // A plain group keeps none (and the call is harmless).
  std::unique_ptr<PGroup> group(PGroup::CreateNamed("group"));
  std::unique_ptr<PBillBoard> loose(CreatePBillBoard("loose"));
  loose->InitOnce(group.get());
  EXPECT_EQ(character->GetBillboards().GetCount(), 1);
  character->FinalCleanup();
}

TEST_F(ShapesTest, WarpGridAlphasDisplacementsAndStrip) {
  struct Case {
    int type;
    float dx, dy;
  };
  for (const Case& c : {Case{1, 0.18826f, 0.0f}, Case{0, 0.33922f, 0.33922f}}) {
    std::unique_ptr<PCharacter> group(PCharacter::CreateNamed("group"));
    PObject* object = PObject::CreateNamed("warpObject");
    PEffectShape* shape = CreatePEffectShape("warpShape");
    object->SetShape(shape);
    shape->SetOwnerObject(object);
    group->AddChild(object);
    PWarpEffectBehaviour* warp = CreatePWarpEffectBehaviour("warp");
    warp->AddTargetName("warpObject");
    // 5 goes in and 1 comes out, so the setter does not keep the raw number.
    warp->SetEffectType(c.type == 1 ? 5 : 0);
    EXPECT_EQ(warp->GetEffectType(), c.type);
    group->AddChild(warp);
    // Looks up the target name in the group, so the object must have joined it and own its shape
    // by now. It also links shape and warp to each other and builds the grid.
    warp->PreInitOnce(group.get());
    EXPECT_EQ(shape->GetEffectBehaviour(), warp);
    EXPECT_EQ(shape->GetDrawAsShape(), 1);
    EXPECT_EQ(warp->GetParentObject(), object);
    // The 8 x 8 grid is cut into 7 strips between neighbouring columns, each with 8 rows of 2
    // indices: 7 x 8 x 2 = 112.
    ASSERT_EQ(warp->GetIndexCount(), 112);
    const RwIm3DVertex* v = warp->GetVertices();
    const float* d = warp->GetDisplacements();
    // Vertex (1, 1) is number 1 x 8 + 1.
    EXPECT_EQ(v[9].colour[3], 48);
    EXPECT_EQ(v[9].colour[0], 255);
    // There are two floats per vertex, so vertex 9 has its x at 18 and its y at 19.
    EXPECT_NEAR(d[18], c.dx, 1e-4f);
    EXPECT_NEAR(d[19], c.dy, 1e-4f);
    // Border vertices: alpha 0, no displacement.
    for (int n : {0, 7, 56, 63, 3 * 8}) {
      EXPECT_EQ(v[n].colour[3], 0) << n;
      EXPECT_NEAR(d[2 * n], 0.0f, 1e-5f) << n;
      EXPECT_NEAR(d[2 * n + 1], 0.0f, 1e-5f) << n;
    }
    const std::uint16_t* index = warp->GetIndices();
    // Strip s holds the pair 8r + s + 1, 8r + s for each row r. Strip 0 starts 1, 0, 9, 8; strip 1
    // starts at index 16 with 2; the last entry is 8 x 7 + 6 = 62.
    EXPECT_EQ(index[0], 1);
    EXPECT_EQ(index[1], 0);
    EXPECT_EQ(index[2], 9);
    EXPECT_EQ(index[3], 8);
    EXPECT_EQ(index[16], 2);
    EXPECT_EQ(index[111], 62);
    warp->FrameMove(0.5f);
    EXPECT_FLOAT_EQ(warp->GetPhase(), 20.0f);
    std::unique_ptr<PWarpEffectBehaviour> copy(
        static_cast<PWarpEffectBehaviour*>(warp->Clone(nullptr)));
    // The pass with type 1 is the telling one: unlike a billboard's axis, the effect type is not
    // copied.
    EXPECT_EQ(copy->GetEffectType(), 0) << "the clone keeps its own effect type";
    group->FinalCleanup();
    // Cleanup frees the vertices but not the node, which can still be asked while the group
    // exists.
    EXPECT_EQ(warp->GetVertices(), nullptr);
  }
}

TEST_F(ShapesTest, AWarpWithoutItsTargetBindsNothing) {
  std::unique_ptr<PGroup> group(PGroup::CreateNamed("group"));
  PWarpEffectBehaviour* warp = CreatePWarpEffectBehaviour("warp");
  warp->AddTargetName("missing");
  group->AddChild(warp);
  warp->PreInitOnce(group.get());
  EXPECT_EQ(warp->GetEffectShape(), nullptr);
  EXPECT_EQ(warp->GetVertices(), nullptr);
  // With no shape and no vertices, Render has to return before it uses either of its null
  // arguments.
  warp->Render(nullptr, nullptr);
  std::unique_ptr<PEffectShape> unbound(CreatePEffectShape("unbound"));
  unbound->Render(nullptr);  // no behaviour: nothing to draw
  EXPECT_EQ(unbound->GetDrawAsShape(), 0);
  PNodeFactory& factory = *GetNodeFactory();
  // Unlike the plane, the warp does list its attributes; EffectType is the second of two.
  EXPECT_EQ(factory.GetAttributeCount(warp), 2);
  EXPECT_STREQ(factory.GetAttributeName(warp, 1), "EffectType");
  EXPECT_EQ(factory.GetAttributeType(warp, "ScriptClassName"), ATTRTYPE_UNKNOWN);
  group->FinalCleanup();
}

TEST_F(ShapesTest, ANewLineIsWhite) {
  std::unique_ptr<PLine> line(CreatePLine("line"));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(line->colour[i], 255);
  }
  EXPECT_FLOAT_EQ(line->end.x, 0.0f);
}

}  // namespace

// --- Input maps ---

#include "anim/PIMap.h"
#include "anim/PValuePtr.h"
#include "gfx/shapes/PIMapShapes.h"

namespace {

// The master makes each class's own map; names bind ignoring case, the plane's own name first
// and then the shape's, and Apply writes every bound value through the setters.
TEST_F(ShapesTest, InputMapsCarryAnimatedValuesIntoShapesAndTheWarp) {
  std::unique_ptr<PShapePlane> plane(CreatePShapePlane("plane"));
  std::unique_ptr<PMaterial> material(CreatePMaterial("red"));
  material->SetDiffuseRGBA(0xff000080u);
  plane->SetMainMaterial(material.get());
  // The master chooses the map's class from the node it is given, and the caller owns the map.
  std::unique_ptr<PIMap> map(GetInputMapperMaster()->CreateMapFor(plane.get()));
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->IsOfType(PIMapShapePlane::s_typeId));
  PBoolPtr diffuse, shadows;
  PIntPtr priority;
  diffuse.SetValue(1);
  shadows.SetValue(1);
  priority.SetValue(7);
  map->BindAttribute("usediffusematerial", &diffuse);
  map->BindAttribute("CASTSSHADOWS", &shadows);
  map->BindAttribute("RenderPriority", &priority);
  // An unknown name is passed over without disturbing the earlier binding of the same value to
  // RenderPriority.
  map->BindAttribute("NoSuchAttribute", &priority);
  // Binding alone changes nothing in the plane; the values arrive here.
  map->Apply(0.0f);
  EXPECT_EQ(plane->GetUseDiffuseMaterial(), 1);
  EXPECT_EQ(plane->GetVertices()[0].colour[1], 0) << "the corners took the material's colour";
  EXPECT_NE(plane->GetCastsShadows(), 0);
  EXPECT_EQ(plane->GetRenderPriority(), 7);
  // As above, the material is destroyed before the plane and has to be detached.
  plane->SetMainMaterial(nullptr);

  std::unique_ptr<PWarpEffectBehaviour> warp(CreatePWarpEffectBehaviour("warp"));
  std::unique_ptr<PIMap> warpMap(GetInputMapperMaster()->CreateMapFor(warp.get()));
  ASSERT_NE(warpMap, nullptr);
  // A warp's map also counts as an effect behaviour map; the check on the plain effect below shows
  // that the reverse does not hold.
  EXPECT_TRUE(warpMap->IsOfType(PIMapEffectBehaviour::s_typeId));
  PFloatPtr tension;
  tension.SetValue(0.25f);
  warpMap->BindAttribute("tension", &tension);
  warpMap->Apply(0.0f);
  EXPECT_FLOAT_EQ(warp->GetTension(), 0.25f);

  // A plain effect behaviour's map binds nothing; an unbound map writes nothing.
  std::unique_ptr<PEffectBehaviour> effect(CreatePEffectBehaviour("effect"));
  std::unique_ptr<PIMap> effectMap(GetInputMapperMaster()->CreateMapFor(effect.get()));
  ASSERT_NE(effectMap, nullptr);
  EXPECT_FALSE(effectMap->IsOfType(PIMapWarpEffectBehaviour::s_typeId));
  std::unique_ptr<PIMap> unbound(GetInputMapperMaster()->CreateMapFor(warp.get()));
  // The tension stays at the 0.25 written through the first map, so a fresh map does not push
  // defaults into its node.
  unbound->Apply(0.0f);
  EXPECT_FLOAT_EQ(warp->GetTension(), 0.25f);
}

}  // namespace

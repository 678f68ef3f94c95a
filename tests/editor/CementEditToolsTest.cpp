// The tools that change placed objects, on a small editor scene: the selector's candidates,
// selection and tints; the move, rotate and scale tools; the fill over the category grids; the
// layers tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CementSceneFixture.h"
#include "editor/PCementDefs.h"
#include "editor/PCementGrid.h"
#include "editor/PCementHistory.h"
#include "editor/PCementLevelLocation.h"
#include "editor/PCementTools.h"
#include "gfx/PMaterial.h"
#include "physics/level/PhysicsTestWorld.h"
#include "physics/vehicles/PVehiclePath.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "services/input/PControllerMaster.h"

namespace {

constexpr float kPi = 3.14159265f;

class CementEditToolsTest : public cementscene::CementSceneFixture {
 protected:
  void SetUp() override {
    cementscene::CementSceneFixture::SetUp();
    m_history = PCementHistoryManager::CreateNamed("history");
    m_layer->AddChild(m_selector = PCementToolSelector::CreateNamed("cementToolSelector"));
    m_layer->AddChild(m_mover = PCementToolMover::CreateNamed("cementToolMover"));
  }
  void TearDown() override {
    GetControllerMaster()->SetKey(42, 0);
    GetControllerMaster()->GetController(0)->ResetState();
    delete m_history;
    cementscene::CementSceneFixture::TearDown();
    for (PMaterial* material : m_materials) {
      delete material;  // the characters do not own their material lists
    }
  }

  // A placed box at (x, z) of 1 x 1 x 1 with a definition and one material of that colour.
  POCharRef* Box(const char* name, float x, float z, PCementCharDef** own = nullptr,
                 std::uint32_t colour = 0x10203040u) {
    auto* definition = PCementCharDef::CreateNamed(name);
    POCharRef* box = Building(name, PxVec3(x, 0.5f, z), PxVec3(0.5f, 0.5f, 0.5f), definition);
    box->SetPosition(PVec3{x, 0.0f, z});
    // The character's box follows the char ref: around its origin.
    auto* root = static_cast<PObject*>(box->GetCharacter()->GetChildByName("root"));
    root->GetLocalBoundingBox()->Set(PVec3{-0.5f, 0.0f, -0.5f}, PVec3{0.5f, 1.0f, 0.5f});
    root->SetWorldBoxDirty();
    auto* material = PMaterial::CreateNamed(name);
    material->SetDiffuseRGBA(colour);
    box->GetCharacter()->GetCharMaterials().Add(material);
    m_materials.push_back(material);
    if (own != nullptr) {
      *own = definition;
    }
    return box;
  }
  std::uint32_t Colour(POCharRef* box) {
    const std::uint8_t* c = box->GetCharacter()->GetCharMaterials()[0]->GetDiffuseBytes();
    return (std::uint32_t(c[0]) << 24) | (std::uint32_t(c[1]) << 16) | (std::uint32_t(c[2]) << 8) |
           c[3];
  }
  // The pointer straight down over (x, z): the cursor's ground point there.
  void PointAt(float x, float z) {
    m_cursor->UpdateFromRay(PVec3{x, 50, z}, PVec3{x, 40, z}, PVec3{x, 30, z}, true);
  }
  void SetShift(bool held) { GetControllerMaster()->SetKey(42, held ? 1 : 0); }
  // A path (the caller deletes it) of three curve points 10 apart in x from the origin.
  PVehiclePath* Route(std::vector<POCharRef*>& points) {
    auto* path = PVehiclePath::CreateNamed("route");
    for (const char* name : {"routeA", "routeB", "routeC"}) {
      POCharRef* point = Box(name, 10.0f * float(points.size()), 0);
      point->SetCharFileName("curvePoint");
      path->AddCornerPoint(path->GetCornerPointCount(), point);
      points.push_back(point);
    }
    return path;
  }

  std::vector<PMaterial*> m_materials;
  PCementHistoryManager* m_history = nullptr;
  PCementToolSelector* m_selector = nullptr;
  PCementToolMover* m_mover = nullptr;
};

TEST_F(CementEditToolsTest, AClickSelectsEmptyGroundDeselectsAndShiftTakesOneOut) {
  POCharRef* a = Box("a", 0, 0);
  POCharRef* b = Box("b", 5, 0);
  EXPECT_EQ(m_selector->SetCandidate(a), 0);
  EXPECT_STREQ(m_selector->GetHint().c_str(), "Click to select a. ");
  EXPECT_EQ(m_selector->SetCandidate(a), 0) << "already the candidate";
  m_selector->CommitSelection();
  ASSERT_EQ(m_location->GetSelectionCount(), 1);
  EXPECT_EQ(m_location->GetSelected(0), a);
  // Shift-click adds the other, Shift-click on a selected object takes it out.
  SetShift(true);
  m_selector->SetCandidate(b);
  m_selector->CommitSelection();
  EXPECT_EQ(m_location->GetSelectionCount(), 2);
  m_selector->SetCandidate(a);
  m_selector->CommitSelection();
  ASSERT_EQ(m_location->GetSelectionCount(), 1);
  EXPECT_EQ(m_location->GetSelected(0), b);
  SetShift(false);
  // A click on empty ground: no candidate, and the selection goes.
  m_selector->SetCandidate(m_selector->PickObject(PVec3{40, 50, 40}, PVec3{0, -1, 0}));
  EXPECT_STREQ(m_selector->GetHint().c_str(), "Click to deselect. ");
  m_selector->CommitSelection();
  EXPECT_EQ(m_location->GetSelectionCount(), 0);
  // The ray down through a box picks it.
  EXPECT_EQ(m_selector->PickObject(PVec3{5, 50, 0}, PVec3{0, -1, 0}), b);
}

TEST_F(CementEditToolsTest, TheRectangleFindsBoxesShiftDragTogglesAndAThinOneChangesNothing) {
  POCharRef* a = Box("a", 0, 0);
  POCharRef* b = Box("b", 4, 0);
  Box("far", 30, 30);
  PCementCharDef* loose = nullptr;
  PCementCharDef* fixed = nullptr;
  // Without physics shapes only a deleteable definition is found by its position.
  POCharRef* marker = Building("marker", PxVec3(2, 0, 1), PxVec3(0, 0, 0),
                               loose = PCementCharDef::CreateNamed("marker"));
  marker->SetPosition(PVec3{2, 0, 1});
  POCharRef* post = Building("post", PxVec3(2, 0, -1), PxVec3(0, 0, 0),
                             fixed = PCementCharDef::CreateNamed("post"));
  post->SetPosition(PVec3{2, 0, -1});
  fixed->SetDeleteable(0);
  std::vector<std::string> inside;
  for (PDNode* node : m_selector->ObjectsInBox(PVec3{-2, 0, -2}, PVec3{6, 0, 2})) {
    inside.push_back(node->GetName());
  }
  std::sort(inside.begin(), inside.end());
  EXPECT_EQ(inside, (std::vector<std::string>{"a", "b", "marker"}));

  m_location->AddToSelection(a, false);
  SetShift(true);
  m_selector->PressAt(PVec3{-2, 0, -2});
  m_selector->DragTo(PVec3{6, 0, 2});
  EXPECT_EQ(m_selector->GetCandidateCount(), 3);
  EXPECT_STREQ(m_selector->GetHint().c_str(), "3 objects highlighted. ");
  m_selector->CommitSelection();
  EXPECT_FALSE(m_location->IsSelected(a)) << "toggled out";
  EXPECT_TRUE(m_location->IsSelected(b));
  EXPECT_TRUE(m_location->IsSelected(marker));
  // Thinner than 0.1 in z: the candidates stay as they were.
  m_selector->PressAt(PVec3{-2, 0, 0});
  m_selector->DragTo(PVec3{40, 0, 0.05f});
  EXPECT_EQ(m_selector->GetCandidateCount(), 3);
}

TEST_F(CementEditToolsTest, TintsKeepAlphaRestoreTheOldColoursAndSkipUnselectableObjects) {
  POCharRef* a = Box("a", 0, 0, nullptr, 0x11223344u);
  POCharRef* b = Box("b", 5, 0, nullptr, 0x55667788u);
  PCementCharDef* locked = nullptr;
  POCharRef* c = Box("c", 10, 0, &locked, 0x99aabbccu);
  locked->SetSelectable(0);
  m_selector->SetCandidate(c);
  EXPECT_EQ(m_selector->GetCandidateCount(), 0) << "not selectable: never highlighted";
  EXPECT_EQ(Colour(c), 0x99aabbccu);

  m_selector->SetCandidates({a, b});
  EXPECT_EQ(Colour(a), 0x0000ff44u) << "candidate blue, own alpha";
  m_selector->CommitSelection();
  EXPECT_EQ(Colour(a), 0x0000ff44u) << "a candidate stays blue while selected";
  m_selector->SetCandidate(nullptr);
  EXPECT_EQ(Colour(a), 0x00ff0044u) << "selected green";
  EXPECT_EQ(Colour(b), 0x00ff0088u);
  // One of them deleted while tinted, without its clean-up's event: the handles drop it and
  // the other still gets its own colour back.
  m_layer->RemoveChild(b);
  delete b;
  EXPECT_EQ(m_selector->GetShownSelectionCount(), 1);
  m_location->ClearSelectionExcept(nullptr);
  EXPECT_EQ(Colour(a), 0x11223344u) << "restored as it was";
  EXPECT_EQ(m_selector->GetSavedColourCount(), 0);
}

TEST_F(CementEditToolsTest, AMoveKeepsTheLayoutSnapsAndOneUndoPutsEverythingBack) {
  PCementCharDef* ownStep = nullptr;
  POCharRef* a = Box("a", 0, 0);
  POCharRef* b = Box("b", 3, 1, &ownStep);
  auto* category = PCementCharCategory::CreateNamed("props");
  ownStep->SetCategory(category);
  struct Case {
    float defStep;       // the last moved object's own MoveSnap
    float categoryStep;  // its category's
    float pointerX;
    float expectedX;  // where b goes
  };
  // The grab at b's position; the pointer 6.7 further in x.
  for (const Case& c :
       {Case{-1, -1, 9.7f, 10.0f}, Case{3, -1, 9.7f, 9.0f}, Case{-1, 0.5f, 9.7f, 9.5f}}) {
    ownStep->SetMoveSnap(c.defStep);
    category->SetMoveSnap(c.categoryStep);
    a->SetPosition(PVec3{0, 0, 0});
    b->SetPosition(PVec3{3, 0, 1});
    PointAt(3, 1);
    m_mover->BeginMove({a, b});
    PointAt(c.pointerX, 1);
    m_mover->ComputeTargetPosition(b);
    const PVec3 at = b->GetWorldPositionValue();
    EXPECT_NEAR(at.x, c.expectedX, 1e-4f) << c.defStep << " " << c.categoryStep;
    m_mover->EndMove(false);
  }
  ownStep->SetMoveSnap(-1);
  category->SetMoveSnap(-1);
  a->SetPosition(PVec3{0, 0, 0});
  b->SetPosition(PVec3{3, 0, 1});
  PointAt(3, 1);
  m_mover->BeginMove({a, b});
  PointAt(8.9f, 7.2f);
  m_mover->UpdateMove();
  const PVec3 movedA = a->GetWorldPositionValue();
  const PVec3 movedB = b->GetWorldPositionValue();
  EXPECT_NEAR(movedB.x, 8.0f, 1e-4f);
  EXPECT_NEAR(movedB.z, 8.0f, 1e-4f);
  EXPECT_NEAR(movedA.x - movedB.x, -3.0f, 1e-4f) << "the layout kept";
  EXPECT_NEAR(movedA.z - movedB.z, -1.0f, 1e-4f);
  m_mover->EndMove(true);
  EXPECT_EQ(m_history->GetRecordCount(), 2);
  m_history->UndoHistory();
  EXPECT_NEAR(a->GetWorldPositionValue().x, 0.0f, 1e-4f);
  EXPECT_NEAR(b->GetWorldPositionValue().x, 3.0f, 1e-4f);
  EXPECT_EQ(m_history->GetCurrentIndex(), -1) << "one undo for the whole move";
  m_history->RedoHistory();
  EXPECT_NEAR(a->GetWorldPositionValue().x, 5.0f, 1e-4f);
  EXPECT_NEAR(b->GetWorldPositionValue().x, 8.0f, 1e-4f);
  delete category;
}

TEST_F(CementEditToolsTest, AGridPieceInTheSelectionMakesTheThreeToolsRefuse) {
  PCementCharDef* definition = nullptr;
  POCharRef* piece = Box("piece", 0, 0, &definition);
  POCharRef* plain = Box("plain", 5, 0);
  auto* scale = PCementToolScale::CreateNamed("CementToolScale");
  auto* rotate = PCementToolRotate::CreateNamed("cementToolRotate");
  m_location->AddToSelection(plain, false);
  EXPECT_TRUE(m_mover->CanSelect());
  definition->GetCellPattern().Add("1");
  definition->BuildCellGridsForBox(5.0f, 5.0f);
  m_location->AddToSelection(piece, false);
  for (PCementTool* tool : std::initializer_list<PCementTool*>{m_mover, scale, rotate}) {
    EXPECT_FALSE(tool->CanSelect()) << tool->GetName();
  }
  delete scale;
  delete rotate;
}

TEST_F(CementEditToolsTest, TheSnapStepsCycleAndAStepKeyInOneDegreeModeGoesTo90) {
  std::vector<std::string> texts{m_mover->GetOptionText(1).c_str()};
  for (int i = 0; i < 3; ++i) {
    m_mover->SelectOption(1);
    texts.push_back(m_mover->GetOptionText(1).c_str());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Rot. Snap 90\xB0", "Rot. Snap 1\xB0",
                                             "Rot. Snap 45\xB0", "Rot. Snap 90\xB0"}));
  EXPECT_EQ(m_mover->GetOptionCount(), 4) << "no curve point selected";
  EXPECT_STREQ(m_mover->GetOptionText(2).c_str(), "Snap [X]");
  m_mover->SelectOption(3);
  EXPECT_STREQ(m_mover->GetOptionText(3).c_str(), "Snap to Path [X]");

  POCharRef* box = Box("box", 0, 0);
  m_mover->SelectOption(1);  // 1 degree
  PCementToolRotate::SDragInput step;
  step.stepUp = true;
  m_mover->RotateStep(box, step);
  EXPECT_EQ(m_mover->GetSnapMode(), 90);
  EXPECT_NEAR(2.0f * std::asin(box->GetRotation().y), kPi / 2.0f, 1e-4f);
}

TEST_F(CementEditToolsTest, ADragBelowHalfAStepKeepsItsMovementAndTheReleaseIsRecorded) {
  POCharRef* box = Box("box", 0, 0);
  PCementToolRotate::SDragInput frame;
  frame.pressed = frame.held = true;
  frame.pointerX = 100.0f;
  m_mover->RotateStep(box, frame);
  frame.pressed = false;
  frame.pointerX = 40.0f;  // 60 pixels: 0.6 rad, below half of 90 degrees
  m_mover->RotateStep(box, frame);
  EXPECT_NEAR(box->GetRotation().y, 0.0f, 1e-6f);
  EXPECT_NEAR(m_mover->GetAccumulatedDrag(), 60.0f, 1e-3f);
  frame.pointerX = 20.0f;  // 20 more: 0.8 rad rounds to one step
  m_mover->RotateStep(box, frame);
  EXPECT_NEAR(2.0f * std::asin(box->GetRotation().y), kPi / 2.0f, 1e-4f);
  EXPECT_FLOAT_EQ(m_mover->GetAccumulatedDrag(), 0.0f);
  frame.held = false;
  frame.released = true;
  m_mover->RotateStep(box, frame);
  ASSERT_EQ(m_history->GetRecordCount(), 1);
  m_history->UndoHistory();
  EXPECT_NEAR(box->GetRotation().y, 0.0f, 1e-6f);
}

TEST_F(CementEditToolsTest, ScalingStretchesOneAxisAndSetsYToOne) {
  POCharRef* box = Box("box", 0, 0);
  box->SetScale(PVec3{2.0f, 3.0f, 4.0f});
  auto* scale = PCementToolScale::CreateNamed("CementToolScale");
  scale->ScaleStep(box, true, true, false, false, 0.25f);
  scale->ScaleStep(box, true, false, false, false, 0.75f);
  EXPECT_NEAR(box->GetScale().x, 3.0f, 1e-5f);
  EXPECT_FLOAT_EQ(box->GetScale().y, 1.0f);
  EXPECT_NEAR(box->GetScale().z, 4.0f, 1e-5f);
  scale->ScaleStep(box, false, false, false, false, 0.75f);
  scale->ScaleStep(box, false, false, true, true, 0.5f);
  scale->ScaleStep(box, false, false, true, false, 0.25f);
  EXPECT_NEAR(box->GetScale().x, 3.0f, 1e-5f);
  EXPECT_NEAR(box->GetScale().z, 3.5f, 1e-5f);
  delete scale;
}

// The curve edits on a path of three points with the middle one selected: reversing swaps
// the ends' positions, inserting copies the point 2.5 on in x and z right after it and selects
// the copy.
TEST_F(CementEditToolsTest, ACurvePointGetsAPointAfterItAndThePathTurnsRound) {
  std::vector<POCharRef*> points;
  PVehiclePath* path = Route(points);
  EXPECT_EQ(m_mover->GetOptionCount(), 4);
  EXPECT_EQ(m_selector->GetOptionCount(), 0);
  m_location->AddToSelection(points[1], false);
  ASSERT_EQ(m_mover->GetOptionCount(), 6);
  EXPECT_STREQ(m_mover->GetOptionText(4).c_str(), "Insert Curve Point");
  EXPECT_STREQ(m_selector->GetOptionText(1).c_str(), "Reverse Curve Direction");
  m_mover->SelectOption(5);
  EXPECT_NEAR(points[0]->GetWorldPositionValue().x, 20.0f, 1e-4f);
  EXPECT_NEAR(points[1]->GetWorldPositionValue().x, 10.0f, 1e-4f);
  EXPECT_NEAR(points[2]->GetWorldPositionValue().x, 0.0f, 1e-4f);
  EXPECT_EQ(path->GetCornerPoint(0), points[0]) << "the order stays";

  m_selector->SelectOption(0);  // the selector offers the mover's insertion
  ASSERT_EQ(path->GetCornerPointCount(), 4);
  PObject* inserted = path->GetCornerPoint(2);
  ASSERT_NE(inserted, nullptr);
  EXPECT_STREQ(inserted->GetName(), "routeB1");
  EXPECT_EQ(inserted->GetParentGroup(), m_layer);
  EXPECT_NEAR(inserted->GetWorldPositionValue().x, 12.5f, 1e-4f);
  EXPECT_NEAR(inserted->GetWorldPositionValue().z, 2.5f, 1e-4f);
  EXPECT_EQ(path->GetCornerPoint(3), points[2]);
  ASSERT_EQ(m_location->GetSelectionCount(), 1);
  EXPECT_EQ(m_location->GetSelected(0), inserted);
  delete path;
}

// Painting while a curve point is selected puts the copy into the point's path right after it
// and selects the copy, so that the next paint goes on from there; the carried point stays out
// of the path.
TEST_F(CementEditToolsTest, PaintingAfterASelectedCurvePointExtendsThePathAndSelectsTheNewPoint) {
  std::vector<POCharRef*> points;
  PVehiclePath* path = Route(points);
  POCharRef* brush = Box("curvePoint_PaintbrushRef", 15.0f, 5.0f);
  brush->SetCharFileName("curvePoint");
  PCementToolPainter painter;
  painter.CarryObject(brush);
  m_location->AddToSelection(points[1], false);

  std::vector<PObject*> painted;
  for (int i = 0; i < 2; ++i) {
    painter.PaintOnce();
    ASSERT_EQ(m_location->GetSelectionCount(), 1) << i;
    auto* copy = dynamic_cast<PObject*>(m_location->GetSelected(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, brush);
    EXPECT_EQ(copy->GetParentGroup(), m_layer);
    EXPECT_NEAR(copy->GetWorldPositionValue().x, 15.0f, 1e-4f);
    painted.push_back(copy);
  }
  std::vector<PObject*> corners;
  for (int i = 0; i < path->GetCornerPointCount(); ++i) {
    corners.push_back(path->GetCornerPoint(i));
  }
  EXPECT_EQ(corners,
            (std::vector<PObject*>{points[0], points[1], painted[0], painted[1], points[2]}));
  EXPECT_EQ(path->FindCornerPoint(brush), -1);
  painter.GetCarried().Clear();  // the brush is the layer's
  delete path;
}

}  // namespace

/*
 * Hangs curves in a test layer, points motion paths at them by name and checks where the target
 * and its trailing parts end up for a given u. InitOnce resolves the curve and target names, so
 * the names must be set and the nodes must be in the layer before it runs. SetuValue then places
 * the target at that fraction of the curve and lets each constraint place its part behind it. Two
 * small fakes stand in for the character lookup and the record of objects moved by a path.
 */
#include "scene/curves/PMotionPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CurveTestScene.h"
#include "engine/PNodeFactory.h"
#include "render/stream/PStream.h"
#include "engine/PAttributeTypes.h"
#include "engine/script/PScriptRow.h"
#include "fakes/ScopedInstall.h"
#include "scene/nodes/ICharacters.h"
#include "scene/curves/PMPathConstrain.h"

namespace {

// Answers for the single object in ref and gives null for any other, so a test decides which
// target counts as a char ref with a character behind it.
class OneCharacter : public PNullCharacters {
 public:
  PGroup* GetCharacter(PObject* charRef) override { return charRef == ref ? character : nullptr; }
  PObject* ref = nullptr;
  PGroup* character = nullptr;
};

// Keeps only the latest call, so a test reads the object and flag of the last mark made.
class Marks : public IMotionPathCharRefs {
 public:
  void SetMovedByMotionPath(PObject* charRef, int flag) override {
    marked = charRef;
    value = flag;
  }
  PObject* marked = nullptr;
  int value = 0;
};

class PMotionPathTest : public CurveSceneTest {
 protected:
  // A straight curve of length 10 along x in the layer, a motion path on it targeting
  // the node named target.
  PMotionPath* MakePath(const char* target) {
    // The curve is found through the name of the object that holds it: this holder is called
    // "path", and so is the motion curve name set below.
    PObject* holder = MakeObject(&layer, "path", PVec3{0, 0, 0});
    curve = HangCurve(holder, {PVec3{0, 0, 0}, PVec3{10, 0, 0}});
    PMotionPath* path = PMotionPath::CreateNamed("mover");
    path->SetMotionCurveName("path");
    path->SetTargetName(target);
    layer.AddChild(path);
    return path;
  }

  TestLayer layer;
  PCurve* curve = nullptr;
};

TEST_F(PMotionPathTest, CharRefWithTrailingParts) {
  TestCharRef* car = MakeObject<TestCharRef>(&layer, "car", PVec3{0, 0, 0});
  TestCharacter character;
  PObject* trail1 = MakeObject(&character, "trail1", PVec3{-2, 0, 0});
  MakeObject(&character, "trail3", PVec3{-4, 0, 0});  // no "trail2": the list ends at 1
  OneCharacter charRefs;
  charRefs.ref = car;
  charRefs.character = &character;
  // The fakes are declared before the ScopedInstall objects that point to them, so the installs
  // are destroyed first. Both installs must be in place before InitOnce, which asks for the
  // character and sets the mark.
  Marks marks;
  ScopedInstall<ICharacters> installRefs(&charRefs);
  ScopedInstall<IMotionPathCharRefs> installMarks(&marks);

  PMotionPath* path = MakePath("car");
  path->InitOnce(&layer);
  EXPECT_EQ(path->GetMotionCurve(), curve);
  EXPECT_EQ(marks.marked, car);
  EXPECT_EQ(marks.value, 1);
  ASSERT_EQ(path->GetConstraintCount(), 1);
  PMPathConstrain* constraint = path->GetConstraint(0);
  // The constraint takes the name of the part it drives, and its offset is that part's x in the
  // character: trail1 at (-2, 0, 0) gives -2.
  EXPECT_STREQ(constraint->GetName(), "trail1");
  EXPECT_EQ(constraint->GetTarget(), trail1);
  EXPECT_FLOAT_EQ(constraint->GetOffset(), -2.0f);

  // u is a fraction of the curve's length: 0.5 x 10 puts the car at x = 5. The part sits 2 further
  // back on the curve, at 3, which relative to the head is still -2.
  EXPECT_EQ(path->SetuValue(0.5f), 1);
  ExpectVec(car->GetPosition(), 5, 0, 0);
  ExpectVec(trail1->GetPosition(), -2, 0, 0);  // relative to the head
  // The value passed to SetuValue can't be read back: the getter gives 0 although 0.5 was just
  // applied.
  EXPECT_EQ(path->GetuValue(), 0.0f);

  // Through the attribute table: "uValue" places, and reads 0.
  PNodeFactory& factory = *GetNodeFactory();
  const float u = 0.7f;
  EXPECT_EQ(factory.SetAttribute(path, "uValue", &u), 1);
  ExpectVec(car->GetPosition(), 7, 0, 0);
  EXPECT_EQ(*static_cast<const float*>(factory.GetAttribute(path, "uValue")), 0.0f);
  EXPECT_STREQ(static_cast<const char*>(factory.GetAttribute(path, "MotionCurveName")), "path");
  EXPECT_EQ(factory.GetAttributeCount(path), 3);
  EXPECT_STREQ(factory.GetAttributeName(path, 2), "TargetName");

  // Cleanup drops both the resolved curve and the constraints, so the path would need a new
  // InitOnce before it could place anything again.
  path->FinalCleanup();
  EXPECT_EQ(path->GetMotionCurve(), nullptr);
  EXPECT_EQ(path->GetConstraintCount(), 0);
}

TEST_F(PMotionPathTest, PlainTargetAndMissingPieces) {
  PObject* box = MakeObject(&layer, "box", PVec3{0, 0, 0});
  PMotionPath* path = MakePath("box");
  path->InitOnce(&layer);
  EXPECT_EQ(path->GetConstraintCount(), 0);  // not a char ref: no trailing parts
  path->SetuValue(0.25f);
  ExpectVec(box->GetPosition(), 2.5f, 0, 0);

  PMotionPath* lost = PMotionPath::CreateNamed("lost");
  // No node bears this name, so InitOnce leaves the path without a curve. SetuValue then reports 0
  // and the box stays at 2.5, where the first path put it.
  lost->SetMotionCurveName("nowhere");
  lost->SetTargetName("box");
  layer.AddChild(lost);
  lost->InitOnce(&layer);
  EXPECT_EQ(lost->SetuValue(0.5f), 0);  // no curve
  ExpectVec(box->GetPosition(), 2.5f, 0, 0);

  // This path is never added to a layer, so the test deletes it itself.
  PMotionPath* alone = PMotionPath::CreateNamed("alone");
  EXPECT_EQ(alone->SetuValue(0.5f), 0);  // no target
  delete alone;
}

TEST_F(PMotionPathTest, ConstraintTurnsAlongTheCurveFromItsBackWheels) {
  PObject* holder = MakeObject(&layer, "ramp", PVec3{0, 0, 0});
  PCurve* ramp = HangCurve(holder, {PVec3{0, 0, 0}, PVec3{10, 10, 0}});
  const float half = 0.70710678f;
  struct Case {
    int flat;
    PVec3 right, up;
  };
  // The ramp climbs at 45 degrees. With flat 1 the part keeps the level axes; with flat 0 its
  // right axis follows the slope, (1, 1, 0) / sqrt(2), and its up axis is turned by the same
  // angle.
  const Case cases[] = {{1, {1, 0, 0}, {0, 1, 0}}, {0, {half, half, 0}, {-half, half, 0}}};
  for (const Case& k : cases) {
    TestCharacter character;
    PObject* part = MakeObject(&character, "part", PVec3{0, 0, 0});
    // The constraint looks for a child of this name. Its x relative to the part, -1, becomes the
    // back wheel offset.
    MakeObject(part, "backWheels", PVec3{-1, 0, 0});
    PMPathConstrain* constraint = PMPathConstrain::CreateNamed("c");
    constraint->InitForObject(part, ramp);
    EXPECT_FLOAT_EQ(constraint->GetBackWheelOffset(), -1.0f);
    constraint->SetFlat(k.flat);
    PVec3 head;
    // Half the ramp's length is the point (5, 5, 0). Both cases must leave the part exactly there,
    // so flat changes only the orientation.
    ramp->GetPointAtDistance(head, ramp->GetLength() * 0.5f);
    EXPECT_EQ(constraint->Update(0.5f, head, 1), 1);
    const PMatrix& m = part->GetWorldMatrix();
    ExpectVec(PVec3{m.m[0], m.m[1], m.m[2]}, k.right.x, k.right.y, k.right.z, 1e-3f);
    ExpectVec(m.GetUp(), k.up.x, k.up.y, k.up.z, 1e-3f);
    ExpectVec(m.GetPos(), head.x, head.y, head.z, 1e-3f);
    delete constraint;
  }

  // The back wheels are measured in the character's space when it has a root matrix.
  TestCharacter character;
  MatrixIdentity(character.inverse);
  // Element 12 is the x translation, so this matrix moves points by 3 along x. The wheels at -1
  // land on 2, and subtracting the object's own x of -1 gives an offset of 3.
  character.inverse.m[12] = 3.0f;
  character.hasInverse = true;
  PObject* wheels = MakeObject(&character, "backWheels", PVec3{-1, 0, 0});
  PMPathConstrain* constraint = PMPathConstrain::CreateNamed("d");
  constraint->InitForObject(wheels, ramp);
  EXPECT_FLOAT_EQ(constraint->GetBackWheelOffset(), -1.0f + 3.0f - -1.0f);
  constraint->FinalCleanup();
  EXPECT_EQ(constraint->Update(0.5f, PVec3{}, 0), 0);  // cleaned up: nothing to place
  delete constraint;
}

}  // namespace

namespace {

// Collects just the rows the class itself declares, in table order, so the comparisons below also
// fail when rows are reordered.
std::vector<std::string> OwnScriptRows(const PNodeClassInfo& info) {
  std::vector<std::string> out;
  for (int i = 0; i < info.scriptRowCount; ++i) {
    out.push_back(info.scriptRows[i].name);
  }
  return out;
}

// The classes' own script methods in method-table order, and their attribute blocks.
TEST_F(PMotionPathTest, ScriptRowsAndAttributeBlocks) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(OwnScriptRows(PCurve::GetClassInfo()), (Names{"GetCurveFlags", "SetCurveFlags"}));
  EXPECT_EQ(OwnScriptRows(PNurbsCurve::GetClassInfo()), Names{});
  EXPECT_EQ(OwnScriptRows(PMPathConstrain::GetClassInfo()), Names{});
  EXPECT_EQ(OwnScriptRows(PMotionPath::GetClassInfo()),
            (Names{"GetMotionCurveName", "SetMotionCurveName", "GetuValue", "SetuValue"}));

  PNodeFactory& factory = *GetNodeFactory();
  PStream stream;
  PMotionPath* path = PMotionPath::CreateNamed("m");
  // Both name lengths enter the block size checked below: 4 for "path" and 3 for "car", plus 12
  // for the rest, 19 in all.
  path->SetMotionCurveName("path");
  path->SetTargetName("car");
  // uValue, then the two texts: their lengths + 12.
  EXPECT_EQ(factory.GetAttributesSize(path, &stream, PMotionPath::s_typeId), 4 + 3 + 12);
  PCurve* curve = PCurve::Create("c");
  EXPECT_EQ(factory.GetAttributesSize(curve, &stream, PCurve::s_typeId), 4);
  PMPathConstrain* constraint = PMPathConstrain::CreateNamed("k");
  EXPECT_EQ(factory.GetAttributesSize(constraint, &stream, PMPathConstrain::s_typeId), 0);
  EXPECT_EQ(factory.GetAttributeType(constraint, "Name"), ATTRTYPE_UNKNOWN);  // hides PNode's
  delete constraint;
  delete curve;
  delete path;
}

}  // namespace

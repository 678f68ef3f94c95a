/*
 * Exercises PObject through its public calls: scale and transforms, child lists, frame linking,
 * attributes, records, XML, cloning, bounding boxes and shapes. The fixture resets the node
 * factory and registers the types again before each test. The round-trip tests write an object,
 * read it back as a new node and compare the two. Children are made on the heap because the parent
 * they are added to deletes them; a test deletes by hand only a child it has removed from its
 * parent.
 */
#include "scene/nodes/PObject.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "render/stream/PStream.h"
#include "engine/LogCapture.h"
#include "engine/PAttributeTypes.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeFactory.h"
#include "engine/PXmlNodes.h"
#include "registry/RegisterTypes.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpUserDataArray.h"
#include "render/rw/RwFrame.h"
#include "scene/nodes/PShape.h"
#include "scene/nodes/NodeRecord.h"

namespace {

// Keeps only the event ids, in the order they arrive; group, sender and parameter are ignored.
class Listener : public PDNode {
 public:
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    events.push_back(eventId);
    return 1;
  }
  std::vector<int> events;
};

// Rows lie four floats apart, so row 2 reads m[8], m[9] and m[10]. The length of an axis row is
// the scale the matrix carries along that axis. Rows 0 to 2 are axes; row 3 holds the position.
float AxisLength(const PMatrix& m, int row) {
  return Vec3Length(PVec3{m.m[row * 4], m.m[row * 4 + 1], m.m[row * 4 + 2]});
}

class PObjectTest : public ::testing::Test {
 protected:
  // The factory is reached through a global accessor and outlives a single test, so it is reset
  // before the names and types are registered again.
  void SetUp() override {
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
  }
};

// Without a frame the scale stays at 1. After CreateFrame the same call is both remembered and
// written to the matrix, where the third axis row gets length 4.
TEST_F(PObjectTest, ScaleNeedsAFrame) {
  PObject object;
  object.SetScale(PVec3{2, 3, 4});
  EXPECT_FLOAT_EQ(object.GetScale().x, 1.0f);
  object.CreateFrame();
  object.SetScale(PVec3{2, 3, 4});
  EXPECT_FLOAT_EQ(object.GetScale().y, 3.0f);
  EXPECT_NEAR(AxisLength(object.GetFrame()->GetModelling(), 2), 4.0f, 1e-5f);
}

TEST_F(PObjectTest, AxisRowsAgainstScaleAndBaseScale) {
  PObject object;
  object.CreateFrame();
  object.SetScale(PVec3{2, 2, 2});
  // A quarter turn about y: sine and cosine of 45 degrees are both 0.7071068, in x, y, z, w order.
  // The axis rows come out with unit length although the scale was set to 2 just before.
  object.SetRotationAndPosition(PQuat{0, 0.7071068f, 0, 0.7071068f}, PVec3{1, 2, 3});
  // A reference, so the checks further down see what the later scale calls write to the same
  // matrix.
  const PMatrix& m = object.GetFrame()->GetModelling();
  for (int row = 0; row < 3; ++row) {
    EXPECT_NEAR(AxisLength(m, row), 1.0f, 1e-5f) << "rotation and position apply no scale";
  }
  EXPECT_FLOAT_EQ(m.m[13], 2.0f);

  // The base has to be set before the scale, which is divided by it on the way into the matrix: 2
  // / 2 leaves axis rows of length 1.
  object.SetBaseScale(PVec3{2, 2, 2});
  object.SetScale(PVec3{2, 2, 2});
  for (int row = 0; row < 3; ++row) {
    EXPECT_NEAR(AxisLength(m, row), 1.0f, 1e-5f) << "the scale is taken relative to the base";
  }
}

TEST_F(PObjectTest, UserDataConsumesOnlyScale) {
  PObject object;
  RpUserDataArray* array = RpUserDataArray::Create();
  ASSERT_TRUE(RpUserDataArray::Init(array, "scale", RpUserDataArray::kFormatFloat, 3));
  for (int i = 0; i < 3; ++i) {
    // The elements become 2, 3 and 4, which is why y of the base scale is expected to be 3.
    RpUserDataArray::SetFloat(array, i, 2.0f + float(i));
  }
  // The name is compared exactly, case included. A return of 0 means the array was not taken and
  // the base scale is still 1.
  EXPECT_EQ(object.ReadUserData(array, "Scale"), 0);
  EXPECT_EQ(object.ReadUserData(array, "scaleX"), 0);
  EXPECT_FLOAT_EQ(object.GetBaseScale().y, 1.0f);
  EXPECT_EQ(object.ReadUserData(array, "scale"), 1);
  EXPECT_FLOAT_EQ(object.GetBaseScale().y, 3.0f);
  array->Release();

  // A scale array of fewer than three floats, or of no floats, sets nothing (and reads nothing
  // past its elements).
  struct Short {
    int format;
    int count;
  };
  for (const Short c : {Short{RpUserDataArray::kFormatFloat, 1}, Short{0, 3}, Short{5, 4},
                        Short{RpUserDataArray::kFormatInt, 2}}) {
    PObject fresh;
    RpUserDataArray* small = RpUserDataArray::Create();
    ASSERT_TRUE(RpUserDataArray::Init(small, "scale", c.format, c.count));
    // The name alone decides the return value: an array called "scale" is consumed even when its
    // contents are refused, so 1 does not mean that a scale was set.
    EXPECT_EQ(fresh.ReadUserData(small, "scale"), 1);
    EXPECT_FLOAT_EQ(fresh.GetBaseScale().x, 1.0f) << c.format << " " << c.count;
    small->Release();
  }
}

TEST_F(PObjectTest, VisibilityEventOnlyOnChange) {
  PObject object;
  Listener listener;
  object.RegisterEventIdListener(eObjectEvent::eVisibilityChanged, &listener);
  // Drops anything heard during registration, so that the checks count only what SetVisible sends.
  listener.events.clear();
  // A new object is already visible, so setting 1 is no change and sends nothing.
  object.SetVisible(1);
  EXPECT_TRUE(listener.events.empty());
  object.SetVisible(0);
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0], eObjectEvent::eVisibilityChanged);
  // The listener is declared after the object and therefore destroyed first; deregistering keeps
  // the object from holding a pointer to it.
  object.DeregisterEventIdListener(eObjectEvent::eVisibilityChanged, &listener);
}

TEST_F(PObjectTest, PathNamesAndShapeLookup) {
  PObject a;
  a.SetName("a");
  PObject* b = PObject::CreateNamed("b");
  PObject* c = PObject::CreateNamed("c");
  a.AddChild(b);
  b->AddChild(c);
  // The path runs from the root down to the object, joined with a bar; an object without a parent
  // gives just its own name.
  EXPECT_STREQ(c->GetPathName().c_str(), "a|b|c");
  EXPECT_STREQ(a.GetPathName().c_str(), "a");
  c->SetShape(PMesh::CreateNamed("wheelShape"));
  // The search starts at the root and reaches a shape two levels down. It compares case, so
  // "WheelShape" finds nothing.
  EXPECT_EQ(a.FindShapeByName("wheelShape"), c->GetShape());
  EXPECT_EQ(a.FindShapeByName("WheelShape"), nullptr);
  EXPECT_EQ(c->GetShape()->GetOwnerObject(), c);
}

TEST_F(PObjectTest, ChildObjectListFollowsRemovalAndDeletion) {
  PObject parent;
  PObject* kept = PObject::CreateNamed("kept");
  PObject* removed = PObject::CreateNamed("removed");
  PObject* deleted = PObject::CreateNamed("deleted");
  for (PObject* child : {kept, removed, deleted}) {
    parent.AddChild(child);
  }
  ASSERT_EQ(parent.GetNumChildObjects(), 3);
  // Removal clears the child's parent and hands the child back to the caller, which deletes it at
  // the end of the test.
  parent.RemoveChild(removed);
  EXPECT_EQ(removed->GetParentObject(), nullptr);
  // Deleted while still attached: the destructor has to take the object off its parent's list. Of
  // three entries, one removed and one deleted leave one.
  delete deleted;
  ASSERT_EQ(parent.GetNumChildObjects(), 1);
  EXPECT_EQ(parent.GetChildObject(0), kept);
  parent.SetStatic(0);  // walks the list: no freed entry is reached
  EXPECT_EQ(kept->GetStatic(), 0);
  delete removed;
}

TEST_F(PObjectTest, ChildObjectsAreListedOnceInTheirOrder) {
  PObject parent;
  std::vector<PObject*> children;
  for (int i = 0; i < 2000; ++i) {
    children.push_back(new PObject);
    parent.AddChild(children.back());
  }
  // A re-add moves the child to the back, as leaving and joining again does; a second
  // listing is refused.
  parent.AddChild(children[700]);
  // This child is already listed, so it keeps index 5 and the count stays at 2000.
  parent.ListChildObject(children[5]);
  ASSERT_EQ(parent.GetNumChildObjects(), 2000);
  EXPECT_EQ(parent.GetChildObject(1999), children[700]);
  // Moving entry 700 to the back shifts those behind it forward by one: index 700 now holds child
  // 701 and index 1999 holds child 700.
  EXPECT_EQ(parent.GetChildObject(700), children[701]);
  EXPECT_EQ(parent.GetChildObject(5), children[5]);

  // Taken into another list and added back: listed in both, and still once in each.
  PArray<PObject> taken;
  // Moves the entries into the array and leaves the parent's list empty.
  parent.TakeChildObjects(taken);
  EXPECT_EQ(taken.GetCount(), 2000);
  EXPECT_EQ(parent.GetNumChildObjects(), 0);
  PObject other;
  // An object may be in the lists of two objects at once; the check for duplicates is made per
  // list.
  other.ListChildObject(children[0]);
  parent.AddChild(children[0]);
  parent.AddChild(children[0]);
  other.ListChildObject(children[0]);
  EXPECT_EQ(parent.GetNumChildObjects(), 1);
  EXPECT_EQ(other.GetNumChildObjects(), 1);
  PArray<PObject> scratch;
  // Empties the second list before its object goes out of scope, so that the first child is listed
  // by the parent alone.
  other.TakeChildObjects(scratch);
  // Listed back in the parent, which deletes its child objects first.
  for (PObject* child : taken) {
    // The first child is still listed from the adds above, so its entry is refused: 1 + 1999 gives
    // 2000, not 2001.
    parent.ListChildObject(child);
  }
  EXPECT_EQ(parent.GetNumChildObjects(), 2000);
}

TEST_F(PObjectTest, ADeletedObjectLeavesTheListItWasMovedInto) {
  // As the mesh combine does: the child objects of one object are moved into another's list
  // while their nodes stay under the first, which then deletes them.
  auto source = std::make_unique<PObject>();
  PObject target;
  auto* child = new PObject;
  source->AddChild(child);
  PArray<PObject> moved;
  source->TakeChildObjects(moved);
  target.ListChildObject(moved[0]);
  // The array is emptied first, so that it holds no pointer to the child when the source deletes
  // it.
  moved.Clear();
  ASSERT_EQ(target.GetNumChildObjects(), 1);
  // Deletes the child through the node tree. The child's destructor must then find the target's
  // list, although the target was never its parent.
  source.reset();
  EXPECT_EQ(target.GetNumChildObjects(), 0) << "the list kept the deleted object";
}

TEST_F(PObjectTest, ChildFramesHangUnderTheParentFrame) {
  auto parent = std::make_unique<PObject>();
  parent->CreateFrame();
  parent->SetPosition(PVec3{10, 0, 0});
  PObject* child = PObject::CreateNamed("child");
  child->CreateFrame();  // a root of its own until it is added
  parent->AddChild(child);
  // Adding the child hooks its existing frame under the parent's frame, so its position is an
  // offset from then on: 10 + 1 gives 11 in the world.
  ASSERT_EQ(child->GetFrame()->GetParent(), parent->GetFrame());
  child->SetPosition(PVec3{1, 0, 0});
  PVec3 world;
  child->GetWorldPosition(world);
  EXPECT_FLOAT_EQ(world.x, 11.0f);
  // The world position is converted back to the parent's space before it is stored: 12 - 10 = 2.
  child->SetWorldPosition(PVec3{12, 0, 0});
  EXPECT_FLOAT_EQ(child->GetPosition().x, 2.0f);

  PObject* grandChild = PObject::CreateNamed("grandChild");
  child->AddChild(grandChild);
  // Here the parent has a frame already, so the new one is made beneath it and does not count as
  // the object's own. The child above made its frame before it had a parent.
  grandChild->CreateFrame();
  EXPECT_EQ(grandChild->GetOwnsFrame(), 0) << "a frame made under a parent frame";
  parent.reset();  // every frame released once (the sanitizer build checks)
}

TEST_F(PObjectTest, RecordWithoutOwnFrameCarriesNoTransform) {
  PObject bare;
  PDNode plain;
  bare.SetName("o");
  plain.SetName("o");
  PStream s;
  s.OpenWriteMemory();
  // Both nodes have the same name, so the part of the record they share cancels out and only the
  // object's own bytes remain. Owning a frame adds 40 bytes: the first part grows from 4 to 44
  // while the second stays at 4.
  EXPECT_EQ(bare.GetStreamSize(&s) - plain.GetStreamSize(&s), 4 + 4);
  bare.CreateFrame();
  EXPECT_EQ(bare.GetStreamSize(&s) - plain.GetStreamSize(&s), 44 + 4);
  s.Close();
}

TEST_F(PObjectTest, RecordRoundTrip) {
  PObject object;
  object.SetName("crate");
  object.CreateFrame();
  // Already of unit length, as 0.36 + 0.64 = 1, so normalising it would not change the values
  // compared below.
  object.SetQuaternion(PQuat{0, 0.6f, 0, 0.8f});
  object.SetPosition(PVec3{1, 2, 3});
  object.SetScale(PVec3{2, 2, 2});
  PObject* lid = PObject::CreateNamed("lid");
  lid->CreateFrame();  // its own transform: written, and linked under the parent's frame
  object.AddChild(lid);
  lid->SetPosition(PVec3{0, 1, 0});
  PObject* hinge = PObject::CreateNamed("hinge");
  lid->AddChild(hinge);
  hinge->CreateFrame();  // made under its parent's frame: no transform in the record
  PMesh* mesh = PMesh::CreateNamed("crateShape");
  // The box is not centred on y, so the check on its maximum of 2 would notice a mirrored or
  // recentred box.
  mesh->GetBox().Set(PVec3{-1, 0, -1}, PVec3{1, 2, 1});
  mesh->SetRenderPriority(5);
  mesh->SetCastsShadows(0);
  object.SetShape(mesh);

  // The read node belongs to the caller. Its type is checked before the cast, since the reader
  // returns a plain PNode.
  std::unique_ptr<PNode> read(ReadRecord(WriteRecord(object)));
  ASSERT_NE(read, nullptr);
  ASSERT_TRUE(read->IsOfType(PObject::s_typeId));
  auto* copy = static_cast<PObject*>(read.get());
  EXPECT_STREQ(copy->GetName(), "crate");
  EXPECT_EQ(copy->GetOwnsFrame(), 1);
  EXPECT_FLOAT_EQ(copy->GetPosition().z, 3.0f);
  EXPECT_FLOAT_EQ(copy->GetRotation().y, 0.6f);
  EXPECT_FLOAT_EQ(copy->GetScale().x, 2.0f);
  ASSERT_EQ(copy->GetNumChildObjects(), 1);
  EXPECT_STREQ(copy->GetChildObject(0)->GetName(), "lid");
  PObject* readLid = copy->GetChildObject(0);
  ASSERT_NE(readLid->GetFrame(), nullptr);
  EXPECT_EQ(readLid->GetFrame()->GetParent(), copy->GetFrame())
      << "the read child's frame is linked once the parent has one";
  EXPECT_FLOAT_EQ(readLid->GetPosition().y, 1.0f);
  ASSERT_EQ(readLid->GetNumChildObjects(), 1);
  // The hinge did not own its frame, so its record held no transform and it comes back without a
  // frame.
  EXPECT_EQ(readLid->GetChildObject(0)->GetFrame(), nullptr);
  ASSERT_NE(copy->GetShape(), nullptr);
  EXPECT_TRUE(copy->GetShape()->IsOfType(PMesh::s_typeId));
  EXPECT_EQ(copy->GetShape()->GetRenderPriority(), 5);
  EXPECT_EQ(copy->GetShape()->GetCastsShadows(), 0);
  EXPECT_FLOAT_EQ(copy->GetShape()->GetBox().GetMax().y, 2.0f);
  // The owner must be the object that was read, not the one that was written.
  EXPECT_EQ(copy->GetShape()->GetOwnerObject(), copy);
}

TEST_F(PObjectTest, XmlRoundTrip) {
  PObject object;
  object.SetName("lamp");
  object.CreateFrame();
  object.SetPosition(PVec3{1.5f, -2, 3});
  object.SetRotation(PQuat{0, 0, 0.6f, 0.8f});
  object.SetScale(PVec3{1, 2, 1});
  object.AddChild(PObject::CreateNamed("bulb"));
  std::unique_ptr<TiXmlElement> element(NodeToXmlElement(&object));
  ASSERT_NE(element, nullptr);
  // The transform is written as child elements, not as attributes of the node's element.
  ASSERT_NE(element->FirstChildElement("ObjPosition"), nullptr);
  std::unique_ptr<PNode> read(XmlElementToNode(element.get()));
  ASSERT_NE(read, nullptr);
  auto* copy = static_cast<PObject*>(read.get());
  EXPECT_STREQ(copy->GetName(), "lamp");
  EXPECT_FLOAT_EQ(copy->GetPosition().x, 1.5f);
  EXPECT_FLOAT_EQ(copy->GetRotation().z, 0.6f);
  EXPECT_FLOAT_EQ(copy->GetScale().y, 2.0f);
  ASSERT_EQ(copy->GetNumChildObjects(), 1);

  // Missing numbers count as 0, a missing w as 1.
  TiXmlElement partial("node");
  partial.SetAttribute("name", "p");
  partial.SetAttribute("type", "Object");
  TiXmlElement rotation("ObjRotation");
  // Only x and y are given, so the result is (0, 1, 0, 1). Its length is not 1, which shows that
  // the numbers are stored without normalising.
  rotation.InsertEndChild(TiXmlText("0, 1"));
  partial.InsertEndChild(rotation);
  std::unique_ptr<PNode> p(XmlElementToNode(&partial));
  ASSERT_NE(p, nullptr);
  const PQuat q = static_cast<PObject*>(p.get())->GetRotation();
  EXPECT_FLOAT_EQ(q.y, 1.0f);
  EXPECT_FLOAT_EQ(q.z, 0.0f);
  EXPECT_FLOAT_EQ(q.w, 1.0f);
}

// A transform that is not finite, in a record or a node file, is refused with a logged error
// and the object keeps its own; the record's other values are read.
TEST_F(PObjectTest, NonFiniteTransformsAreRefusedAndTheObjectKeepsItsOwn) {
  // A value that a float holds exactly and that occurs once in the record, so its bytes can be
  // found without knowing the layout.
  const float marker = 7.625f;
  for (const float bad : {std::nanf(""), HUGE_VALF, -HUGE_VALF}) {
    PObject object;
    object.SetName("crate");
    object.CreateFrame();
    object.SetPosition(PVec3{1, marker, 3});
    object.SetScale(PVec3{2, 2, 2});
    std::vector<std::uint8_t> bytes = WriteRecord(object);
    int marks = 0;
    // Steps one byte at a time, as the float need not lie at a multiple of four. The count
    // afterwards proves that the position, and nothing else, was overwritten.
    for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) {
      if (std::memcmp(bytes.data() + at, &marker, 4) == 0) {
        std::memcpy(bytes.data() + at, &bad, 4);
        ++marks;
      }
    }
    ASSERT_EQ(marks, 1);
    // Capture starts before the read, because the refusal is logged while the record is being
    // read.
    LogCapture log;
    std::unique_ptr<PNode> read(ReadRecord(bytes));
    ASSERT_NE(read, nullptr);
    auto* copy = static_cast<PObject*>(read.get());
    EXPECT_EQ(copy->GetPosition().y, 0.0f);
    // The x in the record was valid, yet it is not taken either: one bad component refuses the
    // whole position, and the new object keeps its zeros.
    EXPECT_EQ(copy->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(copy->GetScale().x, 2.0f);
    EXPECT_TRUE(log.Contains("'ObjPosition' of Object 'crate' is not a finite number"))
        << log.Text();
  }
  // Each text puts the bad value in a different component. The last one is an ordinary number in
  // form, but too large, and overflows to minus infinity.
  for (const char* text : {"1, nan, 3", "inf, 0, 0", "1, 2, -1e999"}) {
    SCOPED_TRACE(text);
    TiXmlElement element("node");
    element.SetAttribute("name", "p");
    element.SetAttribute("type", "Object");
    TiXmlElement position("ObjPosition");
    position.InsertEndChild(TiXmlText(text));
    element.InsertEndChild(position);
    TiXmlElement scale("ObjScale");
    scale.InsertEndChild(TiXmlText("2, 3, 4"));
    element.InsertEndChild(scale);
    LogCapture log;
    std::unique_ptr<PNode> p(XmlElementToNode(&element));
    ASSERT_NE(p, nullptr);
    auto* object = static_cast<PObject*>(p.get());
    EXPECT_EQ(object->GetPosition().x, 0.0f);
    EXPECT_EQ(object->GetPosition().z, 0.0f);
    EXPECT_FLOAT_EQ(object->GetScale().y, 3.0f);
    EXPECT_TRUE(log.Contains("'ObjPosition' is not a finite number")) << log.Text();
  }
}

TEST_F(PObjectTest, AttributesGoThroughTheVirtualSetters) {
  PObject object;
  object.CreateFrame();
  const PVec3 position{4, 5, 6};
  // Values are passed by address. The x of 4 turning up in the frame's matrix shows that the call
  // went through the setter and did not just fill a field.
  EXPECT_EQ(object.SetAttribute("Position", &position), 1);
  EXPECT_FLOAT_EQ(object.GetFrame()->GetModelling().m[12], 4.0f);
  const int hidden = 0;
  object.SetAttribute("Visible", &hidden);
  EXPECT_EQ(object.GetVisible(), 0);
  EXPECT_EQ(object.GetAttributeType("Shape"), ATTRTYPE_NODE);
  // The type of an attribute is known even while its value is null, so an empty shape can be told
  // from an unknown name.
  EXPECT_EQ(object.GetAttribute("Shape"), nullptr);
  EXPECT_EQ(object.GetAttributeType("Rotation"), ATTRTYPE_QUATERNION);
  EXPECT_EQ(object.GetAttributeType("Name"), ATTRTYPE_STRING) << "PDNode's rows follow";
}

TEST_F(PObjectTest, CloneMakesMissingChildrenAndCopiesTheShape) {
  PObject source;
  source.SetName("car");
  source.CreateFrame();
  source.SetPosition(PVec3{7, 0, 0});
  for (const char* name : {"wheel1", "wheel2"}) {
    PObject* wheel = PObject::CreateNamed(name);
    source.AddChild(wheel);
    wheel->CreateFrame();
  }
  source.SetShape(PMesh::CreateNamed("carShape"));
  source.SetVisible(0);

  PObject target;
  // Children are paired by position and not by name: this one stands in for the first wheel and
  // only the second is made, giving two. Matching by name would give three.
  target.AddChild(PObject::CreateNamed("existing"));
  source.Clone(&target);
  ASSERT_EQ(target.GetNumChildObjects(), 2);
  EXPECT_STREQ(target.GetChildObject(1)->GetName(), "wheel2");
  // The target had no frame before; cloning gives it one and links the frame of the new child
  // beneath it.
  EXPECT_EQ(target.GetChildObject(1)->GetFrame()->GetParent(), target.GetFrame());
  EXPECT_FLOAT_EQ(target.GetPosition().x, 7.0f);
  ASSERT_NE(target.GetShape(), nullptr);
  EXPECT_TRUE(target.GetShape()->IsOfType(PMesh::s_typeId));
  EXPECT_EQ(target.GetVisible(), 0);

  // With null as target, Clone makes a new object, which the caller owns.
  std::unique_ptr<PNode> fresh(source.Clone(nullptr));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(static_cast<PObject*>(fresh.get())->GetNumChildObjects(), 2);
}

TEST_F(PObjectTest, BoxesAreLazyAndFollowTheFrame) {
  PObject object;
  object.CreateFrame();
  PMesh* mesh = PMesh::CreateNamed("m");
  mesh->GetBox().Set(PVec3{-1, -1, -1}, PVec3{1, 1, 1});
  object.SetShape(mesh);
  object.InitOnce(nullptr);
  EXPECT_EQ(object.GetWorldBoxDirty(), 0);
  object.SetPosition(PVec3{5, 0, 0});
  // Moving the object only sets the flag. The box is worked out at the next query, which also
  // clears the flag: 5 - 1 = 4 and 5 + 1 = 6.
  EXPECT_EQ(object.GetWorldBoxDirty(), 1);
  const PBoundingBox* world = object.GetWorldBoundingBox();
  EXPECT_FLOAT_EQ(world->GetMin().x, 4.0f);
  EXPECT_FLOAT_EQ(world->GetMax().x, 6.0f);
  EXPECT_EQ(object.GetWorldBoxDirty(), 0);

  object.SetBoxAroundPosition(1);
  // Marked dirty by hand, so that the next query computes the box in the new mode and does not
  // return the earlier one.
  object.SetWorldBoxDirty();
  world = object.GetWorldBoundingBox();
  // In this mode the box reaches half the local box's radius to each side of the position,
  // whatever the local box's own extents are.
  const float half = object.GetLocalBoundingBox()->GetRadius() * 0.5f;
  EXPECT_FLOAT_EQ(world->GetMax().x, 5.0f + half);
}

// A child that no longer follows its parent (a body the simulation poses in the world) counts
// in the parent's box where it is, not at its world position taken as an offset.
TEST_F(PObjectTest, AChildPosedInTheWorldCountsInItsParentsBoxWhereItIs) {
  auto parent = std::make_unique<PObject>();
  parent->CreateFrame();
  parent->SetPosition(PVec3{50, 0, 20});
  PObject* child = PObject::CreateNamed("child");
  parent->AddChild(child);
  child->CreateFrame();
  PMesh* mesh = PMesh::CreateNamed("m");
  mesh->GetBox().Set(PVec3{-1, -1, -1}, PVec3{1, 1, 1});
  child->SetShape(mesh);
  // An offset while the child follows: 50 + 2 = 52 in the world, so its box spans 51 to 53 in x
  // and up to 21 in z.
  child->SetPosition(PVec3{2, 0, 0});
  for (int follow : {1, 0}) {
    SCOPED_TRACE(follow);
    if (follow == 0) {
      // Following is switched off before the position is set, so that 52 is taken as a world
      // position. Added to the parent's 50, it would put the box at 101 to 103.
      child->SetFollowParent(0);
      child->SetPosition(PVec3{52, 0, 20});  // the same place, now in the world
    }
    // Without this the second pass could be answered with the box from the first.
    parent->SetWorldBoxDirty();
    const PBoundingBox* world = parent->GetWorldBoundingBox();
    EXPECT_FLOAT_EQ(world->GetMin().x, 51.0f);
    EXPECT_FLOAT_EQ(world->GetMax().x, 53.0f);
    EXPECT_FLOAT_EQ(world->GetMax().z, 21.0f);
  }
}

TEST_F(PObjectTest, DirtyFlagListFillsASubtree) {
  PDirtyFlagList list;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(list.Append(0, 0), i);
  }
  list.SetDescendants(1, 2);
  // The end is exclusive: entry 1 with two descendants fills 1, 2 and 3, and entry 4 stays clean.
  // This works only if descendants directly follow their ancestor in the list.
  list.Fill(1, 1 + list.GetDescendants(1));
  EXPECT_EQ(list.GetDirty(0), 0);
  EXPECT_EQ(list.GetDirty(1), 1);
  EXPECT_EQ(list.GetDirty(3), 1);
  EXPECT_EQ(list.GetDirty(4), 0);
}

TEST_F(PObjectTest, LookAtTurnsTheAtAxis) {
  PObject object;
  object.CreateFrame();
  // The 1 asks for a level look: the height of 5 is dropped and the direction becomes (0, 0, 1),
  // which is read from the third axis row.
  object.LookAt(PVec3{0, 5, 10}, 1);
  const PMatrix& m = object.GetFrame()->GetModelling();
  EXPECT_NEAR(m.m[8], 0.0f, 1e-5f);
  EXPECT_NEAR(m.m[9], 0.0f, 1e-5f) << "levelled";
  EXPECT_NEAR(m.m[10], 1.0f, 1e-5f);
  const PQuat before = object.GetRotation();
  object.LookAt(PVec3{0, 0, 0}, 0);  // its own position: nothing
  EXPECT_FLOAT_EQ(object.GetRotation().w, before.w);
  // There is no expectation after this call: a null target only has to return.
  object.LookAtObject(nullptr, 0);
}

}  // namespace

namespace {

TEST_F(PObjectTest, ShapesComeFromTheAtomicsOfTheFrame) {
  RwFrame* frame = RwFrame::Create();
  RpAtomic* atomic = RpAtomic::Create();
  atomic->SetName("bodyShape");
  atomic->SetTypeName("Mesh");
  // The order of attachment matters: the first atomic creates the shape and gives it its name and
  // class, and the second, whose class does not exist, is put on that same shape.
  RwShape::SetFrame(atomic, frame);
  RpAtomic* unknown = RpAtomic::Create();
  unknown->SetTypeName("NoSuchClass");
  RwShape::SetFrame(unknown, frame);
  {
    // The inner scope ends the object's life before the frame it borrows is destroyed.
    PObject object;
    object.SetFrame(frame);
    object.AttachShapesFromFrame();
    ASSERT_NE(object.GetShape(), nullptr);
    EXPECT_TRUE(object.GetShape()->IsOfType(PMesh::s_typeId));
    EXPECT_STREQ(object.GetShape()->GetName(), "bodyShape");
    EXPECT_EQ(object.GetShape()->GetAtomic(), unknown) << "later atomics go to the same shape";
    EXPECT_EQ(object.GetOwnsFrame(), 0);
  }
  RwFrame::Destroy(frame);  // the model's frame is not the object's to release
}

}  // namespace

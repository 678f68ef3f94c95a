// The physics input maps: which map each physics type gets, the names they bind and what a
// map writes.
#include <gtest/gtest.h>

#include <memory>

#include "anim/PValuePtr.h"
#include "anim/maps/PIMapEngine.h"
#include "engine/typenames/PTypeLists.h"
#include "physics/level/PDebrisSwitch.h"
#include "physics/level/PIMapTorvaPhysics.h"
#include "physics/level/PPxJoint.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"
#include "tests/physics/level/PhysicsTestWorld.h"

namespace {

// Each row pairs a node type with the map type CreateMap must return for it. A null map name means
// the creator has to answer with null and not with some base map, as for PPxActor and PObject.
TEST(PIMapTorvaPhysicsTest, EachPhysicsTypeGetsItsMapAndOthersNone) {
  phystest::Prepare();
  PIMapCreatorTorvaPhysics& creator = GetPhysicsMapCreator();
  struct Case {
    const char* type;
    const char* map;
  };
  for (const Case& c :
       {Case{"PPxJoint", "PIMapPxJoint"}, Case{"PPxFixedJoint", "PIMapPxFixedJoint"},
        Case{"PPxDistanceJoint", "PIMapPxDistanceJoint"}, Case{"PPxD6Joint", "PIMapPxD6Joint"},
        Case{"PDebrisSwitch", "PIMapDebrisSwitch"}, Case{"PPxActor", nullptr},
        Case{"PObject", nullptr}}) {
    SCOPED_TRACE(c.type);
    // CreateMap hands the map over to the caller, so the unique_ptr frees it at the end of each
    // turn.
    std::unique_ptr<PIMap> map(creator.CreateMap(PTypeIdOf(c.type)));
    if (c.map == nullptr) {
      EXPECT_EQ(map, nullptr);
      continue;
    }
    ASSERT_NE(map, nullptr);
    // IsOfType also holds for a base class of the map, as the last test shows with PIMapBehaviour.
    // Only the GetUpperType check pins the exact class.
    EXPECT_TRUE(map->IsOfType(PTypeIdOf(c.map)));
    EXPECT_EQ(map->GetUpperType(), PTypeIdOf(c.map));
    EXPECT_STREQ(map->GetName(), "");
  }
  // The creator is registered with the master after the engine's.
  EXPECT_GE(GetInputMapperMaster()->GetCreatorCount(), 2);
}

TEST(PIMapTorvaPhysicsTest, NamesBindIgnoringCaseAndUnknownOnesAreLeft) {
  phystest::Prepare();
  PBoolPtr enabled;
  PFloatPtr force;
  PFloatPtr length;
  PIMapPxDistanceJoint distance;
  distance.BindAttribute("enabled", &enabled);
  distance.BindAttribute("BREAKABLEMAXFORCE", &force);
  distance.BindAttribute("length", &length);
  // No slot of this map has this name. The call must leave the bindings made before it as they
  // are, which the checks below read back.
  distance.BindAttribute("NailFasteningType", &force);
  EXPECT_EQ(distance.GetBound(PIMapPxJoint::kEnabled), &enabled);
  EXPECT_EQ(distance.GetBound(PIMapPxJoint::kBreakableMaxForce), &force);
  // Length is the distance map's own binding with its own getter, while the other names land in
  // the slots PIMapPxJoint declares.
  EXPECT_EQ(distance.GetLength(), &length);
  EXPECT_EQ(distance.GetBound(PIMapPxJoint::kBreakable), nullptr);
  PIMapPxD6Joint d6;
  d6.BindAttribute("TwistMotion", &force);
  // Every slot is looked at, because a wrongly matched name could land in any of them.
  for (int slot = 0; slot < PIMapPxJoint::kSlotCount; ++slot) {
    EXPECT_EQ(d6.GetBound(slot), nullptr) << "a D6 joint's motions are not animated";
  }
}

TEST(PIMapTorvaPhysicsTest, TheDebrisSwitchMapWritesTheObjectPartToo) {
  phystest::Prepare();
  PIMapDebrisSwitch map;
  PVec3Ptr position;
  position.SetValue(PVec3{1.0f, 2.0f, 3.0f});
  PBoolPtr autoSwitch;
  map.BindAttribute("position", &position);
  map.BindAttribute("autoswitchontouchforce", &autoSwitch);
  EXPECT_EQ(map.GetBound(PIMapObject::kPosition), &position);
  EXPECT_EQ(map.GetAutoSwitch(), &autoSwitch);
  // A plain PObject is enough as the target: position is bound in a PIMapObject slot, so writing
  // it must not need a debris switch.
  std::unique_ptr<PObject> object(PObject::CreateNamed("switch"));
  object->CreateFrame();
  map.SetTarget(object.get());
  map.Apply(0.1f);
  EXPECT_FLOAT_EQ(object->GetPosition().y, 2.0f);
}

// The maps' bases: a joint's map is a behaviour map ("Active"), a debris switch's an object
// switch map ("Which"), as the engine's creator gives them to plain behaviours and switches.
TEST(PIMapTorvaPhysicsTest, JointMapsBindActiveAndTheDebrisMapBindsWhich) {
  phystest::Prepare();
  PIMapCreatorTorvaEngine& engine = GetEngineMapCreator();
  std::unique_ptr<PIMap> behaviour(engine.CreateMap(PTypeIdOf("PBehaviour")));
  std::unique_ptr<PIMap> objSwitch(engine.CreateMap(PTypeIdOf("PObjSwitch")));
  ASSERT_NE(behaviour, nullptr);
  ASSERT_NE(objSwitch, nullptr);
  EXPECT_EQ(behaviour->GetUpperType(), PTypeIdOf("PIMapBehaviour"));
  EXPECT_EQ(objSwitch->GetUpperType(), PTypeIdOf("PIMapObjSwitch"));

  PBoolPtr active;
  // The animated value is the opposite of the joint's own state set below, so the joint can only
  // end inactive if Apply writes it.
  active.SetValue(0);
  PIMapPxFixedJoint jointMap;
  jointMap.BindAttribute("ACTIVE", &active);
  EXPECT_TRUE(jointMap.IsOfType(PTypeIdOf("PIMapBehaviour")));
  // The qualified call reads the base class's own slots, whatever a derived map declares under the
  // same name. Slot 0 there is Active.
  EXPECT_EQ(jointMap.PIMapBehaviour::GetOwnBound(0), &active);
  std::unique_ptr<PPxJoint> joint(PPxJoint::CreateNamed("glue"));
  joint->SetActive(true);
  jointMap.SetTarget(joint.get());
  jointMap.Apply(0.1f);
  EXPECT_FALSE(joint->GetActive()) << "the animated Active reaches the joint";

  PIntPtr which;
  which.SetValue(1);
  PIMapDebrisSwitch switchMap;
  switchMap.BindAttribute("which", &which);
  EXPECT_TRUE(switchMap.IsOfType(PTypeIdOf("PIMapObjSwitch")));
  EXPECT_EQ(switchMap.PIMapObjSwitch::GetOwnBound(0), &which);
  std::unique_ptr<PObjSwitch> plain(PObjSwitch::CreateNamed("switch"));
  plain->CreateFrame();
  // Two children give the switch the indices 0 and 1, so the animated Which of 1 has a child to
  // select.
  for (const char* name : {"a", "b"}) {
    PObject* child = PObject::CreateNamed(name);
    child->CreateFrame();
    plain->AddChild(child);
  }
  switchMap.SetTarget(plain.get());
  switchMap.Apply(0.1f);
  EXPECT_EQ(plain->GetWhich(), 1);
}

}  // namespace

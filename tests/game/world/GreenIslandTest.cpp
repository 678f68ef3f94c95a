// Green islands over a level with its physics scene: what the outline finds (green things, trees,
// fading materials, debris, the buildings that count), the greening after the last building, the
// trees growing from below, and green things knocked down fading back once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameLevelFixture.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "game/world/IBuildingCampaign.h"
#include "game/world/PGreenIsland.h"
#include "game/world/PStreetHelpers.h"
#include "gfx/PMaterial.h"
#include "physics/level/PDebrisSwitch.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxJoint.h"
#include "physics/level/PPxShape.h"
#include "physics/vehicles/PPxVehicle.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PShape.h"

namespace greenislandtest {

// A mission's action location whose points HUD lists the target buildings.
class MissionCampaign : public PNullBuildingCampaign {
 public:
  bool IsActionLocation() override { return true; }
  bool IsMissionLocation() override { return true; }
  // Targets are matched by pointer, not by name. An empty list means no building is a target, so
  // each test decides by filling the list before the island is finished.
  bool IsTargetBuilding(PDNode* building) override {
    for (PDNode* target : targets) {
      if (target == building) {
        return true;
      }
    }
    return false;
  }
  std::vector<PDNode*> targets;
};

// The island's two events, heard globally.
class IslandLog : public PDNode {
 public:
  // The log is a fixture member, so it listens before SetUp runs and hears an island announced
  // while a test is still building its patch.
  IslandLog() {
    RegisterGlobalEventListener(eOstrelMissionEvent::eGreenIslandCreated, this);
    RegisterGlobalEventListener(eOstrelPointsEvent::eIslandTurnedGreen, this);
  }
  ~IslandLog() override {
    // This runs when the fixture is destroyed, after TearDown has called
    // ResetGlobalEventListeners, so deregistering has to cope with listeners that may already be
    // gone.
    DeregisterGlobalEventListener(eOstrelMissionEvent::eGreenIslandCreated, this);
    DeregisterGlobalEventListener(eOstrelPointsEvent::eIslandTurnedGreen, this);
  }
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    // The group is not compared, so the counts rest on the event ids alone. They add up over a
    // whole test and are not cleared in between.
    created += eventId == eOstrelMissionEvent::eGreenIslandCreated ? 1 : 0;
    turned += eventId == eOstrelPointsEvent::eIslandTurnedGreen ? 1 : 0;
    return 0;
  }
  int created = 0;
  int turned = 0;
};

// SetUp leaves a level and a campaign but no patch. The pointers below stay null until BuildPatch
// fills them, so Run and Knock need it called first.
class GreenIslandTest : public gametest::GameLevelFixture {
 protected:
  void SetUp() override {
    GameLevelFixture::SetUp();
    physics = &Level("greenTest");
    GetCurrentLevel()->SetNodeState(PNode::kInitialized);
    // The campaign has to be in place before an island is finished, because the expected building
    // count depends on its answer about targets.
    PInstalled<IBuildingCampaign>::Install(&campaign);
  }
  void TearDown() override {
    // The installed pointer refers to a member of this fixture. Left in place, it would dangle
    // once the test object is gone and the next test would start with it.
    PInstalled<IBuildingCampaign>::Install(nullptr);
    GameLevelFixture::TearDown();
    ResetGlobalEventListeners();
  }

  // A character with a root object and a 1 m dynamic body standing at the position.
  PCharacter* Thing(const char* refName, PVec3 at, const char* characterName = nullptr) {
    PCharacter* character = MakeCharacter(refName, at);
    if (characterName != nullptr) {
      character->SetName(characterName);
    }
    // The root is added before the actor because Drawn and BuildPatch reach it as
    // GetChildren()[0].
    auto* root = PObject::CreateNamed("root");
    root->CreateFrame();
    character->AddChild(root);
    // The actor's name follows the character's: a named character gets "intactActor", which
    // BuildPatch looks up for the tree, and the others get "body", which the greening test looks
    // up for the lawn.
    auto* actor = PPxActor::CreateNamed(characterName != nullptr ? "intactActor" : "body");
    auto* shape = PPxShape::CreateNamed("bodyShape");
    shape->SetKind(PPxShape::kBox);
    shape->GetBox().Set({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    actor->SetShape(shape);
    actor->SetStatic(0);
    actor->CreateFrame();
    // The fixture's char refs do not carry their characters' actors along.
    actor->SetPosition(PVec3{at.x, 1.0f, at.z});
    character->AddChild(actor);
    // Captured only after the position is set, so that the initial transform is the placed one and
    // not the origin.
    actor->CaptureInitialTransform();
    return character;
  }

  // A drawn object of the character whose shape uses a material of that name.
  PShape* Drawn(PCharacter* character, const char* material) {
    // Object and shape names derive from the material: "sign_hide" gives "sign_hideGeo" and
    // "sign_hideShape", and the latter is the text the dump test searches for.
    auto* object = PObject::CreateNamed((std::string(material) + "Geo").c_str());
    object->CreateFrame();
    // The shape gets a material but no geometry here, so the box is given by hand and frozen.
    object->SetLocalBoxFrozen(1);
    object->GetLocalBoundingBox()->Set({-0.5f, 0.0f, -0.5f}, {0.5f, 2.0f, 0.5f});
    auto* shape = PShape::CreateNamed((std::string(material) + "Shape").c_str());
    object->SetShape(shape);
    character->GetChildren()[0]->AddChild(object);
    auto* mat = PMaterial::CreateNamed(material);
    // The material goes to the character, to the shape's array and in as main material. The tests
    // read transparency through the main material.
    character->AddMaterial(mat);
    shape->GetMaterialArray()->Add(mat);
    shape->SetMainMaterial(mat);
    return shape;
  }

  // The patch: a 20 m outline box around the origin, a lawn ("green…", its material "greenMat…"),
  // a grey block that fades out and breaks, a tree, a parked car and two buildings, one of them
  // a mission target.
  void BuildPatch() {
    // The lawn has to be made first, since the tests address it as charRefs[0].
    PCharacter* lawn = Thing("greenLawn", {2.0f, 0.0f, 0.0f});
    lawnShape = Drawn(lawn, "greenMatLawn_fadeIn");
    Finish(lawn, {});
    PCharacter* hedge = Thing("greenHedge", {4.0f, 0.0f, 0.0f});
    // Unlike the lawn's, this material has no "greenMat" prefix. Both are collected for fading in,
    // but the pair shows the different alpha priority while still hidden.
    hedgeShape = Drawn(hedge, "hedge_fadeIn");
    Finish(hedge, {});
    // One character carries two drawn shapes, so the suffixes are shown to count per shape:
    // "_fadeOut" lands in the fade-out list and "_hide" in the hide list.
    PCharacter* grey = Thing("greyBlock", {-2.0f, 0.0f, 0.0f});
    greyShape = Drawn(grey, "concrete_fadeOut");
    signShape = Drawn(grey, "sign_hide");
    greySwitch = PDebrisSwitch::CreateNamed("blockSwitch");
    greySwitch->CreateFrame();
    for (const char* child : {"intact", "debris"}) {
      auto* object = PObject::CreateNamed(child);
      object->CreateFrame();
      greySwitch->AddChild(object);
    }
    grey->GetChildren()[0]->AddChild(greySwitch);
    Finish(grey, {});
    // Neither name says green and the material has no fade suffix, yet this is expected to be the
    // third green char ref and to carry a PGreenTree.
    PCharacter* tree = Thing("tree1", {0.0f, 0.0f, 3.0f}, "tree");
    Drawn(tree, "intactGeoLOD");
    auto* glue = PPxFixedJoint::CreateNamed("glueBox");
    tree->AddChild(glue);
    Finish(tree, {glue});
    treeRef = tree->GetCharRef();
    treeActor = dynamic_cast<PPxActor*>(tree->GetObjectByName("intactActor"));
    // Named and drawn like a green thing on purpose. The vehicle handed to Finish sets it apart
    // from the lawn, and its shape must stay out of the fade-in list.
    PCharacter* car = Thing("greenCar", {0.0f, 0.0f, -3.0f});
    carShape = Drawn(car, "car_fadeIn");
    Finish(car, {PPxVehicle::CreateNamed("carVehicle")});
    for (const char* name : {"houseA", "houseB"}) {
      // The sixth letter picks the side: "houseA" stands at x = 6 and "houseB" at x = -6, both
      // inside the outline. They become buildings[0] and buildings[1] in that order.
      PCharacter* house = Thing(name, {name[5] == 'A' ? 6.0f : -6.0f, 0.0f, 0.0f});
      auto* building = POstrelBuilding::CreateNamed((std::string(name) + "Building").c_str());
      Finish(house, {building});
      buildings.push_back(building);
    }
    // houseB becomes the target before the island is finished, which leaves houseA as the one
    // building that counts.
    campaign.targets.push_back(buildings[1]);
    // The island comes last, with everything it should find already standing. The tests expect its
    // lists and its announcement right after this method, without running a frame.
    PCharacter* own = MakeCharacter("islandRef", {0.0f, 0.0f, 0.0f});
    auto* outline = PObject::CreateNamed("islandOutline");
    outline->CreateFrame();
    outline->SetLocalBoxFrozen(1);
    outline->GetLocalBoundingBox()->Set({-10.0f, -1.0f, -10.0f}, {10.0f, 5.0f, 10.0f});
    own->AddChild(outline);
    island = PGreenIsland::CreateNamed("island");
    // Only the outline is added here, yet the dump is expected to list two targets, the second
    // being the island's own char ref.
    island->AddTarget(outline);
    Finish(own, {island});
  }

  // Frames of the island (its state time) and the post-physics updates after them.
  void Run(float seconds, float dt = 0.25f) {
    // The small tolerance keeps rounding from adding a step: 2.75 s at 0.25 s gives exactly 11
    // steps. Zero seconds gives none.
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
      island->FrameMove(dt);
      island->PostPhysicsUpdate(dt);
    }
  }

  void Knock(PPxActor* actor) {
    // The actor throws the event itself, with a health of zero. The parameter lives on the stack,
    // so it is valid only during the call.
    PFloatEventParameter health(0.0f);
    actor->ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::eActorHealthChanged, actor,
                        &health);
  }

  MissionCampaign campaign;
  IslandLog log;
  PLevelPhysics* physics = nullptr;
  PGreenIsland* island = nullptr;
  PShape* lawnShape = nullptr;
  PShape* hedgeShape = nullptr;
  PShape* greyShape = nullptr;
  PShape* signShape = nullptr;
  PShape* carShape = nullptr;
  PDebrisSwitch* greySwitch = nullptr;
  POCharRef* treeRef = nullptr;
  PPxActor* treeActor = nullptr;
  std::vector<POstrelBuilding*> buildings;
};

bool Holds(PNodeHandleArray<PShape>& shapes, PShape* shape) { return shapes.Contains(shape); }

// What the outline finds: no vehicle, no target building, no tree's debris; the dump lists it.
TEST_F(GreenIslandTest, TheOutlineCollectsThePatchWithoutVehiclesAndTargets) {
  BuildPatch();
  EXPECT_EQ(island->GetStateIndex(), PGreenIsland::CITY);
  EXPECT_EQ(log.created, 1);
  EXPECT_EQ(island->GetGreenCharRefs().GetCount(), 3) << "lawn, hedge and tree";
  EXPECT_FALSE(island->GetGreenCharRefs().Contains(charRefs[5])) << "the car";
  EXPECT_TRUE(Holds(island->GetFadeInShapes(), lawnShape));
  EXPECT_TRUE(Holds(island->GetFadeInShapes(), hedgeShape));
  EXPECT_FALSE(Holds(island->GetFadeInShapes(), carShape));
  EXPECT_TRUE(Holds(island->GetFadeOutShapes(), greyShape));
  EXPECT_TRUE(Holds(island->GetHideShapes(), signShape));
  EXPECT_EQ(island->GetDebrisSwitches().GetCount(), 1);
  EXPECT_EQ(island->GetBuildingCount(), 1) << "the mission's target does not count";
  EXPECT_EQ(lawnShape->GetMainMaterial()->GetTextureTransformFlag(), 1);
  EXPECT_EQ(treeRef->GetCharRefUserDataByType(PGreenTree::s_typeId) != nullptr, true);
  EXPECT_EQ(charRefs[0]->GetVisible(), 0) << "green things hide in the city";
  EXPECT_EQ(lawnShape->GetOwnerObject()->GetVisible(), 0);
  // Transparency runs the other way from opacity: 1 is invisible and 0 is solid, so a fade-in goes
  // from 1 down to 0.
  EXPECT_NEAR(lawnShape->GetMainMaterial()->GetTransparency(), 1.0f, 0.01f);
  EXPECT_EQ(lawnShape->GetAlphaPriority(), PGreenIsland::kFadePriority)
      << "a greenMat… material keeps its priority while fully transparent";
  EXPECT_EQ(hedgeShape->GetAlphaPriority(), 0);
  PString dump;
  island->DumpInto(dump);
  const std::string text = dump.c_str();
  // The match covers the count, the tabs and the order of the names, so a change to the dump's
  // layout fails here too.
  EXPECT_NE(text.find("Targets (2)\n\tislandOutline\n\tislandRef\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Fade In Charrefs (3)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Hide Shapes (1)\n\tsign_hideShape (in greyBlock)\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Buildings (1)\n\thouseABuilding (in houseA)\n"), std::string::npos) << text;
}

// The last building down: 3 s of waiting, a 4 s cross-fade while the tree grows from below the
// ground (the lawn only fades in), 2 s more and the grey parts break.
TEST_F(GreenIslandTest, TheLastBuildingTurnsThePatchGreen) {
  BuildPatch();
  PGreenTree* tree =
      static_cast<PGreenTree*>(treeRef->GetCharRefUserDataByType(PGreenTree::s_typeId));
  ASSERT_NE(tree, nullptr);
  // With a height of zero the sunk position would equal the target height, and the check below
  // would prove nothing.
  ASSERT_GT(tree->GetHeight(), 0.0f);
  EXPECT_NEAR(treeActor->GetPosition().y, tree->GetTargetHeight() - tree->GetHeight(), 1e-4f)
      << "sunk by its height";
  // The target falls first, while houseA still stands. Were it counted, the island would already
  // leave CITY here.
  buildings[1]->ThrowEventId(eOstrelPointsEvent::kGroupId,
                             eOstrelPointsEvent::eBuildingCompletelyDestroyed, buildings[1],
                             nullptr);
  EXPECT_EQ(island->GetStateIndex(), PGreenIsland::CITY) << "a target is not the island's";
  buildings[0]->ThrowEventId(eOstrelPointsEvent::kGroupId,
                             eOstrelPointsEvent::eBuildingCompletelyDestroyed, buildings[0],
                             nullptr);
  ASSERT_EQ(island->GetStateIndex(), PGreenIsland::GREEN_FADE_WAIT);
  // Eleven steps end at 2.75 s, just short of the 3 s wait, and the single step after them reaches
  // it. Quarter seconds add up without rounding error.
  Run(2.75f);
  EXPECT_EQ(island->GetStateIndex(), PGreenIsland::GREEN_FADE_WAIT);
  Run(0.25f);
  ASSERT_EQ(island->GetStateIndex(), PGreenIsland::GREEN_FADE);
  EXPECT_EQ(log.turned, 1);
  EXPECT_EQ(charRefs[0]->GetVisible(), 1);
  // Remembered at the start of the fade, to be compared after the tree has finished growing.
  const float lawnY =
      dynamic_cast<PObject*>(charRefs[0]->GetCharacter()->GetObjectByName("body"))->GetPosition().y;
  // Half of the 4 s fade in one step: the lawn goes from 1 to 0.5 while the grey block goes from 0
  // to 0.5. FrameMove drives the fade, and PostPhysicsUpdate drives the growth separately.
  island->FrameMove(2.0f);
  EXPECT_NEAR(lawnShape->GetMainMaterial()->GetTransparency(), 0.5f, 0.01f);
  EXPECT_NEAR(greyShape->GetMainMaterial()->GetTransparency(), 0.5f, 0.01f);
  EXPECT_EQ(lawnShape->GetAlphaPriority(), PGreenIsland::kFadePriority);
  island->PostPhysicsUpdate(0.5f);
  EXPECT_GT(treeActor->GetPosition().y, tree->GetTargetHeight() - tree->GetHeight());
  EXPECT_LT(treeActor->GetPosition().y, tree->GetTargetHeight());
  // The tree's body is kinematic while it is being raised and becomes dynamic again once it is
  // grown.
  EXPECT_EQ(treeActor->GetKinematic(), 1);
  // Longer than the growth needs, so the exact comparison also shows that the tree stops at its
  // target height and does not overshoot.
  island->PostPhysicsUpdate(4.0f);
  EXPECT_FLOAT_EQ(treeActor->GetPosition().y, tree->GetTargetHeight()) << "grown";
  EXPECT_EQ(treeActor->GetKinematic(), 0);
  EXPECT_FALSE(island->GetGrowing().Contains(treeRef));
  EXPECT_FLOAT_EQ(
      dynamic_cast<PObject*>(charRefs[0]->GetCharacter()->GetObjectByName("body"))->GetPosition().y,
      lawnY)
      << "a green thing that is no tree does not grow";
  // With the 2 s above this makes 4.5 s, past the end of the 4 s fade.
  island->FrameMove(2.5f);
  ASSERT_EQ(island->GetStateIndex(), PGreenIsland::GREEN_FINISH);
  EXPECT_NEAR(lawnShape->GetMainMaterial()->GetTransparency(), 0.0f, 0.01f);
  EXPECT_EQ(hedgeShape->GetAlphaPriority(), PGreenIsland::kFadePriority);
  EXPECT_EQ(greyShape->GetOwnerObject()->GetVisible(), 0);
  EXPECT_EQ(signShape->GetOwnerObject()->GetVisible(), 0);
  // Past the last 2 s wait, whether or not the surplus of the previous step is carried over.
  island->FrameMove(2.5f);
  EXPECT_EQ(island->GetStateIndex(), PGreenIsland::GREEN_DESTROYED);
  EXPECT_EQ(greySwitch->GetWhich(), greySwitch->GetDebrisIndex());
  // A reset brings the city back and forgets the buildings.
  physics->RequestReset();
  // No frame runs between the request and these checks, so the reset has to take effect at once.
  EXPECT_EQ(island->GetStateIndex(), PGreenIsland::CITY);
  EXPECT_EQ(island->GetDestroyedBuildingCount(), 0);
  EXPECT_EQ(charRefs[0]->GetVisible(), 0);
}

// A tree knocked down twice before it has faded out fades out and grows back once.
TEST_F(GreenIslandTest, AGreenThingKnockedDownTwiceRegrowsOnce) {
  BuildPatch();
  // A knock in CITY must leave no entry behind, or the count of one further down would not come
  // from the later knocks.
  Knock(treeActor);
  EXPECT_EQ(island->GetRegrowth().GetCount(), 0) << "not green yet";
  // The states are set by hand to skip the buildings and the waits. No physics update runs in
  // between, so the tree has had no time to grow when it is knocked.
  island->SetStateIndex(PGreenIsland::GREEN_FADE);
  island->SetStateIndex(PGreenIsland::GREEN_FINISH);
  Knock(treeActor);
  Knock(treeActor);
  // The second knock finds the tree already waiting to fade and must not add another entry.
  ASSERT_EQ(island->GetRegrowth().GetCount(), 1);
  EXPECT_FALSE(island->GetGrowing().Contains(treeRef));
  island->PostPhysicsUpdate(0.5f);
  // The fade takes one second, so half a second gives a factor of 0.5. The next half completes it:
  // the tree moves from the regrowth list to the growing list and its factor returns to 0.
  EXPECT_NEAR(treeRef->GetFadeAwayFactor(), 0.5f, 1e-5f);
  island->PostPhysicsUpdate(0.5f);
  EXPECT_EQ(island->GetRegrowth().GetCount(), 0);
  EXPECT_TRUE(island->GetGrowing().Contains(treeRef));
  EXPECT_FLOAT_EQ(treeRef->GetFadeAwayFactor(), 0.0f);
  auto* tree = static_cast<PGreenTree*>(treeRef->GetCharRefUserDataByType(PGreenTree::s_typeId));
  EXPECT_LT(treeActor->GetPosition().y, tree->GetTargetHeight()) << "rebuilt below the ground";
}

// Without buildings an island never greens and says nothing.
TEST_F(GreenIslandTest, AnIslandWithoutBuildingsIsNotAnnounced) {
  // BuildPatch is not called, so the fixture's own island stays null and the log can only have
  // heard this one.
  PCharacter* own = MakeCharacter("bareRef", {50.0f, 0.0f, 50.0f});
  auto* bare = PGreenIsland::CreateNamed("bare");
  Finish(own, {bare});
  EXPECT_EQ(bare->GetStateIndex(), PGreenIsland::CITY);
  EXPECT_EQ(bare->GetBuildingCount(), 0);
  EXPECT_EQ(log.created, 0);
}

}  // namespace greenislandtest

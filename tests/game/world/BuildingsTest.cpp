// Buildings over a level with its physics scene: joints counted as they break (never while the
// level relaxes), interior geometry, base collapse and destruction thresholds, the basement
// weight, one break effect per 0.2 s, the reset, the glow marker and the wreck of what stands
// on a base decal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhysicsTestWorld.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "game/master/GameMasterEntry.h"
#include "game/world/IBuildingCampaign.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "game/world/PStreetHelpers.h"
#include "gfx/PMaterial.h"
#include "gfx/effects/PEffectServers.h"
#include "physics/level/IPxHitEffects.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxForceField.h"
#include "physics/level/PPxJoint.h"
#include "physics/level/PPxShape.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PShape.h"

namespace buildingstest {

// Counts the break effects the joints play.
class CountingEffects : public PNullPxHitEffects {
 public:
  POCharRef* PlayEffectAtPoseForRef(PSharedCharacterServer* server, const PVec3& position,
                                    const PQuat& rotation) override {
    ++plays;
    return nullptr;
  }
  int plays = 0;
};

// The campaign's building lists as the buildings reach them; a target list only when asked to
// have one.
class RecordingCampaign : public PNullBuildingCampaign {
 public:
  bool AddTargetBuilding(PDNode* building) override {
    asked.push_back(building);
    return hasList;
  }
  bool hasList = true;
  std::vector<PDNode*> asked;
};

// An action gameplay whose walkable rectangle a test gives.
class WalkableGameplay : public PPlaceItemsAction {
 public:
  void SetRectangle(PVec3 min, PVec3 max) { m_walkableRectangle.Set(min, max); }
};

// Every destruction a building throws.
class DestructionLog : public PDNode {
 public:
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    if (eventId == eOstrelPointsEvent::eBuildingCompletelyDestroyed) {
      ++thrown;
    }
    return 0;
  }
  int thrown = 0;
};

class BuildingsTest : public phystest::LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    static const bool registered = [] {
      GameMasterEntry().registerClasses();
      return true;
    }();
    (void)registered;
    physics = &Level("buildingsTest");
    level = GetCurrentLevel();
    level->SetNodeState(PNode::kInitialized);  // breaks are announced then
    InstallPxHitEffects(&effects);
  }
  void TearDown() override {
    InstallPxHitEffects(nullptr);
    LevelFixture::TearDown();
  }

  // A layer of the level, holding the break effects' server.
  void AddEffectServer() {
    PLayerRef* ref = PLayerRef::Create("fxLayer");
    PLayer* layer = PLayer::Create("fxLayer");
    ref->BindMainGroup(level, layer);
    level->GetLayerRefs().Add(ref);
    layer->AddChild(CreatePSpecialFXCharServer(POstrelBuilding::kJointBreakFXServer));
  }

  // An object of the building below its root: a shape when asked for, the local box given.
  PObject* Part(const char* name, bool shaped = false, PVec3 min = {-0.5f, 0.0f, -0.5f},
                PVec3 max = {0.5f, 0.1f, 0.5f}) {
    auto* object = PObject::CreateNamed(name);
    object->CreateFrame();
    object->SetLocalBoxFrozen(1);
    object->GetLocalBoundingBox()->Set(min, max);
    if (shaped) {
      auto* shape = PShape::CreateNamed((std::string(name) + "Shape").c_str());
      object->SetShape(shape);
    }
    root->AddChild(object);
    return object;
  }

  // A building at the position: a root object, one dynamic box 3 up and the joints holding it
  // to the world, each with its marker; the objects named are added below the root.
  POstrelBuilding* MakeBuilding(const char* name, int joints, float threshold,
                                const std::vector<const char*>& objects = {},
                                PVec3 at = {0.0f, 0.0f, 0.0f}) {
    character = MakeCharacter(name, at);
    root = PObject::CreateNamed("root");
    root->CreateFrame();
    character->AddChild(root);
    for (const char* object : objects) {
      Part(object,
           std::string(object).rfind("floorGeo", 0) == 0 && std::string(object) != "floorGeoBare");
    }
    PPxActor* body = PPxActor::CreateNamed("body");
    PPxShape* shape = PPxShape::CreateNamed("bodyShape");
    shape->SetKind(PPxShape::kBox);
    shape->GetBox().Set({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    body->SetShape(shape);
    body->SetStatic(0);
    body->CreateFrame();
    body->SetPosition(PVec3{0.0f, 3.0f, 0.0f});
    character->AddChild(body);
    body->CaptureInitialTransform();
    for (int i = 0; i < joints; ++i) {
      const std::string jointName = "glue" + std::to_string(i);
      auto* marker = PShape::CreateNamed("marker");
      marker->GetBox().Set({-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});
      marker->GetBox().UpdateSphere();
      auto* object = PObject::CreateNamed(jointName.c_str());
      object->SetShape(marker);
      object->CreateFrame();
      object->SetPosition(PVec3{0.0f, 3.0f, 0.0f});
      character->AddChild(object);
      auto* joint = PPxFixedJoint::CreateNamed(jointName.c_str());
      character->AddChild(joint);
      this->joints.push_back(joint);
    }
    auto* building = POstrelBuilding::CreateNamed(name);
    building->SetCompleteDestructionThreshold(threshold);
    character->AddChild(building);
    Init(*character);
    building->RegisterEventIdListener(eOstrelPointsEvent::eBuildingCompletelyDestroyed, &log);
    this->body = body;
    return building;
  }

  // Frames until the level stops relaxing.
  void Settle() {
    for (int i = 0; i < 200 && physics->IsRelaxing(); ++i) {
      Step();
    }
    physics->FinishStep();
    ASSERT_FALSE(physics->IsRelaxing());
  }

  // The physics resets (every joint built), then settles.
  void ResetAndSettle() {
    physics->RequestReset();
    Settle();
  }

  // The joint lets go of its actors; it announces a break as the physics' own does.
  void Break(int i) { joints[std::size_t(i)]->SetEnabled(0); }

  CountingEffects effects;
  DestructionLog log;
  PLevelPhysics* physics = nullptr;
  PLevel* level = nullptr;
  PCharacter* character = nullptr;
  PObject* root = nullptr;
  PPxActor* body = nullptr;
  std::vector<PPxJoint*> joints;
};

// 40 joints at threshold 50 need 20 breaks: the base collapses at the 14th, the 20th destroys
// the building once, and the 21st changes nothing; after a reset it comes down again.
TEST_F(BuildingsTest, FortyJointsAtHalfCollapseAtTheFourteenthAndFallAtTheTwentiethBreak) {
  POstrelBuilding* building = MakeBuilding("tower", 40, 50.0f, {"baseDecal01", "floorGeo01"});
  PObject* decal = building->GetBaseDecals().Get(0);
  PObject* floor = building->GetInteriorGeometry().Get(0);
  ASSERT_NE(decal, nullptr);
  ASSERT_NE(floor, nullptr);
  EXPECT_EQ(building->GetJointCount(), 40);
  EXPECT_FLOAT_EQ(building->GetJointsForDestruction(), 20.0f);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ResetAndSettle();
    ASSERT_NE(joints[0]->GetPxJoint(), nullptr);
    EXPECT_EQ(decal->GetVisible(), 0);
    EXPECT_EQ(floor->GetVisible(), 0);
    const struct {
      int breaks;
      bool interior;
      bool decal;
      int thrown;
    } steps[] = {{1, true, false, 0}, {13, true, false, 0}, {14, true, true, 0},
                 {19, true, true, 0}, {20, true, true, 1},  {21, true, true, 1}};
    int broken = 0;
    for (const auto& step : steps) {
      while (broken < step.breaks) {
        Break(broken++);
      }
      EXPECT_EQ(floor->GetVisible() != 0, step.interior) << step.breaks;
      EXPECT_EQ(decal->GetVisible() != 0, step.decal) << step.breaks;
      EXPECT_EQ(log.thrown, round + step.thrown) << step.breaks;
    }
    EXPECT_EQ(building->GetBrokenJointCount(), 21);
    EXPECT_FLOAT_EQ(building->GetDamagedFraction(), 1.0f) << "held to 1";
    for (PPxJoint* joint : joints) {
      joint->SetEnabled(1);
    }
  }
}

TEST_F(BuildingsTest, BreaksWhileTheLevelRelaxesCountNothingAndShowNothing) {
  POstrelBuilding* building = MakeBuilding("tower", 2, 50.0f, {"floorGeo01"});
  physics->RequestReset();
  ASSERT_TRUE(physics->IsRelaxing());
  Break(0);
  EXPECT_EQ(building->GetBrokenJointCount(), 0);
  EXPECT_EQ(building->GetInteriorGeometry().Get(0)->GetVisible(), 0);
  Settle();
  Break(1);
  EXPECT_EQ(building->GetBrokenJointCount(), 1);
  EXPECT_EQ(log.thrown, 1) << "one break of two joints at 50 %";
}

// The physics' own break reaches the building: a push the joint cannot carry.
TEST_F(BuildingsTest, AJointThePhysicsBreaksIsCounted) {
  POstrelBuilding* building = MakeBuilding("shed", 1, 100.0f);
  joints[0]->SetBreakableMaxForce(50.0f);
  ResetAndSettle();
  ASSERT_NE(joints[0]->GetPxJoint(), nullptr);
  body->AddForce(PVec3{0.0f, 0.0f, 2.0e5f}, 0);
  for (int i = 0; i < 3 && building->GetBrokenJointCount() == 0; ++i) {
    Step();
  }
  physics->FinishStep();
  physics->PostSimulate(phystest::kDt);
  EXPECT_EQ(joints[0]->GetPxJoint(), nullptr);
  EXPECT_EQ(building->GetBrokenJointCount(), 1);
  EXPECT_EQ(log.thrown, 1);
}

TEST_F(BuildingsTest, BasementObjectsWeighTheBuildingAndSizeTheVibration) {
  const struct {
    std::vector<const char*> objects;
    int weight;
    float strength;
  } cases[] = {
      {{"basement2xA", "basement2xB", "basement1xA"}, 9, 1.0f},
      {{"basement2xA", "basement1xA"}, 5, 0.7f},
      {{"floorGeoBare"}, 2, 0.475f},
  };
  for (const auto& c : cases) {
    POstrelBuilding* building = MakeBuilding("house", 1, 50.0f, c.objects);
    EXPECT_EQ(building->GetBasementWeight(), c.weight);
    EXPECT_FLOAT_EQ(POstrelBuilding::VibrationStrength(c.weight), c.strength);
    EXPECT_FLOAT_EQ(POstrelBuilding::VibrationDuration(c.weight), 1.5f * c.strength);
    EXPECT_EQ(building->GetInteriorGeometry().GetCount(), 0) << "an interior object needs a shape";
  }
}

// The effect timer runs only while the game is not paused; a break plays an effect once it is
// past 0.2 s and starts it again.
TEST_F(BuildingsTest, BreaksWithinAFifthOfASecondPlayOneEffect) {
  AddEffectServer();
  POstrelBuilding* building = MakeBuilding("tower", 4, 100.0f);
  ResetAndSettle();
  building->FrameMove(0.1f);
  Break(0);
  EXPECT_EQ(effects.plays, 0) << "the level's first 0.2 s";
  building->FrameMove(0.15f);
  Break(1);
  EXPECT_EQ(effects.plays, 1);
  building->FrameMove(0.1f);
  Break(2);
  EXPECT_EQ(effects.plays, 1) << "0.1 s after the last effect";
  GetSettings()->SetGamePause(1);
  building->FrameMove(1.0f);
  GetSettings()->SetGamePause(0);
  EXPECT_FLOAT_EQ(building->GetEffectTimer(), 0.1f) << "paused";
  building->FrameMove(0.15f);
  Break(3);
  EXPECT_EQ(effects.plays, 2);
}

TEST_F(BuildingsTest, ThresholdZeroFallsAtTheFirstBreakAndNoJointsNeverFall) {
  POstrelBuilding* building = MakeBuilding("kiosk", 3, 0.0f, {"baseDecal01"});
  ResetAndSettle();
  Break(0);
  EXPECT_EQ(log.thrown, 1);
  EXPECT_EQ(building->GetBaseDecals().Get(0)->GetVisible(), 1);
  Break(1);
  EXPECT_EQ(log.thrown, 1) << "destroyed already";
  joints.clear();
  POstrelBuilding* empty = MakeBuilding("empty", 0, 50.0f);
  EXPECT_EQ(empty->GetJointsForDestruction(), 0.0f);
  EXPECT_EQ(empty->GetDamagedFraction(), 0.0f);
}

// The marker shows yellow at the transparency given and hides at 1; a building without the
// material ignores it.
TEST_F(BuildingsTest, TheGlowMarkerTakesTheTransparencyAndHidesWhenGone) {
  character = MakeCharacter("marked");
  root = PObject::CreateNamed("root");
  root->CreateFrame();
  character->AddChild(root);
  PObject* glow = Part("glowMarker", true);
  auto* material = PMaterial::CreateNamed(POstrelBuilding::kHighlightMaterial);
  character->AddMaterial(material);
  glow->GetShape()->GetMaterialArray()->Add(material);
  auto* building = POstrelBuilding::CreateNamed("marked");
  character->AddChild(building);
  Init(*character);
  EXPECT_FLOAT_EQ(material->GetTransparency(), 0.0f) << "opaque outside the credits";
  EXPECT_EQ(glow->GetVisible(), 1);
  building->SetHighlight(0.5f);
  EXPECT_NEAR(material->GetTransparency(), 0.5f, 0.01f);
  EXPECT_FLOAT_EQ(material->GetDiffuse().x, 1.0f);
  EXPECT_FLOAT_EQ(material->GetDiffuse().y, 1.0f);
  EXPECT_FLOAT_EQ(material->GetDiffuse().z, 0.0f);
  building->SetHighlight(1.0f);
  EXPECT_EQ(glow->GetVisible(), 0);
  building->SetHighlight(0.2f);
  EXPECT_EQ(glow->GetVisible(), 1);
  POstrelBuilding* plain = MakeBuilding("plain", 1, 50.0f);
  plain->SetHighlight(1.0f);  // no material: nothing to do
}

// What stands on a base decal when the base collapses: an unexploded barrel has its actors
// destroyed; one whose actors are spent is set off.
TEST_F(BuildingsTest, TheBaseCollapseSetsOffTheBarrelsStandingOnTheDecal) {
  POstrelBuilding* building = MakeBuilding("tower", 10, 100.0f);
  PObject* decal = Part("baseDecal01", false, {-4.0f, 0.0f, -4.0f}, {4.0f, 0.1f, 4.0f});
  building->GetBaseDecals().Add(decal);
  struct Barrel {
    PPxActor* actor;
    PPxExplosion* blast;
  };
  std::vector<Barrel> barrels;
  for (float threshold : {100.0f, 0.0f}) {
    PCharacter* barrel = MakeCharacter(threshold > 0.0f ? "live" : "spent",
                                       PVec3{threshold > 0.0f ? 1.0f : -1.0f, 0.5f, 0.0f});
    auto* actor = PPxActor::CreateNamed("barrelBody");
    auto* shape = PPxShape::CreateNamed("barrelShape");
    shape->SetKind(PPxShape::kBox);
    shape->GetBox().Set({-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f});
    actor->SetShape(shape);
    actor->SetStatic(0);
    actor->m_touchForceThreshold = threshold;
    actor->CreateFrame();
    barrel->AddChild(actor);
    actor->CaptureInitialTransform();
    auto* blast = PPxExplosion::CreateNamed("barrelExplosion");
    barrel->AddChild(blast);
    Init(*barrel);
    auto* entity = PEntity::CreateNamed("barrelEntity");
    entity->AddBehaviour(blast);
    entity->SetCharRef(charRefs.back());
    charRefs.back()->SetEntity(entity);
    barrel->AddChild(entity);
    blast->SetStateIndex(PPxForceField::kInactive);
    barrels.push_back({actor, blast});
  }
  ResetAndSettle();
  for (int i = 0; i < 7; ++i) {
    Break(i);
  }
  EXPECT_EQ(decal->GetVisible(), 1);
  EXPECT_FLOAT_EQ(barrels[0].actor->GetTouchForceThreshold(), 1e-6f);
  EXPECT_FALSE(barrels[0].blast->m_trigger != 0) << "its actors go instead";
  EXPECT_TRUE(barrels[1].blast->m_trigger != 0) << "nothing left to destroy: set off";
  physics->RequestReset();
  EXPECT_EQ(decal->GetVisible(), 0) << "a reset hides the decals and collects nothing";
}

// A building joins the target list when a place-items gameplay exists and its char ref stands
// visible inside the walkable rectangle (bounds included); a missing list is no fault.
TEST_F(BuildingsTest, BuildingsInsideTheWalkableRectangleAskToBeTargets) {
  RecordingCampaign campaign;
  PInstalled<IBuildingCampaign>::Install(&campaign);
  MakeBuilding("before", 1, 50.0f);
  EXPECT_TRUE(campaign.asked.empty()) << "no gameplay";
  WalkableGameplay gameplay;
  gameplay.SetRectangle({-10.0f, -1000.0f, -10.0f}, {10.0f, 1000.0f, 10.0f});
  POstrelBuilding* inside = MakeBuilding("inside", 1, 50.0f, {}, {10.0f, 0.0f, -10.0f});
  MakeBuilding("outside", 1, 50.0f, {}, {10.5f, 0.0f, 0.0f});
  character = MakeCharacter("hidden", PVec3{0.0f, 0.0f, 0.0f});
  charRefs.back()->SetVisible(0);
  character->AddChild(POstrelBuilding::CreateNamed("hidden"));
  Init(*character);
  ASSERT_EQ(campaign.asked.size(), 1u);
  EXPECT_EQ(campaign.asked[0], inside);
  campaign.hasList = false;
  MakeBuilding("unlisted", 1, 50.0f);
  EXPECT_EQ(campaign.asked.size(), 2u) << "asked, and nothing else happens without a list";
  PInstalled<IBuildingCampaign>::Install(nullptr);
}

}  // namespace buildingstest

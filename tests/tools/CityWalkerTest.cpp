// The city's walking figure, loaded headless as the game loads the city: its skinned model
// and clips, its model character and controller, and its walk along the streets' route.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "anim/control/PAniController.h"
#include "anim/play/PAniPlayer.h"
#include "game/world/RouteWalkers.h"
#include "gamemodule/PCharacterBehaviours.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PModelCharacter.h"
#include "gamemodule/PPxModelController.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PLevelPhysicsServices.h"
#include "physics/level/PPxStepper.h"
#include "game/campaign/GameTypesOnce.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpSkin.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PCharacterServices.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PJoint.h"
#include "scene/world/PLevelContents.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"
#include "tools/TestCityLoad.h"
#include "tools/levelgen/CityPlan.h"
#include "tools/levelgen/CityWriterParts.h"
#include "tools/levelgen/PedestrianWriter.h"
#include "tools/levelgen/StreetLifeWriter.h"
#include "tools/levelgen/TestCityWriter.h"
#include "physics/level/PhysicsLevelEntry.h"
#include "scene/chars/SceneCharsEntry.h"
#include "scene/world/SceneWorldEntry.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class CityWalkerTest : public testenv::PackFolderTest {
 protected:
  static void SetUpTestSuite() { RegisterGameTypesOnce(); }
  void SetUp() override {
    m_root = m_dir + "/data/";
    ASSERT_TRUE(citygen::WriteTestCity(m_root));
    StartEntry(SceneWorldEntry());
    StartEntry(SceneCharsEntry());
    // Groups with post-physics nodes (the walking controller) join the level physics, as the
    // game installs it.
    StartEntry(PhysicsLevelEntry());
    // With the game's own game state, so that the city's level location drives its model
    // characters; active, as the game module leaves it after the load.
    m_level =
        m_loader.LoadLevel(m_root, citygen::kLevelName,
                           {citygen::kGroundLayer, citygen::kBuildingsLayer, citygen::kFlowLayer},
                           citygen::kSceneName, 1, 0, {}, true);
    ASSERT_NE(m_level, nullptr);
    ASSERT_NE(GetLevelLocation(), nullptr);
    GetLevelLocation()->SetActive(true);
    m_ref = dynamic_cast<POCharRef*>(m_level->GetMainGroup()->GetObjectByName(
        citygen::GetCharRefName(citygen::kWalkerModel).c_str()));
    ASSERT_NE(m_ref, nullptr);
    ASSERT_NE(m_ref->GetCharacter(), nullptr);
    m_model = static_cast<PModelCharacter*>(
        m_ref->GetCharacter()->GetDependencyNodeByType(PModelCharacter::s_typeId));
    ASSERT_NE(m_model, nullptr);
  }
  void TearDown() override {
    m_walkers.Stop();
    m_loader.Unload();
    StopEntry(PhysicsLevelEntry());
    StopEntry(SceneCharsEntry());
    StopEntry(SceneWorldEntry());
  }
  // One frame of game time, as the game moves the level: its physics finishes the step in
  // flight (the controllers move after it) and starts the next, then its layers (the level
  // location drives the model characters and their players) and its characters move. The step
  // is waited for here, so that every frame takes one.
  void Frame() {
    PLevelPhysics& physics = *GetLevelPhysicsOf(m_level);
    if (physics.IsStepInFlight()) {
      physics.GetStepper()->Wait(*physics.GetScene(), true);
    }
    m_level->FrameMove(kFrame);
  }

  std::string m_root;
  CityLoader m_loader;
  PLevel* m_level = nullptr;
  POCharRef* m_ref = nullptr;
  PModelCharacter* m_model = nullptr;
  RouteWalkers m_walkers;
};

TEST_F(CityWalkerTest, TheFigureIsASkinnedModelWithItsPartsFound) {
  PCharacter* character = m_ref->GetCharacter();
  ASSERT_NE(character->GetClump(), nullptr);
  EXPECT_TRUE(RpClump::HasSkinnedAtomic(character->GetClump()));
  for (const char* joint : {"skPELVIS", "skSPINE", "skLEG_L", "skLEG_R"}) {
    auto* object = dynamic_cast<PObject*>(character->GetChildByName(joint));
    ASSERT_NE(object, nullptr) << joint;
    EXPECT_NE(object->AsJoint(), nullptr) << joint;
  }
  PAniPlayer* body = m_model->GetBodyAniPlayer();
  ASSERT_NE(body, nullptr);
  ASSERT_NE(body->GetAniControl(), nullptr);
  EXPECT_GE(body->FindClipIndex("walk"), 0);
  EXPECT_GE(body->FindClipIndex("idle"), 0);
  PPxModelController* controller = m_model->GetPhysicsController();
  ASSERT_NE(controller, nullptr);
  EXPECT_NE(controller->GetController(), nullptr) << "a controller of the level's scene";
  EXPECT_EQ(controller->GetCharacter(), m_model);
  ASSERT_NE(m_model->GetIdleAnimPlayer(), nullptr);
  EXPECT_EQ(m_model->GetIdleAnimPlayer()->GetIdleAnims().GetCount(), 1);
  EXPECT_EQ(controller->GetSizeObject()->GetVisible(), 0) << "the size box is hidden";
}

TEST_F(CityWalkerTest, TheFigureWalksAlongItsRouteOverTwoSeconds) {
  ASSERT_EQ(m_walkers.Start(*m_level), 1);
  PPxModelController* controller = m_model->GetPhysicsController();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->GetStateIndex(), PPxModelController::kPathing);
  const std::vector<PVec3> route = citygen::GetWalkerRoute();
  ASSERT_GE(route.size(), 2u);
  // The first leg runs along +x from the first point to the second.
  std::vector<PVec3> samples{m_ref->GetWorldPositionValue()};
  for (int frame = 1; frame <= 120; ++frame) {
    Frame();
    if (frame % 30 == 0) {
      samples.push_back(m_ref->GetWorldPositionValue());
    }
  }
  ASSERT_EQ(samples.size(), 5u);
  for (std::size_t i = 1; i < samples.size(); ++i) {
    EXPECT_GT(samples[i].x, samples[i - 1].x + 2.0f) << "sample " << i;
    EXPECT_NEAR(samples[i].z, route[0].z, 0.2f) << "sample " << i;
    EXPECT_NEAR(samples[i].y, route[0].y, 0.2f) << "sample " << i;
    EXPECT_LT(samples[i].x, route[1].x) << "sample " << i;
  }
  // About the walking speed over the two seconds.
  EXPECT_GT(samples.back().x - samples.front().x, 10.0f);
  EXPECT_STREQ(m_model->GetBodyAniPlayer()->GetClipName(), "walk");
  EXPECT_TRUE(m_model->GetBodyAniPlayer()->GetPlay());
  // Turned to walk along +x.
  EXPECT_NEAR(m_ref->GetWorldMatrix().GetAt().x, 1.0f, 0.05f);
}

// The walk clip plays over game time: the legs swing about x, the two in opposite phase,
// through the clip's full swing within one cycle (30 frames at 25 frames a second).
TEST_F(CityWalkerTest, TheFigureSwingsItsLegsAsItWalks) {
  PCharacter* character = m_ref->GetCharacter();
  auto* left = dynamic_cast<PObject*>(character->GetChildByName("skLEG_L"));
  auto* right = dynamic_cast<PObject*>(character->GetChildByName("skLEG_R"));
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  ASSERT_EQ(m_walkers.Start(*m_level), 1);
  const auto swing = [](PObject* leg) {
    const PQuat& q = leg->GetRotation();
    return 2.0f * std::atan2(q.x, q.w);
  };
  // Past the cross-fade into the walk.
  for (int frame = 0; frame < 30; ++frame) {
    Frame();
  }
  float lowest = swing(left);
  float highest = lowest;
  for (int frame = 0; frame < 72; ++frame) {
    Frame();
    const float at = swing(left);
    lowest = std::min(lowest, at);
    highest = std::max(highest, at);
    ASSERT_NEAR(swing(right), -at, 0.02f) << "frame " << frame;
    ASSERT_NEAR(left->GetRotation().y, 0.0f, 1e-4f) << "frame " << frame;
  }
  EXPECT_GT(highest, 0.4f);
  EXPECT_LT(lowest, -0.4f);
  EXPECT_GT(m_model->GetBodyAniPlayer()->GetTime(), 0.0f);
}

// Seen by a camera, the walking figure's skin follows it: the bone matrix of its root is where
// the char ref stands, frame after frame along the route.
TEST_F(CityWalkerTest, TheFigureSkinFollowsItsCharRef) {
  PCharacter* character = m_ref->GetCharacter();
  character->SetInScene(1);
  character->SetSceneListsRegistered(1);
  ASSERT_NE(character->GetSkeleton(), nullptr);
  ASSERT_EQ(m_walkers.Start(*m_level), 1);
  const auto* bones = reinterpret_cast<const PMatrix*>(character->GetSkeleton()->GetMatrices());
  for (int frame = 1; frame <= 60; ++frame) {
    Frame();
    const PMatrix& at = m_ref->GetWorldMatrix();
    for (int k : {0, 2, 8, 10, 12, 13, 14}) {
      ASSERT_NEAR(bones[0].m[k], at.m[k], 1e-3f) << "frame " << frame << ", element " << k;
    }
  }
  EXPECT_GT(bones[0].GetPos().x, citygen::GetWalkerRoute().front().x + 2.0f) << "it walked";
}

// Whatever walks in the mission level keeps clear of its standing buildings: a walking
// figure's controller and anchor shove aside what they stand in, and a building's walls lose
// their joints to them. The walk areas and the figures' starts stay a metre off the walls, the
// mover's walker its clearance along its whole curve; no path from box to box cuts across.
TEST(MissionStreetLife, WalkersKeepClearOfTheStandingBuildings) {
  struct SRect {
    float x0, x1, z0, z1;
  };
  const auto gap = [](const SRect& a, const citygen::SFootprint& b) {
    const float dx = std::max({0.0f, a.x0 - (b.centre.x + b.half), (b.centre.x - b.half) - a.x1});
    const float dz = std::max({0.0f, a.z0 - (b.centre.z + b.half), (b.centre.z - b.half) - a.z1});
    return std::hypot(dx, dz);
  };
  const std::vector<citygen::SFootprint> buildings = citygen::GetMissionBuildingFootprints();
  ASSERT_EQ(buildings.size(), 2u);
  std::vector<std::pair<std::string, SRect>> walked;
  std::vector<SRect> areas;
  for (const citygen::SWalkArea& area : citygen::GetWalkAreas()) {
    areas.push_back(SRect{area.centre.x - area.halfX, area.centre.x + area.halfX,
                          area.centre.z - area.halfZ, area.centre.z + area.halfZ});
  }
  // A path from a box into one it overlaps stays within the bounds of the two.
  int links = 0;
  for (const SRect& a : areas) {
    for (const SRect& b : areas) {
      if (&a != &b && a.x0 <= b.x1 && b.x0 <= a.x1 && a.z0 <= b.z1 && b.z0 <= a.z1) {
        ++links;
        walked.push_back(
            {"two linked walk areas", SRect{std::min(a.x0, b.x0), std::max(a.x1, b.x1),
                                            std::min(a.z0, b.z0), std::max(a.z1, b.z1)}});
      }
    }
  }
  EXPECT_EQ(links, int(areas.size())) << "each box overlaps the other of its strip only";
  for (const citygen::SStreetFigure& figure : citygen::GetStreetFigures()) {
    walked.push_back({figure.name, SRect{figure.at.x, figure.at.x, figure.at.z, figure.at.z}});
  }
  for (const citygen::SFootprint& b : buildings) {
    for (const auto& [what, rect] : walked) {
      EXPECT_GE(gap(rect, b), 1.0f) << what << " at " << rect.x0 << ", " << rect.z0;
    }
  }
  const std::vector<PVec3> path = citygen::GetMoverPath();
  ASSERT_GE(path.size(), 2u);
  EXPECT_EQ(path.back().x, citygen::GetMoverDestination().x);
  float nearest = 1e9f;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    for (int k = 0; k <= 100; ++k) {
      const float t = float(k) / 100.0f;
      const float x = path[i].x + (path[i + 1].x - path[i].x) * t;
      const float z = path[i].z + (path[i + 1].z - path[i].z) * t;
      for (const citygen::SFootprint& b : buildings) {
        nearest = std::min(nearest, gap(SRect{x, x, z, z}, b));
      }
    }
  }
  EXPECT_NEAR(nearest, citygen::kMoverClearance, 1e-3f) << "the walker's curve";
}

}  // namespace

// The editor cursor on a small scene of static boxes: the ground plane with ctrl, the roof a
// stackable object settles on, carried objects never hit, the hover list nearest first with
// each highlight event once, and a hovered object deleted.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/PCementCursor.h"
#include "editor/PCementDefs.h"
#include "editor/PCementLevelLocation.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeFactory.h"
#include "gamemodule/PGameState.h"
#include "CementSceneFixture.h"
#include "physics/level/PhysicsTestWorld.h"
#include "scene/level/PLayer.h"
#include "engine/game/IMainGroupView.h"

namespace {

std::vector<std::string> g_heard;

// Notes the highlight events one char ref receives: "start <name>", "end <name>".
class HighlightLog : public PDNode {
 public:
  explicit HighlightLog(const char* name) : m_name(name) {}
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter*) override {
    if (groupId == eOstrelMissionEvent::kGroupId) {
      g_heard.push_back((eventId == eOstrelMissionEvent::eHighlightStart ? "start " : "end ") +
                        m_name);
    }
    return 0;
  }

 private:
  std::string m_name;
};

class CementCursorTest : public cementscene::CementSceneFixture {
 protected:
  void SetUp() override {
    cementscene::CementSceneFixture::SetUp();
    g_heard.clear();
    // A roof up to y 10 over (-2..2)^2, a wider lower block up to y 4 around it.
    m_roof = Building("roof", PxVec3(0, 5, 0), PxVec3(2, 5, 2));
    m_lower = Building("lower", PxVec3(0, 2, 0), PxVec3(3, 2, 3));
  }

  // The scene's placed object, its highlight events noted.
  POCharRef* Building(const char* name, const PxVec3& centre, const PxVec3& half,
                      PCementCharDef* definition = nullptr) {
    POCharRef* charRef = CementSceneFixture::Building(name, centre, half, definition);
    m_logs.push_back(std::make_unique<HighlightLog>(name));
    charRef->RegisterEventIdListener(eOstrelMissionEvent::eHighlightStart, m_logs.back().get());
    charRef->RegisterEventIdListener(eOstrelMissionEvent::eHighlightEnd, m_logs.back().get());
    return charRef;
  }

  // The pointer's ray straight down through (x, z).
  void Down(float x, float z, bool ctrl) {
    m_cursor->UpdateFromRay(PVec3{x, 50, z}, PVec3{x, 40, z}, PVec3{x, 30, z}, ctrl);
  }
  std::vector<POCharRef*> Hover() const { return m_cursor->GetHoverList(); }

  std::vector<std::unique_ptr<HighlightLog>> m_logs;  // outlive the nodes they hear
  POCharRef* m_roof = nullptr;
  POCharRef* m_lower = nullptr;
};

TEST_F(CementCursorTest, TheRayFindsTheRoofAndCtrlTheGround) {
  Down(1.0f, 1.0f, false);
  EXPECT_NEAR(m_cursor->GetWorldPoint().y, 10.0f, 1e-3f);
  EXPECT_NEAR(m_cursor->GetSurfaceNormal().y, 1.0f, 1e-3f);
  EXPECT_NEAR(m_cursor->GetGroundPoint().y, 0.0f, 1e-6f);
  Down(1.0f, 1.0f, true);
  EXPECT_NEAR(m_cursor->GetWorldPoint().x, 1.0f, 1e-4f);
  EXPECT_NEAR(m_cursor->GetWorldPoint().y, 0.0f, 1e-4f);
  // A slanted ray meets the ground where it crosses y 0; one parallel to it keeps that point.
  m_cursor->UpdateFromRay(PVec3{20, 20, 0}, PVec3{20, 10, 10}, PVec3{20, 0, 20}, true);
  EXPECT_NEAR(m_cursor->GetGroundPoint().z, 20.0f, 1e-4f);
  m_cursor->UpdateFromRay(PVec3{20, 5, 0}, PVec3{20, 5, 10}, PVec3{20, 5, 20}, true);
  EXPECT_NEAR(m_cursor->GetGroundPoint().z, 20.0f, 1e-4f) << "parallel: the last point stays";
}

TEST_F(CementCursorTest, AStackableObjectSettlesOnTheRoofAndAPlainOneStaysOnTheGround) {
  for (int stackable : {1, 0}) {
    auto* definition = PCementCharDef::CreateNamed(stackable != 0 ? "crate" : "bench");
    GetNodeFactory()->SetAttribute(definition, "Stackable", &stackable);
    // Carried (selected) at the cursor, with a box of its own there that is never hit.
    const float at = stackable != 0 ? 0.5f : -1.0f;
    POCharRef* carried = Building(definition->GetName(), PxVec3(at, 14.0f, at),
                                  PxVec3(0.5f, 0.5f, 0.5f), definition);
    m_location->AddToSelection(carried, true);
    Down(at, at, false);
    EXPECT_NEAR(m_cursor->GetWorldPoint().y, 10.0f, 1e-3f) << "the carried box is not hit";
    EXPECT_EQ(m_cursor->GetExcludedNode(), carried);
    if (stackable != 0) {
      EXPECT_EQ(m_cursor->GetStackableCarried(), carried);
      EXPECT_NEAR(m_cursor->GetStackingPoint().y, 10.0f, 1e-2f) << "on the roof";
      EXPECT_NEAR(m_cursor->GetPlacementPoint().y, 10.0f, 1e-3f);
    } else {
      EXPECT_EQ(m_cursor->GetStackableCarried(), nullptr);
      EXPECT_NEAR(m_cursor->GetPlacementPoint().y, 0.0f, 1e-4f) << "on the ground";
    }
    m_location->ClearSelectionExcept(nullptr);
  }
}

TEST_F(CementCursorTest, TheHoverListIsNearestFirstAndEachHighlightComesOnce) {
  Down(0.0f, 0.0f, true);
  EXPECT_EQ(Hover(), (std::vector<POCharRef*>{m_roof, m_lower}));
  Down(0.0f, 0.0f, true);
  Down(2.5f, 0.0f, true);  // off the roof, still over the lower block
  EXPECT_EQ(Hover(), std::vector<POCharRef*>{m_lower});
  Down(0.0f, 0.0f, true);
  EXPECT_EQ(g_heard,
            (std::vector<std::string>{"start roof", "start lower", "end roof", "start roof"}));
  // A hovered object deleted leaves the list at once.
  GetMainGroupLevelPhysics()->GetScene()->removeActor(*m_actors[1]);
  m_actors[1]->release();
  m_actors.erase(m_actors.begin() + 1);
  m_layer->RemoveChild(m_lower);
  m_lower->FinalCleanup();
  delete m_lower;
  EXPECT_EQ(Hover(), std::vector<POCharRef*>{m_roof});
}

}  // namespace

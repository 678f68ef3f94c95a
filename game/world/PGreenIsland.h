#pragma once
#include "engine/PNode.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "physics/level/PDebrisSwitch.h"
#include "physics/level/PPxActor.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PNodeHandleArray.h"
#include "scene/nodes/PShape.h"

// A tree of a green island, owned by its char ref: it sinks below the ground on a reset and
// grows back up to where it stands, then is let loose on its glue.
class PGreenTree : public PNode {
  PNODE_CLASS(PGreenTree, PNode)

 public:
  PNode* Clone(PNode* target) override;
  // Binds "intactActor" and "glueBox" of the char ref's character, gives "intactGeoLOD" a
  // random scale (x and z alike) in [0.85, 1.15] and a growth speed that takes the duration.
  void Setup(POCharRef* charRef, float duration);
  // Kinematic, unglued, sunk by its height.
  void Reset();
  // Up by the growth speed, at most to the target height; true once there (the actor is then
  // dynamic again and glued).
  bool Grow(float dt);

  float GetHeight() const { return m_height; }
  float GetTargetHeight() const { return m_targetHeight; }
  float GetGrowthSpeed() const { return m_growthSpeed; }
  PPxActor* GetIntactActor() const;

 private:
  PNodeHandle<PDNode> m_charRef;
  PNodeHandle<PDNode> m_intactActor;
  PNodeHandle<PDNode> m_glueJoint;
  float m_height = 0.0f;
  float m_growthSpeed = 0.0f;
  float m_targetHeight = 0.0f;
};

// A patch of the city that turns into a park once every ordinary building on it is destroyed
// in a mission: its outline boxes (the targets) find what stands on it; after the last building
// and 3 s of waiting, the green objects fade in and the grey ones out over 4 s while the trees
// grow, and 2 s later the grey parts break into debris. Green things knocked down afterwards
// fade out within a second and grow back.
class PGreenIsland : public PStateMachine {
  PNODE_CLASS(PGreenIsland, PStateMachine)

 public:
  enum State {
    CITY = 0,
    GREEN_FADE_WAIT = 1,
    GREEN_FADE = 2,
    GREEN_FINISH = 3,
    GREEN_DESTROYED = 4
  };
  static constexpr int kMaxShapes = 2000;
  static constexpr float kWaitTime = 3.0f;
  static constexpr float kFadeTime = 4.0f;
  static constexpr float kFinishTime = 2.0f;
  // The alpha priority of the fading shapes.
  static constexpr int kFadePriority = 9;

  PGreenIsland();
  ~PGreenIsland() override;
  PNode* Clone(PNode* target) override;
  bool IsMultiTarget() override { return true; }
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void OnStateChanged() override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void FrameMove(float dt) override;
  void FrameMovePhysics(float dt) override { PostPhysicsUpdate(dt); }
  void PostPhysicsUpdate(float dt);
  // Back to the city: the destroyed buildings are forgotten.
  void ResetPhysicsState();
  const char* DumpInto(PString& text) override;

  int GetBuildingCount() const { return m_buildings.GetCount(); }
  int GetDestroyedBuildingCount() const { return m_destroyedBuildings; }
  PNodeHandleArray<POCharRef>& GetGreenCharRefs() { return m_greenCharRefs; }
  PNodeHandleArray<POCharRef>& GetGrowing() { return m_growing; }
  PNodeHandleArray<POCharRef>& GetRegrowth() { return m_regrowth; }
  PNodeHandleArray<PShape>& GetFadeInShapes() { return m_fadeIn; }
  PNodeHandleArray<PShape>& GetFadeOutShapes() { return m_fadeOut; }
  PNodeHandleArray<PShape>& GetHideShapes() { return m_hide; }
  PNodeHandleArray<PDebrisSwitch>& GetDebrisSwitches() { return m_debrisSwitches; }

  // Each shape's main material takes the transparency; the shape's object shows or hides; with
  // priority, the shape's alpha priority becomes 9 below full opacity or for a "greenMat…"
  // material, else 0.
  static void SetShapesFade(PNodeHandleArray<PShape>& shapes, bool visible, float transparency,
                            bool priority);

 private:
  void Collect(PDNode* group);
  void TakeCandidate(POCharRef* candidate);
  void ResetToCity();
  void ShowGreen();

  PNodeHandleArray<PShape> m_fadeOut;
  PNodeHandleArray<PShape> m_fadeIn;
  PNodeHandleArray<PShape> m_hide;
  PNodeHandleArray<POCharRef> m_greenCharRefs;
  PNodeHandleArray<POCharRef> m_growing;
  PNodeHandleArray<POCharRef> m_regrowth;
  // Their POstrelBuilding behaviours.
  PNodeHandleArray<PBehaviour> m_buildings;
  int m_destroyedBuildings = 0;
  PNodeHandleArray<PDebrisSwitch> m_debrisSwitches;
  // The actors of the green things, heard for their health.
  PNodeHandleArray<PPxActor> m_heardActors;
  PNodeHandle<PNode> m_greening;
  PNodeHandle<PDNode> m_postPhysicsGroup;
  PNodeHandle<PDNode> m_physics;
};

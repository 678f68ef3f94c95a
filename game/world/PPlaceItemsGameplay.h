#pragma once
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PNodeHandleArray.h"
#include "engine/PNodePlain.h"

class POCharRef;
class POstrelCamera;
class POstrelCursor;

// The place-items gameplay and its action and puzzle variants.

// The gameplay in which the player places items in a level. It drives the gameplay camera
// ("GameplayCamera") and cursor ("GameplayCursor") each frame. One is global at a time.
class PPlaceItemsGameplay : public PStateMachine {
  PNODE_CLASS(PPlaceItemsGameplay, PStateMachine)

 public:
  static constexpr const char* kCursorName = "GameplayCursor";
  static constexpr const char* kCameraName = "GameplayCamera";

  PPlaceItemsGameplay();
  ~PPlaceItemsGameplay() override;
  PNode* Clone(PNode* target) override;
  // Binds the cursor and the camera, which it drives from then on.
  void InitOnce(PDNode* group) override;
  // The machine's; then the camera's and the cursor's frame moves.
  void FrameMove(float dt) override;

  POstrelCursor* GetCursor() const;
  POstrelCamera* GetCamera() const;

 private:
  PNodeHandle<PDNode> m_cursor;
  PNodeHandle<PDNode> m_camera;
};

// The global place-items gameplay, or null.
PPlaceItemsGameplay* GetPlaceItemsGameplay();

// The place-items gameplay of action missions: the walkable rectangle of its four boundaries.
class PPlaceItemsAction : public PPlaceItemsGameplay {
  PNODE_CLASS(PPlaceItemsAction, PPlaceItemsGameplay)

 public:
  static constexpr const char* kBoundaryNames[4] = {
      "walkabilityBoundaryRefUp", "walkabilityBoundaryRefRight", "walkabilityBoundaryRefDown",
      "walkabilityBoundaryRefLeft"};

  PNode* Clone(PNode* target) override;
  // The machine's; then the walkability.
  void PostInitOnce(PDNode* group) override;

  // The boundaries from the camera's barriers (Up, Right, Down, Left); with all four the
  // rectangle spans them, else it stays all zero.
  void SetupWalkability();
  // The first boundary the point lies beyond (or on), null when it is in front of all four.
  POCharRef* FindCrossedBoundary(const PVec3& point);
  const PBoundingBox& GetWalkableRectangle() const { return m_walkable; }
  float GetCollectRadius() const { return m_collectRadius; }
  // False when the gameplay has no touch target.
  bool GetTouchTarget(PVec3& out) const;

 protected:
  void SetCollectRadius(float radius) { m_collectRadius = radius; }

 private:
  PNodeHandleArray<POCharRef> m_boundaries;
  PBoundingBox m_walkable;
  float m_collectRadius = 0.0f;
};

// The place-items gameplay of puzzle missions.
PNODE_PLAIN_CLASS(PPlaceItemsPuzzle, PPlaceItemsGameplay, PPlaceItemsGameplay);

#pragma once
#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/PNode.h"
#include "engine/PStateMachine.h"
#include "engine/PNodePlain.h"
#include "core/PBaseArray.h"
#include "engine/PNodeHandle.h"
#include "scene/nodes/PNodeHandleArray.h"
#include "game/world/PGreenIsland.h"
#include "game/world/PRadio.h"
#include "game/world/PStreetWatchers.h"
#include "game/world/PTrafficLights.h"

class PObject;
class POCharRef;
class PPxJoint;

// What stands in the streets: buildings here; traffic lights, parking garages, empty-street
// notifiers, char-ref movers, radio senders and receivers, green islands and their trees in
// the headers it includes.

// A level's building as a destructible target: a character whose parts are held by breakable
// joints. It counts the joints that break (outside the level's relax window), reveals the
// interior geometry at the first, collapses the base at 70 % of the joints it needs and, at
// 100 %, throws eBuildingCompletelyDestroyed. A physics reset makes it
// intact again. It also carries the glow marker the action level location pulses.
class POstrelBuilding : public PBehaviour {
  PNODE_CLASS(POstrelBuilding, PBehaviour)

 public:
  static constexpr const char* kJointBreakFXServer = "buildingJointBreakFX|specialFXCharServer";
  static constexpr const char* kHighlightMaterial = "glowMarkerMat";
  // At most one joint-break effect per this many seconds of unpaused play.
  static constexpr float kEffectInterval = 0.2f;
  // The damaged fraction at which the base collapses.
  static constexpr float kBaseCollapseFraction = 0.7f;
  // What the base collapse takes of the shapes standing on a base decal.
  static constexpr int kMaxBaseShapes = 64;

  POstrelBuilding();
  PNode* Clone(PNode* target) override;
  // Leaves the joints' and the level physics' listener lists.
  void FinalCleanup() override;
  // Finds the effect server, the joints, decals, basements and interior geometry; listens to
  // the level physics; joins the credits' or the points HUD's building list.
  void PostInitOnce(PDNode* group) override;
  // The effect timer runs unless the game is paused.
  void FrameMove(float dt) override;
  // ePhysicsReset and eJointBroken are handled; everything else goes to the node.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // Counts a break outside the relax window: interior shown at the first, one effect per
  // interval, base collapse at 70 %, destruction (the event) at 100 %; a
  // destroyed building reacts to nothing more until a reset.
  void OnJointBroken(PPxJoint* joint);
  // Back to intact: no breaks, decals and interior geometry hidden.
  void OnPhysicsReset();
  // Shows or hides the base decals; showing also wrecks what stands on them.
  void CollapseBase(bool show);
  void ShowInteriorGeometry(bool show);
  // The glow marker's transparency (0 opaque, 1 gone), coloured yellow; its objects show
  // below 1. Nothing without the marker's material.
  void SetHighlight(float transparency);

  // The damaged fraction held to 1.
  float GetDamagedFraction() const;
  int GetBasementWeight() const { return m_basementWeight; }
  int GetBrokenJointCount() const { return m_brokenJointCount; }
  float GetJointsForDestruction() const { return m_jointsForDestruction; }
  int GetJointCount() const { return m_joints.GetCount(); }
  int GetCompleteDestructionPoints() const { return m_completeDestructionPoints; }
  // The char ref of the building's character, or null.
  POCharRef* GetCharRef() const;
  float GetCompleteDestructionThreshold() const { return m_completeDestructionThreshold; }
  void SetCompleteDestructionThreshold(float percent) { m_completeDestructionThreshold = percent; }
  float GetEffectTimer() const { return m_effectTimer; }
  PNodeHandleArray<PObject>& GetBaseDecals() { return m_baseDecals; }
  PNodeHandleArray<PObject>& GetInteriorGeometry() { return m_interior; }
  // The pad vibration of a destruction: strength from the basement weight ([1, 9] onto
  // [0.4, 1], clamped), lasting 1.5 s per unit of strength.
  static float VibrationStrength(int basementWeight);
  static float VibrationDuration(int basementWeight) {
    return 1.5f * VibrationStrength(basementWeight);
  }

 private:
  friend struct PNodeDescriptionOf<POstrelBuilding>;
  void SortObjects(PObject* root);
  void JoinTargetList(PDNode* group);
  void WreckStanding(PBaseArray<PDNode>& entities);

  float m_completeDestructionThreshold = 0.0f;
  int m_percentageDamagedPoints = 0;
  int m_completeDestructionPoints = 0;
  int m_percentageDamagedCoins = 0;
  int m_completeDestructionCoins = 0;

  // Handles of nodes this header only names: the joints, the effect server, the marker's
  // material, the character and the level physics.
  PNodeHandleArray<PDNode> m_joints;
  float m_jointsForDestruction = 0.0f;
  int m_brokenJointCount = 0;
  float m_damagedFraction = 0.0f;
  int m_basementWeight = 0;
  PNodeHandleArray<PObject> m_baseDecals;
  PNodeHandleArray<PObject> m_interior;
  PNodeHandle<PDNode> m_jointBreakFX;
  PNodeHandle<PDNode> m_highlight;
  PNodeHandle<PDNode> m_character;
  PNodeHandle<PDNode> m_listenedPhysics;
  float m_effectTimer = 0.0f;
};

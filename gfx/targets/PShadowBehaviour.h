#pragma once
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"

class PObject;

// Keeps a ready-made shadow object on the ground below its target: every frame a ray is cast
// straight down through the level physics, the shadow object is put at the hit point
// (optionally tilted to the ground and turned with the target) and hidden when nothing is
// hit, and an animation player named in the data is driven with the height above ground.
class PShadowBehaviour : public PBehaviour {
  PNODE_CLASS(PShadowBehaviour, PBehaviour)

 public:
  PShadowBehaviour() = default;
  ~PShadowBehaviour() override = default;

  // The behaviour part, the distances, the rotate flag and both names.
  PNode* Clone(PNode* target) override;
  // The behaviour's pass; the first target, the shadow object of that name in the group
  // (hidden with its children, its scale kept).
  void InitOnce(PDNode* group) override;
  // The behaviour's pass; the player of that name among the parent group's dependency
  // nodes, started and paused so that only its time moves it.
  void PostInitOnce(PDNode* group) override;
  // The node's clean-up only.
  void FinalCleanup() override;
  // The ground ray and the shadow object's pose, visibility and fade.
  void FrameMove(float dt) override;
  // The behaviour's, then the shadow object is hidden with its children.
  void OnDeactivate() override;

  void SetRotateShadow(bool on) { m_rotateShadow = on ? 1 : 0; }
  bool GetRotateShadow() const { return m_rotateShadow != 0; }
  void SetMinDistance(float d) { m_minDistance = d; }
  float GetMinDistance() const { return m_minDistance; }
  void SetMaxDistance(float d) { m_maxDistance = d; }
  float GetMaxDistance() const { return m_maxDistance; }
  // Stored squared.
  void SetMaxCamDistance(float d) { m_maxCamDistanceSquared = d * d; }
  float GetMaxCamDistance() const;
  void SetShadowObjectName(const char* name) { m_shadowObjectName = name; }
  const char* GetShadowObjectName() const { return m_shadowObjectName.c_str(); }
  void SetAniPlayerName(const char* name) { m_aniPlayerName = name; }
  const char* GetAniPlayerName() const { return m_aniPlayerName.c_str(); }

  PObject* GetShadowObject() const { return m_shadowObject.Get(); }
  PDNode* GetAniPlayer() const { return m_player.Get(); }
  const PVec3& GetShadowScale() const { return m_shadowScale; }
  // The fade parameter of the last frame: 0 at MinDistance, 1 at MaxDistance or without a
  // hit.
  float GetFade() const { return m_fade; }

 private:
  // Gives the player its time when there is one.
  void SetPlayerTime(float t);

  float m_minDistance = 0.0f;
  float m_maxDistance = 0.0f;
  // The stored square holds 50 at construction (a distance of about 7.07).
  float m_maxCamDistanceSquared = 50.0f;
  int m_rotateShadow = 0;
  PString m_shadowObjectName;
  PString m_aniPlayerName;
  PNodeHandle<PObject> m_target;
  PNodeHandle<PObject> m_shadowObject;
  PVec3 m_shadowScale{1.0f, 1.0f, 1.0f};
  PNodeHandle<PDNode> m_group;
  PNodeHandle<PDNode> m_player;
  float m_fade = 1.0f;
};

PShadowBehaviour* CreatePShadowBehaviour(const char* name);

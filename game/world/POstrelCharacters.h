#pragma once
#include <vector>

#include "core/PMatrix.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "game/world/PPositionedCharacter.h"
#include "game/world/PUFOCharacter.h"
#include "gamemodule/PModelCharacter.h"
#include "scene/curves/PWaypoints.h"
#include "scene/nodes/PBoundingBox.h"

class PAniPlayer;
class PObjSwitch;
class PPedestrian;
class PPxActor;
class PPxController;
class PPxJoint;

// The game's characters: walkable boxes, model characters, pedestrians, the player's
// characters, the UFO and its barriers, and the ghosts of the dead.

// An area pedestrians walk in: at set-up its box shrinks by kInset on x and z, it counts how
// many pedestrians it holds (its capacity follows its area) and links the boxes of its group
// that overlap it. Every box is on one process-wide list (construction order). The links and
// pedestrians are not owned; a box or pedestrian that goes takes itself out of them. Main
// thread only.
class PWalkableBox : public PWayPointBox {
  PNODE_CLASS(PWalkableBox, PWayPointBox)

 public:
  static constexpr float kInset = 0.65f;
  // World area per pedestrian.
  static constexpr float kAreaPerPedestrian = 8.45f;

  PWalkableBox();
  ~PWalkableBox() override;
  PNode* Clone(PNode* target) override;
  // Inset, capacity, links; hidden unless a level-editor level plays.
  void PostInitOnce(PDNode* group) override;

  bool HasRoom() const { return int(m_pedestrians.size()) < m_capacity; }
  void AddPedestrian(PPedestrian* pedestrian) { m_pedestrians.push_back(pedestrian); }
  // The first occurrence goes; the order of the rest stays.
  void RemovePedestrian(PPedestrian* pedestrian);
  // The world bounds as set up (kept: pedestrians test them every time they choose); before
  // the set-up, those of this moment.
  const PBoundingBox& GetBounds() {
    if (!m_setUp) {
      UpdateBounds();
    }
    return m_bounds;
  }
  bool IsSetUp() const { return m_setUp; }
  // The bounds from the object's world box again (after a move).
  void UpdateBounds();
  // Links every other box of the list whose bounds intersect these.
  void LinkOverlapping(const std::vector<PWalkableBox*>& boxes);
  int GetCapacity() const { return m_capacity; }
  void SetCapacity(int capacity) { m_capacity = capacity < 1 ? 1 : capacity; }
  // Capacity of a box of those world bounds.
  static int CapacityOf(const PBoundingBox& bounds);
  const std::vector<PWalkableBox*>& GetLinks() const { return m_links; }
  const std::vector<PPedestrian*>& GetPedestrians() const { return m_pedestrians; }
  int GetPedestrianCount() const { return int(m_pedestrians.size()); }

  static const std::vector<PWalkableBox*>& GetBoxList();

 private:
  friend class PPedestrian;
  std::vector<PWalkableBox*> m_links;
  std::vector<PPedestrian*> m_pedestrians;
  PBoundingBox m_bounds;
  int m_capacity = 1;
  bool m_setUp = false;
};

// A model character of the game: health lowered by contact forces, a skin, eyes and thought
// bubbles of its model's switches, and a body of two actors, the tumbling "dynamicActor"
// glued by "glueBox" to the anchor "kinematicActor". The glue breaks only after half a second
// in a state; a broken glue kills it: the body tumbles, comes to rest, the ghost of
// "charGhostFX" rises and the model fades out. A physics reset brings it back at home. Main
// thread only.
class POstrelModelCharacter : public PModelCharacter {
  PNODE_CLASS(POstrelModelCharacter, PModelCharacter)

 public:
  enum State { MODEL_ALIVE = 0, MODEL_DEAD = 1, MODEL_SPAWN_GHOST = 2, MODEL_FADE_OUT = 3 };
  static constexpr const char* kFXLayer = "commonFXLayer";
  static constexpr const char* kGhostServer = "charGhostFX|specialFXCharServer";
  static constexpr const char* kZombieSkin = "zombieSkin";
  static constexpr const char* kPedestrianSkin = "pedestrianSkin";
  static constexpr int kDynamicGroup = 17;
  static constexpr int kKinematicGroup = 18;
  static constexpr float kUnbreakableTime = 0.5f;
  static constexpr float kRestSpeed = 0.5f;
  static constexpr float kGhostDeadline = 10.0f;
  static constexpr float kFadeRate = 3.0f;

  POstrelModelCharacter();
  // Leaves the zombie list.
  ~POstrelModelCharacter() override;
  // Health and the skin (shown).
  PNode* Clone(PNode* target) override;
  // The parts, the groups, the glue, the listening, the skin and the eyes.
  void InitOnce(PDNode* group) override;
  // Initial health, the level location's listening, MODEL_ALIVE, the home transform.
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void FrameMove(float dt) override;
  // After each physics step: PostPhysicsUpdate.
  void FrameMovePhysics(float dt) override { PostPhysicsUpdate(dt); }
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;

  virtual void Stun() { SetStateIndex(MODEL_ALIVE); }
  // After the reset to life (a physics reset): the subclass's own start.
  virtual void ResetPhysicsState() {}

  // Glue breakable after half a second; the dead body's rest.
  void PostPhysicsUpdate(float dt);
  // Back to life at home: full health, the glue unbreakable, snapped to the ground.
  void Reset();
  void SetSkinName(const char* name);
  void SetEyeName(const char* name);
  void ChangeThought(const char* name);
  void FadeOutCharacter() { SetStateIndex(MODEL_FADE_OUT); }
  const char* GetSkinName() const { return m_skinName.c_str(); }
  const char* GetEyeName() const { return m_eyeName.c_str(); }
  float GetHealth() const { return m_health; }
  void SetHealth(float health) { m_health = health; }
  float GetInitialHealth() const { return m_initialHealth; }
  // The contact force taken off the health (not below 0); eModelCharHealthChanged.
  void TakeContactForce(float force);

  PObjSwitch* GetThoughtSwitch() const;
  PObjSwitch* GetSkinSwitch() const;
  PObjSwitch* GetEyeSwitch() const;
  PPxActor* GetDynamicActor() const;
  PPxActor* GetKinematicActor() const;
  PPxJoint* GetGlueJoint() const;
  const PMatrix& GetHomeTransform() const { return m_home; }
  // The process-wide zombies (not owned).
  static const std::vector<POstrelModelCharacter*>& GetZombieList();

 protected:
  // A custom (level-editor) level plays.
  static bool PlayingCustomLevel();
  void ShowThoughts(bool show);

 private:
  friend struct PNodeDescriptionOf<POstrelModelCharacter>;
  void BindParts();
  void ChooseSkin();
  void SpawnGhost();
  void ApplyGlue(bool breakable);
  void SaveHome();
  void Listen(PDNode* node, int groupId, int eventId, PNodeHandle<PDNode>& keep);

  float m_health = 1000.0f;
  PString m_skinName;
  PString m_eyeName;
  float m_initialHealth = 1000.0f;
  PNodeHandle<PObjSwitch> m_thoughtSwitch;
  PNodeHandle<PObjSwitch> m_skinSwitch;
  PNodeHandle<PObjSwitch> m_eyeSwitch;
  PNodeHandle<PPxActor> m_dynamicActor;
  PNodeHandle<PPxActor> m_kinematicActor;
  PNodeHandle<PPxJoint> m_glue;
  PNodeHandle<PDNode> m_postPhysicsGroup;
  PNodeHandle<PDNode> m_listenedLocation;
  PNodeHandle<PDNode> m_listenedPhysics;
  PNodeHandle<PDNode> m_listenedController;
  PNodeHandle<PDNode> m_listenedGlue;
  PMatrix m_home;
  // The dynamic actor's place in the model.
  PVec3 m_bodyOffset{0.0f, 0.0f, 0.0f};
  bool m_zombie = false;
};

// A pedestrian: it walks from random point to random point of its walkable box, now and then
// on to an overlapping one, happy while it moves, annoyed and then angry when blocked; it can
// be made dizzy, and its death gives its score on the points HUD.
class PPedestrian : public POstrelModelCharacter {
  PNODE_CLASS(PPedestrian, POstrelModelCharacter)

 public:
  enum State { WALKING = 4, DIZZY = 5, ANGRY = 6 };
  static constexpr const char* kZombieWalk = "zombieWalk";
  static constexpr float kZombieSpeed = 0.5f;
  static constexpr float kAnnoyance = 2.0f;
  static constexpr float kAnnoyedBelow = 1.5f;
  static constexpr float kBlockedSpeed = 0.05f;
  static constexpr float kDizzyTime = 5.0f;
  static constexpr float kAngryTime = 2.0f;

  PPedestrian();
  // Leaves its box.
  ~PPedestrian() override;
  PNode* Clone(PNode* target) override;
  // The walk clip, the zombie's pace and a box of the list.
  void InitOnce(PDNode* group) override;
  void FrameMove(float dt) override;
  void OnStateChanged() override;
  void Stun() override { SetStateIndex(DIZZY); }
  void ResetPhysicsState() override;

  // The candidates (and `last`, when given, after them) overlapping the pedestrian, a free one
  // preferred; null when none.
  PWalkableBox* ChooseWalkableBox(const std::vector<PWalkableBox*>& candidates,
                                  PWalkableBox* last = nullptr);
  void SetWalkableBox(PWalkableBox* box);
  void WalkToRandomPoint();
  PWalkableBox* GetWalkableBox() const { return m_box; }
  float GetAnnoyance() const { return m_annoyance; }
  const char* GetWalkClipName() const { return m_walkClipName.c_str(); }
  void SetWalkClipName(const char* name) { m_walkClipName = name != nullptr ? name : ""; }
  int GetDeathScore() const { return m_deathScore; }
  void SetDeathScore(int score) { m_deathScore = score; }
  // The thought shown last.
  const char* GetThought() const { return m_thought; }

 private:
  friend struct PNodeDescriptionOf<PPedestrian>;
  friend class PWalkableBox;
  void Think(const char* thought);
  void UpdateWalking(float dt);

  PString m_walkClipName = "walk";
  int m_deathScore = 0;
  PWalkableBox* m_box = nullptr;
  float m_annoyance = kAnnoyance;
  const char* m_thought = "";
};

// A character the player steers, kept within the mission's walkability bounds and pushed away
// when a moving body hits it.
class PPlayerCharacter : public POstrelModelCharacter, public PPositionedCharacter {
  PNODE_CLASS(PPlayerCharacter, POstrelModelCharacter)

 public:
  enum State { WALKING = 4 };
  static constexpr const char* kBoundsName = "walkabilityBounds";
  static constexpr int kControllerGroup = 13;
  static constexpr float kPathingSpeed = 24.0f;
  static constexpr float kArrival = 0.01f;
  static constexpr float kMaxSpeed = 200.0f;
  static constexpr float kPushSpeed = 200.0f;

  PPlayerCharacter();
  using PModelCharacter::GetCharRef;
  using PModelCharacter::GetPosition;
  PNode* Clone(PNode* target) override;
  // The bounds, the controller's group, speeds and listening.
  void InitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void FrameMove(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;
  void ResetPhysicsState() override { SetStateIndex(MODEL_ALIVE); }

  virtual void ControlUpdate(float dt) {}
  virtual void HitUpdate(float dt);
  // A hit by the actor (nothing unless it is dynamic, of group 0 and moving).
  void OnHit(PPxActor* actor);
  void ClampToWalkability(PVec3& point);
  void SetWalkabilityBounds(PObject* bounds);
  PPxActor* GetHittingActor() const;
  float GetHitTimer() const { return m_hitTimer; }
  float GetHitDisableTime() const { return m_hitDisableTime; }
  void SetHitDisableTime(float t) { m_hitDisableTime = t; }
  float GetHitVelocityMultipler() const { return m_hitVelocityMultipler; }
  void SetHitVelocityMultipler(float f) { m_hitVelocityMultipler = f; }

 protected:
  // The camera-turned input and the ground under the controller and under its destination:
  // the start of both ControlUpdate variants.
  struct SStep {
    PVec3 pos, target;
    bool hit1 = false, hit2 = false;
    float g1 = 0.0f, g2 = 0.0f;
  };
  SStep BeginStep(float h0, bool walkingAxes);

 private:
  friend struct PNodeDescriptionOf<PPlayerCharacter>;
  float m_hitDisableTime = 0.025f;
  float m_hitVelocityMultipler = 2.0f;
  float m_hitTimer = 0.0f;
  PNodeHandle<PPxActor> m_hitter;
  PNodeHandle<PObject> m_bounds;
  PNodeHandle<PDNode> m_hitController;
};

// A walking player character that can jump: button 8 pressed this frame pushes it up.
class PWalkingPlayerCharacter : public PPlayerCharacter {
  PNODE_CLASS(PWalkingPlayerCharacter, PPlayerCharacter)

 public:
  static constexpr int kJumpButton = 8;
  static constexpr float kProbe = 0.3f;

  PNode* Clone(PNode* target) override;
  void ControlUpdate(float dt) override;
  float GetJumpAcc() const { return m_jumpAcc; }
  void SetJumpAcc(float acc) { m_jumpAcc = acc; }

 private:
  friend struct PNodeDescriptionOf<PWalkingPlayerCharacter>;
  float m_jumpAcc = 50.0f;
};

// A player character hovering kHeight over the higher of the ground under it and under its
// destination.
class PHoveringPlayerCharacter : public PPlayerCharacter {
  PNODE_CLASS(PHoveringPlayerCharacter, PPlayerCharacter)

 public:
  static constexpr float kHeight = 2.5f;

  PNode* Clone(PNode* target) override;
  void ControlUpdate(float dt) override;
};

// The ghost that rises from a dead character: it wears the dead one's skin, fades in, floats
// up flapping its wings, fades out and disables itself.
class PCharacterGhost : public PStateMachine {
  PNODE_CLASS(PCharacterGhost, PStateMachine)

 public:
  enum State { SPAWNED = 0, FADE_IN = 1, FLOAT_UP = 2, FADE_OUT = 3, DISABLED = 4 };
  static constexpr float kScale = 0.8f;

  PCharacterGhost();
  PNode* Clone(PNode* target) override;
  // The parts, the controller off, thoughts hidden, wings, scale and no shadows.
  void PostInitOnce(PDNode* group) override;
  void OnStateChanged() override;
  void FrameMove(float dt) override;

  void Spawn(const char* skinName);
  void SetSkin(const char* name);
  float GetFloatSpeed() const { return m_floatSpeed; }
  float GetTargetFade() const { return m_targetFade; }
  void SetTargetFade(float fade) { m_targetFade = fade; }
  POCharRef* GetGhostCharRef() const;

 private:
  friend struct PNodeDescriptionOf<PCharacterGhost>;
  float m_fadeVel = 1.0f;
  float m_floatVel = 1.0f;
  float m_fullFloatTime = 5.0f;
  float m_targetFade = 0.5f;
  float m_floatSpeed = 1.0f;
  PNodeHandle<PObjSwitch> m_wingSwitch;
  PNodeHandle<PObjSwitch> m_skinSwitch;
  PNodeHandle<PObjSwitch> m_thoughtSwitch;
  PNodeHandle<PAniPlayer> m_player;
  PNodeHandle<PAniPlayer> m_wingPlayer;
  PNodeHandle<PPxController> m_controller;
};

#pragma once
#include "core/PMatrix.h"
#include "core/PStringArray.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"

class PAniPlayer;
class PCharacter;
class PIdleAnimPlayer;
class POCharRef;
class PPxModelController;

// The behaviour that brings an animated model of a level to life: on an entity whose char
// ref shows a character, it drives the character's body and eye animation players, its idle
// animations and its walking controller every frame (the level location moves it), shows
// and hides the model together with its collision, and requests the character's idle and
// extra clips so they load with it. Game characters derive from it. Main thread only.
class PModelCharacter : public PStateMachine {
  PNODE_CLASS(PModelCharacter, PStateMachine)

 public:
  static constexpr float kBodyBlendSpeed = 4.0f;
  static constexpr float kFramesPerSecond = 25.0f;

  // Frame-move mode 0: the level location moves it, not its group.
  PModelCharacter();
  // Leaves the level location's lists.
  ~PModelCharacter() override;

  // A new model character of this name without a target; both clip lists, then the
  // visibility and the collision through their setters.
  PNode* Clone(PNode* target) override;
  // Leaves the level location's lists, then the machine's clean-up.
  void FinalCleanup() override;
  // The char ref (shown as Visible says), the level location's registration (not while a
  // level-editor level plays), the entity's idle-animation player and the clip requests.
  void PreInitOnce(PDNode* group) override;
  // The machine's pass; the players "aniPlayer" and "eyesAniPlayer", the character's first
  // model controller (told its character), the start position.
  void InitOnce(PDNode* group) override;
  // The char ref's placement, the players' rates and the listening, the idle player's
  // player, the collision.
  void PostInitOnce(PDNode* group) override;
  // Nothing while hidden; else the idles, the body and eye players, then the machine.
  void FrameMove(float dt) override;

  // Nothing when unchanged; else the char ref shows or hides and the collision follows.
  virtual void SetVisible(int visible);
  // The char ref's local matrix := matrix.
  virtual void SetCharRefTransform(const PMatrix& matrix);

  // CanCollide := flag; with a char ref the controller and every physics actor below the
  // character's root take part in collisions only while the model is visible too.
  void SetCanCollide(int flag);
  int GetCanCollide() const { return m_canCollide; }
  int GetVisible() const { return m_visible; }
  PAniPlayer* GetBodyAniPlayer() const;
  PAniPlayer* GetEyeAniPlayer() const;
  PIdleAnimPlayer* GetIdleAnimPlayer() const;
  PPxModelController* GetPhysicsController() const;
  POCharRef* GetCharRef() const;
  // The char ref's character, or null.
  PCharacter* GetCharacter() const;
  // The char ref's position (0 without one).
  PVec3 GetPosition() const;
  const PVec3& GetStartPosition() const { return m_startPosition; }
  void SetWorldPosition(const PVec3& point);
  // Cross-fades the body player into the clip at 25 frames per second, looping or not, from
  // a random time or 0; nothing for an empty name. 0.
  int PlayBodyClip(const char* clip, int loop, int randomStart);

  PStringArray& GetBodyIdleAnims() { return m_bodyIdleAnims; }
  PStringArray& GetBodyExtraAnims() { return m_bodyExtraAnims; }

 private:
  // Out of the level location's state machines and model characters.
  void LeaveLevelLocation();

  PStringArray m_bodyIdleAnims;
  PStringArray m_bodyExtraAnims;
  int m_visible = 1;
  int m_canCollide = 1;
  PNodeHandle<POCharRef> m_charRef;
  PNodeHandle<PAniPlayer> m_bodyPlayer;
  PNodeHandle<PAniPlayer> m_eyePlayer;
  PNodeHandle<PPxModelController> m_controller;
  PNodeHandle<PIdleAnimPlayer> m_idlePlayer;
  PVec3 m_startPosition{0.0f, 0.0f, 0.0f};
  int m_registered = 0;
  int m_preInitialised = 0;
};

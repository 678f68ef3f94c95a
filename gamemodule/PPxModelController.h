#pragma once
#include "core/PQuat.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "physics/level/PPxController.h"
#include "render/paths/PMtargetValue.h"

class PAniPlayer;
class PModelCharacter;

// The character controller of a walking model character: in PATHING it walks the model to a
// target point and reports "pathingCompleted" on arrival (after the previous state is back),
// it turns the model smoothly toward its motion and loops the character's walk clip while it
// moves. The animation player's named events ("foot_down" …) are passed on to the model
// character. Main thread only.
class PPxModelController : public PPxController {
  PNODE_CLASS(PPxModelController, PPxController)

 public:
  enum { kPathing = 2 };
  static constexpr float kWalkSpeed = 7.5f;
  static constexpr float kArrivalDistance = 0.5f;
  static constexpr float kTurnRate = 2.5f;
  static constexpr const char* kPathingCompleted = "pathingCompleted";

  // The base's two states and PATHING; frame-move mode 2.
  PPxModelController();

  // The walk clip and the base controller's settings.
  PNode* Clone(PNode* target) override;
  // The script's "PostInitOnce"; then it listens to the animation player's named events.
  void PostInitOnce(PDNode* group) override;
  // The base's reset, then the controller is no longer synced to its object.
  void ResetPhysics() override;
  // Nothing while a level-editor level plays; in PATHING the velocity is not measured from
  // the last displacement; then the base's step.
  void FrameMovePhysics(float dt) override;
  // The base's move, then pathing, the walk clip and the turn (see the .cpp).
  void FrameMove(float dt) override;
  // 0 on platform 4; else 1 in DYNAMIC or PATHING.
  int IsMoving() override;
  // 1 when the previous state was DYNAMIC or PATHING.
  int WasMoving() override;
  // In PATHING the path drives the velocity: the last steps before the target are not
  // swallowed as too short, whatever the frame rate.
  bool IsDriven() const override;

  // The model character moved; its body player; the character listens to this controller.
  void SetCharacter(PModelCharacter* character);
  PModelCharacter* GetCharacter() const;
  void SetWalkClip(const char* name) { m_walkClip = name != nullptr ? name : ""; }
  const char* GetWalkClip() const { return m_walkClip.c_str(); }
  // Stores the target and enters PATHING.
  void StartPathing(const PVec3& target);
  const PVec3& GetTarget() const { return m_target; }
  bool IsPathing() const { return GetStateIndex() == kPathing; }
  // The pace of pathing and how near the target counts as arrived.
  float GetPathingSpeed() const { return m_pathingSpeed; }
  void SetPathingSpeed(float speed) { m_pathingSpeed = speed; }
  float GetArrivalDistance() const { return m_arrivalDistance; }
  void SetArrivalDistance(float distance) { m_arrivalDistance = distance; }

  // The direction of the next step toward the target: horizontal (slowing within the last
  // unit) plus upward only (slowing within the last unit).
  PVec3 ComputePathDirection() const;
  // One frame of pathing; 1 on arrival.
  int UpdatePathing(float dt);
  // Turns the model toward dir (unit, horizontal); 1 when the turn is complete.
  int TurnTowards(float dt, const PVec3& dir);
  // A new turn from the model's rotation toward dir.
  void SetTurnTarget(const PVec3& dir);
  float GetTurnProgress() const { return m_turn.GetValue(); }

 private:
  PNodeHandle<PModelCharacter> m_character;
  PNodeHandle<PAniPlayer> m_player;
  PString m_walkClip = "walk";
  float m_pathingSpeed = kWalkSpeed;
  float m_arrivalDistance = kArrivalDistance;
  PVec3 m_target{0.0f, 0.0f, 0.0f};
  PQuat m_startRotation{0.0f, 0.0f, 0.0f, 1.0f};
  PQuat m_targetRotation{0.0f, 0.0f, 0.0f, 1.0f};
  PVec3 m_lastDirection{0.0f, 0.0f, 0.0f};
  PMtargetValue m_turn;
  int m_synced = 0;
};

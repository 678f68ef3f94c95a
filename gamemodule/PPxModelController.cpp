/*
 * Moves a character's physics controller toward a target point and keeps the visible model's
 * position, facing and walk clip in step with it. StartPathing stores the target and enters
 * PATHING; each FrameMove then runs the base move, lets UpdatePathing set the velocity or report
 * arrival, and uses that velocity to choose the clip and the turn. FrameMovePhysics keeps the base
 * step from overwriting the path's velocity. The character has to be set before PostInitOnce,
 * because SetCharacter supplies the player whose events are listened to there.
 */
#include "gamemodule/PPxModelController.h"

#include <cmath>
#include <cstring>

#include "anim/play/PAniPlayer.h"
#include "core/PMatrix.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "gamemodule/PModelCharacter.h"
#include "physics/level/PLevelPhysics.h"
#include "scene/chars/POCharRef.h"

namespace {

constexpr int kPlatformStill = 4;
constexpr float kSyncDistance = 0.25f;
constexpr float kTurnRestart = 0.01f;
constexpr float kAxisDeadZone = 0.01f;
constexpr float kMinTurnSpeedSquared = 0.0001f;

float LengthOf(const PVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
PVec3 Minus(const PVec3& a, const PVec3& b) { return PVec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
PVec3 Times(const PVec3& v, float s) { return PVec3{v.x * s, v.y * s, v.z * s}; }

}  // namespace

PNODE_DESCRIPTION(PPxModelController) {
  // No attributes and no script rows of its own: the base controller's stand for it.
  static constexpr PClassDescription kDescription{.typeName = "PxModelController"};
};
PNODE_DEFINE(PPxModelController);

PPxModelController::PPxModelController() {
  // The state's index has to equal kPathing (2), so it is added right after the base's two states.
  AddState("PPxModelController::PATHING");
  SetFrameMoveMode(kFrameMoveFirst2);
}

// The character, player and target are not copied, so a clone needs its own SetCharacter call
// before it can move a model.
PNode* PPxModelController::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PPxController::Clone(target);
  if (target->IsOfType(s_typeId)) {
    auto& to = static_cast<PPxModelController&>(*target);
    to.m_walkClip = m_walkClip;
    to.m_pathingSpeed = m_pathingSpeed;
    to.m_arrivalDistance = m_arrivalDistance;
  }
  return target;
}

PModelCharacter* PPxModelController::GetCharacter() const { return m_character.Get(); }

void PPxModelController::SetCharacter(PModelCharacter* character) {
  m_character = character;
  if (character != nullptr) {
    m_player = character->GetBodyAniPlayer();
    RegisterEventListener(character);
  }
}

void PPxModelController::PostInitOnce(PDNode* group) {
  PBehaviour::PostInitOnce(group);
  if (PAniPlayer* player = m_player.Get()) {
    player->RegisterEventListener(this);
  }
}

void PPxModelController::ResetPhysics() {
  PPxController::ResetPhysics();
  // Lets TurnTowards compare the controller with its object again and sync once more.
  m_synced = 0;
}

int PPxModelController::IsMoving() {
  if (GetSettings()->GetPlatformTarget() == kPlatformStill) {
    return 0;
  }
  const int state = GetStateIndex();
  return state == kDynamic || state == kPathing ? 1 : 0;
}

int PPxModelController::WasMoving() {
  const int state = GetPreviousStateIndex();
  return state == kDynamic || state == kPathing ? 1 : 0;
}

bool PPxModelController::IsDriven() const { return IsPathing() || PPxController::IsDriven(); }

void PPxModelController::StartPathing(const PVec3& target) {
  m_target = target;
  SetStateIndex(kPathing);
}

void PPxModelController::FrameMovePhysics(float dt) {
  if (PlayingEditorLevel()) {
    return;
  }
  if (!IsPathing()) {
    PPxController::FrameMovePhysics(dt);
    return;
  }
  // The path sets the velocity: this step does not take it from the last displacement.
  const bool measure = GetMeasureVelocity();
  // Measuring is switched off for this one step and then restored, so the caller's setting
  // survives the walk.
  SetMeasureVelocity(false);
  PPxController::FrameMovePhysics(dt);
  SetMeasureVelocity(measure);
}

void PPxModelController::FrameMove(float dt) {
  PPxController::FrameMove(dt);
  if (IsMoving() == 0 || GetSettings()->GetGamePause() != 0 || GetCharacter() == nullptr) {
    return;
  }
  const int arrived = IsPathing() ? UpdatePathing(dt) : 0;
  const PVec3& velocity = GetVelocity();
  // Vertical speed is left out, so a straight fall does not start the walk clip.
  const float speed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
  // Tested after UpdatePathing: on arrival the state is already back, unless a handler started the
  // next path.
  const bool moving = speed > 0.0f || IsPathing();
  if (PAniPlayer* player = m_player.Get()) {
    // Both name and play flag count, so a walk clip that has been stopped is started again, and a
    // different clip is left alone when the character stands still.
    const bool walking =
        std::strcmp(player->GetClipName(), m_walkClip.c_str()) == 0 && player->GetPlay();
    if (moving && !walking) {
      player->PlayLoopNoRewind(m_walkClip.c_str());
    } else if (!moving && walking) {
      player->SetPlay(false);
      player->SetLoop(false);
    }
  }
  const PVec3& now = GetVelocity();
  if (moving && arrived == 0 &&
      now.x * now.x + now.y * now.y + now.z * now.z > kMinTurnSpeedSquared) {
    // Height is dropped so the model stays upright; on a purely vertical move no direction is left
    // and the facing is kept.
    PVec3 flat{now.x, 0.0f, now.z};
    const float length = LengthOf(flat);
    if (length > 0.0f) {
      TurnTowards(dt, Times(flat, 1.0f / length));
    }
  }
}

int PPxModelController::UpdatePathing(float dt) {
  (void)dt;
  const PVec3 dir = ComputePathDirection();
  const float dist = LengthOf(Minus(GetObjectPosition(), m_target));
  SetStartVelocity(PVec3{0.0f, 0.0f, 0.0f});
  if (dist < m_arrivalDistance) {
    const PVec3 velocity = GetVelocity();
    const PVec3 start = GetStartVelocity();
    // The state goes back before the event is sent, so a handler may call StartPathing for the
    // next point without this line undoing it afterwards.
    SetStateIndex(GetPreviousStateIndex());
    EventIn(kPathingCompleted, this);
    // A handler that walked on keeps the pace.
    if (IsPathing()) {
      SetVelocity(velocity);
      SetStartVelocity(start);
    }
    return 1;
  }
  SetVelocity(Times(dir, m_pathingSpeed));
  return 0;
}

// The horizontal and upward parts are scaled separately and then added. An offset of (0.3, 0, 0.4)
// gives the unit direction (0.6, 0, 0.8), and its sum 0.7 is below 1, so the result is (0.42, 0,
// 0.56): at a pace of 7.5 the speed falls to 5.25. With both parts at full length the result is
// longer than 1.
PVec3 PPxModelController::ComputePathDirection() const {
  const PVec3 pos = GetObjectPosition();
  const PVec3 d = Minus(m_target, pos);
  PVec3 h{std::fabs(d.x) > kAxisDeadZone ? d.x : 0.0f, 0.0f,
          std::fabs(d.z) > kAxisDeadZone ? d.z : 0.0f};
  // With both axes inside the dead zone the length would be zero, so the division is skipped.
  if (h.x != 0.0f || h.z != 0.0f) {
    h = Times(h, 1.0f / LengthOf(h));
    const float manhattan = std::fabs(d.x) + std::fabs(d.z);
    if (manhattan < 1.0f) {
      h = Times(h, manhattan);
    }
  }
  // Never downward: a lower target is reached horizontally.
  PVec3 v{0.0f, m_target.y > pos.y ? d.y : 0.0f, 0.0f};
  if (LengthOf(v) > 0.000001f) {
    v = PVec3{0.0f, 1.0f, 0.0f};
    if (std::fabs(d.y) < 1.0f) {
      v = Times(v, std::fabs(d.y));
    }
  }
  return PVec3{h.x + v.x, h.y + v.y, h.z + v.z};
}

int PPxModelController::TurnTowards(float dt, const PVec3& dir) {
  PModelCharacter* character = GetCharacter();
  POCharRef* model = character != nullptr ? character->GetCharRef() : nullptr;
  if (m_synced == 0) {
    PObject* owner = GetPositionObject();
    if (owner != nullptr &&
        LengthOf(Minus(GetObjectPosition(), owner->GetWorldPositionValue())) > kSyncDistance) {
      SyncToPositionObject();
      m_synced = 1;
    }
  }
  // Measured from the last accepted direction, not from the last frame's, so a slow curve adds up
  // until it starts a new turn.
  const PVec3 d = Minus(dir, m_lastDirection);
  if (d.x * d.x + d.y * d.y + d.z * d.z > kTurnRestart) {
    SetTurnTarget(dir);
  }
  m_turn.Update(dt);
  const float t = m_turn.GetValue();
  if (model != nullptr) {
    PQuat rotation;
    QuatSlerp(rotation, m_startRotation, m_targetRotation, t);
    model->SetRotation(rotation);
    if (IsMoving() != 0) {
      character->SetWorldPosition(GetObjectPosition());
    }
  }
  return t >= 1.0f ? 1 : 0;
}

void PPxModelController::SetTurnTarget(const PVec3& dir) {
  m_lastDirection = dir;
  PModelCharacter* character = GetCharacter();
  if (POCharRef* model = character != nullptr ? character->GetCharRef() : nullptr) {
    // Starting from the rotation shown now keeps a turn that is interrupted halfway from jumping.
    m_startRotation = model->GetRotation();
  }
  const float length = LengthOf(dir);
  // A zero direction cannot be normalised; the model then faces +z.
  const PVec3 at = length > 0.0f ? Times(dir, 1.0f / length) : PVec3{0.0f, 0.0f, 1.0f};
  PMatrix rows;
  MatrixIdentity(rows);
  MatrixFromAtVector(rows, at);
  QuatFromMatrix(m_targetRotation, rows);
  m_turn.SetValue(0.0f, 1);
  m_turn.SetTarget(1.0f);
  m_turn.SetRate(kTurnRate);
}

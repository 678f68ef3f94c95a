/*
 * Runs four hazards: a ball that swallows debris and grows, a bomb with a spreading shockwave, a
 * vehicle's launcher with its homing missiles, and a hail of asteroids aimed at a ring. Each binds
 * its actors and effect servers in PostInitOnce, holds them by handles that may turn null, and
 * undoes its listeners and joins in FinalCleanup. Motion is worked out in FrameMovePhysics, which
 * runs while the node is joined to its group's post-physics list; state changes and activation
 * decide when it joins and leaves. The launcher takes a missile instance from an effect server,
 * gives it a target and then activates it, in that order.
 */
#include "game/world/NodeAs.h"
#include "game/world/PHazards.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/play/PAniPlayer.h"
#include "core/PMath.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PObjEnumerator.h"
#include "game/world/POstrelCamera.h"
#include "gfx/effects/PEffectServers.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxParams.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PBoundingBox.h"
#include "audio/PAudioMaster.h"
#include "audio/PSoundFX.h"
#include "engine/PEngineLog.h"
#include "engine/PSettings.h"
#include "game/world/GameplayView.h"
#include "game/world/IItemCampaign.h"
#include "game/world/PDrops.h"
#include "game/world/POstrelCursor.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "game/world/PUFOCharacter.h"
#include "game/world/WorldQueries.h"
#include "physics/level/PDebrisSwitch.h"
#include "physics/level/PPxForceField.h"
#include "physics/level/PPxShape.h"
#include "physics/vehicles/PPxVehicle.h"
#include "platform/px/PxPhysics.h"
#include "scene/entities/PEntity.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PShape.h"

namespace {

using gameworld::As;

PVec3 Minus(const PVec3& a, const PVec3& b) { return PVec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
PVec3 Times(const PVec3& v, float s) { return PVec3{v.x * s, v.y * s, v.z * s}; }

// Maps x linearly from x0..x1 to y0..y1 and holds the end values outside that range; y0 may be
// larger than y1. Equal x ends give y1 instead of a division by zero, so a ball with a maximum
// progress of 0 counts as fully grown.
float Remap(float x, float x0, float x1, float y0, float y1) {
  if (x1 == x0) {
    return y1;
  }
  const float t = std::clamp((x - x0) / (x1 - x0), 0.0f, 1.0f);
  return y0 + (y1 - y0) * t;
}

// The body's mass now when no physics step is in flight, else at its next update (a frame
// move runs beside the step).
void SetTotalMass(PPxActor& actor, float mass) {
  actor.SetMassTotal(mass);
  PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel());
  // Without level physics there is no step to wait for, so the body is updated at once in that
  // case too.
  if (physics == nullptr || physics->CanModifyScene()) {
    actor.UpdateMass(0.0f, mass);
  }
}

float SphereVolume(float r) { return PDebrisBall::kSphereVolume * r * r * r; }

using gameworld::JoinGroupPostPhysics;
using gameworld::MainActorOf;

POCharRef* CharRefOfActor(PPxActor* actor) {
  PCharacter* character = actor != nullptr ? actor->GetCharacter() : nullptr;
  return character != nullptr ? character->GetCharRef() : nullptr;
}

// Reads the pose from the simulated body itself. An actor with no dynamic body gives its node
// position, and a null actor gives the origin, so callers that care must test the actor first.
PVec3 BodyPosition(PPxActor* actor) {
  if (PxRigidDynamic* body = actor != nullptr ? actor->GetDynamicActor() : nullptr) {
    const PxVec3 p = body->getGlobalPose().p;
    return PVec3{p.x, p.y, p.z};
  }
  return actor != nullptr ? actor->GetWorldPositionValue() : PVec3{0.0f, 0.0f, 0.0f};
}

void SetBodyVelocity(PPxActor* actor, const PVec3& v) {
  if (PxRigidDynamic* body = actor != nullptr ? actor->GetDynamicActor() : nullptr) {
    // The last argument wakes a sleeping body; without it a resting piece could take the velocity
    // and stay put. Actors without a dynamic body are left alone.
    body->setLinearVelocity(PxVec3(v.x, v.y, v.z), true);
  }
}

// The first behaviour of the type among the entity's, then the character's nodes.
template <class T>
T* FirstBehaviourOf(PBehaviour* self, PCharacter* character) {
  PDNode* entity = self->GetBehaviourEntity();
  if (entity != nullptr && entity->IsOfType(PEntity::s_typeId)) {
    for (PBehaviour* behaviour : static_cast<PEntity*>(entity)->GetBehaviours()) {
      if (T* found = As<T>(behaviour)) {
        return found;
      }
    }
  }
  // The null test sits in the loop condition, so a missing character skips both loops and the
  // search ends with the entity's behaviours.
  for (int i = 0; character != nullptr && i < character->GetNumChildren(); ++i) {
    if (T* found = As<T>(character->GetChild(i))) {
      return found;
    }
  }
  for (int i = 0; character != nullptr && i < character->GetDependencyNodeCount(); ++i) {
    if (T* found = As<T>(character->GetDependencyNode(i))) {
      return found;
    }
  }
  return nullptr;
}

}  // namespace

// Progress is the one row that writes through a setter, because a new value must also recompute
// the target radius. The radius and maximum rows write their fields directly and show their effect
// at the next ApplyProgress.
PNODE_DESCRIPTION(PDebrisBall) {
  using T = PDebrisBall;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_radiusStart, &T::m_radiusStart>("RadiusStart").Listed(0),
      Attr::Float<&T::m_radiusEnd, &T::m_radiusEnd>("RadiusEnd").Listed(1),
      Attr::Float<&T::m_massStart, &T::m_massStart>("MassStart").Listed(2),
      Attr::Float<&T::m_massEnd, &T::m_massEnd>("MassEnd").Listed(3),
      Attr::Float<&T::m_heat, &T::m_heat>("Heat").Listed(4),
      Attr::Float<&T::m_heatLimit, &T::m_heatLimit>("HeatLimit").Listed(5),
      Attr::Float<&T::m_explosionDecrementFactor, &T::m_explosionDecrementFactor>(
          "ExplosionDecrementFactor")
          .Listed(6),
      Attr::Float<&T::m_progress, &T::SetProgress>("Progress").Listed(7),
      Attr::Float<&T::m_maxProgress, &T::m_maxProgress>("MaxProgress").Listed(8),
      Attr::Float<&T::m_scaleRate, &T::m_scaleRate>("ScaleRate").Listed(9),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "DebrisBall",
      .rows = kRows,
      .chain = kChainTo<PBehaviour>,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PDebrisBall);

PDebrisBall::PDebrisBall() {
  for (const char* name : {"PDebrisBall::INIT", "PDebrisBall::INITGROWING", "PDebrisBall::INACTIVE",
                           "PDebrisBall::ACTIVE"}) {
    AddState(name);
  }
  SetFrameMoveMode(kFrameMoveFirst2);
}

PDebrisBall::~PDebrisBall() = default;

PNode* PDebrisBall::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

PPxActor* PDebrisBall::GetMainActor() const { return As<PPxActor>(m_mainActor.Get()); }
// Gives null for an index out of range and also for a segment whose node is gone, so a valid index
// alone does not promise an actor.
PPxActor* PDebrisBall::GetSegment(int i) const {
  return i >= 0 && i < int(m_segments.size()) ? As<PPxActor>(m_segments[std::size_t(i)].Get())
                                              : nullptr;
}

void PDebrisBall::SetMainActor(PPxActor* actor) { m_mainActor = actor; }

float PDebrisBall::GetCurrentRadius() const {
  PPxActor* actor = GetMainActor();
  return actor != nullptr ? actor->GetSphereRadius() : 0.0f;
}

// The char ref is reached through the main actor, so a true result also means that the actor
// exists. OnStateChanged relies on this when it uses both without further tests.
bool PDebrisBall::IsComplete() const {
  return CharRefOfActor(GetMainActor()) != nullptr && m_aniPlayer.Get() != nullptr &&
         m_wreckingBall.Get() != nullptr;
}

void PDebrisBall::SetProgress(float progress) {
  m_progress = progress;
  ApplyProgress(false);
}

// Growth is linear in volume, not in radius, so equal amounts of debris add equal volume. With
// radii 1 and 3 and progress at half of the maximum, the volume lies midway between 1 and 27
// units, at 14, and the radius becomes about 2.41. This sets only the target; UpdateRadius moves
// the actor there, in one jump when instant is true.
void PDebrisBall::ApplyProgress(bool instant) {
  // Only the upper end is cut here. A negative progress stays stored, but Remap clamps it to the
  // start radius.
  m_progress = std::min(m_progress, m_maxProgress);
  const float volume = Remap(m_progress, 0.0f, m_maxProgress, SphereVolume(m_radiusStart),
                             SphereVolume(m_radiusEnd));
  m_targetRadius = std::cbrt(volume / kSphereVolume);
  m_radiusDirty = true;
  m_instant = instant;
}

void PDebrisBall::PostInitOnce(PDNode* group) {
  PCharacter* character = gameworld::CharacterOfBehaviour(this, group);
  m_group = character;
  m_aniPlayer = character != nullptr ? character->GetAniPlayer() : nullptr;
  PStateMachine::PostInitOnce(group);
  // The main actor may still be null here. BindCharacter then tries again at later state changes.
  m_mainActor = MainActorOf(character);
  ApplyProgress(true);
  BindCharacterParts(character);
  SetStateIndex(INIT);
}

void PDebrisBall::BindCharacter() {
  // A ball spawned from a hidden template comes up before its character has its actors.
  if (m_mainActor.Get() != nullptr) {
    return;
  }
  PCharacter* character = gameworld::CharacterOfBehaviour(this, nullptr);
  PPxActor* actor = MainActorOf(character);
  if (actor == nullptr) {
    return;
  }
  // Leave the list before m_group is replaced, since JoinPostPhysics works on whatever group
  // m_group holds. An active ball joins the new group at the end of this method.
  JoinPostPhysics(false);
  m_group = character;
  m_aniPlayer = character->GetAniPlayer();
  m_mainActor = actor;
  BindCharacterParts(character);
  if (GetActive()) {
    JoinPostPhysics(true);
  }
}

void PDebrisBall::BindCharacterParts(PCharacter* character) {
  m_wreckingBall = character != nullptr ? character->GetObjectByName("wreckingBall") : nullptr;
  // Binding can run twice, from PostInitOnce and from BindCharacter, so the old segments are
  // cleared first to avoid duplicates.
  m_segments.clear();
  // The first segment decides whether the character has a chain at all. A later one that is
  // missing or is no actor is skipped, so positions in m_segments close up and need not match the
  // numbers in the names.
  if (character != nullptr && character->GetObjectByName("lineSeg1") != nullptr) {
    for (const char* name : {"lineSeg1", "lineSeg2", "lineSeg3"}) {
      if (PPxActor* segment = As<PPxActor>(character->GetObjectByName(name))) {
        m_segments.emplace_back(segment);
      }
    }
  }
  if (PPxActor* actor = GetMainActor()) {
    actor->RegisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
    actor->SetGroup(kBallGroup, true);
  }
}

// Gives back the contact listener and the post-physics entry before the base class cleans up, so
// neither keeps a pointer to this node.
void PDebrisBall::FinalCleanup() {
  if (PDNode* actor = m_mainActor.Get()) {
    actor->DeregisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
  }
  JoinPostPhysics(false);
  m_swallowing.clear();
  PStateMachine::FinalCleanup();
}

void PDebrisBall::JoinPostPhysics(bool on) {
  JoinGroupPostPhysics(this, m_group.Get(), on, m_inPostPhysics);
}

void PDebrisBall::ShowWreckingBall(bool on) {
  if (auto* ball = As<PObject>(m_wreckingBall.Get())) {
    ball->SetVisibleIncludeChilds(on ? 1 : 0);
  }
}

// Each change of state restarts the melt timer and retries the binding before the state's own
// work. The two states that use the actor and char ref unchecked are let through only after
// IsComplete.
void PDebrisBall::OnStateChanged() {
  PStateMachine::OnStateChanged();
  m_meltTimer = 0.0f;
  BindCharacter();
  PPxActor* actor = GetMainActor();
  POCharRef* charRef = CharRefOfActor(actor);
  auto* player = As<PAniPlayer>(m_aniPlayer.Get());
  const int state = GetStateIndex();
  if ((state == INITGROWING || state == ACTIVE) && !IsComplete()) {
    // The warning is given once per ball, however often something tries to start it.
    if (!m_incompleteLogged) {
      PENGINE_WARNING(
          "debris ball '%s': no char ref, \"aniPlayer\" or \"wreckingBall\"; not started",
          GetName());
      m_incompleteLogged = true;
    }
    SetStateIndex(INACTIVE);
    return;
  }
  switch (state) {
    case INIT:
      if (player != nullptr) {
        player->RewindWithoutBlending();
        player->SetActive(false);
        player->SetLoop(false);
      }
      if (charRef != nullptr) {
        charRef->SetVisible(0);
      }
      SetStateIndex(INACTIVE);
      break;
    case INACTIVE:
      if (charRef != nullptr) {
        charRef->SetVisible(0);
      }
      // Deactivating also takes the ball off the post-physics list through OnDeactivate, so
      // scanning and pulling stop.
      SetActive(false);
      break;
    // While growing, the ball is kinematic and jumps straight to kGrowRadius. FrameMove hands over
    // to ACTIVE once kGrowTime has passed.
    case INITGROWING:
      charRef->SetVisible(1);
      ShowWreckingBall(false);
      SetActive(true);
      m_targetRadius = kGrowRadius;
      m_radiusDirty = true;
      m_instant = true;
      actor->SetKinematic(1);
      break;
    case ACTIVE:
      charRef->SetVisible(1);
      ShowWreckingBall(true);
      // The radius moves gradually from its present size to m_radiusStart, because m_instant is
      // false. Turning kinematic off below gives the body over to the simulation.
      m_targetRadius = m_radiusStart;
      m_radiusDirty = true;
      m_instant = false;
      SetActive(true);
      actor->SetKinematic(0);
      break;
    default:
      break;
  }
}

void PDebrisBall::OnActivate() {
  PStateMachine::OnActivate();
  JoinPostPhysics(true);
}

void PDebrisBall::OnDeactivate() {
  PStateMachine::OnDeactivate();
  JoinPostPhysics(false);
}

void PDebrisBall::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  // The base update has just run and may have changed the state, so activity is tested after it.
  if (!GetActive()) {
    return;
  }
  if (GetMainActor() != nullptr) {
    UpdateRadius(dt);
  }
  if (GetStateIndex() == INITGROWING && GetStateTime() > kGrowTime) {
    SetStateIndex(ACTIVE);
  }
  if (GetStateIndex() == ACTIVE) {
    if (auto* player = As<PAniPlayer>(m_aniPlayer.Get())) {
      // The melt animation is not played by its own clock: its time is set from the melt timer,
      // running from 0 to 1 over kMeltTime. FrameMovePhysics advances that timer.
      player->SetTime(Remap(m_meltTimer, 0.0f, kMeltTime, 0.0f, 1.0f));
    }
    // The event goes out on each frame past kMeltTime until a state change resets the timer. The
    // ball does not stop itself here, so listeners must accept repeats.
    if (m_meltTimer > kMeltTime) {
      ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eDebrisBallMelted, this,
                   nullptr);
    }
  }
}

// Sets the mass from the actual radius, then moves that radius toward the target. The mass is
// computed before the radius changes, so it follows one call behind; that is why it is refreshed
// even when the radius is no longer dirty.
void PDebrisBall::UpdateRadius(float dt) {
  PPxActor* actor = GetMainActor();
  if (actor == nullptr || !GetActive()) {
    return;
  }
  const float current = actor->GetSphereRadius();
  // Interpolating over volume keeps the added mass in proportion to the added volume. Radii
  // outside the start and end values keep the mass at the nearer end.
  const float mass = Remap(SphereVolume(current), SphereVolume(m_radiusStart),
                           SphereVolume(m_radiusEnd), m_massStart, m_massEnd);
  SetTotalMass(*actor, mass);
  if (!m_segments.empty() && mass != m_lastMass) {
    // Segments get heavier along the chain. With a mass of 30 and three segments the step is 30 /
    // 3 + 1 = 11, giving 11, 22 and 33.
    const float step = mass / float(m_segments.size()) + 1.0f;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
      if (PPxActor* segment = As<PPxActor>(m_segments[i].Get())) {
        SetTotalMass(*segment, float(i + 1) * step);
      }
    }
    m_lastMass = mass;
  }
  // SetTotalMass above must run even without a pending radius change, so this exit comes after it.
  if (!m_radiusDirty) {
    return;
  }
  const float w = std::fabs(m_targetRadius - current);
  if (w > kSmallestChange) {
    const float most = std::fabs(m_scaleRate * dt);
    // Takes the whole remaining distance when it fits into this frame, which prevents
    // overshooting. From 1.0 to 2.0 with a rate of 2 and a dt of 0.1, the radius becomes 1.2; in
    // the last frame it lands exactly on the target.
    float change = m_instant || w <= most ? w : most;
    if (m_targetRadius < current) {
      change = -change;
    }
    actor->SetSphereRadius(current + change);
  } else {
    // The flags are cleared only by a call that finds the target already reached, so a jump takes
    // one more call to settle.
    m_radiusDirty = false;
    m_instant = false;
  }
}

// Collects the bodies near the ball: debris and coins are put on the swallow list, while drops are
// told that they were picked up. It needs the main actor and a scene and does nothing without
// them.
void PDebrisBall::Scan() {
  PPxActor* main = GetMainActor();
  PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel());
  PxScene* scene = physics != nullptr ? physics->GetScene() : nullptr;
  if (main == nullptr || scene == nullptr) {
    return;
  }
  const PVec3 at = BodyPosition(main);
  const PxSphereGeometry sphere(1.2f * m_targetRadius);
  // The sphere is wider than the ball and lowered to favour things on the ground. For a target
  // radius of 2 it has a radius of 2.4 and sits 0.4 lower, reaching 2.8 below the ball's centre
  // but only 2.0 above it.
  const PxTransform pose(PxVec3(at.x, at.y - 0.2f * m_targetRadius, at.z));
  const PxSceneQueryFilterData filter(
      PxFilterData((1u << kDebrisGroup) | (1u << kDropGroup) | (1u << kCoinGroup), 0, 0, 0),
      PxSceneQueryFilterFlag::eDYNAMIC);
  PxShape* hits[kMaxScan] = {};
  std::vector<PPxActor*> found;
  // The lock covers the query and the reading of its hits. The actors are changed only after it is
  // released, from the found list.
  physics->LockScene();
  PxI32 count = scene->overlapMultiple(sphere, pose, hits, kMaxScan, filter);
  // A negative count means that more shapes overlapped than the buffer holds. The buffer is then
  // full, so all kMaxScan entries are used, and the remaining bodies can be found by a later scan.
  if (count < 0) {
    count = kMaxScan;
  }
  for (PxI32 i = 0; i < count; ++i) {
    if (PPxShape::FromPxShape(hits[i]) == nullptr) {
      continue;
    }
    PPxActor* actor = PPxActor::FromPxShape(hits[i]);
    // An actor with several shapes appears once per shape, so duplicates are dropped here, along
    // with the ball itself.
    if (actor != nullptr && actor != main &&
        std::find(found.begin(), found.end(), actor) == found.end()) {
      found.push_back(actor);
    }
  }
  physics->UnlockScene();
  for (PPxActor* actor : found) {
    const int group = actor->GetGroup();
    if (group == kDebrisGroup || group == kCoinGroup) {
      // A body being pulled is likely to be found again by the next scan. Skipping it keeps the
      // list free of duplicates, which would count it twice, and limits the pad to one pulse per
      // body.
      const bool listed =
          std::any_of(m_swallowing.begin(), m_swallowing.end(),
                      [actor](const PNodeHandle<PDNode>& each) { return each.Get() == actor; });
      if (listed) {
        continue;
      }
      if (PController* controller = gameplay::ActiveController()) {
        controller->Vibrate(1, 0, 0.05f);
      }
      // Without collision and gravity the body can enter the ball and follows the pull set in
      // FrameMovePhysics in a straight line. Both are switched on again when it is swallowed.
      actor->SetCollisionEnabled(0);
      actor->SetGravityEnabled(0);
      m_swallowing.emplace_back(actor);
    } else if (group == kDropGroup) {
      PCharacter* character = actor->GetCharacter();
      for (int i = 0; character != nullptr && i < character->GetNumChildren(); ++i) {
        if (PDrop* drop = As<PDrop>(character->GetChild(i))) {
          // Only a drop lying in the DROPPED state is picked up, so one already collected is not
          // taken again on the next scan.
          if (drop->GetStateIndex() == PDrop::DROPPED) {
            drop->SetStateIndex(PDrop::PICKEDUP);
          }
          // The first drop among the children stands for the character, so the search ends there
          // whatever its state.
          break;
        }
      }
    }
  }
}

// Scans for new bodies, pulls the listed ones toward the ball and turns those that arrive into
// coins and progress. Rewards are summed over the step and applied once at the end.
void PDebrisBall::FrameMovePhysics(float dt) {
  PPxActor* main = GetMainActor();
  if (main != nullptr && GetActive()) {
    Scan();
  }
  // Bodies are drawn to a point half a target radius above the ball's centre, so a ball with a
  // target radius of 2 pulls them to 1 above it.
  const PVec3 target =
      main != nullptr ? PVec3{BodyPosition(main).x, BodyPosition(main).y + 0.5f * m_targetRadius,
                              BodyPosition(main).z}
                      : PVec3{0.0f, 0.0f, 0.0f};
  m_meltTimer += dt;
  int swallowed = 0;
  // Going backwards lets an entry be erased without shifting those still to be visited.
  for (std::size_t i = m_swallowing.size(); i-- > 0;) {
    auto* actor = As<PPxActor>(m_swallowing[i].Get());
    POCharRef* charRef = CharRefOfActor(actor);
    PDNode* parent = charRef != nullptr ? charRef->GetParentGroup() : nullptr;
    // A body that was deleted, hidden or whose group was switched off in the meantime leaves the
    // list without any reward.
    if (actor == nullptr || actor->GetHidden() != 0 || !actor->IsEffectivelyVisible() ||
        (charRef != nullptr && charRef->GetVisible() == 0) ||
        (parent != nullptr && !parent->GetActive())) {
      m_swallowing.erase(m_swallowing.begin() + std::ptrdiff_t(i));
      continue;
    }
    const PVec3 d = Minus(target, BodyPosition(actor));
    const float distance = Vec3Length(d);
    if (distance < kSwallowDistance) {
      // The actor is hidden, not destroyed, so its collision and gravity are restored for when it
      // is shown again.
      actor->SetCollisionEnabled(1);
      actor->SetGravityEnabled(1);
      actor->SetVisibleIncludeChilds(0);
      const bool coin = actor->GetGroup() == kCoinGroup;
      if (coin && charRef != nullptr) {
        charRef->SetVisible(0);
      }
      // A coin counts for three and debris for one. Two pieces of debris and one coin swallowed in
      // the same step make 5.
      swallowed += coin ? 3 : 1;
      m_swallowing.erase(m_swallowing.begin() + std::ptrdiff_t(i));
    } else {
      // Dividing by the distance gives the same speed, kPullSpeed, from near and far. Shorter
      // distances went to the branch above, so the divisor is at least kSwallowDistance.
      SetBodyVelocity(actor, Times(d, kPullSpeed / distance));
    }
  }
  if (swallowed > 0) {
    if (POstrelInventory* inventory = POstrelInventory::GetGlobal()) {
      inventory->AddCoins(swallowed);
    }
    const int target = GetSettings() != nullptr ? GetSettings()->GetPlatformTarget() : 0;
    // Targets 4 and 5 grow the ball three times as fast for the same catch: 5 swallowed add 15
    // progress there and 5 elsewhere. The coins handed out are the same, and progress is made even
    // without an inventory.
    m_progress += float(target == 4 || target == 5 ? 3 * swallowed : swallowed);
    ApplyProgress(false);
  }
}

void PDebrisBall::ResetPhysics() {
  PStateMachine::ResetPhysics();
  m_progress = 0.0f;
  ApplyProgress(false);
  m_heat = 0.0f;
  // Asks for a jump instead of gradual shrinking, so the ball does not start again at its old
  // size.
  ApplyProgress(true);
  // UpdateRadius returns at once for an inactive ball, so the start radius is also set directly
  // below.
  UpdateRadius(0.0f);
  if (PPxActor* actor = GetMainActor()) {
    actor->SetSphereRadius(m_radiusStart);
  }
  m_swallowing.clear();
  SetActive(false);
}

// ShockwaveRadius goes through its setter so that a change also rescales the visible effect; the
// other rows are plain values read at the moment of a kick.
PNODE_DESCRIPTION(PEarthquakeBomb) {
  using T = PEarthquakeBomb;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_earthquakeForceMin, &T::m_earthquakeForceMin>("EarthquakeForceMin")
          .Listed(0),
      Attr::Float<&T::m_earthquakeForceMax, &T::m_earthquakeForceMax>("EarthquakeForceMax")
          .Listed(1),
      Attr::Float<&T::m_touchForceScale, &T::m_touchForceScale>("TouchForceScale").Listed(2),
      Attr::Float<&T::m_shockwaveRadius, &T::SetShockwaveRadius>("ShockwaveRadius").Listed(3),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "EarthquakeBomb",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PEarthquakeBomb);

namespace {

using gameworld::As;

// The bomb's body: the root object when it is an actor, else the first actor below it that is
// not the shockwave.
PPxActor* FindMainActor(PObject* root) {
  PObjEnumeratorOf<PObject> walk;
  walk.Start(root);
  while (PObject* object = walk.NextNode()) {
    PPxActor* actor = As<PPxActor>(object);
    const char* name = object->GetName();
    // An actor without a name counts as the body; testing for null first also keeps strcmp from
    // reading a null pointer.
    if (actor != nullptr &&
        (name == nullptr || std::strcmp(name, PEarthquakeBomb::kShockwaveName) != 0)) {
      return actor;
    }
  }
  return nullptr;
}

}  // namespace

PEarthquakeBomb::~PEarthquakeBomb() = default;

PNode* PEarthquakeBomb::Clone(PNode* target) { return PCloneFromRows<PBehaviour>(*this, target); }

PPxActor* PEarthquakeBomb::GetShockwave() const { return As<PPxActor>(m_shockwave.Get()); }

void PEarthquakeBomb::PostInitOnce(PDNode* group) {
  PBehaviour::PostInitOnce(group);
  m_group = group;
  PCharacter* character = As<PCharacter>(group);
  m_shockwave =
      character != nullptr ? As<PPxActor>(character->GetObjectByName(kShockwaveName)) : nullptr;
  if (PPxActor* shockwave = GetShockwave()) {
    // The shockwave is placed and resized by code in SetSphere, so the simulation must not move
    // it.
    shockwave->SetKinematic(1);
  }
  PPxActor* main = character != nullptr ? FindMainActor(character->GetRootObject()) : nullptr;
  m_mainActor = main;
  if (main != nullptr) {
    main->RegisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
    // Detonate takes the centre of the quake from the contact record, so the body has to report
    // its contact points.
    main->ReportContactPoints();
  }
  PLevel* level = GetCurrentLevel();
  PGroup* layer = level != nullptr ? level->GetLayerByName(kFXLayer) : nullptr;
  auto* server =
      layer != nullptr ? As<PSpecialFXCharServer>(layer->FindNodeByPath(kFXServer)) : nullptr;
  m_server = server;
  if (server != nullptr && GetShockwave() != nullptr) {
    if (POCharRef* effect = server->PlayEffectOnNode(GetShockwave())) {
      effect->SetVisible(0);
    }
  }
  // Set last: a radius assigned before this point is only stored, because ApplyShockwaveRadius
  // needs the server and the shockwave actor.
  m_initialised = true;
}

// Cleanup can come in the middle of an explosion, so the trigger listener and the post-physics
// entry are removed without asking whether one is running.
void PEarthquakeBomb::FinalCleanup() {
  ListenToActor(m_mainActor.Get(), false);
  if (PDNode* shockwave = m_shockwave.Get()) {
    shockwave->DeregisterEventIdListener(ePhysicsEvent::ePhysicsTriggerEntered, this);
  }
  if (PGroup* group = As<PGroup>(m_group.Get())) {
    group->RemovePostPhysicsNode(this);
  }
  m_initialised = false;
  PBehaviour::FinalCleanup();
}

void PEarthquakeBomb::ListenToActor(PDNode* actor, bool on) {
  if (actor == nullptr) {
    return;
  }
  if (on) {
    actor->RegisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
  } else {
    actor->DeregisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
  }
}

void PEarthquakeBomb::SetShockwaveRadius(float radius) {
  m_shockwaveRadius = radius;
  ApplyShockwaveRadius();
}

// Plays the effect on the shockwave node and stretches it sideways to match the radius, leaving
// its height at 1. It serves both the setter and Detonate; during an explosion it also keeps the
// effect's animation player, whose time drives the wave.
void PEarthquakeBomb::ApplyShockwaveRadius() {
  if (!m_initialised) {
    return;
  }
  auto* server = As<PSpecialFXCharServer>(m_server.Get());
  PPxActor* shockwave = GetShockwave();
  if (server == nullptr || shockwave == nullptr) {
    return;
  }
  POCharRef* effect = server->PlayEffectOnNode(shockwave);
  PCharacter* character = effect != nullptr ? effect->GetCharacter() : nullptr;
  if (character == nullptr) {
    return;
  }
  if (m_exploding) {
    m_player = character->GetAniPlayer();
  }
  if (PObject* scaling = As<PObject>(character->GetObjectByName(kScalingGroup))) {
    const float s = kDisplayScale * m_shockwaveRadius;
    scaling->SetScale(PVec3{s, 1.0f, s});
  }
}

// The first contact of the body sets off the bomb, and while the wave spreads, each actor entering
// its trigger is kicked. Contacts of the body are always answered as handled, even when they start
// nothing.
int PEarthquakeBomb::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  PNode* node = parameter != nullptr ? parameter->GetNode() : nullptr;
  auto* record = node != nullptr && node->IsOfType(PPxParams::s_typeId)
                     ? static_cast<PPxParams*>(node)
                     : nullptr;
  // The physics throws a contact from each of its two actors with its callback handler as the
  // sender: the main actor is named by the sender or by the record.
  PDNode* main = m_mainActor.Get();
  const bool fromMain =
      main != nullptr && (sender == main || (record != nullptr && (record->GetNodeA() == main ||
                                                                   record->GetNodeB() == main)));
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::ePhysicsContactStarted &&
      fromMain) {
    // One explosion per life: contacts during the wave or after it are ignored until ResetPhysics
    // clears m_spent.
    if (!m_exploding && !m_spent && record != nullptr) {
      Detonate(record->GetContactPoint());
    }
    return 1;
  }
  // A trigger crossing's record names the other node first and the trigger second.
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::ePhysicsTriggerEntered &&
      m_exploding && record != nullptr && record->GetNodeB() != nullptr &&
      record->GetNodeB() == m_shockwave.Get()) {
    PPxActor* other = As<PPxActor>(record->GetNodeA());
    // Actors in the bomb's own group are left out, so the wave does not throw the bomb that made
    // it.
    if (other != nullptr && As<PPxActor>(record->GetNodeB()) != nullptr &&
        GetParentPGroup(other) != As<PGroup>(m_group.Get())) {
      KickActor(*other);
    }
  }
  return PDNode::OnEvent(groupId, eventId, sender, parameter);
}

// Resizes the trigger and puts it back on the impact point with each change, then sends the pose
// to the physics, so the wave stays centred as it grows.
void PEarthquakeBomb::SetSphere(float radius) {
  m_currentRadius = radius;
  if (PPxActor* shockwave = GetShockwave()) {
    shockwave->SetSphereRadius(radius);
    shockwave->QueueDeferred();
    shockwave->SetWorldPosition(m_impact);
    shockwave->PushPoseToPhysics();
  }
}

// Starts the wave at its smallest size. FrameMovePhysics then widens it in step with the effect's
// animation, and EndShockwave undoes what is set up here.
void PEarthquakeBomb::Detonate(const PVec3& contactPoint) {
  // The height is fixed at 0, so the height test in KickActor measures from that plane and not
  // from the point that was hit.
  m_impact = PVec3{contactPoint.x, 0.0f, contactPoint.z};
  PPxActor* shockwave = GetShockwave();
  if (shockwave != nullptr) {
    // The wave must stay where it started while the body may roll on, so it stops following its
    // parent until EndShockwave.
    shockwave->SetFollowParent(0);
    shockwave->RegisterEventIdListener(ePhysicsEvent::ePhysicsTriggerEntered, this);
  }
  SetSphere(kSmallestRadius);
  // Must be set before ApplyShockwaveRadius below, which stores the animation player only during
  // an explosion. m_player is cleared in between, so a player from an earlier effect cannot drive
  // this one; if none is found, the next step ends the wave.
  m_exploding = true;
  m_spent = false;
  if (PGroup* group = As<PGroup>(m_group.Get())) {
    group->AddPostPhysicsNode(this);
  }
  m_player = nullptr;
  // The pad shakes fully for 2.5 s, by the distance to the quake.
  if (POstrelCamera* camera = GetOstrelCamera()) {
    camera->VibrateByDistance(m_impact, 1.0f, 2.5f);
  }
  ApplyShockwaveRadius();
}

void PEarthquakeBomb::FrameMovePhysics(float dt) {
  if (!m_exploding) {
    return;
  }
  auto* player = As<PAniPlayer>(m_player.Get());
  if (player != nullptr && player->GetActive()) {
    // The animation time serves as the fraction of the full radius: with a radius of 10, a time of
    // 0.4 gives 4. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp does not allow.
    SetSphere(std::clamp(player->GetTime() * m_shockwaveRadius, kSmallestRadius,
                         std::max(m_shockwaveRadius, kSmallestRadius)));
    return;
  }
  // Reached when the effect's player has stopped or is gone, so the animation decides how long the
  // wave lasts.
  EndShockwave();
}

void PEarthquakeBomb::EndShockwave() {
  PPxActor* shockwave = GetShockwave();
  if (shockwave != nullptr) {
    shockwave->SetFollowParent(1);
    shockwave->DeregisterEventIdListener(ePhysicsEvent::ePhysicsTriggerEntered, this);
    shockwave->SetSphereRadius(kSmallestRadius);
    shockwave->QueueDeferred();
  }
  m_currentRadius = kSmallestRadius;
  m_exploding = false;
  m_spent = true;
  if (PGroup* group = As<PGroup>(m_group.Get())) {
    group->RemovePostPhysicsNode(this);
  }
  m_player = nullptr;
}

// The kick weakens as the wave spreads, from the maximum at the smallest radius to the minimum at
// the full one. With 10 and 2, a wave midway gives 6, and a vehicle body gets a fifth of that,
// 1.2.
float PEarthquakeBomb::GetStrength(bool vehicleBody) const {
  const float strength = RemapClamped(m_currentRadius, kSmallestRadius, m_shockwaveRadius,
                                      m_earthquakeForceMax, m_earthquakeForceMin);
  return vehicleBody ? strength * 0.2f : strength;
}

// Throws one actor upward and slightly away from the centre, then tells it about the hit as if it
// had been touched.
void PEarthquakeBomb::KickActor(PPxActor& actor) {
  const PBoundingBox* bounds = actor.GetWorldBoundingBox();
  // Only actors whose lowest point is less than 1 unit above or below the impact height are hit,
  // so things flying over the wave are spared.
  if (bounds == nullptr || std::fabs(bounds->GetMin().y - m_impact.y) >= 1.0f) {
    return;
  }
  const PVec3 at = actor.GetWorldPositionValue();
  PVec3 outward{at.x - m_impact.x, 0.0f, at.z - m_impact.z};
  const float flat = std::sqrt(outward.x * outward.x + outward.z * outward.z);
  // An actor exactly over the centre has no outward direction; it keeps a zero one and goes
  // straight up.
  if (flat > 0.0f) {
    // The outward part is 0.2 against 1 upward, whatever the distance, so the kick leans about 11
    // degrees from the vertical.
    outward = PVec3{outward.x / flat * 0.2f, 0.0f, outward.z / flat * 0.2f};
  }
  PVec3 direction{outward.x, 1.0f, outward.z};
  const float length = std::sqrt(direction.x * direction.x + 1.0f + direction.z * direction.z);
  direction = PVec3{direction.x / length, direction.y / length, direction.z / length};
  const float strength = GetStrength(actor.GetVehicle() != nullptr);
  // Static and kinematic actors get no force, but the contact event below still reaches them.
  if (actor.GetStatic() == 0 && actor.GetKinematic() == 0) {
    actor.AddForce(PVec3{direction.x * strength, direction.y * strength, direction.z * strength},
                   2);
  }
  // The record lives on the stack and is valid only during the OnEvent call. It names the
  // shockwave as the other node, and its force is the kick's strength times m_touchForceScale.
  PPxParams contact;
  contact.SetNodes(GetShockwave(), &actor);
  contact.SetForce(m_touchForceScale * strength);
  actor.OnEvent(ePhysicsEvent::kGroupId, ePhysicsEvent::ePhysicsContactStarted, this, &contact);
}

void PEarthquakeBomb::ResetPhysics() {
  if (m_exploding) {
    EndShockwave();
  }
  // EndShockwave marks the bomb as spent, so this has to come after it for the bomb to be ready
  // again.
  m_spent = false;
  PBehaviour::ResetPhysics();
}

// ---- Missile launcher ----

PNODE_DESCRIPTION(PMissileLauncher) {
  using T = PMissileLauncher;
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&T::m_launchLocators, &T::m_launchLocators>("LaunchLocators").Listed(0),
      Attr::Float<&T::m_reloadTime, &T::m_reloadTime>("ReloadTime").Listed(1),
      Attr::Float<&T::m_maxRange, &T::m_maxRange>("MaxRange").Listed(2),
      Script::Method<&T::GetReloadTime>("GetReloadTime"),
      Script::Action<&T::SetReloadTime>("SetReloadTime"),
      Script::Method<&T::GetMaxRange>("GetMaxRange"),
      Script::Action<&T::SetMaxRange>("SetMaxRange"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "MissileLauncher",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMissileLauncher);

PMissileLauncher::~PMissileLauncher() = default;

PNode* PMissileLauncher::Clone(PNode* target) {
  // The resolved locators are not part of the rows, so they are copied by hand. PostInitOnce later
  // replaces them with the clone's own.
  return PCloneFromRows<PStateMachine>(*this, target,
                                       [](PMissileLauncher& from, PMissileLauncher& to) {
                                         for (const auto& locator : from.m_locators) {
                                           to.m_locators.push_back(locator);
                                         }
                                       });
}

void PMissileLauncher::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  PCharacter* character = gameworld::CharacterOfBehaviour(this, group);
  m_group = character;
  m_entity = GetBehaviourEntity();
  // A clone arrives with the locators of its source, so the list is emptied before the names are
  // looked up in this character. Names that are not found are skipped.
  m_locators.clear();
  for (int i = 0; character != nullptr && i < m_launchLocators.GetCount(); ++i) {
    if (PDNode* locator = character->GetObjectByName(m_launchLocators.GetAt(i).c_str())) {
      m_locators.emplace_back(locator);
    }
  }
  PPxVehicle* vehicle = FirstBehaviourOf<PPxVehicle>(this, character);
  m_vehicle = vehicle;
  if (vehicle != nullptr) {
    vehicle->RegisterEventIdListener(eStateMachineEvent::eStateChanged, this);
  }
  m_server = FindServer();
  // The launcher works only while its vehicle is in the normal state; OnEvent follows later
  // changes. Without a vehicle it stays off.
  SetActive(vehicle != nullptr && vehicle->GetStateIndex() == PPxVehicle::kNormal);
}

PDNode* PMissileLauncher::FindServer() {
  PLevel* level = GetCurrentLevel();
  if (level == nullptr) {
    return nullptr;
  }
  // The effect layer's server by its path, else any node of that name in the level.
  PGroup* layer = level->GetLayerByName(kServerLayer);
  PDNode* server = layer != nullptr ? layer->FindNodeByPath(kMissileServer) : nullptr;
  // The wider search is used only when the path finds nothing. A node of another type under that
  // path ends as null.
  return As<PSpecialFXCharServer>(server != nullptr ? server
                                                    : level->GetDNodeByName(kMissileServer));
}

void PMissileLauncher::FinalCleanup() {
  if (PDNode* vehicle = m_vehicle.Get()) {
    vehicle->DeregisterEventIdListener(eStateMachineEvent::eStateChanged, this);
  }
  JoinPostPhysics(false);
  PStateMachine::FinalCleanup();
}

void PMissileLauncher::JoinPostPhysics(bool on) {
  JoinGroupPostPhysics(this, m_group.Get(), on, m_inPostPhysics);
}

int PMissileLauncher::OnEvent(int groupId, int eventId, PDNode* sender,
                              PEventParameter* parameter) {
  // Only the launcher's own vehicle counts. m_vehicle is filled solely with a PPxVehicle, which
  // makes the cast below valid.
  if (groupId == eStateMachineEvent::kGroupId && eventId == eStateMachineEvent::eStateChanged &&
      sender != nullptr && sender == m_vehicle.Get()) {
    SetActive(static_cast<PPxVehicle*>(sender)->GetStateIndex() == PPxVehicle::kNormal);
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

void PMissileLauncher::OnActivate() {
  PStateMachine::OnActivate();
  // Each activation starts with a full reload, so a vehicle returning to normal does not fire at
  // once.
  m_reloadTimer = m_reloadTime;
  JoinPostPhysics(true);
}

void PMissileLauncher::OnDeactivate() {
  PStateMachine::OnDeactivate();
  JoinPostPhysics(false);
}

// Counts the reload down, then fires once the UFO is in range. The timer stays at or below zero
// while the target is missing or too far or a shot fails, so a loaded launcher tries again on each
// step.
void PMissileLauncher::FrameMovePhysics(float dt) {
  if (m_reloadTimer > 0.0f) {
    m_reloadTimer -= dt;
    if (m_reloadTimer > 0.0f) {
      return;
    }
  }
  PUFOCharacter* ufo = GetUFOCharacter();
  POCharRef* target = ufo != nullptr ? ufo->GetCharRef() : nullptr;
  auto* entity = As<PEntity>(m_entity.Get());
  PObject* own = entity != nullptr ? entity->GetCharRefNode() : nullptr;
  // The distance is measured from the entity's char ref, or from the character's own when there is
  // no entity or it has none.
  if (own == nullptr && As<PCharacter>(m_group.Get()) != nullptr) {
    own = As<PCharacter>(m_group.Get())->GetCharRef();
  }
  if (target == nullptr || own == nullptr) {
    return;
  }
  const float distance =
      Vec3Length(Minus(own->GetWorldPositionValue(), target->GetWorldPositionValue()));
  if (distance >= m_maxRange) {
    return;
  }
  if (Fire()) {
    m_reloadTimer = m_reloadTime;
  }
}

// Takes a missile from the effect server at the next locator, aims it and starts it. False means
// no shot was made, and the caller then leaves the reload timer alone.
bool PMissileLauncher::Fire() {
  if (m_server.Get() == nullptr) {
    // A launcher that comes up before the effect layer finds the server at its first shot.
    m_server = FindServer();
  }
  auto* server = As<PSpecialFXCharServer>(m_server.Get());
  PUFOCharacter* ufo = GetUFOCharacter();
  POCharRef* target = ufo != nullptr ? ufo->GetCharRef() : nullptr;
  if (server == nullptr || target == nullptr || m_locators.empty()) {
    return false;
  }
  // Locators take turns: with three of them, index 2 is followed by 0. The index is stored only
  // after a missile is found, so a failed shot retries the same locator.
  const int next = (m_locatorIndex + 1) % int(m_locators.size());
  PDNode* locator = m_locators[std::size_t(next)].Get();
  POCharRef* instance = locator != nullptr ? server->PlayEffectOnNode(locator) : nullptr;
  PCharacter* character = instance != nullptr ? instance->GetCharacter() : nullptr;
  PMissile* missile = nullptr;
  for (int i = 0; character != nullptr && missile == nullptr && i < character->GetNumChildren();
       ++i) {
    missile = As<PMissile>(character->GetChild(i));
  }
  // The missile behaviour may hang on the instance's entity instead of among the character's
  // children.
  if (missile == nullptr && instance != nullptr) {
    if (auto* entity = As<PEntity>(instance->GetEntity())) {
      missile = FirstBehaviourOf<PMissile>(entity, character);
    }
  }
  if (missile == nullptr) {
    return false;
  }
  m_locatorIndex = next;
  // The target must be set before activation, because a missile without one switches itself off in
  // OnActivate.
  missile->SetTarget(target);
  missile->SetActive(true);
  auto* vehicle = As<PPxVehicle>(m_vehicle.Get());
  PPxActor* body = vehicle != nullptr ? vehicle->GetBody() : nullptr;
  if (PxRigidDynamic* dynamic = body != nullptr ? body->GetDynamicActor() : nullptr) {
    const PxVec3 v = dynamic->getLinearVelocity();
    // The missile starts with the speed of the vehicle's body; its first physics step builds on
    // that speed and turns it along the nose.
    missile->SetLinearVelocity(PVec3{v.x, v.y, v.z});
  }
  ++m_fired;
  return true;
}

// ---- Missile ----

PNODE_DESCRIPTION(PMissile) {
  using T = PMissile;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_thrustVel, &T::m_thrustVel>("ThrustVel").Listed(0),
      Attr::Float<&T::m_thrustAcc, &T::m_thrustAcc>("ThrustAcc").Listed(1),
      Attr::Float<&T::m_turnMinVel, &T::m_turnMinVel>("TurnMinVel").Listed(2),
      Attr::Float<&T::m_turnMaxVel, &T::m_turnMaxVel>("TurnMaxVel").Listed(3),
      Attr::Float<&T::m_minDistBeforeTurn, &T::m_minDistBeforeTurn>("MinDistBeforeTurn").Listed(4),
      Attr::Float<&T::m_lifetime, &T::m_lifetime>("Lifetime").Listed(5),
      Attr::Float<&T::m_timeBeforeTurn, &T::m_timeBeforeTurn>("TimeBeforeTurn").Listed(6),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Missile",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMissile);

PMissile::PMissile() {
  AddState("PMissile::INACTIVE");
  AddState("PMissile::FLYING");
  AddState("PMissile::EXPLODING");
  // A flight normally runs from INACTIVE through FLYING and EXPLODING back to INACTIVE, but it may
  // also be cut short from FLYING. SetActive drives the two ends of this cycle through the
  // activated and deactivated states.
  AddTransitions(INACTIVE, {FLYING});
  AddTransitions(FLYING, {EXPLODING, INACTIVE});
  AddTransitions(EXPLODING, {INACTIVE});
  SetActivatedStateIndex(FLYING);
  SetDeactivatedStateIndex(INACTIVE);
  SetFrameMoveMode(kFrameMoveFirst2);
}

PMissile::~PMissile() = default;

PNode* PMissile::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

PPxActor* PMissile::GetMainActor() const { return As<PPxActor>(m_mainActor.Get()); }
POCharRef* PMissile::GetCharRef() const { return As<POCharRef>(m_charRef.Get()); }
PObject* PMissile::GetTarget() const { return As<PObject>(m_target.Get()); }
void PMissile::SetTarget(PObject* target) { m_target = target; }

void PMissile::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  PCharacter* character = gameworld::CharacterOfBehaviour(this, group);
  m_group = character;
  m_mainActor = MainActorOf(character);
  m_trigger = character != nullptr ? character->GetObjectByName(kTriggerName) : nullptr;
  m_explosion = FirstBehaviourOf<PPxExplosion>(this, character);
  m_switch = character != nullptr ? character->GetObjectByName(kSwitchName) : nullptr;
  PAudioMaster* audio = GetAudioMaster();
  // The sound is fetched only when the audio master knows the voice, so m_launchSound may be null
  // and is tested before playing.
  m_launchSound = audio != nullptr && audio->GetVoiceInfo(kLaunchSound) != nullptr
                      ? audio->GetSoundFX(kLaunchSound, 0)
                      : nullptr;
  POCharRef* charRef = character != nullptr ? character->GetCharRef() : nullptr;
  m_charRef = charRef;
  if (charRef != nullptr) {
    // The missile stays unseen until FLYING shows it.
    charRef->SetInitialVisibility(0);
  }
}

void PMissile::FinalCleanup() {
  ListenToTrigger(false);
  JoinPostPhysics(false);
  PStateMachine::FinalCleanup();
}

void PMissile::ListenToTrigger(bool on) {
  PDNode* trigger = m_trigger.Get();
  // m_listening records the present state, so repeated calls neither register twice nor remove a
  // listener that is not there. Several paths out of a flight may therefore all call this.
  if (trigger == nullptr || on == m_listening) {
    return;
  }
  if (on) {
    trigger->RegisterEventIdListener(ePhysicsEvent::ePhysicsTriggerEntered, this);
  } else {
    trigger->DeregisterEventIdListener(ePhysicsEvent::ePhysicsTriggerEntered, this);
  }
  m_listening = on;
}

void PMissile::JoinPostPhysics(bool on) {
  JoinGroupPostPhysics(this, m_group.Get(), on, m_inPostPhysics);
}

void PMissile::OnActivate() {
  // Returns before the base class is told of the activation, so a missile without a target does
  // not begin its flight.
  if (GetTarget() == nullptr) {
    // Nothing to fly at.
    SetActive(false);
    return;
  }
  ListenToTrigger(true);
  // The largest float makes the first measured distance count as coming closer, so a distance left
  // from an earlier flight cannot trigger the fly-past rule in FrameMovePhysics.
  m_lastDistance = 3.402823466e+38f;
  PStateMachine::OnActivate();
}

void PMissile::OnDeactivate() {
  PStateMachine::OnDeactivate();
  if (PCharacter* character = As<PCharacter>(m_group.Get())) {
    if (PBehaviour* player = character->GetAniPlayer()) {
      player->SetActive(false);
    }
  }
  if (POCharRef* charRef = GetCharRef()) {
    charRef->SetVisible(0);
  }
  // The target is forgotten after each flight, so a missile that is used again needs a new
  // SetTarget before activation.
  m_target = nullptr;
}

void PMissile::OnStateChanged() {
  PStateMachine::OnStateChanged();
  POCharRef* charRef = GetCharRef();
  auto* stateSwitch = As<PObjSwitch>(m_switch.Get());
  switch (GetStateIndex()) {
    case FLYING:
      if (charRef != nullptr) {
        charRef->SetVisible(1);
      }
      JoinPostPhysics(true);
      if (stateSwitch != nullptr) {
        stateSwitch->SetWhichByName("flying");
      }
      if (m_launchSound != nullptr) {
        m_launchSound->SetPlay(1);
      }
      break;
    case EXPLODING:
      // Steering and the trigger end here, while the missile itself stays active until FrameMove
      // sees the explosion finish.
      ListenToTrigger(false);
      JoinPostPhysics(false);
      if (stateSwitch != nullptr) {
        stateSwitch->SetWhichByName("exploding");
      }
      break;
    case INACTIVE:
      // A flight cut short did not pass through EXPLODING, so the trigger and the post-physics
      // entry are released here instead.
      if (GetPreviousStateIndex() == FLYING) {
        ListenToTrigger(false);
        JoinPostPhysics(false);
      }
      if (charRef != nullptr) {
        charRef->SetVisible(0);
      }
      break;
    default:
      break;
  }
}

int PMissile::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (!GetActive()) {
    return 0;
  }
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::ePhysicsTriggerEntered) {
    // Several bodies may enter the trigger in one step; only the first one sets off the explosion,
    // and the others are just answered as handled.
    if (GetStateIndex() == FLYING) {
      Explode();
    }
    return 1;
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

void PMissile::Explode() {
  if (auto* explosion = As<PPxExplosion>(m_explosion.Get())) {
    // Going to 0 first gives the explosion a change from 0 to 1 even if its trigger was still set
    // from an earlier flight.
    explosion->SetTrigger(0);
    explosion->SetTrigger(1);
  }
  SetStateIndex(EXPLODING);
}

void PMissile::SetLinearVelocity(const PVec3& velocity) {
  SetBodyVelocity(GetMainActor(), velocity);
}

// Waits in EXPLODING until the explosion has returned to its inactive state, then switches the
// missile off. Without an explosion this happens at the first check.
void PMissile::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  if (GetStateIndex() != EXPLODING) {
    return;
  }
  auto* explosion = As<PPxExplosion>(m_explosion.Get());
  if (explosion == nullptr || explosion->GetStateIndex() == PPxExplosion::kInactive) {
    SetActive(false);
  }
}

// A faster missile turns faster, and close to its heading it eases off to avoid swinging past.
// With a thrust speed of 20 and turn limits of 1 and 3, a speed of 10 gives 2; at half of
// kSlowTurnAngle that is multiplied by 0.875, giving 1.75.
float PMissile::TurnRate(float speed, float angle) const {
  float rate = Remap(speed, 0.0f, m_thrustVel, m_turnMinVel, m_turnMaxVel);
  if (angle < kSlowTurnAngle) {
    rate *= Remap(angle, 0.0f, kSlowTurnAngle, 0.75f, 1.0f);
  }
  return rate;
}

// Steers by rotating the body only: the velocity is laid along the nose on each step, so turning
// the nose turns the flight. Runs in FLYING and needs a dynamic body.
void PMissile::FrameMovePhysics(float dt) {
  PPxActor* actor = GetMainActor();
  PxRigidDynamic* body = actor != nullptr ? actor->GetDynamicActor() : nullptr;
  if (GetStateIndex() != FLYING || body == nullptr) {
    return;
  }
  const float t = GetStateTime();
  // A lifetime of zero or less means no time limit.
  if (m_lifetime > 0.0f && t >= m_lifetime) {
    Explode();
    return;
  }
  const PxTransform pose = body->getGlobalPose();
  // The model's nose points along its local negative Z axis.
  const PxVec3 noseX = pose.q.rotate(PxVec3(0.0f, 0.0f, -1.0f));
  PVec3 nose;
  Vec3Normalize(nose, PVec3{noseX.x, noseX.y, noseX.z});
  const PxVec3 v = body->getLinearVelocity();
  // Only the size of the old velocity is kept, so sideways drift disappears. At speed 10 with an
  // acceleration of 20 and a dt of 0.1 it becomes 12, and a higher speed taken from the vehicle is
  // cut to m_thrustVel at once.
  const float speed = std::min(v.magnitude() + m_thrustAcc * dt, m_thrustVel);
  body->setLinearVelocity(PxVec3(nose.x * speed, nose.y * speed, nose.z * speed), true);
  // The missile is already thrusting at this point but flies straight for this time before it
  // homes in.
  if (t < m_timeBeforeTurn) {
    return;
  }
  PObject* target = GetTarget();
  if (target == nullptr) {
    return;
  }
  const PVec3 d = Minus(target->GetWorldPositionValue(), PVec3{pose.p.x, pose.p.y, pose.p.z});
  const float distance = Vec3Length(d);
  PVec3 desired;
  Vec3Normalize(desired, d);
  // When the target is near but no longer getting closer, the missile has flown past it. It then
  // levels out along its present heading instead of circling the target.
  if (distance >= m_lastDistance && distance < m_minDistBeforeTurn) {
    desired = PVec3{nose.x, 0.0f, nose.z};
  }
  // Rounding can push the dot product slightly past 1, where acos would give NaN, hence the clamp.
  const float angle = std::acos(std::clamp(Vec3Dot(desired, nose), -1.0f, 1.0f));
  if (std::fabs(angle) > kSmallestAngle) {
    PVec3 cross;
    Vec3Cross(cross, desired, nose);
    PVec3 axis;
    Vec3Normalize(axis, cross);
    const float rate = TurnRate(speed, angle);
    // The cross product runs from the wanted direction to the nose, so the axis is negated to turn
    // the nose toward the target. A nose along negative Z and a target along positive X give an
    // axis of positive Y and a turn about negative Y.
    body->setAngularVelocity(PxVec3(-axis.x * rate, -axis.y * rate, -axis.z * rate), true);
  } else {
    // Almost on course, the cross product is too short to give a reliable axis, so the rotation is
    // stopped, which also ends the turn of the previous step.
    body->setAngularVelocity(PxVec3(0.0f, 0.0f, 0.0f), true);
  }
  m_lastDistance = distance;
}

// ---- Asteroid hail ----

PNODE_DESCRIPTION(PAsteroidHail) {
  using T = PAsteroidHail;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_spawnHeight, &T::m_spawnHeight>("SpawnHeight").Listed(0),
      Attr::Float<&T::m_spawnOffset, &T::m_spawnOffset>("SpawnOffset").Listed(1),
      Attr::Float<&T::m_targetSizeX, &T::m_targetSizeX>("TargetSizeX").Listed(2),
      Attr::Float<&T::m_targetSizeZ, &T::m_targetSizeZ>("TargetSizeZ").Listed(3),
      Attr::Float<&T::m_spawningDuration, &T::m_spawningDuration>("SpawningDuration").Listed(4),
      Attr::Float<&T::m_asteroidQuantity, &T::m_asteroidQuantity>("AsteroidQuantity").Listed(5),
      Attr::Float<&T::m_initialForceMag, &T::m_initialForceMag>("InitialForceMag").Listed(6),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AsteroidHail",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PAsteroidHail);

PAsteroidHail::PAsteroidHail() {
  AddState("PAsteroidHail::INACTIVE");
  AddState("PAsteroidHail::ACTIVE");
  SetActivatedStateIndex(ACTIVE);
  SetDeactivatedStateIndex(INACTIVE);
  MatrixIdentity(m_spawnMatrix);
}

PNode* PAsteroidHail::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

void PAsteroidHail::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  m_group = gameworld::CharacterOfBehaviour(this, group);
  // Without a character the parent group serves instead, so that there is still a list to join for
  // FrameMovePhysics.
  if (m_group.Get() == nullptr) {
    m_group = GetParentGroup();
  }
  PLevel* level = GetCurrentLevel();
  PGroup* layer = level != nullptr ? level->GetLayerByName(kServerLayer) : nullptr;
  auto* server =
      layer != nullptr ? As<PSpecialFXCharServer>(layer->FindNodeByPath(kServerName)) : nullptr;
  if (server != nullptr) {
    server->SetDontUsePlayingFX(1);
  }
  m_server = server;
  PPlaceItemsGameplay* gameplay = PPlaceItemsGameplay::GetGlobal();
  POstrelCursor* cursor = gameplay != nullptr ? gameplay->GetCursor() : nullptr;
  PCharacter* character =
      cursor != nullptr ? gameworld::CharacterOfBehaviour(cursor, nullptr) : nullptr;
  // The ring belongs to the placement cursor's character, so the hail falls where the cursor's
  // ring is. SetImpactRing can replace it.
  m_ring = character != nullptr ? character->GetObjectByName(kRingName) : nullptr;
  SetActive(false);
}

void PAsteroidHail::FinalCleanup() {
  JoinPostPhysics(false);
  PStateMachine::FinalCleanup();
}

void PAsteroidHail::JoinPostPhysics(bool on) {
  JoinGroupPostPhysics(this, m_group.Get(), on, m_inPostPhysics);
}

void PAsteroidHail::OnStateChanged() {
  PStateMachine::OnStateChanged();
  if (GetStateIndex() == ACTIVE) {
    m_spawnTimer = 0.0f;
    m_spawned = 0.0f;
    // Aims once per hail, before the first physics step. Moving the camera or the ring afterwards
    // does not shift a hail that has begun.
    Aim();
    JoinPostPhysics(true);
    ItemCampaign().IncrementStat(kStatName);
  } else if (GetStateIndex() == INACTIVE && GetPreviousStateIndex() == ACTIVE) {
    JoinPostPhysics(false);
  }
}

// Works out where the asteroids appear and how they are pushed, so that they come down on the ring
// from the camera's side.
void PAsteroidHail::Aim() {
  PVec3 direction{1.0f, 0.0f, 0.0f};
  if (POstrelCamera* camera = GetOstrelCamera()) {
    const PVec3 from = camera->GetEyePosition();
    const PVec3 to = camera->GetTargetPosition();
    // Only the horizontal part of the view is used, so the camera's tilt does not change the angle
    // of the fall. Without a camera the hail travels along positive X.
    Vec3Normalize(direction, PVec3{to.x - from.x, 0.0f, to.z - from.z});
  }
  // The path of an asteroid from its start to the ring. With an offset of 10, a height of 50 and a
  // view along positive X it is (10, -50, 0).
  const PVec3 v{m_spawnOffset * direction.x, -m_spawnHeight, m_spawnOffset * direction.z};
  auto* ring = As<PObject>(m_ring.Get());
  PShape* shape = ring != nullptr ? ring->GetShape() : nullptr;
  // The shape's own box is preferred, then the ring's. With neither, the box shrinks to a point
  // and the asteroids start at the same spot.
  const PBoundingBox* box = shape != nullptr  ? shape->GetLocalBoundingBox()
                            : ring != nullptr ? ring->GetLocalBoundingBox()
                                              : nullptr;
  if (box != nullptr) {
    m_boxMin = box->GetMin();
    m_boxMax = box->GetMax();
  } else {
    m_boxMin = m_boxMax = PVec3{0.0f, 0.0f, 0.0f};
  }
  if (ring != nullptr) {
    m_spawnMatrix = ring->GetWorldMatrix();
  } else {
    MatrixIdentity(m_spawnMatrix);
  }
  // Stepping back along the path lifts the ring's frame to the start: in the example above it
  // moves by (-10, +50, 0). The push below follows the same path, so the two belong together.
  m_spawnMatrix.GetPos() = Minus(m_spawnMatrix.GetPos(), v);
  PVec3 unit;
  Vec3Normalize(unit, v);
  m_push = Times(unit, m_initialForceMag);
}

POCharRef* PAsteroidHail::PlayAsteroidInstance() {
  auto* server = As<PSpecialFXCharServer>(m_server.Get());
  return server != nullptr
             ? server->PlayEffectVecQuat(PVec3{0.0f, 0.0f, 0.0f}, PQuat{0.0f, 0.0f, 0.0f, 1.0f})
             : nullptr;
}

void PAsteroidHail::SetImpactRing(PObject* ring) { m_ring = ring; }

// Places one asteroid at a random point of the lifted box and pushes it toward the ring. False
// means that the server gave no instance; an instance without a body still counts as spawned.
bool PAsteroidHail::SpawnAsteroid() {
  PBoundingBox box;
  box.Set(m_boxMin, m_boxMax);
  const PVec3 local = box.RandomPointOnBottom();
  const float* m = m_spawnMatrix.m;
  // Brings the point from the ring's space into the world by hand; elements 12 to 14 of the matrix
  // hold the translation.
  const PVec3 point{local.x * m[0] + local.y * m[4] + local.z * m[8] + m[12],
                    local.x * m[1] + local.y * m[5] + local.z * m[9] + m[13],
                    local.x * m[2] + local.y * m[6] + local.z * m[10] + m[14]};
  POCharRef* charRef = PlayAsteroidInstance();
  if (charRef == nullptr) {
    return false;
  }
  charRef->SetVisible(1);
  PCharacter* character = charRef->GetCharacter();
  if (character != nullptr) {
    // The reset comes before the placing, so the position set below is the one that lasts.
    character->ResetPhysics();
  }
  charRef->SetPosition(point);
  PPxActor* actor = MainActorOf(character);
  if (actor == nullptr) {
    return true;
  }
  // Climbs from the body to the nearest debris switch above it and resets that one as well.
  for (PDNode* node = actor->GetParent(); node != nullptr; node = node->GetParent()) {
    if (auto* debris = As<PDebrisSwitch>(node)) {
      debris->ResetPhysics();
      break;
    }
  }
  // The body is moved along with the char ref, and its pose is pushed to the physics before the
  // force is applied, so the flight starts from the new point.
  actor->SetWorldPosition(point);
  actor->PushPoseToPhysics();
  actor->AddForce(m_push, 3);
  // Without gravity the path is not bent downward, so the push alone carries the asteroid along
  // the line worked out in Aim.
  actor->SetGravityEnabled(0);
  return true;
}

void PAsteroidHail::FrameMovePhysics(float dt) {
  if (GetStateIndex() != ACTIVE) {
    return;
  }
  // Tested before spawning, so the hail ends on the step after its last asteroid. The count is a
  // float: a quantity of 2.5 yields three asteroids, and 0 ends the hail at once.
  if (m_spawned >= m_asteroidQuantity) {
    SetStateIndex(INACTIVE);
    return;
  }
  m_spawnTimer -= dt;
  // The timer starts at 0, so the first asteroid falls on the first step. If spawning fails, the
  // timer stays expired and the next step tries again.
  if (m_spawnTimer <= 0.0f && SpawnAsteroid()) {
    m_spawned += 1.0f;
    // Spreads the hail evenly: 20 asteroids over 5 seconds come 0.25 seconds apart. At most one is
    // made per step, so long steps stretch the hail.
    m_spawnTimer = m_asteroidQuantity > 0.0f ? m_spawningDuration / m_asteroidQuantity : 0.0f;
  }
}

void PAsteroidHail::ResetPhysics() {
  PStateMachine::ResetPhysics();
  if (auto* server = As<PSpecialFXCharServer>(m_server.Get())) {
    // Stops the asteroids already sent out, not just the spawning of new ones.
    server->StopEffects();
  }
  SetActive(false);
}

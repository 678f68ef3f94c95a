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

PNode* PDebrisBall::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

void PDebrisBall::SetProgress(float progress) {
  m_progress = progress;
  ApplyProgress(false);
}

void PDebrisBall::ApplyProgress(bool instant) {
  m_progress = std::min(m_progress, m_maxProgress);
  constexpr float kSphere = 4.0f / 3.0f * 3.14159265f;
  const float from = kSphere * m_radiusStart * m_radiusStart * m_radiusStart;
  const float to = kSphere * m_radiusEnd * m_radiusEnd * m_radiusEnd;
  float t = m_maxProgress != 0.0f ? m_progress / m_maxProgress : 1.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  m_targetRadius = std::cbrt((from + (to - from) * t) / kSphere);
  m_radiusDirty = true;
  m_instant = instant;
}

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
    shockwave->SetKinematic(1);
  }
  PPxActor* main = character != nullptr ? FindMainActor(character->GetRootObject()) : nullptr;
  m_mainActor = main;
  if (main != nullptr) {
    main->RegisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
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
  m_initialised = true;
}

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
    if (other != nullptr && As<PPxActor>(record->GetNodeB()) != nullptr &&
        GetParentPGroup(other) != As<PGroup>(m_group.Get())) {
      KickActor(*other);
    }
  }
  return PDNode::OnEvent(groupId, eventId, sender, parameter);
}

void PEarthquakeBomb::SetSphere(float radius) {
  m_currentRadius = radius;
  if (PPxActor* shockwave = GetShockwave()) {
    shockwave->SetSphereRadius(radius);
    shockwave->QueueDeferred();
    shockwave->SetWorldPosition(m_impact);
    shockwave->PushPoseToPhysics();
  }
}

void PEarthquakeBomb::Detonate(const PVec3& contactPoint) {
  m_impact = PVec3{contactPoint.x, 0.0f, contactPoint.z};
  PPxActor* shockwave = GetShockwave();
  if (shockwave != nullptr) {
    shockwave->SetFollowParent(0);
    shockwave->RegisterEventIdListener(ePhysicsEvent::ePhysicsTriggerEntered, this);
  }
  SetSphere(kSmallestRadius);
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
    SetSphere(std::clamp(player->GetTime() * m_shockwaveRadius, kSmallestRadius,
                         std::max(m_shockwaveRadius, kSmallestRadius)));
    return;
  }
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

float PEarthquakeBomb::GetStrength(bool vehicleBody) const {
  const float strength = RemapClamped(m_currentRadius, kSmallestRadius, m_shockwaveRadius,
                                      m_earthquakeForceMax, m_earthquakeForceMin);
  return vehicleBody ? strength * 0.2f : strength;
}

void PEarthquakeBomb::KickActor(PPxActor& actor) {
  const PBoundingBox* bounds = actor.GetWorldBoundingBox();
  if (bounds == nullptr || std::fabs(bounds->GetMin().y - m_impact.y) >= 1.0f) {
    return;
  }
  const PVec3 at = actor.GetWorldPositionValue();
  PVec3 outward{at.x - m_impact.x, 0.0f, at.z - m_impact.z};
  const float flat = std::sqrt(outward.x * outward.x + outward.z * outward.z);
  if (flat > 0.0f) {
    outward = PVec3{outward.x / flat * 0.2f, 0.0f, outward.z / flat * 0.2f};
  }
  PVec3 direction{outward.x, 1.0f, outward.z};
  const float length = std::sqrt(direction.x * direction.x + 1.0f + direction.z * direction.z);
  direction = PVec3{direction.x / length, direction.y / length, direction.z / length};
  const float strength = GetStrength(actor.GetVehicle() != nullptr);
  if (actor.GetStatic() == 0 && actor.GetKinematic() == 0) {
    actor.AddForce(PVec3{direction.x * strength, direction.y * strength, direction.z * strength},
                   2);
  }
  PPxParams contact;
  contact.SetNodes(GetShockwave(), &actor);
  contact.SetForce(m_touchForceScale * strength);
  actor.OnEvent(ePhysicsEvent::kGroupId, ePhysicsEvent::ePhysicsContactStarted, this, &contact);
}

void PEarthquakeBomb::ResetPhysics() {
  if (m_exploding) {
    EndShockwave();
  }
  m_spent = false;
  PBehaviour::ResetPhysics();
}

PNODE_DESCRIPTION(PMissileLauncher) {
  using T = PMissileLauncher;
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&T::m_launchLocators, &T::m_launchLocators>("LaunchLocators").Listed(0),
      Attr::Float<&T::m_reloadTime, &T::m_reloadTime>("ReloadTime").Listed(1),
      Attr::Float<&T::m_maxRange, &T::m_maxRange>("MaxRange").Listed(2),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "MissileLauncher",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMissileLauncher);

PNode* PMissileLauncher::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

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

PNode* PMissile::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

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

PNode* PAsteroidHail::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

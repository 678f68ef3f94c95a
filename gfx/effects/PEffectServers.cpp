/*
 * Plays pooled special effects at poses or on nodes. A trigger or a direct call asks the server,
 * which picks an instance of its pool, deactivates it, has it store its node or pose and activates
 * it again. Activation borrows a char ref from the server, FrameMove watches for the end, and
 * deactivation hands the char ref back. An instance keeps a handle to the trigger it serves, and
 * the server searches the pool by that handle to stop or query it. Two small adapters at the end
 * offer this to the physics and the crash animations.
 */
#include "gfx/effects/PEffectServers.h"

#include <cstring>

#include "anim/PAniClip.h"
#include "anim/control/PAniController.h"
#include "anim/play/IFullInstanceEffects.h"
#include "anim/play/PAniPlayer.h"
#include "anim/play/PFullInstanceAni.h"
#include "core/PMatrix.h"
#include "core/PRandom.h"
#include "engine/PNodeDescription.h"
#include "engine/PObjEnumerator.h"
#include "gfx/particles/PParticleEmitter.h"
#include "physics/level/IPxHitEffects.h"
#include "physics/level/PLevelPhysics.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/IPxNodes.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// The index of the first clip of the player's controller named so, or -1.
int ClipIndexByName(PAniPlayer* player, const char* name) {
  PAniController* controller = player->GetAniControl();
  if (controller == nullptr) {
    return -1;
  }
  PBaseArray<PAniClip>& clips = controller->GetAniClips();
  for (int i = 0; i < clips.GetCount(); ++i) {
    // Empty slots and unnamed clips are passed over but still counted, so the result is a true
    // position in the controller's clip array and can go straight to SetClip.
    if (clips[i] != nullptr && clips[i]->GetName() != nullptr &&
        std::strcmp(clips[i]->GetName(), name) == 0) {
      return i;
    }
  }
  return -1;
}

// The type test comes before the cast, so a dead handle or a node of another type both become null
// and callers need a single check.
PObject* AsObject(PNode* node) {
  return node != nullptr && node->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(node)
                                                              : nullptr;
}

PGroup* AsGroupNode(PDNode* node) {
  return node != nullptr && node->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(node) : nullptr;
}

using B = PSpecialFXBehaviour;
using T = PSpecialFXTrigger;
using S = PSpecialFXCharServer;

// These adapters take the pose by value for the script binding and forward it to the methods,
// which take const references.
POCharRef* ScriptPlayEffectVecQuat(S& s, PVec3 position, PQuat rotation) {
  return s.PlayEffectVecQuat(position, rotation);
}
POCharRef* ScriptPlayEffectVecRandomRotation(S& s, PVec3 position) {
  return s.PlayEffectVecRandomRotation(position);
}
PDNode* ScriptPlayEffectAndActivateBehaviour(S& s, PVec3 position, PQuat rotation,
                                             const char* name) {
  return s.PlayEffectAndActivateBehaviour(position, rotation, name);
}

}  // namespace

PNODE_DESCRIPTION(PSpecialFXBehaviour) {
  static constexpr PClassRow kRows[] = {
      Attr::Int<&B::GetAnimType, &B::SetAnimType>("AnimType").Listed(1),
      Script::Method<&B::GetAnimType>("GetAnimType"),
      Script::Action<&B::SetAnimType>("SetAnimType"),
  };
  static constexpr PClassDescription kDescription{.typeName = "SpecialFXBehaviour", .rows = kRows};
};
PNODE_DEFINE(PSpecialFXBehaviour);

// The strings are the names under which data and scripts reach each member, so they are part of
// the interface even where the C++ name differs, as with UseInactiveClipWhenNotPlaying and
// m_useInactiveClip.
PNODE_DESCRIPTION(PSpecialFXTrigger) {
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&T::GetTrigger, &T::SetTrigger>("Trigger").Listed(1),
      Attr::String<&T::GetSpecialFXCharServerName, &T::SetSpecialFXCharServerName>(
          "SpecialFXCharServerName")
          .Listed(2),
      Attr::String<&T::GetTransformObjectName, &T::SetTransformObjectName>("TransformObjectName")
          .Listed(3),
      Attr::Float<&T::GetTriggerByCameraRange, &T::SetTriggerByCameraRange>("TriggerByCameraRange")
          .Listed(4),
      Attr::Bool<&T::GetTransformAlways, &T::SetTransformAlways>("TransformAlways").Listed(5),
      Attr::Bool<&T::GetUseInactiveClipWhenNotPlaying, &T::SetUseInactiveClipWhenNotPlaying>(
          "UseInactiveClipWhenNotPlaying")
          .Listed(6),
      Script::Action<&T::SetTrigger>("SetTrigger"),
      Script::Method<&T::GetTrigger>("GetTrigger"),
      Script::Method<&T::GetSpecialFXCharServerName>("GetSpecialFXCharServerName"),
      Script::Action<&T::SetSpecialFXCharServerName>("SetSpecialFXCharServerName"),
      Script::Method<&T::GetTransformObjectName>("GetTransformObjectName"),
      Script::Action<&T::SetTransformObjectName>("SetTransformObjectName"),
      Script::Action<&T::SetTriggerByCameraRange>("SetTriggerByCameraRange"),
      Script::Method<&T::GetTriggerByCameraRange>("GetTriggerByCameraRange"),
      Script::Action<&T::SetTransformAlways>("SetTransformAlways"),
      Script::Method<&T::GetTransformAlways>("GetTransformAlways"),
      Script::Method<&T::Trigger>("Trigger"),
      Script::Action<&T::SetPlay>("SetPlay"),
  };
  static constexpr PClassDescription kDescription{.typeName = "SpecialFXTrigger", .rows = kRows};
};
PNODE_DEFINE(PSpecialFXTrigger);

PNODE_DESCRIPTION(PSpecialFXCharServer) {
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&S::GetDontUsePlayingFX, &S::SetDontUsePlayingFX>("DontUsePlayingFX").Listed(6),
      Script::Method<&S::GetDontUsePlayingFX>("GetDontUsePlayingFX"),
      Script::Action<&S::SetDontUsePlayingFX>("SetDontUsePlayingFX"),
      Script::Action<&S::StopEffects>("StopEffects"),
      Script::Method<&ScriptPlayEffectVecQuat>("PlayEffectVecQuat"),
      Script::Method<&ScriptPlayEffectVecRandomRotation>("PlayEffectVecRandomRotation"),
      Script::Method<&ScriptPlayEffectAndActivateBehaviour, PBehaviour>(
          "PlayEffectAndActivateBehaviour"),
      Script::Method<&S::PlayEffect>("PlayEffect"),
  };
  static constexpr PClassDescription kDescription{.typeName = "SpecialFXCharServer", .rows = kRows};
};
PNODE_DEFINE(PSpecialFXCharServer);

PSpecialFXBehaviour* CreatePSpecialFXBehaviour(const char* name) {
  return PSpecialFXBehaviour::CreateNamed(name);
}

PSpecialFXCharServer* CreatePSpecialFXCharServer(const char* name) {
  return PSpecialFXCharServer::CreateNamed(name);
}

// ---------------------------------------------------------------------------------------
// The instance

PSpecialFXBehaviour::PSpecialFXBehaviour() { m_emitters.reserve(4); }

PNode* PSpecialFXBehaviour::Clone(PNode* target) {
  return PCloneFromRows<PBehaviour>(*this, target);
}

// The unchecked cast relies on InitOnce, which stores a target in m_server after testing its type
// and null otherwise.
PSpecialFXCharServer* PSpecialFXBehaviour::GetServer() const {
  return static_cast<PSpecialFXCharServer*>(m_server.Get());
}

PSpecialFXTrigger* PSpecialFXBehaviour::GetTrigger() const {
  return static_cast<PSpecialFXTrigger*>(m_trigger.Get());
}

void PSpecialFXBehaviour::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  PNode* target = GetTarget();
  m_server = target != nullptr && target->IsOfType(PSpecialFXCharServer::s_typeId)
                 ? static_cast<PDNode*>(static_cast<PSpecialFXCharServer*>(target))
                 : nullptr;
  SetActive(false);
}

// Everything is stored before SetActive(true), because OnActivate already reads the follow node to
// place the char ref. The caller must have deactivated the instance first: OnDeactivate clears
// these same fields.
void PSpecialFXBehaviour::StartOnNode(PSpecialFXTrigger* trigger, PNode* sourceObject, PNode* node,
                                      int follow) {
  m_trigger = trigger;
  m_sourceObject = sourceObject;
  m_followNode = node;
  m_follow = follow;
  SetActive(true);
}

// Clearing the follow node makes UpdateTransform fall through to the stored pose. With m_follow at
// 0, FrameMove leaves the char ref where activation put it.
void PSpecialFXBehaviour::StartAtPose(const PVec3& position, const PQuat& rotation) {
  m_position = position;
  m_rotation = rotation;
  m_trigger.Reset();
  m_sourceObject.Reset();
  m_followNode.Reset();
  m_follow = 0;
  SetActive(true);
}

void PSpecialFXBehaviour::OnActivate() {
  PBehaviour::OnActivate();
  PSpecialFXCharServer* server = GetServer();
  POCharRef* charRef = server != nullptr ? server->GetCharRef(this) : nullptr;
  // Stored before the character is checked, so that when there is none, the deactivation below
  // still finds the char ref and gives it back to the server.
  m_charRef = charRef;
  m_stopping = 0;
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  if (character == nullptr) {
    SetActive(false);
    return;
  }
  // The emitters are gathered anew on each activation, since the server may hand out a different
  // char ref each time. FrameMove later polls this list to learn when the particles are gone.
  m_emitters.clear();
  if (PObject* root = character->GetRootObject()) {
    PObjEnumeratorOf<PObject> walk;
    walk.StartOfType(root, PParticleEmitter::s_typeId);
    while (PShape* shape = walk.NextShape()) {
      m_emitters.emplace_back(static_cast<PParticleEmitter*>(shape));
    }
  }
  // Placement comes first, because StartAnimation makes the char ref visible and teleports the
  // main actor to its node; in the other order both would happen at the previous pose.
  UpdateTransform();
  StartAnimation();
  // StartAnimation may have deactivated the instance, which leaves the age at -1. The clock starts
  // at 0 when the effect really runs.
  if (GetActive()) {
    m_age = 0.0f;
  }
}

void PSpecialFXBehaviour::UpdateTransform() {
  POCharRef* charRef = m_charRef.Get();
  if (charRef == nullptr) {
    return;
  }
  if (PObject* node = AsObject(m_followNode.Get())) {
    PMatrix world = node->GetWorldMatrix();
    // Normalises the three axis rows, which start at elements 0, 4 and 8, because a quaternion
    // can't carry scale. A row of (2, 0, 0) becomes (1, 0, 0); the position isn't touched, so the
    // effect still sits exactly on the node.
    for (int row = 0; row < 3; ++row) {
      PVec3 axis{world.m[row * 4], world.m[row * 4 + 1], world.m[row * 4 + 2]};
      PVec3 unit;
      Vec3Normalize(unit, axis);
      world.m[row * 4] = unit.x;
      world.m[row * 4 + 1] = unit.y;
      world.m[row * 4 + 2] = unit.z;
    }
    PQuat rotation;
    QuatFromMatrix(rotation, world);
    charRef->SetRotationAndPosition(rotation, world.GetPos());
  } else {
    charRef->SetRotationAndPosition(m_rotation, m_position);
  }
}

void PSpecialFXBehaviour::StartAnimation() {
  POCharRef* charRef = m_charRef.Get();
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  PBehaviour* named = character != nullptr ? character->GetBehaviourByName("aniPlayer") : nullptr;
  PAniPlayer* player = named != nullptr && named->IsOfType(PAniPlayer::s_typeId)
                           ? static_cast<PAniPlayer*>(named)
                           : nullptr;
  // Kept for every AnimType, so SetClipByName also works on an instance whose animation is
  // otherwise left alone.
  m_aniPlayer = player;
  if (m_animType != kAnimNone) {
    // Without a clip the effect can't run. The player handle is dropped before deactivating so
    // that OnDeactivate skips its animation steps, and the return comes before the char ref is
    // shown.
    if (player == nullptr || player->GetClipCount() < 1) {
      m_aniPlayer.Reset();
      SetActive(false);
      return;
    }
    const int clip = ClipIndexByName(player, "active");
    // Falls back to the first clip when none is called "active"; the count check above guarantees
    // that index 0 exists.
    player->SetClip(clip >= 0 ? clip : 0);
    player->Rewind();
    player->SetPlay(true);
    player->SetPlayForward(true);
    // The random time gives instances of the same effect different still poses. It is set after
    // Rewind, which would otherwise undo it.
    if (m_animType == kAnimRandomPause) {
      player->SetTime(RandomFloat(0.0f, 1.0f));
      player->SetPause(true);
    }
  }
  charRef->SetVisible(1);
  if (character == nullptr) {
    return;
  }
  // The pose reset touches the physics scene, so it is skipped while the level physics reports
  // that the scene can't be modified.
  if (PLevelPhysics* physics = GetMainGroupLevelPhysics();
      physics != nullptr && physics->CanModifyScene()) {
    character->ResetPhysicsPose();
  }
  if (IPxObject* main = character->GetMainActor()) {
    main->SetVisible(1);
    main->TeleportToNode();
  }
}

void PSpecialFXBehaviour::FrameMove(float dt) {
  m_age += dt;
  // Following is a per-request choice: for triggers the flag comes from TransformAlways. With 0,
  // the effect stays where it was placed at activation even if its node moves on.
  if (m_follow != 0) {
    UpdateTransform();
  }
  // With kAnimNone none of the end conditions below are tested, so such an instance stays active
  // until it is deactivated from outside or taken over by the server.
  if (m_animType == kAnimNone) {
    return;
  }
  PAniPlayer* player = m_aniPlayer.Get();
  PObject* source = AsObject(m_sourceObject.Get());
  // A looping clip wouldn't stop by itself, so the effect ends at once when the object that caused
  // it is hidden. Without a source object this test doesn't apply.
  if (player != nullptr && player->GetLoop() && source != nullptr && source->GetVisible() == 0) {
    SetActive(false);
    return;
  }
  // While the clip plays and no stop was asked for, the instance lives on. After that it waits for
  // the emitters, so particles already in the air can fade instead of vanishing with the char ref.
  if (player != nullptr && player->GetPlay() && m_stopping == 0) {
    return;
  }
  for (const PNodeHandle<PParticleEmitter>& handle : m_emitters) {
    PParticleEmitter* emitter = handle.Get();
    if (emitter != nullptr && emitter->GetActiveFlag() != 0) {
      return;
    }
  }
  SetActive(false);
}

void PSpecialFXBehaviour::OnDeactivate() {
  PBehaviour::OnDeactivate();
  // Marks the instance as not playing; a running one counts up from 0.
  m_age = -1.0f;
  POCharRef* charRef = m_charRef.Get();
  // Reached without a char ref when InitOnce switches the instance off or when the server had none
  // to give; there is then nothing to hide or return.
  if (charRef == nullptr) {
    return;
  }
  if (PAniPlayer* player = m_aniPlayer.Get()) {
    player->SetPlay(false);
    PDNode* group = GetParentGroup();
    // A group that was already cleaned up gets no further clip changes; the player has merely been
    // told to stop. An instance without a parent group is still wound to its end clip.
    if (group == nullptr || group->GetNodeState() != kCleanedUp) {
      StopAnimation();
    }
  }
  m_aniPlayer.Reset();
  m_emitters.clear();
  // Hidden before it is given back, so that the next borrower receives an invisible char ref and
  // shows it once it is placed. The handle is cleared last, which keeps a second deactivation from
  // returning it twice.
  charRef->SetVisible(0);
  if (PSpecialFXCharServer* server = GetServer()) {
    server->GiveBackCharRef(charRef);
  }
  m_charRef.Reset();
  m_trigger.Reset();
  m_sourceObject.Reset();
  m_followNode.Reset();
  m_follow = 0;
}

void PSpecialFXBehaviour::StopAnimation() {
  PAniPlayer* player = m_aniPlayer.Get();
  if (player == nullptr || m_animType == kAnimNone) {
    return;
  }
  const int inactive = ClipIndexByName(player, "inactive");
  if (inactive >= 0) {
    player->SetClip(inactive);
  }
  player->SetPlay(false);
  player->WindUp();
}

// A soft stop: the instance stays active and keeps its char ref until FrameMove finds the emitters
// idle. Dropping the trigger means FindBehaviourForTrigger no longer finds it, so the trigger can
// start another effect meanwhile. The follow flag must go together with the follow node, or
// FrameMove would move the fading effect to the stored pose.
void PSpecialFXBehaviour::StopForTrigger() {
  StopAnimation();
  m_trigger.Reset();
  m_follow = 0;
  m_sourceObject.Reset();
  m_followNode.Reset();
  m_stopping = 1;
}

void PSpecialFXBehaviour::SetClipByName(const char* name) {
  if (PAniPlayer* player = m_aniPlayer.Get()) {
    player->SetClipByName(name);
  }
}

// ---------------------------------------------------------------------------------------
// The trigger

PNode* PSpecialFXTrigger::Clone(PNode* target) {
  // The copied server handle lets the clone skip the search by name in PostInitOnce, where it
  // registers itself with that server.
  return CloneWithValues(*this, target, [](T& from, T& to) {
    to.m_server = from.m_server.Get();
    to.m_serverName = from.m_serverName;
    to.m_transformName = from.m_transformName;
    to.m_useInactiveClip = from.m_useInactiveClip;
  });
}

PSpecialFXCharServer* PSpecialFXTrigger::GetServer() const {
  return static_cast<PSpecialFXCharServer*>(m_server.Get());
}

void PSpecialFXTrigger::SetServer(PSpecialFXCharServer* server) { m_server = server; }

void PSpecialFXTrigger::PostInitOnce(PDNode* group) {
  PBehaviour::PostInitOnce(group);
  // A server set beforehand or copied by Clone wins over the name. Otherwise the level's shared
  // character servers are searched first, then all its nodes by name; both paths test the type
  // before casting.
  if (GetServer() == nullptr) {
    PSpecialFXCharServer* found = nullptr;
    if (PLevel* level = GetCurrentLevel()) {
      PBaseArray<PNode>& servers = level->GetSharedCharacterServers();
      for (int i = 0; i < servers.GetCount() && found == nullptr; ++i) {
        PNode* node = servers[i];
        if (node != nullptr && node->IsOfType(PSpecialFXCharServer::s_typeId) &&
            node->GetName() != nullptr && m_serverName == node->GetName()) {
          found = static_cast<PSpecialFXCharServer*>(node);
        }
      }
      if (found == nullptr) {
        PDNode* node = level->GetDNodeByName(m_serverName.c_str());
        if (node != nullptr && node->IsOfType(PSpecialFXCharServer::s_typeId)) {
          found = static_cast<PSpecialFXCharServer*>(node);
        }
      }
    }
    // Without a server the trigger is switched off and gathers no objects; UpdatePlay also returns
    // null in that state.
    if (found == nullptr) {
      SetActive(false);
      return;
    }
    m_server = found;
  }
  // Registration lets the server clear this trigger's handle when the server is cleaned up first.
  GetServer()->AddTrigger(this);
  for (PNode* target : GetTargets()) {
    m_objects.emplace_back(target);
  }
  if (group == nullptr) {
    group = GetParentGroup();
  }
  PGroup* owner = AsGroupNode(group);
  // The named object goes through AddObject, which replaces element 0. With targets A and B and a
  // named object C the list becomes C, B; without targets it is just C.
  if (!m_transformName.IsEmpty() && owner != nullptr) {
    if (PDNode* object = owner->GetObjectByName(m_transformName.c_str())) {
      AddObject(object);
    }
  }
  // In a character: its char ref.
  if (m_objects.empty() && owner != nullptr && owner->IsOfType(PCharacter::s_typeId)) {
    if (POCharRef* charRef = static_cast<PCharacter*>(owner)->GetCharRef()) {
      m_objects.emplace_back(charRef);
    }
  }
  // A positive range hands this trigger to the group's full-instance animation as its distance
  // trigger. The loop breaks after the first such behaviour, so others in the same group aren't
  // given it.
  if (m_cameraRange > 0.0f && owner != nullptr) {
    PNodeHandleArray<PBehaviour>& behaviours = owner->GetBehaviours();
    for (int i = 0; i < behaviours.GetCount(); ++i) {
      PBehaviour* behaviour = behaviours.Get(i);
      if (behaviour != nullptr && behaviour->IsOfType(PFullInstanceAniBehaviour::s_typeId)) {
        static_cast<PFullInstanceAniBehaviour*>(behaviour)->SetDistanceTrigger(this);
        break;
      }
    }
  }
}

void PSpecialFXTrigger::FinalCleanup() {
  // Leaves the server before the base clean-up, which also ends the instance still playing for
  // this trigger. The server is null here if it was cleaned up earlier.
  if (PSpecialFXCharServer* server = GetServer()) {
    server->RemoveTrigger(this);
  }
  PBehaviour::FinalCleanup();
}

void PSpecialFXTrigger::AddObject(PNode* node) {
  if (m_objects.empty()) {
    m_objects.emplace_back(node);
  } else {
    m_objects[0] = node;
  }
}

// Acts on changes of the flag alone: setting 1 twice starts one effect, and a 0 is needed in
// between to start another. On an inactive trigger a new non-zero flag is stored but leads to
// SetPlay(0).
void PSpecialFXTrigger::SetTrigger(int flag) {
  if (!IsInitialized()) {
    m_trigger = flag;
    return;
  }
  if (flag != m_trigger) {
    m_trigger = flag;
    SetPlay(flag != 0 && GetActive() ? 1 : 0);
  }
}

int PSpecialFXTrigger::IsPlaying() {
  // The instance can end by itself without telling the trigger, so a remembered 1 is checked
  // against the pool. A 0 is taken as it is.
  if (m_playing != 0) {
    PSpecialFXCharServer* server = GetServer();
    PSpecialFXBehaviour* instance =
        server != nullptr ? server->FindBehaviourForTrigger(this) : nullptr;
    m_playing = instance != nullptr && instance->GetActive() ? 1 : 0;
  }
  return m_playing;
}

void PSpecialFXTrigger::SetPlay(int flag) {
  // Refreshes m_playing first. If the last effect has run out, m_playing drops from 1 to 0 and
  // SetPlay(1) starts a new one; without the refresh the stale 1 would equal the flag and nothing
  // would play.
  IsPlaying();
  if (flag == m_playing) {
    return;
  }
  m_playing = flag;
  UpdatePlay(nullptr);
}

POCharRef* PSpecialFXTrigger::Trigger(PNode* node) {
  // Set directly instead of through SetPlay, so every call requests an effect even while an
  // earlier one still runs. The script method is called afterwards whether or not something
  // started.
  m_playing = 1;
  POCharRef* played = UpdatePlay(node);
  GetScript().CallNodeMethod("Trigger", m_sourceObject.Get());
  return played;
}

POCharRef* PSpecialFXTrigger::UpdatePlay(PNode* node) {
  PSpecialFXCharServer* server = GetServer();
  if (server == nullptr) {
    return nullptr;
  }
  if (m_playing != 0) {
    if (node == nullptr) {
      // Nothing to play at: no object to take the next of.
      if (m_objects.empty()) {
        return nullptr;
      }
      // Advances before it picks, so the first turn takes the second object when there is one.
      // With three objects and m_nextObject at 0 the order is 1, 2, 0, 1; with a single object the
      // index stays 0.
      m_nextObject = m_nextObject + 1 >= int(m_objects.size()) ? 0 : m_nextObject + 1;
      node = m_objects[std::size_t(m_nextObject)].Get();
    }
    return server->PlayEffectForTrigger(this, m_sourceObject.Get(), node, m_transformAlways);
  }
  if (PSpecialFXBehaviour* instance = server->FindBehaviourForTrigger(this)) {
    instance->StopForTrigger();
  }
  return nullptr;
}

// Searches the server's whole pool, so effects started by other triggers of that server for the
// same source object end too. They are cut off at once, without the fade of StopForTrigger.
void PSpecialFXTrigger::StopEffectsForObject(PNode* node) {
  PSpecialFXCharServer* server = GetServer();
  if (server == nullptr) {
    return;
  }
  PNodeHandleArray<PBehaviour>& pool = server->GetBehaviours();
  for (int i = 0; i < pool.GetCount(); ++i) {
    PBehaviour* behaviour = pool.Get(i);
    if (behaviour == nullptr || !behaviour->IsOfType(PSpecialFXBehaviour::s_typeId)) {
      continue;
    }
    auto* instance = static_cast<PSpecialFXBehaviour*>(behaviour);
    if (instance->GetActive() && instance->GetSourceObject() == node) {
      instance->SetActive(false);
    }
  }
}

// ---------------------------------------------------------------------------------------
// The server

PNode* PSpecialFXCharServer::Clone(PNode* target) {
  // A null target means the clone must be created here under the same name; if that fails, null is
  // returned before the base copy.
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PSharedCharacterServer::Clone(target);
  if (target->IsOfType(s_typeId)) {
    static_cast<S&>(*target).m_dontUsePlayingFX = m_dontUsePlayingFX;
  }
  return target;
}

void PSpecialFXCharServer::PreInitOnce(PDNode* group) {
  // The template must exist and be named before the base pass, which fills the pool from it. A
  // server with the full name "Smoke" gets a child "Smoke_FXBehaviour". A name that is already set
  // is kept.
  if (GetBehaviourName()[0] == '\0') {
    PGroup* owner = GroupForPass(group, this);
    if (owner != nullptr) {
      PString name = GetFullName();
      name += "_FXBehaviour";
      owner->AddChild(CreatePSpecialFXBehaviour(name.c_str()));
      SetBehaviourName(name.c_str());
    }
  }
  PSharedCharacterServer::PreInitOnce(group);
}

void PSpecialFXCharServer::FinalCleanup() {
  PSharedCharacterServer::FinalCleanup();
  // The base clean-up runs first. ClearServer just resets a handle and leaves m_triggers alone, so
  // the loop isn't disturbed. The cast holds because AddTrigger, which takes a PSpecialFXTrigger,
  // is what fills the list.
  for (const PNodeHandle<PDNode>& handle : m_triggers) {
    if (PDNode* node = handle.Get()) {
      static_cast<PSpecialFXTrigger*>(node)->ClearServer();
    }
  }
}

PSpecialFXBehaviour* PSpecialFXCharServer::FindFreeBehaviour() {
  PNodeHandleArray<PBehaviour>& pool = GetBehaviours();
  PSpecialFXBehaviour* oldest = nullptr;
  float bestAge = -1.0f;
  for (int i = 0; i < pool.GetCount(); ++i) {
    PBehaviour* behaviour = pool.Get(i);
    if (behaviour == nullptr || !behaviour->IsOfType(PSpecialFXBehaviour::s_typeId)) {
      continue;
    }
    auto* instance = static_cast<PSpecialFXBehaviour*>(behaviour);
    if (!instance->GetActive()) {
      return instance;
    }
    // Starting from -1, even an effect of age 0 can be chosen. The strict comparison keeps the
    // first of equals: with ages 1.5, 4.0 and 4.0 the second instance is taken.
    if (instance->GetAge() > bestAge) {
      bestAge = instance->GetAge();
      oldest = instance;
    }
  }
  return m_dontUsePlayingFX == 0 ? oldest : nullptr;
}

// Inactive instances are skipped, since a failed start can leave a trigger handle behind. If
// several active ones serve the trigger, the first in pool order is returned.
PSpecialFXBehaviour* PSpecialFXCharServer::FindBehaviourForTrigger(PSpecialFXTrigger* trigger) {
  if (trigger == nullptr) {
    return nullptr;
  }
  PNodeHandleArray<PBehaviour>& pool = GetBehaviours();
  for (int i = 0; i < pool.GetCount(); ++i) {
    PBehaviour* behaviour = pool.Get(i);
    if (behaviour != nullptr && behaviour->IsOfType(PSpecialFXBehaviour::s_typeId) &&
        behaviour->GetActive() &&
        static_cast<PSpecialFXBehaviour*>(behaviour)->GetTrigger() == trigger) {
      return static_cast<PSpecialFXBehaviour*>(behaviour);
    }
  }
  return nullptr;
}

POCharRef* PSpecialFXCharServer::PlayEffectForTrigger(PSpecialFXTrigger* trigger,
                                                      PNode* sourceObject, PNode* node,
                                                      int follow) {
  PSpecialFXBehaviour* instance = FindFreeBehaviour();
  if (instance == nullptr) {
    return nullptr;
  }
  // Has to come before StartOnNode. For an instance taken over while playing, it returns the old
  // char ref and clears the old trigger and nodes; done afterwards, it would wipe the new ones.
  instance->SetActive(false);
  instance->StartOnNode(trigger, sourceObject, node, follow);
  // Activation may switch the instance off again, for lack of a char ref, character or clip, so
  // the active state tells whether the effect really started.
  return instance->GetActive() ? instance->GetCharRef() : nullptr;
}

POCharRef* PSpecialFXCharServer::PlayEffect(PNode* node, int follow) {
  return PlayEffectForTrigger(nullptr, nullptr, node, follow);
}

PSpecialFXBehaviour* PSpecialFXCharServer::RestartAtPose(const PVec3& position,
                                                         const PQuat& rotation) {
  PSpecialFXBehaviour* instance = FindFreeBehaviour();
  if (instance == nullptr) {
    return nullptr;
  }
  instance->SetActive(false);
  instance->StartAtPose(position, rotation);
  // A non-null result guarantees a char ref, which is why the callers use GetCharRef without a
  // check.
  return instance->GetActive() && instance->GetCharRef() != nullptr ? instance : nullptr;
}

POCharRef* PSpecialFXCharServer::PlayEffectVecQuat(const PVec3& position, const PQuat& rotation) {
  PSpecialFXBehaviour* instance = RestartAtPose(position, rotation);
  if (instance == nullptr) {
    return nullptr;
  }
  POCharRef* charRef = instance->GetCharRef();
  charRef->SetRotationAndPosition(rotation, position);
  return charRef;
}

POCharRef* PSpecialFXCharServer::PlayEffectVecRandomRotation(const PVec3& position) {
  PQuat rotation;
  // Turns about the y axis by an angle from 0 to a full circle, so repeated effects look different
  // but keep their upright axis; 1.5707964 would be a quarter turn.
  QuatFromAxisAngle(rotation, PVec3{0.0f, 1.0f, 0.0f}, RandomFloat(0.0f, kTwoPi));
  return PlayEffectVecQuat(position, rotation);
}

PDNode* PSpecialFXCharServer::PlayEffectAndActivateBehaviour(const PVec3& position,
                                                             const PQuat& rotation,
                                                             const char* behaviourName) {
  POCharRef* charRef = PlayEffectVecQuat(position, rotation);
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  PDNode* node = character != nullptr ? character->GetDependencyNodeByName(behaviourName) : nullptr;
  // Null here doesn't mean that nothing plays: the effect has already been started and goes on
  // when its character lacks a behaviour of that name.
  if (node == nullptr || !node->IsOfType(PBehaviour::s_typeId)) {
    return nullptr;
  }
  static_cast<PBehaviour*>(node)->SetActive(true);
  return node;
}

POCharRef* PSpecialFXCharServer::PlayEffectAtDirection(const PVec3& position,
                                                       const PVec3* direction) {
  PMatrix facing;
  MatrixIdentity(facing);
  // The identity rotation, kept when no direction is given.
  PQuat rotation{0.0f, 0.0f, 0.0f, 1.0f};
  if (direction != nullptr) {
    MatrixFromAtVector(facing, *direction);
    QuatFromMatrix(rotation, facing);
  }
  PSpecialFXBehaviour* instance = RestartAtPose(position, rotation);
  if (instance == nullptr) {
    return nullptr;
  }
  POCharRef* charRef = instance->GetCharRef();
  // The instance was started with the quaternion form of this facing; the char ref then takes the
  // matrix itself, so its rotation doesn't depend on the conversion.
  if (direction != nullptr) {
    charRef->SetRotationMatrix(facing);
  }
  charRef->SetPosition(position);
  return charRef;
}

// A hard stop for the whole pool: the char refs are hidden and returned at once, with particles
// still alive.
void PSpecialFXCharServer::StopEffects() {
  PNodeHandleArray<PBehaviour>& pool = GetBehaviours();
  for (int i = 0; i < pool.GetCount(); ++i) {
    PBehaviour* behaviour = pool.Get(i);
    if (behaviour != nullptr && behaviour->IsOfType(PSpecialFXBehaviour::s_typeId) &&
        behaviour->GetActive()) {
      behaviour->SetActive(false);
    }
  }
}

// Changes the clip of the effect now playing for the trigger. With none active the call does
// nothing, and the name isn't remembered for the next start.
void PSpecialFXCharServer::SetTriggerEffectClip(PSpecialFXTrigger* trigger, const char* clipName) {
  if (PSpecialFXBehaviour* instance = FindBehaviourForTrigger(trigger)) {
    instance->SetClipByName(clipName);
  }
}

void PSpecialFXCharServer::AddTrigger(PSpecialFXTrigger* trigger) {
  m_triggers.emplace_back(trigger);
}

void PSpecialFXCharServer::RemoveTrigger(PSpecialFXTrigger* trigger) {
  for (auto it = m_triggers.begin(); it != m_triggers.end(); ++it) {
    if (it->Get() == trigger) {
      // The loop must be left right after the erase, because erasing invalidates the iterator.
      m_triggers.erase(it);
      break;
    }
  }
  // Deactivates instead of calling StopForTrigger, so no instance goes on serving a trigger that
  // has left.
  if (PSpecialFXBehaviour* instance = FindBehaviourForTrigger(trigger)) {
    instance->SetActive(false);
  }
}

// ---------------------------------------------------------------------------------------
// The physics' hit effects

namespace {

// Plays a surface pair's hit effect through its special-effect server.
class SpecialFXHitEffects final : public IPxHitEffects {
 public:
  void PlayEffectAtPose(PDNode* server, const PVec3& position, const PQuat& rotation) override {
    // The caller passes a general node, so the type is tested here; null or another kind of node
    // plays nothing.
    if (server != nullptr && server->IsOfType(PSpecialFXCharServer::s_typeId)) {
      static_cast<PSpecialFXCharServer*>(server)->PlayEffectVecQuat(position, rotation);
    }
  }
  POCharRef* PlayEffectAtPoseForRef(PSharedCharacterServer* server, const PVec3& position,
                                    const PQuat& rotation) override {
    if (server == nullptr || !server->IsOfType(PSpecialFXCharServer::s_typeId)) {
      return nullptr;
    }
    return static_cast<PSpecialFXCharServer*>(server)->PlayEffectVecQuat(position, rotation);
  }
};

// Holds no data of its own, so one shared object serves every caller of PxHitEffectsProvider.
SpecialFXHitEffects g_hitEffects;

PSpecialFXTrigger* AsTrigger(PBehaviour* behaviour) {
  return behaviour != nullptr && behaviour->IsOfType(PSpecialFXTrigger::s_typeId)
             ? static_cast<PSpecialFXTrigger*>(behaviour)
             : nullptr;
}

// The crash animations' effect triggers.
class SpecialFXFullInstanceEffects final : public IFullInstanceEffects {
 public:
  PBehaviour* AsEffectTrigger(PBehaviour* behaviour) override { return AsTrigger(behaviour); }
  // The source object is set first because a start reads it. With first 0 and second 1, a set flag
  // is cleared, which lets the old effect run out, and then set, which starts a new one; a flag
  // already at 0 makes the first call a no-op.
  void PulseTrigger(PBehaviour* behaviour, PObject* charRef, int first, int second) override {
    if (PSpecialFXTrigger* trigger = AsTrigger(behaviour)) {
      trigger->SetSourceObject(charRef);
      trigger->SetTrigger(first);
      trigger->SetTrigger(second);
    }
  }
  // Returns the stored square, so callers can compare it with a squared distance and need no root.
  // A range of 5 gives 25; a behaviour that isn't a trigger gives 0.
  float GetSquaredRange(PBehaviour* behaviour) override {
    PSpecialFXTrigger* trigger = AsTrigger(behaviour);
    return trigger != nullptr ? trigger->GetTriggerByCameraRangeSquared() : 0.0f;
  }
  void StopEffectsForObject(PBehaviour* behaviour, PNode* node) override {
    if (PSpecialFXTrigger* trigger = AsTrigger(behaviour)) {
      trigger->StopEffectsForObject(node);
    }
  }
};

SpecialFXFullInstanceEffects g_fullInstanceEffects;

}  // namespace

IPxHitEffects& PxHitEffectsProvider() { return g_hitEffects; }
IFullInstanceEffects& FullInstanceEffectsProvider() { return g_fullInstanceEffects; }

/*
 * Runs the small pickups a level throws out and the boxes they come from. A drop goes from
 * INACTIVE through DROPPED to PICKEDUP and back, and OnStateChanged sets up visibility, collision,
 * gravity and animation for each stage. A box takes its items from the inventory, opens when one
 * of its debris switches reports "debris", and hands each item to a drop spawned at its own place.
 * Both kinds join their character group's post-physics list just for the stretch in which they
 * need FrameMovePhysics, and leave it again afterwards. The handles filled in PostInitOnce have to
 * be in place before a state change can have its full effect.
 */
#include "game/world/PDrops.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "anim/play/PAniPlayer.h"
#include "engine/PEngineLog.h"
#include "core/PMath.h"
#include "core/PRandom.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PObjEnumerator.h"
#include "engine/PSettings.h"
#include "game/world/GameplayView.h"
#include "game/world/IItemCampaign.h"
#include "game/world/NodeAs.h"
#include "game/world/PActionItem.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "game/world/PUFOCharacter.h"
#include "gfx/PMaterial.h"
#include "gfx/effects/PEffectServers.h"
#include "physics/level/PDebrisSwitch.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxJoint.h"
#include "platform/px/PxPhysics.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PShape.h"

using gameworld::As;

namespace {

// The constructors add these names in order, so the order has to agree with the state indices
// passed to SetStateIndex.
constexpr const char* kDropStates[] = {"PDrop::INACTIVE", "PDrop::DROPPED", "PDrop::PICKEDUP"};
constexpr const char* kBoxStates[] = {"PItemBox::CLOSED", "PItemBox::OPENED"};
// In this play mode a box also listens for the physics reset and hides itself when it comes.
constexpr int kSurvivalMode = 4;

PxRigidDynamic* BodyOf(PPxActor* actor) {
  return actor != nullptr ? actor->GetDynamicActor() : nullptr;
}

void StopPlayer(PAniPlayer* player) {
  if (player != nullptr) {
    player->SetActive(false);
  }
}

void PlayLooping(PAniPlayer* player, const char* clip) {
  if (player != nullptr) {
    player->PlayLoop(clip);
  }
}

PVec3 Sub(const PVec3& a, const PVec3& b) { return PVec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
PVec3 Scale(const PVec3& v, float s) { return PVec3{v.x * s, v.y * s, v.z * s}; }

// Outside the initialized state a box neither breaks its debris switches nor schedules a release,
// although its state index can still change.
bool LevelRunning() {
  PLevel* level = GetCurrentLevel();
  return level != nullptr && level->GetNodeState() == PNode::kInitialized;
}

// Missing settings count as no touch input.
bool UseTouchInput() { return GetSettings() != nullptr && GetSettings()->GetUseTouchInput() != 0; }

// Every debris switch below the node, itself included.
void CollectDebrisSwitches(PDNode* node, std::vector<PNodeHandle<PDNode>>& out) {
  if (node == nullptr) {
    return;
  }
  // A match does not end the descent, so switches nested below another switch are collected too,
  // parents before children.
  if (node->IsOfType(PDebrisSwitch::s_typeId)) {
    out.emplace_back(node);
  }
  for (int i = 0; i < node->GetNumChildren(); ++i) {
    CollectDebrisSwitches(node->GetChild(i), out);
  }
}

}  // namespace

namespace gameworld {

// The main actor may be another kind of physics object, so its type is checked before the cast and
// a mismatch gives null.
PPxActor* MainActorOf(PCharacter* character) {
  IPxObject* main = character != nullptr ? character->GetMainActor() : nullptr;
  return main != nullptr && main->IsOfType(PPxActor::s_typeId) ? static_cast<PPxActor*>(main)
                                                               : nullptr;
}

// Looks in three places, nearest first: the group itself, the character behind the char ref of the
// behaviour's entity, then the behaviour's parent group. The result is null when none of them
// leads to a character, and callers have to cope with that.
PCharacter* CharacterOfBehaviour(PBehaviour* behaviour, PDNode* group) {
  if (PCharacter* character = As<PCharacter>(group)) {
    return character;
  }
  PDNode* entity = behaviour != nullptr ? behaviour->GetBehaviourEntity() : nullptr;
  PObject* node = entity != nullptr && entity->IsOfType(PEntity::s_typeId)
                      ? static_cast<PEntity*>(entity)->GetCharRefNode()
                      : nullptr;
  POCharRef* charRef = node != nullptr ? node->AsCharRef() : nullptr;
  if (charRef != nullptr && charRef->GetCharacter() != nullptr) {
    return charRef->GetCharacter();
  }
  return behaviour != nullptr ? As<PCharacter>(behaviour->GetParentGroup()) : nullptr;
}

}  // namespace gameworld

// ---- PDrop ----

PNODE_DESCRIPTION(PDrop) {
  static constexpr PClassDescription kDescription{.typeName = "Drop", .scratchGets = true};
};
PNODE_DEFINE(PDrop);

PDrop::PDrop() {
  for (const char* name : kDropStates) {
    AddState(name);
  }
}

PNode* PDrop::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

POCharRef* PDrop::GetCharRef() const { return m_charRef.Get(); }
PPxActor* PDrop::GetActor() const { return m_actor.Get(); }
PCharacter* PDrop::GetCharacter() const { return As<PCharacter>(m_group.Get()); }

// Fills the handles first and sets INACTIVE last, because OnStateChanged reads them to hide the
// char ref and stop the player. Without a character the handles stay null and the later steps skip
// the parts they cannot reach.
void PDrop::PostInitOnce(PDNode* group) {
  // The behaviour's script hook is not run for a drop.
  PCharacter* character = gameworld::CharacterOfBehaviour(this, group);
  m_group = character;
  m_charRef = character != nullptr ? character->GetCharRef() : nullptr;
  PBaseArray<PPxActor> actors;
  CollectItemActors(character, actors);
  for (PPxActor* actor : actors) {
    actor->SetGroup(GetCollisionGroup(), true);
  }
  m_actor = gameworld::MainActorOf(character);
  m_geoSwitch =
      character != nullptr ? As<PObjSwitch>(character->GetObjectByName("geoSwitch")) : nullptr;
  m_aniPlayer = character != nullptr ? As<PAniPlayer>(character->GetAniPlayer()) : nullptr;
  // Drawn once per drop, so drops touched at the same moment can end their rise at slightly
  // different times. It is used with touch input; otherwise arrival at the target ends the flight.
  m_collectDuration = RandomFloat(0.9f, 1.2f);
  SetStateIndex(INACTIVE);
}

// The drop leaves the post-physics list before the base class cleans up, so the group does not go
// on calling a drop that is being torn down.
void PDrop::FinalCleanup() {
  JoinPostPhysics(false);
  PStateMachine::FinalCleanup();
}

// Safe to repeat: m_inPostPhysics mirrors the membership, so a second call with the same value
// does nothing. Without a group the flag stays as it was.
void PDrop::JoinPostPhysics(bool on) {
  PGroup* group = m_group.Get();
  if (group == nullptr || on == m_inPostPhysics) {
    return;
  }
  if (on) {
    group->AddPostPhysicsNode(this);
  } else {
    group->RemovePostPhysicsNode(this);
  }
  m_inPostPhysics = on;
}

void PDrop::OnStateChanged() {
  PStateMachine::OnStateChanged();
  // A listener of the event below may delete this drop. The handle then reads null and the method
  // returns without touching a member.
  PNodeHandle<PDrop> self(this);
  // Announced on leaving PICKEDUP, so listeners hear of it at the end of the flight and not at its
  // start. A reset during the flight leaves the state as well and takes the same path.
  if (GetPreviousStateIndex() == PICKEDUP) {
    ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eDropPickedUp, this, nullptr);
    if (self.Get() == nullptr) {
      return;
    }
    JoinPostPhysics(false);
  }
  POCharRef* charRef = m_charRef.Get();
  PPxActor* actor = m_actor.Get();
  switch (GetStateIndex()) {
    case INACTIVE:
      SetFrameMoveMode(kFrameMove);
      if (charRef != nullptr) {
        charRef->SetVisible(0);
      }
      StopPlayer(m_aniPlayer.Get());
      break;
    case DROPPED: {
      SetFrameMoveMode(kFrameMoveFirst2);
      if (charRef != nullptr) {
        charRef->SetVisible(1);
      }
      if (PObjSwitch* geo = m_geoSwitch.Get()) {
        geo->SetWhichByName("aniDummy");
      }
      PlayLooping(m_aniPlayer.Get(), "dummyClip");
      if (actor != nullptr) {
        if (PCharacter* character = GetCharacter()) {
          // The char ref may have been moved just now (a spawn): its character follows first.
          character->SyncRootToCharRef();
        }
        // A spawned drop takes its present pose as the initial one, and this has to come before
        // ResetPhysics so that the reset works from the new place. A manually placed drop keeps
        // the initial transform it already has.
        if (m_manualSpawn == 0) {
          actor->CaptureInitialTransform();
        }
        actor->ResetPhysics();
        actor->PullPoseFromPhysics();
        actor->SetCollisionEnabled(1);
        actor->SetGravityEnabled(1);
        if (m_manualSpawn == 0) {
          // Height is drawn from 0 to 1, so the push does not point downwards. Normalizing makes
          // its strength independent of the draw: (0.3, 0.4, 0) has length 0.5 and becomes (0.6,
          // 0.8, 0), then is scaled by kPopSpeed. A zero draw has no direction and gives no push.
          PVec3 direction{RandomFloat(-1.0f, 1.0f), RandomFloat(0.0f, 1.0f),
                          RandomFloat(-1.0f, 1.0f)};
          if (direction.x != 0.0f || direction.y != 0.0f || direction.z != 0.0f) {
            Vec3Normalize(direction, direction);
            actor->AddForce(Scale(direction, kPopSpeed), 2);
          }
        }
      }
      // Thrown last, when the body, the geometry and the animation are already set for the dropped
      // state.
      ThrowEventId(eOstrelItemEvent::kGroupId, eOstrelItemEvent::eDropSpawned, this, nullptr);
      break;
    }
    case PICKEDUP:
      if (actor == nullptr) {
        // Nothing to fly: the drop counts as collected at once.
        SetStateIndex(INACTIVE);
        return;
      }
      // From here FrameMovePhysics steers the body by velocity. Collision and gravity are switched
      // off so that nothing blocks or bends the flight.
      JoinPostPhysics(true);
      actor->SetCollisionEnabled(0);
      actor->SetGravityEnabled(0);
      if (UseTouchInput()) {
        if (PObjSwitch* geo = m_geoSwitch.Get()) {
          geo->SetWhichByName("iconBillboard");
        }
        PlayLooping(m_aniPlayer.Get(), "collectAni");
      }
      break;
    default:
      break;
  }
}

// With touch input a drop collects itself once it has lain for kTouchCollectDelay. With other
// input this method leaves it in DROPPED.
void PDrop::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  if (UseTouchInput() && GetStateIndex() == DROPPED && GetStateTime() > kTouchCollectDelay) {
    SetStateIndex(PICKEDUP);
  }
}

// Flies a picked-up drop until it counts as collected. With touch input it rises at constant speed
// for m_collectDuration; otherwise it heads for the UFO, and the target is worked out anew at each
// step so that it follows a moving one.
void PDrop::FrameMovePhysics(float dt) {
  PPxActor* actor = m_actor.Get();
  if (GetStateIndex() != PICKEDUP || actor == nullptr) {
    return;
  }
  PxRigidDynamic* body = BodyOf(actor);
  if (UseTouchInput()) {
    if (body != nullptr) {
      body->setLinearVelocity(PxVec3(0.0f, kTouchRise, 0.0f), true);
    }
    if (GetStateTime() > m_collectDuration) {
      SetStateIndex(INACTIVE);
    }
    return;
  }
  PVec3 target{0.0f, 0.0f, 0.0f};
  if (PUFOCharacter* ufo = GetUFOCharacter()) {
    target = ufo->GetPosition();
  }
  // The UFO gives x and z, while the height comes from the cursor plus kCursorRaise and replaces
  // the UFO's own height. Without a UFO, x and z stay 0.
  PPlaceItemsGameplay* gameplay = PPlaceItemsGameplay::GetGlobal();
  target.y = gameplayview::CursorPosition(gameplay != nullptr ? gameplay->GetCursor() : nullptr).y +
             kCursorRaise;
  PVec3 at = actor->GetWorldPositionValue();
  // The physics body's own pose takes precedence over the actor's world position, since it is the
  // body that the velocity below moves.
  if (body != nullptr) {
    const PxVec3 p = body->getGlobalPose().p;
    at = PVec3{p.x, p.y, p.z};
  }
  const PVec3 d = Sub(target, at);
  const float distance = Vec3Length(d);
  // Tested before the division by distance below, so a drop that has practically reached the
  // target is not scaled by a huge factor.
  if (distance < kArriveDistance) {
    SetStateIndex(INACTIVE);
    return;
  }
  if (body != nullptr) {
    // Gives a speed of kFlySpeed at whatever distance: for d = (3, 0, 4) the distance is 5 and v
    // is (0.6, 0, 0.8) times kFlySpeed.
    const PVec3 v = Scale(d, kFlySpeed / distance);
    body->setLinearVelocity(PxVec3(v.x, v.y, v.z), true);
  }
}

void PDrop::ResetPhysics() {
  PStateMachine::ResetPhysics();
  SetStateIndex(INACTIVE);
}

// ---- PCoin ----

PNODE_DESCRIPTION(PCoin) {
  using T = PCoin;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_points, &T::m_points>("Points").Listed(0),
      Script::Method<&T::GetPoints>("GetPoints"),
      Script::Action<&T::SetPoints>("SetPoints"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Coin",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCoin);

PNode* PCoin::Clone(PNode* target) { return PCloneFromRows<PDrop>(*this, target); }

// Points and healing are granted as the pickup begins, not on arrival. The handle and the state
// are checked after the base call, because its events may have deleted the coin or moved it on to
// another state.
void PCoin::OnStateChanged() {
  PNodeHandle<PCoin> self(this);
  PDrop::OnStateChanged();
  if (self.Get() == nullptr || GetStateIndex() != PICKEDUP) {
    return;
  }
  // The parameter lives on the stack, so listeners have to read the points during the call and
  // must not keep the pointer.
  PIntEventParameter points(m_points);
  ThrowEventId(eOstrelPointsEvent::kGroupId, eOstrelPointsEvent::eCoinPointsReceived, nullptr,
               &points);
  if (PUFOCharacter* ufo = GetUFOCharacter()) {
    ufo->AddHealthFraction(kUFOHealing);
  }
}

// ---- PItemDrop ----

PNODE_DESCRIPTION(PItemDrop) {
  using T = PItemDrop;
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&T::m_manualSpawn, &T::m_manualSpawn>("ManualSpawn").Listed(0),
      Attr::Int<&T::m_itemType, &T::m_itemType>("ItemType").Listed(1),
      Script::Method<&T::GetManualSpawn>("GetManualSpawn"),
      Script::Action<&T::SetManualSpawn>("SetManualSpawn"),
      Script::Method<&T::GetItemType>("GetItemType"),
      Script::Action<&T::SetItemType>("SetItemType"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ItemDrop",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PItemDrop);

PNode* PItemDrop::Clone(PNode* target) { return PCloneFromRows<PDrop>(*this, target); }

PActionItem* PItemDrop::GetItem() const { return m_item.Get(); }

// A drop without the icon object stops here and does not place itself, even with ManualSpawn set.
// An icon without a shape or material is enough to go on; the drop then just gets no item texture.
void PItemDrop::PostInitOnce(PDNode* group) {
  PDrop::PostInitOnce(group);
  PCharacter* character = GetCharacter();
  auto* icon = character != nullptr ? As<PObject>(character->GetObjectByName(kIconName)) : nullptr;
  PShape* shape = icon != nullptr ? icon->GetShape() : nullptr;
  m_hasIcon = icon != nullptr;
  if (!m_hasIcon) {
    return;
  }
  m_iconMaterial = shape != nullptr ? shape->GetMainMaterial() : nullptr;
  // A manually placed drop fetches its own item and appears at once. The item is set before
  // DROPPED, so listeners of the spawn event already find it.
  if (m_manualSpawn != 0) {
    if (POstrelInventory* inventory = POstrelInventory::GetGlobal()) {
      SetItem(inventory->SpawnItemOfType(m_itemType));
    }
    SetStateIndex(DROPPED);
  }
}

// Null clears the item but leaves the last icon texture in place.
void PItemDrop::SetItem(PActionItem* item) {
  m_item = item;
  if (item != nullptr && m_iconMaterial != nullptr) {
    m_iconMaterial->SetTextureName(PActionItem::ItemTypeToIconName(item->GetItemType()));
  }
}

// The base reset goes to INACTIVE first, so the step back to DROPPED is a real state change and
// runs the whole drop set-up again. The item is kept.
void PItemDrop::ResetPhysics() {
  PDrop::ResetPhysics();
  if (m_manualSpawn != 0 && m_hasIcon) {
    SetStateIndex(DROPPED);
  }
}

// ---- PItemBox ----

PNODE_DESCRIPTION(PItemBox) {
  using T = PItemBox;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_itemType, &T::m_itemType>("ItemType").Listed(0),
      Attr::Int<&T::m_numItems, &T::m_numItems>("NumItems").Listed(1),
      Script::Method<&T::GetItemType>("GetItemType"),
      Script::Action<&T::SetItemType>("SetItemType"),
      Script::Method<&T::GetNumItems>("GetNumItems"),
      Script::Action<&T::SetNumItems>("SetNumItems"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ItemBox",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PItemBox);

PItemBox::PItemBox() {
  for (const char* name : kBoxStates) {
    AddState(name);
  }
}

PNode* PItemBox::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

PCharacter* PItemBox::GetCharacter() const { return As<PCharacter>(m_group.Get()); }

// Registered in the earliest phase, so that a set-up event thrown before PostInitOnce is heard
// too. m_inventory remembers the sender for FinalCleanup.
void PItemBox::PreInitOnce(PDNode* group) {
  PStateMachine::PreInitOnce(group);
  if (POstrelInventory* inventory = POstrelInventory::GetGlobal()) {
    inventory->RegisterEventIdListener(eOstrelItemEvent::eInventorySetup, this);
    m_inventory = inventory;
  }
}

void PItemBox::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  PCharacter* character = gameworld::CharacterOfBehaviour(this, group);
  m_group = character;
  m_switches.clear();
  CollectDebrisSwitches(character != nullptr ? character->GetRootObject() : nullptr, m_switches);
  for (auto& each : m_switches) {
    // The box follows its switches: their change events, handled in OnEvent, set OPENED or CLOSED.
    each.Get()->RegisterEventIdListener(eObjectEvent::eObjSwitchChanged, this);
  }
  PLevel* level = GetCurrentLevel();
  PGroup* layer = level != nullptr ? level->GetLayerByName(kFXLayer) : nullptr;
  m_server =
      layer != nullptr ? As<PSpecialFXCharServer>(layer->FindNodeByPath(kDropServer)) : nullptr;
  auto* icon = character != nullptr ? As<PObject>(character->GetObjectByName(kIconName)) : nullptr;
  PShape* shape = icon != nullptr ? icon->GetShape() : nullptr;
  if (PMaterial* material = shape != nullptr ? shape->GetMainMaterial() : nullptr) {
    material->SetTextureName(PActionItem::ItemTypeToIconName(m_itemType));
  }
  if (PLevelPhysics* physics = GetLevelPhysicsOf(level)) {
    m_physics = physics;
    // The joints are looked up when the physics has relaxed, not here; OnEvent then drops this
    // listener again.
    physics->RegisterEventIdListener(ePhysicsEvent::eRelaxEnd, this);
    m_relaxListened = true;
    if (ItemCampaign().GetPlayMode() == kSurvivalMode) {
      physics->RegisterEventIdListener(ePhysicsEvent::ePhysicsReset, this);
      m_resetListened = true;
    }
  }
  // Empty m_items means no set-up event has filled the box yet; without that test the items would
  // be spawned twice.
  if (POstrelInventory* inventory = POstrelInventory::GetGlobal();
      inventory != nullptr && m_items.empty()) {
    // An inventory set up before the box joined the level fills it now.
    FillFromInventory();
  }
}

// Takes back every registration made since PreInitOnce. The handles are tested because a sender
// may be gone already, and the two flags tell which physics listeners are still in place.
void PItemBox::FinalCleanup() {
  if (PDNode* inventory = m_inventory.Get()) {
    inventory->DeregisterEventIdListener(eOstrelItemEvent::eInventorySetup, this);
  }
  for (auto& each : m_switches) {
    if (PDNode* node = each.Get()) {
      node->DeregisterEventIdListener(eObjectEvent::eObjSwitchChanged, this);
    }
  }
  for (auto& each : m_joints) {
    if (PDNode* node = each.Get()) {
      node->DeregisterEventIdListener(ePhysicsEvent::eJointBroken, this);
    }
  }
  if (PDNode* physics = m_physics.Get()) {
    if (m_relaxListened) {
      physics->DeregisterEventIdListener(ePhysicsEvent::eRelaxEnd, this);
    }
    if (m_resetListened) {
      physics->DeregisterEventIdListener(ePhysicsEvent::ePhysicsReset, this);
    }
  }
  m_switches.clear();
  m_joints.clear();
  if (m_inPostPhysics && m_group.Get() != nullptr) {
    m_group.Get()->RemovePostPhysicsNode(this);
  }
  m_inPostPhysics = false;
  PStateMachine::FinalCleanup();
}

// Replaces the contents instead of adding to them, and forgets the released items, which belonged
// to the old set. The box can end up with fewer than m_numItems when the inventory returns null
// for some, and empty without an inventory.
void PItemBox::FillFromInventory() {
  m_items.clear();
  m_released.clear();
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  for (int i = 0; inventory != nullptr && i < m_numItems; ++i) {
    if (PActionItem* item = inventory->SpawnItemOfType(m_itemType)) {
      m_items.emplace_back(item);
    }
  }
}

// Watches the joints that hold the box's neighbours. If joint J ties the box to an actor of
// another character and that actor also has joints K and L, the box listens to K and L and skips
// J. When one of them breaks, OnEvent turns the box to debris.
void PItemBox::ListenToJoints() {
  PCharacter* character = GetCharacter();
  for (int i = 0; character != nullptr && i < character->GetDependencyNodeCount(); ++i) {
    PPxJoint* joint = As<PPxJoint>(character->GetDependencyNode(i));
    if (joint == nullptr) {
      continue;
    }
    for (PPxActor* actor : {joint->GetPxActor0(), joint->GetPxActor1()}) {
      if (actor == nullptr || actor->GetCharacter() == character) {
        continue;
      }
      for (int j = 0; j < actor->GetJointCount(); ++j) {
        PPxJoint* other = actor->GetJoint(j);
        if (other != nullptr && other != joint) {
          other->RegisterEventIdListener(ePhysicsEvent::eJointBroken, this);
          m_joints.emplace_back(other);
        }
      }
    }
  }
}

// Does not set OPENED itself; that follows from the switches' change events. The CLOSED test makes
// further broken joints harmless once the box is open.
void PItemBox::SwitchToDebris() {
  if (GetStateIndex() != CLOSED || !LevelRunning()) {
    return;
  }
  for (auto& each : m_switches) {
    if (auto* debris = As<PDebrisSwitch>(each.Get())) {
      debris->SwitchToDebris();
    }
  }
}

int PItemBox::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == eOstrelItemEvent::kGroupId && eventId == eOstrelItemEvent::eInventorySetup) {
    FillFromInventory();
    return 1;
  }
  if (groupId == eObjectEvent::kGroupId && eventId == eObjectEvent::eObjSwitchChanged) {
    const auto* text = parameter != nullptr && parameter->GetKind() == PEventParameter::kString
                           ? static_cast<PStringEventParameter*>(parameter)
                           : nullptr;
    // Any other text, or a parameter that is not a string, closes the box.
    const bool debris = text != nullptr && std::strcmp(text->GetText(), "debris") == 0;
    SetStateIndex(debris ? OPENED : CLOSED);
    return 1;
  }
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::eRelaxEnd) {
    // Done once: the listener is removed straight away, so a later relaxing does not register the
    // same joints again.
    ListenToJoints();
    if (PDNode* physics = m_physics.Get()) {
      physics->DeregisterEventIdListener(ePhysicsEvent::eRelaxEnd, this);
    }
    m_relaxListened = false;
    return 1;
  }
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::eJointBroken) {
    SwitchToDebris();
    return 1;
  }
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::ePhysicsReset) {
    // Hides both the char ref and the whole object tree, then falls through to the base class
    // instead of returning 1 like the events above.
    if (POCharRef* charRef = GetCharacter() != nullptr ? GetCharacter()->GetCharRef() : nullptr) {
      charRef->SetVisible(0);
    }
    if (PObject* root = GetCharacter() != nullptr ? GetCharacter()->GetRootObject() : nullptr) {
      root->SetVisibleIncludeChilds(0);
    }
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

void PItemBox::OnStateChanged() {
  PStateMachine::OnStateChanged();
  if (GetStateIndex() != OPENED || !LevelRunning()) {
    return;
  }
  // The drops are not spawned inside the state change. The box joins the post-physics list and
  // FrameMovePhysics releases them there; the flag keeps it from being added twice.
  if (PGroup* group = m_group.Get(); group != nullptr && !m_inPostPhysics) {
    group->AddPostPhysicsNode(this);
    m_inPostPhysics = true;
  }
  ItemCampaign().ShowDialogByName(kOpenedDialog, false);
}

// Runs once per opening: it releases and then leaves the list. If the box was closed again in the
// meantime, nothing is released but it leaves all the same.
void PItemBox::FrameMovePhysics(float dt) {
  if (!m_inPostPhysics) {
    return;
  }
  PStateMachine::FrameMove(dt);
  if (GetStateIndex() == OPENED) {
    Release();
  }
  if (m_inPostPhysics && m_group.Get() != nullptr) {
    m_group.Get()->RemovePostPhysicsNode(this);
  }
  m_inPostPhysics = false;
}

// Gives each held item that is not out yet to a new drop. m_items keeps them all and m_released
// marks those handed out. With three items and two free drops, two go out and one is kept; the
// next opening skips the first two and tries the third.
void PItemBox::Release() {
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  PCharacter* character = GetCharacter();
  PSpecialFXCharServer* server = m_server.Get();
  if (inventory == nullptr || character == nullptr || m_items.empty()) {
    return;
  }
  PVec3 position{0.0f, 0.0f, 0.0f};
  PQuat rotation{0.0f, 0.0f, 0.0f, 1.0f};
  // All drops start from this one pose; the random push a spawned drop gets in DROPPED is what
  // spreads them.
  inventory->GetDropSpawnPose(character->GetCharRef(), position, rotation);
  int kept = 0;
  for (auto& held : m_items) {
    PActionItem* item = held.Get();
    const bool released =
        std::any_of(m_released.begin(), m_released.end(),
                    [item](const PNodeHandle<PActionItem>& each) { return each.Get() == item; });
    if (item == nullptr || released) {
      continue;
    }
    auto* drop = As<PItemDrop>(inventory->SpawnDrop(server, position, rotation));
    if (drop == nullptr) {
      // No free drop: the box keeps the item for its next opening.
      ++kept;
      continue;
    }
    drop->SetItem(item);
    m_released.emplace_back(item);
  }
  if (kept > 0) {
    PENGINE_WARNING("item box '%s': %d item(s) kept, no drop of '%s' free", GetName(), kept,
                    kDropServer);
  }
}

// Calls the items back, hides them and closes the box. m_items stays filled and m_released is
// emptied, so the next opening hands out the same items again without asking the inventory for new
// ones.
void PItemBox::ResetPhysics() {
  PStateMachine::ResetPhysics();
  for (auto& held : m_items) {
    if (PActionItem* item = held.Get()) {
      item->Drop(true);
      item->ResetTransform();
      if (POCharRef* charRef = item->GetCharRef()) {
        charRef->SetVisible(0);
      }
    }
  }
  m_released.clear();
  SetStateIndex(CLOSED);
}

/*
 * Runs a placeable item as a two-state machine, held by the cursor or lying in the world. InitOnce
 * or AttachCharRef supplies the char ref, and BindCharRef derives from it the root actor, the
 * switch and the vertical offset; the other methods read these handles and cope with null ones.
 * Grab and Drop just change the state, and OnStateChanged does the work: it freezes the actor on a
 * grab, and on a drop hands the char ref's pose back to physics. CanBeDropped is a separate query
 * that changes nothing.
 */
#include "game/world/PItem.h"

#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "platform/px/PxPhysics.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PObjSwitch.h"

PNODE_DESCRIPTION(PItem) {
  using T = PItem;
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_FLOAT, "RotationStep", &T::GetRotationStep, &T::SetRotationStep,
                     &T::m_rotationStep, &T::m_rotationStep>()
          .SetterFirst()
          .Listed(1),
      Attr::Property<ATTRTYPE_BOOL, "Placeable", &T::GetPlaceable, &T::SetPlaceable,
                     &T::m_placeable, &T::m_placeable>()
          .Listed(0),
      Attr::Property<ATTRTYPE_INT, "ValidIntersectGroup", &T::GetValidIntersectGroup,
                     &T::SetValidIntersectGroup, &T::m_validIntersectGroup,
                     &T::m_validIntersectGroup>()
          .Listed(2),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Item", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PItem);

namespace {

PObject* AsObject(PDNode* node) {
  return node != nullptr && node->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(node)
                                                              : nullptr;
}

bool IsTouchPlatform() {
  const int target = GetSettings()->GetPlatformTarget();
  return target == 4 || target == 5;
}

}  // namespace

// Appends to out without clearing it, and a null node adds nothing, so SetCollisionGroups can pass
// the result of GetCharacter() unchecked.
void CollectItemActors(PDNode* node, PBaseArray<PPxActor>& out) {
  if (node == nullptr) {
    return;
  }
  if (node->IsOfType(PPxActor::s_typeId)) {
    out.Add(static_cast<PPxActor*>(node));
  }
  for (PDNode* child : node->GetChildren()) {
    CollectItemActors(child, out);
  }
}

// The states are added in the order of the header's enum, whose values OnStateChanged, Grab and
// Drop compare with the state index. Keep both orders the same.
PItem::PItem() {
  AddState("PItem::ITEM_GRABBED");
  AddState("PItem::ITEM_DROPPED");
  MatrixIdentity(m_initialMatrix);
  MatrixIdentity(m_placedMatrix);
}

PItem::~PItem() = default;

PNode* PItem::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

POCharRef* PItem::GetCharRef() const { return m_charRef.Get(); }
PPxActor* PItem::GetActor() const { return m_actor.Get(); }
PObjSwitch* PItem::GetItemSwitch() const { return m_switch.Get(); }

PCharacter* PItem::GetCharacter() const {
  POCharRef* charRef = m_charRef.Get();
  return charRef != nullptr ? charRef->GetCharacter() : nullptr;
}

PLevelPhysics* PItem::GetPhysics() const { return GetLevelPhysicsOf(GetCurrentLevel()); }

// With a behaviour entity the char ref comes from that entity, and an entity that is no PEntity
// yields none. The level object bearing this item's own name is looked up just when there is no
// entity at all.
void PItem::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  POCharRef* charRef = nullptr;
  if (PDNode* entity = GetBehaviourEntity()) {
    if (entity->IsOfType(PEntity::s_typeId)) {
      PObject* node = static_cast<PEntity*>(entity)->GetCharRefNode();
      charRef = node != nullptr ? node->AsCharRef() : nullptr;
    }
  } else if (PLevel* level = GetCurrentLevel()) {
    PObject* node = AsObject(level->GetObjectByName(GetName()));
    charRef = node != nullptr ? node->AsCharRef() : nullptr;
  }
  if (charRef != nullptr) {
    BindCharRef(charRef);
  }
  // The handle doubles as the "already registered" flag, so a second InitOnce adds no second
  // listener. FinalCleanup uses it to deregister from the same physics object.
  if (PLevelPhysics* physics = GetPhysics();
      physics != nullptr && m_physicsListened.Get() == nullptr) {
    physics->RegisterEventIdListener(ePhysicsEvent::ePhysicsReset, this);
    m_physicsListened = physics;
  }
}

void PItem::AttachCharRef(POCharRef* charRef) {
  if (charRef != nullptr) {
    BindCharRef(charRef);
  }
}

// The char ref must not be null; both callers check this. Binding again replaces the handles of
// the earlier char ref.
void PItem::BindCharRef(POCharRef* charRef) {
  m_charRef = charRef;
  MatrixIdentity(m_placedMatrix);
  PCharacter* character = charRef->GetCharacter();
  PObject* root = character != nullptr ? character->GetRootObject() : nullptr;
  // Both branches leave the initial matrix at identity. Without a root actor the vertical offset
  // isn't measured and keeps its value, 0 by default.
  if (root != nullptr && root->IsOfType(PPxActor::s_typeId)) {
    m_actor = static_cast<PPxActor*>(root);
    MatrixIdentity(m_initialMatrix);
    CaptureYOffset();
  } else {
    m_actor = nullptr;
    m_initialMatrix = m_placedMatrix;
  }
  PDNode* itemSwitch = character != nullptr ? character->GetObjectByName(kSwitchName) : nullptr;
  m_switch = itemSwitch != nullptr && itemSwitch->IsOfType(PObjSwitch::s_typeId)
                 ? static_cast<PObjSwitch*>(itemSwitch)
                 : nullptr;
  // Comes after m_charRef is set, because the actors are found through it. The groups change here
  // although no state is entered.
  SetCollisionGroups(kDroppedGroup);
}

void PItem::FinalCleanup() {
  if (PLevelPhysics* physics = m_physicsListened.Get()) {
    physics->DeregisterEventIdListener(ePhysicsEvent::ePhysicsReset, this);
  }
  m_physicsListened = nullptr;
  PStateMachine::FinalCleanup();
}

int PItem::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (eventId == ePhysicsEvent::ePhysicsReset) {
    return 1;
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

// Actors in groups other than 0, 10 and 11 keep theirs, so special parts of a model survive a grab
// and a drop. An actor that starts in group 0 moves to 10 or 11 here and doesn't return to 0.
void PItem::SetCollisionGroups(int group) {
  PBaseArray<PPxActor> actors;
  CollectItemActors(GetCharacter(), actors);
  for (PPxActor* actor : actors) {
    const int current = actor->GetGroup();
    if (current == 0 || current == kGrabbedGroup || current == kDroppedGroup) {
      actor->SetGroup(group, true);
    }
  }
}

// The transform-char-ref flag also records which of Freeze and Release ran last: Freeze needs it
// set and clears it, Release needs it clear and sets it. A repeated call of either therefore does
// nothing.
void PItem::Freeze() {
  PPxActor* actor = m_actor.Get();
  if (actor == nullptr || actor->GetTransformCharRef() == 0) {
    return;
  }
  actor->SetTransformCharRef(0);
  actor->SetLocalMatrix(m_initialMatrix);
  actor->StoreTransformPose();
  actor->SetKinematic(1);
}

// The actor takes the char ref's world matrix before the pose is pushed, so the body starts where
// the held model was. The local matrix goes back to the initial one last, after the pose has been
// pulled from physics.
void PItem::Release() {
  PPxActor* actor = m_actor.Get();
  POCharRef* charRef = m_charRef.Get();
  if (actor == nullptr || charRef == nullptr || actor->GetTransformCharRef() != 0) {
    return;
  }
  actor->SetKinematic(0);
  actor->SetLocalMatrix(charRef->GetWorldMatrix());
  actor->SetTransformCharRef(1);
  actor->StoreTransformPose();
  actor->ResetPhysics();
  actor->PushPoseToPhysics();
  actor->SetFollowParent(1);
  actor->PullPoseFromPhysics();
  actor->SetLocalMatrix(m_initialMatrix);
}

void PItem::OnStateChanged() {
  PStateMachine::OnStateChanged();
  POCharRef* charRef = m_charRef.Get();
  switch (GetStateIndex()) {
    case ITEM_GRABBED: {
      MatrixIdentity(m_placedMatrix);
      SetCollisionGroups(kGrabbedGroup);
      Freeze();
      // An identity local matrix puts the model at its parent's origin. The fade factor while held
      // is 0.5, or 0 on platform targets 4 and 5; a drop sets it to 0 in either case.
      if (charRef != nullptr) {
        PMatrix identity;
        charRef->SetLocalMatrix(MatrixIdentity(identity));
        charRef->SetFadeAwayFactor(IsTouchPlatform() ? 0.0f : 0.5f);
      }
      break;
    }
    case ITEM_DROPPED:
      if (PObjSwitch* itemSwitch = m_switch.Get()) {
        itemSwitch->SetWhich(0);
      }
      SetCollisionGroups(kDroppedGroup);
      Release();
      // Read after Release, so the placed matrix holds the pose the item has once physics has it
      // back.
      if (charRef != nullptr) {
        m_placedMatrix = charRef->GetWorldMatrix();
        charRef->SetFadeAwayFactor(0.0f);
      }
      break;
    default:
      break;
  }
}

void PItem::Grab() {
  if (GetStateIndex() != ITEM_GRABBED) {
    SetStateIndex(ITEM_GRABBED);
  }
}

// The matrix is restored before the state change, because entering ITEM_DROPPED records the char
// ref's world matrix as the placed one. An item that isn't grabbed can still be moved by restore,
// but its state stays.
void PItem::Drop(bool restore) {
  POCharRef* charRef = m_charRef.Get();
  if (restore && charRef != nullptr && m_actor.Get() == nullptr) {
    charRef->SetLocalMatrix(m_placedMatrix);
  }
  if (GetStateIndex() == ITEM_GRABBED) {
    SetStateIndex(ITEM_DROPPED);
  }
}

// With validGroup -1 bits 5, 10 and 21 are cleared, which gives 0xFFDFFBDF; with 11 it is
// 0xFFDFF3DF. Group 11 is otherwise set, so another dropped item blocks the spot. The range test
// keeps the shift defined for a 32-bit mask.
unsigned PItem::PlacementQueryMask(int validGroup) {
  unsigned mask = ~0u;
  for (int group : {kFreeGroupA, kGrabbedGroup, kFreeGroupB}) {
    mask &= ~(1u << group);
  }
  if (validGroup >= 0 && validGroup < 32) {
    mask &= ~(1u << validGroup);
  }
  return mask;
}

// A missing switch, box, physics or scene counts as a free spot; just an overlap found by the
// query refuses the drop.
bool PItem::CanBeDropped() {
  PObjSwitch* itemSwitch = m_switch.Get();
  if (itemSwitch == nullptr) {
    return true;
  }
  PObject* grabbed = AsObject(itemSwitch->GetChildByName(kGrabbedName));
  PBoundingBox* box = grabbed != nullptr ? grabbed->GetWorldBoundingBox() : nullptr;
  if (box == nullptr || box->GetRadius() <= 0.0f) {
    return true;
  }
  PLevelPhysics* physics = GetPhysics();
  PxScene* scene = physics != nullptr ? physics->GetScene() : nullptr;
  if (scene == nullptr) {
    return true;
  }
  // Half extents and centre come from the corners: min (1, 0, 2) and max (3, 4, 6) give half
  // extents (1, 2, 2) and centre (2, 2, 4). The pose has no rotation, since the world box is
  // aligned to the axes.
  const PVec3& hi = box->GetMax();
  const PVec3& lo = box->GetMin();
  const PxBoxGeometry geometry((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f);
  const PxTransform pose(PxVec3((hi.x + lo.x) * 0.5f, (hi.y + lo.y) * 0.5f, (hi.z + lo.z) * 0.5f));
  const PxSceneQueryFilterData filter(
      PxFilterData(PlacementQueryMask(m_validIntersectGroup), 0, 0, 0),
      PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC);
  PxShape* hit = nullptr;
  physics->LockScene();
  // One hit slot is enough to know whether the spot is taken. If more shapes overlap than fit,
  // PhysX returns -1, which isn't 0 either and so also refuses the drop.
  const PxI32 count = scene->overlapMultiple(geometry, pose, &hit, 1, filter);
  physics->UnlockScene();
  return count == 0;
}

void PItem::ResetTransform() {
  if (POCharRef* charRef = m_charRef.Get()) {
    charRef->SetLocalMatrix(m_initialMatrix);
  }
}

// A box whose lower y is -0.5 gives an offset of 0.5. Without an actor or box the old offset
// stays.
void PItem::CaptureYOffset() {
  PPxActor* actor = m_actor.Get();
  PBoundingBox* box = actor != nullptr ? actor->GetLocalBoundingBox() : nullptr;
  if (box != nullptr) {
    m_yOffset = -box->GetMin().y;
  }
}

void PItem::SetGrabbedVisible(bool visible) {
  POCharRef* charRef = m_charRef.Get();
  if (charRef != nullptr && GetStateIndex() == ITEM_GRABBED) {
    charRef->SetVisible(visible ? 1 : 0);
  }
}

// Raises the model by the vertical offset so that the actor's lowest point rests on the position:
// y 3 with offset 0.5 places the char ref at 3.5.
void PItem::SetPlacedPosition(const PVec3& position) {
  if (POCharRef* charRef = m_charRef.Get()) {
    charRef->SetPosition(PVec3{position.x, position.y + m_yOffset, position.z});
  }
}

void PItem::SetPlacedRotation(const PQuat& rotation) {
  if (POCharRef* charRef = m_charRef.Get()) {
    charRef->SetQuaternion(rotation);
  }
}

// The box is left untouched when no source is found, so the caller should set it beforehand. A
// switch without an "itemGrabbed" child gives no source; the char ref isn't used in its place.
void PItem::GetGrabbedBox(PBoundingBox& box) {
  PObject* source = m_charRef.Get();
  if (PObjSwitch* itemSwitch = m_switch.Get()) {
    source = AsObject(itemSwitch->GetChildByName(kGrabbedName));
  }
  if (PBoundingBox* world = source != nullptr ? source->GetWorldBoundingBox() : nullptr) {
    world->CopyTo(box);
  }
}

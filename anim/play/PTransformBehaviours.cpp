/*
 * Behaviours that place one scene object from another. Names are resolved to node handles during
 * initialisation, and FrameMove then reads the source's transform and writes it to the driven
 * object. PTransformObject and the aim behaviour derived from it keep both ends in
 * PTransformHelper, resolve them again on activation, and save the destination so that
 * deactivation can put it back. PTransformCharRef takes its frame step from a character list event
 * instead, which makes it run after the characters. A missing node generally ends in a
 * switched-off behaviour or a skipped frame, not an error.
 */
#include "anim/play/PTransformBehaviours.h"

#include <cmath>

#include "core/PMatrix.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/level/PScreenGroup.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {

// Null gives null, as does a node of another type, so lookup results can be passed in unchecked.
// The same holds for the next two helpers.
PGroup* AsGroup(PNode* node) {
  return node != nullptr && node->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(node) : nullptr;
}

PObject* AsObject(PNode* node) {
  return node != nullptr && node->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(node)
                                                              : nullptr;
}

POCharRef* AsCharRef(PNode* node) {
  return node != nullptr && node->IsOfType(POCharRef::s_typeId) ? static_cast<POCharRef*>(node)
                                                                : nullptr;
}

// The char ref that shows a group that is a character, or null.
PObject* CharRefOfGroup(PDNode* node) {
  PGroup* group = AsGroup(node);
  return group != nullptr && group->GetCharacter() != nullptr ? group->GetCharacterCharRef()
                                                              : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PTransformHelper

void PTransformHelper::Resolve(PBehaviour* owner) {
  m_owner = owner;
  if (IsEmpty()) {
    return;
  }
  // Cleared first so that a name which no longer resolves leaves null and not the node of an
  // earlier call. The return above comes before this, so an end without names keeps the handles it
  // has.
  m_object = nullptr;
  m_charRef = nullptr;
  PGroup* ownGroup = owner != nullptr ? AsGroup(owner->GetParentGroup()) : nullptr;
  PGroup* group = ownGroup;
  // A layer name replaces the owner's group altogether: if the level has no such layer, the group
  // is null and nothing is looked up, with no fallback to the owner's group.
  if (!m_layerName.IsEmpty()) {
    PLevel* level = GetCurrentLevel();
    group = level != nullptr ? level->GetLayerByName(m_layerName.c_str()) : nullptr;
  }
  if (!m_charRefName.IsEmpty() && group != nullptr) {
    m_charRef = AsCharRef(group->GetNodeByName(m_charRefName.c_str()));
  }
  if (group != nullptr) {
    POCharRef* charRef = m_charRef.Get();
    // An object name is searched inside the char ref's character when a char ref was found. A char
    // ref name that found nothing leaves the search in the group itself; a char ref without a
    // character leaves the object null.
    PGroup* where = charRef != nullptr ? charRef->GetCharacter() : group;
    if (m_objectName.IsEmpty()) {
      // Naming only a char ref makes the char ref itself the object.
      m_object = charRef;
    } else if (where != nullptr) {
      m_object = where->GetNodeByName(m_objectName.c_str());
    }
  }
  // Done after the object lookup on purpose of order: the implied char ref neither redirects the
  // search above nor becomes the object. It applies only when the search group is the owner's own,
  // so an end in another layer gets no implied char ref.
  if (m_charRefName.IsEmpty() && group != nullptr && group == ownGroup) {
    m_charRef = AsCharRef(CharRefOfGroup(group));
  }
}

POCharRef* PTransformHelper::GetCharRef() const {
  if (POCharRef* charRef = m_charRef.Get()) {
    return charRef;
  }
  return AsCharRef(m_object.Get());
}

bool PTransformHelper::GetPosition(PVec3& out) const {
  // The object comes first because it may be a part inside the character, away from the char ref's
  // own position. If neither is there, out is left untouched.
  if (PObject* object = AsObject(m_object.Get())) {
    object->GetWorldPosition(out);
    return true;
  }
  if (POCharRef* charRef = m_charRef.Get()) {
    charRef->GetWorldPosition(out);
    return true;
  }
  return false;
}

void PTransformHelper::CopyFrom(const PTransformHelper& other) {
  m_layerName = other.m_layerName;
  m_charRefName = other.m_charRefName;
  m_objectName = other.m_objectName;
  // The handles are copied along with the names, so the copy points at the same nodes until its
  // own Resolve runs. The owner is not copied; Resolve sets it.
  m_object = other.m_object.Get();
  m_charRef = other.m_charRef.Get();
}

// ---------------------------------------------------------------------------------------------
// PTransformObject

PNODE_DESCRIPTION(PTransformObject) {
  using T = PTransformObject;
  // The names live inside the two helpers, so their rows go through accessors, while the flags
  // bind to members directly. The Listed numbers end at 10 and PAimConstraintBehaviour's table
  // goes on with 11, so look at both when adding a listed row.
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::GetSrcObjectName, &T::SetSrcObjectName>("SrcObjectName").Listed(1),
      Attr::String<&T::GetSrcLayerName, &T::SetSrcLayerName>("SrcLayerName").Listed(2),
      Attr::String<&T::GetSrcCharRefName, &T::SetSrcCharRefName>("SrcCharRefName").Listed(3),
      Attr::String<&T::GetDstObjectName, &T::SetDstObjectName>("DstObjectName").Listed(4),
      Attr::String<&T::GetDstLayerName, &T::SetDstLayerName>("DstLayerName").Listed(5),
      Attr::String<&T::GetDstCharRefName, &T::SetDstCharRefName>("DstCharRefName").Listed(6),
      Attr::Bool<&T::m_position, &T::m_position>("Position").Listed(7),
      Attr::Bool<&T::m_localScale, &T::m_localScale>("LocalScale").Listed(8),
      Attr::Bool<&T::m_localOrientation, &T::m_localOrientation>("LocalOrientation").Listed(9),
      Attr::Bool<&T::m_renderDstCharRefIntoScreen, &T::m_renderDstCharRefIntoScreen>(
          "RenderDstCharRefIntoScreen")
          .Listed(10),
      Script::Method<&T::IsConnected>("IsConnected"),
      Script::Action<&T::SetDstCharRefName>("SetDstCharRefName"),
      Script::Action<&T::SetDstLayerName>("SetDstLayerName"),
      Script::Action<&T::SetDstObjectName>("SetDstObjectName"),
      Script::Action<&T::SetSrcCharRefName>("SetSrcCharRefName"),
      Script::Action<&T::SetSrcLayerName>("SetSrcLayerName"),
      Script::Action<&T::SetSrcObjectName>("SetSrcObjectName"),
      Script::Method<&T::GetDstCharRefName>("GetDstCharRefName"),
      Script::Method<&T::GetDstLayerName>("GetDstLayerName"),
      Script::Method<&T::GetDstObjectName>("GetDstObjectName"),
      Script::Method<&T::GetSrcCharRefName>("GetSrcCharRefName"),
      Script::Method<&T::GetSrcLayerName>("GetSrcLayerName"),
      Script::Method<&T::GetSrcObjectName>("GetSrcObjectName"),
      Script::Action<&T::SetRenderDstCharRefIntoScreen>("SetRenderDstCharRefIntoScreen"),
      Script::Method<&T::GetRenderDstCharRefIntoScreen>("GetRenderDstCharRefIntoScreen"),
      Script::Action<&T::SetLocalScale>("SetLocalScale"),
      Script::Method<&T::GetLocalScale>("GetLocalScale"),
      Script::Action<&T::SetLocalOrientation>("SetLocalOrientation"),
      Script::Method<&T::GetLocalOrientation>("GetLocalOrientation"),
      Script::Action<&T::SetPosition>("SetPosition"),
      Script::Method<&T::GetPosition>("GetPosition"),
      Script::Method<&T::GetSrcObject>("GetSrcObject"),
      Script::Method<&T::GetDstObject>("GetDstObject"),
      Script::Method<&T::GetDstCharRef>("GetDstCharRef"),
      Script::Action<&T::SetActiveInsideCutscenes>("SetActiveInsideCutscenes"),
      Script::Method<&T::GetActiveInsideCutscenes>("GetActiveInsideCutscenes"),
  };
  static constexpr PClassDescription kDescription{.typeName = "TransformObject", .rows = kRows};
};
PNODE_DEFINE(PTransformObject);

PNode* PTransformObject::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](PTransformObject& from, PTransformObject& to) {
    to.m_source.CopyFrom(from.m_source);
    to.m_destination.CopyFrom(from.m_destination);
  });
}

PObject* PTransformObject::GetSrcObject() const { return AsObject(m_source.GetObject()); }

PObject* PTransformObject::GetDstObject() const { return AsObject(m_destination.GetObject()); }

void PTransformObject::ResolveEnds(bool sourceFirst) {
  if (sourceFirst) {
    m_source.Resolve(this);
    m_destination.Resolve(this);
  } else {
    m_destination.Resolve(this);
    m_source.Resolve(this);
  }
}

void PTransformObject::SaveDestination() {
  PObject* destination = GetDstObject();
  // Without a destination the values saved earlier stay as they are.
  if (destination == nullptr) {
    return;
  }
  m_savedRotation = destination->GetQuaternion();
  m_savedScale = destination->GetScale();
  m_savedPosition = destination->GetPosition();
  m_savedVisible = destination->GetVisible();
}

void PTransformObject::PostInitOnce(PDNode* group) {
  PBehaviour::PostInitOnce(group);
  ResolveEnds(true);
  // Both getters also check the type, so a name that resolves to a node which is not a PObject
  // counts as missing here.
  if ((m_source.IsEmpty() && m_destination.IsEmpty()) || GetSrcObject() == nullptr ||
      GetDstObject() == nullptr) {
    SetActive(false);
    return;
  }
  // With no char ref at the destination there is nothing to add to the level's screens, so the
  // flag is cleared for FrameMove and for scripts that read it.
  if (m_renderDstCharRefIntoScreen != 0 && m_destination.GetCharRef() == nullptr) {
    m_renderDstCharRefIntoScreen = 0;
  }
  // Has to come before the switching below: OnDeactivate writes the saved transform back, and the
  // members start out with scale (0, 0, 0) and visibility 0. Going off first turns the following
  // SetActive(true) into a real change even if the behaviour was already active.
  SaveDestination();
  SetActive(false);
  SetActive(true);
}

void PTransformObject::OnActivate() {
  PBehaviour::OnActivate();
  // The script setters change only the names, so new names take effect here, at the next
  // activation. The save follows the resolving because it must read the destination now in use,
  // before FrameMove writes to it.
  ResolveEnds(false);
  SaveDestination();
  // The order matches the slots of m_registered. An end that names only a char ref has that node
  // as its object too, so for the destination slots 0 and 2 hold the same node; it is then
  // registered once per slot and deregistered once per slot.
  POCharRef* ends[4] = {m_destination.GetResolvedCharRef(), m_source.GetResolvedCharRef(),
                        AsCharRef(m_destination.GetObject()), AsCharRef(m_source.GetObject())};
  for (int i = 0; i < 4; ++i) {
    // A filled slot means the registration still stands, so activating again without a
    // deactivation in between does not repeat it.
    if (ends[i] != nullptr && m_registered[i].Get() == nullptr) {
      ends[i]->RegisterTriggerBehaviour(this);
      m_registered[i] = ends[i];
    }
  }
}

void PTransformObject::OnDeactivate() {
  PBehaviour::OnDeactivate();
  PObject* destination = GetDstObject();
  PDNode* group = GetParentGroup();
  // While the group is being cleaned up the destination is left alone; only the registrations are
  // undone.
  const bool cleaningUp = group != nullptr && group->GetNodeState() == kCleanedUp;
  if (destination != nullptr && IsInitialized() && !cleaningUp) {
    destination->SetQuaternion(m_savedRotation);
    destination->SetPosition(m_savedPosition);
    destination->SetScale(m_savedScale);
    destination->SetVisible(m_savedVisible);
  }
  // Works from the remembered handles, not from the ends, which may have been resolved to other
  // nodes since. Emptying each slot lets the next activation register again.
  for (PNodeHandle<POCharRef>& registered : m_registered) {
    if (POCharRef* charRef = registered.Get()) {
      charRef->DeregisterTriggerBehaviour(this);
    }
    registered = nullptr;
  }
}

void PTransformObject::FrameMove(float) {
  PObject* source = GetSrcObject();
  PObject* destination = GetDstObject();
  if (!GetActive() || source == nullptr || destination == nullptr) {
    return;
  }
  if (m_position != 0) {
    PVec3 at;
    source->GetWorldPosition(at);
    destination->SetWorldPosition(at);
  }
  if (m_localScale != 0) {
    // The source's scale is multiplied by its base scale per axis: scale (2, 1, 1) with base (0.5,
    // 1, 3) gives the destination (1, 1, 3).
    const PVec3& s = source->GetScale();
    const PVec3& b = source->GetBaseScale();
    destination->SetScale(PVec3{s.x * b.x, s.y * b.y, s.z * b.z});
  }
  if (m_localOrientation != 0) {
    // The flag hands over two things: the source's own rotation, then the rotation of its world
    // matrix. The matrix goes last, so keep this order.
    destination->SetRotation(source->GetRotation());
    destination->SetRotationMatrix(source->GetWorldMatrix());
  }
  // Visibility follows the source whatever the flags say, and it is set before the test below, so
  // a hidden source also keeps the char ref off the screens. The char ref is added anew on each
  // frame that passes.
  destination->SetVisible(source->GetVisible());
  if (destination->GetVisible() != 0 && m_renderDstCharRefIntoScreen != 0) {
    POCharRef* charRef = m_destination.GetCharRef();
    PLevel* level = GetCurrentLevel();
    if (charRef != nullptr && level != nullptr && level->GetLevelScreens() != nullptr) {
      level->GetLevelScreens()->AddScreenCharRef(charRef);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// PAimConstraintBehaviour

PNODE_DESCRIPTION(PAimConstraintBehaviour) {
  using A = PAimConstraintBehaviour;
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&A::m_scale, &A::m_scale>("Scale").Listed(11),
      Script::Action<&A::SetScale>("SetScale"),
      Script::Method<&A::GetScale>("GetScale"),
  };
  static constexpr PClassDescription kDescription{.typeName = "AimConstraintBehaviour",
                                                  .rows = kRows};
};
PNODE_DEFINE(PAimConstraintBehaviour);

PNode* PAimConstraintBehaviour::Clone(PNode* target) {
  // The new node is made here, so that the base clone receives an existing target of this class
  // and only has to fill it. A given target may be of another type, hence the check before the
  // scale flag is copied.
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PTransformObject::Clone(target);
  if (target->IsOfType(s_typeId)) {
    static_cast<PAimConstraintBehaviour*>(target)->m_scale = m_scale;
  }
  return target;
}

void PAimConstraintBehaviour::FrameMove(float) {
  if (!GetActive()) {
    return;
  }
  PVec3 from;
  PVec3 to;
  // The source is the point aimed at and the destination the one that turns. The base class's
  // FrameMove is not called, so the position, scale and orientation flags and the source's
  // visibility have no effect here.
  if (!GetSource().GetPosition(to) || !GetDestination().GetPosition(from)) {
    return;
  }
  const PVec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
  PObject* destination = GetDstObject();
  // Mirrors the fallback in GetPosition: when the position came from the char ref for want of an
  // object, the char ref is what gets turned.
  if (destination == nullptr) {
    destination = GetDestination().GetResolvedCharRef();
  }
  if (destination == nullptr) {
    return;
  }
  // From (0, 0, 0) to (3, 0, 4) the length is 5; it decides whether there is a direction and
  // serves as the stretch below.
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Coinciding ends give no direction: the rotation stays as it is.
  if (length > 0.000001f) {
    PMatrix aim;
    MatrixFromAtUp(aim, d, PVec3{0.0f, 1.0f, 0.0f});
    destination->SetRotationMatrix(aim);
  }
  // Outside the direction test, so coinciding ends still get a scale. A distance of 5 gives (1, 1,
  // 5); 0.004 is raised to 0.01, which keeps the z axis from collapsing to zero.
  if (m_scale != 0) {
    destination->SetScale(PVec3{1.0f, 1.0f, length < 0.01f ? 0.01f : length});
  }
}

// ---------------------------------------------------------------------------------------------
// PTransformCharRef

PNODE_DESCRIPTION(PTransformCharRef) {
  using T = PTransformCharRef;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_charRefName, &T::m_charRefName>("CharRefName").Listed(0),
      Attr::String<&T::m_layerName, &T::m_layerName>("LayerName").Listed(1),
      Script::Method<&T::GetCharRefName>("GetCharRefName"),
      Script::Action<&T::SetCharRefName>("SetCharRefName"),
      Script::Method<&T::GetLayerName>("GetLayerName"),
      Script::Action<&T::SetLayerName>("SetLayerName"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "TransformCharRef", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PTransformCharRef);

// FrameMove is called from OnEvent instead; with a regular frame pass as well, the placement could
// be copied before the characters have moved.
PTransformCharRef::PTransformCharRef() { SetFrameMoveMode(kFrameMoveNone); }

PNode* PTransformCharRef::Clone(PNode* target) { return PCloneFromRows<PBehaviour>(*this, target); }

void PTransformCharRef::FinalCleanup() {
  // Deregisters from the list that was remembered at registration and does not ask the current
  // level, which need not have the same list by now.
  if (PDNode* list = m_eventSource.Get()) {
    list->DeregisterEventIdListener(eLevelCharacterEvent::ePostFrameMove, this);
  }
  m_eventSource = nullptr;
  PBehaviour::FinalCleanup();
}

void PTransformCharRef::PostInitOnce(PDNode* group) {
  PBehaviour::PostInitOnce(group);
  PLevel* level = GetCurrentLevel();
  PNode* characters = level != nullptr ? level->GetLevelCharacters() : nullptr;
  if (characters != nullptr && characters->IsOfType(PDNode::s_typeId)) {
    auto* list = static_cast<PDNode*>(characters);
    // Registered before it is known whether the char ref exists. OnEvent checks GetActive each
    // time, so a behaviour that is switched on later needs no new registration.
    list->RegisterEventIdListener(eLevelCharacterEvent::ePostFrameMove, this);
    m_eventSource = list;
  }
  m_source = GetTarget();
  if (m_source.Get() != nullptr) {
    PGroup* layer = nullptr;
    // Without a layer name the layer is found in two steps: the char ref showing the behaviour's
    // own character, then the group that char ref sits in. A behaviour outside a character gets no
    // layer this way.
    if (m_layerName.IsEmpty()) {
      PObject* own = CharRefOfGroup(GetParentGroup());
      layer = own != nullptr ? AsGroup(own->GetParentGroup()) : nullptr;
    } else if (level != nullptr) {
      layer = level->GetLayerByName(m_layerName.c_str());
    }
    m_layer = layer;
    m_charRef = layer != nullptr ? AsObject(layer->GetNodeByName(m_charRefName.c_str())) : nullptr;
  }
  // A missing target, layer or named node all arrive here as a null char ref.
  if (m_charRef.Get() == nullptr) {
    SetActive(false);
  }
}

int PTransformCharRef::OnEvent(int groupId, int eventId, PDNode* sender,
                               PEventParameter* parameter) {
  if (groupId == eLevelCharacterEvent::kGroupId &&
      eventId == eLevelCharacterEvent::ePostFrameMove) {
    // An event without a float parameter counts as a step of 0. The event ends here with 0 and is
    // not passed to PBehaviour, even when the behaviour is inactive.
    PFloatEventParameter* step = parameter != nullptr ? parameter->AsFloatParameter() : nullptr;
    if (GetActive()) {
      FrameMove(step != nullptr ? step->GetValue() : 0.0f);
    }
    return 0;
  }
  return PBehaviour::OnEvent(groupId, eventId, sender, parameter);
}

void PTransformCharRef::FrameMove(float) {
  PObject* charRef = m_charRef.Get();
  PObject* source = AsObject(m_source.Get());
  if (!GetActive() || charRef == nullptr || source == nullptr) {
    return;
  }
  // While the own character is hidden, the char ref keeps its last placement. A behaviour outside
  // a character has no such char ref and carries on.
  if (PObject* own = CharRefOfGroup(GetParentGroup()); own != nullptr && own->GetVisible() == 0) {
    return;
  }
  // Held as a copy, so it stays fixed while the char ref's matrix is being set. A world matrix
  // goes in as a local one, so the char ref lands exactly on the source when its parents add no
  // transform of their own.
  const PMatrix placement = source->GetWorldMatrix();
  charRef->SetLocalMatrix(placement);
}

// ---------------------------------------------------------------------------------------------
// PFollowParentBehaviour

PNODE_DESCRIPTION(PFollowParentBehaviour) {
  using F = PFollowParentBehaviour;
  static constexpr PClassRow kRows[] = {
      Attr::String<&F::m_parentName, &F::m_parentName>("ParentName").Listed(0),
      Script::Action<&F::SetParentName>("SetParentName"),
      Script::Method<&F::GetParentName>("GetParentName"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "FollowParentBehaviour", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PFollowParentBehaviour);

// The default name is the text "0", so without a ParentName InitOnce looks for a node called "0".
PFollowParentBehaviour::PFollowParentBehaviour() { m_parentName.Format("%d", 0); }

PNode* PFollowParentBehaviour::Clone(PNode* target) {
  return PCloneFromRows<PBehaviour>(*this, target);
}

void PFollowParentBehaviour::FinalCleanup() {
  m_parent = nullptr;
  m_follower = nullptr;
  m_group = nullptr;
  PBehaviour::FinalCleanup();
}

PObject* PFollowParentBehaviour::GroupCharRef() const { return CharRefOfGroup(m_group.Get()); }

void PFollowParentBehaviour::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  // Kept because InitRun and FrameMove find the char ref through this handle.
  m_group = group;
  m_parent = group != nullptr ? group->GetNodeByName(m_parentName.c_str()) : nullptr;
  m_follower = GetTarget();
  // A node that is not a PObject counts as missing, for the parent as well as for the follower.
  if (AsObject(m_parent.Get()) == nullptr || AsObject(m_follower.Get()) == nullptr) {
    SetActive(false);
  }
}

void PFollowParentBehaviour::InitRun() {
  // In a group that is not a character the height keeps its value, which is 0 to begin with.
  if (PObject* charRef = GroupCharRef()) {
    m_savedHeight = charRef->GetPosition().y;
  }
}

void PFollowParentBehaviour::FrameMove(float) {
  PObject* parent = AsObject(m_parent.Get());
  PObject* follower = AsObject(m_follower.Get());
  if (parent == nullptr || follower == nullptr) {
    return;
  }
  // A hidden character leaves the follower where it was; a group without a char ref does not stop
  // the following.
  if (PObject* charRef = GroupCharRef(); charRef != nullptr && charRef->GetVisible() == 0) {
    return;
  }
  PVec3 p;
  parent->GetWorldPosition(p);
  // Replaces only the height: a parent at (4, 7, -2) with a saved height of 1.5 puts the follower
  // at (4, 1.5, -2), so the parent's rising and falling is not passed on.
  p.y = m_savedHeight;
  follower->SetWorldPosition(p);
}

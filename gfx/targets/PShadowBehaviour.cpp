/*
 * Places a ready-made shadow object on static ground below a target object and drives a fade from
 * the height. InitOnce finds the target and the shadow object, PostInitOnce the optional animation
 * player, and FrameMove then works from those handles. Each FrameMove turns the ray's hit distance
 * into the player's time, converts the hit into the character's space where there is one, and
 * poses the shadow before showing it. A missed ray or OnDeactivate hides the shadow until a later
 * hit.
 */
#include "gfx/targets/PShadowBehaviour.h"

#include <cmath>

#include "core/PMath.h"
#include "core/PMatrix.h"
#include "core/PQuat.h"
#include "engine/PNodeDescription.h"
#include "physics/PLevelPhysicsRay.h"
#include "platform/px/PxPhysics.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PGroupCalls.h"
#include "scene/nodes/PObject.h"

namespace {

bool RotateShadowOf(PShadowBehaviour& node) { return node.GetRotateShadow(); }
void SetRotateShadowOf(PShadowBehaviour& node, bool on) { node.SetRotateShadow(on); }
float MaxCamDistanceOf(PShadowBehaviour& node) { return node.GetMaxCamDistance(); }
void SetMaxCamDistanceOf(PShadowBehaviour& node, float d) { node.SetMaxCamDistance(d); }

// The ground ray sees static objects only.
constexpr PxU32 kGroundFilterFlags = PxSceneQueryFilterFlag::eSTATIC;

PObject* AsObject(PNode* node) {
  return node != nullptr && node->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(node)
                                                              : nullptr;
}

PGroup* AsGroup(PDNode* node) {
  return node != nullptr && node->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(node) : nullptr;
}

}  // namespace

PNODE_DESCRIPTION(PShadowBehaviour) {
  using S = PShadowBehaviour;
  // MaxCamDistance goes through functions because its field holds the square, and RotateShadow
  // because its field is an int behind a bool attribute. The other rows bind straight to their
  // fields.
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&RotateShadowOf, &SetRotateShadowOf>("RotateShadow").Listed(1),
      Attr::String<&S::m_shadowObjectName, &S::m_shadowObjectName>("ShadowObjectName").Listed(2),
      Attr::String<&S::m_aniPlayerName, &S::m_aniPlayerName>("AniPlayerName").Listed(3),
      Attr::Float<&S::m_minDistance, &S::m_minDistance>("MinDistance").Listed(4),
      Attr::Float<&S::m_maxDistance, &S::m_maxDistance>("MaxDistance").Listed(5),
      Attr::Float<&MaxCamDistanceOf, &SetMaxCamDistanceOf>("MaxCamDistance").Listed(6),
      Script::FieldSet<&S::m_minDistance>("SetMinDistance"),
      Script::FieldSet<&S::m_maxDistance>("SetMaxDistance"),
      Script::FieldGet<&S::m_minDistance>("GetMinDistance"),
      Script::FieldGet<&S::m_maxDistance>("GetMaxDistance"),
      Script::Action<&SetMaxCamDistanceOf>("SetMaxCamDistance"),
      Script::Method<&MaxCamDistanceOf>("GetMaxCamDistance"),
      Script::Method<&RotateShadowOf>("GetRotateShadow"),
      Script::Action<&SetRotateShadowOf>("SetRotateShadow"),
      Script::FieldSet<&S::m_aniPlayerName>("SetAniPlayerName"),
      Script::FieldGet<&S::m_aniPlayerName>("GetAniPlayerName"),
      Script::FieldGet<&S::m_shadowObjectName>("GetShadowObjectName"),
      Script::FieldSet<&S::m_shadowObjectName>("SetShadowObjectName"),
  };
  static constexpr PClassDescription kDescription{.typeName = "ShadowBehaviour", .rows = kRows};
};
PNODE_DEFINE(PShadowBehaviour);

PShadowBehaviour* CreatePShadowBehaviour(const char* name) {
  return PShadowBehaviour::CreateNamed(name);
}

// The sign of a distance is lost in the square: -3 is stored as 9 and read back as 3.
float PShadowBehaviour::GetMaxCamDistance() const { return std::sqrt(m_maxCamDistanceSquared); }

// Only the authored values are copied. The handles, the shadow scale and the fade are left out, so
// the clone has to run its own InitOnce and PostInitOnce to find its nodes.
PNode* PShadowBehaviour::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](PShadowBehaviour& from, PShadowBehaviour& to) {
    to.m_minDistance = from.m_minDistance;
    to.m_maxDistance = from.m_maxDistance;
    to.m_maxCamDistanceSquared = from.m_maxCamDistanceSquared;
    to.m_rotateShadow = from.m_rotateShadow;
    to.m_shadowObjectName = from.m_shadowObjectName;
    to.m_aniPlayerName = from.m_aniPlayerName;
  });
}

void PShadowBehaviour::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  // A first target that is not a PObject leaves the handle null, and FrameMove then does nothing.
  m_target = AsObject(GetTarget());
  m_group = group;
  PGroup* owner = AsGroup(group);
  m_shadowObject =
      owner != nullptr ? AsObject(owner->GetObjectByName(m_shadowObjectName.c_str())) : nullptr;
  if (PObject* shadow = m_shadowObject.Get()) {
    // Hidden until a FrameMove finds ground, so it does not show at its authored place.
    shadow->SetVisibleIncludeChilds(0);
    m_shadowScale = shadow->GetScale();
  }
}

void PShadowBehaviour::PostInitOnce(PDNode* group) {
  PBehaviour::PostInitOnce(group);
  if (m_aniPlayerName.IsEmpty()) {
    return;
  }
  // The player is looked up in the parent group, while InitOnce searches the group it was passed.
  PGroup* parent = AsGroup(GetParentGroup());
  m_player = parent != nullptr ? parent->GetDependencyNodeByName(m_aniPlayerName.c_str()) : nullptr;
  if (PDNode* player = m_player.Get()) {
    const int on = 1;
    player->SetAttribute("Play", &on);
    player->SetAttribute("Pause", &on);
  }
}

void PShadowBehaviour::FinalCleanup() { PNode::FinalCleanup(); }

void PShadowBehaviour::SetPlayerTime(float t) {
  // Recorded even without a player, so GetFade follows the height either way.
  m_fade = t;
  if (PDNode* player = m_player.Get()) {
    player->SetAttribute("Time", &t);
  }
}

void PShadowBehaviour::FrameMove(float dt) {
  PObject* target = m_target.Get();
  PObject* shadow = m_shadowObject.Get();
  // With either object gone, the frame keeps the last fade and visibility.
  if (target == nullptr || shadow == nullptr) {
    return;
  }
  PVec3 from{};
  target->GetWorldPosition(from);
  // The ray is m_maxDistance long: from y = 5 with a distance of 3 it ends at y = 2, and ground
  // below that counts as no hit.
  const PVec3 to{from.x, from.y - m_maxDistance, from.z};
  PPhysicsRayHitData hit;
  const PxSceneQueryFilterData filter(PxFilterData(), kGroundFilterFlags);
  if (!RayCastSegment(from, to, hit, &filter)) {
    SetPlayerTime(1.0f);
    shadow->SetVisibleIncludeChilds(0);
    return;
  }
  // With distances 1 and 5, a hit 3 below the target gives (3 - 1) / (5 - 1) = 0.5; a hit nearer
  // than 1 stays at 0.
  SetPlayerTime(RemapClamped(hit.distance, m_minDistance, m_maxDistance, 0.0f, 1.0f));

  PVec3 position = hit.position;
  PVec3 normal = hit.normal;
  // The ray works in world space. With a character reference object, the hit is brought into that
  // object's space: the position as a point, the normal as a direction that ignores translation.
  // Otherwise the world values are used as they are.
  if (PObject* charRef = PGroupCalls::CharacterCharRef(m_group.Get())) {
    PMatrix inverse;
    MatrixInvertAffine(inverse, charRef->GetWorldMatrix());
    Vec3TransformPoint(position, hit.position, inverse);
    Vec3TransformVector(normal, hit.normal, inverse);
  }
  if (m_rotateShadow != 0) {
    // The ground normal gives the up axis and the target's turned z axis the heading, so the
    // shadow tilts with the slope and turns with the target.
    PVec3 forward{};
    Vec3RotateByQuat(forward, PVec3{0.0f, 0.0f, 1.0f}, target->GetRotation());
    PMatrix rotation;
    MatrixFromUpAt(rotation, normal, forward);
    PQuat q;
    QuatFromMatrix(q, rotation);
    shadow->SetRotationAndPosition(q, position);
  } else {
    // Only the position changes here; the shadow object keeps the rotation it has.
    shadow->SetPosition(position);
  }
  // Shown after the pose is set, so it never appears at its previous place.
  shadow->SetVisibleIncludeChilds(1);
}

void PShadowBehaviour::OnDeactivate() {
  PBehaviour::OnDeactivate();
  if (PObject* shadow = m_shadowObject.Get()) {
    shadow->SetVisibleIncludeChilds(0);
  }
}

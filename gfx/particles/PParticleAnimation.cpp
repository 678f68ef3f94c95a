/*
 * Offsets particles and moves animation controllers to the point that fits a particle's age.
 * PreInitOnce turns the controller names into nodes once, and ApplyToParticle then sets those
 * controllers for one particle at a time. The controllers and the values they drive are shared by
 * the particles, so a caller must read size, colour and texture index right after the call for
 * that particle, before the next one moves them on.
 */
#include "gfx/particles/PParticleAnimation.h"

#include <cmath>

#include "anim/PAniControllerBase.h"
#include "anim/control/PAniController.h"
#include "engine/PNodeDescription.h"
#include "gfx/particles/sim/PParticle.h"
#include "scene/nodes/PGroup.h"

namespace {

using A = PParticleAnimation;

// These adapters pass vectors by value for the script table, where the methods themselves use
// references.
PVec3 PositionValue(A& a) { return a.GetPosition(); }
void SetPositionValue(A& a, PVec3 p) { a.SetPosition(p); }
PVec4 ColorValue(A& a) { return a.GetColor(); }
void SetColorValue(A& a, PVec4 c) { a.SetColor(c); }

}  // namespace

PNODE_DESCRIPTION(PParticleAnimation) {
  static constexpr PClassRow kRows[] = {
      Attr::Vec3<&A::m_position, &A::m_position>("Position").Listed(1),
      Attr::Float<&A::GetSize, &A::SetSize>("Size").Listed(2),
      Attr::Color<&A::m_color, &A::m_color>("Color").Listed(3),
      Attr::Int<&A::GetTextureIndex, &A::SetTextureIndex>("TextureIndex").Listed(4),
      Attr::Float<&A::GetAnimLoopCount, &A::SetAnimLoopCount>("AnimLoopCount").Listed(5),
      Attr::StringList<&A::m_controllerNames, &A::m_controllerNames>("AniControllerNames")
          .Listed(6),
      Attr::NodeList<&A::m_controllers, &A::m_controllers>("AniControllers"),
      Script::Method<&PositionValue>("GetPosition"),
      Script::Action<&SetPositionValue>("SetPosition"),
      Script::Method<&A::GetSize>("GetSize"),
      Script::Action<&A::SetSize>("SetSize"),
      Script::Method<&ColorValue>("GetColor"),
      Script::Action<&SetColorValue>("SetColor"),
      Script::Method<&A::GetTextureIndex>("GetTextureIndex"),
      Script::Action<&A::SetTextureIndex>("SetTextureIndex"),
      Script::Method<&A::GetAnimLoopCount>("GetAnimLoopCount"),
      Script::Action<&A::SetAnimLoopCount>("SetAnimLoopCount"),
      Script::Method<&A::GetAniControllerNames>("GetAniControllerNames"),
      Script::Action<+[](A& a, int index, const char* name) {
        if (index >= 0) {
          a.GetAniControllerNames().SetAt(index, name);
        }
      }>("SetAniControllerNames"),
      Script::Method<&A::GetAniControllers>("GetAniControllers"),
  };
  static constexpr PClassDescription kDescription{.typeName = "ParticleAnimation", .rows = kRows};
};
PNODE_DEFINE(PParticleAnimation);

PNode* PParticleAnimation::Clone(PNode* target) {
  // The resolved controllers are not copied; the copy looks them up by name in its own
  // PreInitOnce.
  return CloneWithValues(*this, target, [](A& from, A& to) {
    to.m_position = from.m_position;
    to.m_size = from.m_size;
    to.m_color = from.m_color;
    to.m_textureIndex = from.m_textureIndex;
    to.m_animLoopCount = from.m_animLoopCount;
    for (int i = 0; i < from.m_controllerNames.GetCount(); ++i) {
      to.m_controllerNames.SetAt(i, from.m_controllerNames[i].c_str());
    }
  });
}

void PParticleAnimation::PreInitOnce(PDNode* group) {
  PBehaviour::PreInitOnce(group);
  if (m_controllerNames.GetCount() == 0) {
    return;
  }
  // A copy is needed because Split writes into the array that holds this text. An entry "A,B"
  // becomes the two names A and B.
  const PString first = m_controllerNames[0];
  m_controllerNames.Split(first.c_str(), ',');
  if (group == nullptr) {
    group = GetParentGroup();
  }
  if (group == nullptr || !group->IsOfType(PGroup::s_typeId)) {
    return;
  }
  auto* owner = static_cast<PGroup*>(group);
  for (int i = 0; i < m_controllerNames.GetCount(); ++i) {
    PDNode* node = owner->GetDependencyNodeByName(m_controllerNames[i].c_str());
    // Missing nodes and other types are skipped, so positions here need not match those in the
    // name list. ApplyToParticle relies on this check for its cast.
    if (node != nullptr && node->IsOfType(PAniControllerBase::s_typeId)) {
      m_controllers.Add(node);
    }
  }
}

void PParticleAnimation::ApplyToParticle(PParticle& particle) {
  particle.position.x += m_position.x;
  particle.position.y += m_position.y;
  particle.position.z += m_position.z;
  // Written as a negation so that a NaN count returns here as well as zero and negative ones.
  if (!(m_animLoopCount > 0.0f)) {
    return;
  }
  // 3 loops at age 0.5 give 1.5, so phase 0.5. A whole number wraps to 0: one loop at age 1 is
  // back at the start.
  const float phase = std::fmod(m_animLoopCount * particle.age, 1.0f);
  for (PDNode* node : m_controllers) {
    if (node->IsOfType(PAniController::s_typeId)) {
      static_cast<PAniController*>(node)->SetTime(0, phase, 0.0f);
    } else {
      static_cast<PAniControllerBase*>(node)->SetCurrentTime(phase);
    }
  }
}

/*
 * Builds and drives one cloned emitter per particle of a parent emitter. Attach stores the parent,
 * collects the templates by name and makes the clones; after that Update must run once per step to
 * pass each particle's age and position to its clone. The link between the two is the index alone:
 * entry k of m_emitters belongs to particle k, so the list must stay dense and in order.
 */
#include "gfx/particles/PChildEmitterSet.h"

#include "core/PRandom.h"
#include "engine/PNodeDescription.h"
#include "gfx/particles/PParticleEmitter.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PChildEmitterSet) {
  using S = PChildEmitterSet;
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&S::m_emitterNames, &S::m_emitterNames>("EmitterNames").Listed(1),
      Attr::Float<&S::GetPlayStartTime, &S::SetPlayStartTime>("PlayStartTime").Listed(2),
      Attr::Float<&S::GetPlayEndTime, &S::SetPlayEndTime>("PlayEndTime").Listed(3),
      Attr::Float<&S::GetTriggerExplosionTime, &S::SetTriggerExplosionTime>("TriggerExplosionTime")
          .Listed(4),
      Attr::Bool<&S::GetInheritPosition, &S::SetInheritPosition>("InheritPosition").Listed(5),
      Attr::NodeList<&S::m_sources, &S::m_sources>("SourceChildEmitters"),
      Script::Method<&S::GetEmitterNames>("GetEmitterNames"),
      Script::Action<&S::SetEmitterNameAt>("SetEmitterNames"),
      Script::Method<&S::GetPlayStartTime>("GetPlayStartTime"),
      Script::Action<&S::SetPlayStartTime>("SetPlayStartTime"),
      Script::Method<&S::GetPlayEndTime>("GetPlayEndTime"),
      Script::Action<&S::SetPlayEndTime>("SetPlayEndTime"),
      Script::Method<&S::GetTriggerExplosionTime>("GetTriggerExplosionTime"),
      Script::Action<&S::SetTriggerExplosionTime>("SetTriggerExplosionTime"),
      Script::Method<&S::GetInheritPosition>("GetInheritPosition"),
      Script::Action<&S::SetInheritPosition>("SetInheritPosition"),
      Script::Method<&S::GetEmitters>("GetEmitters"),
      Script::Method<&S::GetSourceChildEmitters>("GetSourceChildEmitters"),
  };
  static constexpr PClassDescription kDescription{.typeName = "ChildEmitterSet", .rows = kRows};
};
PNODE_DEFINE(PChildEmitterSet);

// The reference is to one member array, so a later call overwrites what an earlier one returned.
// Dead clones are left out, so an index here need not be the particle's index; GetEmitter keeps
// that numbering.
PBaseArray<PDNode>& PChildEmitterSet::GetEmitters() {
  m_emitterView.Clear();
  for (const PNodeHandle<PDNode>& emitter : m_emitters) {
    if (PDNode* node = emitter.Get()) {
      m_emitterView.Add(node);
    }
  }
  return m_emitterView;
}

void PChildEmitterSet::SetEmitterNameAt(int index, const char* name) {
  if (index >= 0) {
    m_emitterNames.SetAt(index, name);
  }
}

PNode* PChildEmitterSet::Clone(PNode* target) {
  // Only the settings are copied. The parent, the templates and the clones belong to the attached
  // set, and the copy gets its own through Attach.
  return CloneWithValues(*this, target, [](PChildEmitterSet& from, PChildEmitterSet& to) {
    for (int i = 0; i < from.m_emitterNames.GetCount(); ++i) {
      to.m_emitterNames.Add(from.m_emitterNames[i].c_str());
    }
    to.m_playStartTime = from.m_playStartTime;
    to.m_playEndTime = from.m_playEndTime;
    to.m_triggerExplosionTime = from.m_triggerExplosionTime;
    to.m_inheritPosition = from.m_inheritPosition;
  });
}

PParticleEmitter* PChildEmitterSet::GetParentEmitter() const {
  // The cast holds because Attach alone sets the handle, from a PParticleEmitter.
  return static_cast<PParticleEmitter*>(m_parent.Get());
}

PParticleEmitter* PChildEmitterSet::GetEmitter(int k) const {
  if (k < 0 || k >= int(m_emitters.size())) {
    return nullptr;
  }
  return static_cast<PParticleEmitter*>(m_emitters[std::size_t(k)].Get());
}

void PChildEmitterSet::Attach(PParticleEmitter* emitter) {
  // The first parent is kept as long as it lives; further calls change nothing.
  if (m_parent.Get() != nullptr || emitter == nullptr) {
    return;
  }
  m_parent = emitter;
  PDNode* group = GetParentGroup();
  if (group != nullptr && group->IsOfType(PGroup::s_typeId)) {
    auto* owner = static_cast<PGroup*>(group);
    for (int i = 0; i < m_emitterNames.GetCount(); ++i) {
      PDNode* node = owner->GetObjectByName(m_emitterNames[i].c_str());
      if (node == nullptr || !node->IsOfType(PObject::s_typeId)) {
        continue;
      }
      PShape* shape = static_cast<PObject*>(node)->GetShape();
      // Names that lead to no object, or to an object whose shape is not an emitter, are skipped;
      // CreateChildEmitters casts the entries without a further check.
      if (shape != nullptr && shape->IsOfType(PParticleEmitter::s_typeId)) {
        m_sources.Add(shape);
      }
    }
  }
  CreateChildEmitters();
}

void PChildEmitterSet::CreateChildEmitters() {
  PParticleEmitter* parent = GetParentEmitter();
  const int templates = m_sources.GetCount();
  if (parent == nullptr || templates == 0) {
    return;
  }
  // The count is read once, here. If the parent's ParticleCount grows later, the extra particles
  // have no clone.
  const int count = parent->GetEmitData().ParticleCount;
  for (int i = 0; i < count; ++i) {
    auto* source = static_cast<PParticleEmitter*>(m_sources[RandomInt(0, templates)]);
    PObject* owner = source->GetOwnerObject();
    PObject* parentObject = owner != nullptr ? owner->GetParentObject() : nullptr;
    // Clones hang beside their template: one without a parent object gets none.
    if (parentObject == nullptr) {
      break;
    }
    const int shared = source->GetShareEmitDataOnClone();
    // Sharing is forced on for this one call, so the clone uses the template's emit data instead
    // of a copy per particle. The template's own setting is put back at once, also when the clone
    // failed.
    source->SetShareEmitDataOnClone(1);
    PNode* copy = source->Clone(nullptr, GetParentGroup());
    source->SetShareEmitDataOnClone(shared);
    // Leaving the loop, rather than skipping one entry, keeps clone k in step with particle k.
    if (copy == nullptr) {
      break;
    }
    auto* clone = static_cast<PParticleEmitter*>(copy);
    PString name(owner->GetName() != nullptr ? owner->GetName() : "");
    // For a template object named Spark, clone 3 sits on object Spark3 with the shape Spark3Shape.
    name.AppendFormat("%d", i);
    PString shapeName = name;
    shapeName += "Shape";
    clone->SetName(shapeName.c_str());
    PObject* object = PObject::CreateNamed(name.c_str());
    parentObject->AddChild(object);
    object->SetShape(clone);
    // The object does not follow its parent, so it takes the template's world rotation and scale
    // as its own matrix. The translation is cleared because Update sets the position from the
    // particle.
    object->SetFollowParent(0);
    PMatrix local = owner->GetWorldMatrix();
    local.m[12] = local.m[13] = local.m[14] = 0.0f;
    object->SetLocalMatrix(local);
    m_emitters.emplace_back(clone);
  }
  // Reached after an early break too: the templates stop and hide even if fewer clones were made.
  for (PDNode* node : m_sources) {
    auto* source = static_cast<PParticleEmitter*>(node);
    source->SetPlay(0);
    if (PObject* owner = source->GetOwnerObject()) {
      owner->SetVisible(0);
    }
  }
}

void PChildEmitterSet::Update() {
  PParticleEmitter* parent = GetParentEmitter();
  if (parent == nullptr) {
    return;
  }
  std::vector<PParticle*>& particles = parent->GetParticles();
  // Either list may be the shorter one; with no particles acquired yet, no clone is touched.
  const std::size_t n = std::min(particles.size(), m_emitters.size());
  for (std::size_t k = 0; k < n; ++k) {
    auto* clone = static_cast<PParticleEmitter*>(m_emitters[k].Get());
    if (clone == nullptr) {
      continue;
    }
    const PParticle& p = *particles[k];
    // Age runs from 0 to 1 over a life. Testing the previous age lets the step that crosses 1
    // still be handled below, so a burst time of 1 fires with ages 0.98 and 1.01.
    if (p.previousAge > 1.0f) {
      clone->SetPlay(0);
      if (clone->GetParticleType() == PParticleEmitterCore::kTypeStripe) {
        clone->KillParticles();
      }
      continue;
    }
    PObject* object = clone->GetOwnerObject();
    if (m_triggerExplosionTime >= 0.0f) {
      // True only in the step that crosses the time: at 0.5, ages 0.48 and 0.52 fire, and the next
      // step, starting at 0.52, does not. Writing 0 before 1 makes the value change even if it was
      // left at 1.
      if (p.previousAge < m_triggerExplosionTime && m_triggerExplosionTime <= p.age) {
        clone->SetTriggerExplosion(0);
        clone->SetTriggerExplosion(1);
        if (object != nullptr) {
          object->SetPosition(p.position);
        }
      }
      continue;
    }
    // Used when the burst time is negative. With the default times of -1 the window is empty,
    // since no age is at or below -1, and the clone stays stopped.
    const bool on = m_playStartTime < p.age && p.age <= m_playEndTime;
    clone->SetPlay(on ? 1 : 0);
    if (on && object != nullptr) {
      object->SetPosition(p.position);
    }
  }
}

/*
 * Particle fields push particles in two phases. Once per particle frame UpdateFieldForFrame lets
 * UpdateField read the scene and store plain values such as a centre, a matrix pair or a force;
 * ApplyToParticle then changes one particle's velocity from those values alone. That split lets
 * the second phase run away from the main thread, so scene lookups and handle reads belong in the
 * init passes or UpdateField. The description tables bind the tunable values to block attributes
 * and script calls.
 */
#include "gfx/particles/PParticleField.h"

#include "engine/PNodeDescription.h"
#include "gfx/particles/sim/PParticle.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {

// The group of an initialisation pass: the group given, else the node's parent group.
PGroup* PassGroup(PDNode* group, PDNode* node) {
  if (group == nullptr) {
    group = node->GetParentGroup();
  }
  // The type check comes before the cast, so a node that is not a PGroup gives null, which
  // ObjectByName accepts and turns into "no object".
  return group != nullptr && group->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(group)
                                                               : nullptr;
}

PObject* ObjectByName(PGroup* group, const char* name) {
  if (group == nullptr || name == nullptr || name[0] == '\0') {
    return nullptr;
  }
  PDNode* node = group->GetObjectByName(name);
  // A node of the right name but another type counts as not found.
  return node != nullptr && node->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(node)
                                                              : nullptr;
}

// These wrappers pass the vector by value for the script rows, whereas GetForce returns a
// reference into the field.
PVec3 ForceValue(PParticleForceField& f) { return f.GetForce(); }
void SetForceValue(PParticleForceField& f, PVec3 force) { f.SetForce(force); }

}  // namespace

PNODE_DESCRIPTION(PParticleField) {
  static constexpr PClassDescription kDescription{.typeName = "ParticleField",
                                                  .block = PBlockForm::kNone};
};
PNODE_DEFINE(PParticleField);

PNODE_DESCRIPTION(PRadialField) {
  using F = PRadialField;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&F::GetGravity, &F::SetGravity>("Gravity").Listed(1),
      Attr::String<&F::GetCenterObject, &F::SetCenterObject>("CenterObject").Listed(2),
      Script::Method<&F::GetGravity>("GetGravity"),
      Script::Action<&F::SetGravity>("SetGravity"),
      Script::Method<&F::GetCenterObject>("GetCenterObject"),
      Script::Action<&F::SetCenterObject>("SetCenterObject"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "RadialField", .rows = kRows, .chain = kChainTo<PBehaviour>};
};
PNODE_DEFINE(PRadialField);

PNODE_DESCRIPTION(PParticleForceField) {
  using F = PParticleForceField;
  static constexpr PClassRow kRows[] = {
      Attr::Vec3<&F::m_force, &F::m_force>("Force").Listed(1),
      Script::Method<&ForceValue>("GetForce"),
      Script::Action<&SetForceValue>("SetForce"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ParticleForceField", .rows = kRows, .chain = kChainTo<PBehaviour>};
};
PNODE_DEFINE(PParticleForceField);

PNODE_DESCRIPTION(PCylinderField) {
  using F = PCylinderField;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&F::GetRadialForce, &F::SetRadialForce>("RadialForce").Listed(1),
      Attr::Float<&F::GetAxialForce, &F::SetAxialForce>("AxialForce").Listed(2),
      Attr::Float<&F::GetCircumferenceForce, &F::SetCircumferenceForce>("CircumferenceForce")
          .Listed(3),
      Script::Method<&F::GetRadialForce>("GetRadialForce"),
      Script::Action<&F::SetRadialForce>("SetRadialForce"),
      Script::Method<&F::GetAxialForce>("GetAxialForce"),
      Script::Action<&F::SetAxialForce>("SetAxialForce"),
      Script::Method<&F::GetCircumferenceForce>("GetCircumferenceForce"),
      Script::Action<&F::SetCircumferenceForce>("SetCircumferenceForce"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CylinderField", .rows = kRows, .chain = kChainTo<PBehaviour>};
};
PNODE_DEFINE(PCylinderField);

PNODE_DESCRIPTION(PParticleObjectForceField) {
  using F = PParticleObjectForceField;
  // Numbering starts at 2 because the inherited Force attribute is listed as 1.
  static constexpr PClassRow kRows[] = {
      Attr::String<&F::GetObject, &F::SetObject>("Object").Listed(2),
      Attr::Float<&F::GetMultiplier, &F::SetMultiplier>("Multiplier").Listed(3),
      Script::Method<&F::GetObject>("GetObject"),
      Script::Action<&F::SetObject>("SetObject"),
      Script::Method<&F::GetMultiplier>("GetMultiplier"),
      Script::Action<&F::SetMultiplier>("SetMultiplier"),
  };
  static constexpr PClassDescription kDescription{.typeName = "ParticleObjectForceField",
                                                  .rows = kRows};
};
PNODE_DEFINE(PParticleObjectForceField);

// ---------------------------------------------------------------------------------------

PParticleField::PParticleField() { SetFrameMoveMode(kFrameMoveNone); }

void PParticleField::UpdateFieldForFrame(float dt, std::uint32_t frame) {
  // The flag is needed besides the number: m_updatedFrame starts at 0, so without it a first call
  // in frame 0 would be taken for a repeat and skipped. When several emitters share the field, the
  // dt of the first caller is the one used for that frame.
  if (m_updated && m_updatedFrame == frame) {
    return;
  }
  m_updated = true;
  m_updatedFrame = frame;
  UpdateField(dt);
}

// ---------------------------------------------------------------------------------------

PNode* PRadialField::Clone(PNode* target) { return PCloneFromRows<PBehaviour>(*this, target); }

void PRadialField::FinalCleanup() { SetNodeState(kCleanedUp); }

void PRadialField::InitOnce(PDNode* group) {
  PParticleField::InitOnce(group);
  m_centerObject = ObjectByName(PassGroup(group, this), m_centerObjectName.c_str());
}

void PRadialField::UpdateField(float dt) {
  // The position is copied so that ApplyToParticle never has to touch the scene object.
  if (PObject* centre = m_centerObject.Get()) {
    m_center = centre->GetWorldPositionValue();
  }
}

void PRadialField::ApplyToParticle(PParticle& particle, float dt) {
  PVec3 offset;
  Vec3Sub(offset, particle.position, m_center);
  PVec3 n;
  Vec3Normalize(n, offset);
  // Distance plays no part, only direction. With gravity 0.5 and dt 0.1, s is 0.05; a particle at
  // (3, 0, 0) from the centre has n = (1, 0, 0) and loses 0.05 from velocity.x, exactly as it
  // would at (30, 0, 0).
  const float s = m_gravity * dt;
  particle.velocity.x -= s * n.x;
  particle.velocity.y -= s * n.y;
  particle.velocity.z -= s * n.z;
}

// ---------------------------------------------------------------------------------------

PNode* PParticleForceField::Clone(PNode* target) {
  return PCloneFromRows<PBehaviour>(*this, target);
}

void PParticleForceField::ApplyToParticle(PParticle& particle, float dt) {
  particle.velocity.x += dt * m_force.x;
  particle.velocity.y += dt * m_force.y;
  particle.velocity.z += dt * m_force.z;
}

// ---------------------------------------------------------------------------------------

PNode* PCylinderField::Clone(PNode* target) { return PCloneFromRows<PBehaviour>(*this, target); }

void PCylinderField::PostInitOnce(PDNode* group) {
  PParticleField::PostInitOnce(group);
  // The lookup uses the field's own node name, so renaming either the field or the object breaks
  // the link, and the field then has no effect.
  PObject* axis = ObjectByName(PassGroup(group, this), GetName());
  m_axisObject = axis;
  if (axis != nullptr) {
    axis->SetVisible(0);
  }
}

void PCylinderField::UpdateField(float dt) {
  PObject* axis = m_axisObject.Get();
  // ApplyToParticle tests this flag instead of the handle. When the axis is missing the matrices
  // keep their old contents, and the flag is what stops them from being used.
  m_hasAxis = axis != nullptr;
  if (axis == nullptr) {
    return;
  }
  m_world = axis->GetWorldMatrix();
  MatrixInvertAffine(m_inverseWorld, m_world);
}

void PCylinderField::ApplyToParticle(PParticle& particle, float dt) {
  if (!m_hasAxis) {
    return;
  }
  PVec3 q;
  Vec3TransformVector(q, particle.position, m_inverseWorld);
  // The vector transform leaves out translation, so it is added by hand to turn the world position
  // into a point in the axis object's space.
  q.x += m_inverseWorld.m[12];
  q.y += m_inverseWorld.m[13];
  q.z += m_inverseWorld.m[14];
  PVec3 n;
  // Dropping y leaves the direction straight out from the Y axis, whatever the height along it. A
  // particle exactly on the axis gets (1, 0, 0), so its radial push goes along local +X.
  Vec3Normalize(n, PVec3{q.x, 0.0f, q.z});
  // The circumferential direction is n turned a quarter about Y, (-n.z, 0, n.x). For q = (2, 5,
  // 0), n is (1, 0, 0); radial 3, axial 1 and circumference 2 then give local = (3, 1, 2).
  const PVec3 local{m_radialForce * n.x - m_circumferenceForce * n.z, m_axialForce,
                    m_radialForce * n.z + m_circumferenceForce * n.x};
  PVec3 world;
  // A force is a direction, so here the translation must stay out.
  Vec3TransformVector(world, local, m_world);
  particle.velocity.x += dt * world.x;
  particle.velocity.y += dt * world.y;
  particle.velocity.z += dt * world.z;
}

// ---------------------------------------------------------------------------------------

PNode* PParticleObjectForceField::Clone(PNode* target) {
  // The tracking state is not copied, so a fresh copy picks up its object anew on its first update
  // and starts without a push.
  return CloneWithValues(*this, target,
                         [](PParticleObjectForceField& from, PParticleObjectForceField& to) {
                           to.m_force = from.m_force;
                           to.m_objectName = from.m_objectName;
                           to.m_multiplier = from.m_multiplier;
                         });
}

void PParticleObjectForceField::UpdateField(float dt) {
  if (!m_objectName.IsEmpty()) {
    PObject* object = ObjectByName(PassGroup(nullptr, this), m_objectName.c_str());
    if (object == nullptr) {
      m_tracked.Reset();
      m_current = m_previous = PVec3{0.0f, 0.0f, 0.0f};
    } else if (m_tracking && object == m_tracked.Get()) {
      // At this point m_tracking still holds the result of the previous update, so a move is
      // measured only when the same object was followed then too.
      m_previous = m_current;
      m_current = object->GetWorldPositionValue();
    } else {
      m_tracked = object;
      // Equal positions make the first move zero; otherwise switching objects would look like a
      // jump from the old one to the new one.
      m_current = m_previous = object->GetWorldPositionValue();
    }
  }
  m_tracking = m_tracked.Get() != nullptr;
  if (!m_tracking) {
    return;
  }
  // A step of no time has no speed: no push rather than a division by zero.
  if (!(dt > 0.0f)) {
    m_force = PVec3{0.0f, 0.0f, 0.0f};
    return;
  }
  const PVec3 move{(m_current.x - m_previous.x) / dt, (m_current.y - m_previous.y) / dt,
                   (m_current.z - m_previous.z) / dt};
  // The threshold is a speed, since move is already divided by dt. Above it only the direction
  // counts: going from x = 0 to x = 0.2 in 0.1 gives move (2, 0, 0), n = (1, 0, 0), and with
  // multiplier 3 a force of (3, 0, 0). This overwrites any Force set from the block or a script.
  if (Vec3Length(move) > 0.001f) {
    PVec3 n;
    Vec3Normalize(n, move);
    m_force = PVec3{n.x * m_multiplier, n.y * m_multiplier, n.z * m_multiplier};
  } else {
    m_force = PVec3{0.0f, 0.0f, 0.0f};
  }
}

void PParticleObjectForceField::ApplyToParticle(PParticle& particle, float dt) {
  // When nothing is tracked UpdateField returns without clearing m_force, so this test keeps a
  // leftover force from being applied.
  if (m_tracking && dt > 0.0f) {
    PParticleForceField::ApplyToParticle(particle, dt);
  }
}

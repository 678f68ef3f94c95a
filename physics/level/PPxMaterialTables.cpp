/*
 * Holds the physics configuration tables: surface materials, hit effects between surface pairs,
 * and damage by type. Description rows expose their values as attributes and to scripts, and the
 * simple classes clone themselves from those rows. A material gets its SDK object through the
 * level physics, and a hit entry turns its server name into a node handle for one level. Damage
 * types are added first and then indexed by name; FindType reads only that index, so IndexTypes
 * has to run after the list changes.
 */
#include "physics/level/PPxMaterialTables.h"

#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "physics/level/PLevelPhysics.h"
#include "scene/level/PLevel.h"
#include "scene/level/ILevelContents.h"

PNODE_DESCRIPTION(PPxMaterialParams) {
  using C = PPxMaterialParams;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&C::m_restitution, &C::m_restitution>("Restitution").Listed(0),
      Attr::Float<&C::m_staticFriction, &C::m_staticFriction>("StaticFriction").Listed(1),
      Attr::Float<&C::m_dynamicFriction, &C::m_dynamicFriction>("DynamicFriction").Listed(2),
      Script::Method<&C::m_restitution>("GetRestitution"),
      Script::Action<&C::m_restitution>("SetRestitution"),
      Script::Method<&C::m_staticFriction>("GetStaticFriction"),
      Script::Action<&C::m_staticFriction>("SetStaticFriction"),
      Script::Method<&C::m_dynamicFriction>("GetDynamicFriction"),
      Script::Action<&C::m_dynamicFriction>("SetDynamicFriction"),
  };
  static constexpr PClassDescription kDescription{.typeName = "PxMaterialParams", .rows = kRows};
};
PNODE_DEFINE(PPxMaterialParams);

PNODE_DESCRIPTION(PPxMaterialHitParams) {
  using C = PPxMaterialHitParams;
  static constexpr PClassRow kRows[] = {
      Attr::String<&C::m_surfaceType0, &C::m_surfaceType0>("SurfaceType0").Listed(0),
      Attr::String<&C::m_surfaceType1, &C::m_surfaceType1>("SurfaceType1").Listed(1),
      Attr::String<&C::m_fxServerName, &C::m_fxServerName>("FXServerName").Listed(2),
      Script::Method<&C::m_surfaceType0>("GetSurfaceType0"),
      Script::Action<&C::m_surfaceType0>("SetSurfaceType0"),
      Script::Method<&C::m_surfaceType1>("GetSurfaceType1"),
      Script::Action<&C::m_surfaceType1>("SetSurfaceType1"),
      Script::Method<&C::m_fxServerName>("GetFXServerName"),
      Script::Action<&C::m_fxServerName>("SetFXServerName"),
  };
  static constexpr PClassDescription kDescription{.typeName = "PxMaterialHitParams", .rows = kRows};
};
PNODE_DEFINE(PPxMaterialHitParams);

PNODE_DESCRIPTION(PPxDamageTypeParams) {
  using C = PPxDamageTypeParams;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&C::m_dealtDamage, &C::m_dealtDamage>("DealtDamage").Listed(0),
      Attr::Float<&C::m_receivedDamage, &C::m_receivedDamage>("ReceivedDamage").Listed(1),
      Script::Method<&C::m_dealtDamage>("GetDealtDamage"),
      Script::Action<&C::m_dealtDamage>("SetDealtDamage"),
      Script::Method<&C::m_receivedDamage>("GetReceivedDamage"),
      Script::Action<&C::m_receivedDamage>("SetReceivedDamage"),
  };
  static constexpr PClassDescription kDescription{.typeName = "PxDamageTypeParams", .rows = kRows};
};
PNODE_DEFINE(PPxDamageTypeParams);

PNODE_DESCRIPTION(PPxActorDamageParams) {
  using C = PPxActorDamageParams;
  // The list is filled through AddType, which drops nulls and repeats but leaves the name index
  // alone; FindType does not see a new type until IndexTypes runs.
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&C::m_types, &C::AddType>("Types").Listed(0),
      Script::Method<&C::GetTypes>("GetTypes"),
  };
  static constexpr PClassDescription kDescription{.typeName = "PxActorDamageParams", .rows = kRows};
};
PNODE_DEFINE(PPxActorDamageParams);

PNode* PPxMaterialParams::Clone(PNode* target) { return PCloneFromRows<PDNode>(*this, target); }

PxMaterial* PPxMaterialParams::CreateMaterial(PLevelPhysics& physics) {
  // The order here is static friction, dynamic friction, restitution, unlike the rows. The result
  // stands for the values at this moment; changing a field later leaves m_material as it was until
  // the next call.
  m_material = physics.GetMaterial(m_staticFriction, m_dynamicFriction, m_restitution);
  return m_material;
}

PNode* PPxMaterialHitParams::Clone(PNode* target) { return PCloneFromRows<PDNode>(*this, target); }

void PPxMaterialHitParams::FindEffectServer(PLevel* level) {
  // Cleared before the checks, so an empty name, a null level or a failed search leaves no server
  // from an earlier call.
  m_effectServer.Reset();
  if (m_fxServerName.IsEmpty() || level == nullptr) {
    return;
  }
  PDNode* node = level->GetDNodeByName(m_fxServerName.c_str());
  if (node == nullptr) {
    return;
  }
  // The type is looked up by name; 0 means it is not registered, and then neither branch below can
  // match.
  const int serverType = FindTypeId("PSpecialFXCharServer");
  if (serverType != 0 && node->IsOfType(serverType)) {
    m_effectServer = node;
    return;
  }
  if (serverType != 0 && LevelContents().IsEntity(node)) {
    PBaseArray<PDNode> behaviours;
    LevelContents().GetEntityBehaviours(node, behaviours);
    for (PDNode* behaviour : behaviours) {
      if (behaviour != nullptr && behaviour->IsOfType(serverType)) {
        m_effectServer = behaviour;
        return;
      }
    }
  }
}

// The base is PNode, not PDNode as in the two classes above, because this type derives straight
// from PNode.
PNode* PPxDamageTypeParams::Clone(PNode* target) { return PCloneFromRows<PNode>(*this, target); }

PPxActorDamageParams::~PPxActorDamageParams() {
  // The index holds the same pointers, so only the list deletes.
  for (PPxDamageTypeParams* type : m_types) {
    delete type;
  }
}

PNode* PPxActorDamageParams::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  if (target->IsOfType(s_typeId)) {
    auto& to = static_cast<PPxActorDamageParams&>(*target);
    // A deep copy: each type makes its own clone, which the target then owns. Types already in the
    // target stay, so if both sides have one named "a", the target lists two and FindType returns
    // the copy.
    for (PPxDamageTypeParams* type : m_types) {
      if (PNode* copy = type->Clone(nullptr)) {
        to.AddType(static_cast<PPxDamageTypeParams*>(copy));
      }
    }
    to.IndexTypes();
  }
  return target;
}

void PPxActorDamageParams::AddType(PPxDamageTypeParams* type) {
  // Compares pointers, not names: one object is never listed, and so never deleted, twice, while
  // two types of the same name both stay.
  if (type != nullptr && m_types.IndexOf(type) < 0) {
    m_types.Add(type);
  }
}

void PPxActorDamageParams::IndexTypes() {
  m_index.clear();
  for (PPxDamageTypeParams* type : m_types) {
    m_index[type->GetName()] = type;
  }
}

PPxDamageTypeParams* PPxActorDamageParams::FindType(const char* name) const {
  // A null name is searched as the empty string, since std::string cannot be built from null.
  auto it = m_index.find(name != nullptr ? name : "");
  return it == m_index.end() ? nullptr : it->second;
}

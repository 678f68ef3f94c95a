#pragma once
#include <string>
#include <unordered_map>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PDNode.h"
#include "engine/PNode.h"
#include "engine/PNodeHandle.h"

class PxMaterial;
class PLevel;
class PLevelPhysics;

// One physics surface of the configuration list "pxMaterials": friction and restitution; an
// actor's surface type is its index in the level's list. Its SDK material comes from the level
// physics' material cache.
class PPxMaterialParams : public PDNode {
  PNODE_CLASS(PPxMaterialParams, PDNode)

 public:
  PNode* Clone(PNode* target) override;
  // The cached SDK material for the three values, stored here; null without a physics object.
  PxMaterial* CreateMaterial(PLevelPhysics& physics);
  PxMaterial* GetMaterial() const { return m_material; }
  // The cache released the material.
  void ForgetMaterial() { m_material = nullptr; }

  float m_restitution = 0.5f;
  float m_staticFriction = 0.5f;
  float m_dynamicFriction = 0.5f;

 private:
  PxMaterial* m_material = nullptr;
};

// What plays when two surfaces hit ("pxMaterialHits"): the two surfaces by material name and
// the effect server's node name. The effect timer, advanced by the level physics every frame,
// lets one surface pair play at most one effect per 0.2 s.
class PPxMaterialHitParams : public PDNode {
  PNODE_CLASS(PPxMaterialHitParams, PDNode)

 public:
  PNode* Clone(PNode* target) override;
  // The effect server named FXServerName in the current level: the node itself when it is an
  // effect server, an entity's first effect-server behaviour, else none.
  void FindEffectServer(PLevel* level);
  PDNode* GetEffectServer() const { return m_effectServer.Get(); }

  PString m_surfaceType0;
  PString m_surfaceType1;
  PString m_fxServerName;
  float m_effectTimer = 0.0f;

 private:
  PNodeHandle<PDNode> m_effectServer;
};

// How much one kind of damage an actor deals and receives.
class PPxDamageTypeParams : public PNode {
  PNODE_CLASS(PPxDamageTypeParams, PNode)

 public:
  PNode* Clone(PNode* target) override;
  float m_dealtDamage = 0.0f;
  float m_receivedDamage = 0.0f;
};

// An actor's damage parameters ("pxDamage"): its damage types, in file order, and an index of
// them by exact name. Owns its types.
class PPxActorDamageParams : public PNode {
  PNODE_CLASS(PPxActorDamageParams, PNode)

 public:
  ~PPxActorDamageParams() override;
  PNode* Clone(PNode* target) override;
  // Appends a type (from the "Types" list); owned from then on.
  void AddType(PPxDamageTypeParams* type);
  // Rebuilds the name index; a later type of the same name replaces the earlier.
  void IndexTypes();
  // The type of exactly that name, or null.
  PPxDamageTypeParams* FindType(const char* name) const;
  PBaseArray<PPxDamageTypeParams>& GetTypes() { return m_types; }

 private:
  PBaseArray<PPxDamageTypeParams> m_types;
  std::unordered_map<std::string, PPxDamageTypeParams*> m_index;
};

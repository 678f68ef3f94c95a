#pragma once
#include <vector>

#include "core/PStdArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "scene/nodes/PObjSwitch.h"

class PLevelPhysics;
class PPxActor;
class RwTexture;

// Shows how damaged the physics actor it hangs below is. Its children are damage variants
// whose names end in a percentage ("crack75": 75 %). While the actor's health is above every
// variant's level the actor is drawn and the switch shows nothing; once the health drops to
// a variant's level the actor's own shapes are hidden (it keeps colliding) and the switch
// shows that variant. A physics reset counts as full health.
class PActorHealthSwitch : public PObjSwitch {
  PNODE_CLASS(PActorHealthSwitch, PObjSwitch)

 public:
  PNode* Clone(PNode* target) override;
  void FinalCleanup() override;
  // Watches the parent object when it is an actor, then builds the variant table from the
  // children (a later child of the same level replaces an earlier one).
  void PostInitOnce(PDNode* group) override;
  // eActorHealthChanged: the switch follows the health; ePhysicsReset: full health.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // The child index of the variant for the health: the smallest level at or above it; -1
  // when none is (or the child left the switch).
  int FindVariantIndex(float health);
  // Shows the variant (the actor hidden) or the actor alone (the switch hidden).
  void UpdateSwitch(float health);
  int GetVariantCount() const { return int(m_keys.size()); }
  PPxActor* GetWatchedActor() const;

 private:
  void InsertVariant(float key, PObject* child);

  PNodeHandle<PPxActor> m_actor;
  std::vector<float> m_keys;  // ascending
  std::vector<PNodeHandle<PObject>> m_variants;
  PNodeHandle<PLevelPhysics> m_listenedPhysics;
};

// Writes, at given health thresholds of one actor of its group, a string from its pool into
// a named attribute of its target nodes (a material's texture, for example). When a target
// is a material, the textures the pool names are loaded at start-up and kept while it lives.
// A physics reset counts as full health.
class PActorHealthAttributeSetter : public PBehaviour {
  PNODE_CLASS(PActorHealthAttributeSetter, PBehaviour)

 public:
  ~PActorHealthAttributeSetter() override;
  PNode* Clone(PNode* target) override;
  void FinalCleanup() override;
  // Watches the named actor of the group, applies its health, listens to resets and
  // preloads the pool's textures for the first material target.
  void PostInitOnce(PDNode* group) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // The first threshold (in list order) the health reaches; else the last index (-1 for an
  // empty list).
  int SelectIndex(float health) const;
  // Writes pool entry index into every target (nothing when it is the current index or
  // outside the pool).
  void ApplyIndex(int index);
  void UpdateFromHealth(float health) { ApplyIndex(SelectIndex(health)); }
  int GetCurrentIndex() const { return m_currentIndex; }
  int GetPreloadedCount() const { return int(m_preloaded.size()); }
  PPxActor* GetWatchedActor() const;

  PString m_actorName;
  PStringArray m_targetNodeNames;
  PString m_targetAttributeName;
  PStringArray m_stringPool;
  PStdArray<float> m_healthThresholds;

 private:
  void PreloadTextures();
  void ReleaseTextures();

  PNodeHandle<PPxActor> m_actor;
  int m_currentIndex = -1;
  std::vector<RwTexture*> m_preloaded;  // one reference each
  PNodeHandle<PLevelPhysics> m_listenedPhysics;
};

#pragma once
#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "game/world/PActionItem.h"

// An action item that switches another behaviour of its own entity: dropped into the level it
// activates its target (named by TargetBehaviourName), reset it deactivates it. Main thread
// only.
class PBehaviourItem : public PActionItem {
  PNODE_CLASS(PBehaviourItem, PActionItem)

 public:
  PNode* Clone(PNode* target) override;
  // The behaviour's script hook, then the target looked up among the entity's behaviours.
  void PostInitOnce(PDNode* group) override;
  // The target is activated; the item keeps its state.
  void Drop(bool restore) override;
  // True exactly when there is a target.
  bool CanBeDropped() override { return m_target.Get() != nullptr; }
  // The item's reset, then the target deactivated.
  void ResetTransform() override;

  const char* GetTargetBehaviourName() const { return m_targetName.c_str(); }
  void SetTargetBehaviourName(const char* name) { m_targetName = name != nullptr ? name : ""; }
  PBehaviour* GetTargetBehaviour() const { return m_target.Get(); }

 private:
  friend struct PNodeDescriptionOf<PBehaviourItem>;
  PString m_targetName;
  PNodeHandle<PBehaviour> m_target;
};

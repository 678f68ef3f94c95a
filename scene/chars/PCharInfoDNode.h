#pragma once
#include "core/PStdArray.h"
#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"

class PCharInfoCategory;

// A character's definition record: the per-character settings (level-of-detail distance
// thresholds, fade and radius distances, render and physics defaults, display name, showcase
// box). The level's character list holds the definitions read from the definitions file; a
// character keeps a clone of the definition whose name matches its own as its char info.
// The threshold array is shared between a definition and its clones.
//
// Record after the behaviour part: render priority (int32), combine geometry (int32, the
// effective value), dynamic object radius, fade-away distance, the five thresholds (float32
// each), character name, showcase box name (strings), default actor group, hide on low
// memory (int32, effective value).
class PCharInfoDNode : public PBehaviour {
  PNODE_CLASS(PCharInfoDNode, PBehaviour)

 public:
  static constexpr int kThresholdCount = 5;

  PCharInfoDNode();
  ~PCharInfoDNode() override;

  // A new definition of the same name unless a target is given; the behaviour part, the
  // shared threshold array and the values (combine geometry and hide on low memory as their
  // effective values).
  PNode* Clone(PNode* target) override;
  // The behaviour pass; then the group takes this node as its char info when it has none.
  void InitOnce(PDNode* group) override;

  // 1 when the category says so, else the own value.
  int GetCombineGeometry() const;
  void SetCombineGeometry(int flag) { m_combineGeometry = flag != 0 ? 1 : 0; }
  int GetHideOnLowMem() const;
  void SetHideOnLowMem(int flag) { m_hideOnLowMem = flag != 0 ? 1 : 0; }

  // The setters below store the value; an initialised node lets its group re-apply it.
  float GetDynamicObjectRadius() const { return m_dynamicObjectRadius; }
  void SetDynamicObjectRadius(float radius);
  float GetFadeAwayCamDistance() const { return m_fadeAwayCamDistance; }
  void SetFadeAwayCamDistance(float distance);
  // 0 for an index outside the array.
  float GetLODThreshold(int index) const;
  void SetLODThreshold(int index, float distance);
  float GetLODThreshold0() const { return GetLODThreshold(0); }
  float GetLODThreshold1() const { return GetLODThreshold(1); }
  float GetLODThreshold2() const { return GetLODThreshold(2); }
  float GetLODThreshold3() const { return GetLODThreshold(3); }
  float GetLODThreshold4() const { return GetLODThreshold(4); }
  void SetLODThreshold0(float d) { SetLODThreshold(0, d); }
  void SetLODThreshold1(float d) { SetLODThreshold(1, d); }
  void SetLODThreshold2(float d) { SetLODThreshold(2, d); }
  void SetLODThreshold3(float d) { SetLODThreshold(3, d); }
  void SetLODThreshold4(float d) { SetLODThreshold(4, d); }
  // The array exists and threshold 0 is above 0.
  bool HasLODThresholds() const;
  // The thresholds array itself (shared with the clones).
  PStdArray<float>* GetLODThresholds() const { return m_thresholds; }

  const char* GetCharName() const { return m_charName.c_str(); }
  void SetCharName(const char* name) { m_charName = name != nullptr ? name : ""; }
  const char* GetShowcaseBBoxName() const { return m_showcaseBBoxName.c_str(); }
  void SetShowcaseBBoxName(const char* name) { m_showcaseBBoxName = name != nullptr ? name : ""; }
  int GetRenderPriority() const { return m_renderPriority; }
  void SetRenderPriority(int priority) { m_renderPriority = priority; }
  int GetDefaultActorGroup() const { return m_defaultActorGroup; }
  void SetDefaultActorGroup(int group) { m_defaultActorGroup = group; }
  int GetSoftClippingEnabled() const { return m_softClipping; }
  void SetSoftClippingEnabled(int flag) { m_softClipping = flag != 0 ? 1 : 0; }

  // The current distance index.
  int GetDistanceSwitch() const { return m_distanceSwitch; }
  // Chooses the distance index for the squared distance; a change calls the script's
  // "DistanceSwitchChanged". Nothing without thresholds.
  void DistanceSwitchChanged(float squaredDistance);
  // Always -1.
  float GetDistanceToCamera() const { return -1.0f; }
  // The localised text of "/global/cement/charName/<node name>" when it exists, else the
  // node name.
  PString GetLocalizedName();

  PCharInfoCategory* GetCategory() const;
  void SetCategory(PCharInfoCategory* category);

 private:
  friend struct PNodeDescriptionOf<PCharInfoDNode>;
  void ReapplyToGroup();
  void ShareThresholds(PStdArray<float>* thresholds);

  PNodeHandle<PDNode> m_category;            // a clone may outlive the category
  PStdArray<float>* m_thresholds = nullptr;  // counted between clones
  float m_fadeAwayCamDistance = -1.0f;
  int m_distanceSwitch = 0;
  PString m_charName;
  float m_dynamicObjectRadius = -1.0f;
  int m_softClipping = 1;
  int m_renderPriority = 128;
  int m_defaultActorGroup = -1;
  int m_combineGeometry = 0;
  int m_hideOnLowMem = 0;
  PString m_showcaseBBoxName;
};

// A category of character definitions in the definitions file: two flags that hold for
// every definition it lists (combine geometry, hide on low memory) and the definitions.
//
// Record after the PDNode part: combine geometry, hide on low memory (int32), the
// definitions (int32 count, then one node record each).
class PCharInfoCategory : public PDNode {
  PNODE_CLASS(PCharInfoCategory, PDNode)

 public:
  PCharInfoCategory() = default;
  // Deletes the definitions it still holds.
  ~PCharInfoCategory() override;

  int GetCombineGeometry() const { return m_combineGeometry; }
  void SetCombineGeometry(int flag) { m_combineGeometry = flag; }
  int GetHideOnLowMem() const { return m_hideOnLowMem; }
  void SetHideOnLowMem(int flag) { m_hideOnLowMem = flag; }
  int GetCharDefCount() const { return m_charDefs.GetCount(); }
  // Null outside the list or for a node that is no definition.
  PCharInfoDNode* GetCharDef(int index) const;
  // Appended (no duplicate check).
  void AddCharDef(PNode* definition);
  // Every definition refers to this category (the level characters call it after loading).
  virtual void BindDefinitions();
  // The localised text of "/global/cement/categoryName/<node name>" when it exists, else the
  // node name.
  PString GetDisplayName() const;
  // The layer that shows the category (only the editor's category names it as an attribute).
  const char* GetVisibilityLayer() const { return m_visibilityLayer.c_str(); }
  void SetVisibilityLayer(const char* layer) { m_visibilityLayer = layer != nullptr ? layer : ""; }

 private:
  friend struct PNodeDescriptionOf<PCharInfoCategory>;
  int m_combineGeometry = 0;
  int m_hideOnLowMem = 0;
  PBaseArray<PNode> m_charDefs;
  PString m_visibilityLayer;  // the layer that shows the category; stored for scripts
};

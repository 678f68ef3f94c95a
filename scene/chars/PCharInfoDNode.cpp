/*
 * Keeps a character's display settings (level-of-detail distances, fade distance, radius, flags)
 * and groups such definitions into categories. Changes to the radius, the fade distance or a
 * threshold are passed on to the parent group once the node is initialised. A distance update
 * picks the current detail step and tells the script when it changes. A category owns its
 * definitions and can switch two flags on for those bound to it.
 */
#include "scene/chars/PCharInfoDNode.h"

#include "engine/PNodeDescription.h"
#include "gfx/PRessourceMaster.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PGroup.h"

namespace {
// The script's setters of the thresholds.
template <int I>
void SetThreshold(PCharInfoDNode& self, float value) {
  self.SetLODThreshold(I, value);
}
template <int I>
float GetThreshold(PCharInfoDNode& self) {
  return self.GetLODThreshold(I);
}
}  // namespace

// The thresholds appear twice: as listed attributes through the numbered accessors, and as script
// calls through the templates above, which fix the index at compile time so that each row gets a
// function without an index argument.
PNODE_DESCRIPTION(PCharInfoDNode) {
  using C = PCharInfoDNode;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&C::GetRenderPriority, &C::SetRenderPriority>("RenderPriority").Listed(1),
      Attr::Bool<&C::GetCombineGeometry, &C::SetCombineGeometry>("CombineGeometry").Listed(2),
      Attr::Float<&C::GetDynamicObjectRadius, &C::SetDynamicObjectRadius>("DynamicObjectRadius")
          .Listed(3),
      Attr::Float<&C::GetFadeAwayCamDistance, &C::SetFadeAwayCamDistance>("FadeAwayCamDistance")
          .Listed(4),
      Attr::Float<&C::GetLODThreshold0, &C::SetLODThreshold0>("LODThreshold0").Listed(5),
      Attr::Float<&C::GetLODThreshold1, &C::SetLODThreshold1>("LODThreshold1").Listed(6),
      Attr::Float<&C::GetLODThreshold2, &C::SetLODThreshold2>("LODThreshold2").Listed(7),
      Attr::Float<&C::GetLODThreshold3, &C::SetLODThreshold3>("LODThreshold3").Listed(8),
      Attr::Float<&C::GetLODThreshold4, &C::SetLODThreshold4>("LODThreshold4").Listed(9),
      Attr::String<&C::GetCharName, &C::SetCharName>("CharName").Listed(10),
      Attr::String<&C::GetShowcaseBBoxName, &C::SetShowcaseBBoxName>("ShowcaseBBoxName").Listed(11),
      Attr::Int<&C::GetDefaultActorGroup, &C::SetDefaultActorGroup>("DefaultActorGroup").Listed(12),
      Attr::Bool<&C::GetHideOnLowMem, &C::SetHideOnLowMem>("HideOnLowMem").Listed(13),
      Script::Action<&C::SetSoftClippingEnabled>("SetSoftClippingEnabled"),
      Script::Method<&C::GetSoftClippingEnabled>("GetSoftClippingEnabled"),
      Script::Action<&C::SetCombineGeometry>("SetCombineGeometry"),
      Script::Method<&C::GetCombineGeometry>("GetCombineGeometry"),
      Script::Method<&C::GetRenderPriority>("GetRenderPriority"),
      Script::Action<&C::SetRenderPriority>("SetRenderPriority"),
      Script::Method<&C::GetDistanceSwitch>("GetDistanceSwitch"),
      Script::Action<&SetThreshold<0>>("SetLODThreshold0"),
      Script::Method<&GetThreshold<0>>("GetLODThreshold0"),
      Script::Action<&SetThreshold<1>>("SetLODThreshold1"),
      Script::Method<&GetThreshold<1>>("GetLODThreshold1"),
      Script::Action<&SetThreshold<2>>("SetLODThreshold2"),
      Script::Method<&GetThreshold<2>>("GetLODThreshold2"),
      Script::Action<&SetThreshold<3>>("SetLODThreshold3"),
      Script::Method<&GetThreshold<3>>("GetLODThreshold3"),
      Script::Action<&SetThreshold<4>>("SetLODThreshold4"),
      Script::Method<&GetThreshold<4>>("GetLODThreshold4"),
      Script::Action<&C::SetFadeAwayCamDistance>("SetFadeAwayCamDistance"),
      Script::Method<&C::GetFadeAwayCamDistance>("GetFadeAwayCamDistance"),
      Script::Method<&C::GetCharName>("GetCharName"),
      Script::Action<&C::SetCharName>("SetCharName"),
      Script::Action<&C::SetDynamicObjectRadius>("SetDynamicObjectRadius"),
      Script::Method<&C::GetDynamicObjectRadius>("GetDynamicObjectRadius"),
      Script::Method<&C::GetDefaultActorGroup>("GetDefaultActorGroup"),
      Script::Action<&C::SetDefaultActorGroup>("SetDefaultActorGroup"),
      Script::Action<&C::SetShowcaseBBoxName>("SetShowcaseBBoxName"),
      Script::Method<&C::GetShowcaseBBoxName>("GetShowcaseBBoxName"),
      Script::Method<&C::GetDistanceToCamera>("GetDistanceToCamera"),
      Script::Method<&C::GetHideOnLowMem>("GetHideOnLowMem"),
      Script::Action<&C::SetHideOnLowMem>("SetHideOnLowMem"),
  };
  static constexpr PClassDescription kDescription{.typeName = "CharInfoDNode", .rows = kRows};
};
PNODE_DEFINE(PCharInfoDNode);

// Entries of CharDefs come in through AddCharDef, which drops nulls. GetCharDefs hands out the
// address of the category's own list, not a copy, so changes made through it change the category.
PNODE_DESCRIPTION(PCharInfoCategory) {
  using C = PCharInfoCategory;
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&C::GetCombineGeometry, &C::SetCombineGeometry>("CombineGeometry").Listed(0),
      Attr::Bool<&C::GetHideOnLowMem, &C::SetHideOnLowMem>("HideOnLowMem").Listed(1),
      Attr::NodeList<&C::m_charDefs, &C::AddCharDef>("CharDefs").Listed(2),
      Script::Method<+[](C& category) { return &category.m_charDefs; }>("GetCharDefs"),
      Script::Action<&C::SetCombineGeometry>("SetCombineGeometry"),
      Script::Method<&C::GetCombineGeometry>("GetCombineGeometry"),
      Script::FieldGet<&C::m_visibilityLayer>("GetVisibilityLayer"),
      Script::FieldSet<&C::m_visibilityLayer>("SetVisibilityLayer"),
      Script::Method<&C::GetHideOnLowMem>("GetHideOnLowMem"),
      Script::Action<&C::SetHideOnLowMem>("SetHideOnLowMem"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CharInfoCategory", .rows = kRows, .listChain = kChainEnd};
};
PNODE_DEFINE(PCharInfoCategory);

// ---------------------------------------------------------------------------------------
// Definition

PCharInfoDNode::PCharInfoDNode() {
  // All steps start at 0, which marks a threshold as unset: DistanceSwitchChanged does nothing
  // until the first one is positive.
  auto* thresholds = new PStdArray<float>;
  for (int i = 0; i < kThresholdCount; ++i) {
    thresholds->Add(0.0f);
  }
  ShareThresholds(thresholds);
}

PCharInfoDNode::~PCharInfoDNode() { ShareThresholds(nullptr); }

// Swaps the counted reference. The new array is referenced before the old one is released, so
// passing the array already held cannot destroy it in between. Null only lets go, as the
// destructor does.
void PCharInfoDNode::ShareThresholds(PStdArray<float>* thresholds) {
  if (thresholds != nullptr) {
    thresholds->AddRef();
  }
  if (m_thresholds != nullptr) {
    m_thresholds->Release();
  }
  m_thresholds = thresholds;
}

PCharInfoCategory* PCharInfoDNode::GetCategory() const {
  return static_cast<PCharInfoCategory*>(m_category.Get());
}

void PCharInfoDNode::SetCategory(PCharInfoCategory* category) { m_category = category; }

// The category can only switch the flag on: if it is set there the result is 1, otherwise the
// definition's own value counts.
int PCharInfoDNode::GetCombineGeometry() const {
  const PCharInfoCategory* category = GetCategory();
  return category != nullptr && category->GetCombineGeometry() != 0 ? 1 : m_combineGeometry;
}

// Follows the same rule as GetCombineGeometry: a set category flag wins, a clear one leaves the
// choice to the definition.
int PCharInfoDNode::GetHideOnLowMem() const {
  const PCharInfoCategory* category = GetCategory();
  return category != nullptr && category->GetHideOnLowMem() != 0 ? 1 : m_hideOnLowMem;
}

// Setters may run before initialisation, while values are still being filled in; nothing is passed
// on then. Afterwards only a parent that is a PGroup is told.
void PCharInfoDNode::ReapplyToGroup() {
  if (!IsInitialized()) {
    return;
  }
  if (auto* group = dynamic_cast<PGroup*>(GetParentGroup())) {
    group->ApplyCharInfo();
  }
}

void PCharInfoDNode::SetDynamicObjectRadius(float radius) {
  m_dynamicObjectRadius = radius;
  ReapplyToGroup();
}

void PCharInfoDNode::SetFadeAwayCamDistance(float distance) {
  m_fadeAwayCamDistance = distance;
  ReapplyToGroup();
}

float PCharInfoDNode::GetLODThreshold(int index) const {
  // An index outside the array reads as 0, the same as an unset threshold.
  if (m_thresholds == nullptr || index < 0 || index >= m_thresholds->GetCount()) {
    return 0.0f;
  }
  return (*m_thresholds)[index];
}

// Writes into the array itself, so all clones that share it see the new distance too.
void PCharInfoDNode::SetLODThreshold(int index, float distance) {
  if (m_thresholds == nullptr || index < 0) {
    return;
  }
  // Fills the gap with unset steps: with two entries and index 3, entries 2 and 3 are added.
  // Growth stops at kThresholdCount, and an index still outside the array is dropped by the next
  // test.
  while (m_thresholds->GetCount() <= index && index < kThresholdCount) {
    m_thresholds->Add(0.0f);
  }
  if (index >= m_thresholds->GetCount()) {
    return;
  }
  (*m_thresholds)[index] = distance;
  ReapplyToGroup();
}

// The first threshold alone decides: while it is 0, later ones have no effect.
bool PCharInfoDNode::HasLODThresholds() const {
  return m_thresholds != nullptr && m_thresholds->GetCount() > 0 && (*m_thresholds)[0] > 0.0f;
}

// Counts the leading thresholds that the distance exceeds, comparing squares so that no root is
// needed. With thresholds 10, 20 and 0, a squared distance of 225 passes 100 but not 400 and gives
// step 1; 900 passes both, stops at the unset 0 and gives step 2. A distance equal to a threshold
// stays in the nearer step.
void PCharInfoDNode::DistanceSwitchChanged(float squaredDistance) {
  if (!HasLODThresholds()) {
    return;
  }
  int i = 0;
  while (i < m_thresholds->GetCount()) {
    const float threshold = (*m_thresholds)[i];
    const float square = threshold * threshold;
    if (square == 0.0f || !(squaredDistance > square)) {
      break;
    }
    ++i;
  }
  // The script hears only of changes, not of each update. The step is stored before the call, so a
  // script that asks for it there gets the new value.
  if (i != m_distanceSwitch) {
    m_distanceSwitch = i;
    GetScript().CallMethod("DistanceSwitchChanged");
  }
}

// Looks the name up by a key built from the node name: a node named "hero" uses
// "/global/cement/charName/hero". Without such a text the node name itself is returned.
PString PCharInfoDNode::GetLocalizedName() {
  const PString key = PString("/global/cement/charName/") + GetName();
  PRessourceMaster* master = GetRessourceMaster();
  if (master->IsTextKeyExisting(key.c_str())) {
    return PString(master->GetText(key.c_str(), 0));
  }
  return PString(GetName());
}

void PCharInfoDNode::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  // Only a PCharacter takes this node as its character info; under any other group just the base
  // initialisation runs.
  if (auto* character = dynamic_cast<PCharacter*>(group)) {
    character->SetCharInfo(this);
  }
}

PNode* PCharInfoDNode::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](PCharInfoDNode& self, PCharInfoDNode& copy) {
    // The copy shares the threshold array by reference count instead of getting its own, so a
    // later SetLODThreshold on either node shows in both.
    copy.ShareThresholds(self.m_thresholds);
    copy.m_charName = self.m_charName;
    copy.m_fadeAwayCamDistance = self.m_fadeAwayCamDistance;
    copy.m_dynamicObjectRadius = self.m_dynamicObjectRadius;
    copy.m_softClipping = self.m_softClipping;
    copy.m_renderPriority = self.m_renderPriority;
    copy.m_defaultActorGroup = self.m_defaultActorGroup;
    // The getters give the effective values, so a flag switched on by the category becomes the
    // copy's own and stays on even if the category later clears it.
    copy.m_combineGeometry = self.GetCombineGeometry();
    copy.m_hideOnLowMem = self.GetHideOnLowMem();
    copy.m_category = self.GetCategory();
    copy.m_showcaseBBoxName = self.m_showcaseBBoxName;
  });
}

// ---------------------------------------------------------------------------------------
// Category

PCharInfoCategory::~PCharInfoCategory() {
  // The category owns the nodes in its list and deletes them here, so nothing else may delete a
  // definition that is still listed.
  for (PNode* definition : m_charDefs) {
    delete definition;
  }
  m_charDefs.Clear();
}

// The list accepts nodes of any type, so the type is checked before the cast. An index out of
// range or another type gives null.
PCharInfoDNode* PCharInfoCategory::GetCharDef(int index) const {
  PNode* node = index >= 0 && index < m_charDefs.GetCount() ? m_charDefs[index] : nullptr;
  return node != nullptr && node->IsOfType(PCharInfoDNode::s_typeId)
             ? static_cast<PCharInfoDNode*>(node)
             : nullptr;
}

// Passes ownership to the category, but does not set the definition's link back to it;
// BindDefinitions does that.
void PCharInfoCategory::AddCharDef(PNode* definition) {
  if (definition != nullptr) {
    m_charDefs.Add(definition);
  }
}

// Falls back to the node name both without a resource master and when it returns no text for the
// key.
PString PCharInfoCategory::GetDisplayName() const {
  const PString key = PString("/global/cement/categoryName/") + GetName();
  PRessourceMaster* master = GetRessourceMaster();
  const char* text = master != nullptr ? master->GetText(key.c_str(), 0) : nullptr;
  return PString(text != nullptr ? text : GetName());
}

// Run it after the list is filled: a definition added later is not linked by AddCharDef, and
// without the link the category's flags do not reach it. Running it again just sets the same
// links.
void PCharInfoCategory::BindDefinitions() {
  for (int i = 0; i < m_charDefs.GetCount(); ++i) {
    if (PCharInfoDNode* definition = GetCharDef(i)) {
      definition->SetCategory(this);
    }
  }
}

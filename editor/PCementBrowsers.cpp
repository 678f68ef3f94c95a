/*
 * Three menus for choosing what to place: a category, a definition within it, and an entity type
 * for a definition. Each keeps a list of nodes that the node browser base shows, and refills it on
 * TRANSITION_IN. SetCategory and SetCharDef build the lists of the last two, so they have to be
 * called before those menus are shown. The result is the selected node; the first two clear it on
 * Back, while the entity browser records the answer in m_accepted.
 */
#include "editor/PCementBrowsers.h"

#include "core/PRandom.h"
#include "editor/PCementDefs.h"
#include "engine/PNodeDescription.h"
#include "engine/PTextFormat.h"
#include "gfx/PRessourceMaster.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/entities/PEntityDefinition.h"
#include "scene/entities/PLevelEntities.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace {

constexpr const char* kNoneSelected = "None selected";

// The localised text of the key made from the format and the name, or null.
const char* NamedText(const char* format, const char* name) {
  PString key;
  key.Format(format, name);
  PRessourceMaster* texts = GetRessourceMaster();
  return texts != nullptr ? texts->GetText(key.c_str(), 0) : nullptr;
}

// An entry of the browser named after the node, with its text and icon, pressable.
void AddEntry(PMenuItemGridScroller* browser, PNode* node, const char* text, const char* icon) {
  // A null text becomes an empty one, while a null icon is passed on as it is.
  if (browser != nullptr && node != nullptr) {
    browser->AddEntry(node->GetName(), text != nullptr ? text : "", icon, 0.0f, 0.0f, 1.0f, 1.0f,
                      1);
  }
}

PCharInfoCategory* AsCategory(PNode* node) {
  return node != nullptr && node->IsOfType(PCharInfoCategory::s_typeId)
             ? static_cast<PCharInfoCategory*>(node)
             : nullptr;
}

PCharInfoDNode* AsDefinition(PNode* node) {
  return node != nullptr && node->IsOfType(PCharInfoDNode::s_typeId)
             ? static_cast<PCharInfoDNode*>(node)
             : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The category browser

PNODE_DESCRIPTION(PCementMenuCategoryBrowser) {
  static constexpr PClassDescription kDescription{.typeName = "CementMenuCategoryBrowser",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementMenuCategoryBrowser);

PCementMenuCategoryBrowser::PCementMenuCategoryBrowser() { SetNodeList(&m_categories); }

PNode* PCementMenuCategoryBrowser::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

void PCementMenuCategoryBrowser::InitOnce(PDNode* group) {
  PCementMenuNodeBrowser::InitOnce(group);
  SetNextButton(0);
}

void PCementMenuCategoryBrowser::OnStateChanged() {
  PCementMenuNodeBrowser::OnStateChanged();
  if (GetStateIndex() == TRANSITION_IN) {
    Refill();
    SetSelectedNode(nullptr);
  }
}

void PCementMenuCategoryBrowser::BeginRefill() {
  // Cleared here too, so that a level without characters leaves an empty list rather than the old
  // one.
  m_categories.Clear();
  if (PLevelCharacters* characters = GetCurrentLevelCharacters()) {
    CollectCategories(characters->GetCharDefCategories());
  }
}

// Keeps the editor's own categories whose browser flag is set, in their given order. The type is
// tested before the cast, so a plain PCharInfoCategory is left out.
void PCementMenuCategoryBrowser::CollectCategories(
    const PBaseArray<PCharInfoCategory>& categories) {
  m_categories.Clear();
  for (PCharInfoCategory* category : categories) {
    if (category != nullptr && category->IsOfType(PCementCharCategory::s_typeId) &&
        static_cast<PCementCharCategory*>(category)->GetShowInCharRefBrowser() != 0) {
      m_categories.Add(category);
    }
  }
}

const char* PCementMenuCategoryBrowser::GetNodeText(PNode* node) {
  PCharInfoCategory* category = AsCategory(node);
  m_text = category != nullptr ? category->GetDisplayName() : PString();
  return m_text.c_str();
}

// The display name, a line break and the count text: a category with 12 definitions passes 12 into
// the localised text. With no category the constant is returned and m_text stays untouched.
const char* PCementMenuCategoryBrowser::GetSelectedText(PNode* node) {
  PCharInfoCategory* category = AsCategory(node);
  if (category == nullptr) {
    return kNoneSelected;
  }
  PString count;
  FormatTextKey(count, "/global/cementCategoryBrowser/chars", {category->GetCharDefCount()});
  m_text = category->GetDisplayName();
  m_text += "\n";
  m_text += count;
  return m_text.c_str();
}

void PCementMenuCategoryBrowser::OnNext() {
  // Next does nothing without a selection, so a menu closed this way has a chosen node.
  if (GetSelectedNode() != nullptr) {
    Disable();
  }
}

void PCementMenuCategoryBrowser::OnBack() {
  // Clearing the selection is what marks the cancel: GetSelectedCategory then returns null.
  SetSelectedNode(nullptr);
  Disable();
}

void PCementMenuCategoryBrowser::AddNodeEntry(PNode* node) {
  PCharInfoCategory* category = AsCategory(node);
  // The first definition's name serves as the category's icon; an empty category gets none.
  PCharInfoDNode* first =
      category != nullptr && category->GetCharDefCount() > 0 ? category->GetCharDef(0) : nullptr;
  AddEntry(GetBrowser(), node, GetNodeText(node), first != nullptr ? first->GetName() : nullptr);
}

PCharInfoCategory* PCementMenuCategoryBrowser::GetSelectedCategory() const {
  return AsCategory(GetSelectedNode());
}

// ---------------------------------------------------------------------------------------
// The definition browser

PNODE_DESCRIPTION(PCementMenuCharrefBrowser) {
  static constexpr PClassDescription kDescription{.typeName = "CementMenuCharrefBrowser",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementMenuCharrefBrowser);

PCementMenuCharrefBrowser::PCementMenuCharrefBrowser() = default;

PNode* PCementMenuCharrefBrowser::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

void PCementMenuCharrefBrowser::InitOnce(PDNode* group) {
  PCementMenuNodeBrowser::InitOnce(group);
  SetNextButton(0);
}

void PCementMenuCharrefBrowser::FrameMove(float dt) {
  PCementMenuNodeBrowser::FrameMove(dt);
  PControllerMaster* keys = GetControllerMaster();
  // Any state but DISABLED will do, so the key also works while the menu is still moving in or
  // out.
  if (GetStateIndex() != DISABLED && keys != nullptr && keys->WasKeyPressed(kKeyRandom) != 0) {
    SelectRandom();
  }
}

void PCementMenuCharrefBrowser::OnStateChanged() {
  PCementMenuNodeBrowser::OnStateChanged();
  if (GetStateIndex() == TRANSITION_IN) {
    Refill();
    SetSelectedNode(nullptr);
  }
}

// Chooses the definitions to offer: editor definitions whose browser flag is set. A null category
// leaves the list empty.
void PCementMenuCharrefBrowser::SetCategory(PCharInfoCategory* category) {
  m_category = category;
  m_definitions.Clear();
  if (category == nullptr) {
    return;
  }
  // A category with a level grid sets a stricter rule: its definitions must also be PCementCharDef
  // pieces that have cell grids.
  const bool smart = category->IsOfType(PCementCharCategory::s_typeId) &&
                     static_cast<PCementCharCategory*>(category)->GetLevelGrid() != nullptr;
  for (int i = 0; i < category->GetCharDefCount(); ++i) {
    PCharInfoDNode* definition = category->GetCharDef(i);
    if (definition == nullptr || !definition->IsOfType(PCementNodeDef::s_typeId) ||
        static_cast<PCementNodeDef*>(definition)->GetShowInCharRefBrowser() == 0) {
      continue;
    }
    if (smart) {
      if (!definition->IsOfType(PCementCharDef::s_typeId)) {
        continue;
      }
      auto* piece = static_cast<PCementCharDef*>(definition);
      // Cell grids are built on first need. The second test drops a piece for which the build
      // produced none.
      if (!piece->HasCellGrids()) {
        piece->BuildCellGrids();
      }
      if (!piece->HasCellGrids()) {
        continue;
      }
    }
    m_definitions.Add(definition);
  }
}

void PCementMenuCharrefBrowser::BeginRefill() {
  // The constructor sets no list, so it is set at each refill; without a category the browser is
  // given none.
  SetNodeList(m_category != nullptr ? &m_definitions : nullptr);
}

const char* PCementMenuCharrefBrowser::GetNodeText(PNode* node) {
  PCharInfoDNode* definition = AsDefinition(node);
  m_text = definition != nullptr ? definition->GetLocalizedName() : PString();
  return m_text.c_str();
}

const char* PCementMenuCharrefBrowser::GetSelectedText(PNode* node) {
  // The hint for the random key comes first whether or not something is selected, so this menu's
  // text is never just the "none" line.
  FormatTextKey(m_text, "/global/cement/charBrowser/selectRandomHelp", {"R"});
  m_text += "\n\n";
  PCharInfoDNode* definition = AsDefinition(node);
  if (definition == nullptr) {
    PString none;
    FormatTextKey(none, "/global/cement/charBrowser/noneSelected", {});
    m_text += none;
    return m_text.c_str();
  }
  m_text += definition->GetLocalizedName();
  // The help is optional: without a text for this name, the entry ends after its display name.
  if (const char* help = NamedText("/global/cement/charDefHelp/%s", definition->GetName())) {
    m_text += "\n";
    m_text += help;
  }
  return m_text.c_str();
}

void PCementMenuCharrefBrowser::OnNext() {
  if (GetSelectedNode() != nullptr) {
    Disable();
  }
}

void PCementMenuCharrefBrowser::OnBack() {
  SetSelectedNode(nullptr);
  Disable();
}

void PCementMenuCharrefBrowser::AddNodeEntry(PNode* node) {
  // Only a PCementCharDef has its own name passed as the icon; other definitions are listed
  // without one.
  const bool own = node != nullptr && node->IsOfType(PCementCharDef::s_typeId);
  AddEntry(GetBrowser(), node, GetNodeText(node), own ? node->GetName() : nullptr);
}

void PCementMenuCharrefBrowser::SelectRandom() {
  if (m_definitions.IsEmpty()) {
    return;
  }
  // The number drawn is used directly as an index, so this relies on the upper bound being
  // exclusive: five definitions need 0 to 4. The empty test above keeps the range from being
  // empty.
  PNode* definition = m_definitions[RandomInt(0, m_definitions.GetCount())];
  // The selection must be set before OnNext, which ignores a call without one.
  SetSelectedNode(definition);
  ChooseNode(definition);
  OnNext();
}

// ---------------------------------------------------------------------------------------
// The entity browser

PNODE_DESCRIPTION(PCementMenuEntityBrowser) {
  static constexpr PClassDescription kDescription{.typeName = "CementMenuEntityBrowser",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementMenuEntityBrowser);

PCementMenuEntityBrowser::PCementMenuEntityBrowser() { SetNodeList(&m_entityTypes); }

PNode* PCementMenuEntityBrowser::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

void PCementMenuEntityBrowser::InitOnce(PDNode* group) {
  PCementMenuNodeBrowser::InitOnce(group);
  SetNextButton(0);
}

void PCementMenuEntityBrowser::OnStateChanged() {
  // The base's state change may destroy this menu. The handle is tested first, before any member
  // is read, and the call returns if the menu is gone.
  PNodeHandle<PCementMenuEntityBrowser> self(this);
  PCementMenuNodeBrowser::OnStateChanged();
  if (self.Get() == nullptr || GetStateIndex() != TRANSITION_IN) {
    return;
  }
  SetSelectedNode(nullptr);
  Refill();
  // With nothing to choose the menu answers itself: no type accepts with no selection, a single
  // type is selected and accepted. From two on it waits for the user.
  if (m_entityTypes.GetCount() == 0) {
    OnNext();
  } else if (m_entityTypes.GetCount() == 1) {
    SetSelectedNode(m_entityTypes[0]);
    OnNext();
  }
}

void PCementMenuEntityBrowser::SetCharDef(PCementCharDef* definition) {
  m_charDef = definition;
  // The list is built here rather than on showing, which is why BeginRefill has nothing to do.
  BuildEntityList();
}

// Turns the definition's entity names into entity types, in the same order. Names the level does
// not know are skipped, so three names with one unknown give two entries.
void PCementMenuEntityBrowser::BuildEntityList() {
  m_entityTypes.Clear();
  PLevelEntities* entities = PLevelEntities::GetCurrent();
  if (m_charDef == nullptr || entities == nullptr) {
    return;
  }
  PStringArray& names = m_charDef->GetEntities();
  for (int i = 0; i < names.GetCount(); ++i) {
    if (PEntityDefinition* type = entities->GetEntityDefinition(names[i].c_str())) {
      m_entityTypes.Add(type);
    }
  }
}

void PCementMenuEntityBrowser::BeginRefill() {}

const char* PCementMenuEntityBrowser::GetNodeText(PNode* node) {
  if (node == nullptr) {
    m_text = "";
    return m_text.c_str();
  }
  const char* text = NamedText("/global/entityNames/%s", node->GetName());
  // Without a localised text the node's raw name is shown.
  m_text = text != nullptr ? text : node->GetName();
  return m_text.c_str();
}

const char* PCementMenuEntityBrowser::GetSelectedText(PNode* node) {
  if (node == nullptr) {
    return kNoneSelected;
  }
  // Called for its effect on m_text, to which the help is then appended.
  GetNodeText(node);
  if (const char* help = NamedText("/global/cement/entityHelp/%s", node->GetName())) {
    m_text += "\n";
    m_text += help;
  }
  return m_text.c_str();
}

// Accepts even without a selection, unlike the other two browsers, because a definition may have
// no entity type.
void PCementMenuEntityBrowser::OnNext() {
  m_accepted = 1;
  Disable();
}

void PCementMenuEntityBrowser::OnBack() {
  // The selected node is not cleared here, so a cancel shows in m_accepted and not in the
  // selection.
  m_accepted = 0;
  Disable();
}

/*
 * Two editor menus that change values of a level through attribute rows: one edits a placed
 * entity, the other the level's mission. Each refills its node list when it reaches TRANSITION_IN,
 * and the node browser base shows that list. Picking an entry arrives as a menu event carrying the
 * entry's name; the menu finds the node or attribute behind the name and points its
 * PMenuItemAttrEditor rows at it. Leaving by Next or Back disables the menu and returns the editor
 * location to EDITING.
 */
#include <cstring>

#include "editor/PCementBrowsers.h"
#include "editor/PCementLevel.h"
#include "editor/PCementLevelLocation.h"
#include "editor/PCementTools.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "scene/entities/PCementAttribute.h"
#include "scene/entities/PEntity.h"
#include "scene/entities/PLevelEntities.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenuInput.h"
#include "ui/menu/PMenuItemAttrEditor.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace {

// The attribute's name as the menus show it: its text, else the name itself.
PString AttributeCaption(const char* name) {
  PString text = CementPrefixedText("/global/cement/attributeName/", name);
  return text.IsEmpty() ? PString(name) : text;
}

// Return or S went down this frame.
bool NextKeyPressed() {
  PControllerMaster* keys = GetControllerMaster();
  if (keys == nullptr) {
    return false;
  }
  for (int key : PCementMenuAttributeEditor::kKeysNext) {
    if (keys->WasKeyPressed(key) != 0) {
      return true;
    }
  }
  return false;
}

// The editor level location back to editing (from its menu state only, when asked).
void BackToEditing(bool onlyFromMenu) {
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  // With onlyFromMenu set, a location that has already gone on to another state than MENU keeps
  // that state.
  if (location != nullptr &&
      (!onlyFromMenu || location->GetStateIndex() == PCementLevelLocation::MENU)) {
    location->SetStateIndex(PCementLevelLocation::EDITING);
  }
}

// The type test is what makes the cast valid. A missing item and an item of another class both
// give null, so each use of a row has to test it.
PMenuItemAttrEditor* AsRow(PMenuItem* item) {
  return item != nullptr && item->IsOfType(PMenuItemAttrEditor::s_typeId)
             ? static_cast<PMenuItemAttrEditor*>(item)
             : nullptr;
}

// An event without a parameter, or with one that holds no text, counts as the empty name.
const char* EntryName(PEventParameter* parameter) {
  PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
  return text != nullptr ? text->GetText() : "";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The attribute editor

PNODE_DESCRIPTION(PCementMenuAttributeEditor) {
  static constexpr PClassDescription kDescription{.typeName = "CementMenuAttributeEditor",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementMenuAttributeEditor);

// The base gets the address of the member array. BeginRefill later changes that array in place and
// does not set it again.
PCementMenuAttributeEditor::PCementMenuAttributeEditor() { SetNodeList(&m_attributes); }

PNode* PCementMenuAttributeEditor::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

void PCementMenuAttributeEditor::PostInitOnce(PDNode* group) {
  PCementMenuNodeBrowser::PostInitOnce(group);
  // Null when the menu has no such item or it is of another class; the menu then still lists
  // attributes but cannot edit them.
  m_row = AsRow(FindItem("attrEditor0"));
}

void PCementMenuAttributeEditor::FrameMove(float dt) {
  PCementMenuNodeBrowser::FrameMove(dt);
  // The keys act like the Next button, but only while the menu is enabled. Otherwise a key press
  // meant for something else would accept a hidden menu.
  if (NextKeyPressed() && IsEnabled() != 0) {
    OnNext();
  }
}

// Goes through m_entity at each call and checks the type again, so callers must expect null each
// time.
PEntity* PCementMenuAttributeEditor::GetEntity() const {
  PDNode* entity = m_entity.Get();
  return entity != nullptr && entity->IsOfType(PEntity::s_typeId) ? static_cast<PEntity*>(entity)
                                                                  : nullptr;
}

// Everything tied to the former entity goes at once: the listed records, the row's target and the
// browser's selection. The list then stays empty until the next refill.
void PCementMenuAttributeEditor::SetEntity(PEntity* entity) {
  m_entity = entity;
  m_attributes.Clear();
  if (m_row != nullptr) {
    m_row->SetTarget(nullptr, nullptr);
  }
  if (PMenuItemGridScroller* browser = GetBrowser()) {
    browser->SelectEntry(-1);
  }
}

// A record names a behaviour, and the row edits that behaviour of the entity, not the entity
// itself. Nodes that are not attribute records are ignored, as is any call made without an entity.
void PCementMenuAttributeEditor::EditAttribute(PNode* node) {
  PEntity* entity = GetEntity();
  if (node == nullptr || !node->IsOfType(PCementAttribute::s_typeId) || entity == nullptr) {
    return;
  }
  auto* record = static_cast<PCementAttribute*>(node);
  if (m_row == nullptr) {
    return;
  }
  // The row is emptied first, so it never goes directly from one record to the next.
  m_row->SetTarget(nullptr, nullptr);
  m_row->SetTarget(entity->GetBehaviour(record->GetBehaviourName()), record);
}

// Flattens the record lists found for the entity's name into one array, in the order of the lists
// and of the records within them. Without an entity or level entities it returns before the clear,
// so the array keeps what it had.
void PCementMenuAttributeEditor::BeginRefill() {
  PEntity* entity = GetEntity();
  PLevelEntities* entities = PLevelEntities::GetCurrent();
  if (entity == nullptr || entities == nullptr) {
    return;
  }
  // Built afresh, so that showing the menu again lists each record once.
  m_attributes.Clear();
  PBaseArray<PCementEntityAttributes> lists;
  entities->CollectCementAttributes(entity->GetName(), lists);
  for (PCementEntityAttributes* list : lists) {
    for (PCementAttribute* record : list->GetCementAttributes()) {
      m_attributes.Add(record);
    }
  }
}

// Builds caption, colon and current value, such as "Speed: 5" for a caption "Speed" and a value
// text "5". The pointer leads into m_text, which the next GetNodeText or GetSelectedText call
// overwrites.
const char* PCementMenuAttributeEditor::GetNodeText(PNode* node) {
  m_text = "";
  if (node == nullptr || !node->IsOfType(PCementAttribute::s_typeId)) {
    return m_text.c_str();
  }
  auto* record = static_cast<PCementAttribute*>(node);
  m_text = AttributeCaption(record->GetName());
  m_text += ": ";
  m_text += record->GetValueText(GetEntity());
  return m_text.c_str();
}

const char* PCementMenuAttributeEditor::GetSelectedText(PNode* node) {
  m_text =
      node != nullptr ? CementPrefixedText("/global/cement/attributeDesc/", node->GetName()) : "";
  return m_text.c_str();
}

void PCementMenuAttributeEditor::OnNext() {
  // Set before Disable, so that anything run by the closing already reads the new answer.
  m_accepted = 1;
  Disable();
  BackToEditing(false);
}

void PCementMenuAttributeEditor::OnBack() {
  m_accepted = 0;
  Disable();
  // Unlike OnNext, this moves the location only if it is still in MENU.
  BackToEditing(true);
}

void PCementMenuAttributeEditor::OnStateChanged() {
  PCementMenuNodeBrowser::OnStateChanged();
  if (GetStateIndex() == TRANSITION_IN) {
    // The selection is dropped before the refill, so a node picked at the last showing does not
    // carry over.
    SetSelectedNode(nullptr);
    Refill();
  }
}

int PCementMenuAttributeEditor::OnEvent(int groupId, int eventId, PDNode* sender,
                                        PEventParameter* parameter) {
  if (groupId == kMenuEventGroup && IsEnabled() != 0) {
    if (eventId == eScrollItemSelected) {
      EditAttribute(FindNode(EntryName(parameter)));
    } else if (eventId == eAttrValueChanged) {
      PCementAttribute* record = m_row != nullptr ? m_row->GetDefinition() : nullptr;
      // The record's index in the array also serves as the index of its browser entry, so entries
      // must be added in array order. A record that is not listed gives -1 and no text is changed.
      const int index = record != nullptr ? m_attributes.IndexOf(record) : -1;
      if (index >= 0 && GetBrowser() != nullptr) {
        GetBrowser()->SetEntryText(index, GetNodeText(record));
      }
      // A value change ends here, while a selection event goes on to the base below.
      return 1;
    }
  }
  return PCementMenuNodeBrowser::OnEvent(groupId, eventId, sender, parameter);
}

// ---------------------------------------------------------------------------------------
// The mission set-up

PNODE_DESCRIPTION(PCementMenuMissionSetup) {
  static constexpr PClassDescription kDescription{.typeName = "CementMenuMissionSetup",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementMenuMissionSetup);

PCementMenuMissionSetup::PCementMenuMissionSetup() { SetNodeList(&m_entries); }

// The entry nodes from BuildEntries and the two descriptors from PostInitOnce belong to this menu.
// The mission does not and is left alone.
PCementMenuMissionSetup::~PCementMenuMissionSetup() {
  for (PNode* entry : m_entries) {
    delete entry;
  }
  for (PCementAttribute*& descriptor : m_descriptors) {
    delete descriptor;
    descriptor = nullptr;
  }
}

PNode* PCementMenuMissionSetup::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

void PCementMenuMissionSetup::PostInitOnce(PDNode* group) {
  for (int i = 0; i < 2; ++i) {
    // The null test keeps a repeated call from replacing, and so leaking, a descriptor.
    if (m_descriptors[i] == nullptr) {
      m_descriptors[i] = new PCementAttribute;
    }
  }
  PCementMenuNodeBrowser::PostInitOnce(group);
  m_rows[0] = AsRow(FindItem("attrEditor0"));
  m_rows[1] = AsRow(FindItem("attrEditor1"));
}

void PCementMenuMissionSetup::FrameMove(float dt) {
  PCementMenuNodeBrowser::FrameMove(dt);
  if (NextKeyPressed() && IsEnabled() != 0) {
    OnNext();
  }
}

void PCementMenuMissionSetup::OnStateChanged() {
  PCementMenuNodeBrowser::OnStateChanged();
  if (GetStateIndex() == TRANSITION_IN) {
    SetSelectedNode(nullptr);
    Refill();
  }
}

// Reads the mission's start items through the factory's attribute description, whose count and at
// functions walk the list, so the mission's class need not be known here. Null when the attribute
// is absent, is not a list or holds no item of that name.
PNode* PCementMenuMissionSetup::FindStartItem(const char* name) const {
  if (m_mission == nullptr || name == nullptr) {
    return nullptr;
  }
  const PNodeFactory& factory = *GetNodeFactory();
  const void* list = factory.GetAttribute(m_mission, kStartItems);
  const PAttrRow* row = factory.GetAttributeRow(m_mission, kStartItems);
  if (list == nullptr || row == nullptr || row->list == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < row->list->count(list); ++i) {
    // The list hands out const pointers, but the found item is going to be edited by the rows.
    auto* item = static_cast<PNode*>(const_cast<void*>(row->list->at(list, i)));
    if (item != nullptr && std::strcmp(item->GetName(), name) == 0) {
      return item;
    }
  }
  return nullptr;
}

void PCementMenuMissionSetup::BeginRefill() {
  BuildEntries(PCementLevelLocation::GetCurrentCementLevel());
}

void PCementMenuMissionSetup::BuildEntries(PCementLevel* record) {
  // Entries are built only into an empty list, so showing the menu again adds no second copy.
  if (!m_entries.IsEmpty() || record == nullptr) {
    return;
  }
  record->EnsureMission();
  m_mission = record->GetMission();
  if (m_mission == nullptr) {
    return;
  }
  // An entry is a bare node that only carries a name; BindEntry later works out from this name
  // what to edit.
  const auto add = [this](const char* name) {
    auto* entry = new PNode;
    entry->SetName(name);
    m_entries.Add(entry);
  };
  // The three fixed mission attributes come first, then one entry per start item: four items make
  // seven entries.
  for (const char* name : {kContractReward, kRankScores, kTimeout}) {
    add(name);
  }
  const PNodeFactory& factory = *GetNodeFactory();
  const void* list = factory.GetAttribute(m_mission, kStartItems);
  const PAttrRow* row = factory.GetAttributeRow(m_mission, kStartItems);
  if (list != nullptr && row != nullptr && row->list != nullptr) {
    for (int i = 0; i < row->list->count(list); ++i) {
      if (const auto* item = static_cast<const PNode*>(row->list->at(list, i))) {
        add(item->GetName());
      }
    }
  }
}

const char* PCementMenuMissionSetup::GetNodeText(PNode* node) {
  m_text = node != nullptr ? AttributeCaption(node->GetName()) : PString();
  return m_text.c_str();
}

const char* PCementMenuMissionSetup::GetSelectedText(PNode* node) {
  m_text =
      node != nullptr ? CementPrefixedText("/global/cement/attributeDesc/", node->GetName()) : "";
  return m_text.c_str();
}

void PCementMenuMissionSetup::OnNext() {
  Disable();
  BackToEditing(false);
}

void PCementMenuMissionSetup::OnBack() {
  Disable();
  BackToEditing(false);
}

// Fills the row's own descriptor and then points the row at the node. As each row has a separate
// descriptor, both can be bound at the same time. An element of -1 is passed for a plain
// attribute, 0 or 1 for an element of an array.
void PCementMenuMissionSetup::Bind(int row, PNode* node, const char* attribute, float step,
                                   int element) {
  PCementAttribute* descriptor = m_descriptors[row];
  if (m_rows[row] == nullptr || descriptor == nullptr) {
    return;
  }
  descriptor->SetAttributeName(attribute);
  descriptor->SetStepping(step);
  descriptor->SetArrayIndex(element);
  m_rows[row]->SetTarget(node, descriptor);
}

void PCementMenuMissionSetup::BindEntry(const char* name) {
  if (m_mission == nullptr || name == nullptr) {
    return;
  }
  // Both rows are emptied first because some entries use only row 0; row 1 would otherwise go on
  // editing the previous entry's value.
  for (PMenuItemAttrEditor* row : m_rows) {
    if (row != nullptr) {
      row->SetTarget(nullptr, nullptr);
    }
  }
  // Start items are looked up before the fixed names, so an item sharing a name with a mission
  // attribute wins. An item takes both rows: quantity in steps of 1 and cost in steps of 10000.
  if (PNode* item = FindStartItem(name)) {
    Bind(0, item, "Quantity", 1.0f, -1);
    Bind(1, item, "Cost", 10000.0f, -1);
  } else if (std::strcmp(name, kRankScores) == 0) {
    // One array attribute is spread over the rows, element 0 in the first and element 1 in the
    // second.
    Bind(0, m_mission, kRankScores, 10000.0f, 0);
    Bind(1, m_mission, kRankScores, 10000.0f, 1);
  } else if (std::strcmp(name, kContractReward) == 0) {
    Bind(0, m_mission, kContractReward, 100000.0f, -1);
  } else if (std::strcmp(name, kTimeout) == 0) {
    Bind(0, m_mission, kTimeout, 1.0f, -1);
  }
}

int PCementMenuMissionSetup::OnEvent(int groupId, int eventId, PDNode* sender,
                                     PEventParameter* parameter) {
  if (groupId == kMenuEventGroup && eventId == eScrollItemSelected && IsEnabled() != 0) {
    // Without a mission there is nothing to bind, and the event stops here instead of reaching the
    // base.
    if (m_mission == nullptr) {
      return 1;
    }
    BindEntry(EntryName(parameter));
  }
  return PCementMenuNodeBrowser::OnEvent(groupId, eventId, sender, parameter);
}

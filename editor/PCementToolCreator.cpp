// The creator's walk through the browsers and the painter that carries the created objects
// and puts copies of them down.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "editor/PCementBrowsers.h"
#include "editor/PCementCursor.h"
#include "editor/PCementDefs.h"
#include "editor/PCementGrid.h"
#include "editor/PCementHistory.h"
#include "editor/PCementLevelLocation.h"
#include "editor/PCementTools.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "gfx/PMaterial.h"
#include "physics/vehicles/PVehiclePath.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PCementAttribute.h"
#include "scene/entities/PEntity.h"
#include "scene/entities/PEntityDefinition.h"
#include "scene/entities/PLevelEntities.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PBoundingBox.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenuInput.h"

namespace cement_create {

// Indexes into m_menus, in the order the walk visits them. FindParts fills each slot from its
// kTypes table by position, so a new or moved entry here needs the same change there.
enum Menu { kCategories = 0, kDefinitions = 1, kEntities = 2, kAttributes = 3 };

// Gives null both for a null node and for a node of another type, so callers can chain lookups and
// test just the final result.
template <class T>
T* CastTo(PNode* node) {
  return node != nullptr && node->IsOfType(T::s_typeId) ? static_cast<T*>(node) : nullptr;
}

PController* PaintController() {
  PControllerMaster* master = GetControllerMaster();
  return master != nullptr ? master->GetActiveController() : nullptr;
}

// The editor definition of the char ref's character, or null.
PCementNodeDef* NodeDefOf(PDNode* node) {
  auto* charRef = CastTo<POCharRef>(node);
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  return character != nullptr ? CastTo<PCementNodeDef>(character->GetCharInfo()) : nullptr;
}

// The entity with its behaviours out of their groups, finalised and deleted.
void DeleteEntity(PDNode* node) {
  auto* entity = CastTo<PEntity>(node);
  if (entity == nullptr) {
    return;
  }
  // Each behaviour leaves its parent before it is cleaned up and deleted, so that no group keeps a
  // pointer to freed memory. The list itself is cleared after the loop, before the entity's own
  // cleanup can run over it.
  for (PBehaviour* behaviour : entity->GetBehaviours()) {
    if (behaviour == nullptr) {
      continue;
    }
    if (PDNode* parent = behaviour->GetParent()) {
      parent->RemoveChild(behaviour);
    }
    // A node that has already been through its final cleanup is just deleted, so the cleanup does
    // not run twice.
    if (behaviour->GetNodeState() != PNode::kCleanedUp) {
      behaviour->FinalCleanup();
    }
    delete behaviour;
  }
  entity->GetBehaviours().Clear();
  if (PDNode* parent = entity->GetParent()) {
    parent->RemoveChild(entity);
  }
  if (entity->GetNodeState() != PNode::kCleanedUp) {
    entity->FinalCleanup();
  }
  // The char ref outlives its entity here, so its back pointer is reset before the entity is
  // freed.
  if (auto* charRef = CastTo<POCharRef>(entity->GetCharRefNode())) {
    charRef->SetEntity(nullptr);
  }
  delete entity;
}

}  // namespace cement_create

using namespace cement_create;

// ---------------------------------------------------------------------------------------
// The creator

PNODE_DESCRIPTION(PCementToolCreator) {
  static constexpr PClassDescription kDescription{.typeName = "CementToolCreator",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementToolCreator);

PCementToolCreator::PCementToolCreator() {
  AddVerifiedState("PCementToolCreator::CATEGORY_SELECT", CATEGORY_SELECT);
  AddVerifiedState("PCementToolCreator::CHARREF_SELECT", CHARREF_SELECT);
  AddVerifiedState("PCementToolCreator::ENTITY_SELECT", ENTITY_SELECT);
  AddVerifiedState("PCementToolCreator::CREATE_CHARREF", CREATE_CHARREF);
  AddVerifiedState("PCementToolCreator::ATTRIBUTE_EDITOR", ATTRIBUTE_EDITOR);
  AddVerifiedState("PCementToolCreator::PLACEMENT", PLACEMENT);
}

PNode* PCementToolCreator::Clone(PNode* target) {
  return PCloneFromRows<PCementTool>(*this, target);
}

// This getter and the three below return null while the menu has not been found, after it has been
// deleted, or when the slot holds another type.
PCementMenuCategoryBrowser* PCementToolCreator::GetCategoryBrowser() const {
  return CastTo<PCementMenuCategoryBrowser>(m_menus[kCategories].Get());
}
PCementMenuCharrefBrowser* PCementToolCreator::GetCharrefBrowser() const {
  return CastTo<PCementMenuCharrefBrowser>(m_menus[kDefinitions].Get());
}
PCementMenuEntityBrowser* PCementToolCreator::GetEntityBrowser() const {
  return CastTo<PCementMenuEntityBrowser>(m_menus[kEntities].Get());
}
PCementMenuAttributeEditor* PCementToolCreator::GetAttributeEditor() const {
  return CastTo<PCementMenuAttributeEditor>(m_menus[kAttributes].Get());
}

// Registers or deregisters this tool for the menu's events. Those events drive the walk: OnEvent
// moves on when a menu reports that it was disabled.
void PCementToolCreator::Listen(PDNode* menu, bool listen) {
  if (menu == nullptr) {
    return;
  }
  if (listen) {
    menu->RegisterEventGroupListener(kMenuEventGroup, this);
  } else {
    menu->DeregisterEventGroupListener(kMenuEventGroup, this);
  }
}

void PCementToolCreator::FindParts() {
  // The menus may join the level location after the tools (they are in the screen layer).
  static const int kTypes[4] = {
      PCementMenuCategoryBrowser::s_typeId, PCementMenuCharrefBrowser::s_typeId,
      PCementMenuEntityBrowser::s_typeId, PCementMenuAttributeEditor::s_typeId};
  // Runs at init and again on every state change. Filled slots are skipped, so a menu is
  // registered with when it is found and not once per call; a slot whose menu has been deleted
  // reads null and is searched for again.
  PLevelLocation* location = GetLevelLocation();
  for (int i = 0; i < 4 && location != nullptr; ++i) {
    if (m_menus[i].Get() == nullptr) {
      if (PMenuCharacter* menu = location->GetMenuCharacterByType(kTypes[i])) {
        m_menus[i] = menu;
        Listen(menu, true);
      }
    }
  }
  if (m_painter.Get() == nullptr) {
    if (PCementToolManager* manager = PCementToolManager::GetInstance()) {
      m_painter =
          static_cast<PCementToolPainter*>(manager->FindToolByType(PCementToolPainter::s_typeId));
    }
  }
}

void PCementToolCreator::PostInitOnce(PDNode* group) {
  PCementTool::PostInitOnce(group);
  FindParts();
}

void PCementToolCreator::FinalCleanup() {
  // The listener is taken off while the handle still knows its menu, then the handle is cleared.
  // The base cleanup comes last.
  for (PNodeHandle<PDNode>& menu : m_menus) {
    Listen(menu.Get(), false);
    menu = nullptr;
  }
  PCementTool::FinalCleanup();
}

// Maps a definition shown in the browser to the one that is really placed. If the name ends in
// kBrowserSuffix, the part before it is looked up in the same category: "wall" followed by the
// suffix gives the definition called "wall". Null gives null, and any other name gives the
// definition itself.
PCementNodeDef* PCementToolCreator::ResolveBrowserTwin(PCementNodeDef* definition) {
  if (definition == nullptr) {
    return nullptr;
  }
  const char* name = definition->GetName();
  const size_t length = std::strlen(name);
  const size_t suffix = std::strlen(kBrowserSuffix);
  PCharInfoCategory* category = definition->GetCategory();
  // The length test comes first because a name shorter than the suffix would make length - suffix
  // wrap around, and a name equal to it would leave an empty base.
  if (length <= suffix || std::strcmp(name + length - suffix, kBrowserSuffix) != 0 ||
      category == nullptr) {
    return definition;
  }
  const std::string base(name, length - suffix);
  for (int i = 0; i < category->GetCharDefCount(); ++i) {
    PCharInfoDNode* other = category->GetCharDef(i);
    if (other != nullptr && other->IsOfType(PCementNodeDef::s_typeId) && base == other->GetName()) {
      return static_cast<PCementNodeDef*>(other);
    }
  }
  // No counterpart: the definition stands for itself.
  return definition;
}

// Runs the step that belongs to the state just entered. SELECTED and CREATE_CHARREF are passed
// through, as they set the following state from inside this call; the states with a menu enable it
// and wait for OnEvent; PLACEMENT hands over to the painter and ends the walk.
void PCementToolCreator::OnStateChanged() {
  // The handle turns null if the base call deletes this tool, in which case no member may be
  // touched afterwards.
  PNodeHandle<PCementToolCreator> self(this);
  PCementTool::OnStateChanged();
  if (self.Get() == nullptr) {
    return;
  }
  FindParts();
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  switch (GetStateIndex()) {
    case SELECTED: {
      m_definition = nullptr;
      PCharInfoCategory* category = nullptr;
      PCementNodeDef* selected =
          NodeDefOf(location != nullptr ? location->GetLastSelectedCharRef() : nullptr);
      // A selected object whose definition appears in the browser decides the category, so the
      // walk opens straight on its neighbours. Otherwise the category browser's last choice is
      // used, and with no category at all the walk starts at the category list.
      if (selected != nullptr && selected->GetShowInCharRefBrowser() != 0) {
        category = selected->GetCategory();
      } else if (PCementMenuCategoryBrowser* browser = GetCategoryBrowser()) {
        category = browser->GetSelectedCategory();
      }
      if (category != nullptr && GetCharrefBrowser() != nullptr) {
        GetCharrefBrowser()->SetCategory(category);
        SetStateIndex(CHARREF_SELECT);
      } else {
        SetStateIndex(CATEGORY_SELECT);
      }
      break;
    }
    case CATEGORY_SELECT:
      if (PCementMenuCategoryBrowser* browser = GetCategoryBrowser()) {
        browser->Enable();
      } else {
        EndWalk(false);  // nothing to choose from
      }
      break;
    case CHARREF_SELECT:
      if (PCementMenuCharrefBrowser* browser = GetCharrefBrowser()) {
        browser->Enable();
      }
      break;
    case ENTITY_SELECT:
      if (PCementMenuEntityBrowser* browser = GetEntityBrowser()) {
        // The browser is given the definition before it is enabled. The cast yields null for
        // anything but a PCementCharDef.
        browser->SetCharDef(CastTo<PCementCharDef>(m_definition));
        browser->Enable();
      }
      break;
    case ATTRIBUTE_EDITOR:
      if (PCementMenuAttributeEditor* editor = GetAttributeEditor()) {
        POCharRef* created = m_created.Get();
        editor->SetEntity(CastTo<PEntity>(created != nullptr ? created->GetEntity() : nullptr));
        editor->Enable();
      }
      break;
    case CREATE_CHARREF: {
      CreateObject();
      POCharRef* created = m_created.Get();
      auto* entity = CastTo<PEntity>(created != nullptr ? created->GetEntity() : nullptr);
      // Counts the editable attributes over all lists found for the entity's name. Two lists with
      // 3 and 0 attributes give 3 and open the attribute editor; a sum of 0, or no entity, goes
      // straight to PLACEMENT.
      int records = 0;
      if (PLevelEntities* entities = PLevelEntities::GetCurrent(); entity != nullptr) {
        PBaseArray<PCementEntityAttributes> lists;
        if (entities != nullptr) {
          entities->CollectCementAttributes(entity->GetName(), lists);
        }
        for (PCementEntityAttributes* list : lists) {
          records += list->GetCementAttributes().GetCount();
        }
      }
      SetStateIndex(records > 0 && GetAttributeEditor() != nullptr ? ATTRIBUTE_EDITOR : PLACEMENT);
      break;
    }
    case PLACEMENT: {
      POCharRef* created = m_created.Get();
      // Layers are left out because CreateObject has already given their copies to the painter,
      // and m_created is then one of those copies. Carrying it again would make Carry drop, and so
      // delete, the very object it was passed.
      const bool placed = created != nullptr && m_definition != nullptr &&
                          !m_definition->IsOfType(PCementLayerDef::s_typeId);
      if (placed && location != nullptr) {
        POCharRef* last = location->GetLastSelectedCharRef();
        PCementNodeDef* lastDef = NodeDefOf(last);
        if (lastDef != nullptr && lastDef->GetShowInCharRefBrowser() != 0) {
          // The new object takes over the rotation of the last selected one, provided that one is
          // of a kind the browser shows. It must be read before the selection is cleared below.
          created->SetRotation(last->GetRotation());
        }
        location->ClearSelectionExcept(nullptr);
      }
      if (placed && m_painter.Get() != nullptr) {
        m_painter.Get()->CarryObject(created);
      }
      EndWalk(true);
      break;
    }
    default:
      break;
  }
}

// Ends the walk on success and on cancel alike: the level location goes back to EDITING, this tool
// is deselected, and with toPainter set the painter becomes the current tool. The painter must
// already carry its objects by then, because on selection it otherwise tries to copy the current
// selection.
void PCementToolCreator::EndWalk(bool toPainter) {
  PNodeHandle<PCementToolCreator> self(this);
  if (PCementLevelLocation* location = PCementLevelLocation::GetCurrent()) {
    location->SetStateIndex(PCementLevelLocation::EDITING);
  }
  // Changing the location's state may delete this tool, so the handle is tested before members are
  // used, and once more after Deselect.
  if (self.Get() == nullptr) {
    return;
  }
  m_created = nullptr;  // the painter owns it now
  Deselect();
  PCementToolManager* manager = PCementToolManager::GetInstance();
  if (toPainter && self.Get() != nullptr && manager != nullptr) {
    manager->SelectToolByType(PCementToolPainter::s_typeId);
  }
}

// Creates what m_definition describes and leaves it in m_created, or null on failure. A
// PCementCharDef becomes a new char ref in the main group; any other definition names a layer
// whose children are copied into the painter.
void PCementToolCreator::CreateObject() {
  m_created = nullptr;
  PLevel* level = GetCurrentLevel();
  PLayer* main = level != nullptr ? level->GetMainGroup() : nullptr;
  if (m_definition == nullptr || main == nullptr) {
    return;
  }
  if (auto* definition = CastTo<PCementCharDef>(m_definition)) {
    PEntityDefinition* entityTemplate = nullptr;
    // The entity browser's selection is the template for the new object's entity. With nothing
    // selected the template stays null and the char ref is created without an entity.
    if (PCementMenuEntityBrowser* browser = GetEntityBrowser()) {
      entityTemplate = CastTo<PEntityDefinition>(browser->GetSelectedNode());
    }
    PString name;
    name.Format(kCreatedNameFormat, definition->GetName());
    m_created = CreateCharRef(main, definition, entityTemplate, name.c_str());
    return;
  }
  PGroup* prefab = level->GetLayer(m_definition->GetName(), this);
  PCementToolPainter* painter = m_painter.Get();
  if (prefab == nullptr || painter == nullptr) {
    return;
  }
  // The children are listed first, so the copying works from a fixed list and not from the live
  // child list of the layer.
  std::vector<PDNode*> children;
  for (int i = 0; i < prefab->GetNumChildren(); ++i) {
    children.push_back(prefab->GetChild(i));
  }
  painter->CarryCopies(children);
  // Only the first copy is remembered, and only if it is a char ref. The painter holds the full
  // set, so a null here does not mean that nothing is carried.
  PDNode* first = painter->GetCarried().GetCount() > 0 ? painter->GetCarried().Get(0) : nullptr;
  m_created = CastTo<POCharRef>(first);
}

int PCementToolCreator::OnEvent(int groupId, int eventId, PDNode* sender,
                                PEventParameter* parameter) {
  PCementToolManager* manager = PCementToolManager::GetInstance();
  // The walk advances only when a menu closes while this tool is the current one. Menus closed
  // during another tool's work, and all other events, go to the base class.
  if (groupId != kMenuEventGroup || eventId != eMenuEvent::eMenuCharacterDisabled ||
      sender == nullptr || manager == nullptr || manager->GetCurrentTool() != this) {
    return PCementTool::OnEvent(groupId, eventId, sender, parameter);
  }
  PNodeHandle<PCementToolCreator> self(this);
  if (sender == m_menus[kCategories].Get()) {
    PCharInfoCategory* category = GetCategoryBrowser()->GetSelectedCategory();
    if (category != nullptr && GetCharrefBrowser() != nullptr) {
      GetCharrefBrowser()->SetCategory(category);
      SetStateIndex(CHARREF_SELECT);
    } else {
      EndWalk(false);
    }
  } else if (sender == m_menus[kDefinitions].Get()) {
    // A closed definition browser without a selection counts as going back to the categories. A
    // chosen char definition still needs an entity, while other definitions, such as layers, have
    // none to pick and are created at once.
    auto* chosen = CastTo<PCementNodeDef>(GetCharrefBrowser()->GetSelectedNode());
    if (chosen != nullptr) {
      m_definition = ResolveBrowserTwin(chosen);
      SetStateIndex(m_definition->IsOfType(PCementCharDef::s_typeId) ? ENTITY_SELECT
                                                                     : CREATE_CHARREF);
    } else {
      SetStateIndex(CATEGORY_SELECT);
    }
  } else if (sender == m_menus[kEntities].Get()) {
    const bool accepted = GetEntityBrowser()->GetAccepted() != 0;
    SetStateIndex(accepted && GetPreviousStateIndex() != ATTRIBUTE_EDITOR ? CREATE_CHARREF
                                                                          : CHARREF_SELECT);
  } else if (sender == m_menus[kAttributes].Get()) {
    if (GetAttributeEditor()->GetAccepted() != 0) {
      SetStateIndex(PLACEMENT);
    } else {
      // Cancelling the attributes discards the object made in CREATE_CHARREF, since choosing an
      // entity again leads to a new one. It is scheduled for deletion and not deleted on the spot,
      // and m_created is cleared so that nothing uses it meanwhile.
      if (POCharRef* created = m_created.Get()) {
        if (PLevelCharacters* characters = GetCurrentLevelCharacters()) {
          characters->ScheduleDelete(created);
        }
      }
      m_created = nullptr;
      SetStateIndex(ENTITY_SELECT);
    }
  }
  // A state change above may have deleted this tool. The event is then reported as handled without
  // calling the base on a dead object.
  if (self.Get() == nullptr) {
    return 1;
  }
  return PCementTool::OnEvent(groupId, eventId, sender, parameter);
}

// Adds a char ref with the definition's character to the group and, with a template, an entity
// bound to it. Physics stays paused until the pending characters are initialised. Returns null
// without a group or definition, or if the char ref did not survive joining the group.
POCharRef* PCementToolCreator::CreateCharRef(PGroup* group, PCementCharDef* definition,
                                             PEntityDefinition* entityTemplate, const char* name) {
  if (group == nullptr || definition == nullptr) {
    return nullptr;
  }
  PCementLevelLocation::PausePhysics(true);
  POCharRef* charRef = POCharRef::CreateNamed(name);
  charRef->SetCharFileName(definition->GetName());
  charRef->CreateFrame();
  // A char ref whose character cannot be loaded is deleted as it joins the level.
  PNodeHandle<POCharRef> created(charRef);
  group->AddChild(charRef);
  PLevelEntities* entities = PLevelEntities::GetCurrent();
  if (entityTemplate != nullptr && entities != nullptr && created.Get() != nullptr) {
    // The template is pointed at the new char ref before the entity is created, because
    // CreateEntity is only passed the template's name. The template keeps this char ref name until
    // the next use overwrites it.
    entityTemplate->SetCharRefName(created.Get()->GetName());
    if (PEntity* entity = entities->CreateEntity(entityTemplate->GetName(), group)) {
      group->AddChild(entity);
    }
  }
  if (PLevelCharacters* characters = GetCurrentLevelCharacters()) {
    characters->InitPendingCharacters();
  }
  PCementLevelLocation::PausePhysics(false);
  // Read through the handle and not from charRef, which may point to a deleted object by now.
  return created.Get();
}

// ---------------------------------------------------------------------------------------
// The painter

PNODE_DESCRIPTION(PCementToolPainter) {
  static constexpr PClassDescription kDescription{.typeName = "CementToolPainter",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementToolPainter);

PCementToolPainter::PCementToolPainter() { s_instance = this; }

// Clears the shared pointer only if it still refers to this painter, so destroying an older
// painter leaves a newer one registered.
PCementToolPainter::~PCementToolPainter() {
  if (s_instance == this) {
    s_instance = nullptr;
  }
}

PNode* PCementToolPainter::Clone(PNode* target) {
  return PCloneFromRows<PCementTool>(*this, target);
}

// Finds the mover on first use and keeps it in a handle. If the mover is deleted, the handle reads
// null and the next call searches again; callers must still expect null when there is no tool
// manager or no mover.
PCementToolMover* PCementToolPainter::Mover() {
  if (m_mover.Get() == nullptr) {
    if (PCementToolManager* manager = PCementToolManager::GetInstance()) {
      m_mover = static_cast<PCementToolMover*>(manager->FindToolByType(PCementToolMover::s_typeId));
    }
  }
  return m_mover.Get();
}

void PCementToolPainter::PostInitOnce(PDNode* group) {
  PCementTool::PostInitOnce(group);
  // Registers for the owner group's post-physics pass. FinalCleanup takes the registration back,
  // so the two must stay paired.
  if (auto* owner = CastTo<PGroup>(GetParentGroup())) {
    owner->AddPostPhysicsNode(this);
  }
  Mover();
}

void PCementToolPainter::FinalCleanup() {
  // The carried nodes belong to the painter and were never put down, so they are deleted with it,
  // while the base class has not yet cleaned up.
  DropCarried();
  if (auto* owner = CastTo<PGroup>(GetParentGroup())) {
    owner->RemovePostPhysicsNode(this);
  }
  PCementTool::FinalCleanup();
}

// The painter has no options of its own. This method and the next two pass through to the mover,
// so both tools show and change the same settings; without a mover there are none.
int PCementToolPainter::GetOptionCount() {
  PCementToolMover* mover = Mover();
  return mover != nullptr ? mover->GetOptionCount() : 0;
}

PString PCementToolPainter::GetOptionText(int index) {
  PCementToolMover* mover = Mover();
  return mover != nullptr ? mover->GetOptionText(index) : PString();
}

void PCementToolPainter::SelectOption(int index) {
  if (PCementToolMover* mover = Mover()) {
    mover->SelectOption(index);
  }
}

// Selecting the painter gives it something to carry: what the creator handed over beforehand, or
// else copies of the current selection. With neither it deselects itself. Deselecting ends the
// move and deletes what is carried.
void PCementToolPainter::OnStateChanged() {
  PNodeHandle<PCementToolPainter> self(this);
  PCementTool::OnStateChanged();
  if (self.Get() == nullptr) {
    return;
  }
  PCementToolMover* mover = Mover();
  if (GetStateIndex() == DESELECTED) {
    if (mover != nullptr) {
      // Carry gave the mover these same nodes, so its move is ended before DropCarried deletes
      // them.
      mover->EndMove(false);
    }
    DropCarried();
    return;
  }
  if (GetStateIndex() != SELECTED) {
    return;
  }
  if (m_carried.GetCount() > 0) {
    if (mover != nullptr) {
      mover->SnapAnchorToCursor();
    }
    return;
  }
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  if (location == nullptr || location->GetSelectionCount() == 0) {
    Deselect();
    return;
  }
  if (PCementToolSelector* selector = PCementToolSelector::GetInstance()) {
    selector->SetCandidate(nullptr);
  }
  std::vector<PDNode*> taken;
  for (int i = 0; i < location->GetSelectionCount(); ++i) {
    PDNode* node = location->GetSelected(i);
    if (node == nullptr) {
      continue;
    }
    if (!node->IsOfType(POCharRef::s_typeId)) {
      taken.push_back(node);
    } else if (PCementCharDef* definition = GetCementCharDef(static_cast<POCharRef*>(node));
               definition != nullptr && definition->GetCloneable() != 0) {
      taken.push_back(node);
    }
  }
  CarryCopies(taken);
  // A selected curve point stays selected, because PaintOnce and the preview lines in FrameMove
  // read it to know which path point to continue from.
  if (PCementToolMover::SelectedCurvePoint() == nullptr) {
    location->ClearSelectionExcept(nullptr);
  }
  if (mover != nullptr) {
    mover->SnapAnchorToCursor();
  }
}

// A null object leads to an empty list, which still drops whatever was carried before.
void PCementToolPainter::CarryObject(PDNode* object) {
  std::vector<PDNode*> nodes;
  if (object != nullptr) {
    nodes.push_back(object);
  }
  Carry(nodes);
}

// The carried copies live in the main group, whereas PaintOnce puts its copies into the edit
// layer. Without a main group nothing changes, and the present load is kept.
void PCementToolPainter::CarryCopies(const std::vector<PDNode*>& nodes) {
  PLevel* level = GetCurrentLevel();
  PLayer* main = level != nullptr ? level->GetMainGroup() : nullptr;
  if (main == nullptr) {
    return;
  }
  Carry(CopyNodes(nodes, main));
}

// Takes ownership of the nodes: DropCarried later deletes them. The old load is deleted first, so
// the list must not contain a node that is already carried.
void PCementToolPainter::Carry(const std::vector<PDNode*>& nodes) {
  DropCarried();
  for (PDNode* node : nodes) {
    if (node != nullptr) {
      m_carried.Add(node);
    }
  }
  PCementToolMover* mover = Mover();
  if (mover == nullptr) {
    return;
  }
  mover->BeginMove(nodes);
  // Random turns are applied after BeginMove has the nodes, and the start positions are centred
  // last, once every node has its rotation.
  for (PDNode* node : nodes) {
    auto* charRef = CastTo<POCharRef>(node);
    PCementCharDef* definition = charRef != nullptr ? GetCementCharDef(charRef) : nullptr;
    if (definition != nullptr && definition->GetRandomRotation() != 0) {
      mover->RandomRotate(charRef);
    }
  }
  mover->CentreStartPositions();
}

void PCementToolPainter::DropCarried() {
  if (m_carried.GetCount() == 0) {
    return;
  }
  PCementLevelLocation::PausePhysics(true);
  PLevel* level = GetCurrentLevel();
  // Entities are skipped in this loop because each one is deleted together with its char ref.
  // Every other node leaves the render helpers and its parent before it is freed, so neither list
  // keeps a stale pointer.
  for (int i = m_carried.GetCount() - 1; i >= 0; --i) {
    PDNode* node = m_carried.Get(i);
    if (node == nullptr || node->IsOfType(PEntity::s_typeId)) {
      continue;
    }
    if (level != nullptr && node->IsOfType(PObject::s_typeId)) {
      level->GetRenderHelpers().Remove(node);
    }
    if (auto* charRef = CastTo<POCharRef>(node)) {
      // The entity goes first, while its char ref is still there to have its pointer reset.
      DeleteEntity(charRef->GetEntity());
    }
    if (PDNode* parent = node->GetParent()) {
      parent->RemoveChild(node);
    }
    if (node->GetNodeState() != PNode::kCleanedUp) {
      node->FinalCleanup();
    }
    delete node;
  }
  m_carried.Clear();
  PCementLevelLocation::PausePhysics(false);
}

void PCementToolPainter::DrawDebug() {
  SetDepthTestCached(1);
  SetDepthWriteCached(1);
  for (int i = 0; i < m_carried.GetCount(); ++i) {
    PCementLevelLocation::DrawNodeBox(m_carried.Get(i));
  }
}

// Each frame moves the carried objects with the cursor, then decides whether to put copies down.
// Nothing happens unless the painter is selected and the cursor is visible with the pointer
// inside. The last part draws how a selected path would continue.
void PCementToolPainter::FrameMove(float dt) {
  PCementTool::FrameMove(dt);
  PController* controller = PaintController();
  PCementCursor* cursor = PCementCursor::GetInstance();
  PCementToolMover* mover = Mover();
  if (GetStateIndex() != SELECTED || controller == nullptr || mover == nullptr ||
      cursor == nullptr || cursor->IsCursorVisible() == 0 || controller->IsPointerInside() == 0) {
    return;
  }
  PNodeHandle<PCementToolPainter> self(this);
  // Counts the carried char refs and, among them, the pieces whose definition checks a grid, and
  // merges the characters' boxes. The merged box later sets how far the cursor must travel between
  // two stamps.
  int pieces = 0;
  int charRefs = 0;
  PBoundingBox bounds;
  bounds.Clear();
  for (int i = 0; i < m_carried.GetCount(); ++i) {
    auto* charRef = CastTo<POCharRef>(m_carried.Get(i));
    if (charRef == nullptr) {
      continue;
    }
    ++charRefs;
    if (PCharacter* character = charRef->GetCharacter()) {
      PBoundingBox own;
      character->GetBoundingBox(own);
      bounds.Merge(own);
    }
    PCementCharDef* definition = GetCementCharDef(charRef);
    if (definition != nullptr && definition->GetChecksGrid() != nullptr) {
      ++pieces;
      mover->SetSnapMode(90);
    }
  }
  mover->UpdateMove();
  mover->RotateHovered();
  // Moving and rotating may delete this tool, so the handle is tested before any member is used
  // again.
  if (self.Get() == nullptr) {
    return;
  }
  if (PLevel* level = GetCurrentLevel()) {
    level->AddRenderHelper(this);
  }
  // True only if everything carried is a grid piece. With 3 nodes carried and 2 of them pieces it
  // is false, and the distance rule below applies.
  const bool allPieces = pieces > 0 && pieces == m_carried.GetCount();
  const bool pressed = controller->WasButtonPressed(kPaintButton) != 0;
  const bool held = controller->IsButtonDown(kPaintButton) != 0;
  // Grid pieces are painted on every frame the button is held. Anything else is painted on the
  // press itself, and while held only after the cursor has moved far enough.
  if ((allPieces && held) || pressed) {
    PaintOnce();
  } else if (!allPieces && held && charRefs > 0) {
    const PVec3 point = cursor->GetWorldPoint();
    float factor = kDefaultPaintDistanceFactor;
    PCementCharDef* under = nullptr;
    // If several hovered objects have an editor definition, the last one in the list supplies the
    // factor. With none, the default factor stays.
    for (POCharRef* hovered : cursor->GetHoverList()) {
      if (PCementCharDef* own = GetCementCharDef(hovered)) {
        under = own;
      }
    }
    if (under != nullptr) {
      factor = under->GetPaintDistanceFactor();
    }
    const float dx = point.x - m_lastPaint.x;
    const float dz = point.z - m_lastPaint.z;
    const PVec3 size{bounds.GetMax().x - bounds.GetMin().x, 0.0f,
                     bounds.GetMax().z - bounds.GetMin().z};
    // Either axis alone is enough. For a box of 4 by 2 and a factor of 0.5, the next copy comes
    // once the cursor is more than 2 away on x or more than 1 away on z from the last stamp;
    // height plays no part.
    if (std::fabs(dx) > size.x * factor || std::fabs(dz) > size.z * factor) {
      PaintOnce();
    }
  }
  if (self.Get() == nullptr) {
    return;
  }
  POCharRef* point = PCementToolMover::SelectedCurvePoint();
  auto* first = m_carried.GetCount() > 0 ? CastTo<POCharRef>(m_carried.Get(0)) : nullptr;
  PLevel* level = GetCurrentLevel();
  // Previews the path change that a click would make: one line from the selected point to the
  // carried object, another from there to the point now following at index + 1. PaintOnce inserts
  // at that same index. After the last point there may be no next one, and just the first line is
  // drawn.
  PVehiclePath* path = point != nullptr ? PVehiclePath::FindPathOfCornerPoint(point) : nullptr;
  if (path != nullptr && first != nullptr && level != nullptr) {
    const PVec3 to = first->GetWorldPositionValue();
    const PVec3 from = point->GetWorldPositionValue();
    const float a[3] = {from.x, from.y, from.z};
    const float b[3] = {to.x, to.y, to.z};
    level->AddDebugLine(a, b, 0.0f, 1.0f, 0.0f);
    const int index = path->FindCornerPoint(point);
    if (PObject* next = index >= 0 ? path->GetCornerPoint(index + 1) : nullptr) {
      const PVec3 after = next->GetWorldPositionValue();
      const float c[3] = {after.x, after.y, after.z};
      level->AddDebugLine(c, b, 0.0f, 1.0f, 0.0f);
    }
  }
}

// Writes a piece into its category's grids and refreshes the tiles around it. Nothing is done
// without a location, grid or matching category, or if the definition's cell lies outside the
// grid.
void PCementToolPainter::StampAndUpdate(POCharRef* piece, PCementCharDef* definition) {
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  PCementGrid* grid = definition->GetCategoryGrid();
  PCharInfoCategory* info = definition->GetCategory();
  auto* category = CastTo<PCementCharCategory>(info);
  if (location == nullptr || grid == nullptr || category == nullptr ||
      !grid->IsInside(definition->GetGridColumn(), definition->GetGridRow())) {
    return;
  }
  // The dirty rectangle is emptied first so that after stamping it covers this piece alone. The
  // orientation is brought up to date before the stamp that uses the definition.
  grid->EmptyDirtyRect();
  definition->UpdateOrientationFromTransform();
  definition->StampIntoGrids(true);
  // Builds minimum column, minimum row, maximum column, maximum row, whichever way round the dirty
  // corners are. Dirty columns 3 to 5 become 3 - kStampMargin to 5 + kStampMargin, so neighbouring
  // tiles are updated too. The area is not clipped to the grid here.
  int area[4] = {std::min(grid->GetDirtyMinColumn(), grid->GetDirtyMaxColumn()) - kStampMargin,
                 std::min(grid->GetDirtyMinRow(), grid->GetDirtyMaxRow()) - kStampMargin,
                 std::max(grid->GetDirtyMinColumn(), grid->GetDirtyMaxColumn()) + kStampMargin,
                 std::max(grid->GetDirtyMinRow(), grid->GetDirtyMaxRow()) + kStampMargin};
  location->ReleaseObjectsInRect(area, false);
  location->UpdateTilesByPriority(category, area);
  (void)piece;
}

// Puts down one set of copies in the edit layer while the originals stay carried. Copies with cell
// grids are stamped into them, other char refs are recorded in the history, and a selected curve
// point has its path extended by the first copy.
void PCementToolPainter::PaintOnce() {
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  PLayer* group = location != nullptr ? location->GetEditLayer() : nullptr;
  PCementCursor* cursor = PCementCursor::GetInstance();
  if (cursor != nullptr) {
    // Stored even if there is no edit layer, so the distance for the next stamp counts from this
    // attempt.
    m_lastPaint = cursor->GetWorldPoint();
  }
  if (group == nullptr) {
    return;
  }
  std::vector<PDNode*> carried;
  for (int i = 0; i < m_carried.GetCount(); ++i) {
    if (PDNode* node = m_carried.Get(i)) {
      carried.push_back(node);
    }
  }
  const std::vector<PDNode*> copies = CopyNodes(carried, group);
  // Fetched before the selection is cleared, since it is the selection that tells which curve
  // point is meant. The handle covers the case that the point is deleted during the stamping
  // below.
  PNodeHandle<POCharRef> curvePoint(PCementToolMover::SelectedCurvePoint());
  location->ClearSelectionExcept(nullptr);
  POCharRef* firstCopy = nullptr;
  for (PDNode* copy : copies) {
    auto* charRef = CastTo<POCharRef>(copy);
    if (charRef == nullptr) {
      continue;
    }
    if (firstCopy == nullptr) {
      firstCopy = charRef;
    }
    const bool isCurvePoint = std::strcmp(charRef->GetCharFileName(), "curvePoint") == 0;
    PCementCharDef* definition = GetCementCharDef(charRef);
    if (definition != nullptr && definition->HasCellGrids()) {
      StampAndUpdate(charRef, definition);
    } else if (!isCurvePoint) {
      // Neither grid pieces nor curve points get a creation record here.
      PCementHistoryManager::RecordCreate(charRef);
    }
    if (isCurvePoint) {
      location->AddToSelection(charRef, false);
    }
  }
  PCementToolMover* mover = Mover();
  // The carried objects are turned anew after the copies were taken. Each copy thus has the
  // rotation the user saw, and the next one gets a different turn.
  for (int i = 0; i < m_carried.GetCount() && mover != nullptr; ++i) {
    auto* charRef = CastTo<POCharRef>(m_carried.Get(i));
    PCementCharDef* definition = charRef != nullptr ? GetCementCharDef(charRef) : nullptr;
    if (definition != nullptr && definition->GetRandomRotation() != 0) {
      mover->RandomRotate(charRef);
    }
  }
  POCharRef* previous = curvePoint.Get();
  PVehiclePath* path =
      previous != nullptr ? PVehiclePath::FindPathOfCornerPoint(previous) : nullptr;
  // What follows applies only when a curve point was selected and a char ref was put down.
  if (previous == nullptr || firstCopy == nullptr) {
    return;
  }
  // The first copy gives up its entity before it becomes the selected point, from which the next
  // click continues.
  DeleteEntity(firstCopy->GetEntity());
  if (PCementToolSelector* selector = PCementToolSelector::GetInstance()) {
    selector->SetCandidate(firstCopy);
    selector->CommitSelection();
  } else {
    location->ClearSelectionExcept(nullptr);
    location->AddToSelection(firstCopy, false);
  }
  if (path != nullptr) {
    // The new point goes directly behind the previous one: if that has index 2, the copy is
    // inserted at 3 and the old point 3 moves to 4.
    path->AddCornerPoint(path->FindCornerPoint(previous) + 1, firstCopy);
  }
}

// Copies the nodes into the group and returns the copies in input order, without the copied
// entities. Char refs join the group at once together with their entity; other nodes are cloned,
// renamed and added at the end. Nodes that cannot be cloned are left out, so the result may be
// shorter than the input.
std::vector<PDNode*> PCementToolPainter::CopyNodes(const std::vector<PDNode*>& nodes,
                                                   PGroup* group) {
  std::vector<PDNode*> copies;
  if (group == nullptr) {
    return copies;
  }
  // What each copied node became, and each copied entity.
  std::map<PDNode*, PDNode*> copyOf;
  std::map<PDNode*, PEntity*> entityCopyOf;
  for (PDNode* node : nodes) {
    // Entities and behaviours with an owner are not copied on their own; an entity is rebuilt
    // below along with the char ref it belongs to.
    if (node == nullptr || node->IsOfType(PEntity::s_typeId)) {
      continue;
    }
    auto* behaviour = CastTo<PBehaviour>(node);
    if (behaviour != nullptr && behaviour->GetOwner() != nullptr) {
      continue;
    }
    if (auto* charRef = CastTo<POCharRef>(node)) {
      PCementLevelLocation::PausePhysics(true);
      auto* clone = CastTo<POCharRef>(charRef->Clone(nullptr));
      if (clone == nullptr) {
        // Physics was paused just above, so this early exit has to resume it as well.
        PCementLevelLocation::PausePhysics(false);
        continue;
      }
      clone->SetName(group->MakeUniqueName(charRef->GetName()).c_str());
      // As in CreateCharRef, the clone may be deleted while joining the group. From here on it
      // counts only if the handle still holds it.
      PNodeHandle<POCharRef> added(clone);
      group->AddChild(clone);
      auto* entity = CastTo<PEntity>(charRef->GetEntity());
      if (entity != nullptr && added.Get() != nullptr) {
        // The entity is rebuilt through a temporary definition taken from the original, retargeted
        // to the new char ref and applied to a fresh entity. The definition is owned here and
        // deleted once applied.
        PEntityDefinition* definition = PEntityDefinition::FromEntity(entity);
        definition->SetCharRefName(clone->GetName());
        auto* copy = new PEntity;
        copy->SetName(entity->GetName());
        for (int i = 0; i < definition->GetExtendedEntityNames().GetCount(); ++i) {
          copy->SetExtendedEntityNames(i, definition->GetExtendedEntityNames()[i].c_str());
        }
        definition->ApplyTo(group, copy);
        // Applying the definition may already have put the entity into the group, so it is added
        // only if it is not there yet.
        if (copy->GetParent() != group) {
          group->AddChild(copy);
        }
        entityCopyOf[entity] = copy;
        delete definition;
      }
      if (PLevelCharacters* characters = GetCurrentLevelCharacters()) {
        characters->InitPendingCharacters();
      }
      PCementLevelLocation::PausePhysics(false);
      if (added.Get() != nullptr) {
        copyOf[node] = added.Get();
        copies.push_back(added.Get());
      }
      continue;
    }
    auto* clone = CastTo<PDNode>(node->Clone(nullptr));
    if (clone == nullptr) {
      continue;
    }
    // The unique name's stem, numbered past every copy made so far.
    PString name = group->MakeUniqueName(node->GetName());
    const PString stem = name.WithoutTrailingNumber();
    // Plain clones join the group only at the end, so the group cannot know their names yet and
    // the copies made so far are searched too. If the unique name is "box4" and an earlier copy
    // holds a "box6", the highest number is 6 and the clone becomes "box7".
    int highest = name.GetTrailingNumber();
    for (PDNode* made : copies) {
      std::vector<PDNode*> pending{made};
      // Walks each earlier copy with all its child objects, using a list instead of recursion,
      // since a child's name can clash as well. Matching by prefix can also catch longer names,
      // which at worst leaves a gap in the numbers.
      while (!pending.empty()) {
        PDNode* each = pending.back();
        pending.pop_back();
        const PString text(each->GetName());
        if (text.StartsWith(stem.c_str())) {
          highest = std::max(highest, text.GetTrailingNumber());
        }
        if (auto* object = CastTo<PObject>(each)) {
          for (int k = 0; k < object->GetNumChildObjects(); ++k) {
            pending.push_back(object->GetChildObject(k));
          }
        }
      }
    }
    name = stem;
    name.AppendFormat("%d", highest + 1);
    clone->SetName(name.c_str());
    copyOf[node] = clone;
    copies.push_back(clone);
  }
  // The copied behaviours aim at the copies of what their originals aimed at.
  for (const auto& [original, copy] : copyOf) {
    auto* from = CastTo<PBehaviour>(original);
    auto* to = CastTo<PBehaviour>(copy);
    if (from == nullptr || to == nullptr) {
      continue;
    }
    // The cloned names still point at the originals, so the list is rebuilt from the original's
    // actual targets. This waits until everything is copied, because a target may come later in
    // the input than the behaviour aiming at it.
    to->GetTargetNames().Clear();
    for (PNode* target : from->GetTargets()) {
      PString name;
      auto found = copyOf.find(CastTo<PDNode>(target));
      auto* targetBehaviour = CastTo<PBehaviour>(target);
      auto* owner =
          targetBehaviour != nullptr ? CastTo<PEntity>(targetBehaviour->GetEntity()) : nullptr;
      if (found != copyOf.end()) {
        name = found->second->GetName();
      } else if (owner != nullptr && entityCopyOf.count(owner) != 0) {
        PEntity* entityCopy = entityCopyOf[owner];
        // A behaviour inside a copied entity is addressed by char ref, entity and behaviour name,
        // as in "crate2|door|opener". Only the char ref and entity parts come from the copy; the
        // behaviour name is that of the original.
        name.Format("%s|%s|%s", entityCopy->GetCharRefName(), entityCopy->GetName(),
                    target->GetName());
      } else if (target != nullptr) {
        name = target->GetName();  // a target outside the copies stays the same node
      }
      if (!name.IsEmpty()) {
        to->AddTargetName(name.c_str());
      }
    }
  }
  PBaseArray<PDNode> pending;
  // Char ref copies are already in the group, so this collects just the plain clones. They are
  // added in one batch after their names and target names are final.
  for (PDNode* copy : copies) {
    if (copy->GetParent() != group) {
      pending.Add(copy);
    }
  }
  if (!pending.IsEmpty()) {
    group->AddChildren(pending);
  }
  return copies;
}

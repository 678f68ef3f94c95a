/*
 * Implements the menu items: a tree in which each item is a small state machine (enabled,
 * highlighted, pressed, disabled) with an optional style that shows it. Joining a menu initialises
 * an item and its children; after that, state changes run leave and enter handlers, which keep the
 * parent's highlighted index, the help line, sounds, scripts and event listeners in step. Input
 * enters at a highlighted item, goes down to its highlighted child first and is used for a move at
 * this level when the child did not move. Changes to texts, icons or visibility set a dirty flag,
 * which the next frame move turns into an update of script and style.
 */
#include "ui/menu/PMenuItem.h"

#include <tinyxml.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "engine/PEventParameter.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/PTexture.h"
#include "gfx/PXMLNodeHandle.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PGroup.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItemStyle.h"

// Where a row names a setter, a loaded value has the same side effects as a call, for example
// SetText drops the text key. ParentItemName, PlaysSounds and Layout name the field itself, and
// MenuItems goes through AppendMenuItemEntry.
PNODE_DESCRIPTION(PMenuItem) {
  using T = PMenuItem;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_text, &T::SetText>("Text").Listed(2),
      Attr::String<&T::m_textKey, &T::SetTextKey>("TextKey").Listed(3),
      Attr::Bool<&T::GetVisible, &T::SetVisible>("Visible").Listed(4),
      Attr::Bool<&T::GetHighlightable, &T::SetHighlightable>("Highlightable").Listed(5),
      Attr::String<&T::m_styleName, &T::SetStyleName>("StyleName").Listed(6),
      Attr::String<&T::m_iconTexture, &T::SetIconTexture>("IconTexture").Listed(7),
      Attr::String<&T::m_parentItemName, &T::m_parentItemName>("ParentItemName").Listed(8),
      Attr::Color<&T::m_iconUVs, &T::SetIconUVsValue>("IconUVs").Listed(9),
      Attr::Bool<&T::GetPlaysSounds, &T::m_playsSounds>("PlaysSounds").Listed(10),
      Attr::Int<&T::GetLayout, &T::m_layout>("Layout").Listed(11),
      Attr::NodeList<&T::m_menuItems, &T::AppendMenuItemEntry>("MenuItems"),
      Attr::Node<&T::m_style>("Style"),
      Script::Method<&T::GetDirty>("GetDirty"),
      Script::Action<&T::SetDirty>("SetDirty"),
      Script::Action<&T::SetAllDirty>("SetAllDirty"),
      Script::Action<&T::AddMenuItem>("AddMenuItem"),
      Script::Method<&T::Get>("Get"),
      Script::Method<&T::GetSize>("GetSize"),
      Script::Method<&T::GetMenuItems>("GetMenuItems"),
      Script::Method<&T::GetParentMenuNode, PNode>("GetParentMenuNode"),
      Script::Action<&T::SetStyle>("SetStyle"),
      Script::Method<&T::GetStyle>("GetStyle"),
      Script::Action<&T::SetMenuItemTransform>("SetMenuItemTransform"),
      Script::Action<&T::SetParentItemName>("SetParentItemName"),
      Script::Method<&T::GetParentItemName>("GetParentItemName"),
      Script::Method<&T::GetParentItem>("GetParentItem"),
      Script::Action<&T::SetText>("SetText"),
      Script::Method<&T::GetText>("GetText"),
      Script::Action<&T::SetTextKey>("SetTextKey"),
      Script::Method<&T::GetTextKey>("GetTextKey"),
      Script::Action<&T::SetHelpText>("SetHelpText"),
      Script::Action<&T::Show>("Show"),
      Script::Action<&T::Hide>("Hide"),
      Script::Method<&T::GetVisible>("GetVisible"),
      Script::Action<&T::SetVisible>("SetVisible"),
      Script::Method<&T::GetHighlightedLeafMenuItem>("GetHighlightedLeafMenuItem"),
      Script::Method<&T::GetHighlightedLeafMenuItemIndex>("GetHighlightedLeafMenuItemIndex"),
      Script::Action<&T::SetEnabled>("SetEnabled"),
      Script::Method<&T::IsEnabled>("IsEnabled"),
      Script::Action<&T::SetNumItemsX>("SetNumItemsX"),
      Script::Action<&T::SetNumItemsY>("SetNumItemsY"),
      Script::Method<&T::GetNumItemsX>("GetNumItemsX"),
      Script::Method<&T::GetNumItemsY>("GetNumItemsY"),
      Script::Method<&T::GetIconTexture>("GetIconTexture"),
      Script::Action<&T::SetIconTexture>("SetIconTexture"),
      Script::Method<&T::GetIconUVs>("GetIconUVs"),
      Script::Action<&T::SetIconUVsValue>("SetIconUVs"),
      Script::Method<&T::GetStyleName>("GetStyleName"),
      Script::Action<&T::SetStyleName>("SetStyleName"),
      Script::Method<&T::GetHighlightable>("GetHighlightable"),
      Script::Action<&T::SetHighlightable>("SetHighlightable"),
      Script::Method<&T::GetPlaysSounds>("GetPlaysSounds"),
      Script::Action<&T::SetPlaysSounds>("SetPlaysSounds"),
      Script::Action<&T::SetLayout>("SetLayout"),
      Script::Method<&T::GetLayout>("GetLayout"),
  };
  static constexpr PClassDescription kDescription{.typeName = "MenuItem", .rows = kRows};
};
PNODE_DEFINE(PMenuItem);

namespace {

bool Contains(const PString& text, char c) { return std::strchr(text.c_str(), c) != nullptr; }

// The number formed by the key's trailing decimal digits; false when it ends otherwise.
bool TrailingNumber(const char* key, int* number) {
  const std::size_t length = std::strlen(key);
  std::size_t start = length;
  // The cast matters because isdigit is undefined for negative char values, which bytes outside
  // ASCII can give. For "item12" the loop stops in front of the '1' and the result is 12; for
  // "title" it does not move and the function reports false.
  while (start > 0 && std::isdigit(static_cast<unsigned char>(key[start - 1])) != 0) {
    --start;
  }
  if (start == length) {
    return false;
  }
  // Long digit runs keep their last nine digits, so the number stays in range.
  if (length - start > 9) {
    // A run of 13 digits such as 1234567890123 becomes 567890123; nine digits are at most
    // 999999999, which fits a 32-bit int.
    start = length - 9;
  }
  *number = std::atoi(key + start);
  return true;
}

// The key path of a texts element: "/global/..." below the document's root element.
PString KeyPathOf(const PXMLNodeHandle& element) {
  PString path;
  // Builds the path from the inside out. For menu_hint inside global inside the root it gives
  // "/menu_hint", then "/global/menu_hint", and stops at the root, whose parent is the document
  // and not an element. The root itself gives an empty path.
  for (TiXmlElement* e = element.GetElement(); e != nullptr;) {
    TiXmlNode* parent = e->Parent();
    if (parent == nullptr || parent->ToElement() == nullptr) {
      break;  // e is the root element "texts", which keys leave out
    }
    path = PString("/") + e->Value() + path;
    e = parent->ToElement();
  }
  return path;
}

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Null while there is no main group, so callers need one check for both cases.
PLevel* CurrentLevel() {
  PMainGroup* main = GetGlobalMainGroup();
  return main != nullptr ? main->GetLevel() : nullptr;
}

}  // namespace

// States are addressed by index from here on, so this order has to agree with the constants
// ENABLED, HIGHLIGHTED, PRESSED and DISABLED.
PMenuItem::PMenuItem() {
  AddState("PMenuItem::ENABLED");
  AddState("PMenuItem::HIGHLIGHTED");
  AddState("PMenuItem::PRESSED");
  AddState("PMenuItem::DISABLED");
}

PMenuItem::~PMenuItem() = default;

// Copies the item's own look and text into the target, or into a new node of the same name when
// there is none. The fields are written directly, while the style name goes through its setter, so
// an already initialised copy binds a style of its own instead of sharing this one. Children and
// the parent link are not copied here.
PNode* PMenuItem::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  PStateMachine::Clone(target);
  if (target->IsOfType(PMenuItem::s_typeId)) {
    auto* copy = static_cast<PMenuItem*>(target);
    copy->m_text = m_text;
    copy->m_textKey = m_textKey;
    copy->m_visible = m_visible;
    copy->SetStyleName(m_styleName.c_str());
    copy->m_iconTexture = m_iconTexture;
    copy->m_iconUVs = m_iconUVs;
    copy->m_playsSounds = m_playsSounds;
  }
  return target;
}

void PMenuItem::FinalCleanup() {
  m_highlightedIndex = -1;
  m_style = nullptr;
  PStateMachine::FinalCleanup();
  // Stop listening before the list is thinned out below, because children removed there could no
  // longer be reached for it.
  for (PMenuItem* child : m_menuItems) {
    child->DeregisterEventListener(this);
    child->DeregisterEventGroupListener(kMenuEventGroup, this);
  }
  // Runs backwards so that removing an entry does not shift those still to be visited. What
  // remains are children without a group, which this item has to clean up itself.
  for (int i = m_menuItems.GetCount() - 1; i >= 0; --i) {
    PMenuItem* child = m_menuItems[i];
    if (child->GetParentGroup() != nullptr) {
      m_menuItems.RemoveAt(i);  // its group cleans it up
    }
  }
  for (PMenuItem* child : m_menuItems) {
    if (child->GetNodeState() != kCleanedUp) {
      child->FinalCleanup();
    }
  }
}

// --- Tree ---

void PMenuItem::AppendMenuItemEntry(PMenuItem* item) {
  // Stores the pointer and nothing else: the parent link, the listeners and the menu are set by
  // AddMenuItem, not here.
  if (item != nullptr) {
    m_menuItems.Add(item);
  }
}

void PMenuItem::AddMenuItem(PMenuItem* item) {
  if (item == nullptr || item == this) {
    return;
  }
  m_menuItems.Add(item);
  // The old parent's RemoveMenuItem clears the item's parent link and ends the old parent's
  // listening. The new link must therefore be set after this call, or it would be wiped again.
  if (item->m_parentItem != nullptr && item->m_parentItem != this) {
    item->m_parentItem->RemoveMenuItem(item);
  }
  item->m_parentItem = this;
  item->RegisterEventListener(this);
  item->RegisterEventGroupListener(kMenuEventGroup, this);
  // An item that already belongs to a group stays there; a loose one joins this item's group.
  PDNode* group = GetParentGroup();
  if (group != nullptr && item->GetParentGroup() == nullptr) {
    group->AddChild(item);
  }
  // When this item has no menu yet, nothing is lost: its own AttachToMenu later passes the menu on
  // to its children.
  if (IsInitialized() && m_menu != nullptr) {
    item->AttachToMenu(m_menu);
  }
}

void PMenuItem::RemoveMenuItem(PMenuItem* item) {
  if (item == nullptr) {
    return;
  }
  const int index = m_menuItems.IndexOf(item);
  if (index >= 0) {
    m_menuItems.RemoveAt(index);
  }
  PMenuItem* parent = item->m_parentItem;
  // The link is cleared before the real parent is asked to remove the item too. The nested call
  // then finds no parent and the recursion ends after one step.
  item->m_parentItem = nullptr;
  if (parent != nullptr && parent != this) {
    parent->RemoveMenuItem(item);
  }
  item->DeregisterEventListener(this);
  item->DeregisterEventGroupListener(kMenuEventGroup, this);
}

// Leaves the old parent but does not enter the new parent's list; AddMenuItem does both sides.
void PMenuItem::SetParentItem(PMenuItem* item) {
  if (m_parentItem != nullptr && m_parentItem != item) {
    PMenuItem* old = m_parentItem;
    old->RemoveMenuItem(this);
  }
  m_parentItem = item;
}

// An index out of range gives null, -1 included. Callers rely on that: Get(m_pressedIndex) with
// nothing pressed is null, and SetHighlightedChildIndex(-1) clears the highlight.
PMenuItem* PMenuItem::Get(int index) const {
  return index >= 0 && index < m_menuItems.GetCount() ? m_menuItems[index] : nullptr;
}

// The item's own menu comes first, then the nearest ancestor's, so a child that was added but not
// attached yet still finds its menu.
PMenu* PMenuItem::GetParentMenuNode() const {
  for (const PMenuItem* item = this; item != nullptr; item = item->m_parentItem) {
    if (item->m_menu != nullptr) {
      return item->m_menu;
    }
  }
  return nullptr;
}

// Direct children are tested before the search goes deeper, so a direct child wins over a
// grandchild under an earlier sibling. The item itself is not tested.
PMenuItem* PMenuItem::FindItemOfType(int typeId) const {
  for (PMenuItem* child : m_menuItems) {
    if (child->IsOfType(typeId)) {
      return child;
    }
  }
  for (PMenuItem* child : m_menuItems) {
    if (PMenuItem* found = child->FindItemOfType(typeId)) {
      return found;
    }
  }
  return nullptr;
}

// Prefers the helper of the item's own menu and falls back to the level's. The result can be null,
// which callers have to check.
PMenuHelper* PMenuItem::FindMenuHelper() const {
  if (PMenu* menu = GetParentMenuNode()) {
    if (PMenuHelper* helper = menu->GetMenuHelper()) {
      return helper;
    }
  }
  return GetLevelMenuHelper();
}

// --- Initialisation and menus ---

void PMenuItem::PostInitOnce(PDNode* group) {
  // The order matters. BindStyle reads the parent group to find the character and the menu to
  // build a name, and RefreshText needs the menu for relative keys and the style to receive the
  // text. So group, menu, style and text follow in this sequence.
  PStateMachine::PostInitOnce(group);
  if (group != nullptr && group != this && GetParentGroup() == nullptr) {
    SetParentGroup(group);
  }
  if (GetParentMenuNode() == nullptr) {
    JoinMenu(group);
  }
  if (!m_styleName.IsEmpty() && m_style == nullptr) {
    if (PMenuItemStyle* style = BindStyle(m_styleName.c_str())) {
      SetStyle(style);
    }
  }
  RefreshText();
}

void PMenuItem::JoinMenu(PDNode* group) {
  // A parent item name decides alone: if no menu item of that name is found in the group, the item
  // stays without a menu and the fallback below is not tried.
  if (!m_parentItemName.IsEmpty()) {
    auto* owner = dynamic_cast<PGroup*>(group);
    PDNode* node =
        owner != nullptr ? owner->GetDependencyNodeByName(m_parentItemName.c_str()) : nullptr;
    if (node != nullptr && node->IsOfType(PMenuItem::s_typeId)) {
      static_cast<PMenuItem*>(node)->AddMenuItem(this);
    }
    return;
  }
  // An item a dialog of the helper adopted already stays in it.
  if (m_parentItem != nullptr) {
    return;
  }
  PMenuHelper* helper = GetLevelMenuHelper();
  auto* character = dynamic_cast<PCharacter*>(group);
  POCharRef* charRef = character != nullptr ? character->GetCharRef() : nullptr;
  if (helper == nullptr || charRef == nullptr) {
    return;
  }
  // The menu carries the name of the character's char ref. The first item of a character creates
  // it and later items find it by name, so they end up in the same menu.
  PMenu* menu = helper->GetMenuByName(charRef->GetName());
  if (menu == nullptr) {
    menu = helper->CreateMenu(charRef->GetName());
  }
  menu->AddMenuItem(this);
}

void PMenuItem::AttachToMenu(PMenu* menu) {
  // Set before the initialisation, so that code running there already finds the menu and does not
  // look for another one.
  m_menu = menu;
  if (!IsInitialized()) {
    PStateMachine::InitOnce(GetParentGroup());
  }
  // A state chosen earlier, such as DISABLED, is kept; an item without one starts ENABLED.
  if (GetState() == nullptr) {
    SetStateIndex(ENABLED);
  }
  // Items wait inactive until MenuActivated wakes them.
  SetActive(false);
  for (PMenuItem* child : m_menuItems) {
    child->AttachToMenu(menu);
  }
}

void PMenuItem::SetActive(bool active) {
  // An item cannot become active ahead of its menu; the request is dropped, not remembered.
  // Deactivating is accepted at any time, and so is activating an item without a menu.
  if (active && m_menu != nullptr && !m_menu->GetActive()) {
    return;
  }
  PStateMachine::SetActive(active);
  RefreshVisibility();
}

void PMenuItem::OnDeactivate() {
  PStateMachine::OnDeactivate();
  m_dirty = 1;
  GetScript().CallMethod("DeactivateTarget");
}

void PMenuItem::OnActivate() {
  PStateMachine::OnActivate();
  m_dirty = 1;
  GetScript().CallMethod("ActivateTarget");
}

// Children go first, so this item's script method runs when the subtree has been handled. The menu
// must be active by then, or SetActive refuses the call.
void PMenuItem::MenuActivated() {
  for (PMenuItem* child : m_menuItems) {
    child->MenuActivated();
  }
  SetActive(true);
  GetScript().CallMethod("MenuActivated");
}

void PMenuItem::MenuDeactivated() {
  for (PMenuItem* child : m_menuItems) {
    child->MenuDeactivated();
  }
  SetActive(false);
  GetScript().CallMethod("MenuDeactivated");
}

// --- States ---

void PMenuItem::OnStateChanged() {
  // The new state is already in place when the leave handler of the old one runs, and
  // OnHighlightChanged depends on that. Before initialisation the handlers are skipped, but the
  // style still gets the state and the item becomes dirty.
  PStateMachine::OnStateChanged();
  if (IsInitialized()) {
    switch (GetPreviousStateIndex()) {
      case ENABLED:
        OnLeaveEnabled();
        break;
      case HIGHLIGHTED:
        OnHighlightChanged();
        break;
      case PRESSED:
        OnLeavePressed();
        break;
      case DISABLED:
        OnLeaveDisabled();
        break;
      default:
        break;
    }
    switch (GetStateIndex()) {
      case ENABLED:
        OnEnabled();
        break;
      case HIGHLIGHTED:
        OnHighlighted();
        break;
      case PRESSED:
        OnPressed();
        break;
      case DISABLED:
        OnDisabled();
        break;
      default:
        break;
    }
  }
  if (m_style != nullptr) {
    m_style->SetStateIndex(GetStateIndex());
  }
  m_dirty = 1;
}

void PMenuItem::OnEnabled() {
  // Clears the parent's highlight only if it still points here. When it has already moved on to a
  // sibling, that sibling must keep it.
  if (m_parentItem != nullptr && m_parentItem->GetHighlightedChild() == this) {
    m_parentItem->SetHighlightedChild(nullptr);
  }
}

void PMenuItem::OnHighlighted() {
  PMenu* menu = GetParentMenuNode();
  // Read before the parent is told, because the sound test below needs to know which item had the
  // highlight until now.
  PMenuItem* leaf = menu != nullptr ? menu->GetHighlightedItem() : nullptr;
  if (m_parentItem != nullptr) {
    m_parentItem->SetHighlightedChild(this);
  }
  if (!GetActive() && (m_menu == nullptr || m_menu->GetActive())) {
    SetActive(true);
  }
  if (!m_menuItems.IsEmpty()) {
    // A highlighted container passes the highlight on: to the child it marks now, else to the one
    // marked last, else to the first child that is active and not disabled. Leaving a list at
    // child 2 stores 2 as the previous index, so coming back lands on child 2 again.
    PMenuItem* child = GetHighlightedChild();
    if (child == nullptr) {
      child = Get(m_previousHighlightedIndex);
    }
    if (child == nullptr) {
      for (PMenuItem* candidate : m_menuItems) {
        if (candidate->GetActive() && candidate->GetStateIndex() != DISABLED) {
          child = candidate;
          break;
        }
      }
    }
    if (child != nullptr && !child->IsTouchHeldPressed()) {
      child->HighlightOrUnhighlight(true);
    }
  }
  // The highlight moved here from another item of the current menu.
  PMenuHelper* helper = FindMenuHelper();
  if (m_parentItem != nullptr && m_playsSounds != 0 && helper != nullptr && menu != nullptr &&
      helper->GetCurrentMenu() == menu && leaf != nullptr && leaf != this) {
    helper->PlaySFXCursor();
  }
  ThrowEventId(kMenuEventGroup, eHighlightChanged, this, nullptr);
}

void PMenuItem::OnPressed() {
  if (m_parentItem != nullptr) {
    m_parentItem->SetHighlightedChild(this);
  }
  // An item pressed without having been highlighted announces a highlight change first, so
  // listeners hear of it before the press.
  if (GetPreviousStateIndex() != HIGHLIGHTED) {
    ThrowEventId(kMenuEventGroup, eHighlightChanged, this, nullptr);
  }
  // The parameter lives on the stack and is valid during the throw; a listener must not keep the
  // pointer.
  PStringEventParameter parameter("");
  ThrowEventId(kMenuEventGroup, eButtonPressed, this, &parameter);
}

void PMenuItem::OnHighlightChanged() {
  PMenuItem* child = GetHighlightedChild();
  if (child != nullptr && !child->IsTouchHeldPressed()) {
    child->Unhighlight();
  }
  // A move to PRESSED leaves the parent's highlighted index alone, since the pressed item still
  // counts as its current child. ENABLED and DISABLED give it up.
  const int state = GetStateIndex();
  if (m_parentItem != nullptr && m_parentItem->GetHighlightedChild() == this &&
      (state == ENABLED || state == DISABLED)) {
    m_parentItem->SetHighlightedChild(nullptr);
  }
  GetScript().CallMethod("HighlightChanged");
  ThrowEventId(kMenuEventGroup, eHighlightChanged, this, nullptr);
}

// Asking a non-highlightable item for the highlight takes it away instead. DISABLED is not checked
// here, which is why HighlightFirstAvailable and IsUsable sort out disabled children beforehand.
void PMenuItem::HighlightOrUnhighlight(bool highlight) {
  if (highlight && m_highlightable != 0) {
    SetStateIndex(HIGHLIGHTED);
  } else {
    Unhighlight();
  }
}

void PMenuItem::Unhighlight() {
  // PRESSED and DISABLED stay as they are; only a highlighted item falls back to ENABLED.
  if (GetStateIndex() == HIGHLIGHTED) {
    SetStateIndex(ENABLED);
  }
}

void PMenuItem::SetEnabled(int enabled) {
  if (IsEnabled() == (enabled != 0 ? 1 : 0)) {
    return;
  }
  m_dirty = 1;
  SetStateIndex(enabled != 0 ? ENABLED : DISABLED);
  // The state has changed by now, so the previous state tells whether the disabled item was the
  // highlighted one. With a pad the menu is then refreshed.
  if (enabled == 0 && GetSettings()->GetUseGamePad() != 0 &&
      GetPreviousStateIndex() == HIGHLIGHTED && m_menu != nullptr) {
    m_menu->Refresh();
  }
}

void PMenuItem::SetHighlighted(int highlighted) {
  if (IsTouchHeldPressed()) {
    return;
  }
  HighlightOrUnhighlight(highlighted != 0);
}

void PMenuItem::SetHighlightable(int flag) {
  m_highlightable = flag != 0 ? 1 : 0;
  if (m_highlightable == 0) {
    Unhighlight();
  }
}

void PMenuItem::SetPressable(int flag) {
  const int value = flag != 0 ? 1 : 0;
  if (value == m_pressable) {
    return;
  }
  m_dirty = 1;
  m_pressable = value;
  // A press in progress ends at once when pressing is switched off.
  if (value == 0 && GetStateIndex() == PRESSED) {
    SetStateIndex(ENABLED);
  }
}

void PMenuItem::PressWithButton(int button) {
  // The button is stored before the state changes, because FrameMove keeps the item pressed for as
  // long as this button is down. -1 stands for no button.
  m_pressButton = button;
  SetStateIndex(PRESSED);
}

void PMenuItem::ReleasePress() {
  m_pressButton = -1;
  if (GetSettings()->GetUseGamePad() != 0) {
    // With a pad the press returns to where it came from: HIGHLIGHTED to PRESSED ends in
    // HIGHLIGHTED again, anything else ends in ENABLED.
    SetStateIndex(GetPreviousStateIndex() == HIGHLIGHTED ? HIGHLIGHTED : ENABLED);
  } else {
    // Pointer modes: no menu cursor hovers an item here, so the press ends ENABLED.
    SetStateIndex(ENABLED);
  }
}

// Returns 1 when the pressed index changed. The child does not become PRESSED here; FrameMove sets
// that state each frame from m_pressedIndex. An index without a child ends the press: from 2 to
// -1, child 2 becomes ENABLED, the highlight is cleared and the result is 1.
int PMenuItem::PressChild(int index) {
  if (index == m_pressedIndex) {
    return 0;
  }
  PMenuItem* child = Get(index);
  if (child != nullptr && child->m_pressable == 0) {
    return 0;
  }
  if (PMenuItem* old = Get(m_pressedIndex)) {
    old->SetStateIndex(ENABLED);
  }
  m_pressedIndex = index;
  SetHighlightedChild(child);
  return 1;
}

// --- Highlight ---

int PMenuItem::SetHighlightedChild(PMenuItem* child) {
  const int index = child != nullptr ? m_menuItems.IndexOf(child) : -1;
  // Also ends the mutual calls between parent and child: a child that becomes HIGHLIGHTED calls
  // back with itself and is stopped here.
  if (index == m_highlightedIndex) {
    return index;
  }
  const int old = m_highlightedIndex;
  // Must be set before the old child loses its highlight. Going from child 0 to child 2, child 0
  // becomes ENABLED, sees that the parent no longer points to it and leaves the index at 2.
  m_highlightedIndex = index;
  if (old != -1) {
    m_previousHighlightedIndex = old;
    PMenuItem* oldChild = Get(old);
    if (oldChild != nullptr && oldChild != child && !oldChild->IsTouchHeldPressed()) {
      oldChild->Unhighlight();
    }
  }
  // Highlight on a child and on its container go together: clearing the child also unhighlights
  // this item, and choosing one highlights it. Items held pressed by touch keep their state in
  // both directions.
  if (child == nullptr) {
    if (!IsTouchHeldPressed()) {
      Unhighlight();
    }
  } else {
    if (!child->IsTouchHeldPressed()) {
      child->HighlightOrUnhighlight(true);
    }
    if (!IsTouchHeldPressed()) {
      HighlightOrUnhighlight(true);
    }
  }
  if (PMenuHelper* helper = FindMenuHelper()) {
    if (child != nullptr) {
      helper->ShowHelp(child->GetHelpText());
    } else {
      helper->HideHelp();
    }
  }
  // Carries the change upwards, level by level, so the chain of highlighted indices from the top
  // leads to the current item.
  if (m_parentItem != nullptr) {
    m_parentItem->SetHighlightedChild(GetStateIndex() == HIGHLIGHTED ? this : nullptr);
  }
  // The state changes above can call back into this method with another child. Writing the index
  // again makes the requested one win before listeners are told.
  m_highlightedIndex = index;
  EventIn("currentItem_changed", this);
  // Listeners receive -1 when the highlight was cleared.
  PIntEventParameter parameter(index);
  ThrowEventId(kMenuEventGroup, eCurrentItemChanged, this, &parameter);
  return index;
}

void PMenuItem::SetHighlightedChildIndex(int index) { SetHighlightedChild(Get(index)); }

void PMenuItem::HighlightFirstAvailable() {
  // Visibility and the highlightable flag are not tested here, unlike in IsUsable. If no child
  // qualifies, the highlight stays where it was, but the pressed index is reset either way.
  for (PMenuItem* child : m_menuItems) {
    if (child->GetActive() && child->GetStateIndex() != DISABLED) {
      SetHighlightedChild(child);
      break;
    }
  }
  m_pressedIndex = -1;
}

// Follows the states, not the stored indices, and returns the item itself when none of its
// children is highlighted.
PMenuItem* PMenuItem::GetHighlightedLeafMenuItem() {
  if (GetStateIndex() != HIGHLIGHTED) {
    return nullptr;
  }
  PMenuItem* item = this;
  for (;;) {
    PMenuItem* next = nullptr;
    for (PMenuItem* child : item->m_menuItems) {
      if (child->GetStateIndex() == HIGHLIGHTED) {
        next = child;
        break;
      }
    }
    if (next == nullptr) {
      return item;
    }
    item = next;
  }
}

PMenuItem* PMenuItem::GetActiveLeafItem() {
  // Accepts PRESSED as well, so the leaf is still found while it is held down, when
  // GetHighlightedLeafMenuItem would stop at its parent or return null.
  auto live = [](const PMenuItem* i) {
    return i->GetStateIndex() == HIGHLIGHTED || i->GetStateIndex() == PRESSED;
  };
  if (!live(this)) {
    return nullptr;
  }
  PMenuItem* item = this;
  for (;;) {
    PMenuItem* next = nullptr;
    for (PMenuItem* child : item->m_menuItems) {
      if (live(child)) {
        next = child;
        break;
      }
    }
    if (next == nullptr) {
      return item;
    }
    item = next;
  }
}

int PMenuItem::GetHighlightedLeafMenuItemIndex() {
  for (int i = 0; i < m_menuItems.GetCount(); ++i) {
    PMenuItem* child = m_menuItems[i];
    if (child->GetStateIndex() == HIGHLIGHTED) {
      // The index belongs to the innermost list. If child 1 is highlighted and so is its own child
      // 3, the result is 3; without a highlighted grandchild it is 1.
      const int inner = child->GetHighlightedLeafMenuItemIndex();
      return inner == -1 ? i : inner;
    }
  }
  return -1;
}

int PMenuItem::SimulatePress() {
  PMenuHelper* helper = FindMenuHelper();
  PMenu* menu = helper != nullptr ? helper->GetCurrentMenu() : nullptr;
  if (menu == nullptr || m_parentItem == nullptr) {
    return 0;
  }
  PBaseArray<PMenuItem>& siblings = m_parentItem->m_menuItems;
  for (int i = 0; i < siblings.GetCount(); ++i) {
    // Siblings are matched by name, so with duplicate names the first one is pressed, which need
    // not be this item.
    if (std::strcmp(siblings[i]->GetName(), GetName()) == 0) {
      m_parentItem->SetHighlightedChildIndex(i);
      PMenuInput input;
      // The confirm flag takes the same way as real input, through the current menu. The 1
      // returned below means that it was handed over, not that a press followed.
      input.flags = PMenuInput::kConfirm;
      menu->HandleInput(input, 0.001f);
      return 1;
    }
  }
  return 0;
}

// --- Navigation ---

bool PMenuItem::IsUsable(const PMenuItem* child, bool needsHighlightable) const {
  return child->m_visible != 0 && const_cast<PMenuItem*>(child)->GetActive() &&
         child->GetStateIndex() != DISABLED && (!needsHighlightable || child->m_highlightable != 0);
}

PMenuItem* PMenuItem::MoveTo(int candidate) {
  // Candidate -1 means that the search found nothing. The highlighted leaf is returned even then,
  // so a result that is not null does not prove a move; HandleInput compares it with the leaf it
  // noted before.
  if (candidate != -1 && candidate != m_highlightedIndex) {
    PMenuHelper* helper = GetLevelMenuHelper();
    if (m_playsSounds != 0 && helper != nullptr) {
      helper->PlaySFXCursor();
    }
    SetHighlightedChildIndex(candidate);
  }
  PMenuItem* child = GetHighlightedChild();
  return child != nullptr ? child->GetHighlightedLeafMenuItem() : nullptr;
}

PMenuItem* PMenuItem::OwnMove(const PMenuInput& input) {
  PMenuHelper* helper = FindMenuHelper();
  // Asking has a side effect: when the repeat interval has passed, the helper records the current
  // time as the last key. The conditions below therefore ask last, after direction and position
  // are known to allow a move.
  auto allowed = [helper] { return helper == nullptr || helper->IsKeyRepeatBlocked() == 0; };
  const int count = m_menuItems.GetCount();
  const int at = m_highlightedIndex;
  // In a vertical layout one step is a whole row. With three columns, down from index 4 tries 7,
  // then 10, and up from 4 tries 1, so the column is kept. Zero columns count as one.
  const int step = m_numItemsX > 0 ? m_numItemsX : 1;
  // Steps over unusable children and gives -1 at either end; the search does not wrap around.
  auto first = [&](int from, int delta, bool highlightable) {
    for (int c = from; c >= 0 && c < count; c += delta) {
      if (IsUsable(m_menuItems[c], highlightable)) {
        return c;
      }
    }
    return -1;
  };
  if (m_layout == kVertical) {
    // Negative stick values mean up. Up is tested first and wins if both directions are set.
    const bool up = input.stickY < -0.5f || (input.flags & PMenuInput::kUp) != 0;
    const bool down = input.stickY > 0.5f || (input.flags & PMenuInput::kDown) != 0;
    if (up) {
      if (at > 0 && allowed()) {
        return MoveTo(first(at - step, -step, true));
      }
    } else if (down) {
      if (at < count - 1 && allowed()) {
        return MoveTo(first(at + step, step, true));
      }
    }
  } else if (m_layout == kHorizontal) {
    // Moves by one whatever the number of columns, and children that are not highlightable are not
    // skipped here. Right wins over left.
    const bool right = input.stickX > 0.5f || (input.flags & PMenuInput::kRight) != 0;
    const bool left = input.stickX < -0.5f || (input.flags & PMenuInput::kLeft) != 0;
    if (right) {
      if (at < count - 1 && allowed()) {
        return MoveTo(first(at + 1, 1, false));
      }
    } else if (left) {
      if (at > 0 && allowed()) {
        return MoveTo(first(at - 1, -1, false));
      }
    }
  }
  return nullptr;
}

PMenuItem* PMenuItem::HandleInput(const PMenuInput& input, float dt) {
  if (m_menuItems.IsEmpty() || GetStateIndex() != HIGHLIGHTED) {
    return nullptr;
  }
  PMenuItem* result = nullptr;
  if (PMenuItem* child = GetHighlightedChild()) {
    // The child may use up the key repeat without moving. With an interval of 0.15, the last key
    // at 1.0 and the time at 1.2, its attempt sets the last key to 1.2 and this item's own move
    // would be blocked. Restoring 1.0 lets this level try in the same frame.
    const float saved = PMenuHelper::GetLastKeyTime();
    PMenuItem* leaf = child->GetHighlightedLeafMenuItem();
    result = child->HandleInput(input, dt);
    // A leaf other than the one before means that the child really moved, so the input is used up.
    if (result != nullptr && result != leaf) {
      return result;
    }
    PMenuHelper::SetLastKeyTime(saved);
  }
  // With a single child there is nothing to move to at this level.
  if (m_menuItems.GetCount() < 2) {
    return nullptr;
  }
  if (PMenuItem* moved = OwnMove(input)) {
    return moved;
  }
  return result;
}

// --- Per frame ---

void PMenuItem::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  // The flag is cleared after the update, so a change made by the Update script itself does not
  // bring on another update in the next frame.
  if (m_dirty != 0) {
    Update();
    m_dirty = 0;
  }
  for (int i = 0; i < m_menuItems.GetCount(); ++i) {
    PMenuItem* child = m_menuItems[i];
    // Children in a group are left to that group; moving them here as well would advance them
    // twice.
    if (child->GetParentGroup() == nullptr) {
      child->FrameMove(dt);
    }
  }
  // Renewed each frame, which also undoes a release the child made in its own frame move. The
  // child gets this item's button so that its own test looks at the right one.
  if (PMenuItem* pressed = Get(m_pressedIndex)) {
    pressed->m_pressButton = m_pressButton;
    pressed->SetStateIndex(PRESSED);
  }
  if (GetActive() && m_visible != 0 && m_style != nullptr) {
    m_style->UpdateTransform();
  }
  if (GetStateIndex() == PRESSED) {
    PController* controller = GetControllerMaster()->GetActiveController();
    // Three things keep a press alive: its button being down, a touch, or the parent asking for
    // it. A press without a button (-1) and without the other two ends at this check. A missing
    // controller counts as not held.
    const bool held = m_pressButton != -1 && controller != nullptr &&
                      controller->IsButtonDown(m_pressButton) != 0;
    const bool kept = m_parentItem != nullptr && m_parentItem->KeepsChildPressed(this);
    if (!held && m_touchHeld == 0 && !kept) {
      ReleasePress();
    }
  }
}

void PMenuItem::Update() {
  // The script runs first, so the style picks up what it changed.
  GetScript().CallMethod("Update");
  if (m_style != nullptr) {
    m_style->UpdateTransform();
    RefreshIcon();
  }
}

// --- Look ---

void PMenuItem::SetText(const char* text) {
  m_text = OrEmpty(text);
  // A stored key would overwrite the new text in RefreshText, so it is dropped. An empty text
  // keeps the key, and the key's text comes back.
  if (!m_text.IsEmpty()) {
    m_textKey = "";
  }
  RefreshText();
}

void PMenuItem::SetTextKey(const char* key) {
  m_textKey = OrEmpty(key);
  RefreshText();
}

void PMenuItem::RefreshText() {
  m_dirty = 1;
  if (!IsInitialized()) {
    return;
  }
  PRessourceMaster* texts = GetRessourceMaster();
  // A key is looked up each time; without one, an empty text makes the item's name serve as key.
  const bool lookup = !m_textKey.IsEmpty() || (m_text.IsEmpty() && GetName()[0] != '\0');
  bool stopped = false;
  if (lookup) {
    PXMLNodeHandle element;
    if (!m_textKey.IsEmpty()) {
      int number = 0;
      // The number rule comes before the path rule: "item12" is fetched as text 12, and a path
      // such as "/global/menu/line2" as text 2.
      if (TrailingNumber(m_textKey.c_str(), &number)) {
        m_text = OrEmpty(texts->GetSimpleText(number));
      } else {
        m_text = OrEmpty(texts->GetText(m_textKey.c_str(), 0));
      }
    } else if (m_menu == nullptr) {
      stopped = true;
    } else if (m_menu->FindTextNode(element)) {
      // Stores the full path as the key. An item "start" whose menu texts sit at "/global/main"
      // gets "/global/main/start", and later refreshes take the key branch.
      m_textKey = KeyPathOf(element) + "/" + GetName();
      m_text = OrEmpty(element.GetText(GetName()));
    }
    // Second try for a key without a slash, which is taken as relative to the menu's own texts.
    // Without a menu the lookup stops and the help text is left for a later refresh.
    if (!stopped && m_text.IsEmpty() && !Contains(m_textKey, '/')) {
      if (m_menu == nullptr) {
        stopped = true;
      } else if (m_menu->FindTextNode(element)) {
        m_text = OrEmpty(element.GetText(m_textKey.c_str()));
      }
    }
    // An existing help text is kept. Otherwise it is fetched under the same key with a suffix,
    // such as "/global/main/start_help".
    if (!stopped && m_helpText.IsEmpty()) {
      const PString helpKey = m_textKey + "_help";
      m_helpText = OrEmpty(texts->GetText(helpKey.c_str(), 0));
    }
  }
  if (m_style != nullptr) {
    // The style gets the key itself if the text resources know it, and the finished text if not.
    if (!m_textKey.IsEmpty() && texts->IsTextKeyExisting(m_textKey.c_str())) {
      m_style->SetTextKey(m_textKey.c_str());
    } else {
      m_style->SetText(m_text.c_str());
    }
  }
}

void PMenuItem::SetVisible(int visible) {
  const int value = visible != 0 ? 1 : 0;
  if (value == m_visible) {
    return;
  }
  m_visible = value;
  RefreshVisibility();
}

void PMenuItem::SetVisibleRecursive(int visible) {
  SetVisible(visible);
  for (PMenuItem* child : m_menuItems) {
    child->SetVisibleRecursive(visible);
  }
}

// The visible flag is a wish: the style appears only while the item is active too. Both SetActive
// and SetVisible end here, so either can change first.
void PMenuItem::RefreshVisibility() {
  if (m_visible != 0 && GetActive()) {
    Show();
  } else {
    Hide();
  }
}

void PMenuItem::Show() {
  m_dirty = 1;
  if (m_style != nullptr) {
    m_style->SetVisible(1);
    // Sent again on showing, so the style matches the item's current state.
    m_style->SetStateIndex(GetStateIndex());
  }
}

void PMenuItem::Hide() {
  m_dirty = 1;
  if (m_style != nullptr) {
    m_style->SetVisible(0);
  }
}

void PMenuItem::SetAllDirty() {
  m_dirty = 1;
  for (PMenuItem* child : m_menuItems) {
    child->SetAllDirty();
  }
}

void PMenuItem::SetStyleName(const char* name) {
  m_styleName = OrEmpty(name);
  // Before initialisation the name is just stored and PostInitOnce binds it. If binding fails
  // later on, the current style stays.
  if (IsInitialized() && !m_styleName.IsEmpty()) {
    if (PMenuItemStyle* style = BindStyle(m_styleName.c_str())) {
      SetStyle(style);
    }
  }
}

void PMenuItem::SetStyle(PMenuItemStyle* style) {
  m_style = style;
  if (style != nullptr) {
    // Attached before the icon and the visibility are passed on. A null style skips both and
    // simply leaves the item without one.
    style->Attach(this, "");
    RefreshIcon();
  }
  RefreshVisibility();
}

PMenuItemStyle* PMenuItem::BindStyle(const char* styleName) {
  if (styleName == nullptr || styleName[0] == '\0') {
    return nullptr;
  }
  PMenu* menu = GetParentMenuNode();
  PString name;
  // For menu "main", item "start" and style "button" the char ref is named
  // "main_start_button_StyleRef"; without a menu the first part is "menu".
  name.Format("%s_%s_%s_StyleRef", menu != nullptr ? menu->GetName() : "menu", GetName(),
              styleName);
  // The style's char ref sits beside the char ref that shows this item's character.
  auto* character = dynamic_cast<PCharacter*>(GetParentGroup());
  POCharRef* own = character != nullptr ? character->GetCharRef() : nullptr;
  PDNode* holder = own != nullptr ? own->GetParent() : nullptr;
  PLevel* level = CurrentLevel();
  PNode* listNode = level != nullptr ? level->GetLevelCharacters() : nullptr;
  auto* characters = dynamic_cast<PLevelCharacters*>(listNode);
  // A style needs a place in the scene: the item must belong to a character whose char ref has a
  // parent, and the level must have its character list. Otherwise nothing is created.
  if (holder == nullptr || characters == nullptr) {
    return nullptr;
  }
  POCharRef* charRef = POCharRef::CreateNamed(name.c_str());
  if (charRef == nullptr) {
    return nullptr;
  }
  charRef->SetCharFileName(styleName);
  holder->AddChild(charRef);
  // The group passed on is the holder if it is a group itself, else the group the holder belongs
  // to.
  charRef->InitOnce(holder->IsOfType(PGroup::s_typeId) ? holder : holder->GetParentGroup());
  if (characters->LoadCharacterForCharRef(charRef) == 0 || charRef->GetCharacter() == nullptr) {
    return nullptr;
  }
  characters->InitPendingCharacters();
  PCharacter* styleCharacter = charRef->GetCharacter();
  // The first behaviour that is a menu item style is taken. It receives the bare visible flag;
  // SetStyle afterwards hides it if the item is inactive.
  for (int i = 0; i < styleCharacter->GetBehaviourCount(); ++i) {
    PBehaviour* behaviour = styleCharacter->GetBehaviour(i);
    if (behaviour != nullptr && behaviour->IsOfType(PMenuItemStyle::s_typeId)) {
      auto* style = static_cast<PMenuItemStyle*>(behaviour);
      style->SetVisible(m_visible);
      style->SetStateIndex(GetStateIndex());
      return style;
    }
  }
  return nullptr;
}

int PMenuItem::BindStyleByName(const char* styleName) {
  // On failure the current style is left untouched.
  PMenuItemStyle* style = BindStyle(styleName);
  if (style == nullptr) {
    return 0;
  }
  SetStyle(style);
  return 1;
}

// Binds an additional style next to the main one. m_style does not change, so the refresh methods
// here do not reach it and the caller has to keep the pointer.
PMenuItemStyle* PMenuItem::BindNamedStyle(const char* suffix, const char* styleName) {
  PMenuItemStyle* style = BindStyle(styleName);
  if (style != nullptr) {
    style->Attach(this, suffix);
  }
  return style;
}

void PMenuItem::SetMenuItemTransform(PObject* object) {
  if (m_style != nullptr) {
    m_style->SetTransform(object);
  }
}

void PMenuItem::SetIconTexture(const char* name) {
  m_iconTexture = OrEmpty(name);
  // Cuts at the first dot, not the last: "arrow.tga" becomes "arrow", and "a.b.tga" becomes "a".
  if (const char* dot = std::strchr(m_iconTexture.c_str(), '.')) {
    m_iconTexture.Truncate(int(dot - m_iconTexture.c_str()));
  }
  RefreshIcon();
}

void PMenuItem::SetIconUVs(float umin, float vmin, float umax, float vmax) {
  m_iconUVs = PVec4{umin, vmin, umax, vmax};
  RefreshIcon();
}

void PMenuItem::RefreshIcon() {
  const char* name = m_iconTexture.c_str();
  // Without a style the texture is only loaded ahead, so it is ready when a style arrives and
  // SetStyle calls this again.
  if (m_style == nullptr) {
    if (name[0] != '\0') {
      PreCacheTexture(name);
    }
    return;
  }
  // An icon style is given even an empty name; the two kinds below are left as they are when there
  // is no name.
  if (m_style->IsOfType(PMenuItemIconStyle::s_typeId)) {
    static_cast<PMenuItemIconStyle*>(m_style)->SetIcon(name);
    return;
  }
  if (name[0] == '\0') {
    return;
  }
  if (m_style->IsOfType(PMenuItemCharrefStyle::s_typeId)) {
    static_cast<PMenuItemCharrefStyle*>(m_style)->SetCharacter(name);
  } else if (m_style->IsOfType(PMenuItemSGStyle::s_typeId)) {
    static_cast<PMenuItemSGStyle*>(m_style)->SetSwitchByName(name);
  }
}

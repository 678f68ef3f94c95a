/*
 * Shows a list of entries through a fixed page of child buttons and scrolls it by whole rows.
 * CreateItems adds the children in the order up button, entry buttons, down button, and
 * m_firstScrollable is the child index of the first entry button. Entry e sits at child e +
 * m_firstScrollable - m_scrollRow * columns, and the code converts both ways with this. Changes to
 * entries or rows mark the item dirty, and RebuildItems, run by Update, copies the visible entries
 * into the buttons. Stick, wheel, radial and touch input move the highlight or the row.
 */
#include "ui/menu/PMenuItemGridScroller.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/PRandom.h"
#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemStyle.h"

PNODE_DESCRIPTION(PMenuItemGridScroller) {
  using T = PMenuItemGridScroller;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_buttonStyleUp, &T::SetButtonStyleUp>("ButtonStyleUp").Listed(12),
      Attr::String<&T::m_buttonStyleDown, &T::SetButtonStyleDown>("ButtonStyleDown").Listed(13),
      Attr::Int<&T::m_sizeX, &T::SetSizeX>("SizeX").Listed(14),
      Attr::Int<&T::m_sizeY, &T::SetSizeY>("SizeY").Listed(15),
      Attr::Bool<&T::m_isCyclic, &T::SetIsCyclic>("IsCyclic").Listed(16),
      Attr::Bool<&T::m_radial, &T::SetRadialMenuEnabled>("RadialMenuEnabled").Listed(17),
      Script::Method<&T::GetButtonStyleUp>("GetButtonStyleUp"),
      Script::Action<&T::SetButtonStyleUp>("SetButtonStyleUp"),
      Script::Method<&T::GetButtonStyleDown>("GetButtonStyleDown"),
      Script::Action<&T::SetButtonStyleDown>("SetButtonStyleDown"),
      Script::Method<&T::GetSizeX>("GetSizeX"),
      Script::Action<&T::SetSizeX>("SetSizeX"),
      Script::Method<&T::GetSizeY>("GetSizeY"),
      Script::Action<&T::SetSizeY>("SetSizeY"),
      Script::Method<&T::GetIsCyclic>("GetIsCyclic"),
      Script::Action<&T::SetIsCyclic>("SetIsCyclic"),
      Script::Method<&T::GetFirstScrollableItem>("GetFirstScrollableItem"),
      Script::Method<&T::GetNumEntries>("GetNumEntries"),
      Script::Action<&T::ResetEntries>("ResetEntries"),
      Script::Method<&T::GetSelectedEntryName>("GetSelectedEntryName"),
      Script::Method<&T::GetSelectedEntry>("GetSelectedEntry"),
      Script::Action<&T::SetIsCyclic>("SetCyclic"),
      Script::Method<&T::GetIsCyclic>("GetCyclic"),
      Script::Action<&T::Update>("Update"),
      Script::Method<&T::GetEntryIndex>("GetEntryIndex"),
      Script::Action<&T::SetRadialMenuEnabled>("SetRadialMenuEnabled"),
      Script::Method<&T::GetRadialMenuEnabled>("GetRadialMenuEnabled"),
  };
  static constexpr PClassDescription kDescription{.typeName = "MenuItemGridScroller",
                                                  .rows = kRows};
};
PNODE_DEFINE(PMenuItemGridScroller);

// --- Entries ---

void PGridScrollerEntry::ResetEntry() {
  // AddEntry sets the other fields but not enabled, so without this reset a reused entry would
  // keep an old disabled state. The name is left for AddEntry.
  enabled = 1;
  pressable = 1;
  text = "";
  iconTexture = "";
  iconUVs = PVec4{0.0f, 0.0f, 0.0f, 0.0f};
}

PNode* PGridScrollerEntry::Clone(PNode* target) {
  // A target that is null or of another class is not written to; a new entry is returned in its
  // place, and it belongs to no pool.
  auto* copy = target != nullptr ? dynamic_cast<PGridScrollerEntry*>(target) : nullptr;
  if (copy == nullptr) {
    copy = new PGridScrollerEntry;
  }
  copy->SetName(GetName());
  copy->text = text;
  copy->iconTexture = iconTexture;
  copy->iconUVs = iconUVs;
  copy->enabled = enabled;
  copy->pressable = pressable;
  return copy;
}

PMenuItemGridScroller::~PMenuItemGridScroller() {
  // The pool owns the entries; m_entries holds pointers to the same objects and must not be
  // deleted as well.
  for (PGridScrollerEntry* entry : m_pool) {
    delete entry;
  }
}

PNode* PMenuItemGridScroller::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  PMenuItem::Clone(target);
  if (target->IsOfType(PMenuItemGridScroller::s_typeId)) {
    auto* copy = static_cast<PMenuItemGridScroller*>(target);
    copy->m_buttonStyleUp = m_buttonStyleUp;
    copy->m_buttonStyleDown = m_buttonStyleDown;
    copy->m_sizeX = m_sizeX;
    copy->m_sizeY = m_sizeY;
    copy->m_isCyclic = m_isCyclic;
    copy->m_radial = m_radial;
    // CreateItems moves the style name into m_entryStyle and empties the scroller's own, so the
    // copy has to get it from there. The entries themselves are not copied here.
    copy->SetStyleName(m_entryStyle.c_str());
  }
  return target;
}

void PMenuItemGridScroller::SetSizeX(int n) {
  m_sizeX = n < 0 ? 0 : n;
  // Dividing the limit instead of multiplying the sizes avoids an int overflow. With a limit of
  // 100 and 8 rows, for example, SizeX would stop at 12. Buttons are created once, from the sizes
  // at that time.
  if (m_sizeY > 0 && m_sizeX > kMaxSlots / m_sizeY) {
    m_sizeX = kMaxSlots / m_sizeY;
  } else if (m_sizeX > kMaxSlots) {
    m_sizeX = kMaxSlots;
  }
}

void PMenuItemGridScroller::SetSizeY(int n) {
  m_sizeY = n < 0 ? 0 : n;
  // Mirrors SetSizeX: the size set last gives way to the other one.
  if (m_sizeX > 0 && m_sizeY > kMaxSlots / m_sizeX) {
    m_sizeY = kMaxSlots / m_sizeX;
  } else if (m_sizeY > kMaxSlots) {
    m_sizeY = kMaxSlots;
  }
}

PGridScrollerEntry* PMenuItemGridScroller::TakeEntry() {
  // The live entries are the first GetCount() pool slots, so the next slot is free. This holds
  // because entries are added one at a time and cleared only together; removing a single one would
  // hand out a slot still in use. After 5 adds, a reset and 2 adds, the next add reuses slot 2.
  if (m_pool.GetCount() > m_entries.GetCount()) {
    PGridScrollerEntry* entry = m_pool[m_entries.GetCount()];
    entry->ResetEntry();
    return entry;
  }
  auto* entry = new PGridScrollerEntry;
  m_pool.Add(entry);
  return entry;
}

void PMenuItemGridScroller::AddEntry(const char* name, const char* text, const char* icon,
                                     float umin, float vmin, float umax, float vmax,
                                     int pressable) {
  if (m_entries.GetCount() >= kMaxEntries) {
    PENGINE_ERROR("grid scroller %s: more than %d entries, \"%s\" left out", GetName(), kMaxEntries,
                  name != nullptr ? name : "");
    return;
  }
  PGridScrollerEntry* entry = TakeEntry();
  entry->SetName(name != nullptr ? name : "");
  entry->iconTexture = icon != nullptr ? icon : "";
  entry->iconUVs = PVec4{umin, vmin, umax, vmax};
  entry->pressable = pressable != 0 ? 1 : 0;
  // The name must be set before this line, since an empty text falls back to it.
  entry->text = text != nullptr && text[0] != '\0' ? text : entry->GetName();
  m_entries.Add(entry);
  SetDirty(1);
}

void PMenuItemGridScroller::AddEntryByName(const char* name) {
  AddEntry(name, "", "", 0.0f, 0.0f, 0.0f, 0.0f, 1);
}

void PMenuItemGridScroller::ResetEntries() {
  SetHighlightedChild(nullptr);
  // Only the list is emptied; the pool keeps the entries for reuse, so pointers got from GetEntry
  // may show other data later. m_lastPressed stays, so RestorePressedEntry can still use it after
  // a refill.
  m_entries.Clear();
  for (PMenuItem* button : {m_upButton, m_downButton}) {
    if (button != nullptr) {
      button->SetVisible(0);
    }
  }
  m_scrollRow = 0;
  m_selected = 0;
  SetPressedChildIndex(-1);
  SetDirty(1);
}

PGridScrollerEntry* PMenuItemGridScroller::GetEntry(int index) const {
  return index >= 0 && index < m_entries.GetCount() ? m_entries[index] : nullptr;
}

int PMenuItemGridScroller::SetEntryText(int index, const char* text) {
  PGridScrollerEntry* entry = GetEntry(index);
  if (entry == nullptr) {
    PENGINE_ERROR("grid scroller %s: no entry %d for its text", GetName(), index);
    return 0;
  }
  entry->text = text != nullptr ? text : "";
  SetDirty(1);
  return 1;
}

int PMenuItemGridScroller::SetEntryEnabled(int index, int enabled) {
  PGridScrollerEntry* entry = GetEntry(index);
  if (entry == nullptr) {
    PENGINE_ERROR("grid scroller %s: no entry %d to enable", GetName(), index);
    return 0;
  }
  const int value = enabled != 0 ? 1 : 0;
  if (entry->enabled != value) {
    entry->enabled = value;
    SetDirty(1);
  }
  return 1;
}

const char* PMenuItemGridScroller::GetEntryName(int index) const {
  PGridScrollerEntry* entry = GetEntry(index);
  return entry != nullptr ? entry->GetName() : "";
}

int PMenuItemGridScroller::GetEntryIndex(const char* name) const {
  // Names may repeat; the first match wins. A null name gives -1.
  for (int i = 0; i < m_entries.GetCount(); ++i) {
    if (name != nullptr && std::strcmp(m_entries[i]->GetName(), name) == 0) {
      return i;
    }
  }
  return -1;
}

void PMenuItemGridScroller::ShuffleEntries() {
  const int count = m_entries.GetCount();
  for (int i = 0; i < count; ++i) {
    // Each place draws from itself and the places after it, which relies on RandomInt returning i
    // to count - 1. m_selected is not moved along, so it may mean another entry afterwards.
    const int j = RandomInt(i, count);
    PGridScrollerEntry* swap = m_entries[i];
    m_entries[i] = m_entries[j];
    m_entries[j] = swap;
  }
  SetDirty(1);
}

// --- Buttons ---

PMenuItem* PMenuItemGridScroller::FindOrMake(PDNode* group, const char* name, bool button) {
  auto* owner = dynamic_cast<PGroup*>(group);
  if (owner != nullptr) {
    PBehaviour* found = owner->GetBehaviourByName(name);
    // An item already in the group under that name is used as it is, and it need not be a
    // PMenuItemButton even when one was asked for; CreateItems checks the type before it sets the
    // event.
    if (found != nullptr && found->IsOfType(PMenuItem::s_typeId)) {
      return static_cast<PMenuItem*>(found);
    }
  }
  if (button) {
    return PMenuItemButton::CreateNamed(name);
  }
  return PMenuItem::CreateNamed(name);
}

void PMenuItemGridScroller::PreInitOnce(PDNode* group) {
  PMenuItem::PreInitOnce(group);
  if (m_created == 0) {
    CreateItems();
  }
}

void PMenuItemGridScroller::CreateItems() {
  m_created = 1;
  PDNode* group = GetParentGroup();
  auto* owner = dynamic_cast<PGroup*>(group);
  const PString n(GetName());
  m_firstScrollable = 0;
  // A scroll button is made only when the group has an object for it. For a scroller named "list"
  // the names are "listUp", "list0", "list1" and so on, and "listDown".
  auto scrollButton = [&](const char* suffix, const char* event) -> PMenuItem* {
    const PString name = n + suffix;
    if (owner == nullptr || owner->GetObjectByName(name.c_str()) == nullptr) {
      return nullptr;
    }
    PMenuItem* button = FindOrMake(group, name.c_str(), true);
    if (button->IsOfType(PMenuItemButton::s_typeId)) {
      static_cast<PMenuItemButton*>(button)->SetPressedEvent(event);
    }
    button->SetEnabled(0);
    AddMenuItem(button);
    return button;
  };
  // The order of the AddMenuItem calls fixes the child indices that the mapping code counts on.
  m_upButton = scrollButton("Up", "scrollUp");
  SetNumItemsX(m_sizeX);
  SetNumItemsY(m_sizeY);
  for (int i = 0; i < m_sizeX * m_sizeY; ++i) {
    char slot[16];
    std::snprintf(slot, sizeof slot, "%d", i);
    PMenuItem* button = FindOrMake(group, (n + slot).c_str(), false);
    AddMenuItem(button);
    button->SetStyleName(GetStyleName());
  }
  m_downButton = scrollButton("Down", "scrollDown");
  // The entry buttons follow the up button whenever there is one.
  m_firstScrollable = m_upButton != nullptr ? 1 : 0;
  // The style name has to be saved before it is emptied; the entry buttons have taken it, and
  // Clone reads it from m_entryStyle.
  m_entryStyle = GetStyleName();
  SetStyleName("");
}

void PMenuItemGridScroller::PostInitOnce(PDNode* group) {
  PMenuItem::PostInitOnce(group);
  auto* owner = dynamic_cast<PGroup*>(GetParentGroup());
  const PString n(GetName());
  const struct {
    PMenuItem* button;
    const PString& style;
    const char* suffix;
  } buttons[] = {{m_upButton, m_buttonStyleDown, "Up"}, {m_downButton, m_buttonStyleUp, "Down"}};
  for (const auto& b : buttons) {
    if (b.button == nullptr) {
      continue;
    }
    b.button->BindStyleByName(b.style.c_str());
    PDNode* object = owner != nullptr ? owner->GetObjectByName((n + b.suffix).c_str()) : nullptr;
    if (auto* transform = dynamic_cast<PObject*>(object)) {
      b.button->SetMenuItemTransform(transform);
    }
  }
  if (m_radial != 0 && owner != nullptr) {
    if (auto* centre = dynamic_cast<PObject*>(owner->GetObjectByName("radialCentre"))) {
      // The centre is read once, so moving the object later has no effect on RadialSelect.
      m_radialCentre = centre->GetWorldPositionValue();
    }
  }
  if (GetSettings()->GetUseTouchInput() != 0) {
    JoinTouchMaster();
  }
}

void PMenuItemGridScroller::FinalCleanup() {
  if (GetNodeState() != kCleanedUp) {
    PMenuItem::FinalCleanup();
  }
  LeaveTouchMaster();
}

void PMenuItemGridScroller::AttachToMenu(PMenu* menu) {
  SelectEntry(0);
  HighlightFirstAvailable();
  PMenuItem::AttachToMenu(menu);
}

void PMenuItemGridScroller::MenuActivated() {
  PMenuItem::MenuActivated();
  SetDirty(1);
  Update();
}

void PMenuItemGridScroller::Update() {
  RebuildItems();
  PMenuItem::Update();
}

bool PMenuItemGridScroller::IsArrowName(const char* name) const {
  if (name == nullptr) {
    return false;
  }
  for (const PMenuItem* button : {m_upButton, m_downButton}) {
    if (button != nullptr && std::strcmp(button->GetName(), name) == 0) {
      return true;
    }
  }
  return false;
}

void PMenuItemGridScroller::RebuildItems() {
  m_builtRow = m_scrollRow;
  const int columns = Columns();
  for (int i = 0; i < PageSize(); ++i) {
    PMenuItem* button = Get(m_firstScrollable + i);
    if (button == nullptr) {
      break;
    }
    // With 3 columns and scroll row 1, slot 4 shows entry 7.
    PGridScrollerEntry* entry = GetEntry(i + columns * m_scrollRow);
    // Slots past the last entry are emptied and made inactive, which is how NearestActive and
    // CanMoveRight know to pass them by.
    if (entry == nullptr) {
      button->SetIconTexture("");
      button->SetTextKey("");
      button->SetName("");
      button->SetText("");
      button->SetActive(false);
      continue;
    }
    button->SetTextKey("");
    button->SetText(entry->text.c_str());
    button->SetName(entry->GetName());
    button->SetActive(true);
    button->SetEnabled(entry->enabled);
    button->SetPressable(entry->pressable);
    button->SetIconTexture(entry->iconTexture.c_str());
    button->SetIconUVs(entry->iconUVs.x, entry->iconUVs.y, entry->iconUVs.z, entry->iconUVs.w);
  }
  const int count = m_entries.GetCount();
  auto showButton = [](PMenuItem* button, bool show) {
    if (show) {
      // A scroll button coming back from the disabled state must not bring an old highlight with
      // it.
      if (button->IsEnabled() == 0) {
        button->SetHighlighted(0);
      }
      button->SetEnabled(1);
      button->SetActive(true);
      button->SetVisible(1);
    } else {
      button->SetEnabled(0);
      button->SetHighlighted(0);
      button->SetVisible(0);
    }
  };
  if (m_upButton != nullptr) {
    showButton(m_upButton, m_scrollRow > 0);
  }
  if (m_downButton != nullptr) {
    // (count - 1) / columns is the last row. With 10 entries, 3 columns and 2 visible rows it is
    // 3, so the down button shows at scroll rows 0 and 1 and is gone at 2.
    showButton(m_downButton, (count - 1) / columns >= m_scrollRow + GetNumItemsY());
  }
}

// --- Mapping between entries and buttons ---

PMenuItem* PMenuItemGridScroller::GetItemOfEntryIndex(int index) {
  if (GetEntry(index) == nullptr) {
    return nullptr;
  }
  // Entry 7 at scroll row 1 with 3 columns and an up button is child 7 + 1 - 3 = 5. An entry
  // scrolled out of the page has no button, and callers must expect null.
  const int c = index + m_firstScrollable - m_scrollRow * GetNumItemsX();
  if (c >= m_firstScrollable && c < m_firstScrollable + PageSize()) {
    return Get(c);
  }
  return nullptr;
}

PMenuItem* PMenuItemGridScroller::GetItemOfEntryName(const char* name) {
  return GetItemOfEntryIndex(GetEntryIndex(name));
}

int PMenuItemGridScroller::GetHighlightedEntryIndex() const {
  int h = GetHighlightedChildIndex();
  const int last = m_firstScrollable + PageSize() - 1;
  if (h < m_firstScrollable) {
    h = m_firstScrollable;
  }
  if (h > last) {
    h = last;  // the scroll buttons map to the nearest entry button
  }
  // An index below the first slot has been raised to it by now, so -1 comes back only for a page
  // of size 0.
  if (h >= m_firstScrollable && h <= last) {
    return GetNumItemsX() * m_scrollRow + h - m_firstScrollable;
  }
  return -1;
}

int PMenuItemGridScroller::GetPressedEntryIndex() const {
  const int pressed = GetPressedChildIndex();
  if (Get(pressed) == nullptr) {
    return -1;
  }
  const int e = pressed + m_scrollRow * GetNumItemsX() - m_firstScrollable;
  // The up button at scroll row 0 would give -1, which is reported as entry 0.
  return e < 0 ? 0 : e;
}

// --- Selection ---

bool PMenuItemGridScroller::IsCurrentMenu() const {
  PMenuHelper* helper = FindMenuHelper();
  return helper != nullptr && helper->GetCurrentMenu() != nullptr &&
         helper->GetCurrentMenu() == GetParentMenuNode();
}

void PMenuItemGridScroller::SelectEntry(int index) {
  if (!IsInitialized()) {
    return;
  }
  const int count = m_entries.GetCount();
  const int columns = Columns();
  int b = index < 0 ? 0 : index;
  if (b > count - 1) {
    b = count > 0 ? count - 1 : 0;
  }
  if (b < PageSize()) {
    m_scrollRow = 0;
  } else {
    // Keeps the scroll from running past the last page. With 10 entries, 3 columns and 2 rows
    // lastTop is 3 - 2 + 1 = 2, so entry 9 (row 3) scrolls to row 2 and stands in the second
    // visible row. Further up, the entry's own row becomes the top one.
    const int lastTop = (count - 1) / columns - GetNumItemsY() + 1;
    const int row = b / columns < lastTop ? b / columns : lastTop;
    m_scrollRow = row > 0 ? row : 0;
  }
  if (IsCurrentMenu()) {
    FindMenuHelper()->PlaySFXCursor();
  }
  SetDirty(1);
  // Set before the highlight, so that a FollowHighlight running afterwards finds no difference and
  // throws nothing.
  m_selected = b;
  SetHighlightedChildIndex(m_firstScrollable + b - m_scrollRow * GetNumItemsX());
}

void PMenuItemGridScroller::SelectAndPressEntry(int index) {
  SelectEntry(index);
  PressChild(GetHighlightedChildIndex());
}

int PMenuItemGridScroller::PressChild(int index) {
  // Recorded for any index, even one outside the entry buttons; such a press only clears the
  // pressed child.
  m_lastPressed = index;
  if (index >= m_firstScrollable && index < m_firstScrollable + PageSize()) {
    return PMenuItem::PressChild(index);
  }
  SetPressedChildIndex(-1);
  return 0;
}

void PMenuItemGridScroller::RestorePressedEntry() {
  const int a = m_lastPressed;
  const int count = m_entries.GetCount();
  const int columns = Columns();
  if (a < 0 || a > count || a <= PageSize()) {
    return;
  }
  // Here the stored index is read as a child index of an unscrolled list. With 10 entries, 3
  // columns, 2 rows and an up button, 9 gives row 8 / 3 = 2, which is also the highest, and child
  // 9 - 6 = 3 is pressed. Indices up to the page size have returned above.
  const int highest = (count + columns - 1) / columns - GetNumItemsY();
  int row = (a - m_firstScrollable) / columns;
  if (row > highest) {
    row = highest;
  }
  if (row < 1) {
    row = 1;
  }
  m_scrollRow = row;
  SetDirty(1);
  PressChild(a - row * columns);
}

void PMenuItemGridScroller::FollowHighlight() {
  const int e = GetHighlightedEntryIndex();
  if (e != -1 && e != m_selected) {
    m_selected = e;
    ThrowEvent2("scrollitem_highlighted", this);
  }
}

void PMenuItemGridScroller::SetScrollRow(int row) {
  const int old = m_scrollRow;
  m_scrollRow = row;
  if (row != old) {
    ThrowEventId(kMenuEventGroup, eCurrentLineChanged, this, nullptr);
  }
}

void PMenuItemGridScroller::ScrollDown() {
  const int columns = Columns();
  const int old = m_scrollRow;
  if ((m_entries.GetCount() - 1) / columns < old + GetNumItemsY()) {
    if (m_isCyclic == 0) {
      return;
    }
    // The new row is stored for the moment, because GetHighlightedEntryIndex reads m_scrollRow to
    // find the entry, and then put back so that SetScrollRow sees a change and throws. The
    // highlight goes from the bottom row to the top: with 3 columns and 2 rows, child 5 becomes
    // child 2.
    m_scrollRow = 0;
    SetHighlightedChildIndex(GetHighlightedChildIndex() - columns * (GetNumItemsY() - 1));
    SetDirty(1);
    m_scrollRow = old;
    SetScrollRow(0);
    return;
  }
  // The highlighted child stays where it is while the rows move under it, so its entry is one row
  // further on, and FollowHighlight reports that.
  m_scrollRow = old + 1;
  FollowHighlight();
  SetDirty(1);
  m_scrollRow = old;
  SetScrollRow(old + 1);
}

void PMenuItemGridScroller::ScrollUp() {
  const int columns = Columns();
  const int old = m_scrollRow;
  if (old - 1 >= 0) {
    m_scrollRow = old - 1;
    FollowHighlight();
    SetDirty(1);
    m_scrollRow = old;
    SetScrollRow(old - 1);
    return;
  }
  if (m_isCyclic == 0) {
    return;
  }
  const int count = m_entries.GetCount();
  const int top = (count - 1) / columns - GetNumItemsY() + 1;
  const int row = top > 0 ? top : 0;
  int e = GetHighlightedChildIndex() + columns * (GetNumItemsY() - 1);
  // The last row may be short. With 10 entries, 3 columns, 2 rows and an up button, child 2 goes
  // to 5; 6 + 5 is over 10, so it drops to 4, the child of entry 9.
  while (e > 0 && columns * row + e > count) {
    --e;
  }
  m_scrollRow = row;
  SetHighlightedChildIndex(e);
  SetDirty(1);
  m_scrollRow = old;
  SetScrollRow(row);
}

// --- Moves ---

int PMenuItemGridScroller::NearestActive(int index) const {
  // An index past the children is returned unchanged, so CanMoveDown still allows the move and
  // MoveDown can scroll.
  if (index >= GetSize()) {
    return index;
  }
  // With 5 entries in 3 columns, moving down from the third finds an empty slot and lands on the
  // fifth.
  while (index >= 0 && !Get(index)->GetActive()) {
    --index;
  }
  return index;
}

bool PMenuItemGridScroller::CanMoveLeft() const {
  const int h = GetHighlightedChildIndex();
  return h >= m_firstScrollable && Column(h) > 0;
}

bool PMenuItemGridScroller::CanMoveRight() const {
  const int h = GetHighlightedChildIndex();
  if (h < m_firstScrollable || h + 1 >= GetSize() || Column(h) >= Columns() - 1) {
    return false;
  }
  return Get(h + 1)->GetActive();
}

bool PMenuItemGridScroller::CanMoveDown() const {
  const int columns = Columns();
  if (m_selected + columns >= m_firstScrollable + m_entries.GetCount()) {
    return m_isCyclic != 0;
  }
  const int h = GetHighlightedChildIndex();
  const int i = NearestActive(h + columns);
  return i != h && Row(i) != Row(h);
}

bool PMenuItemGridScroller::CanMoveUp() const {
  return m_selected - Columns() >= 0 || m_isCyclic != 0;
}

void PMenuItemGridScroller::MoveLeft() { SetHighlightedChildIndex(GetHighlightedChildIndex() - 1); }

void PMenuItemGridScroller::MoveRight() {
  SetHighlightedChildIndex(GetHighlightedChildIndex() + 1);
}

void PMenuItemGridScroller::MoveDown() {
  const int h = GetHighlightedChildIndex();
  int i = h + Columns();
  if (i >= m_firstScrollable + PageSize()) {
    ScrollDown();
    return;
  }
  i = NearestActive(i);
  if (Row(i) != Row(h)) {
    SetHighlightedChildIndex(i);
    RefreshText();
  }
}

void PMenuItemGridScroller::MoveUp() {
  const int a = GetHighlightedChildIndex() - Columns();
  if (a < m_firstScrollable) {
    ScrollUp();
  } else {
    SetHighlightedChildIndex(a);
  }
}

void PMenuItemGridScroller::Chosen() {
  ThrowEvent2("scrollitem_selected", this);
  PStringEventParameter parameter(GetSelectedEntryName());
  ThrowEventId(kMenuEventGroup, eScrollItemSelected, this, &parameter);
}

PMenuItem* PMenuItemGridScroller::HandleInput(const PMenuInput& input, float dt) {
  (void)dt;
  if (m_radial != 0) {
    // stickY counts down as positive, as in the tests below, so it is negated to point up for
    // RadialSelect.
    const PVec3 v{input.stickX, -input.stickY, 0.0f};
    if (std::sqrt(v.x * v.x + v.y * v.y) > 0.5f) {
      RadialSelect(v);
    }
    return nullptr;
  }
  const int f = input.flags;
  const float x = input.stickX;
  const float y = input.stickY;
  bool forward, back, previous, next;
  if (GetLayout() != 0) {
    // In this layout up and down change the row and left and right the column; the other layout
    // swaps the axes.
    forward = y > 0.5f || (f & PMenuInput::kDown) != 0;
    back = y < -0.5f || (f & PMenuInput::kUp) != 0;
    previous = x < -0.5f || (f & PMenuInput::kLeft) != 0;
    next = x > 0.5f || (f & PMenuInput::kRight) != 0;
  } else {
    forward = x > 0.5f || (f & PMenuInput::kRight) != 0;
    back = x < -0.5f || (f & PMenuInput::kLeft) != 0;
    previous = y < -0.5f || (f & PMenuInput::kUp) != 0;
    next = y > 0.5f || (f & PMenuInput::kDown) != 0;
  }
  PMenuHelper* helper = FindMenuHelper();
  auto rate = [helper] { return helper == nullptr || helper->IsKeyRepeatBlocked() == 0; };
  using T = PMenuItemGridScroller;
  const struct {
    bool on;
    bool (T::*allowed)() const;
    void (T::*move)();
  } moves[] = {{forward, &T::CanMoveDown, &T::MoveDown},
               {back, &T::CanMoveUp, &T::MoveUp},
               {previous, &T::CanMoveLeft, &T::MoveLeft},
               {next, &T::CanMoveRight, &T::MoveRight}};
  // The first direction that is on decides alone: if it is not allowed or key repeat blocks it,
  // the later ones are not tried and null is returned.
  for (const auto& m : moves) {
    if (!m.on) {
      continue;
    }
    if (!(this->*m.allowed)() || !rate()) {
      return nullptr;
    }
    (this->*m.move)();
    if (helper != nullptr) {
      helper->PlaySFXCursor();
    }
    return GetHighlightedChild();
  }
  if ((f & PMenuInput::kConfirm) == 0) {
    if ((f & PMenuInput::kWheelDown) != 0) {
      ScrollDown();
      return GetHighlightedChild();
    }
    if ((f & PMenuInput::kWheelUp) != 0) {
      ScrollUp();
      return GetHighlightedChild();
    }
    return nullptr;
  }
  // Brought up to date first, before Chosen reports the selection.
  m_selected = GetHighlightedEntryIndex();
  PMenuItem* h = GetHighlightedChild();
  if (h == nullptr || h->GetPressable() == 0) {
    return nullptr;
  }
  h->PressWithButton(kConfirmButton);
  if (IsCurrentMenu()) {
    helper->PlaySFXSelect();
  }
  // The scroll buttons made by CreateItems are PMenuItemButtons: their event goes to EventIn and
  // scrolls, while a plain entry button counts as a choice.
  if (h->IsOfType(PMenuItemButton::s_typeId)) {
    EventIn(static_cast<PMenuItemButton*>(h)->GetPressedEvent(), h);
    return h;
  }
  Chosen();
  return h;
}

void PMenuItemGridScroller::RadialSelect(const PVec3& direction) {
  // The small upward push settles ties: for a stick straight to the right, of two items 30 degrees
  // above and below, the upper one wins.
  PVec3 d{direction.x, direction.y + 0.06f, direction.z};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (length == 0.0f) {
    return;
  }
  d = PVec3{d.x / length, d.y / length, d.z / length};
  float best = -1000.0f;
  PMenuItem* winner = nullptr;
  for (PMenuItem* child : GetMenuItems()) {
    PMenuItemStyle* style = child->GetStyle();
    PObject* transform = style != nullptr ? style->GetTransformObject() : nullptr;
    if (transform == nullptr || child->GetHighlightable() == 0) {
      continue;
    }
    const PVec3 p = transform->GetWorldPositionValue();
    PVec3 v{p.x - m_radialCentre.x, p.y - m_radialCentre.y, 0.0f};
    const float l = std::sqrt(v.x * v.x + v.y * v.y);
    if (l > 0.0f) {
      v = PVec3{v.x / l, v.y / l, 0.0f};
    }
    // Both vectors have length 1, so this is the cosine of the angle between them: the item
    // nearest in direction wins, whatever its distance. An item right on the centre scores 0.
    const float dot = v.x * d.x + v.y * d.y;
    if (dot > best) {
      best = dot;
      winner = child;
    }
  }
  if (winner != nullptr && winner->GetStateIndex() != HIGHLIGHTED) {
    winner->SetHighlighted(1);
  }
}

void PMenuItemGridScroller::EventIn(const char* name, PDNode* sender) {
  // The highlight is taken over before the event is handled, so m_selected is current when the
  // list scrolls or the base class sees the event. Radial mode leaves m_selected alone here.
  if (m_radial == 0) {
    FollowHighlight();
  }
  if (name != nullptr && std::strcmp(name, "scrollUp") == 0) {
    ScrollUp();
    return;
  }
  if (name != nullptr && std::strcmp(name, "scrollDown") == 0) {
    ScrollDown();
    return;
  }
  PMenuItem::EventIn(name, sender);
}

void PMenuItemGridScroller::RefreshItems() {
  for (int i = 0; i < PageSize(); ++i) {
    if (PMenuItem* button = Get(m_firstScrollable + i)) {
      button->SetVisible(i < m_entries.GetCount() ? 1 : 0);
    }
  }
  PMenu* menu = GetParentMenuNode();
  if (GetSettings()->GetUseGamePad() != 0 && menu != nullptr &&
      menu->GetHighlightedItem() == nullptr && m_entries.GetCount() > 0) {
    HighlightPreviousItem();
  }
}

void PMenuItemGridScroller::HighlightPreviousItem() {
  const int previous = GetPreviousHighlightedChildIndex();
  if (PMenuItem* child = Get(previous != -1 ? previous : m_firstScrollable)) {
    child->SetHighlighted(1);
  }
}

// --- Touch ---

int PMenuItemGridScroller::EntryAtPoint(const PVec3& point) {
  for (int e = 0; e < m_entries.GetCount(); ++e) {
    // Entries scrolled out have no button and are skipped, so only the visible page can be hit.
    // The scroll buttons are not tested here.
    PMenuItem* button = GetItemOfEntryIndex(e);
    if (button != nullptr && button->GetStyle() != nullptr &&
        button->GetStyle()->HitTest(point) != 0) {
      return e;
    }
  }
  return -1;
}

void PMenuItemGridScroller::TouchChoose(PMenuItem* button) {
  if (GetPlaysSounds() != 0) {
    if (PMenuHelper* helper = FindMenuHelper()) {
      helper->PlaySFXSelect();
    }
  }
  SetHighlightedChild(button);
  Chosen();
}

int PMenuItemGridScroller::TouchBegin(int id, const PVec3& point) {
  if (!PMenuItemButton::IsShownInHierarchy(*this) || GetVisible() == 0 ||
      GetStateIndex() == DISABLED || m_touchId != -1) {
    return 0;
  }
  const int e = EntryAtPoint(point);
  if (e == -1) {
    return 0;
  }
  m_touchId = id;
  // An entry is chosen as soon as it is touched, not on release, and TouchMove chooses again when
  // the finger slides onto another one.
  TouchChoose(GetItemOfEntryIndex(e));
  return 1;
}

void PMenuItemGridScroller::TouchMove(int id, const PVec3& point) {
  if (id != m_touchId) {
    return;
  }
  const int e = EntryAtPoint(point);
  if (e != -1) {
    PMenuItem* button = GetItemOfEntryIndex(e);
    if (button != GetHighlightedChild()) {
      TouchChoose(button);
    }
    return;
  }
  PMenuItem* highlighted = GetHighlightedChild();
  // A child held by a touch of its own, such as a scroll button, keeps its highlight.
  if (highlighted != nullptr && highlighted->GetTouchHeld() == 0) {
    SetHighlightedChild(nullptr);
  }
}

void PMenuItemGridScroller::TouchEnd(int id) {
  PMenuItem* highlighted = GetHighlightedChild();
  if (highlighted != nullptr && highlighted->GetTouchHeld() == 0) {
    SetHighlightedChild(nullptr);
  }
  m_touchId = -1;
}

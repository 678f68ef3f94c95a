/*
 * Turns touches on the item toolbar into help texts or game actions. ClaimStroke picks a mode from
 * the touched entry, OnStrokeMoved records the point, and FrameMove works out from it whether the
 * touch is still over an entry. OnStrokeEnded then shows help for a short tap or hands the mode to
 * the controller mapping, and ClearMode readies the toolbar for the next stroke. The chosen item
 * itself is kept in the inventory as its selected option. Settings, dialog and menu events decide
 * through UpdateVisibility whether the toolbar shows, and its state changes add or remove it as a
 * touch handler.
 */
#include "game/frontend/PHUDItemTouch.h"

#include <cstdio>
#include <cstring>

#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/PTextFormat.h"
#include "engine/typenames/PTypeLists.h"
#include "game/frontend/MenuNames.h"
#include "game/frontend/PDialogHUD.h"
#include "game/frontend/PItemHUDs.h"
#include "game/frontend/PItemHighlighter.h"
#include "game/input/POstrelControllerMapping.h"
#include "game/world/GameplayView.h"
#include "game/world/PActionItem.h"
#include "game/world/PInventoryItem.h"
#include "game/world/POstrelInventory.h"
#include "gamemodule/PLevelLocation.h"
#include "scene/chars/PCharacter.h"
#include "gfx/PRessourceMaster.h"
#include "scene/level/PLevel.h"
#include "scene/level/PScreenGroup.h"
#include "services/input/PTouchMaster.h"
#include "services/input/PTouchStroke.h"
#include "services/input/SInputShellHooks.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemGridScroller.h"

PNODE_DESCRIPTION(PHUDItemTouch) {
  static constexpr PClassDescription kDescription{.typeName = "HUDItemTouch", .scratchGets = true};
};
PNODE_DEFINE(PHUDItemTouch);

namespace {

// Borrowed, not owned: both FinalCleanup and the destructor clear it when it points to the toolbar
// going away.
PHUDItemTouch* g_currentToolbar = nullptr;

// The dialog HUD shows a dialog that pauses the gameplay.
bool PausingDialogShown() {
  // Only the first dialog in the queue counts; a disabled dialog HUD counts as showing none.
  PDialogHUD* dialog = PDialogHUD::GetCurrent();
  PContextDialog* first =
      dialog != nullptr && dialog->IsEnabled() != 0 ? dialog->GetFirstQueued() : nullptr;
  return first != nullptr && first->GetPauseGameplay();
}

}  // namespace

PHUDItemTouch::~PHUDItemTouch() {
  if (g_currentToolbar == this) {
    g_currentToolbar = nullptr;
  }
  // Covers a toolbar destroyed while still a handler. After FinalCleanup m_handling is false, so
  // the handler is not removed twice.
  if (m_handling) {
    if (PTouchMaster* touch = GetTouchMaster()) {
      touch->RemoveHandler(this);
    }
  }
}

PNode* PHUDItemTouch::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

PHUDItemTouch* PHUDItemTouch::GetCurrent() { return g_currentToolbar; }

PMenuItemGridScroller* PHUDItemTouch::GetScroller() const {
  // The static cast relies on PostInitOnce, which fills the handle from a dynamic_cast to this
  // type.
  return static_cast<PMenuItemGridScroller*>(m_scroller.Get());
}

POstrelInventory* PHUDItemTouch::GetInventory() const {
  return static_cast<POstrelInventory*>(m_inventory.Get());
}

void PHUDItemTouch::SetInventory(POstrelInventory* inventory) {
  // Setting the same inventory again must not register a second listener, hence the early return.
  if (inventory == m_inventory.Get()) {
    return;
  }
  if (PDNode* old = m_inventory.Get()) {
    old->DeregisterEventIdListener(eOstrelItemEvent::eInventoryPopulated, this);
  }
  m_inventory = inventory;
  if (inventory != nullptr) {
    inventory->RegisterEventIdListener(eOstrelItemEvent::eInventoryPopulated, this);
  }
}

void PHUDItemTouch::Listen(bool on) {
  // Keeps adding and removing paired: a repeated call with the same value does nothing. Switching
  // off also drops the inventory and its listener; switching on leaves it to the caller to set
  // one.
  if (on == m_listening) {
    return;
  }
  m_listening = on;
  ListenForItemHUDVisibility(this, m_location, on);
  if (!on) {
    SetInventory(nullptr);
  }
}

void PHUDItemTouch::FinalCleanup() {
  Listen(false);
  if (m_handling) {
    if (PTouchMaster* touch = GetTouchMaster()) {
      touch->RemoveHandler(this);
    }
    m_handling = false;
  }
  if (g_currentToolbar == this) {
    g_currentToolbar = nullptr;
  }
  PMenuCharacter::FinalCleanup();
}

void PHUDItemTouch::PreInitOnce(PDNode* group) {
  PMenuCharacter::PreInitOnce(group);
  // Later toolbars leave the current one in place; after this only a claimed stroke moves it, and
  // that can make the shop's toolbar current too.
  if (g_currentToolbar == nullptr && std::strcmp(GetName(), kShopName) != 0) {
    g_currentToolbar = this;
  }
}

void PHUDItemTouch::PostInitOnce(PDNode* group) {
  PMenuCharacter::PostInitOnce(group);
  // Shown beside the play, it never takes the menus over.
  SetSwitchMenuOnShow(0);
  m_scroller = dynamic_cast<PMenuItemGridScroller*>(
      GetCharacter() != nullptr ? GetCharacter()->GetDependencyNodeByName(kScrollerName) : nullptr);
  Listen(true);
  // Without touch input the inventory stays null, which makes FillEntries and ClaimStroke return
  // early. OnEvent sets it when the input controls change.
  SetInventory(GetSettings()->GetUseTouchInput() != 0 ? POstrelInventory::GetGlobal() : nullptr);
}

void PHUDItemTouch::UpdateVisibility() {
  if (GetSettings()->GetUseTouchInput() != 0 && IsItemHUDTime() && !PausingDialogShown()) {
    SetFadeTime(kDefaultFadeTime);
    if (IsEnabled() == 0) {
      Enable();
    }
    return;
  }
  // Hiding takes no fade, so the toolbar is gone at once when a pausing dialog opens or the
  // gameplay stops taking input.
  SetFadeTime(0.0f);
  if (IsEnabled() != 0) {
    Disable();
  }
}

PString PHUDItemTouch::GetHighlightedEntry() const {
  char name[24];
  POstrelInventory* inventory = GetInventory();
  switch (m_mode) {
    case kCollectDebris:
      return kDebrisEntry;
    case kPickupItem:
      return kPickupEntry;
    case kItemSelected: {
      if (inventory == nullptr) {
        return "";
      }
      int at = 0;
      // The number counts every slot, empty ones included, to match the names FillEntries gives.
      // With the second slot selected the result is "item1", even if the first slot has no stock
      // and so no button.
      for (const auto& entry : inventory->GetSlots()) {
        if (entry.second.get() == inventory->GetSelectedOption()) {
          std::snprintf(name, sizeof name, "item%d", at);
          return name;
        }
        ++at;
      }
      return "";
    }
    default:
      return "";
  }
}

// Rebuilds the whole list from the inventory, each frame while enabled and also on item events.
// Does nothing without a scroller or an inventory.
void PHUDItemTouch::FillEntries() {
  PMenuItemGridScroller* scroller = GetScroller();
  POstrelInventory* inventory = GetInventory();
  if (scroller == nullptr || inventory == nullptr) {
    return;
  }
  HideElement(kHelpText, 0);
  scroller->ResetEntries();
  scroller->AddEntry(kDebrisEntry, "", "debrisIcon", 0.0f, 0.0f, 1.0f, 1.0f, 1);
  scroller->AddEntry(kPickupEntry, "", "IconPickupItem", 0.0f, 0.0f, 1.0f, 1.0f, 1);
  PInventoryItem* selected = inventory->GetSelectedOption();
  int at = 0;
  for (const auto& entry : inventory->GetSlots()) {
    PInventoryItem* slot = entry.second.get();
    // Counted before empty slots are skipped, so the name keeps the slot's position. Stocks of 2,
    // 0 and 5 give the entries "collectDebris", "pickupItem", "item0" and "item2".
    const int position = at++;
    const int count = slot->GetStock().GetCount();
    if (count <= 0) {
      continue;
    }
    for (PActionItem* item : slot->GetStock()) {
      if (item != nullptr) {
        item->RegisterEventIdListener(eOstrelItemEvent::eItemUsed, this);
      }
    }
    PString text;
    char part[32];
    // With a price, a count of 3 that cannot be paid gives "|6x3 " and then the price text, while
    // a single affordable item shows the price text alone. Without a price the count always shows,
    // even as "x1".
    if (slot->GetCost() > 0) {
      if (!inventory->CanAfford(slot)) {
        text += "|6";
      }
      if (count > 1) {
        std::snprintf(part, sizeof part, "x%d ", count);
        text += part;
      }
      text += slot->GetPriceText();
    } else {
      std::snprintf(part, sizeof part, "x%d", count);
      text = part;
    }
    const int type = slot->GetType();
    // The slot being dragged or held shows its ghost icon; the others keep the normal one.
    const char* icon = m_mode == kItemSelected && slot == selected
                           ? PActionItem::ItemTypeToGhostIconName(type)
                           : PActionItem::ItemTypeToIconName(type);
    char name[24];
    std::snprintf(name, sizeof name, "item%d", position);
    scroller->AddEntry(name, text.c_str(), icon, 0.0f, 0.0f, 1.0f, 1.0f, 1);
  }
  // The entries were just added afresh, so the button to highlight has to be looked up by name
  // again.
  Highlight();
}

void PHUDItemTouch::Highlight() {
  PMenuItemGridScroller* scroller = GetScroller();
  if (scroller == nullptr) {
    return;
  }
  const PString name = GetHighlightedEntry();
  // A mode without an entry gives a null button, which clears the highlight.
  PMenuItem* button = !name.IsEmpty() ? scroller->GetItemOfEntryName(name.c_str()) : nullptr;
  scroller->SetHighlightedChild(button);
}

void PHUDItemTouch::ClearMode() {
  m_mode = kNoMode;
  // With the id at -1, further moves and the end of the old stroke no longer match and are
  // ignored. The inventory's selected option is left as it is.
  m_touchId = -1;
  m_overToolbar = false;
  m_draggedOut = false;
  if (PMenuItemGridScroller* scroller = GetScroller()) {
    scroller->SetHighlightedChild(nullptr);
  }
  if (PItemHighlighter* highlighter = PItemHighlighter::GetCurrent()) {
    highlighter->Highlight(nullptr, PActionItem::kNoType);
  }
}

int PHUDItemTouch::EntryAt(float x, float y) {
  PMenuItemGridScroller* scroller = GetScroller();
  PLevel* level = GetCurrentLevel();
  PLevelScreens* screens = level != nullptr ? level->GetLevelScreens() : nullptr;
  PVec3 point{};
  // The scroller is tested in layer space, so the pixel point is converted first. A missing
  // scroller or level, or a failed conversion, counts as no entry.
  if (scroller == nullptr || screens == nullptr ||
      screens->ScreenToLayer(PVec2{x, y}, point) == 0) {
    return -1;
  }
  return scroller->EntryAtPoint(point);
}

void PHUDItemTouch::SetTouchHUDText(const char* text) {
  PLevelLocation* location = GetLevelLocation();
  PMenuCharacter* touch =
      location != nullptr ? location->GetMenuCharacterByType(PTypeIdOf("PHUDTouch")) : nullptr;
  // Without a touch HUD in the location the text is dropped silently.
  if (touch != nullptr) {
    touch->SetText("helpText", text);
  }
}

void PHUDItemTouch::FrameMove(float dt) {
  PMenuCharacter::FrameMove(dt);
  if (IsEnabled() == 0) {
    return;
  }
  FillEntries();
  // Runs on even when no touch is held; ClaimStroke sets it to zero, so it is only meaningful
  // during a stroke.
  m_touchTime += dt;
  if (!IsItemHUDTime()) {
    // When the gameplay stops taking input in the middle of a touch, the stroke is dropped: its
    // end will show no help and trigger no action.
    if (m_mode != kNoMode) {
      ClearMode();
    }
    return;
  }
  if (m_mode != kNoMode) {
    m_overToolbar = EntryAt(m_point.x, m_point.y) >= 0;
    int width = 0, height = 0;
    GetInputViewSize(&width, &height);
    // On a view 1920 pixels wide the limit is 384. Once passed, the flag stays set until the
    // stroke ends, even if the finger moves back; IsDraggingItem therefore also checks
    // m_overToolbar.
    if (m_point.x > kDragOutShare * float(width)) {
      m_draggedOut = true;
    }
  }
}

int PHUDItemTouch::ClaimStroke(PTouchStroke* stroke) {
  POstrelInventory* inventory = GetInventory();
  PMenuItemGridScroller* scroller = GetScroller();
  // A mode already set means a stroke is being followed, so a second finger is refused until the
  // first one ends.
  if (stroke == nullptr || m_mode != kNoMode || inventory == nullptr || scroller == nullptr ||
      IsEnabled() == 0) {
    return 0;
  }
  const PVec3 at = stroke->GetLastPoint();
  const int entry = EntryAt(at.x, at.y);
  if (entry < 0) {
    return 0;
  }
  const char* name = scroller->GetEntryName(entry);
  // Matches only the slot entries, since neither fixed entry's name begins with "item". "item2"
  // gives position 2, the third slot, counted as in FillEntries.
  if (std::strncmp(name, "item", 4) == 0) {
    const int position = TrailingNumber(name);
    int index = 0;
    PInventoryItem* slot = nullptr;
    for (const auto& each : inventory->GetSlots()) {
      if (index++ == position) {
        slot = each.second.get();
      }
    }
    if (slot != nullptr && !slot->GetStock().IsEmpty()) {
      inventory->SetSelectedOption(slot);
      m_mode = kItemSelected;
    } else {
      // The stock can run out after the entries were filled. The stroke is still claimed, but it
      // only shows the message and highlights nothing.
      m_mode = kNoItems;
      SetTouchHUDText("/global/HUDItem/noItems");
    }
  } else {
    inventory->SetSelectedOption(nullptr);
    m_mode = std::strcmp(name, kDebrisEntry) == 0   ? kCollectDebris
             : std::strcmp(name, kPickupEntry) == 0 ? kPickupItem
                                                    : kNoMode;
  }
  if (m_mode == kNoMode) {
    return 0;
  }
  // Clears the help left by an earlier tap, but keeps the message that was just set for kNoItems.
  if (m_mode != kNoItems) {
    SetTouchHUDText("");
  }
  m_touchId = stroke->GetId();
  m_point = at;
  m_touchTime = 0.0f;
  // The stroke began on an entry, so this holds until the next FrameMove tests the point again.
  m_overToolbar = true;
  m_draggedOut = false;
  g_currentToolbar = this;
  Highlight();
  return 1;
}

void PHUDItemTouch::OnStrokeMoved(int id, float x, float y, float z, std::uint32_t time) {
  if (id == m_touchId) {
    m_point = PVec3{x, y, z};
  }
}

void PHUDItemTouch::OnStrokeEnded(int id) {
  if (id != m_touchId) {
    return;
  }
  POstrelInventory* inventory = GetInventory();
  // A release after 0.3 seconds over an entry shows help; one after 0.7 seconds shows nothing and
  // only clears the mode.
  if (m_touchTime < kTapSeconds && m_overToolbar) {
    if (m_mode == kCollectDebris) {
      SetTouchHUDText("/global/HUDItem/toolbarDebrisHelp");
    } else if (m_mode == kPickupItem) {
      SetTouchHUDText("/global/HUDItem/toolbarPickupHelp");
    } else if (m_mode == kItemSelected && inventory != nullptr &&
               inventory->GetSelectedOption() != nullptr) {
      const char* type = PActionItem::ItemTypeToName(inventory->GetSelectedOption()->GetType());
      char key[128];
      std::snprintf(key, sizeof key, "/global/items/name/%s", type);
      // Copied into a string before the key buffer is reused for the info text.
      PString name = gameplayview::TextOf(key);
      std::snprintf(key, sizeof key, "/global/items/info/%s", type);
      PString help;
      FormatText(help, "%s: %s", {name, PString(gameplayview::TextOf(key))});
      SetTouchHUDText(help.c_str());
    }
  }
  // The time does not matter here: a quick flick off the toolbar acts as well as a slow drag.
  // Input is checked again because it may have stopped since the last FrameMove.
  if (!m_overToolbar && IsItemHUDTime()) {
    if (POstrelControllerMapping* mapping = GetGameMapping()) {
      mapping->SetPendingTouchAction(m_mode);
    }
  }
  // Has to come last, as the steps above still read m_mode and m_overToolbar.
  ClearMode();
}

int PHUDItemTouch::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == eOstrelItemEvent::kGroupId && (eventId == eOstrelItemEvent::eItemUsed ||
                                                eventId == eOstrelItemEvent::eInventoryPopulated)) {
    // A hidden toolbar needs no refill here, because FrameMove fills the entries once it is
    // enabled. These events are not passed to the base.
    if (IsEnabled() != 0) {
      FillEntries();
    }
    return 0;
  }
  if (groupId == eSettingsEvent::kGroupId && eventId == eSettingsEvent::eInputControlsChanged) {
    // The inventory is switched before the visibility, so a toolbar that now appears already has
    // the one it serves.
    SetInventory(GetSettings()->GetUseTouchInput() != 0 ? POstrelInventory::GetGlobal() : nullptr);
    UpdateVisibility();
    return PMenuCharacter::OnEvent(groupId, eventId, sender, parameter);
  }
  const EItemHUDEvent heard = ItemHUDVisibilityEvent(groupId, eventId, sender, m_location.Get());
  // Its own showing and hiding is left out, so that UpdateVisibility does not trigger itself.
  if (heard != EItemHUDEvent::kOther && sender != this) {
    UpdateVisibility();
  }
  if (heard == EItemHUDEvent::kMenuShownOrHidden) {
    return 0;
  }
  return PMenuCharacter::OnEvent(groupId, eventId, sender, parameter);
}

void PHUDItemTouch::OnStateChanged() {
  PMenuCharacter::OnStateChanged();
  PTouchMaster* touch = GetTouchMaster();
  const int state = GetStateIndex();
  // m_handling keeps the handler from being added twice or removed without having been added.
  // Leaving at TRANSITION_OUT stops a toolbar that is fading out from claiming new strokes;
  // DISABLED covers the case where it still handles touches by then.
  if (state == TRANSITION_IN && touch != nullptr && !m_handling) {
    touch->AddHandler(this, true);
    m_handling = true;
  } else if ((state == TRANSITION_OUT || state == DISABLED) && m_handling) {
    if (touch != nullptr) {
      touch->RemoveHandler(this);
    }
    m_handling = false;
  }
}

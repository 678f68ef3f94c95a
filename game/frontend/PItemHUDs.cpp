/*
 * Drives a mission's two item displays: a button with the item in hand, and a radial menu that
 * pauses play while another item is picked. The button is event driven: the inventory, settings,
 * menus and level location tell it when to redraw, show or hide. The radial menu polls the
 * controller each frame to open or close; its state changes fill the grid and pause the game, and
 * Close resumes play and hands the picked slot to the context HUD and the inventory. A slot's
 * position in the inventory's iteration order links grid entries to slots, so entry names carry
 * that number. Listeners are tied to a remembered sender, so that removal reaches the node they
 * were added to.
 */
#include "game/frontend/PItemHUDs.h"

#include <cstdio>
#include <cstring>

#include "audio/PAudioMaster.h"
#include "audio/PVoiceInfo.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/PTextFormat.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "game/campaign/PMissionMenus.h"
#include "game/frontend/MenuNames.h"
#include "game/frontend/PContextHUD.h"
#include "game/frontend/PDialogHUD.h"
#include "game/world/GameplayView.h"
#include "game/world/PActionItem.h"
#include "game/world/PInventoryItem.h"
#include "game/world/POstrelInventory.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/PMaterial.h"
#include "gfx/PRessourceMaster.h"
#include "physics/level/PLevelPhysics.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/level/PScreenGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "services/input/PTouchMaster.h"
#include "ui/menu/PMenuCursor.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemGridScroller.h"
#include "ui/menu/PMenuItemStyle.h"

PNODE_DESCRIPTION(PHUDItem) {
  static constexpr PClassDescription kDescription{.typeName = "HUDItem", .scratchGets = true};
};
PNODE_DEFINE(PHUDItem);

PNODE_DESCRIPTION(PRadialMenuHUD) {
  static constexpr PClassDescription kDescription{.typeName = "RadialMenuHUD", .scratchGets = true};
};
PNODE_DEFINE(PRadialMenuHUD);

namespace {

// The values GetInputControls is compared with; WantsOpen receives one of them as its kind.
constexpr int kPadControls = 0;
constexpr int kKeyboardControls = 1;
constexpr int kTouchControls = 2;

PController* ActiveController() {
  PControllerMaster* master = GetControllerMaster();
  return master != nullptr ? master->GetActiveController() : nullptr;
}

// Without a controller the three button tests answer false, so callers may pass null.
bool Down(PController* c, int button) { return c != nullptr && c->IsButtonDown(button) != 0; }
bool Pressed(PController* c, int button) {
  return c != nullptr && c->WasButtonPressed(button) != 0;
}
bool Released(PController* c, int button) {
  return c != nullptr && c->WasButtonReleased(button) != 0;
}

POstrelInventory* Inventory() { return POstrelInventory::GetGlobal(); }

// Null both without a level location and when the current one is of another type.
PActionLevelLocation* ActionLocation() {
  return dynamic_cast<PActionLevelLocation*>(GetLevelLocation());
}

// The object of that name in the menu's character, null when none.
PObject* CharacterObject(const PMenuCharacter* menu, const char* name) {
  PCharacter* character = menu->GetCharacter();
  return character != nullptr ? dynamic_cast<PObject*>(character->GetObjectByName(name)) : nullptr;
}

}  // namespace

// The calls must come in pairs with the same location handle; both Listen methods keep a flag, and
// PHUDItem relies on its own to call this once per change.
void ListenForItemHUDVisibility(PDNode* hud, PNodeHandle<PDNode>& location, bool on) {
  PSettings* settings = GetSettings();
  if (on) {
    settings->RegisterEventIdListener(eSettingsEvent::eInputControlsChanged, hud);
    RegisterGlobalEventListener(eMenuEvent::eMenuCharacterEnabled, hud);
    RegisterGlobalEventListener(eMenuEvent::eMenuCharacterDisabled, hud);
    PLevelLocation* current = GetLevelLocation();
    location = current;
    if (current != nullptr) {
      current->RegisterEventIdListener(eStateMachineEvent::eStateChanged, hud);
    }
    return;
  }
  settings->DeregisterEventIdListener(eSettingsEvent::eInputControlsChanged, hud);
  DeregisterGlobalEventListener(eMenuEvent::eMenuCharacterEnabled, hud);
  DeregisterGlobalEventListener(eMenuEvent::eMenuCharacterDisabled, hud);
  // The remembered location is used, not the current one, since the level may have moved on to
  // another location after the listener was added.
  if (PDNode* heard = location.Get()) {
    heard->DeregisterEventIdListener(eStateMachineEvent::eStateChanged, hud);
  }
}

EItemHUDEvent ItemHUDVisibilityEvent(int groupId, int eventId, const PDNode* sender,
                                     const PDNode* location) {
  if (groupId == eMenuEvent::kGroupId && (eventId == eMenuEvent::eMenuCharacterEnabled ||
                                          eventId == eMenuEvent::eMenuCharacterDisabled)) {
    return EItemHUDEvent::kMenuShownOrHidden;
  }
  // A state change from a sender other than the remembered location falls through to kOther, so
  // unrelated state machines do not trigger a visibility check.
  if (groupId == eStateMachineEvent::kGroupId && eventId == eStateMachineEvent::eStateChanged &&
      sender == location) {
    return EItemHUDEvent::kLocationStateChanged;
  }
  return EItemHUDEvent::kOther;
}

bool IsItemHUDTime() {
  PMissionLevelLocation* location = CurrentMissionLocation();
  // The null test must stay first, as the later terms read the location. Unlike
  // PHUDItem::UpdateVisibility, this ignores the input kind and an open radial menu.
  return location != nullptr && location->IsGameplayRunning() &&
         GetSettings()->GetGamePause() == 0 &&
         location->GetStateIndex() != PActionLevelLocation::CONTROL_ITEM;
}

// ---------------------------------------------------------------------------------------
// The desktop item HUD

PNode* PHUDItem::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

PMenuItem* PHUDItem::GetItemButton() const { return static_cast<PMenuItem*>(m_itemButton.Get()); }

void PHUDItem::Listen(bool on) {
  // A repeated call changes nothing, so listeners are not added twice, and FinalCleanup may run
  // even if PostInitOnce never did.
  if (on == m_listening) {
    return;
  }
  m_listening = on;
  ListenForItemHUDVisibility(this, m_location, on);
  if (on) {
    POstrelInventory* inventory = Inventory();
    // Kept so that the removal below goes to this inventory even if the global one is replaced
    // later.
    m_inventory = inventory;
    if (inventory != nullptr) {
      inventory->RegisterEventIdListener(eOstrelItemEvent::eContextItemChanged, this);
    }
    return;
  }
  if (PDNode* inventory = m_inventory.Get()) {
    inventory->DeregisterEventIdListener(eOstrelItemEvent::eContextItemChanged, this);
  }
}

void PHUDItem::FinalCleanup() {
  // The listeners go first, while the node is still intact for the deregistering calls.
  Listen(false);
  PMenuCharacter::FinalCleanup();
}

void PHUDItem::PostInitOnce(PDNode* group) {
  PMenuCharacter::PostInitOnce(group);
  // Shown beside the play, it never takes the menus over: the gameplay cursor stays the
  // player's.
  SetSwitchMenuOnShow(0);
  m_itemButton = FindMenuItem(this, group, kItemButton);
  m_helpText = CharacterObject(this, kHelpText);
  Listen(true);
  // The change event reports later changes, so the item already in hand is drawn once here. The
  // button and hint must have been found by then, because ShowItem draws through their handles.
  POstrelInventory* inventory = Inventory();
  ShowItem(inventory != nullptr ? inventory->GetCurrentItem() : nullptr);
}

void PHUDItem::OnActivate() {
  PMenuCharacter::OnActivate();
  ShowPauseButton();
}

void PHUDItem::ShowPauseButton() {
  // Looked up on each call instead of being kept in a handle; a layout without the button is
  // accepted.
  if (PMenuItem* pause = FindMenuItem(this, nullptr, kPauseButton)) {
    pause->SetVisible(GetSettings()->GetInputControls() == kTouchControls ? 1 : 0);
  }
}

void PHUDItem::ShowHelpText(bool shown) {
  if (PObject* help = m_helpText.Get()) {
    help->SetVisibleIncludeChilds(shown ? 1 : 0);
  }
}

void PHUDItem::ShowItem(PNode* node) {
  // A node that is not an action item gives null here and empties the button just as a null node
  // does.
  auto* item = dynamic_cast<PActionItem*>(node);
  POstrelInventory* inventory = Inventory();
  PInventoryItem* slot =
      item != nullptr && inventory != nullptr ? inventory->GetSlot(item->GetItemType()) : nullptr;
  PMenuItem* button = GetItemButton();
  if (item != nullptr) {
    PString text;
    // A free slot with three in stock reads "x3". An item without a slot counts as one and reads
    // "x1". From a cost of 1 upwards the price text replaces the count.
    if (slot == nullptr || slot->GetCost() < 1) {
      char count[24];
      std::snprintf(count, sizeof count, "x%d", slot != nullptr ? slot->GetStock().GetCount() : 1);
      text = count;
    } else {
      text = "$";
      text += slot->GetPriceText();
    }
    if (button != nullptr) {
      button->SetIconTexture(item->GetIconName());
      button->SetText(text.c_str());
    }
    ShowHelpText(false);
    return;
  }
  if (button != nullptr) {
    button->SetIconTexture("");
    button->SetText("");
  }
  // The hint is for a player who has something to pick but nothing in hand, so one stocked slot is
  // enough and an empty inventory hides it.
  bool holds = false;
  if (inventory != nullptr) {
    for (const auto& entry : inventory->GetSlots()) {
      holds = holds || entry.second->GetStock().GetCount() > 0;
    }
  }
  ShowHelpText(holds);
}

void PHUDItem::UpdateVisibility() {
  POstrelInventory* inventory = Inventory();
  PMenuCharacter* radial = inventory != nullptr ? inventory->GetRadialMenu() : nullptr;
  PMissionLevelLocation* location = CurrentMissionLocation();
  // The location is tested for null before its state is read; reordering these terms would
  // dereference a missing mission location.
  const bool hidden = GetSettings()->GetInputControls() == kTouchControls || location == nullptr ||
                      !location->IsGameplayRunning() || GetSettings()->GetGamePause() != 0 ||
                      (radial != nullptr && radial->IsEnabled() != 0) ||
                      location->GetStateIndex() == PActionLevelLocation::CONTROL_ITEM;
  if (hidden) {
    // Zero fade time takes the HUD off without a fade. It is set before Disable so that it applies
    // to this hiding.
    SetFadeTime(0.0f);
    if (IsEnabled() != 0) {
      Disable();
    }
    return;
  }
  // Restores the fade that the hiding branch set to zero. The enabled test keeps repeated events
  // from enabling a HUD that is already shown.
  SetFadeTime(kDefaultFadeTime);
  if (IsEnabled() == 0) {
    Enable();
  }
}

int PHUDItem::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == eOstrelItemEvent::kGroupId && eventId == eOstrelItemEvent::eContextItemChanged) {
    ShowItem(parameter != nullptr ? parameter->GetNode() : nullptr);
    return 1;
  }
  // Handled here but still passed to the base, unlike the item change above, which ends with 1.
  if (groupId == eSettingsEvent::kGroupId && eventId == eSettingsEvent::eInputControlsChanged) {
    ShowPauseButton();
    UpdateVisibility();
    return PMenuCharacter::OnEvent(groupId, eventId, sender, parameter);
  }
  const EItemHUDEvent heard = ItemHUDVisibilityEvent(groupId, eventId, sender, m_location.Get());
  // This HUD's own Enable and Disable raise the same menu events; without the sender test
  // UpdateVisibility would be entered again from inside itself.
  if (heard != EItemHUDEvent::kOther && sender != this) {
    UpdateVisibility();
  }
  if (heard == EItemHUDEvent::kMenuShownOrHidden) {
    return 0;
  }
  // Button commands are taken when no game pad is in use; with one they go on to the base.
  if (groupId == eMenuEvent::kGroupId && eventId == eMenuEvent::eButtonPressed &&
      GetSettings()->GetUseGamePad() == 0) {
    PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
    // A missing parameter or one without text becomes an empty command, which matches none of the
    // names below.
    const char* command = text != nullptr ? text->GetText() : "";
    PMissionLevelLocation* location = CurrentMissionLocation();
    if (std::strcmp(command, "item_selected") == 0) {
      POstrelInventory* inventory = Inventory();
      if (PMenuCharacter* radial = inventory != nullptr ? inventory->GetRadialMenu() : nullptr) {
        if (radial->IsEnabled() != 0) {
          radial->Disable();
        } else {
          radial->Enable();
        }
      }
      return 1;
    }
    // Without a mission location, "restart" and "pause" are not consumed and reach the base.
    if (std::strcmp(command, "restart") == 0 && location != nullptr) {
      location->RestartMission();
      return 1;
    }
    if (std::strcmp(command, "pause") == 0 && location != nullptr) {
      // The pause depends on CanOpenStore, but the press counts as handled either way and does not
      // reach the base.
      if (location->CanOpenStore()) {
        location->SetStateIndex(PMissionLevelLocation::GAMEPLAY_PAUSED);
      }
      return 1;
    }
  }
  return PMenuCharacter::OnEvent(groupId, eventId, sender, parameter);
}

// ---------------------------------------------------------------------------------------
// The radial item menu

PNode* PRadialMenuHUD::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

PMenuItemGridScroller* PRadialMenuHUD::GetScroller() const {
  return static_cast<PMenuItemGridScroller*>(m_scroller.Get());
}

// Zero until InitOnce has found the scroller. For example, a grid of 4 by 2 gives 8.
int PRadialMenuHUD::GetSlotCapacity() const {
  PMenuItemGridScroller* scroller = GetScroller();
  return scroller != nullptr ? scroller->GetSizeX() * scroller->GetSizeY() : 0;
}

void PRadialMenuHUD::ListenToInventory() {
  POstrelInventory* inventory = Inventory();
  // Runs in both PreInitOnce and PostInitOnce. The second call catches an inventory that appeared
  // or changed in between, and this test keeps the same inventory from being registered twice.
  if (inventory == nullptr || inventory == m_inventory.Get()) {
    return;
  }
  if (PDNode* old = m_inventory.Get()) {
    old->DeregisterEventGroupListener(eOstrelItemEvent::kGroupId, this);
  }
  inventory->RegisterEventGroupListener(eOstrelItemEvent::kGroupId, this);
  m_inventory = inventory;
}

// Needs the scroller from InitOnce. The inventory listener is removed here although
// ListenToInventory adds it, so the two have to stay in step.
void PRadialMenuHUD::Listen(bool on) {
  if (on == m_listening) {
    return;
  }
  m_listening = on;
  if (on) {
    if (PLevelLocation* location = GetLevelLocation()) {
      m_location = location;
      location->RegisterEventIdListener(eStateMachineEvent::eStateChanged, this);
    }
    if (PMenuItemGridScroller* scroller = GetScroller()) {
      scroller->RegisterEventListener(this);
    }
    return;
  }
  if (PDNode* location = m_location.Get()) {
    location->DeregisterEventIdListener(eStateMachineEvent::eStateChanged, this);
  }
  if (PDNode* inventory = m_inventory.Get()) {
    inventory->DeregisterEventGroupListener(eOstrelItemEvent::kGroupId, this);
  }
  if (PMenuItemGridScroller* scroller = GetScroller()) {
    scroller->DeregisterEventListener(this);
  }
}

void PRadialMenuHUD::FinalCleanup() {
  Listen(false);
  PMenuCharacter::FinalCleanup();
}

void PRadialMenuHUD::PreInitOnce(PDNode* group) {
  PMenuCharacter::PreInitOnce(group);
  ListenToInventory();
}

void PRadialMenuHUD::InitOnce(PDNode* group) {
  PMenuCharacter::InitOnce(group);
  PMenuItem* scroller = FindMenuItem(this, group, kScrollerName);
  // An item of that name that is not a grid scroller leaves the handle empty; the methods using
  // the scroller test for that.
  m_scroller = dynamic_cast<PMenuItemGridScroller*>(scroller);
  m_infos = FindMenuItem(this, group, "contextInfos");
  m_iconPlane = CharacterObject(this, "contextIconPlane");
  if (PAudioMaster* audio = GetAudioMaster()) {
    m_selectSound = audio->GetVoiceInfo(kSelectSound);
    if (m_selectSound != nullptr) {
      m_selectSound->CreateSoundFXs();
    }
  }
}

void PRadialMenuHUD::PostInitOnce(PDNode* group) {
  PMenuCharacter::PostInitOnce(group);
  ListenToInventory();
  Listen(true);
  // Joining comes last, after the handles and listeners are ready: WantsOpen lets the menu open
  // once the inventory names it as its radial menu.
  if (POstrelInventory* inventory = Inventory()) {
    inventory->AddRadialMenu(this);
  }
}

PInventoryItem* PRadialMenuHUD::SlotAt(int index) const {
  // The cast is unchecked, so m_inventory must hold nothing but an inventory node.
  auto* inventory = static_cast<IOstrelInventory*>(m_inventory.Get());
  if (inventory == nullptr || index < 0) {
    return nullptr;
  }
  // Counts every slot, stocked or not, in iteration order: index 2 is the third slot. An index
  // past the end returns null. A position is valid for as long as the inventory's slots and their
  // order stay the same.
  int at = 0;
  for (const auto& entry : inventory->GetSlots()) {
    if (at++ == index) {
      return entry.second.get();
    }
  }
  return nullptr;
}

PInventoryItem* PRadialMenuHUD::GetSelectedSlot() const { return SlotAt(m_selected); }

bool PRadialMenuHUD::WantsOpen(PController* c, int kind) {
  const bool enabled = IsEnabled() != 0;
  // The default is to stay as it is, so an input kind without a matching button event neither
  // opens nor closes the menu.
  bool wanted = enabled;
  if (kind == kPadControls) {
    wanted = Down(c, kOpenButton);
  } else if (kind == kKeyboardControls) {
    if (Pressed(c, kOpenButton)) {
      wanted = !wanted;
    }
    // Tests the state from before this frame's toggle. A click closes an open menu even if the
    // open button was pressed in the same frame, and a click on a closed menu has no effect.
    if (enabled && Pressed(c, kClickButton)) {
      wanted = false;
    }
  } else if (kind == kTouchControls) {
    if (Down(c, kOpenButton)) {
      // On touch, the release that ends the opening hold must not close the menu, hence
      // m_openedByHold. A release during a transition is ignored too, as the state is not yet
      // ENABLED.
      wanted = true;
    } else if (!m_openedByHold && Released(c, kClickButton) && GetStateIndex() == ENABLED) {
      wanted = false;
    }
  }
  POstrelInventory* inventory = Inventory();
  // Several menus can join the inventory, but only its current one may open. An open menu skips
  // this test, so it can still be closed after losing that place.
  if (!enabled && (inventory == nullptr || inventory->GetRadialMenu() != this)) {
    wanted = false;
  }
  return wanted;
}

void PRadialMenuHUD::FrameMove(float dt) {
  PLevelLocation* location = GetLevelLocation();
  PController* c = ActiveController();
  const int kind = GetSettings()->GetInputControls();
  // Outside the placement state the buttons neither open nor close the menu.
  if (location != nullptr && location->GetStateIndex() == kPlacementState) {
    const bool enabled = IsEnabled() != 0;
    const bool wanted = WantsOpen(c, kind);
    PActionLevelLocation* action = ActionLocation();
    // Opening also needs running, unpaused gameplay, and either a suppressed countdown or army
    // time left.
    if (!enabled && wanted && GetSettings()->GetGamePause() == 0 && action != nullptr &&
        action->IsGameplayRunning() &&
        (action->IsCountdownSuppressed() || action->HasArmyTimeLeft())) {
      Enable();
    } else if (enabled && !wanted) {
      // Worked out before Close, because UseSelection reads the flag there and Close clears it
      // afterwards.
      m_selectOnClose = Released(c, kPadSelect) || Released(c, kPointerPress) ||
                        Down(c, kPadSelect) || Down(c, kPointerLeft);
      if (c != nullptr && Pressed(c, kClickButton)) {
        // The click that closed the menu is spent.
        c->ConsumeButton(kClickButton);
        c->ConsumeButton(kUseButton);
      }
      Close();
    }
  }
  // With pad controls the menu cursor does not steer the selection.
  if (IsEnabled() != 0 && kind != kPadControls) {
    FollowMenuCursor();
  }
  // Cleared after WantsOpen has run, so in the frame of the release the flag is still set and that
  // release does not close the menu.
  if (Released(c, kClickButton)) {
    m_openedByHold = false;
  }
  PMenuCharacter::FrameMove(dt);
}

void PRadialMenuHUD::FollowMenuCursor() {
  PMenuItemGridScroller* scroller = GetScroller();
  PLevel* level = GetCurrentLevel();
  PLevelScreens* screens = level != nullptr ? level->GetLevelScreens() : nullptr;
  // The first menu cursor steers. Any missing link, from the level to the cursor, leaves the
  // selection unchanged.
  auto* cursor = screens != nullptr && screens->GetMenuCursorCount() > 0
                     ? dynamic_cast<PMenuCursor*>(screens->GetMenuCursor(0))
                     : nullptr;
  if (scroller == nullptr || cursor == nullptr) {
    return;
  }
  const PVec3& centre = scroller->GetRadialCentre();
  const PVec3 way{cursor->GetX() - centre.x, cursor->GetY() - centre.y, 0.0f};
  // Compares squares to spare a root: an offset of (0.03, 0.03) gives 0.0018, below 0.0025, and
  // keeps the selection; (0.06, 0) gives 0.0036 and selects. Near the centre the direction would
  // jump with tiny moves.
  if (way.x * way.x + way.y * way.y > kCursorDeadZone * kCursorDeadZone) {
    scroller->RadialSelect(way);
  }
}

void PRadialMenuHUD::Close() {
  Disable();
  if (PLevelPhysics* physics = GetCurrentLevelPhysics()) {
    physics->SetPause(0);
  }
  // Undoes the two pauses set in TRANSITION_IN. Play resumes before the selection is applied, and
  // the flag is cleared last so that a later close by "menu_exit" does not inherit it.
  GetSettings()->SetGamePause(0);
  UseSelection();
  m_selectOnClose = false;
}

void PRadialMenuHUD::UseSelection() {
  // A close with neither a pad nor a select button is a cancel: the current item stays as it was.
  if (GetSettings()->GetUseGamePad() == 0 && !m_selectOnClose) {
    return;
  }
  PInventoryItem* slot = GetSelectedSlot();
  if (slot == nullptr) {
    PMenuItemGridScroller* scroller = GetScroller();
    // With no entry shown as selected, the scroller's own choice is used. FillEntries names
    // entries by slot position, so an entry named "3" leads to SlotAt(3).
    slot = scroller != nullptr ? SlotAt(TrailingNumber(scroller->GetSelectedEntryName())) : nullptr;
  }
  if (slot != nullptr) {
    // The context button and the inventory must get the same slot: OfferContextItem later puts the
    // inventory's selected option back on that button.
    if (PContextHUD* context = PContextHUD::GetCurrent()) {
      context->SetButtonOption(POstrelInventory::kItemButton, slot);
    }
    if (POstrelInventory* inventory = Inventory()) {
      inventory->SetSelectedOption(slot);
    }
    if (m_selectSound != nullptr) {
      m_selectSound->PlayRandomSound();
    }
  }
  m_selected = -1;
}

void PRadialMenuHUD::FillEntries() {
  PMenuItemGridScroller* scroller = GetScroller();
  if (scroller == nullptr) {
    return;
  }
  // The grid is rebuilt from nothing at each opening, so stock changes since the last one show up.
  scroller->ResetEntries();
  auto* inventory = static_cast<IOstrelInventory*>(m_inventory.Get());
  int next = 0;
  int index = 0;
  if (inventory != nullptr) {
    for (const auto& entry : inventory->GetSlots()) {
      PInventoryItem* slot = entry.second.get();
      // Two counters run here: position counts all slots and becomes the entry's name, next counts
      // the entries shown. Stocks of 2, 0 and 5 give entries "0" and "2" on the first two buttons.
      const int position = index++;
      const int count = slot != nullptr ? slot->GetStock().GetCount() : 0;
      if (count <= 0) {
        continue;
      }
      for (PActionItem* item : slot->GetStock()) {
        if (item != nullptr) {
          item->RegisterEventIdListener(eOstrelItemEvent::eItemUsed, this);
        }
      }
      char name[16];
      std::snprintf(name, sizeof name, "%d", position);
      char text[24];
      std::snprintf(text, sizeof text, "%dx", count);
      scroller->AddEntry(name, text, PActionItem::ItemTypeToIconName(slot->GetType()), 0.0f, 0.0f,
                         1.0f, 1.0f, 1);
      // Offset by the first scrollable item, since the scroller's item numbers need not begin with
      // the entries.
      if (PMenuItem* button = scroller->Get(scroller->GetFirstScrollableItem() + next)) {
        button->SetHighlightable(1);
      }
      ++next;
    }
  }
  const int buttons = scroller->GetSizeX() * scroller->GetSizeY();
  // Buttons left over cannot be highlighted: with 8 buttons and 2 entries, these are 2 to 7. With
  // more entries than buttons the loop does not run.
  for (int i = next; i < buttons; ++i) {
    if (PMenuItem* button = scroller->Get(scroller->GetFirstScrollableItem() + i)) {
      button->SetHighlightable(0);
    }
  }
  // With nothing in stock, the info left from an earlier opening is hidden and the selection
  // cleared.
  if (next == 0) {
    ShowInfo(-1);
  }
}

void PRadialMenuHUD::ShowInfo(int index) {
  PInventoryItem* slot = SlotAt(index);
  auto* infos = static_cast<PMenuItem*>(m_infos.Get());
  // Covers -1, a position past the end and a missing inventory alike.
  if (slot == nullptr) {
    if (infos != nullptr) {
      infos->SetVisible(0);
    }
    m_selected = -1;
    return;
  }
  m_selected = index;
  if (infos != nullptr) {
    infos->SetVisible(1);
  }
  const int type = slot->GetType();
  const char* typeName = PActionItem::ItemTypeToName(type);
  if (PObject* plane = m_iconPlane.Get()) {
    PShape* shape = plane->GetShape();
    if (PMaterial* material = shape != nullptr ? shape->GetMainMaterial() : nullptr) {
      material->SetTextureName(PActionItem::ItemTypeToIconName(type));
    }
  }
  char key[128];
  std::snprintf(key, sizeof key, "/global/items/name/%s", typeName);
  SetText("contextName", key);
  PString count;
  FormatText(count, gameplayview::TextOf("/global/radialMenu/numItems"),
             {slot->GetStock().GetCount()});
  // The price follows the count after two spaces; a free slot shows the count alone.
  if (slot->GetCost() > 0) {
    PString cost;
    FormatText(cost, gameplayview::TextOf("/global/radialMenu/itemCost"),
               {PTextArg::Digits(slot->GetPriceText())});
    count += "  ";
    count += cost;
  }
  SetText("contextCountInfo", count.c_str());
  std::snprintf(key, sizeof key, "/global/items/info/%s", typeName);
  PRessourceMaster* master = GetRessourceMaster();
  // Without a resource master the key counts as unknown and the fallback text is shown.
  const bool known = master != nullptr && master->IsTextKeyExisting(key);
  // This type shows an empty info line whether or not its text key exists.
  if (std::strcmp(typeName, "BlackCow") == 0) {
    SetText("contextInfo", "");
  } else {
    SetText("contextInfo", known ? key : "No item info!");
  }
}

void PRadialMenuHUD::EventIn(const char* name, PDNode* sender) {
  if (name != nullptr && std::strcmp(name, "currentItem_changed") == 0) {
    PMenuItemGridScroller* scroller = GetScroller();
    PMenuItem* highlighted = scroller != nullptr ? scroller->GetHighlightedChild() : nullptr;
    // Turns the highlighted entry's name back into a slot position; without a highlight, -1 hides
    // the info. The event ends here and does not reach the base.
    ShowInfo(highlighted != nullptr ? TrailingNumber(highlighted->GetName()) : -1);
    return;
  }
  PMenuCharacter::EventIn(name, sender);
}

void PRadialMenuHUD::OfferContextItem(bool offer) {
  PContextHUD* context = PContextHUD::GetCurrent();
  POstrelInventory* inventory = Inventory();
  if (context != nullptr) {
    // Entering the placement puts the selected option back on the button; any other state gives it
    // null, so no item is offered outside the placement.
    context->SetButtonOption(POstrelInventory::kItemButton, offer && inventory != nullptr
                                                                ? inventory->GetSelectedOption()
                                                                : nullptr);
  }
}

int PRadialMenuHUD::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == eOstrelItemEvent::kGroupId) {
    if (eventId == eOstrelItemEvent::eInventoryPopulated && sender != nullptr) {
      m_inventory = sender;
    }
    // Item events end here whatever their id and are not passed to the base.
    return 0;
  }
  if (groupId == eStateMachineEvent::kGroupId && eventId == eStateMachineEvent::eStateChanged &&
      sender == m_location.Get()) {
    auto* location = static_cast<PLevelLocation*>(sender);
    // The location has already changed state when this arrives, so its state index tells whether
    // the placement was entered or left.
    OfferContextItem(location->GetStateIndex() == kPlacementState);
    return 0;
  }
  if (groupId == eMenuEvent::kGroupId && eventId == eMenuEvent::eButtonPressed) {
    PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
    // Ignored while the menu is closed, as Close would lift a game pause that this menu did not
    // set.
    if (text != nullptr && std::strcmp(text->GetText(), "menu_exit") == 0 && IsEnabled() != 0) {
      Close();
      return 1;
    }
  }
  return PMenuCharacter::OnEvent(groupId, eventId, sender, parameter);
}

void PRadialMenuHUD::ShowDialogHUD() {
  PDialogHUD* dialog = PDialogHUD::GetCurrent();
  POCharRef* root = dialog != nullptr ? dialog->GetRootObject() : nullptr;
  // The root is shown again only if the dialog is still enabled, so one that was closed while the
  // menu was open does not reappear.
  if (root != nullptr && dialog->IsEnabled() != 0) {
    root->SetVisible(1);
  }
}

void PRadialMenuHUD::OnStateChanged() {
  const int state = GetStateIndex();
  if (state == TRANSITION_IN) {
    // Records whether the click button is already down as the menu opens; WantsOpen uses this to
    // tell the opening hold from a new touch.
    m_openedByHold = Down(ActiveController(), kClickButton);
    FillEntries();
    if (PLevelPhysics* physics = GetCurrentLevelPhysics()) {
      physics->SetPause(1);
    }
    GetSettings()->SetGamePause(1);
    PDialogHUD* dialog = PDialogHUD::GetCurrent();
    // Only the root's visibility is switched off. The dialog stays enabled, which is what
    // ShowDialogHUD tests before showing it again.
    if (POCharRef* root = dialog != nullptr ? dialog->GetRootObject() : nullptr) {
      root->SetVisible(0);
    }
  } else if (state == ENABLED || state == TRANSITION_OUT) {
    ShowDialogHUD();
    if (PTouchMaster* touch = GetTouchMaster()) {
      touch->CancelOwnStrokes();
    }
  }
  PMenuCharacter::OnStateChanged();
}

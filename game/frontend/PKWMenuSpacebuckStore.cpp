/*
 * Sells store items through a basket that is paid for as it is filled. AddToBasket takes the price
 * from the profile at once, RemoveFromBasket gives it back, and Purchase only hands out the goods.
 * m_basketTotal holds what would have to be refunded: Purchase sets it to 0, and leaving the menu
 * without a purchase returns it to the profile. Each basket change refills the list, because
 * costs, crosses and buttons depend on the balance and the basket. Which goods are delivered, and
 * how, depends on whether the game state has the market enabled.
 */
#include "game/campaign/PMissionMenus.h"
#include "game/frontend/PKWMenuSpacebuckStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "audio/PAudioMaster.h"
#include "audio/PVoiceInfo.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PObjEnumerator.h"
#include "engine/PSettings.h"
#include "engine/PTextFormat.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelRecords.h"
#include "game/world/PActionItem.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemGridScroller.h"
#include "ui/menu/PMenuItemStyle.h"

PNODE_DESCRIPTION(PKWMenuSpacebuckStore) {
  static constexpr PClassDescription kDescription{.typeName = "KWMenuSpacebuckStore",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PKWMenuSpacebuckStore);

namespace {

// The loaded text of the key, "" when missing.
const char* TextOf(const char* key) {
  PRessourceMaster* texts = GetRessourceMaster();
  const char* text = texts != nullptr ? texts->GetText(key, 0) : nullptr;
  return text != nullptr ? text : "";
}

// A null name leaves just the path, so the lookup gets a valid string in either case.
std::string KeyOf(const char* path, const char* name) {
  return std::string(path) + (name != nullptr ? name : "");
}

P3DText* TextShape(PCharacter* character, const char* name) {
  auto* object =
      character != nullptr ? dynamic_cast<PObject*>(character->GetObjectByName(name)) : nullptr;
  return object != nullptr ? dynamic_cast<P3DText*>(object->GetShape()) : nullptr;
}

// The button enabled or disabled (a disabled one loses its highlight).
void EnableButton(PMenuItem* button, bool enabled) {
  if (button == nullptr) {
    return;
  }
  if (!enabled) {
    button->SetHighlighted(0);
  }
  button->SetEnabled(enabled ? 1 : 0);
}

bool UsesTouch() { return GetSettings()->GetUseTouchInput() != 0; }

POstrelStoreItem* AsStoreItem(PNode* node) {
  // The type is checked before the static cast, so null and nodes of other types both come out as
  // null and callers need only one test.
  return node != nullptr && node->IsOfType(POstrelStoreItem::s_typeId)
             ? static_cast<POstrelStoreItem*>(node)
             : nullptr;
}

bool MarketEnabled() {
  POstrelGameState* state = GetOstrelGameState();
  return state != nullptr && state->GetEnableBlackCowMarket() != 0;
}

// Looks up the inventory's template for a credited item, which carries details such as the type
// name and whether the item can be used now. The result is null without an inventory.
PActionItem* TemplateOf(const PMissionItem* credited) {
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  return inventory != nullptr && credited != nullptr
             ? inventory->GetItemTemplateByName(credited->GetName())
             : nullptr;
}

}  // namespace

PNode* PKWMenuSpacebuckStore::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

void PKWMenuSpacebuckStore::PostInitOnce(PDNode* group) {
  PCementMenuNodeBrowser::PostInitOnce(group);
  PCharacter* character = GetCharacter();
  m_selectedCost = TextShape(character, "txtSelectedCost");
  m_credits = TextShape(character, "txtCredits");
  m_basketText = TextShape(character, "txtBasket");
  // The add and remove buttons are looked up for touch input only; EnableButton skips a null
  // button, so the other input modes need no special case.
  if (UsesTouch()) {
    m_add = FindMenuItem(this, nullptr, "btnAddItem");
    m_remove = FindMenuItem(this, nullptr, "btnRemoveItem");
  }
  if (PMenuItem* back = GetBackButtonItem()) {
    back->SetEnabled(1);
  }
  if (PMenuItemGridScroller* grid = GetBrowser()) {
    for (PMenuItem* row : grid->GetMenuItems()) {
      if (row != nullptr) {
        // The menu listens for state changes of the rows, and OnEvent answers them by updating the
        // row's cross.
        row->RegisterEventIdListener(eStateMachineEvent::eStateChanged, this);
      }
    }
  }
  // Starting value for the running minimum in SetSelectedNode: the first selected item always
  // replaces it or equals it.
  m_cheapest = INT_MAX;
}

void PKWMenuSpacebuckStore::BeginRefill() {
  // The list is rebuilt from the game state on each refill, and without a game state it stays
  // empty.
  m_listed.Clear();
  if (POstrelGameState* state = GetOstrelGameState()) {
    for (POstrelStoreItem* item : state->GetStoreItems()) {
      m_listed.Add(item);
    }
  }
  SetNodeList(&m_listed);
}

const char* PKWMenuSpacebuckStore::GetNodeText(PNode* node) {
  // m_text is shared with GetSelectedText, so the returned pointer is good only until either
  // method runs again.
  m_text = node != nullptr ? TextOf(KeyOf("/global/shopMenu/", node->GetName()).c_str()) : "";
  return m_text.c_str();
}

const char* PKWMenuSpacebuckStore::GetSelectedText(PNode* node) {
  POstrelStoreItem* item = AsStoreItem(node);
  m_text = "";
  if (item == nullptr) {
    return m_text.c_str();
  }
  PBaseArray<PMissionItem>& credited = item->GetCreditedItems();
  // An item that credits nothing is an extra: it is described by its own name and marked when the
  // profile already has it unlocked.
  if (credited.IsEmpty()) {
    m_text = TextOf(KeyOf("/global/items/info/", item->GetName()).c_str());
    PKWProfile* profile = GetCurrentProfile();
    if (profile != nullptr && profile->HasUnlockedExtra(item->GetName())) {
      m_text += " ";
      m_text += TextOf("/global/shopMenu/AlreadyPurchased");
    }
    return m_text.c_str();
  }
  // A bundle is described by its last credited item: with three entries, the one at index 2.
  PActionItem* shown = TemplateOf(credited.GetAt(credited.GetCount() - 1));
  m_text = TextOf(
      KeyOf("/global/items/info/", shown != nullptr ? shown->GetItemTypeNameString() : "").c_str());
  return m_text.c_str();
}

PString PKWMenuSpacebuckStore::GetCostText(POstrelStoreItem* item) {
  PString cost;
  if (item == nullptr) {
    return cost;
  }
  PString amount;
  FormatFixedPoint(amount, item->GetSpacebuckCost(), kMillion, 3, false);
  PString text;
  FormatText(text, TextOf("/global/shopMenu/itemCost"), {amount});
  PKWProfile* profile = GetCurrentProfile();
  // The balance already lacks the price of what is in the basket, so an item can turn unpayable
  // while the player shops. A price equal to the balance still counts as payable.
  if (profile != nullptr && item->GetSpacebuckCost() > profile->GetSpacebucks()) {
    cost = kUnpayable;
  }
  cost += text;
  return cost;
}

PMenuItem* PKWMenuSpacebuckStore::RowOf(const POstrelStoreItem* item) {
  PMenuItemGridScroller* grid = GetBrowser();
  return grid != nullptr && item != nullptr ? grid->GetItemOfEntryName(item->GetName()) : nullptr;
}

void PKWMenuSpacebuckStore::AddNodeEntry(PNode* node) {
  // The base call comes first because it creates the entry, and RowOf can find the row only after
  // that.
  PCementMenuNodeBrowser::AddNodeEntry(node);
  POstrelStoreItem* item = AsStoreItem(node);
  PMenuItem* row = RowOf(item);
  PMenuItemStyle* style = row != nullptr ? row->GetStyle() : nullptr;
  POCharRef* charRef = style != nullptr ? style->GetStyleCharRef() : nullptr;
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  if (character != nullptr && character->GetRootObject() != nullptr) {
    const PString cost = GetCostText(item);
    PObjEnumeratorOf<PObject> walk;
    walk.Start(character->GetRootObject());
    while (PObject* object = walk.NextNode()) {
      auto* text = dynamic_cast<P3DText*>(object->GetShape());
      // A match anywhere in the name is enough, so several cost texts within one row style get the
      // same string.
      if (text != nullptr && std::strstr(object->GetName(), "otherCost") != nullptr) {
        text->SetText(cost.c_str());
      }
    }
  }
  UpdateCross(item);
}

void PKWMenuSpacebuckStore::UpdateCross(POstrelStoreItem* item) {
  PMenuItem* row = RowOf(item);
  PMenuItemStyle* style = row != nullptr ? row->GetStyle() : nullptr;
  POCharRef* charRef = style != nullptr ? style->GetStyleCharRef() : nullptr;
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  auto* cross = character != nullptr
                    ? dynamic_cast<PObject*>(character->GetObjectByName("otherCross"))
                    : nullptr;
  if (cross != nullptr) {
    // The cross means that the item can't be added, whatever its price: CanAddToBasket doesn't
    // look at the balance, which is marked in the cost text instead.
    cross->SetVisibleIncludeChilds(CanAddToBasket(item) ? 0 : 1);
  }
}

bool PKWMenuSpacebuckStore::InBasket(const POstrelStoreItem* item) const {
  return std::find(m_basket.begin(), m_basket.end(), item) != m_basket.end();
}

bool PKWMenuSpacebuckStore::CanAddToBasket(POstrelStoreItem* item) {
  if (item == nullptr) {
    return false;
  }
  PBaseArray<PMissionItem>& credited = item->GetCreditedItems();
  // An extra can be owned only once, so it is refused when it is already unlocked or waiting in
  // the basket.
  if (credited.IsEmpty()) {
    PKWProfile* profile = GetCurrentProfile();
    return !(profile != nullptr && profile->HasUnlockedExtra(item->GetName())) && !InBasket(item);
  }
  // Items used on the spot are limited to one per basket, and each credited item must have a
  // template that can be used now. One unusable entry rules out the whole item.
  if (item->GetInstantUse() != 0) {
    if (InBasket(item)) {
      return false;
    }
    for (PMissionItem* entry : credited) {
      PActionItem* usable = TemplateOf(entry);
      if (usable == nullptr || !usable->GetCanUse()) {
        return false;
      }
    }
  }
  // Ordinary items have no limit and may be in the basket several times.
  return true;
}

void PKWMenuSpacebuckStore::AddToBasket() {
  POstrelStoreItem* item = AsStoreItem(GetSelectedNode());
  PKWProfile* profile = GetCurrentProfile();
  // SpendSpacebucks stands last in the condition, so money is taken only after the other checks
  // have passed; if it fails, the basket stays as it was.
  if (item == nullptr || profile == nullptr || !CanAddToBasket(item) ||
      !profile->SpendSpacebucks(item->GetSpacebuckCost())) {
    return;
  }
  m_basket.push_back(item);
  // The total grows together with the basket, since it is the amount refunded when the player
  // leaves without buying.
  m_basketTotal += item->GetSpacebuckCost();
  Refill();
  UpdateBasketText();
  // The speed is the whole difference per second, so the displayed credits reach the new balance
  // in about one second. Going from 500 to 300 gives 200, and a frame of 0.25 seconds takes off
  // 50.
  m_creditSpeed = m_shownCredits - float(profile->GetSpacebucks());
}

void PKWMenuSpacebuckStore::RemoveFromBasket() {
  POstrelStoreItem* item = AsStoreItem(GetSelectedNode());
  PKWProfile* profile = GetCurrentProfile();
  // Finds the first copy only, so an item that was added three times is still in the basket twice
  // after one removal.
  auto at = std::find(m_basket.begin(), m_basket.end(), item);
  if (item == nullptr || profile == nullptr || at == m_basket.end()) {
    return;
  }
  m_basket.erase(at);
  // The display is set to the balance before the refund, which ends a countdown that is still
  // running.
  m_shownCredits = float(profile->GetSpacebucks());
  profile->AddSpacebucks(item->GetSpacebuckCost());
  m_basketTotal -= item->GetSpacebuckCost();
  const float balance = float(profile->GetSpacebucks());
  m_creditSpeed = std::fabs(balance - m_shownCredits);
  if (m_shownCredits > balance) {
    m_creditSpeed = -m_creditSpeed;
  }
  Refill();
  UpdateBasketText();
  // Selecting the item again after the refill updates its cost text and the buttons for the new
  // balance and basket.
  SetSelectedNode(item);
}

void PKWMenuSpacebuckStore::UpdateBasketText() {
  if (m_basketText == nullptr) {
    return;
  }
  if (m_basket.empty()) {
    m_basketText->SetText("");
    return;
  }
  // A vector keeps the order in which items were first added, which a map keyed by pointer would
  // not. A basket of A, B, A becomes "2 x A, 1 x B".
  std::vector<std::pair<POstrelStoreItem*, int>> counts;
  for (POstrelStoreItem* item : m_basket) {
    auto it = std::find_if(counts.begin(), counts.end(),
                           [item](const auto& entry) { return entry.first == item; });
    if (it == counts.end()) {
      counts.emplace_back(item, 1);
    } else {
      ++it->second;
    }
  }
  PString list;
  for (const auto& [item, count] : counts) {
    if (!list.IsEmpty()) {
      list += ", ";
    }
    PString entry;
    FormatText(entry, "%d x %s",
               {count, TextOf(KeyOf("/global/shopMenu/", item->GetName()).c_str())});
    list += entry;
  }
  PString text;
  FormatText(text, TextOf("/global/shopMenu/basket"), {list});
  m_basketText->SetText(text.c_str());
}

void PKWMenuSpacebuckStore::UpdateCredits(float dt) {
  PKWProfile* profile = GetCurrentProfile();
  const float balance = profile != nullptr ? float(profile->GetSpacebucks()) : 0.0f;
  // The maximum stops the countdown exactly at the balance, however long the frame was. If the
  // balance is above the displayed amount, it is shown at once.
  m_shownCredits = std::max(balance, m_shownCredits - m_creditSpeed * dt);
  if (m_credits == nullptr) {
    return;
  }
  std::string format = TextOf("/global/shopMenu/credits");
  // The amount is passed as text that is already formatted, so each "%d" in the loaded format has
  // to become "%s": "Credits: %d" turns into "Credits: %s".
  for (std::size_t at = format.find("%d"); at != std::string::npos; at = format.find("%d", at)) {
    format[at + 1] = 's';
  }
  PString amount;
  FormatFixedPoint(amount, int(m_shownCredits), kMillion, 1, true);
  PString text;
  FormatText(text, format.c_str(), {amount});
  PString shown;
  // The warning prefix follows the displayed amount and not the balance, so it can appear while
  // the number is still counting down.
  if (m_shownCredits < float(m_cheapest)) {
    shown = kUnpayable;
  }
  shown += text;
  m_credits->SetText(shown.c_str());
}

void PKWMenuSpacebuckStore::UpdateButtons(POstrelStoreItem* item) {
  PKWProfile* profile = GetCurrentProfile();
  EnableButton(m_remove.Get(), item != nullptr && InBasket(item));
  // Unlike the cross, the add button also requires that the balance covers the price.
  EnableButton(m_add.Get(), item != nullptr && profile != nullptr && CanAddToBasket(item) &&
                                profile->GetSpacebucks() >= item->GetSpacebuckCost());
}

void PKWMenuSpacebuckStore::SetSelectedNode(PNode* node) {
  POstrelStoreItem* item = AsStoreItem(node);
  // On touch the menu marks the selected row itself. The old row is released first, so selecting
  // the same item again leaves it highlighted.
  if (UsesTouch()) {
    if (PMenuItem* previous = m_selectedRow.Get()) {
      previous->SetHighlighted(0);
    }
    m_selectedRow = RowOf(item);
    if (PMenuItem* row = m_selectedRow.Get()) {
      row->SetHighlighted(1);
    }
  }
  if (item != nullptr) {
    // The minimum covers the items selected so far, not the whole list; UpdateCredits compares the
    // displayed credits with it.
    m_cheapest = std::min(m_cheapest, item->GetSpacebuckCost());
    if (m_selectedCost != nullptr) {
      m_selectedCost->SetText(GetCostText(item).c_str());
    }
  } else if (m_selectedCost != nullptr) {
    m_selectedCost->SetText("");
  }
  // The item is passed along explicitly, because the base class hears of the new selection only in
  // the next call.
  UpdateButtons(item);
  PCementMenuNodeBrowser::SetSelectedNode(node);
}

// Delivers the basket's contents without charging, as the price was taken when each item was
// added. With the market enabled, extras are unlocked, instant items are used and others are
// counted in the profile; otherwise the credited items are spawned into the running level. The
// basket itself is kept until OnStateChanged clears it, so callers must disable the menu right
// afterwards to avoid delivering twice.
void PKWMenuSpacebuckStore::Purchase() {
  const bool market = MarketEnabled();
  PKWProfile* profile = GetCurrentProfile();
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  for (POstrelStoreItem* item : m_basket) {
    PBaseArray<PMissionItem>& credited = item->GetCreditedItems();
    if (market) {
      if (credited.IsEmpty()) {
        if (profile != nullptr) {
          profile->AddUnlockedExtra(item->GetName());
        }
      } else if (item->GetInstantUse() != 0) {
        for (PMissionItem* entry : credited) {
          if (PActionItem* usable = TemplateOf(entry)) {
            usable->Use();
          }
        }
        if (POstrelGameState* state = GetOstrelGameState()) {
          state->ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eBlackCowItemUsed,
                              this, nullptr);
        }
      } else if (profile != nullptr) {
        for (PMissionItem* entry : credited) {
          PKWProfileItem* kept = profile->FindOrAddItem(entry->GetName());
          // Quantities add up: 2 in the profile and 3 credited make 5.
          kept->SetQuantity(kept->GetQuantity() + entry->GetQuantity());
        }
      }
    } else if (inventory != nullptr) {
      for (PMissionItem* entry : credited) {
        // A quantity of 3 spawns three separate objects. One that can't be spawned is skipped and
        // the rest still go ahead.
        for (int i = 0; i < entry->GetQuantity(); ++i) {
          PActionItem* spawned = inventory->SpawnItemByName(entry->GetName());
          if (spawned == nullptr) {
            continue;
          }
          inventory->AddItem(spawned, true, false, false);
          if (PPlaceItemsGameplay* gameplay = PPlaceItemsGameplay::GetGlobal()) {
            gameplay->AddItem(spawned);
          }
        }
      }
    }
    // Set once per delivered item, so buying with an empty basket doesn't count as a purchase and
    // causes no save on the way out.
    m_bought = true;
  }
  if (!market && !m_basket.empty()) {
    PLevel* level = GetCurrentLevel();
    auto* characters =
        level != nullptr ? dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters()) : nullptr;
    if (characters != nullptr) {
      // Runs once after the loop, when the items of the whole basket have been spawned.
      characters->InitPendingCharacters();
    }
  }
  // Nothing is left to refund from here on; a total left standing would claim money for goods
  // already delivered.
  m_basketTotal = 0;
  if (!m_basket.empty()) {
    PAudioMaster* audio = GetAudioMaster();
    if (PVoiceInfo* sound = audio != nullptr ? audio->GetVoiceInfo(kBuySound) : nullptr) {
      sound->PlayRandomSound();
    }
  }
}

void PKWMenuSpacebuckStore::ClearBasket() {
  m_basket.clear();
  m_basketTotal = 0;
}

void PKWMenuSpacebuckStore::SelectHighlightedEntry() {
  PMenuItemGridScroller* grid = GetBrowser();
  const int highlighted = grid != nullptr ? grid->GetHighlightedEntryIndex() : -1;
  if (highlighted >= 0) {
    // The grid knows entries by name only, so the name leads back to the node. Without a
    // highlighted entry the selection stays unchanged.
    SetSelectedNode(FindNode(grid->GetEntryName(highlighted)));
  }
}

void PKWMenuSpacebuckStore::RestoreHighlight(int child) {
  PMenuItemGridScroller* grid = GetBrowser();
  if (grid != nullptr && child >= 0) {
    grid->SetHighlightedChildIndex(child);
  }
}

void PKWMenuSpacebuckStore::OnStateChanged() {
  PCementMenuNodeBrowser::OnStateChanged();
  PKWProfile* profile = GetCurrentProfile();
  switch (GetStateIndex()) {
    case TRANSITION_IN: {
      // The refill comes before the highlight, which needs a filled list to point into.
      Refill();
      PMenuItemGridScroller* grid = GetBrowser();
      if (grid != nullptr) {
        grid->SetHighlightedChildIndex(grid->GetFirstScrollableItem());
      }
      m_shownCredits = profile != nullptr ? float(profile->GetSpacebucks()) : 0.0f;
      // A time step of 0 writes the text without moving the number, so the opening amount is the
      // full balance set just before.
      UpdateCredits(0.0f);
      if (GetSelectedNode() == nullptr) {
        SelectHighlightedEntry();
      }
      ClearBasket();
      UpdateBasketText();
      break;
    }
    case TRANSITION_OUT:
      // A purchase and a refund exclude each other. With the market enabled, the bought items are
      // passed to the inventory and the profile is saved; otherwise they were already added during
      // Purchase, and only the flag is reset.
      if (m_bought) {
        if (MarketEnabled()) {
          if (POstrelInventory* inventory = POstrelInventory::GetGlobal()) {
            inventory->AddProfileItems();
          }
          if (PKWProfileManager* profiles = GetProfileManager(); profiles != nullptr) {
            profiles->SaveProfile(profile);
          }
        }
        m_bought = false;
      } else if (m_basketTotal > 0 && profile != nullptr) {
        // The player left without buying, so the money taken by AddToBasket goes back in one sum.
        profile->AddSpacebucks(m_basketTotal);
        m_basketTotal = 0;
      }
      // Must follow the refund above, because it also sets m_basketTotal to 0.
      ClearBasket();
      break;
    default:
      break;
  }
}

void PKWMenuSpacebuckStore::FrameMove(float dt) {
  PCementMenuNodeBrowser::FrameMove(dt);
  // Outside ENABLED neither the credit counter nor the gamepad buttons run, so a button pressed
  // during a transition can't buy anything.
  if (GetStateIndex() != ENABLED) {
    return;
  }
  UpdateCredits(dt);
  if (GetSettings()->GetUseGamePad() == 0) {
    return;
  }
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  if (controller == nullptr) {
    return;
  }
  // At most one action is taken per frame, and closing wins over buying when both buttons are
  // pressed together.
  if (controller->WasButtonPressed(kCloseButton) != 0) {
    Disable();
  } else if (controller->WasButtonPressed(kBuyButton) != 0) {
    Purchase();
    Disable();
  } else if (controller->WasButtonPressed(kRemoveButton) != 0) {
    RemoveFromBasket();
  }
}

int PKWMenuSpacebuckStore::OnEvent(int groupId, int eventId, PDNode* sender,
                                   PEventParameter* parameter) {
  if (groupId == eStateMachineEvent::kGroupId && eventId == eStateMachineEvent::eStateChanged) {
    PMenuItemGridScroller* grid = GetBrowser();
    if (grid != nullptr && sender != nullptr && sender->IsOfType(PMenuItem::s_typeId)) {
      for (int i = 0; i < grid->GetNumEntries(); ++i) {
        // The event names only the row, so the entries are searched for the one that this row
        // displays now.
        if (grid->GetItemOfEntryIndex(i) == sender) {
          UpdateCross(AsStoreItem(FindNode(grid->GetEntryName(i))));
        }
      }
    }
    return 0;
  }
  if (groupId == eMenuEvent::kGroupId && IsEnabled() != 0) {
    PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
    const char* name = text != nullptr ? text->GetText() : "";
    PNode* selected = GetSelectedNode();
    PMenuItemGridScroller* grid = GetBrowser();
    // Remembered before the action, because adding and removing refill the list; RestoreHighlight
    // puts it back afterwards and ignores the -1 of a missing grid.
    const int highlighted = grid != nullptr ? grid->GetHighlightedChildIndex() : -1;
    if (eventId == eMenuEvent::eScrollItemSelected) {
      // A row pressed: its item goes into the basket (on touch the add button does that).
      SetSelectedNode(FindNode(name));
      if (!UsesTouch() && GetSelectedNode() != nullptr) {
        AddToBasket();
        RestoreHighlight(highlighted);
      }
      return 1;
    }
    if (eventId == eMenuEvent::eButtonPressed) {
      // A button event that carries the selected item's own name counts as a press on that item.
      // On touch it is consumed without adding, since the add button is used there.
      if (selected != nullptr && std::strcmp(name, selected->GetName()) == 0) {
        if (!UsesTouch()) {
          AddToBasket();
        }
        return 1;
      }
      if (std::strcmp(name, "buy") == 0) {
        Purchase();
        // Closing directly after the purchase leads on to the clean-up in OnStateChanged.
        Disable();
        return 1;
      }
      if (std::strcmp(name, "addItem") == 0) {
        AddToBasket();
        RestoreHighlight(highlighted);
        return 1;
      }
      if (std::strcmp(name, "removeItem") == 0) {
        RemoveFromBasket();
        RestoreHighlight(highlighted);
        return 1;
      }
      if (std::strcmp(name, "cancel") == 0) {
        OnBack();
        return 1;
      }
    }
  }
  return PCementMenuNodeBrowser::OnEvent(groupId, eventId, sender, parameter);
}

/*
 * Keeps the player's items for a mission: it clones them from templates in the item layer, stocks
 * them in one slot per item type and puts one in the player's hand. SetupTemplates runs first and
 * spawns the start items, PrepareForMission later moves them into the slots, and profile items top
 * the slots up. Picked-up drops and used items come in through OnEvent and end in AddItem and
 * RemoveItem, which keep the selected slot, the current item, the radial menu and the out-of-items
 * countdown in step. Coins pile up in a counter and are paid out as points at intervals. Spawns
 * that the physics scene cannot take at once wait for FrameMovePhysics.
 */
#include "game/world/POstrelInventory.h"

#include <cstdio>
#include <cstring>

#include "audio/PAudioMaster.h"
#include "audio/PSoundFX.h"
#include "core/PLogOutput.h"
#include "core/PSystem.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/PTextFormat.h"
#include "game/world/IGameplayHUDs.h"
#include "game/world/IItemRadialMenu.h"
#include "game/world/PActionItem.h"
#include "game/world/PDrops.h"
#include "game/world/PInventoryItem.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "game/world/GameplayView.h"
#include "game/world/PUFOCharacter.h"
#include "gfx/effects/PEffectServers.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PMenuCharacter.h"
#include "physics/PLevelPhysicsRay.h"
#include "physics/level/PLevelPhysics.h"
#include "core/PMath.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/PTexture.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxJoint.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"

PNODE_DESCRIPTION(POstrelInventory) {
  static constexpr PClassDescription kDescription{.typeName = "OstrelInventory",
                                                  .scratchGets = true};
};
PNODE_DEFINE(POstrelInventory);

namespace {

// The inventory constructed last; IsOutOfItems reads this one and not the object it is called on.
POstrelInventory* g_global = nullptr;
// Number put behind the name of each cloned char ref. It is shared by all inventories and is not
// reset with a new one.
int g_spawnCounter = 0;
// Time source for the coin payout; while null, the system time is used.
float (*g_clock)() = nullptr;

float Now() { return g_clock != nullptr ? g_clock() : GetTimeSeconds(); }

// Null without an audio master or when the master has no voice info under the name. PlaySound
// accepts null, so a missing sound needs no check elsewhere.
PSoundFX* SoundOf(const char* name) {
  PAudioMaster* audio = GetAudioMaster();
  if (audio == nullptr || audio->GetVoiceInfo(name) == nullptr) {
    return nullptr;
  }
  return audio->GetSoundFX(name, 0);
}

PActionItem* FirstActionItem(PBaseArray<PBehaviour>& behaviours) {
  for (PBehaviour* behaviour : behaviours) {
    if (behaviour != nullptr && behaviour->IsOfType(PActionItem::s_typeId)) {
      return static_cast<PActionItem*>(behaviour);
    }
  }
  return nullptr;
}

POCharRef* CharRefOf(PEntity* entity) {
  PObject* node = entity != nullptr ? entity->GetCharRefNode() : nullptr;
  return node != nullptr ? node->AsCharRef() : nullptr;
}

// The text of the key filled with the item's display name (and price); the key itself when the
// texts lack it.
PString FillText(const char* key, const char* name, const int* price) {
  // A null price fills the format with the name alone, otherwise the name comes first and the
  // price second, so the texts must list their places in that order.
  PRessourceMaster* master = GetRessourceMaster();
  const char* format = master != nullptr ? master->GetText(key, 0) : nullptr;
  PString out;
  const char* text = format != nullptr ? format : key;
  if (price != nullptr) {
    FormatText(out, text, {name, *price});
  } else {
    FormatText(out, text, {name});
  }
  return out;
}

void DebugPrintLevel(const char* format, PNode* level) {
  // Longer lines are cut at 319 characters.
  char line[320];
  std::snprintf(line, sizeof line, format, level->GetName());
  OutputDebugText(line);
}

}  // namespace

POstrelInventory::POstrelInventory() { g_global = this; }

POstrelInventory::~POstrelInventory() {
  // A newer inventory may have been constructed in the meantime; it must stay registered when the
  // older one goes.
  if (g_global == this) {
    g_global = nullptr;
  }
}

POstrelInventory* POstrelInventory::GetGlobal() { return g_global; }

PItem* POstrelInventory::GetCurrentItem() const { return m_currentItem.Get(); }

void POstrelInventory::SetClock(float (*now)()) { g_clock = now; }
int POstrelInventory::GetSpawnCounter() { return g_spawnCounter; }
void POstrelInventory::SetSpawnCounter(int counter) { g_spawnCounter = counter; }

PNode* POstrelInventory::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

void POstrelInventory::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  // Only templates, slots and spawned start items exist after this; the slots stay empty of start
  // items until PrepareForMission.
  SetupTemplates(ItemCampaign().GetCurrentMission());
  m_newItemSound = SoundOf(kNewItemSound);
  m_shoppableSound = SoundOf(kShoppableSound);
  m_coinSound = SoundOf(kCoinSound);
}

void POstrelInventory::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  // The remembered group guards against joining the list twice and tells FinalCleanup which group
  // to leave, even if the parent is another one by then.
  if (auto* parent = dynamic_cast<PGroup*>(GetParentGroup());
      parent != nullptr && m_postPhysicsGroup.Get() == nullptr) {
    parent->AddPostPhysicsNode(this);
    m_postPhysicsGroup = parent;
  }
  // The flag pairs each registration with one deregistration in FinalCleanup, however often this
  // method runs.
  if (!m_globalListening) {
    RegisterGlobalEventListener(eOstrelMissionEvent::eDropPickedUp, this);
    RegisterGlobalEventListener(eOstrelMissionEvent::eCoinsSpawned, this);
    m_globalListening = true;
  }
  PLevel* level = GetCurrentLevel();
  PGroup* layer = level != nullptr ? level->GetLayerByName(kFXLayer) : nullptr;
  // A missing layer, a missing node or one of another type gives null. SpawnDrop and PlayPickupFX
  // then do nothing.
  auto serverOf = [layer](const char* path) -> PSpecialFXCharServer* {
    PDNode* node = layer != nullptr ? layer->FindNodeByPath(path) : nullptr;
    return node != nullptr && node->IsOfType(PSpecialFXCharServer::s_typeId)
               ? static_cast<PSpecialFXCharServer*>(node)
               : nullptr;
  };
  m_coinServer = serverOf(kCoinServer);
  m_pickupServer = serverOf(kPickupServer);
  SetActive(true);
  // Menus already in the location are collected here; one that comes later has to be handed to
  // AddRadialMenu.
  if (PLevelLocation* location = GetLevelLocation()) {
    for (int i = 0; i < location->GetMenuCharacterCount(); ++i) {
      PMenuCharacter* menu = location->GetMenuCharacter(i);
      if (dynamic_cast<IItemRadialMenu*>(menu) != nullptr) {
        AddRadialMenu(menu);
      }
    }
  }
}

PMenuCharacter* POstrelInventory::GetRadialMenu() const { return m_radialMenu.Get(); }

void POstrelInventory::AddRadialMenu(PMenuCharacter* menu) {
  // Menus without the item interface and menus already listed are ignored, so repeated calls are
  // harmless. Each new menu may fit better than the present one, hence the fresh choice at the
  // end.
  if (dynamic_cast<IItemRadialMenu*>(menu) == nullptr) {
    return;
  }
  for (const auto& listed : m_radialMenus) {
    if (listed.Get() == menu) {
      return;
    }
  }
  menu->SetFadeTime(kRadialMenuFadeTime);
  m_radialMenus.emplace_back(menu);
  ChooseRadialMenu();
}

// Picks the menu with the smallest capacity that still holds every stocked slot. With five stocked
// slots and menus for 4, 6 and 8, the one for 6 is taken. If none is large enough the previous
// choice stays, and of two equal menus the one listed first wins.
void POstrelInventory::ChooseRadialMenu() {
  if (GetSettings()->GetUseTouchInput() != 0) {
    return;
  }
  const int needed = CountStockedSlots();
  PMenuCharacter* best = nullptr;
  int bestCapacity = 0;
  for (const auto& listed : m_radialMenus) {
    auto* radial = dynamic_cast<IItemRadialMenu*>(listed.Get());
    // The capacity of -1 rules out a listed menu that is gone, because the needed count is never
    // below 0.
    const int capacity = radial != nullptr ? radial->GetSlotCapacity() : -1;
    if (capacity >= needed && (best == nullptr || capacity < bestCapacity)) {
      best = listed.Get();
      bestCapacity = capacity;
    }
  }
  if (best != nullptr) {
    m_radialMenu = best;
  }
}

// Undoes PostInitOnce and the item registrations of TakeIntoStock before the base class cleans up,
// so that no event or physics step reaches an inventory that is half torn down.
void POstrelInventory::FinalCleanup() {
  m_dialogs.clear();
  if (m_globalListening) {
    DeregisterGlobalEventListener(eOstrelMissionEvent::eDropPickedUp, this);
    DeregisterGlobalEventListener(eOstrelMissionEvent::eCoinsSpawned, this);
    m_globalListening = false;
  }
  m_coinSpawns.clear();
  m_drops.clear();
  if (PGroup* group = m_postPhysicsGroup.Get()) {
    group->RemovePostPhysicsNode(this);
  }
  m_postPhysicsGroup = nullptr;
  for (auto& item : m_listened) {
    if (PActionItem* listened = item.Get()) {
      listened->DeregisterEventGroupListener(eOstrelItemEvent::kGroupId, this);
    }
  }
  m_listened.clear();
  PStateMachine::FinalCleanup();
}

// ---- Templates and spawning ----

void POstrelInventory::SetupTemplates(PNode* mission) {
  // Rebuilds the templates from the item layer. Without that layer it returns before clearing
  // anything, and no setup event or start item follows.
  PLevel* level = GetCurrentLevel();
  PGroup* layer = level != nullptr ? level->GetLayerByName(kItemLayer) : nullptr;
  if (layer == nullptr) {
    return;
  }
  m_templates.clear();
  for (int i = 0; i < layer->GetDependencyNodeCount(); ++i) {
    PBehaviour* node = layer->GetDependencyNode(i);
    if (node == nullptr || !node->IsOfType(PActionItem::s_typeId)) {
      continue;
    }
    auto* item = static_cast<PActionItem*>(node);
    PDNode* entity = item->GetBehaviourEntity();
    if (entity == nullptr || !entity->IsOfType(PEntity::s_typeId)) {
      continue;
    }
    const int type = item->GetItemType();
    // Templates are keyed by item type; of two entities with the same type the later one replaces
    // the earlier.
    m_templates[type] = static_cast<PEntity*>(entity);
    if (POCharRef* charRef = CharRefOf(static_cast<PEntity*>(entity))) {
      // The template is only a source for clones and must not be seen in the level itself.
      charRef->SetVisible(0);
    }
    // Other types can still be spawned from their template, but they get no slot here, so
    // SetupStartItems skips them.
    if (item->GetAddToInventory() != 0) {
      EnsureSlot(type);
      PreCacheTexture(PActionItem::ItemTypeToIconName(type));
      PreCacheTexture(PActionItem::ItemTypeToGhostIconName(type));
      // The dialog is prepared once per type; AddItem queues a copy with its own text and
      // quantity.
      SItemDialog dialog;
      dialog.name = item->GetName();
      dialog.giveReward = 0;
      dialog.rewardType = type;
      dialog.anim = "good";
      m_dialogs[type] = dialog;
    }
  }
  // Thrown once the slots exist but before start items set their costs, so listeners can find the
  // slots but not yet the mission's prices.
  ThrowEventId(eOstrelItemEvent::kGroupId, eOstrelItemEvent::eInventorySetup, this, nullptr);
  SetupStartItems(mission);
}

namespace {

// The mission's start items as this play mode prices them: in rampage every start item but
// the two superweapons is free.
std::vector<SItemStartItem> StartItemsOf(PNode* mission) {
  std::vector<SItemStartItem> items;
  IItemCampaign& campaign = ItemCampaign();
  // Without a mission the list is empty, and the loops of both callers do nothing.
  if (mission == nullptr) {
    return items;
  }
  campaign.GetStartItems(mission, items);
  // A cost of 0 also switches off what hangs on a positive cost: the refund in AddItem, the sound
  // in PayForItem and the notice in NotifyNewAffordableItems.
  if (campaign.GetPlayMode() == POstrelInventory::kRampageMode) {
    for (SItemStartItem& item : items) {
      if (std::strcmp(item.name.c_str(), "EarthquakeBombItem") != 0 &&
          std::strcmp(item.name.c_str(), "ControllableRollingBall") != 0) {
        item.cost = 0;
      }
    }
  }
  return items;
}

}  // namespace

// Spawns each start item in its quantity and keeps the copies in the record's spawned list, not in
// the slot. PrepareForMission and SavePlaceItems read that list later.
void POstrelInventory::SetupStartItems(PNode* mission) {
  for (const SItemStartItem& start : StartItemsOf(mission)) {
    // Items spawned for an earlier level went with it.
    if (start.spawned != nullptr) {
      start.spawned->Clear();
    }
    PEntity* entity = GetTemplateEntityByName(start.name.c_str());
    PActionItem* item = entity != nullptr ? FirstActionItem(entity->GetBehaviours()) : nullptr;
    PInventoryItem* slot = item != nullptr ? GetSlot(item->GetItemType()) : nullptr;
    if (slot == nullptr) {
      continue;
    }
    // The price is set before the loop, so a start item with quantity 0 still prices its slot.
    slot->SetCost(start.cost);
    slot->UpdatePriceText();
    for (int i = 0; i < start.quantity; ++i) {
      PActionItem* spawned = SpawnItemByName(start.name.c_str());
      // The list may therefore hold fewer items than the quantity asks for; PrepareForMission
      // checks the real count.
      if (spawned == nullptr) {
        break;
      }
      if (start.spawned != nullptr) {
        start.spawned->Add(spawned);
      }
    }
  }
}

PEntity* POstrelInventory::GetTemplate(int type) const {
  const auto found = m_templates.find(type);
  return found != m_templates.end() ? found->second.Get() : nullptr;
}

// Compares the names of the entities, not of their action items, and is case-sensitive. A null
// name matches nothing.
PEntity* POstrelInventory::GetTemplateEntityByName(const char* name) const {
  for (const auto& entry : m_templates) {
    PEntity* entity = entry.second.Get();
    if (entity != nullptr && name != nullptr && std::strcmp(entity->GetName(), name) == 0) {
      return entity;
    }
  }
  return nullptr;
}

PActionItem* POstrelInventory::GetItemTemplateByName(const char* name) const {
  PEntity* entity = GetTemplateEntityByName(name);
  return entity != nullptr ? FirstActionItem(entity->GetBehaviours()) : nullptr;
}

// Builds a copy by hand: the entity, its char ref, its behaviours and its children, then joins
// them to the main group and initialises them. The new item is not in any slot; the caller has to
// stock it with AddItem or with AddToSlot and TakeIntoStock.
PActionItem* POstrelInventory::SpawnItem(PEntity* templateEntity) {
  PLevel* level = GetCurrentLevel();
  PLayer* main = level != nullptr ? level->GetMainGroup() : nullptr;
  if (templateEntity == nullptr || main == nullptr) {
    return nullptr;
  }
  PNode* copy = templateEntity->Clone(nullptr);
  if (copy == nullptr || !copy->IsOfType(PEntity::s_typeId)) {
    // Nothing has been linked to the level yet, so the copy can simply be deleted; delete accepts
    // the null case too.
    delete copy;
    return nullptr;
  }
  auto* entity = static_cast<PEntity*>(copy);
  POCharRef* charRef = nullptr;
  if (POCharRef* source = CharRefOf(templateEntity)) {
    PNode* cloned = source->Clone(nullptr);
    charRef = cloned != nullptr ? static_cast<PObject*>(cloned)->AsCharRef() : nullptr;
    if (charRef == nullptr) {
      delete cloned;
      delete entity;
      return nullptr;
    }
    // The entity refers to its char ref by name, so each copy needs a name of its own and both
    // must be given the same one. With the counter at 11, a source named "Barrel" yields
    // "Barrel12".
    ++g_spawnCounter;
    char name[256];
    std::snprintf(name, sizeof name, "%s%d", source->GetName(), g_spawnCounter);
    charRef->SetName(name);
    entity->SetCharRefName(name);
    main->AddChild(charRef);
  } else {
    entity->SetCharRefName("");
  }
  for (PBehaviour* behaviour : templateEntity->GetBehaviours()) {
    PNode* cloned = behaviour != nullptr ? behaviour->Clone(nullptr) : nullptr;
    if (cloned != nullptr && cloned->IsOfType(PBehaviour::s_typeId)) {
      auto* each = static_cast<PBehaviour*>(cloned);
      // The behaviour must point at the copy and not at the template's entity.
      each->SetEntity(entity);
      entity->AddBehaviour(each);
    } else {
      delete cloned;
    }
  }
  for (PDNode* child : templateEntity->GetChildren()) {
    PNode* cloned = child != nullptr ? child->Clone(nullptr) : nullptr;
    if (cloned != nullptr && cloned->IsOfType(PDNode::s_typeId)) {
      entity->AddChild(static_cast<PDNode*>(cloned));
    } else {
      delete cloned;
    }
  }
  // Searched only now because the copy's behaviours were added in the loop above; the item must be
  // the copy's, not the template's.
  PActionItem* item = FirstActionItem(entity->GetBehaviours());
  if (item != nullptr && charRef != nullptr) {
    item->AttachCharRef(charRef);
  }
  main->AddChild(entity);
  // The link is made after both the char ref and the entity are children of the main group.
  if (charRef != nullptr) {
    entity->AttachToCharRef(charRef);
  }
  // A copy that joins an initialised group has missed its set-up and gets it here. The behaviours
  // run all three steps before the entity's own, and the checks keep a node from being initialised
  // twice.
  if (main->IsInitialized()) {
    for (PBehaviour* behaviour : entity->GetBehaviours()) {
      if (!behaviour->IsInitialized()) {
        behaviour->PreInitOnce(main);
        behaviour->InitOnce(main);
        behaviour->PostInitOnce(main);
      }
    }
    if (!entity->IsInitialized()) {
      entity->InitOnce(main);
    }
  }
  return item;
}

PActionItem* POstrelInventory::SpawnItemByName(const char* name) {
  PEntity* entity = GetTemplateEntityByName(name);
  return entity != nullptr ? SpawnItem(entity) : nullptr;
}

PActionItem* POstrelInventory::SpawnItemOfType(int type) {
  PEntity* entity = GetTemplate(type);
  return entity != nullptr ? SpawnItem(entity) : nullptr;
}

// ---- Slots ----

void POstrelInventory::EnsureSlot(int type) {
  // An existing slot is kept, so its stock, cost and shown flag survive repeated calls.
  if (m_slots.find(type) == m_slots.end()) {
    m_slots[type] = CreateInventoryItem(type);
  }
}

// Changes the stock only, with no event, sound or listener. Null for a null item or a type without
// a slot.
PInventoryItem* POstrelInventory::AddToSlot(PActionItem* item) {
  PInventoryItem* slot = item != nullptr ? GetSlot(item->GetItemType()) : nullptr;
  if (slot != nullptr) {
    slot->GetStock().Add(item);
  }
  return slot;
}

// Makes an item ready to wait in the stock: transform reset, hidden and heard by this inventory.
// The item must not be null.
void POstrelInventory::TakeIntoStock(PActionItem* item) {
  item->ResetTransform();
  // An item can come back into stock after use. A second registration would be redundant, so it is
  // made only for items not yet in the list, which keeps its entries until FinalCleanup.
  bool heard = false;
  for (auto& listened : m_listened) {
    heard = heard || listened.Get() == item;
  }
  if (!heard) {
    item->RegisterEventGroupListener(eOstrelItemEvent::kGroupId, this);
    m_listened.emplace_back(item);
  }
  if (POCharRef* charRef = item->GetCharRef()) {
    charRef->SetVisible(0);
  }
}

// Stocks an item and brings everything that depends on the stock up to date. The flags add the
// sound and the profile entry (announce), the dialog (showHelp) and the return of the price
// (refund). An item whose type has no slot is ignored.
void POstrelInventory::AddItem(PActionItem* item, bool announce, bool showHelp, bool refund) {
  PInventoryItem* slot = AddToSlot(item);
  if (slot == nullptr) {
    return;
  }
  IItemCampaign& campaign = ItemCampaign();
  // Gives back what PayForItem took: with a total of 500 and a price of 200 the player has 700
  // again. Free slots return nothing.
  if (refund && slot->GetCost() > 0) {
    campaign.SetPointsTotal(campaign.GetPointsTotal() + slot->GetPrice());
  }
  TakeIntoStock(item);
  if (announce) {
    PlaySound(m_newItemSound);
    // Custom item missions leave the profile as it is, just as AddProfileItems takes nothing from
    // it there.
    if (campaign.GetEnableBlackCowMarket() &&
        !campaign.IsCustomItemMission(campaign.GetCurrentMission())) {
      if (PDNode* entity = item->GetBehaviourEntity()) {
        campaign.AddProfileItemQuantity(entity->GetName(), 1);
      }
    }
  }
  if (showHelp) {
    const auto found = m_dialogs.find(slot->GetType());
    if (found != m_dialogs.end()) {
      // A copy, so that the text and pause flag set for this item do not stick to the prepared
      // dialog.
      SItemDialog dialog = found->second;
      dialog.rewardQty = 1;
      // Only the first showing of an item that costs something explains its price and pauses the
      // game; rampage never does.
      if (slot->GetCost() > 0 && slot->GetShown() == 0 && campaign.GetPlayMode() != kRampageMode) {
        const int price = slot->GetPrice();
        dialog.pauseGameplay = 1;
        dialog.text = FillText("/global/help/superWeapon", item->GetDisplayName(), &price);
      } else {
        dialog.text = "";
        dialog.pauseGameplay = 0;
      }
      campaign.QueueDialog(dialog);
    }
  }
  // Must follow the help above, which reads the flag to tell the first showing from later ones.
  slot->SetShown(1);
  if (announce) {
    campaign.ShowDialogByName("openInventory", false);
  }
  ThrowEventId(eOstrelItemEvent::kGroupId, eOstrelItemEvent::eInventoryPopulated, this, nullptr);
  // Setting the same item again is deliberate: SetCurrentItem throws its event and grabs the item
  // even when nothing changed.
  SetCurrentItem(m_currentItem.Get());
  // Stops a countdown begun when the last item was used, as there is stock again.
  m_outOfItemsTimer = 0.0f;
  ChooseRadialMenu();
}

// Takes an item out of its slot and, if it was in the player's hand, finds the next one to hold.
void POstrelInventory::RemoveItem(PActionItem* item) {
  PInventoryItem* slot = item != nullptr ? GetSlot(item->GetItemType()) : nullptr;
  if (slot != nullptr) {
    slot->GetStock().Remove(item);
  }
  if (item != nullptr && item == m_currentItem.Get()) {
    PInventoryItem* selected = m_selected;
    // With stock left in the selected slot its next item comes to hand. The inventory cannot be
    // out of items then, so the check below is skipped.
    if (selected != nullptr && !selected->GetStock().IsEmpty()) {
      SetSelectedOption(selected);
      return;
    }
    // Null has to be allowed here: m_selected may already be null, and SelectOption would
    // otherwise return and leave the used item in hand.
    SelectOption(nullptr, true);
  }
  CheckOutOfItems();
  ChooseRadialMenu();
}

// Counts slots and not items: three of one type and one of another make 2.
int POstrelInventory::CountStockedSlots() const {
  int count = 0;
  for (const auto& entry : m_slots) {
    count += entry.second->GetStock().IsEmpty() ? 0 : 1;
  }
  return count;
}

// Asks the global inventory; when there is none the answer is true.
bool POstrelInventory::IsOutOfItems() {
  POstrelInventory* inventory = GetGlobal();
  return inventory == nullptr || inventory->CountStockedSlots() == 0;
}

// Steps through the slots that have stock, wrapping at both ends. With three of them, step 1 from
// index 2 gives 3 and so index 0, while step -1 from index 0 gives index 2. A larger step past the
// end also lands on the first, not on the remainder.
void POstrelInventory::SelectNextOption(int step) {
  std::vector<PInventoryItem*> candidates;
  for (const auto& entry : m_slots) {
    if (!entry.second->GetStock().IsEmpty()) {
      candidates.push_back(entry.second.get());
    }
  }
  if (candidates.empty()) {
    return;
  }
  PInventoryItem* next = candidates.front();
  if (m_selected != nullptr && candidates.size() >= 2) {
    // Stays -1 when the selected slot has run empty: step 1 then leads to the first candidate and
    // step -1 to the last.
    int at = -1;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (candidates[i] == m_selected) {
        at = int(i);
      }
    }
    int i = at + step;
    if (i < 0) {
      i = int(candidates.size()) - 1;
    } else if (i >= int(candidates.size())) {
      i = 0;
    }
    next = candidates[std::size_t(i)];
  }
  SetSelectedOption(next);
}

void POstrelInventory::SetCurrentItem(PItem* item) {
  if (item != m_currentItem.Get()) {
    // The old item is hidden before the handle moves on, since nothing refers to it as the item in
    // hand afterwards.
    if (PItem* old = m_currentItem.Get()) {
      old->SetGrabbedVisible(false);
    }
    m_currentItem = item;
  }
  // Thrown for an unchanged or null item as well, and after the handle is set, so listeners that
  // ask the inventory get the new item.
  PNodeEventParameter parameter(m_currentItem.Get());
  ThrowEventId(eOstrelItemEvent::kGroupId, eOstrelItemEvent::eContextItemChanged, this, &parameter);
  PItem* current = m_currentItem.Get();
  if (current == nullptr || current->GetCharRef() == nullptr || current->GetPlaceable() == 0) {
    return;
  }
  // A reusable action item is current without being grabbed.
  if (current->IsOfType(PActionItem::s_typeId) &&
      static_cast<PActionItem*>(current)->GetIsReusable() != 0) {
    return;
  }
  current->Grab();
  current->SetGrabbedVisible(true);
}

void POstrelInventory::SetSelectedOption(PInventoryItem* slot) { SelectOption(slot, false); }

// Selects a slot and takes its first item in hand. An empty slot stays selected with nothing in
// hand. Clearing an already empty selection does nothing unless nullAllowed is set.
void POstrelInventory::SelectOption(PInventoryItem* slot, bool nullAllowed) {
  if (slot == nullptr && m_selected == nullptr && !nullAllowed) {
    return;
  }
  // Set before SetCurrentItem throws its event, so that listeners see the slot and the item agree.
  m_selected = slot;
  if (slot != nullptr && !slot->GetStock().IsEmpty()) {
    SetCurrentItem(slot->GetFirstItem());
    char name[96];
    // The dialog is looked up by the type's name with "_Selected" behind it.
    std::snprintf(name, sizeof name, "%s_Selected", PActionItem::ItemTypeToName(slot->GetType()));
    ItemCampaign().ShowDialogByName(name, false);
  } else {
    SetCurrentItem(nullptr);
  }
  GameplayHUDs().SetContextOption(kItemButton, m_selected);
}

// ---- Money ----

bool POstrelInventory::CanAfford(PInventoryItem* slot) {
  // A total equal to the price is enough; a null slot can never be afforded.
  return slot != nullptr && ItemCampaign().GetPointsTotal() >= slot->GetPrice();
}

bool POstrelInventory::PayForItem(PInventoryItem* slot) {
  // Nothing is taken when the total is too small, so callers can rely on false meaning no change.
  if (!CanAfford(slot)) {
    return false;
  }
  IItemCampaign& campaign = ItemCampaign();
  campaign.SetPointsTotal(campaign.GetPointsTotal() - slot->GetPrice());
  if (slot->GetCost() > 0) {
    PlaySound(m_shoppableSound);
  }
  return true;
}

void POstrelInventory::NotifyNewAffordableItems(int oldTotal, int newTotal) {
  for (const auto& entry : m_slots) {
    PInventoryItem* slot = entry.second.get();
    const int price = slot->GetPrice();
    // Only slots whose price was crossed by this change are announced. With a price of 500, a rise
    // from 450 to 520 announces it, and a further rise to 600 does not because 500 was already
    // within the old total.
    if (slot->GetCost() <= 0 || slot->GetStock().IsEmpty() || price > newTotal ||
        price <= oldTotal) {
      continue;
    }
    SItemDialog dialog;
    dialog.name = "itemAvailDialog";
    dialog.text = FillText("/global/items/newItemAvail",
                           PActionItem::ItemTypeToDisplayName(slot->GetType()), nullptr);
    dialog.giveReward = 1;
    dialog.rewardType = slot->GetType();
    dialog.rewardQty = 1;
    dialog.anim = "good";
    dialog.pauseGameplay = 0;
    ItemCampaign().QueueDialog(dialog);
  }
}

// ---- Coins ----

void POstrelInventory::AddCoins(int count) {
  // Adds to the coins not yet paid out and tells listeners that number. A count of 0 changes
  // nothing and throws nothing.
  const int before = m_coins;
  m_coins += count;
  if (m_coins == before) {
    return;
  }
  PIntEventParameter parameter(m_coins);
  ThrowEventId(eOstrelItemEvent::kGroupId, eOstrelItemEvent::eNumCoinsChanged, this, &parameter);
  // Coins that arrive within the interval stay in the counter and are paid together by a later
  // call, which saves a points entry for every single coin.
  if (Now() - m_lastPayout > kCoinPayoutInterval) {
    PayOutCoins();
  }
}

void POstrelInventory::PayOutCoins() {
  // The interval starts anew with each payout, whoever calls for it.
  m_lastPayout = Now();
  ItemCampaign().AddPoints(nullptr, m_coins * kPointsPerCoin);
  m_coins = 0;
}

PSpecialFXCharServer* POstrelInventory::GetCoinServer() const { return m_coinServer.Get(); }

void POstrelInventory::QueueCoins(int count, const PVec3& position, const PQuat& rotation) {
  if (count <= 0) {
    return;
  }
  PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel());
  // Drops can be made at once when there is no physics or the scene may be changed. Otherwise the
  // request is kept, with its pose, until FrameMovePhysics.
  if (physics == nullptr || physics->CanModifyScene()) {
    for (int i = 0; i < count; ++i) {
      SpawnDrop(m_coinServer.Get(), position, rotation);
    }
    return;
  }
  SCoinSpawnInfo spawn;
  spawn.count = count;
  spawn.position = position;
  spawn.rotation = rotation;
  m_coinSpawns.push_back(spawn);
}

void POstrelInventory::QueueCoinsAtNode(int count, PNode* node) {
  // The origin and the identity rotation remain in use when GetDropSpawnPose finds nothing to go
  // by.
  PVec3 position{0.0f, 0.0f, 0.0f};
  PQuat rotation{0.0f, 0.0f, 0.0f, 1.0f};
  GetDropSpawnPose(node, position, rotation);
  QueueCoins(count, position, rotation);
}

// Works out where drops from a node appear. A joint gives its world anchor and its object's
// rotation; another node gives its own object or the char ref of the character that is its parent.
// The arguments stay untouched for a node with neither.
void POstrelInventory::GetDropSpawnPose(PNode* node, PVec3& position, PQuat& rotation) {
  if (node == nullptr) {
    return;
  }
  if (node->IsOfType(PPxJoint::s_typeId)) {
    auto* joint = static_cast<PPxJoint*>(node);
    position = joint->GetWorldAnchor();
    if (PObject* object = joint->GetJointObject()) {
      rotation = object->GetQuaternion();
    }
    return;
  }
  PObject* object = dynamic_cast<PObject*>(node);
  if (object == nullptr) {
    auto* dnode = dynamic_cast<PDNode*>(node);
    PDNode* parent = dnode != nullptr ? dnode->GetParentGroup() : nullptr;
    auto* character = dynamic_cast<PCharacter*>(parent);
    object = character != nullptr ? character->GetCharRef() : nullptr;
  }
  if (object == nullptr) {
    return;
  }
  const PMatrix& world = object->GetWorldMatrix();
  const PVec3 at = world.GetPos();
  PPhysicsRayHitData hit;
  PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel());
  position = PVec3{0.0f, 0.0f, 0.0f};
  // The ray runs from 1000 units above the object down to it, so drops land on top of what covers
  // it. An object at height 20 below a roof at 35 gets the roof's 35. The position was zeroed
  // before, so a miss yields the origin.
  if (physics != nullptr && physics->Raycast(PVec3{at.x, at.y + 1000.0f, at.z}, at, hit, nullptr)) {
    position = hit.position;
  }
  rotation = object->GetQuaternion();
}

POCharRef* POstrelInventory::PlayDropInstance(PSpecialFXCharServer* server, const PVec3& position,
                                              const PQuat& rotation) {
  return server != nullptr ? server->PlayEffectVecQuat(position, rotation) : nullptr;
}

// Plays one effect instance and registers the drop found among its character's children. Null when
// any link in that chain is missing.
PDrop* POstrelInventory::SpawnDrop(PSpecialFXCharServer* server, const PVec3& position,
                                   const PQuat& rotation) {
  POCharRef* instance = PlayDropInstance(server, position, rotation);
  PCharacter* character = instance != nullptr ? instance->GetCharacter() : nullptr;
  if (character == nullptr) {
    return nullptr;
  }
  PDrop* drop = nullptr;
  for (int i = 0; drop == nullptr && i < character->GetNumChildren(); ++i) {
    PDNode* child = character->GetChild(i);
    if (child != nullptr && child->IsOfType(PDrop::s_typeId)) {
      drop = static_cast<PDrop*>(child);
    }
  }
  if (drop == nullptr) {
    return nullptr;
  }
  drop->SetDropKind(drop->IsOfType(PCoin::s_typeId)       ? PDrop::kCoinKind
                    : drop->IsOfType(PItemDrop::s_typeId) ? PDrop::kItemKind
                                                          : PDrop::kNoKind);
  // Listed before the state changes, so the drop is already known to the inventory when DROPPED
  // takes effect.
  m_drops.emplace_back(drop);
  drop->SetStateIndex(PDrop::DROPPED);
  return drop;
}

// Appends to the list without clearing it. Drops of another kind or no longer lying in the DROPPED
// state are left out.
void POstrelInventory::CollectDropObjects(std::vector<PObject*>& out, int kind) {
  for (auto& listed : m_drops) {
    PDrop* drop = listed.Get();
    if (drop == nullptr || drop->GetDropKind() != kind || drop->GetStateIndex() != PDrop::DROPPED) {
      continue;
    }
    if (PObject* object = drop->GetCharRef()) {
      out.push_back(object);
    }
  }
}

// Plays the effect at the raised cursor position, turned toward the UFO's body.
void POstrelInventory::PlayPickupFX() {
  PSpecialFXCharServer* server = m_pickupServer.Get();
  if (server == nullptr) {
    return;
  }
  PPlaceItemsGameplay* gameplay = PPlaceItemsGameplay::GetGlobal();
  PVec3 at = gameplayview::CursorPosition(gameplay != nullptr ? gameplay->GetCursor() : nullptr);
  at.y += kPickupFXRaise;
  PVec3 ufo = at;
  gameplayview::UFOBodyPosition(ufo);
  PVec3 direction;
  Vec3Normalize(direction, PVec3{ufo.x - at.x, ufo.y - at.y, ufo.z - at.z});
  PMatrix matrix;
  // The x axis serves as the up direction. The y axis would be parallel to a direction that points
  // straight up, which leaves the rotation undefined.
  MatrixFromAtUp(matrix, direction, PVec3{1.0f, 0.0f, 0.0f});
  PQuat rotation;
  QuatFromMatrix(rotation, matrix);
  server->PlayEffectVecQuat(at, rotation);
}

void POstrelInventory::OnDropPickedUp(PDrop* drop) {
  for (auto it = m_drops.begin(); it != m_drops.end(); ++it) {
    if (it->Get() == drop) {
      // Erasing invalidates the iterator, so the loop has to end here.
      m_drops.erase(it);
      break;
    }
  }
  PlayPickupFX();
  if (drop->IsOfType(PCoin::s_typeId)) {
    PlaySound(m_coinSound);
    AddCoins(kCoinsPerPickup);
    return;
  }
  if (!drop->IsOfType(PItemDrop::s_typeId)) {
    return;
  }
  PActionItem* item = static_cast<PItemDrop*>(drop)->GetItem();
  if (item == nullptr) {
    return;
  }
  // A found item is announced and explained, but nothing was paid for it and so nothing is
  // refunded.
  AddItem(item, true, true, false);
  // In rampage, finding an item that has a cost makes its slot free from then on, until
  // PrepareForMission sets the mission's cost again.
  if (ItemCampaign().GetPlayMode() == kRampageMode) {
    PInventoryItem* slot = GetSlot(item->GetItemType());
    if (slot != nullptr && slot->GetCost() > 0) {
      slot->SetCost(0);
      slot->UpdatePriceText();
    }
  }
}

// ---- Mission set-up ----

void POstrelInventory::PrepareForMission(PNode* mission) {
  // Brings the stock to the mission's start: old stock out, start items in, an item chosen for the
  // hand, and profile items last. It relies on SetupStartItems having filled the spawned lists.
  IItemCampaign& campaign = ItemCampaign();
  if (m_coins != 0) {
    // Coins not paid out yet are dropped; no payout of nothing follows.
    m_coins = 0;
    PIntEventParameter parameter(0);
    ThrowEventId(eOstrelItemEvent::kGroupId, eOstrelItemEvent::eNumCoinsChanged, this, &parameter);
  }
  for (const auto& entry : m_slots) {
    PInventoryItem* slot = entry.second.get();
    PActionItem* first = slot->GetFirstItem();
    PDNode* entity = first != nullptr ? first->GetBehaviourEntity() : nullptr;
    int quantity = 0;
    // Slots whose item the profile still counts keep their stock. The others are emptied and their
    // shown flag is reset, so the price help can appear again.
    if (entity == nullptr || !campaign.GetProfileItemQuantity(entity->GetName(), quantity) ||
        quantity == 0) {
      slot->GetStock().Clear();
      slot->SetShown(0);
    }
  }
  // Cleared directly rather than through SelectOption, which would also drop the current item;
  // that is still needed below to choose a slot.
  m_selected = nullptr;
  PInventoryItem* remembered = nullptr;
  const char* firstSelected = mission != nullptr ? campaign.GetFirstSelectedItem(mission) : "";
  for (const SItemStartItem& start : StartItemsOf(mission)) {
    PEntity* entity = GetTemplateEntityByName(start.name.c_str());
    PActionItem* templateItem =
        entity != nullptr ? FirstActionItem(entity->GetBehaviours()) : nullptr;
    PInventoryItem* slot = templateItem != nullptr ? GetSlot(templateItem->GetItemType()) : nullptr;
    if (slot == nullptr) {
      continue;
    }
    slot->SetCost(start.cost);
    slot->UpdatePriceText();
    const int count = start.spawned != nullptr ? start.spawned->GetCount() : 0;
    // Limited by both numbers: with a quantity of 5 and three spawned items, three are added.
    for (int i = 0; i < start.quantity && i < count; ++i) {
      PNode* node = start.spawned->GetAt(i);
      if (node == nullptr || !node->IsOfType(PActionItem::s_typeId)) {
        continue;
      }
      // Must be worked out before AddItem fills the slot. Of three items with a cost of 200 put in
      // an empty slot, only the first shows help.
      const bool help =
          slot->GetStock().IsEmpty() && slot->GetCost() >= 1 && campaign.GetShowHelp();
      AddItem(static_cast<PActionItem*>(node), false, help, false);
    }
    if (firstSelected != nullptr && std::strcmp(start.name.c_str(), firstSelected) == 0) {
      remembered = slot;
    }
  }
  // The mission's first selected item comes first, then the slot of the item in hand if it still
  // has stock. Failing both, the hand is emptied.
  PInventoryItem* chosen = remembered;
  PItem* current = m_currentItem.Get();
  if (current != nullptr && chosen == nullptr && current->IsOfType(PActionItem::s_typeId)) {
    PInventoryItem* slot = GetSlot(static_cast<PActionItem*>(current)->GetItemType());
    chosen = slot != nullptr && !slot->GetStock().IsEmpty() ? slot : nullptr;
  }
  if (chosen != nullptr) {
    SetSelectedOption(chosen);
  } else if (current != nullptr) {
    SetCurrentItem(nullptr);
  }
  // Comes after the start items because it counts what is already in each slot.
  AddProfileItems();
  ThrowEventId(eOstrelItemEvent::kGroupId, eOstrelItemEvent::eInventoryPopulated, this, nullptr);
  m_outOfItemsTimer = 0.0f;
}

// Tops each slot up to the quantity in the profile. With 3 in the record and 1 in stock, two are
// spawned; a slot that already holds enough is left alone.
void POstrelInventory::AddProfileItems() {
  IItemCampaign& campaign = ItemCampaign();
  if (campaign.IsCustomItemMission(campaign.GetCurrentMission())) {
    return;
  }
  std::vector<SItemStartItem> records;
  campaign.GetProfileItems(records);
  for (const SItemStartItem& record : records) {
    PEntity* entity = GetTemplateEntityByName(record.name.c_str());
    PActionItem* templateItem =
        entity != nullptr ? FirstActionItem(entity->GetBehaviours()) : nullptr;
    if (record.quantity <= 0 || templateItem == nullptr) {
      continue;
    }
    EnsureSlot(templateItem->GetItemType());
    PInventoryItem* slot = GetSlot(templateItem->GetItemType());
    while (slot->GetStock().GetCount() < record.quantity) {
      PActionItem* item = SpawnItem(entity);
      if (item == nullptr) {
        // Without this the loop would never end, since the stock grows only with each item
        // spawned.
        break;
      }
      // AddItem is not used because these items are already in the profile and need no sound or
      // dialog; the upkeep it would do follows here instead.
      AddToSlot(item);
      TakeIntoStock(item);
      slot->SetShown(1);
      ThrowEventId(eOstrelItemEvent::kGroupId, eOstrelItemEvent::eInventoryPopulated, this,
                   nullptr);
      SetCurrentItem(m_currentItem.Get());
      m_outOfItemsTimer = 0.0f;
      ChooseRadialMenu();
    }
  }
  PLevel* level = GetCurrentLevel();
  if (auto* characters = level != nullptr
                             ? dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters())
                             : nullptr) {
    // Done once after all spawning, so that the characters of the new items are set up together.
    characters->InitPendingCharacters();
  }
}

// True when no slot has stock and the third city's stars are not yet won. Outside survival this
// also starts the countdown to the outOfItems dialog; survival gets the answer but no dialog.
bool POstrelInventory::CheckOutOfItems() {
  if (!IsOutOfItems()) {
    return false;
  }
  IItemCampaign& campaign = ItemCampaign();
  if (campaign.HasThirdCityStars()) {
    return false;
  }
  if (campaign.GetPlayMode() != kSurvivalMode) {
    m_outOfItemsTimer = kOutOfItemsDelay;
  }
  return true;
}

void POstrelInventory::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  IItemCampaign& campaign = ItemCampaign();
  // The countdown stands still while the game is paused or not in action placement, and a timer at
  // or below 0 means that none is running.
  if (m_outOfItemsTimer <= 0.0f || GetSettings()->GetGamePause() != 0 ||
      !campaign.IsInActionPlacement()) {
    return;
  }
  m_outOfItemsTimer -= dt;
  // Fires in the one frame in which the timer passes 0: from 0.2 a step of 0.4 gives -0.2, and the
  // next frame returns above. The stock is asked again because it may have been refilled during
  // the delay.
  if (m_outOfItemsTimer <= 0.0f && IsOutOfItems()) {
    campaign.ShowDialogByName("outOfItems$1", true);
  }
}

void POstrelInventory::FrameMovePhysics(float dt) {
  std::vector<SCoinSpawnInfo> pending;
  // The list is swapped out first, so coins queued while these spawn go into a fresh list and do
  // not disturb the loop.
  pending.swap(m_coinSpawns);
  for (const SCoinSpawnInfo& spawn : pending) {
    for (int i = 0; i < spawn.count; ++i) {
      SpawnDrop(m_coinServer.Get(), spawn.position, spawn.rotation);
    }
  }
  if (m_selected != nullptr && ItemCampaign().IsGameplayRunning()) {
    m_selected->RefreshFirstItem();
  }
}

// Returns 1 for events handled here and leaves the rest to the state machine.
int POstrelInventory::OnEvent(int groupId, int eventId, PDNode* sender,
                              PEventParameter* parameter) {
  if (groupId == eOstrelMissionEvent::kGroupId && eventId == eOstrelMissionEvent::eCoinsSpawned) {
    // A missing parameter or one of another kind counts as 0 coins, which QueueCoins ignores.
    const int count = parameter != nullptr && parameter->GetKind() == PEventParameter::kInt
                          ? static_cast<PIntEventParameter*>(parameter)->GetValue()
                          : 0;
    QueueCoinsAtNode(count, sender);
    return 1;
  }
  if (groupId == eOstrelMissionEvent::kGroupId && eventId == eOstrelMissionEvent::eDropPickedUp) {
    if (sender != nullptr && sender->IsOfType(PDrop::s_typeId)) {
      OnDropPickedUp(static_cast<PDrop*>(sender));
    }
    return 1;
  }
  if (groupId == eOstrelItemEvent::kGroupId && eventId == eOstrelItemEvent::eItemUsed) {
    // Only items taken into stock by this inventory are in the list; eItemUsed from another sender
    // goes on to the base class. A reusable item stays in stock after use.
    for (auto& listened : m_listened) {
      PActionItem* item = listened.Get();
      if (item != nullptr && item == sender) {
        if (item->GetIsReusable() == 0) {
          RemoveItem(item);
        }
        return 1;
      }
    }
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

// ---- Custom item levels ----

void POstrelInventory::SavePlaceItems(PNode* level) {
  // Replaces the level's stored placements with the start items now standing in it.
  if (level == nullptr) {
    return;
  }
  DebugPrintLevel("SavePlaceItems '%s'\n", level);
  IItemCampaign& campaign = ItemCampaign();
  campaign.ClearPlacements(level);
  std::vector<SItemStartItem> items;
  campaign.GetStartItems(campaign.GetCurrentMission(), items);
  for (const SItemStartItem& start : items) {
    if (start.spawned == nullptr) {
      continue;
    }
    for (PNode* node : *start.spawned) {
      if (node == nullptr || !node->IsOfType(PActionItem::s_typeId)) {
        continue;
      }
      auto* item = static_cast<PActionItem*>(node);
      POCharRef* charRef = item->GetCharRef();
      // Visibility tells placed items from stocked ones, because TakeIntoStock hides the char ref.
      if (charRef != nullptr && charRef->GetVisible() != 0) {
        SItemPlacement placement;
        item->CreatePlacementInfo(placement);
        campaign.AddPlacement(level, placement);
      }
    }
  }
}

void POstrelInventory::PlaceItems(PNode* level) {
  IItemCampaign& campaign = ItemCampaign();
  if (level != nullptr) {
    DebugPrintLevel("PlaceItems '%s'\n", level);
    // Refills the slots first, since every placement below takes its item from the stock.
    PrepareForMission(campaign.GetCurrentMission());
    std::vector<SItemPlacement> placements;
    campaign.GetPlacements(level, placements);
    for (const SItemPlacement& placement : placements) {
      PInventoryItem* slot = GetSlot(placement.type);
      PActionItem* item = slot != nullptr ? slot->GetFirstItem() : nullptr;
      if (item == nullptr) {
        continue;
      }
      // The pose is given while the item is grabbed, and dropping it afterwards fixes it there, in
      // the same order as when a player places it.
      item->SetStateIndex(PItem::ITEM_GRABBED);
      item->SetPlacedPosition(placement.position);
      item->SetPlacedRotation(placement.rotation);
      item->SetGrabbedVisible(true);
      item->SetStateIndex(PItem::ITEM_DROPPED);
      // An item without an actor of its own is made of several bodies. These are reset after the
      // move, and the joints are rebuilt after them so that they connect the bodies in the new
      // pose.
      if (item->GetActor() == nullptr) {
        PBaseArray<PPxActor> actors;
        CollectItemActors(item->GetCharacter(), actors);
        for (PPxActor* actor : actors) {
          actor->ResetPhysics();
        }
        PCharacter* character = item->GetCharacter();
        for (int i = 0; character != nullptr && i < character->GetDependencyNodeCount(); ++i) {
          PBehaviour* node = character->GetDependencyNode(i);
          if (node != nullptr && node->IsOfType(PPxJoint::s_typeId)) {
            static_cast<PPxJoint*>(node)->Rebuild();
          }
        }
      }
      // Taken straight from the stock so the next placement of this type gets the next item.
      // RemoveItem would also change the selection and start the out-of-items check.
      slot->GetStock().Remove(item);
    }
  }
  // In edit mode only the car controller is withheld, and the building pieces stay available for
  // placing.
  if (campaign.IsInEditMode()) {
    if (PInventoryItem* slot = GetSlot(PActionItem::kCarController)) {
      slot->GetStock().Clear();
    }
    return;
  }
  // Outside edit mode these types are not for the player to place, so what the placements left
  // over is cleared.
  for (int type : {PActionItem::kExplosiveBarrel, PActionItem::kBuildingItem,
                   PActionItem::kBigRampItem, PActionItem::kRamp, PActionItem::kTrafficBarrierItem,
                   PActionItem::kOilSplash, PActionItem::kJumpPad}) {
    if (PInventoryItem* slot = GetSlot(type)) {
      slot->GetStock().Clear();
    }
  }
}

void POstrelInventory::PlaySound(PSoundFX* sound) {
  if (sound != nullptr) {
    sound->SetPlay(1);
  }
}

/*
 * Takes an item from the inventory into the level and keeps the table of item types behind the
 * static lookups. InitOnce gathers the actors, controllers, effect server and sound that the later
 * calls rely on. UpdateCanUse stores one flag which CanBeDropped and UpdateHighlight read, so
 * their answers are as fresh as its last run. Use gives the item to a controller, places it, or
 * does both, while OnStateChanged keeps collision and trigger visuals in step with the item's
 * state.
 */
#include "game/world/PActionItem.h"

#include "game/world/PItemControllers.h"
#include "scene/entities/PEntity.h"

#include <cstdio>

#include "audio/PAudioMaster.h"
#include "audio/PSoundFX.h"
#include "core/PRandom.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "game/world/IItemCampaign.h"
#include "game/world/IItemHighlighter.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/effects/PEffectServers.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"

PNODE_DESCRIPTION(PActionItem) {
  using T = PActionItem;
  // The Listed numbers need not follow the row order: PlaceUnderUFO carries 5 yet stands before
  // DefaultCost with 4.
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_BOOL, "Selectable", &T::GetSelectable, &T::SetSelectable,
                     &T::m_selectable, &T::m_selectable>()
          .Listed(0),
      Attr::Property<ATTRTYPE_INT, "ItemType", &T::GetItemType, &T::SetItemType, &T::m_itemType,
                     &T::m_itemType>()
          .Listed(1),
      Attr::Property<ATTRTYPE_STRING, "UsedSound", &T::GetUsedSound, &T::SetUsedSound,
                     &T::m_usedSound, &T::m_usedSound>()
          .Listed(2),
      Attr::Property<ATTRTYPE_BOOL, "IsReusable", &T::GetIsReusable, &T::SetIsReusable,
                     &T::m_isReusable, &T::m_isReusable>()
          .Listed(3),
      Attr::Property<ATTRTYPE_BOOL, "PlaceUnderUFO", &T::GetPlaceUnderUFO, &T::SetPlaceUnderUFO,
                     &T::m_placeUnderUFO, &T::m_placeUnderUFO>()
          .Listed(5),
      Attr::Property<ATTRTYPE_INT, "DefaultCost", &T::GetDefaultCost, &T::SetDefaultCost,
                     &T::m_defaultCost, &T::m_defaultCost>()
          .Listed(4),
      Attr::Property<ATTRTYPE_BOOL, "AddToInventory", &T::GetAddToInventory, &T::SetAddToInventory,
                     &T::m_addToInventory, &T::m_addToInventory>()
          .Listed(6),
      Attr::Property<ATTRTYPE_FLOAT, "AutoZoomDist", &T::GetAutoZoomDist, &T::SetAutoZoomDist,
                     &T::m_autoZoomDist, &T::m_autoZoomDist>()
          .Listed(7),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ActionItem", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PActionItem);

namespace {

struct SItemTypeRow {
  const char* name;
  const char* icon;
  const char* ghost;
};

// Ghost icon of the types that have none of their own, and the answer for a type outside the
// table.
constexpr const char* kDead = "iconDead";

// The item type is the index, so the rows must keep the order of ItemType: row 16 is JumpPad
// because kJumpPad is 16. Rows 10 to 15, the radio parts, have no enumerator but are valid types.
// A missing row would leave null names at the end, since the array size is fixed by kTypeCount.
constexpr SItemTypeRow kItemTypes[PActionItem::kTypeCount] = {
    {"OilSplash", "PlaceableOilSplashIcon", "PlaceableOilSplashIconGhost"},
    {"Nails", "PlaceableNailsDetourIcon", "PlaceableNailsDetourIconGhost"},
    {"CarController", "ControllableCarIcon", "ControllableCarIconGhost"},
    {"Key", "carKeyIcon", kDead},
    {"ExplosiveBarrel", "ExplosiveBarrelIcon", "ExplosiveBarrelIconGhost"},
    {"UFOItem", "ufoItemIcon", kDead},
    {"UFOMagnet", "ufoMagnetIcon", kDead},
    {"UFODebrisEater", "ufoDebrisEaterIcon", kDead},
    {"UFOBall", "ufoBallIcon", "ufoBallIconGhost"},
    {"EarthquakeBomb", "earthquakeBombIcon", "earthQuakeBombIconGhost"},
    {"RadioRxBlue", "RadioRxBlueIcon", kDead},
    {"RadioTxBlue", "RadioTxBlueIcon", kDead},
    {"RadioRxRed", "RadioRxRedIcon", kDead},
    {"RadioTxRed", "RadioTxRedIcon", kDead},
    {"RadioRxYellow", "RadioRxYellowIcon", kDead},
    {"RadioTxYellow", "RadioTxYellowIcon", kDead},
    {"JumpPad", "JumpPadIcon", "jumoPadRingIconGhost"},
    {"Ramp", "RampIcon", "RampIconGhost"},
    {"BigRampItem", "BigRampItemIcon", "BigRampItemIconGhost"},
    {"BuildingItem", "BuildingItemIcon", "BuildingItemIconGhost"},
    {"TrafficBarrierItem", "TrafficBarrierItemIcon", "TrafficBarrierItemIconGhost"},
    {"ExplosiveBarrelItem", "ExplosiveBarrelItemIcon", "ExplosiveBarrelItemIconGhost"},
    {"BlackCow", "BlackCowIcon", "BlackCowIconGhost"},
    {"ArmyStopper", "RadioTxBlueIcon", "ufoBallIconGhost"},
    {"AsteroidHail", "AsteroidHailIcon", "AsteroidHailIconGhost"},
    {"CarMagnet", "CarMagnetIcon", "CarMagnetIconGhost"},
    {"CarSwarm", "CarSwarmIcon", "CarSwarmIconGhost"},
};

// Type 26 gives the last row; -1 and kNoType (27) give null, which each lookup below turns into a
// fallback string.
const SItemTypeRow* RowOf(int type) {
  return type >= 0 && type < PActionItem::kTypeCount ? &kItemTypes[type] : nullptr;
}

// A dropped item's bodies rest this long before the simulation may wake them.
constexpr float kDropSleepSeconds = 1.0f;
// Actors of this group keep moving when the item lands.
constexpr int kAwakeGroup = 6;

}  // namespace

const char* PActionItem::ItemTypeToName(int type) {
  const SItemTypeRow* row = RowOf(type);
  return row != nullptr ? row->name : "";
}

const char* PActionItem::ItemTypeToIconName(int type) {
  const SItemTypeRow* row = RowOf(type);
  return row != nullptr ? row->icon : "";
}

const char* PActionItem::ItemTypeToGhostIconName(int type) {
  const SItemTypeRow* row = RowOf(type);
  return row != nullptr ? row->ghost : kDead;
}

// The result stays valid only until the next call, which overwrites the same static buffer; copy
// it to keep two names at once.
const char* PActionItem::ItemTypeToDisplayName(int type) {
  static char buffer[256];
  const char* name = ItemTypeToName(type);
  std::snprintf(buffer, sizeof buffer, "/global/items/name/%s", name);
  PRessourceMaster* master = GetRessourceMaster();
  const char* text = master != nullptr ? master->GetText(buffer, 0) : nullptr;
  // The buffer held the lookup key and now takes the answer. Type 2 asks for
  // "/global/items/name/CarController" and falls back to "CarController", which points into the
  // type table and so survives the overwrite. Text beyond 255 bytes is cut.
  std::snprintf(buffer, sizeof buffer, "%s", text != nullptr ? text : name);
  return buffer;
}

// Type 4 (kExplosiveBarrel) counts as static, but type 21 (kExplosiveBarrelItem) does not.
bool PActionItem::IsStaticPlacementType(int type) {
  switch (type) {
    case kOilSplash:
    case kExplosiveBarrel:
    case kJumpPad:
    case kRamp:
    case kBigRampItem:
    case kBuildingItem:
    case kTrafficBarrierItem:
      return true;
    default:
      return false;
  }
}

PNode* PActionItem::Clone(PNode* target) { return PCloneFromRows<PItem>(*this, target); }

void PActionItem::InitOnce(PDNode* group) {
  PItem::InitOnce(group);
  // Emptied first so that a repeated initialisation does not list an actor twice.
  m_collisionActors.Clear();
  m_triggerVisuals.Clear();
  PBaseArray<PPxActor> actors;
  CollectItemActors(GetCharacter(), actors);
  for (PPxActor* actor : actors) {
    // The lists record how the actors are set up now. An actor without collision here stays out of
    // the list, so OnStateChanged will not switch its collision on later. One actor can be in both
    // lists.
    if (actor->GetCollisionEnabled() != 0) {
      m_collisionActors.Add(actor);
    }
    if (actor->GetVisible() != 0 && actor->GetTriggerShape() != 0) {
      m_triggerVisuals.Add(actor);
    }
  }
  PLevel* level = GetCurrentLevel();
  PDNode* server = level != nullptr ? level->GetObjectByName(kUseFXServer) : nullptr;
  // The lookup goes by name alone, so the type is checked before the cast; without a match Use
  // plays no effect.
  m_useFX = server != nullptr && server->IsOfType(PSpecialFXCharServer::s_typeId)
                ? static_cast<PSpecialFXCharServer*>(server)
                : nullptr;
  m_controllers.clear();
  m_controller = nullptr;
  // Without such an entity the controller list stays empty: a selectable item can then never be
  // used, and other items are simply placed.
  if (auto* entity = dynamic_cast<PEntity*>(GetBehaviourEntity())) {
    for (PBehaviour* behaviour : entity->GetBehaviours()) {
      if (behaviour != nullptr && behaviour->IsOfType(PItemController::s_typeId)) {
        m_controllers.emplace_back(static_cast<PItemController*>(behaviour));
      }
    }
  }
  m_usedSoundFX = nullptr;
  if (!m_usedSound.IsEmpty()) {
    // A sound name the audio master does not know leaves the pointer null, and the item is used
    // silently.
    if (PAudioMaster* audio = GetAudioMaster();
        audio != nullptr && audio->GetVoiceInfo(m_usedSound.c_str()) != nullptr) {
      m_usedSoundFX = audio->GetSoundFX(m_usedSound.c_str(), 0);
    }
  }
}

void PActionItem::OnStateChanged() {
  const int state = GetStateIndex();
  PCharacter* character = GetCharacter();
  // The turn is applied before the base class handles the drop, so that code already finds the
  // group rotated.
  if (state == ITEM_DROPPED && character != nullptr) {
    PDNode* node = character->GetObjectByName(kRandomRotationGroup);
    if (node != nullptr && node->IsOfType(PObject::s_typeId)) {
      static_cast<PObject*>(node)->SetYAxisRotation(RandomFloat(0.0f, 6.2831853f));
    }
  }
  PItem::OnStateChanged();
  // Every state except ITEM_GRABBED switches the listed actors on, so a carried item neither
  // collides nor shows its trigger shapes.
  const int on = state != ITEM_GRABBED ? 1 : 0;
  for (PPxActor* actor : m_collisionActors) {
    actor->SetCollisionEnabled(on);
  }
  for (PPxActor* actor : m_triggerVisuals) {
    actor->SetVisible(on);
  }
  if (state == ITEM_DROPPED && m_placeUnderUFO == 0 && character != nullptr) {
    PLevelPhysics* physics = GetPhysics();
    // No sleep is forced while the physics is resetting; a level without physics does not block
    // it.
    if (physics == nullptr || physics->GetResetState() == 0) {
      PBaseArray<PPxActor> actors;
      // Collected afresh because m_collisionActors lacks the actors that had no collision at
      // initialisation.
      CollectItemActors(character, actors);
      for (PPxActor* actor : actors) {
        if (actor->GetGroup() != kAwakeGroup) {
          actor->ForceSleep(1, kDropSleepSeconds);
        }
      }
    }
  }
}

void PActionItem::CaptureYOffset() {
  PPxActor* actor = GetActor();
  PBoundingBox* local = actor != nullptr ? actor->GetLocalBoundingBox() : nullptr;
  if (m_placeUnderUFO != 0 && actor != nullptr && actor->GetDynamicActor() != nullptr &&
      local != nullptr) {
    PBoundingBox* world = actor->GetWorldBoundingBox();
    const float half = world != nullptr ? (world->GetMax().y - world->GetMin().y) * 0.5f : 0.0f;
    // The local box's upper y: the item hangs below the UFO by its own height.
    const float fromBox = -local->GetMax().y;
    // The lower of the two offsets wins. With a local upper y of 3 and a world height of 4 the
    // choice is between -3 and -2, giving -3; with a local upper y of 1 it is between -1 and -2,
    // giving -2.
    SetYOffsetValue(fromBox < -half ? fromBox : -half);
    return;
  }
  PItem::CaptureYOffset();
}

void PActionItem::UpdateCanUse() {
  // The base class test is named explicitly: this class's own CanBeDropped returns m_canUse, so
  // calling it here would only store the old flag again.
  m_canUse = m_selectable != 0 ? FindAvailableController() != nullptr : PItem::CanBeDropped();
}

// List order is priority: the first controller able to start wins, and empty handles are skipped.
PItemController* PActionItem::FindAvailableController() {
  for (auto& handle : m_controllers) {
    PItemController* controller = handle.Get();
    if (controller != nullptr && controller->CanStartControl()) {
      return controller;
    }
  }
  return nullptr;
}

// A current controller is kept even when it can no longer start control; only an empty handle
// triggers a new search. SelectController, in contrast, always searches again.
PItemController* PActionItem::GetController() {
  if (m_controller.Get() == nullptr && !m_controllers.empty()) {
    m_controller = FindAvailableController();
  }
  return m_controller.Get();
}

void PActionItem::SelectController() {
  // Assigned even when nothing is available, so a former choice does not linger.
  m_controller = FindAvailableController();
  if (PItemController* controller = m_controller.Get()) {
    controller->SelectTarget();
  }
}

void PActionItem::UpdateHighlight() {
  POCharRef* charRef = GetCharRef();
  if (charRef != nullptr && m_canUse) {
    ItemHighlighter().Highlight(charRef, m_itemType);
  } else {
    ItemHighlighter().Highlight(nullptr, kNoType);
  }
}

// Without a char ref only the type is written, and position and rotation keep what the caller put
// there.
void PActionItem::CreatePlacementInfo(SItemPlacement& out) const {
  out.type = m_itemType;
  if (POCharRef* charRef = GetCharRef()) {
    out.position = charRef->GetPosition();
    out.rotation = charRef->GetQuaternion();
  }
}

// In play mode 3 a ramp (17) needs the edit mode, while a black cow (22) is allowed either way; in
// other play modes both are allowed.
bool PActionItem::IsAllowedInCurrentMode() const {
  IItemCampaign& campaign = ItemCampaign();
  if (campaign.GetPlayMode() != kMobileEditorPlayMode || !IsStaticPlacementType(m_itemType)) {
    return true;
  }
  return campaign.IsInEditMode();
}

void PActionItem::Use() {
  // Selecting steers a controller of the entity; an item without one is placed.
  POCharRef* charRef = GetCharRef();
  if (m_selectable != 0) {
    SelectController();
  } else if (charRef != nullptr) {
    Grab();
  }
  // Items that are not selectable can have controllers too, and SelectController has not run for
  // them.
  if (m_controller.Get() == nullptr && !m_controllers.empty()) {
    m_controller = FindAvailableController();
  }
  bool place = true;
  if (PItemController* controller = m_controller.Get()) {
    // A selectable item's controller was already bound to its target by SelectController, so only
    // the others are bound here.
    if (m_selectable == 0) {
      controller->SelectTarget();
    }
    // With a controller the item is dropped only if it is placeable; without one it is always
    // dropped.
    place = GetPlaceable() != 0;
  }
  if (place) {
    Drop(false);
    if (PSpecialFXCharServer* server = m_useFX.Get(); server != nullptr && charRef != nullptr) {
      server->PlayEffectOnNode(charRef);
    }
  }
  // Runs even when nothing was dropped, so an item handed to a controller also becomes visible.
  if (charRef != nullptr) {
    charRef->SetVisible(1);
    // An item with one main actor passes its pose to the physics; otherwise each actor of the
    // character is reset.
    if (PPxActor* actor = GetActor()) {
      actor->PushPoseToPhysics();
    } else {
      PBaseArray<PPxActor> actors;
      CollectItemActors(GetCharacter(), actors);
      for (PPxActor* each : actors) {
        each->ResetPhysics();
      }
    }
  }
  ItemHighlighter().Highlight(nullptr, kNoType);
  if (m_usedSoundFX != nullptr) {
    m_usedSoundFX->SetPlay(1);
  }
  IItemCampaign& campaign = ItemCampaign();
  if (campaign.GetEnableBlackCowMarket()) {
    if (PDNode* entity = GetBehaviourEntity()) {
      // The profile record is found by the behaviour entity's name, not by the item type's name.
      campaign.AddProfileItemQuantity(entity->GetName(), -1);
    }
  }
  // Thrown last, so listeners find the item placed, the highlighter hidden and the profile record
  // already reduced.
  ThrowEventId(eOstrelItemEvent::kGroupId, eOstrelItemEvent::eItemUsed, this, nullptr);
}

/*
 * When the opening transition begins, the screen settles in one pass what the survival run carries
 * into the next mission, stores it in the survival item list and fills its rows. The frame step
 * then just moves displayed numbers from one column to the other, so an early advance press gives
 * up the animation and none of the carried values. The rows come from the character's object names
 * in PostInitOnce, which has to run before SetItemRow can show anything.
 */
#include "game/campaign/PMenuSurvivalMissionResults.h"

#include <algorithm>
#include <cstdio>

#include "engine/PNodeDescription.h"
#include "game/campaign/PMenuPointsHUD.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/PMissionMenus.h"
#include "game/campaign/POstrelRecords.h"
#include "game/campaign/POstrelSurvivalCity.h"
#include "game/world/PActionItem.h"
#include "game/world/POstrelInventory.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/shapes/PShapePlane.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"

PNODE_DESCRIPTION(PMenuSurvivalMissionResults) {
  static constexpr PClassDescription kDescription{.typeName = "MenuSurvivalMissionResults",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PMenuSurvivalMissionResults);

namespace {

PObject* RowObject(PCharacter* character, const char* name) {
  return character != nullptr ? dynamic_cast<PObject*>(character->GetObjectByName(name)) : nullptr;
}

// Appends the index to the prefix, so "iconItemNew" and 2 look up "iconItemNew2". The result is
// cut at 63 characters.
PObject* RowObject(PCharacter* character, const char* name, int k) {
  char full[64];
  std::snprintf(full, sizeof full, "%s%d", name, k);
  return RowObject(character, full);
}

// The type check is what permits the static cast. A missing object, an object without a shape or
// one with another kind of shape is left as it is.
void WriteRowText(PObject* object, const char* text) {
  PShape* shape = object != nullptr ? object->GetShape() : nullptr;
  if (shape != nullptr && shape->IsOfType(P3DText::s_typeId)) {
    static_cast<P3DText*>(shape)->SetText(text);
  }
}

void SetRowIcon(PObject* object, const char* texture) {
  PShape* shape = object != nullptr ? object->GetShape() : nullptr;
  if (shape != nullptr && shape->IsOfType(PShapePlane::s_typeId)) {
    static_cast<PShapePlane*>(shape)->SetTextureName(texture);
  }
}

void ShowRowPart(PObject* object, bool shown) {
  if (object != nullptr) {
    object->SetVisible(shown ? 1 : 0);
  }
}

// The effective quantity the entry had when it was remembered (0 for an entry made after).
struct SRememberedQuantity {
  // Identifies the entry by address, so entries that the merge adds to the list later simply find
  // no match.
  PMissionItem* item;
  int quantity;
};

}  // namespace

PMenuSurvivalMissionResults::PMenuSurvivalMissionResults() = default;
PMenuSurvivalMissionResults::~PMenuSurvivalMissionResults() = default;

PNode* PMenuSurvivalMissionResults::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

void PMenuSurvivalMissionResults::PostInitOnce(PDNode* group) {
  PMenuCharacter::PostInitOnce(group);
  PCharacter* character = GetCharacter();
  m_rows.clear();
  // The previous icon alone decides whether a row exists, and the first gap ends the search: with
  // iconItemPrev0, 1 and 3 there are two rows. The other three parts may be null, which the row
  // helpers accept.
  for (int k = 0; RowObject(character, "iconItemPrev", k) != nullptr; ++k) {
    auto row = std::make_unique<SItemIncreaseDisplay>();
    row->prevIconObject = RowObject(character, "iconItemPrev", k);
    row->newIconObject = RowObject(character, "iconItemNew", k);
    row->prevTextObject = RowObject(character, "txtItemPrev", k);
    row->newTextObject = RowObject(character, "txtItemNew", k);
    m_rows.push_back(std::move(row));
  }
  m_pointsPrev = RowObject(character, "txtGamePointsPrev");
  m_pointsNew = RowObject(character, "txtGamePointsNew");
}

void PMenuSurvivalMissionResults::WriteRowTexts(SItemIncreaseDisplay& row) {
  char text[32];
  // Both floats are truncated for display. From 2 shown and 3 to come, a step of 1.5 gives "+ x1"
  // and "x3", so the two texts can add up to one less than the real sum until the count ends.
  std::snprintf(text, sizeof text, "+ x%d", int(row.increase));
  WriteRowText(row.prevTextObject.Get(), text);
  std::snprintf(text, sizeof text, "x%d", int(row.count));
  WriteRowText(row.newTextObject.Get(), text);
}

void PMenuSurvivalMissionResults::WritePointsTexts() {
  PString number;
  PString text;
  FormatThousands(number, int(m_pointsRemaining));
  text.Format("+ $%s", number.c_str());
  WriteRowText(m_pointsPrev.Get(), text.c_str());
  FormatThousands(number, int(m_pointsShown));
  text.Format("$%s", number.c_str());
  WriteRowText(m_pointsNew.Get(), text.c_str());
}

void PMenuSurvivalMissionResults::SetItemRow(int index, PMissionItem* item, int previous) {
  if (index < 0 || index >= GetRowCount()) {
    return;
  }
  SItemIncreaseDisplay& row = *m_rows[size_t(index)];
  const bool shown = item != nullptr;
  for (PObject* object : {row.prevIconObject.Get(), row.newIconObject.Get(),
                          row.prevTextObject.Get(), row.newTextObject.Get()}) {
    ShowRowPart(object, shown);
  }
  if (!shown) {
    // A zero increase keeps FrameMove from writing texts into the hidden row.
    row.increase = 0.0f;
    return;
  }
  row.count = float(previous);
  // The row starts at the old quantity and counts up by the difference: 2 held and 5 after the
  // merge give a count of 2 and an increase of 3.
  row.increase = float(item->GetQuantity() - previous);
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  PActionItem* templateItem =
      inventory != nullptr ? inventory->GetItemTemplateByName(item->GetName()) : nullptr;
  if (templateItem != nullptr) {
    SetRowIcon(row.prevIconObject.Get(), templateItem->GetIconName());
    SetRowIcon(row.newIconObject.Get(), templateItem->GetIconName());
  }
  WriteRowTexts(row);
}

void PMenuSurvivalMissionResults::CarryOver() {
  PMissionLevelLocation* location = CurrentMissionLocation();
  POstrelMission* mission = CurrentMission();
  POstrelMission* next = NextMissionOfCity(mission);
  SSurvivalItemList& list = GetSurvivalItemList();

  auto* points =
      location != nullptr
          ? dynamic_cast<PMenuPointsHUD*>(location->GetMenu(PMissionLevelLocation::kPointsHUD))
          : nullptr;
  const int total = points != nullptr ? points->GetTotal() : 0;
  const int contract = mission != nullptr ? mission->GetContractReward() : 0;
  m_pointsShown = float(total);
  m_pointsRemaining = float(contract);
  // The sum is stored in whole points here. The floats above serve the display, so their rounding
  // never reaches the run.
  list.carriedPoints = total + contract;
  WritePointsTexts();

  // What the player still holds replaces the run's quantities.
  for (PMissionItem* entry : list.items) {
    // Zeroed first because the slot loop below visits just what the inventory holds now; an item
    // used up in the mission would otherwise keep its old quantity.
    entry->SetQuantity(0);
    entry->GetSpawnedItems().Clear();
  }
  if (POstrelInventory* inventory = POstrelInventory::GetGlobal()) {
    for (const auto& [type, slot] : inventory->GetSlots()) {
      PActionItem* first = slot != nullptr ? slot->GetFirstItem() : nullptr;
      PDNode* entity = first != nullptr ? first->GetEntity() : nullptr;
      if (entity != nullptr) {
        // The slot's first item lends its entity name to the whole stock. A slot without a first
        // item, or whose item has no entity, adds nothing.
        list.Ensure(entity->GetName())->SetQuantity(slot->GetStock().GetCount());
      }
    }
  }
  // The snapshot belongs between the inventory pass and the merge. Taken after the merge, it would
  // equal the new quantities and each row would show an increase of 0.
  std::vector<SRememberedQuantity> remembered;
  for (PMissionItem* entry : list.items) {
    remembered.push_back({entry, entry->GetQuantity()});
  }
  MergeMissionItems(next, true);

  int row = 0;
  for (PMissionItem* entry : list.items) {
    // Rows are handed out in list order to entries with something left. Entries beyond the last
    // row are still carried over; they are just not shown.
    if (entry->GetQuantity() <= 0 || row >= GetRowCount()) {
      continue;
    }
    // Stays 0 for an entry the merge created, so its whole quantity counts in as new.
    int previous = 0;
    for (const SRememberedQuantity& before : remembered) {
      if (before.item == entry) {
        previous = before.quantity;
      }
    }
    SetItemRow(row++, entry, previous);
  }
  for (; row < GetRowCount(); ++row) {
    SetItemRow(row, nullptr, 0);
  }
}

void PMenuSurvivalMissionResults::OnStateChanged() {
  // Read before the base handler runs, so the check below refers to the state this call was made
  // for.
  const int entered = GetStateIndex();
  PMenuCharacter::OnStateChanged();
  if (entered == TRANSITION_IN && GetActive()) {
    CarryOver();
  }
}

void PMenuSurvivalMissionResults::FrameMove(float dt) {
  PMenuCharacter::FrameMove(dt);
  // The counting and the advance button both wait for the end of the opening transition.
  if (GetStateIndex() != ENABLED) {
    return;
  }
  for (auto& row : m_rows) {
    if (row->increase > 0.0f) {
      // Limited to what is left, so the increase ends at exactly 0: with 1 item left and 0.25 s
      // passed the step is 1, not 1.5.
      const float step = std::min(row->increase, kItemsPerSecond * dt);
      row->increase -= step;
      row->count += step;
      WriteRowTexts(*row);
    }
  }
  if (m_pointsRemaining > 0.0f) {
    const float step = std::min(m_pointsRemaining, kPointsPerSecond * dt);
    m_pointsRemaining -= step;
    m_pointsShown += step;
    WritePointsTexts();
  }
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  if (controller == nullptr || controller->WasButtonPressed(kAdvanceButton) == 0) {
    return;
  }
  // Marking the previous value as down makes these buttons look held already, so the same press
  // does not also act on a later reader.
  for (int button : kConsumedButtons) {
    if (const PKeyButton* key = controller->GetButton(button)) {
      const_cast<PKeyButton*>(key)->previous = 1;
    }
  }
  Disable();
  if (PMissionLevelLocation* location = CurrentMissionLocation()) {
    location->CollectRewards();
  }
}

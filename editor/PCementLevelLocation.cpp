/*
 * Sets up the level editor's location: its states and the box that limits editing. The static
 * lookups start from the running level location or game state and check the type before casting,
 * so outside the editor they give null and an edit notice goes nowhere. The name update relies on
 * the same lookup to carry the record's file base name over to the record, the edited layer and
 * the location.
 */
#include "editor/PCementLevelLocation.h"

#include <string>

#include "editor/PCementLevel.h"
#include "engine/PNodeDescription.h"
#include "engine/game/PGameStateBase.h"

PNODE_DESCRIPTION(PCementLevelLocation) {
  static constexpr PClassDescription kDescription{.typeName = "CementLevelLocation",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementLevelLocation);

PCementLevelLocation::PCementLevelLocation() {
  // The calls follow the State enum from 0 to 7; a new state needs its enum value and its call at
  // the same position.
  AddVerifiedState("PCementLevelLocation::START", START);
  AddVerifiedState("PCementLevelLocation::MENU", MENU);
  AddVerifiedState("PCementLevelLocation::EDITING", EDITING);
  AddVerifiedState("PCementLevelLocation::SAVE_AS", SAVE_AS);
  AddVerifiedState("PCementLevelLocation::RENAME", RENAME);
  AddVerifiedState("PCementLevelLocation::TAKE_SCREENSHOT", TAKE_SCREENSHOT);
  AddVerifiedState("PCementLevelLocation::PUBLISH", PUBLISH);
  AddVerifiedState("PCementLevelLocation::CONTROLS_SWITCHED_DIALOG", CONTROLS_SWITCHED_DIALOG);
  m_editArea.Set(kEditAreaMin, kEditAreaMax);
}

PNode* PCementLevelLocation::Clone(PNode* target) {
  return PCloneFromRows<PLevelLocation>(*this, target);
}

void PCementLevelLocation::UpdateNodeNames() {
  PCementLevel* level = GetCurrentCementLevel();
  if (level == nullptr) {
    return;
  }
  // Works on a copy, so the record's file base name keeps its extension. Only the part from the
  // last dot goes: "a.b.xml" gives "a.b".
  std::string name = level->GetFileBaseName();
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    name.resize(dot);
  }
  level->SetName(name.c_str());
  if (PLayer* layer = GetEditLayer()) {
    layer->SetName(name.c_str());
  }
  SetName(name.c_str());
}

PCementLevelLocation* PCementLevelLocation::GetCurrent() {
  PLevelLocation* location = GetLevelLocation();
  return location != nullptr && location->IsOfType(s_typeId)
             ? static_cast<PCementLevelLocation*>(location)
             : nullptr;
}

void PCementLevelLocation::NotifyLevelEdited() {
  if (PCementLevelLocation* location = GetCurrent()) {
    location->OnLevelEdited();
  }
}

PCementLevel* PCementLevelLocation::GetCurrentCementLevel() {
  PGameStateBase* state = GetCurrentGameState();
  PLevelInfo* level = state != nullptr ? state->GetCurrentLevel() : nullptr;
  return level != nullptr && level->IsOfType(PCementLevel::s_typeId)
             ? static_cast<PCementLevel*>(level)
             : nullptr;
}

void PCementLevelLocation::AddCharCategory(PCementCharCategory* category) {
  if (category != nullptr && m_charCategories.IndexOf(category) < 0) {
    m_charCategories.Add(category);
  }
}

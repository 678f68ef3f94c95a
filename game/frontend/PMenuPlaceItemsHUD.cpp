#include "game/frontend/PMenuPlaceItemsHUD.h"

#include "engine/PNodeDescription.h"
#include "gamemodule/PLevelLocation.h"

PNODE_DESCRIPTION(PMenuPlaceItemsHUD) {
  static constexpr PClassDescription kDescription{.typeName = "MenuPlaceItemsHUD",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PMenuPlaceItemsHUD);

PNode* PMenuPlaceItemsHUD::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

PMenuPlaceItemsHUD* PMenuPlaceItemsHUD::GetCurrent() {
  PLevelLocation* location = GetLevelLocation();
  PMenuCharacter* menu = location != nullptr ? location->GetMenuCharacterByType(s_typeId) : nullptr;
  return static_cast<PMenuPlaceItemsHUD*>(menu);
}

void PMenuPlaceItemsHUD::Write(PString& field, const char* object, const char* text) {
  field = text != nullptr ? text : "";
  SetText(object, field.c_str());
}

void PMenuPlaceItemsHUD::SetGameStateText(const char* text) {
  Write(m_gameState, "gameStateText", text);
}

void PMenuPlaceItemsHUD::SetMissionTargetCounter(const char* text) {
  Write(m_targetCounter, "missionTargetCounter", text);
}

void PMenuPlaceItemsHUD::SetTitleText(const char* text) { Write(m_title, "titleText", text); }

void PMenuPlaceItemsHUD::SetTimerText(const char* text) { Write(m_timer, "timerText", text); }

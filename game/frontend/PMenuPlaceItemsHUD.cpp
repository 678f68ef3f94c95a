/*
 * Shows the texts of the item placing HUD and remembers each string it was given. The setters go
 * through Write, which stores the string and passes it to the named text object. The fail
 * countdown also has a group object, looked up in InitOnce, that is visible only while there is a
 * countdown text.
 */
#include "game/frontend/PMenuPlaceItemsHUD.h"

#include "engine/PNodeDescription.h"
#include "gamemodule/PLevelLocation.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PMenuPlaceItemsHUD) {
  static constexpr PClassDescription kDescription{.typeName = "MenuPlaceItemsHUD",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PMenuPlaceItemsHUD);

PNode* PMenuPlaceItemsHUD::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

// The cast relies on the lookup by s_typeId; without a level location or such a menu the result is
// null.
PMenuPlaceItemsHUD* PMenuPlaceItemsHUD::GetCurrent() {
  PLevelLocation* location = GetLevelLocation();
  PMenuCharacter* menu = location != nullptr ? location->GetMenuCharacterByType(s_typeId) : nullptr;
  return static_cast<PMenuPlaceItemsHUD*>(menu);
}

void PMenuPlaceItemsHUD::InitOnce(PDNode* group) {
  PMenuCharacter::InitOnce(group);
  PCharacter* character = GetCharacter();
  m_failGroup = character != nullptr
                    ? dynamic_cast<PObject*>(character->GetObjectByName(kFailCountdownGroup))
                    : nullptr;
}

// Runs after InitOnce, which finds the group hidden here.
void PMenuPlaceItemsHUD::PostInitOnce(PDNode* group) {
  PMenuCharacter::PostInitOnce(group);
  Write(m_failCountdown, "failCountdownText", "");
  Write(m_targetCounter, "missionTargetCounter", "");
  if (PObject* countdown = m_failGroup.Get()) {
    countdown->SetVisibleIncludeChilds(0);
  }
}

// A null text is stored as an empty string, so the setters accept null.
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

// Null or empty text hides the group and clears only the stored string; the text object keeps its
// last content until the next countdown.
void PMenuPlaceItemsHUD::SetFailCountdownText(const char* text) {
  const bool shown = text != nullptr && text[0] != '\0';
  if (shown) {
    Write(m_failCountdown, "failCountdownText", text);
  } else {
    m_failCountdown = "";
  }
  if (PObject* countdown = m_failGroup.Get()) {
    countdown->SetVisibleIncludeChilds(shown ? 1 : 0);
  }
}

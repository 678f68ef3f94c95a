#pragma once
#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "gamemodule/PMenuCharacter.h"
#include "scene/nodes/PObject.h"

// The place-items HUD of a mission: its title, the army timer, the game-state text, the fail
// countdown (shown in its group "failCountdownTextGroup" only while it has a text) and the
// mission's target counter, each written into the character's object of that name
// ("titleText", "timerText", "gameStateText", "failCountdownText", "missionTargetCounter").
// Main thread only.
class PMenuPlaceItemsHUD : public PMenuCharacter {
  PNODE_CLASS(PMenuPlaceItemsHUD, PMenuCharacter)

 public:
  static constexpr const char* kFailCountdownGroup = "failCountdownTextGroup";

  PNode* Clone(PNode* target) override;
  // The menu's, then the fail countdown's group found.
  void InitOnce(PDNode* group) override;
  // The menu's, then the fail countdown and the target counter emptied and the countdown's
  // group hidden.
  void PostInitOnce(PDNode* group) override;

  // Null clears the text.
  void SetGameStateText(const char* text);
  void SetMissionTargetCounter(const char* text);
  void SetTitleText(const char* text);
  void SetTimerText(const char* text);
  // A text that is not empty is shown; the countdown's group (with its children) shows only
  // while a text is set.
  void SetFailCountdownText(const char* text);
  const char* GetGameStateText() const { return m_gameState.c_str(); }
  const char* GetMissionTargetCounter() const { return m_targetCounter.c_str(); }
  const char* GetTitleText() const { return m_title.c_str(); }
  const char* GetTimerText() const { return m_timer.c_str(); }
  const char* GetFailCountdownText() const { return m_failCountdown.c_str(); }
  PObject* GetFailCountdownGroup() const { return m_failGroup.Get(); }

  // The place-items HUD of the current level location (null without one).
  static PMenuPlaceItemsHUD* GetCurrent();

 private:
  void Write(PString& field, const char* object, const char* text);

  PString m_gameState;
  PString m_targetCounter;
  PString m_title;
  PString m_timer;
  PString m_failCountdown;
  PNodeHandle<PObject> m_failGroup;
};

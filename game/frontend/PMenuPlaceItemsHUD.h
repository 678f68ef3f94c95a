#pragma once
#include "core/PString.h"
#include "gamemodule/PMenuCharacter.h"

// The place-items HUD of a mission: its title, the army timer, the game-state text and the
// mission's target counter, each written into the character's object of that name
// ("titleText", "timerText", "gameStateText", "missionTargetCounter"). Main thread only.
class PMenuPlaceItemsHUD : public PMenuCharacter {
  PNODE_CLASS(PMenuPlaceItemsHUD, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;

  // Null clears the text.
  void SetGameStateText(const char* text);
  void SetMissionTargetCounter(const char* text);
  void SetTitleText(const char* text);
  void SetTimerText(const char* text);
  const char* GetGameStateText() const { return m_gameState.c_str(); }
  const char* GetMissionTargetCounter() const { return m_targetCounter.c_str(); }
  const char* GetTitleText() const { return m_title.c_str(); }
  const char* GetTimerText() const { return m_timer.c_str(); }

  // The place-items HUD of the current level location (null without one).
  static PMenuPlaceItemsHUD* GetCurrent();

 private:
  void Write(PString& field, const char* object, const char* text);

  PString m_gameState;
  PString m_targetCounter;
  PString m_title;
  PString m_timer;
};

#pragma once
#include "engine/PNodeHandle.h"
#include "gamemodule/PMenuCharacter.h"

// The menu of a paused mission: resume, restart, help, options, the store, leaving for the
// front end after a confirmation, and the buttons for the kind of play (the mobile editor
// mode, levels started from the level editor, survival runs). Main thread only.
class PMenuMissionOptions : public PMenuCharacter {
  PNODE_CLASS(PMenuMissionOptions, PMenuCharacter)

 public:
  enum { QUIT_GAME = 4 };
  static constexpr int kBackButton = 88;
  static constexpr int kCloseButton = 25;
  static constexpr int kReturnToCementButton = 76;
  static constexpr int kSurvivalResultsState = 16;
  static constexpr int kMainMenu = 4;
  static constexpr int kCustomLevelMenu = 10;

  // The menu character's states and QUIT_GAME.
  PMenuMissionOptions();

  PNode* Clone(PNode* target) override;
  // The base, then the level location's options menu.
  void PostInitOnce(PDNode* group) override;
  // While enabled: the back button (or button 25) closes the menu; then the base's.
  void FrameMove(float dt) override;
  // The commands, while enabled (see the .cpp); every event then goes to the base.
  void EventIn(const char* name, PDNode* sender) override;
  // The base's; showing sets the buttons up; QUIT_GAME leaves for the front end.
  void OnStateChanged() override;

  // The zone, store and restart buttons for the kind of play.
  void SetupButtons();

 private:
  // The yes/no dialog of leaving, answering yes with that event.
  void AskToQuit(const char* yesEvent);
  void Quit();

  PNodeHandle<PMenuCharacter> m_options;
};

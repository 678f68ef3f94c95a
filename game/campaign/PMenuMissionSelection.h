#pragma once
#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "gamemodule/PMenuCharacter.h"
#include "ui/menu/PMenuItemGridScroller.h"

// An in-mission list of every mission of the catalogue that switches straight to the chosen
// one. It opens from the pause menu and returns to it. Main thread only.
class PMenuMissionSelection : public PMenuCharacter {
  PNODE_CLASS(PMenuMissionSelection, PMenuCharacter)

 public:
  enum { MISSION_SELECTED = 4 };
  static constexpr int kBackButton = 88;
  static constexpr const char* kLockedEntry = "locked";

  // The menu character's states and MISSION_SELECTED.
  PMenuMissionSelection();

  PNode* Clone(PNode* target) override;
  // The base, then the grid scroller "buttons".
  void PostInitOnce(PDNode* group) override;
  // While enabled: the back button closes the list and opens the pause menu; then the base's.
  void FrameMove(float dt) override;
  // "menu_exit" and "scrollitem_selected" (see the .cpp); every event then goes to the base.
  void EventIn(const char* name, PDNode* sender) override;
  // The base's; showing fills the list, MISSION_SELECTED starts the chosen mission, hiding
  // opens the pause menu.
  void OnStateChanged() override;

  const char* GetChosenMission() const { return m_chosen.c_str(); }
  PMenuItemGridScroller* GetScroller() const { return m_scroller.Get(); }

 private:
  void ReturnToPauseMenu();
  void FillList();

  PNodeHandle<PMenuItemGridScroller> m_scroller;
  PString m_chosen;
};

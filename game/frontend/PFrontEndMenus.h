#pragma once
#include "engine/PNodePlain.h"
#include "game/frontend/PMenuLeaderboards.h"
#include "gamemodule/PMenuCharacter.h"

class PAniPlayer;
class P3DText;
class PMenuItemGridScroller;

// The front end's small menus.

// A developer's jump menu: a list "questListScroller" with the texts "questInfoText" and
// "legend". Choosing an entry with an empty name closes it. Main thread only.
class POstrelCheatMenu : public PMenuCharacter {
  PNODE_CLASS(POstrelCheatMenu, PMenuCharacter)

 public:
  enum { CHAPTERMENU = 4, LEVELMENU = 5, LOCATIONSMENU = 6 };

  // The menu character's states and the three of its pages; shown and hidden at once.
  POstrelCheatMenu();
  PNode* Clone(PNode* target) override;
  // The list (listened to) and the texts, then the base's.
  void PostInitOnce(PDNode* group) override;
  // The list's "scrollitem_highlighted" and "scrollitem_selected" while enabled; then the
  // base's.
  void EventIn(const char* name, PDNode* sender) override;

  PMenuItemGridScroller* GetList() const { return m_list; }
  const char* GetHighlightedName() const { return m_highlighted.c_str(); }

 private:
  PMenuItemGridScroller* m_list = nullptr;
  P3DText* m_infoText = nullptr;
  P3DText* m_legend = nullptr;
  PString m_highlighted;
};

// The save slot's operations: "btn_load" loads the saved game, "btn_new" saves a new game,
// "btn_del" deletes it. A load or save that fails leaves the menu open. Main thread only.
class PMenuSaveLoad : public PMenuCharacter {
  PNODE_CLASS(PMenuSaveLoad, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
  void EventIn(const char* name, PDNode* sender) override;
};

// The credits' roll: the animation "aniPlayer" of the texts below "animatedGroup", numbered
// "/global/menuCredits/text%02d" depth first from 00. It plays while the menu is shown; its
// end or the back button ends the credits (the level location's state 4). Main thread only.
class PMenuCredits : public PMenuCharacter {
  PNODE_CLASS(PMenuCredits, PMenuCharacter)

 public:
  static constexpr int kBackButton = 78;
  static constexpr int kFinishState = 4;

  PNode* Clone(PNode* target) override;
  // The base's; the player; the texts' keys; shown as the credits start.
  void PostInitOnce(PDNode* group) override;
  void FrameMove(float dt) override;
  // TRANSITION_IN rewinds the roll, ENABLED plays it, DISABLED stops it.
  void OnStateChanged() override;

  PAniPlayer* GetRollPlayer() const { return m_roll; }
  int GetTextCount() const { return m_texts; }

 private:
  PAniPlayer* m_roll = nullptr;
  int m_texts = 0;
};

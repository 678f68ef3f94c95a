#pragma once
#include "gamemodule/PMenuCharacter.h"

// The menus of a mission: options, selection, results, end dialog and the survival results.

// The in-game pause menu.
class PMenuMissionOptions : public PMenuCharacter {
  PNODE_CLASS(PMenuMissionOptions, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The mission selection screen.
class PMenuMissionSelection : public PMenuCharacter {
  PNODE_CLASS(PMenuMissionSelection, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The mission results screen.
class PMenuMissionResults : public PMenuCharacter {
  PNODE_CLASS(PMenuMissionResults, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The dialog at a mission's end.
class PMenuMissionEndDialog : public PMenuCharacter {
  PNODE_CLASS(PMenuMissionEndDialog, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The survival results screen.
class PMenuSurvivalMissionResults : public PMenuCharacter {
  PNODE_CLASS(PMenuSurvivalMissionResults, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

#pragma once
#include "game/campaign/POstrelLevelLocation.h"
#include "gamemodule/PMenuCharacter.h"

// The front end's plain menus and its level location.

// The cheat menu.
class POstrelCheatMenu : public PMenuCharacter {
  PNODE_CLASS(POstrelCheatMenu, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The save and load menu.
class PMenuSaveLoad : public PMenuCharacter {
  PNODE_CLASS(PMenuSaveLoad, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The credits menu.
class PMenuCredits : public PMenuCharacter {
  PNODE_CLASS(PMenuCredits, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The splash screen.
class PKWMenuSplash : public PMenuCharacter {
  PNODE_CLASS(PKWMenuSplash, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The new-profile menu.
class PKWMenuNewProfile : public PMenuCharacter {
  PNODE_CLASS(PKWMenuNewProfile, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The main menu.
class PKWMenuMain : public PMenuCharacter {
  PNODE_CLASS(PKWMenuMain, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The leaderboards menu.
class PMenuLeaderboards : public PMenuCharacter {
  PNODE_CLASS(PMenuLeaderboards, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The help pages.
class PMenuHelp : public PMenuCharacter {
  PNODE_CLASS(PMenuHelp, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The console profile select menu.
class PKWMenuProfileSelectPS3 : public PMenuCharacter {
  PNODE_CLASS(PKWMenuProfileSelectPS3, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The level location of the front end.
class PMain : public POstrelLevelLocation {
  PNODE_CLASS(PMain, POstrelLevelLocation)

 public:
  PNode* Clone(PNode* target) override;
};

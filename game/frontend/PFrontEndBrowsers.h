#pragma once
#include "gamemodule/PCementMenuBases.h"

// The front end's list-browser menus.

// The profile select menu.
class PKWMenuProfileSelect : public PCementMenuNodeBrowser {
  PNODE_CLASS(PKWMenuProfileSelect, PCementMenuNodeBrowser)

 public:
  PNode* Clone(PNode* target) override;
};

// The options menu.
class PKWMenuOptions : public PCementMenuNodeBrowser {
  PNODE_CLASS(PKWMenuOptions, PCementMenuNodeBrowser)

 public:
  PNode* Clone(PNode* target) override;
};

// The city select menu.
class PKWMenuCitySelect : public PCementMenuNodeBrowser {
  PNODE_CLASS(PKWMenuCitySelect, PCementMenuNodeBrowser)

 public:
  PNode* Clone(PNode* target) override;
};

// The mission select menu.
class PKWMenuMissionSelect : public PCementMenuNodeBrowser {
  PNODE_CLASS(PKWMenuMissionSelect, PCementMenuNodeBrowser)

 public:
  PNode* Clone(PNode* target) override;
};

// The custom item level select menu.
class PMenuCustomItemLevelSelect : public PCementMenuNodeBrowser {
  PNODE_CLASS(PMenuCustomItemLevelSelect, PCementMenuNodeBrowser)

 public:
  PNode* Clone(PNode* target) override;
};

// The spacebuck store.
class PKWMenuSpacebuckStore : public PCementMenuNodeBrowser {
  PNODE_CLASS(PKWMenuSpacebuckStore, PCementMenuNodeBrowser)

 public:
  PNode* Clone(PNode* target) override;
};

// The mission select on the globe.
class PKWMenuMissionSelectEarth : public PCementMenuNodeBrowser {
  PNODE_CLASS(PKWMenuMissionSelectEarth, PCementMenuNodeBrowser)

 public:
  PNode* Clone(PNode* target) override;
};

// The campaign select menu; by name it answers as a plain menu.
class PMenuCampaignSelect : public PCementMenuNodeBrowser {
  PNODE_CLASS(PMenuCampaignSelect, PCementMenuNodeBrowser)

 public:
  PNode* Clone(PNode* target) override;
};

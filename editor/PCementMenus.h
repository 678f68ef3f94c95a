#pragma once
#include "editor/PCementBrowsers.h"
#include "editor/PCementHUDs.h"
#include "engine/PNodePlain.h"
#include "gamemodule/PCementMenuBases.h"
#include "gamemodule/PMenuCharacter.h"

// The level editor's menus, browsers and HUDs, on the menu, HUD and node-browser bases.

// The editor's main menu.
PNODE_PLAIN_CLASS(PCementMenuMain, PCementMenu, PCementMenu);
// The new-level menu.
PNODE_PLAIN_CLASS(PCementMenuNewLevel, PCementMenu, PCementMenu);
// The browser of level templates.
PNODE_PLAIN_CLASS(PCementMenuSelectTemplate, PCementMenuNodeBrowser, PCementMenuNodeBrowser);
// The browser of custom and workshop levels.
PNODE_PLAIN_CLASS(PCementMenuLoadLevel, PCementMenuNodeBrowser, PCementMenuNodeBrowser);
// The workshop publish dialog.
PNODE_PLAIN_CLASS(PCementMenuPublish, PMenuCharacter, PMenuCharacter);

#pragma once
#include "engine/PNodePlain.h"
#include "gamemodule/PCementMenuBases.h"
#include "gamemodule/PMenuCharacter.h"

// The level editor's menus, browsers and HUDs, on the menu, HUD and node-browser bases.

// The HUD of the selected objects.
PNODE_PLAIN_CLASS(PCementHUDSelection, PCementHUD, PCementHUD);
// The HUD of the tools.
PNODE_PLAIN_CLASS(PCementHUDTools, PCementHUD, PCementHUD);
// The editor's main menu.
PNODE_PLAIN_CLASS(PCementMenuMain, PCementMenu, PCementMenu);
// The new-level menu.
PNODE_PLAIN_CLASS(PCementMenuNewLevel, PCementMenu, PCementMenu);
// The browser of level templates.
PNODE_PLAIN_CLASS(PCementMenuSelectTemplate, PCementMenuNodeBrowser, PCementMenuNodeBrowser);
// The browser of custom and workshop levels.
PNODE_PLAIN_CLASS(PCementMenuLoadLevel, PCementMenuNodeBrowser, PCementMenuNodeBrowser);
// The browser of entity definitions.
PNODE_PLAIN_CLASS(PCementMenuEntityBrowser, PCementMenuNodeBrowser, PCementMenuNodeBrowser);
// The mission set-up.
PNODE_PLAIN_CLASS(PCementMenuMissionSetup, PCementMenuNodeBrowser, PCementMenuNodeBrowser);
// The browser of char categories.
PNODE_PLAIN_CLASS(PCementMenuCategoryBrowser, PCementMenuNodeBrowser, PCementMenuNodeBrowser);
// The browser of the definitions of a category.
PNODE_PLAIN_CLASS(PCementMenuCharrefBrowser, PCementMenuNodeBrowser, PCementMenuNodeBrowser);
// The attribute editor of a placed entity.
PNODE_PLAIN_CLASS(PCementMenuAttributeEditor, PCementMenuNodeBrowser, PCementMenuNodeBrowser);
// The workshop publish dialog.
PNODE_PLAIN_CLASS(PCementMenuPublish, PMenuCharacter, PMenuCharacter);

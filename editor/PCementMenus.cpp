#include "editor/PCementMenus.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PCementHUDSelection, PCementHUD, "CementHUDSelection");
PNODE_PLAIN_DEFINE(PCementHUDTools, PCementHUD, "CementHUDTools");
PNODE_PLAIN_DEFINE(PCementMenuMain, PCementMenu, "CementMenuMain");
PNODE_PLAIN_DEFINE(PCementMenuNewLevel, PCementMenu, "CementMenuNewLevel");
PNODE_PLAIN_DEFINE(PCementMenuSelectTemplate, PCementMenuNodeBrowser, "CementMenuSelectTemplate");
PNODE_PLAIN_DEFINE(PCementMenuLoadLevel, PCementMenuNodeBrowser, "CementMenuLoadLevel");
PNODE_PLAIN_DEFINE(PCementMenuEntityBrowser, PCementMenuNodeBrowser, "CementMenuEntityBrowser");
PNODE_PLAIN_DEFINE(PCementMenuMissionSetup, PCementMenuNodeBrowser, "CementMenuMissionSetup");
PNODE_PLAIN_DEFINE(PCementMenuCategoryBrowser, PCementMenuNodeBrowser, "CementMenuCategoryBrowser");
PNODE_PLAIN_DEFINE(PCementMenuCharrefBrowser, PCementMenuNodeBrowser, "CementMenuCharrefBrowser");
PNODE_PLAIN_DEFINE(PCementMenuAttributeEditor, PCementMenuNodeBrowser, "CementMenuAttributeEditor");
PNODE_PLAIN_DEFINE(PCementMenuPublish, PMenuCharacter, "CementMenuPublish");

#include "editor/PCementMenus.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PCementMenuMain, PCementMenu, "CementMenuMain");
PNODE_PLAIN_DEFINE(PCementMenuNewLevel, PCementMenu, "CementMenuNewLevel");
PNODE_PLAIN_DEFINE(PCementMenuSelectTemplate, PCementMenuNodeBrowser, "CementMenuSelectTemplate");
PNODE_PLAIN_DEFINE(PCementMenuLoadLevel, PCementMenuNodeBrowser, "CementMenuLoadLevel");
PNODE_PLAIN_DEFINE(PCementMenuPublish, PMenuCharacter, "CementMenuPublish");

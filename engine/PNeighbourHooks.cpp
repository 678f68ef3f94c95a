#include "engine/PNeighbourHooks.h"

SAudioMasterHooks g_AudioMasterHooks;
SCameraMasterHooks g_CameraMasterHooks;
SResourceMasterHooks g_ResourceMasterHooks;
STextMasterHooks g_TextMasterHooks;
SLevelHooks g_LevelHooks;
SDebugMasterHooks g_DebugMasterHooks;
SGameHooks g_GameHooks;

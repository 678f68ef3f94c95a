#include "engine/PNeighbourHooks.h"

#include "engine/script/PScriptServices.h"

SAudioMasterHooks g_AudioMasterHooks;
SCameraMasterHooks g_CameraMasterHooks;
SResourceMasterHooks g_ResourceMasterHooks;
STextMasterHooks g_TextMasterHooks;
SLevelHooks g_LevelHooks;
SDebugMasterHooks g_DebugMasterHooks;
SGameHooks g_GameHooks;
SGraphicsHooks g_GraphicsHooks;
SShellHooks g_ShellHooks;
SLoadingScreenHooks g_LoadingScreenHooks;

// What the module "torva" reaches; here so that every engine object may fill its entry.
PScriptServices& GetScriptServices() {
  static PScriptServices services;
  return services;
}

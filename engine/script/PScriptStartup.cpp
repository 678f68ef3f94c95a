/*
 * Both folder strings must already end in a separator, because the script names are appended
 * directly.
 */
#include "engine/script/PScriptStartup.h"

#include <initializer_list>

#include "core/PDataPaths.h"
#include "core/PString.h"
#include "engine/script/PPythonMaster.h"

void RunScriptStartup(const char* executableFolder) {
  PPythonMaster* master = GetPythonMaster();
  PString path = executableFolder;
  path += "init.py";
  master->RunFile(path.c_str());
  for (const char* name : {"initgame.py", "baseClasses.py"}) {
    // Reassigned on each pass; appending alone would extend the previous script's path.
    path = GetDataRootPath();
    path += name;
    master->RunFile(path.c_str());
  }
  master->RunStartupScripts();
}

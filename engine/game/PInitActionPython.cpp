/*
 * Runs a level script named by a stored string. The name comes from SetScriptName or the stream;
 * Execute has SplitScriptName resolve it to a folder and a file and hands both to the script host.
 */
#include "engine/game/PInitActionPython.h"

#include <cstring>

#include "core/PContentNames.h"
#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "render/stream/PStream.h"
#include "engine/IScriptHost.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PInitActionPython) {
  static constexpr PClassDescription kDescription{
      .typeName = "InitActionPython",
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PInitActionPython);

bool PInitActionPython::SplitScriptName(const char* name, PString& folder, PString& file) {
  // Both results are cleared before the name is read, so a failure leaves them empty, and name
  // must not point into either string.
  folder = "";
  file = "";
  if (name == nullptr || name[0] == '\0') {
    return false;
  }
  PString path;
  if (!ResolveContentName("script", GetDataRootPath(), GetDataRootPath(),
                          (PString(name) + ".py").c_str(), true, path, "an init action")) {
    return false;
  }
  const char* slash = std::strrchr(path.c_str(), '/');
  // The slash stays with the folder: "a/b/c.py" splits into "a/b/" and "c.py". Without a slash the
  // folder is empty.
  const int split = slash != nullptr ? int(slash - path.c_str()) + 1 : 0;
  folder.SetN(path.c_str(), split);
  file = path.c_str() + split;
  return true;
}

void PInitActionPython::Execute(PNode* argument) {
  PString folder, file;
  if (!SplitScriptName(m_scriptName.c_str(), folder, file)) {
    return;
  }
  ScriptHost().LoadLevelScript(folder.c_str(), file.c_str());
}

int PInitActionPython::GetStreamSize(PStream* stream) {
  return PInitAction::GetStreamSize(stream) + 4 + m_scriptName.GetLength();
}

int PInitActionPython::WriteToStream(PStream* stream) {
  PInitAction::WriteToStream(stream);
  stream->WriteString(m_scriptName.c_str());
  return 1;
}

int PInitActionPython::ReadFromStream(PStream* stream) {
  if (PInitAction::ReadFromStream(stream) == 0) {
    return 0;
  }
  PString name;
  // The string is read even when it is then refused, so the stream stands behind this record for
  // whatever is read next.
  stream->ReadString(name);
  // An untrusted load brings no script to run.
  if (!name.IsEmpty() && RefuseUntrustedScript("the init action script", GetName())) {
    name = "";
  }
  m_scriptName = name;
  return stream->HasError() ? 0 : 1;
}

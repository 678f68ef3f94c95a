#include "engine/game/PInitActionPython.h"

#include <cstring>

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

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

bool PInitActionPython::SplitScriptName(const char* name, PString& folder, PString& file) {
  folder = "";
  file = "";
  if (name == nullptr || name[0] == '\0') {
    return false;
  }
  if (!IsRelativePathInside(name)) {
    PENGINE_WARNING("init action: script name '%s' leaves the data folder; not loaded", name);
    return false;
  }
  const char* last = nullptr;
  for (const char* p = name; *p != '\0'; ++p) {
    if (IsSeparator(*p)) {
      last = p;
    }
  }
  const char* base = last != nullptr ? last + 1 : name;
  file = base;
  file.Append(".py");
  if (last != nullptr) {
    folder.SetN(name, int(last - name) + 1);
    folder.ReplaceAll("\\", "/");
  }
  return true;
}

void PInitActionPython::Execute(PNode* argument) {
  PString folder, file;
  if (!SplitScriptName(m_scriptName.c_str(), folder, file)) {
    return;
  }
  // The name is relative to the data root; an empty folder is the root itself.
  PString inRoot = GetDataRootPath();
  if (!folder.IsEmpty() &&
      !ResolveContentPath(GetDataRootPath(), GetDataRootPath(), folder.c_str(), true, inRoot)) {
    PENGINE_WARNING("init action: script folder '%s' %s; not loaded", folder.c_str(),
                    ContentPathRefusal(true));
    return;
  }
  ScriptHost().LoadLevelScript(inRoot.c_str(), file.c_str());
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
  stream->ReadString(name);
  // An untrusted load brings no script to run.
  if (!name.IsEmpty() && RefuseUntrustedScript("the init action script", GetName())) {
    name = "";
  }
  m_scriptName = name;
  return stream->HasError() ? 0 : 1;
}

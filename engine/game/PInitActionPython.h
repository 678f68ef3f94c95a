#pragma once
#include "core/PString.h"
#include "engine/game/PInitAction.h"

// Loads a script file into the current level's script module when executed; the scene
// loader attaches one to a scene that has a script file of its name.
class PInitActionPython : public PInitAction {
  PNODE_CLASS(PInitActionPython, PInitAction)

 public:
  // The script name: a path below the data root without the extension ".py".
  void SetScriptName(const char* name) { m_scriptName = name; }
  const char* GetScriptName() const { return m_scriptName.c_str(); }

  // With a script name: the level's script module loads "<last part>.py" from the data root
  // followed by the directory part (up to and including the last slash or backslash,
  // backslashes made slashes). A name that is absolute or leaves the data folder is refused
  // with a logged warning.
  void Execute(PNode* argument) override;

  // The PNode record, then the script name as a string (read as empty while the load is
  // untrusted).
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;

  // The folder (the data root and the name's directory part) and file that Execute loads;
  // false for a name it refuses or an empty one.
  static bool SplitScriptName(const char* name, PString& folder, PString& file);

 private:
  PString m_scriptName;
};

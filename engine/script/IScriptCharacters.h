#pragma once
#include "core/PInstalled.h"

class PNode;

class PNullScriptCharacters;

// The current level's character list as the module "torva" reads it ("GetCharacterCount",
// "GetCharacter", "GetCharacterByName"); the characters' library installs it at start-up.
// The default answers as a level without characters.
class IScriptCharacters {
 public:
  using Null = PNullScriptCharacters;  // the default while no provider is installed
  virtual ~IScriptCharacters() = default;
  // The number of living characters of the current level (0 without one).
  virtual int GetCharacterCount() = 0;
  // Character index of that list (0 to GetCharacterCount() - 1), else null.
  virtual PNode* GetCharacter(int index) = 0;
  // The current level's first character of that name, else null.
  virtual PNode* GetCharacterByName(const char* name) = 0;
};
inline IScriptCharacters& ScriptCharacters() { return PInstalled<IScriptCharacters>::Get(); }
// Installs characters (null restores the default); it must stay alive while installed.
inline void InstallScriptCharacters(IScriptCharacters* characters) {
  PInstalled<IScriptCharacters>::Install(characters);
}

// The default IScriptCharacters, in place while no provider is installed.
class PNullScriptCharacters : public IScriptCharacters {
 public:
  int GetCharacterCount() override { return 0; }
  PNode* GetCharacter(int index) override { return nullptr; }
  PNode* GetCharacterByName(const char* name) override { return nullptr; }
};

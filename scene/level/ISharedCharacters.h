#pragma once
#include "core/PInstalled.h"

class PDNode;
class PLevel;
class PSharedCharacter;

class PNullSharedCharacters;

// The level's shared characters (one pool per behaviour full name), as the character library
// that builds them installs them (InstallSharedCharacters(&impl); nullptr restores the
// default). The default makes none, so behaviours that declare pools get nothing. Main thread
// only.
class ISharedCharacters {
 public:
  using Null = PNullSharedCharacters;  // the default while no provider is installed
  virtual ~ISharedCharacters() = default;
  // The behaviour makes the pool; SetLevel attaches and initialises it; the level deletes it
  // through DeleteSharedCharacter.
  virtual PSharedCharacter* CreateSharedCharacter(PDNode* behaviour) = 0;
  virtual const char* GetSharedCharacterName(PSharedCharacter* character) = 0;
  virtual void SetSharedCharacterLevel(PSharedCharacter* character, PLevel& level) = 0;
  virtual void AddSharedCharacterBehaviour(PSharedCharacter* character, PDNode* behaviour) = 0;
  virtual void RemoveSharedCharacterBehaviour(PSharedCharacter* character, PDNode* behaviour) = 0;
  virtual int GetSharedCharacterBehaviourCount(PSharedCharacter* character) = 0;
  virtual void CleanupSharedCharacter(PSharedCharacter* character) = 0;
  virtual void DeleteSharedCharacter(PSharedCharacter* character) = 0;
};
inline ISharedCharacters& SharedCharacters() { return PInstalled<ISharedCharacters>::Get(); }
inline void InstallSharedCharacters(ISharedCharacters* shared) {
  PInstalled<ISharedCharacters>::Install(shared);
}

// The default ISharedCharacters, in place while no provider is installed.
class PNullSharedCharacters : public ISharedCharacters {
 public:
  PSharedCharacter* CreateSharedCharacter(PDNode* behaviour) override { return nullptr; }
  const char* GetSharedCharacterName(PSharedCharacter* character) override { return ""; }
  void SetSharedCharacterLevel(PSharedCharacter* character, PLevel& level) override {}
  void AddSharedCharacterBehaviour(PSharedCharacter* character, PDNode* behaviour) override {}
  void RemoveSharedCharacterBehaviour(PSharedCharacter* character, PDNode* behaviour) override {}
  int GetSharedCharacterBehaviourCount(PSharedCharacter* character) override { return 0; }
  void CleanupSharedCharacter(PSharedCharacter* character) override {}
  void DeleteSharedCharacter(PSharedCharacter* character) override {}
};

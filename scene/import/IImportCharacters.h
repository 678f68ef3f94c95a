#pragma once
#include "core/PInstalled.h"

class PGroup;
class PObject;
class PStream;
class PTextureDictionary;
class RpClump;

class PNullImportCharacters;

// What the import master asks of the characters and their char refs, which are built above
// the import. The character subsystem installs its implementation (InstallImportCharacters;
// nullptr restores the default); the default makes no character, so an import answers none.
class IImportCharacters {
 public:
  using Null = PNullImportCharacters;  // the default while no provider is installed
  virtual ~IImportCharacters() = default;
  // The char ref's character file name, use-dictionary and mirror-helpers values.
  virtual const char* GetCharFileName(PObject* charRef) = 0;
  virtual int GetUseDictionary(PObject* charRef) = 0;
  virtual int GetMirrorHelpers(PObject* charRef) = 0;
  // A new, empty character of that name, or null.
  virtual PGroup* CreateCharacter(const char* name) = 0;
  // Takes the clump and builds the character's object tree from it.
  virtual void SetClump(PGroup* character, RpClump* clump) = 0;
  // The character takes a reference on the dictionary (and drops the one it had).
  virtual void SetTextureDictionary(PGroup* character, PTextureDictionary* dictionary) = 0;
  // The name under which the character finds its animation list.
  virtual void SetAnimationListName(PGroup* character, const char* name) = 0;
  // The character makes mirror helpers for its joints.
  virtual void EnableMirrorHelpers(PGroup* character) = 0;
  // Deletes a half-built character.
  virtual void DeleteCharacter(PGroup* character) = 0;
  // Whether the level's character list holds another character of that exact name.
  virtual bool HasOtherCharacterNamed(PGroup* character, const char* name) = 0;
  // A clip of that name made for the character's first animation controller, read as one
  // node record from the stream and appended to it; false when none was made.
  virtual bool ReadPackedClip(PGroup* character, const char* clipName, PStream* stream) = 0;
};
inline IImportCharacters& ImportCharacters() { return PInstalled<IImportCharacters>::Get(); }
inline void InstallImportCharacters(IImportCharacters* characters) {
  PInstalled<IImportCharacters>::Install(characters);
}

// The default IImportCharacters, in place while no provider is installed.
class PNullImportCharacters : public IImportCharacters {
 public:
  const char* GetCharFileName(PObject* charRef) override { return ""; }
  int GetUseDictionary(PObject* charRef) override { return 0; }
  int GetMirrorHelpers(PObject* charRef) override { return 0; }
  PGroup* CreateCharacter(const char* name) override { return nullptr; }
  void SetClump(PGroup* character, RpClump* clump) override {}
  void SetTextureDictionary(PGroup* character, PTextureDictionary* dictionary) override {}
  void SetAnimationListName(PGroup* character, const char* name) override {}
  void EnableMirrorHelpers(PGroup* character) override {}
  void DeleteCharacter(PGroup* character) override;
  bool HasOtherCharacterNamed(PGroup* character, const char* name) override { return false; }
  bool ReadPackedClip(PGroup* character, const char* clipName, PStream* stream) override {
    return false;
  }
};

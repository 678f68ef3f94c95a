#pragma once
#include "core/PInstalled.h"

class PDNode;
class PGroup;
class PObject;
class PObjLOD;
struct PMatrix;

class PNullCharacters;

// Characters and their char refs as the scene nodes see them.
class ICharacters {
 public:
  using Null = PNullCharacters;  // the default while no provider is installed
  virtual ~ICharacters() = default;
  // The character the char ref shows (a group), null before it is loaded.
  virtual PGroup* GetCharacter(PObject* charRef) = 0;
  // The entity that owns the char ref, or null.
  virtual PDNode* GetEntity(PObject* charRef) = 0;
  // The char ref records the entity that owns it.
  virtual void SetEntity(PObject* charRef, PDNode* entity) = 0;
  // Appends a level-of-detail node to the character's list, which the character drives.
  virtual void RegisterLOD(PGroup* character, PObjLOD* lod) = 0;
  // The world matrix of the character's char ref frame; false (out untouched) without one.
  virtual bool GetCharRefMatrix(PGroup* character, PMatrix& out) = 0;
};
inline ICharacters& Characters() { return PInstalled<ICharacters>::Get(); }
inline void InstallCharacters(ICharacters* characters) {
  PInstalled<ICharacters>::Install(characters);
}

// The default ICharacters, in place while no provider is installed.
class PNullCharacters : public ICharacters {
 public:
  PGroup* GetCharacter(PObject* charRef) override { return nullptr; }
  PDNode* GetEntity(PObject* charRef) override { return nullptr; }
  void SetEntity(PObject* charRef, PDNode* entity) override {}
  void RegisterLOD(PGroup* character, PObjLOD* lod) override {}
  bool GetCharRefMatrix(PGroup* character, PMatrix& out) override { return false; }
};

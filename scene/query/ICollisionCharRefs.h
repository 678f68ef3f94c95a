#pragma once
#include "core/PInstalled.h"

class PObject;

class PNullCollisionCharRefs;

// What the collision master and collision groups ask of char refs and their characters. A
// char ref is the scene object that places a character; the character subsystem installs
// the real answers. The default knows no characters: no char ref has objects, user flags or
// a dynamic-object radius, and every collision is accepted.
class ICollisionCharRefs {
 public:
  using Null = PNullCollisionCharRefs;  // the default while no provider is installed
  virtual ~ICollisionCharRefs() = default;
  // The char ref's character is loaded.
  virtual bool HasCharacter(PObject* charRef) = 0;
  // The character's root object ("char_RootObject"); null without a character.
  virtual PObject* GetRootObject(PObject* charRef) = 0;
  // The character's object list for this char ref.
  virtual int GetObjectCount(PObject* charRef) = 0;
  virtual PObject* GetObject(PObject* charRef, int index) = 0;
  // 1 when the char ref accepts a collision with the object (null: none) under the code; a
  // char ref without collision filters accepts every one.
  virtual int AcceptsCollision(PObject* charRef, int code, PObject* object) = 0;
  // The user flag word matched against group masks.
  virtual int GetCharRefUserFlags(PObject* charRef) = 0;
  // The gathered flag word that the collision master sets and clears while filling a group.
  virtual int GetGatheredFlag(PObject* charRef) = 0;
  virtual void SetGatheredFlag(PObject* charRef, int flag) = 0;
  // Set by traffic cars and motion paths that drive the char ref along a path.
  virtual int GetPathDriven(PObject* charRef) = 0;
  // -1 when the character gives none.
  virtual float GetDynamicObjectRadius(PObject* charRef) = 0;
  // Before the char ref is collided: its character's full-instance behaviour loads the char
  // ref's collision variant and answers the object that stands for it (null: its own objects).
  virtual PObject* GetCustomCollisionObject(PObject* charRef) = 0;
};
inline ICollisionCharRefs& CollisionCharRefs() { return PInstalled<ICollisionCharRefs>::Get(); }
inline void InstallCollisionCharRefs(ICollisionCharRefs* charRefs) {
  PInstalled<ICollisionCharRefs>::Install(charRefs);
}

// The default ICollisionCharRefs, in place while no provider is installed.
class PNullCollisionCharRefs : public ICollisionCharRefs {
 public:
  bool HasCharacter(PObject* charRef) override { return false; }
  PObject* GetRootObject(PObject* charRef) override { return nullptr; }
  int GetObjectCount(PObject* charRef) override { return 0; }
  PObject* GetObject(PObject* charRef, int index) override { return nullptr; }
  int AcceptsCollision(PObject* charRef, int code, PObject* object) override { return 1; }
  int GetCharRefUserFlags(PObject* charRef) override { return 0; }
  int GetGatheredFlag(PObject* charRef) override { return 0; }
  void SetGatheredFlag(PObject* charRef, int flag) override {}
  int GetPathDriven(PObject* charRef) override { return 0; }
  float GetDynamicObjectRadius(PObject* charRef) override { return -1.0f; }
  PObject* GetCustomCollisionObject(PObject* charRef) override { return nullptr; }
};

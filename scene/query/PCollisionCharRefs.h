#pragma once
#include "core/PInstalled.h"

class PObject;

// What the collision master and collision groups ask of char refs and their characters. A
// char ref is the scene object that places a character; the character subsystem installs
// the real answers. The default knows no characters: no char ref has objects, user flags or
// a dynamic-object radius, and every collision is accepted.
class ICollisionCharRefs {
 public:
  virtual ~ICollisionCharRefs() = default;
  // The char ref's character is loaded.
  virtual bool HasCharacter(PObject* charRef) { return false; }
  // The character's root object ("char_RootObject"); null without a character.
  virtual PObject* GetRootObject(PObject* charRef) { return nullptr; }
  // The character's object list for this char ref.
  virtual int GetObjectCount(PObject* charRef) { return 0; }
  virtual PObject* GetObject(PObject* charRef, int index) { return nullptr; }
  // 1 when the char ref accepts a collision with the object (null: none) under the code; a
  // char ref without collision filters accepts every one.
  virtual int AcceptsCollision(PObject* charRef, int code, PObject* object) { return 1; }
  // The user flag word matched against group masks.
  virtual int GetCharRefUserFlags(PObject* charRef) { return 0; }
  // The gathered flag word that the collision master sets and clears while filling a group.
  virtual int GetGatheredFlag(PObject* charRef) { return 0; }
  virtual void SetGatheredFlag(PObject* charRef, int flag) {}
  // Set by traffic cars and motion paths that drive the char ref along a path.
  virtual int GetPathDriven(PObject* charRef) { return 0; }
  // -1 when the character gives none.
  virtual float GetDynamicObjectRadius(PObject* charRef) { return -1.0f; }
};
inline ICollisionCharRefs& CollisionCharRefs() { return PInstalled<ICollisionCharRefs>::Get(); }
inline void InstallCollisionCharRefs(ICollisionCharRefs* charRefs) {
  PInstalled<ICollisionCharRefs>::Install(charRefs);
}

// Hands out, for a char ref, the object that stands for it in collision. Behaviours that keep
// a substitute collision object implement it.
class PCustomCollisionObjectsContainer {
 public:
  virtual ~PCustomCollisionObjectsContainer() = default;
  // The default has none.
  virtual PObject* GetCustomCollisionObject(PObject* charRef) { return nullptr; }
};

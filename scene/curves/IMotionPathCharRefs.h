#pragma once
#include "core/PInstalled.h"

class PObject;

class PNullMotionPathCharRefs;

// What motion paths ask of char refs, installed by the character subsystem.
class IMotionPathCharRefs {
 public:
  using Null = PNullMotionPathCharRefs;  // the default while no provider is installed
  virtual ~IMotionPathCharRefs() = default;
  // Marks the char ref as moved by a motion path.
  virtual void SetMovedByMotionPath(PObject* charRef, int flag) = 0;
};
inline IMotionPathCharRefs& MotionPathCharRefs() { return PInstalled<IMotionPathCharRefs>::Get(); }
inline void InstallMotionPathCharRefs(IMotionPathCharRefs* charRefs) {
  PInstalled<IMotionPathCharRefs>::Install(charRefs);
}

// The default IMotionPathCharRefs, in place while no provider is installed.
class PNullMotionPathCharRefs : public IMotionPathCharRefs {
 public:
  void SetMovedByMotionPath(PObject* charRef, int flag) override {}
};

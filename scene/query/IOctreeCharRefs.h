#pragma once
#include "core/PInstalled.h"

class PObject;

class PNullOctreeCharRefs;

// What the level octree's cull asks of a char ref and its character. The char refs install
// it; the default has no characters, so nothing is listed as visible.
class IOctreeCharRefs {
 public:
  using Null = PNullOctreeCharRefs;  // the default while no provider is installed
  virtual ~IOctreeCharRefs() = default;
  virtual bool HasCharacter(PObject* charRef) = 0;
  // 0 outside, 1 partly inside, 2 inside.
  virtual void SetCullState(PObject* charRef, int state) = 0;
  // The character's in-view flag.
  virtual void SetInView(PObject* charRef, int inView) = 0;
  // The character's in-view flag for the current camera, and its view-state-changed call.
  virtual int GetInCurrentView(PObject* charRef) = 0;
  virtual void SetInCurrentView(PObject* charRef, int inView) = 0;
  virtual void ViewStateChanged(PObject* charRef) = 0;
};
inline IOctreeCharRefs& OctreeCharRefs() { return PInstalled<IOctreeCharRefs>::Get(); }
inline void InstallOctreeCharRefs(IOctreeCharRefs* charRefs) {
  PInstalled<IOctreeCharRefs>::Install(charRefs);
}

// The default IOctreeCharRefs, in place while no provider is installed.
class PNullOctreeCharRefs : public IOctreeCharRefs {
 public:
  bool HasCharacter(PObject* charRef) override { return false; }
  void SetCullState(PObject* charRef, int state) override {}
  void SetInView(PObject* charRef, int inView) override {}
  int GetInCurrentView(PObject* charRef) override { return 0; }
  void SetInCurrentView(PObject* charRef, int inView) override {}
  void ViewStateChanged(PObject* charRef) override {}
};

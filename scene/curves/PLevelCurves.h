#pragma once
#include "core/PBaseArray.h"
#include "core/PInstalled.h"

class PObject;

// A level's list of the scene objects that carry curves, registered by its layers as the
// curves initialise and read by collision queries. It refers to objects it does not own.
class PLevelCurves {
 public:
  PLevelCurves() = default;
  virtual ~PLevelCurves() = default;
  PLevelCurves(const PLevelCurves&) = delete;
  PLevelCurves& operator=(const PLevelCurves&) = delete;

  void Add(PObject* object) { m_objects.Add(object); }
  // Removes the first occurrence, closing the gap.
  void Remove(PObject* object) { m_objects.Remove(object); }
  int GetCount() const { return m_objects.GetCount(); }
  PObject* GetAt(int i) const { return m_objects[i]; }
  // Offers every object to the collision group, which keeps those whose world box meets its
  // query box.
  template <class CollisionGroup>
  void GatherInBox(CollisionGroup& group) const {
    for (int i = 0; i < m_objects.GetCount(); ++i) {
      group.AddCurveObjectIfInBox(m_objects[i]);
    }
  }
  // Called by the level after loading and at its clean-up; they have nothing to do.
  void InitAfterLoad() {}
  void Cleanup() {}

 private:
  PBaseArray<PObject> m_objects;
};

// The current level's curve list: the level installs its own while it is current; without a
// level the default list is empty, so a curve's clean-up finds nothing to remove.
inline PLevelCurves& CurrentLevelCurves() { return PInstalled<PLevelCurves>::Get(); }
inline void InstallLevelCurves(PLevelCurves* curves) { PInstalled<PLevelCurves>::Install(curves); }

#pragma once
#include "core/PBaseArray.h"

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

// The current level's curve list: the level makes its own current while it lives; without a
// level the empty list is current, so a curve's clean-up finds nothing to remove.
namespace level_curves {
inline PLevelCurves g_empty;
inline PLevelCurves* g_current = &g_empty;
}  // namespace level_curves
inline PLevelCurves& CurrentLevelCurves() { return *level_curves::g_current; }
// Makes curves the current list (nullptr: the empty list again).
inline void SetCurrentLevelCurves(PLevelCurves* curves) {
  level_curves::g_current = curves != nullptr ? curves : &level_curves::g_empty;
}
// True while no level's list is current.
inline bool LevelCurvesAreEmptyDefault() {
  return level_curves::g_current == &level_curves::g_empty;
}

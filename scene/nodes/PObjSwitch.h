#pragma once
#include "core/PStdArray.h"
#include "scene/nodes/PObject.h"

// An object that shows exactly one of its child objects: the selected child ("Which") keeps
// the switch's own visibility, every other child object is hidden. Selecting throws the
// named event "switched" and, when someone listens, eObjSwitchChanged with the selected
// child's name; the named event "Which <child name>" selects that child. An index outside
// the child-object list selects nothing (all hidden, no name in the event).
//
// Record after the PObject part: which (int32); reading selects it when 0 or more.
class PObjSwitch : public PObject {
  PNODE_CLASS(PObjSwitch, PObject)

 public:
  PObjSwitch() = default;

  // A new switch of the same name without a target; the PObject cloning; then the target
  // selects the same child (when one is selected).
  PNode* Clone(PNode* target) override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;
  // Hides every child object but the selected one, then the PObject pass.
  void InitOnce(PDNode* group) override;
  // "Which <name>" selects the child object of that name (nothing when none); any other
  // event goes to the listeners.
  void EventIn(const char* name, PDNode* sender) override;
  // The switch's own flag, then the selected child gets the switch's visibility and every
  // other child object 0.
  void SetVisibleIncludeChilds(int visible) override;

  // Selects child object n (see the class comment).
  virtual void SetWhich(int n);

  int GetWhich() const { return m_which; }
  // The index of the first child object of exactly that name, selected; -1 (nothing
  // changed) when none.
  int SetWhichByName(const char* name);
  // Index from 0 below the child-object count: the child gets the switch's visibility when on
  // is nonzero, else 0.
  void ShowChild(int index, int on);

 protected:
  // Each child object: the switch's visibility for the selected one, 0 for the others.
  void ApplyChildVisibility();
  // The switched notification of the current selection ("switched" and eObjSwitchChanged).
  void NotifySwitched();

  int m_which = 0;
};

// A switch whose selection follows a distance: the child objects are the levels of detail
// from near to far and n ascending thresholds separate n + 1 levels. A distance exactly on a
// threshold belongs to the nearer level. Nothing is selected at construction. Thresholds
// come from the frame user data "thresholds" or from scripts, not from the record.
class PObjLOD : public PObjSwitch {
  PNODE_CLASS(PObjLOD, PObjSwitch)

 public:
  PObjLOD() { m_which = -1; }

  // As the switch's, and the thresholds are appended to the target's.
  PNode* Clone(PNode* target) override;
  // Registers with the character of its group (when the group is one), then the switch's pass.
  void InitOnce(PDNode* group) override;
  // PObject's ("scale") first; then "thresholds", only while none are held: every float of
  // the array is appended.
  int ReadUserData(RpUserDataArray* array, const char* name) override;

  // The level for the distance (clamped to the last child object), selected when apply is
  // nonzero. Without thresholds: level 0 when the settings load characters from packed files
  // or the platform is a mobile one, else 0 without selecting.
  int SelectByDistance(float distance, int apply);
  // The last threshold, or 100 without any.
  float GetMaxDistance() const;
  int GetThresholdCount() const { return m_thresholds.GetCount(); }
  // 0 for an index outside the list.
  float GetThreshold(int index) const;
  // Ignored for an index outside the list.
  void SetThreshold(int index, float distance);
  PStdArray<float>& GetThresholds() { return m_thresholds; }

 private:
  PStdArray<float> m_thresholds;
};

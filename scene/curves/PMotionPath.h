#pragma once
#include "scene/curves/IMotionPathCharRefs.h"
#include "core/PArray.h"
#include "core/PInstalled.h"
#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "scene/curves/PCurve.h"

class PMPathConstrain;
class PObject;

// Moves its target along a curve of its group by one parameter u: 0 puts it at the curve's
// start, 1 at its end. When the target is a char ref whose character has trailing parts
// (objects "trail1", "trail2", ...), each part follows the curve behind it, turned to face
// along the curve from its back wheels. Animations drive u through an input map; scripts
// set it directly.
class PMotionPath : public PBehaviour {
  PNODE_CLASS(PMotionPath, PBehaviour)

 public:
  static constexpr int kMaxTrails = 999;

  PMotionPath() = default;
  ~PMotionPath() override;

  // A new motion path of the same name without a target; the curve name is copied.
  PNode* Clone(PNode* target) override;
  // The behaviour's clean-up; the curve is forgotten and the constraints cleaned up and
  // deleted.
  void FinalCleanup() override;
  // The behaviour's pass (targets resolved), then the motion curve from the group and the
  // constraints of the trailing parts.
  void InitOnce(PDNode* group) override;

  const char* GetMotionCurveName() const { return m_motionCurveName.c_str(); }
  void SetMotionCurveName(const char* name) { m_motionCurveName = name; }
  // Puts the target at distance u x length along the motion curve, then updates every
  // constraint. 0 without a target or a curve, else the last result (1).
  int SetuValue(float u);
  // u is not stored: always 0.
  float GetuValue() const { return 0.0f; }

  PCurve* GetMotionCurve() const { return m_motionCurve.Get(); }
  int GetConstraintCount() const { return m_constraints.GetCount(); }
  PMPathConstrain* GetConstraint(int i) const { return m_constraints[i]; }

 private:
  void DeleteConstraints();

  PString m_motionCurveName;
  PNodeHandle<PCurve> m_motionCurve;
  PArray<PMPathConstrain> m_constraints;
};

#pragma once
#include "core/PBaseArray.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"

class PObject;

// Shifts screen objects sideways by the screen's aspect ratio, so one layout serves 4:3 and
// 16:9: its targets (the object of its group named like the behaviour, then its own targets)
// get their local x set to the offset scaled from 0 at 4:3 to the full offset at 16:9, and an
// object switch among them shows its child "wide" on a wide screen, else "normal". It lays
// out again on every eScreenAspectRatioChanged of the level screens. Main thread only.
//
// Block: OffsetType (int32), Offset (float32; read through SetOffset).
class PWidescreenLayoutOffset : public PBehaviour {
  PNODE_CLASS(PWidescreenLayoutOffset, PBehaviour)

 public:
  enum OffsetType { kLeft = 0, kRight = 1, kCustom = 2 };
  static constexpr float kOffset = 0.301f;

  PWidescreenLayoutOffset() = default;

  // The behaviour's clone, then the offset type and the current offset (applied when the
  // copy is initialised) and the custom offset.
  PNode* Clone(PNode* target) override;
  // The behaviour's; custom offset := current offset; the targets; Apply; listens to the
  // level screens' aspect changes.
  void InitOnce(PDNode* group) override;
  // Stops listening, then the behaviour's.
  void FinalCleanup() override;
  // 30001 lays out again (1); other events go on to the node's listeners.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // Current and custom offset := offset; applied once initialised.
  void SetOffset(float offset);
  float GetOffset() const { return m_offset; }
  int GetOffsetType() const { return m_offsetType; }
  void SetOffsetType(int type) { m_offsetType = type; }
  // The offset of the type scaled by the aspect ratio, onto every target.
  void Apply();
  PBaseArray<PObject>& GetLayoutTargets() { return m_layoutTargets; }

 private:
  int m_offsetType = kLeft;
  float m_offset = 0.0f;
  float m_customOffset = 0.0f;
  PBaseArray<PObject> m_layoutTargets;
  PNodeHandle<PDNode> m_listenedScreens;
};

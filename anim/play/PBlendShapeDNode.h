#pragma once
#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "scene/nodes/PShape.h"

// Drives the morph targets of one shape of its group from thirteen weights: the weights are
// attributes and script values (channels and scripts animate them), and just before the
// shape draws, the node hands them to the shape's morph blender.
class PBlendShapeDNode : public PBehaviour {
  PNODE_CLASS(PBlendShapeDNode, PBehaviour)

 public:
  static constexpr int kWeightCount = 13;

  // A new node of the same name when no target is given; the behaviour's clone and the shape
  // name (the weights start at 0).
  PNode* Clone(PNode* target) override;
  // The listener registration goes, then the behaviour's clean-up.
  void FinalCleanup() override;
  // The behaviour's pass; the shape by name in the group, listened to when found.
  void InitOnce(PDNode* group) override;
  // "shape_render_start" from the shape applies the weights; other events as a behaviour's.
  void EventIn(const char* name, PDNode* sender) override;
  // The behaviour's dump, then "weights: " and " %.2f" per weight.
  const char* DumpInto(PString& text) override;

  // Weight i to morph target i + 1 of the shape's geometry, for as many targets as it has
  // after the base (at most 13); the blender then recomputes positions (and normals when the
  // geometry has them) when a weight moved.
  void ApplyWeights();

  void SetBlendShapeName(const char* name) { m_blendShapeName = name; }
  const PString& GetBlendShapeName() const { return m_blendShapeName; }
  // Weight i (0-based); an index outside 0..12 reads 0 and stores nothing.
  float GetWeight(int i) const { return i >= 0 && i < kWeightCount ? m_weights[i] : 0.0f; }
  void SetWeight(int i, float w) {
    if (i >= 0 && i < kWeightCount) {
      m_weights[i] = w;
    }
  }
  PShape* GetBlendShape() const { return m_blendShape.Get(); }

 private:
  PString m_blendShapeName;
  float m_weights[kWeightCount] = {};
  PNodeHandle<PShape> m_blendShape;
};

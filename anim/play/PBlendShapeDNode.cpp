/*
 * Drives the morph targets of one shape from a set of weights that attributes and scripts can set.
 * Initialisation finds the shape by name in the group and registers this behaviour as its
 * listener. From then on nothing is pushed per frame by this code itself: the shape's render-start
 * event triggers the hand-over of the weights to the geometry's blender, which recomputes the
 * vertices if it is dirty. Clean-up takes the listener off again.
 */
#include "anim/play/PBlendShapeDNode.h"

#include <cstring>

#include "engine/PNodeDescription.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RwShape.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PShape.h"

namespace {

constexpr const char* kShapeRenderStart = "shape_render_start";

// The index is a template argument so that each table row can name a plain function. Row names
// count from 1 and indices from 0, so "Weight1" reads index 0 and "GetWeight13" index 12.
template <int I>
float GetW(PBlendShapeDNode& node) {
  return node.GetWeight(I);
}

template <int I>
void SetW(PBlendShapeDNode& node, float w) {
  node.SetWeight(I, w);
}

}  // namespace

PNODE_DESCRIPTION(PBlendShapeDNode) {
  using B = PBlendShapeDNode;
  // Indices 0 to 5 are both attributes and script calls; 6 to 12 are reachable here by script
  // only.
  static constexpr PClassRow kRows[] = {
      Attr::Float<&GetW<0>, &SetW<0>>("Weight1").Listed(0),
      Attr::Float<&GetW<1>, &SetW<1>>("Weight2").Listed(1),
      Attr::Float<&GetW<2>, &SetW<2>>("Weight3").Listed(2),
      Attr::Float<&GetW<3>, &SetW<3>>("Weight4").Listed(3),
      Attr::Float<&GetW<4>, &SetW<4>>("Weight5").Listed(4),
      Attr::Float<&GetW<5>, &SetW<5>>("Weight6").Listed(5),
      Attr::String<&B::GetBlendShapeName, &B::SetBlendShapeName>("BlendShapeName").Listed(6),
      Script::Action<&B::SetBlendShapeName>("SetBlendShapeName"),
      Script::Method<&B::GetBlendShapeName>("GetBlendShapeName"),
      Script::Action<&SetW<0>>("SetWeight1"),
      Script::Method<&GetW<0>>("GetWeight1"),
      Script::Action<&SetW<1>>("SetWeight2"),
      Script::Method<&GetW<1>>("GetWeight2"),
      Script::Action<&SetW<2>>("SetWeight3"),
      Script::Method<&GetW<2>>("GetWeight3"),
      Script::Action<&SetW<3>>("SetWeight4"),
      Script::Method<&GetW<3>>("GetWeight4"),
      Script::Action<&SetW<4>>("SetWeight5"),
      Script::Method<&GetW<4>>("GetWeight5"),
      Script::Action<&SetW<5>>("SetWeight6"),
      Script::Method<&GetW<5>>("GetWeight6"),
      Script::Action<&SetW<6>>("SetWeight7"),
      Script::Method<&GetW<6>>("GetWeight7"),
      Script::Action<&SetW<7>>("SetWeight8"),
      Script::Method<&GetW<7>>("GetWeight8"),
      Script::Action<&SetW<8>>("SetWeight9"),
      Script::Method<&GetW<8>>("GetWeight9"),
      Script::Action<&SetW<9>>("SetWeight10"),
      Script::Method<&GetW<9>>("GetWeight10"),
      Script::Action<&SetW<10>>("SetWeight11"),
      Script::Method<&GetW<10>>("GetWeight11"),
      Script::Action<&SetW<11>>("SetWeight12"),
      Script::Method<&GetW<11>>("GetWeight12"),
      Script::Action<&SetW<12>>("SetWeight13"),
      Script::Method<&GetW<12>>("GetWeight13"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "BlendShapeDNode", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PBlendShapeDNode);

// The lambda copies the shape's name but not the handle, so the copy binds to a shape in its own
// InitOnce.
PNode* PBlendShapeDNode::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](PBlendShapeDNode& from, PBlendShapeDNode& to) {
    to.m_blendShapeName = from.m_blendShapeName;
  });
}

void PBlendShapeDNode::FinalCleanup() {
  // Deregistering needs the handle, so it comes before the handle is cleared.
  if (PShape* shape = m_blendShape.Get()) {
    shape->DeregisterEventListener(this);
  }
  m_blendShape = nullptr;
  PBehaviour::FinalCleanup();
}

void PBlendShapeDNode::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  PNode* node = group != nullptr ? group->GetNodeByName(m_blendShapeName.c_str()) : nullptr;
  // A missing node or one of another type leaves the handle as it was, and no listener is
  // registered.
  if (node != nullptr && node->IsOfType(PShape::s_typeId)) {
    m_blendShape = static_cast<PShape*>(node);
    m_blendShape.Get()->RegisterEventListener(this);
  }
}

void PBlendShapeDNode::EventIn(const char* name, PDNode* sender) {
  PShape* shape = m_blendShape.Get();
  // The null test on the shape keeps a null sender from matching an unbound handle. Anything else
  // goes to the base class.
  if (name != nullptr && std::strcmp(name, kShapeRenderStart) == 0 && shape != nullptr &&
      sender == shape) {
    ApplyWeights();
    return;
  }
  PBehaviour::EventIn(name, sender);
}

void PBlendShapeDNode::ApplyWeights() {
  PShape* shape = m_blendShape.Get();
  RpAtomic* atomic = shape != nullptr ? shape->GetAtomic() : nullptr;
  RpGeometry* geometry = atomic != nullptr ? RpAtomic::GetGeometry(atomic) : nullptr;
  if (geometry == nullptr) {
    return;
  }
  RpDMorphAnimation& blender = geometry->GetDMorphAnimation();
  // The targets after the base, without the rest copy the blender keeps last.
  const int shapes = geometry->GetMorphTargetCount() - 1 - (blender.IsSetUp() ? 1 : 0);
  // With 4 morph targets and no set-up, 3 weights are passed; after set-up the count is 5 and the
  // result is still 3. Surplus weights are ignored.
  for (int i = 0; i < shapes && i < kWeightCount; ++i) {
    blender.SetWeight(i, m_weights[i]);
  }
  if (blender.IsDirty()) {
    // Normals are blended only when the geometry has them.
    const bool normals = (geometry->GetFlags() & kGeometryNormals) != 0;
    blender.Apply(kGeometryPositions | (normals ? kGeometryNormals : 0u));
  }
}

const char* PBlendShapeDNode::DumpInto(PString& text) {
  PBehaviour::DumpInto(text);
  text.AppendFormat("weights: ");
  for (float w : m_weights) {
    text.AppendFormat(" %.2f", double(w));
  }
  return text.c_str();
}

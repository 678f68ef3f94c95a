#pragma once
#include "scene/nodes/PShape.h"

// A mesh that exists to be hit: its atomic answers collision queries only, and it takes no
// part in the mirror, shadow and world passes. Its visibility never changes.
class PCollisionMesh : public PMesh {
  PNODE_CLASS(PCollisionMesh, PMesh)

 public:
  static constexpr std::uint32_t kCollisionRenderFlag = 0x2;

  // The collision flags are set once, at initialisation.
  void PrepareForCollision() override {}
  // The visible flag keeps its value.
  void SetVisible(int visible) override {}
  // A new collision mesh of the same name when no target is given, then the shape's clone.
  PNode* Clone(PNode* target, PDNode* group) override;
  PNode* Clone(PNode* target) override { return Clone(target, nullptr); }
  // The mesh's, then the atomic's flags become exactly the collision flag, render flag 0x2 is
  // set and the mirror, shadow and world flags are cleared.
  void InitForObject(PObject* object) override;
};

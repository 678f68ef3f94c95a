/*
 * Implements a mesh for collision queries by letting the ordinary mesh set itself up and then
 * replacing its flags.
 */
#include "scene/nodes/PCollisionMesh.h"

#include "engine/PNodeDescription.h"
#include "render/rw/RpClump.h"

// No attribute and none of the mesh's; the script table is the shape's.
PNODE_DESCRIPTION(PCollisionMesh) {
  static constexpr PClassDescription kDescription{
      .typeName = "CollisionMesh",
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PCollisionMesh);

// Creates the target here so that the copy has this class, then leaves the copying to PShape.
PNode* PCollisionMesh::Clone(PNode* target, PDNode* group) {
  if (target == nullptr) {
    target = PCollisionMesh::CreateNamed(GetName());
    if (target == nullptr) {
      return nullptr;
    }
  }
  return PShape::Clone(target, group);
}

void PCollisionMesh::InitForObject(PObject* object) {
  // The mesh's own setup must run first, as the flags below override what it leaves.
  PMesh::InitForObject(object);
  if (RpAtomic* atomic = GetAtomic()) {
    RpAtomic::SetFlags(atomic, RpAtomic::kFlagCollision);
  }
  SetRenderFlags(kCollisionRenderFlag, 1);
  SetRenderFlags(kRenderInMirror | kCastsShadows | kRenderInWorld, 0);
}

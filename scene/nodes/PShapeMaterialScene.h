#pragma once
#include "gfx/IMaterialScene.h"

// What materials ask of shapes and their groups. The first shape that registers with its
// materials installs it unless another provider was installed before; a higher library that
// adds the render targets derives from it.
class PShapeMaterialScene : public PNullMaterialScene {
 public:
  PDNode* ShapeObjectGroup(PShape* shape) override;
  int ShapeDestBlending(PShape* shape) override;
  RpAtomic* ShapeAtomic(PShape* shape) override;
  void AddMaterialToGroup(PDNode* group, PMaterial* material) override;
  PDNode* GroupCharacter(PDNode* group) override;
};

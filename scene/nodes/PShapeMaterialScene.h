#pragma once
#include "gfx/IMaterialScene.h"

// What materials ask of shapes and their groups. A higher library that adds the render
// targets derives from it and installs that (the game at start-up).
class PShapeMaterialScene : public PNullMaterialScene {
 public:
  PDNode* ShapeObjectGroup(PShape* shape) override;
  int ShapeDestBlending(PShape* shape) override;
  RpAtomic* ShapeAtomic(PShape* shape) override;
  void AddMaterialToGroup(PDNode* group, PMaterial* material) override;
  PDNode* GroupCharacter(PDNode* group) override;
};

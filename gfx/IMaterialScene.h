#pragma once
#include "core/PInstalled.h"

class PDNode;
class PMaterial;
class PNode;
class PShape;
class RpAtomic;

class PNullMaterialScene;

// What a material asks of the scene graph and of the render targets above it: the shape
// classes and the level's groups and targets live in libraries that link this one, so they
// install their side here. The default object answers as an empty scene does.
class IMaterialScene {
 public:
  using Null = PNullMaterialScene;  // the default while no provider is installed
  virtual ~IMaterialScene() = default;
  // The parent group of the shape's object; null when it has none.
  virtual PDNode* ShapeObjectGroup(PShape* shape) = 0;
  // The shape's destination blending value.
  virtual int ShapeDestBlending(PShape* shape) = 0;
  // The shape's render object.
  virtual RpAtomic* ShapeAtomic(PShape* shape) = 0;
  // The group keeps the material among its materials.
  virtual void AddMaterialToGroup(PDNode* group, PMaterial* material) = 0;
  // The group itself when it is a character, else null.
  virtual PDNode* GroupCharacter(PDNode* group) = 0;
  // A mirror render target of that name showing the material, added as a child of parent;
  // the target, or null when none can be made.
  virtual PNode* CreateMirrorTarget(const char* name, PMaterial* material, PDNode* parent) = 0;
  // The level's first canvas render target, else a new one of that name added to parent;
  // the material is registered with it.
  virtual void AttachCanvasTarget(const char* name, PMaterial* material, PDNode* parent) = 0;
};
IMaterialScene& MaterialScene();
// nullptr restores the default.
void InstallMaterialScene(IMaterialScene* scene);

// The default IMaterialScene, in place while no provider is installed.
class PNullMaterialScene : public IMaterialScene {
 public:
  PDNode* ShapeObjectGroup(PShape* shape) override { return nullptr; }
  int ShapeDestBlending(PShape* shape) override { return 0; }
  RpAtomic* ShapeAtomic(PShape* shape) override { return nullptr; }
  void AddMaterialToGroup(PDNode* group, PMaterial* material) override {}
  PDNode* GroupCharacter(PDNode* group) override { return nullptr; }
  PNode* CreateMirrorTarget(const char* name, PMaterial* material, PDNode* parent) override {
    return nullptr;
  }
  void AttachCanvasTarget(const char* name, PMaterial* material, PDNode* parent) override {}
};

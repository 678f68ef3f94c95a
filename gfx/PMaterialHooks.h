#pragma once

class PDNode;
class PMaterial;
class PNode;
class PShape;
class RpAtomic;

// What a material asks of the scene graph and of the render targets above it: the shape
// classes and the level's groups and targets live in libraries that link this one, so they
// install their side here. The default object answers as an empty scene does.
class IMaterialScene {
 public:
  virtual ~IMaterialScene() = default;
  // The parent group of the shape's object; null when it has none.
  virtual PDNode* ShapeObjectGroup(PShape* shape) { return nullptr; }
  // The shape's destination blending value.
  virtual int ShapeDestBlending(PShape* shape) { return 0; }
  // The shape's render object.
  virtual RpAtomic* ShapeAtomic(PShape* shape) { return nullptr; }
  // The group keeps the material among its materials.
  virtual void AddMaterialToGroup(PDNode* group, PMaterial* material) {}
  // The group itself when it is a character, else null.
  virtual PDNode* GroupCharacter(PDNode* group) { return nullptr; }
  // A mirror render target of that name showing the material, added as a child of parent;
  // the target, or null when none can be made.
  virtual PNode* CreateMirrorTarget(const char* name, PMaterial* material, PDNode* parent) {
    return nullptr;
  }
  // The level's first canvas render target, else a new one of that name added to parent;
  // the material is registered with it.
  virtual void AttachCanvasTarget(const char* name, PMaterial* material, PDNode* parent) {}
};

IMaterialScene& MaterialScene();
// nullptr restores the default.
void InstallMaterialScene(IMaterialScene* scene);

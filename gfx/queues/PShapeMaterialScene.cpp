// The scene side of what materials ask of their shapes, answered through the shape nodes and
// their groups.
#include "gfx/PMaterialHooks.h"
#include "gfx/queues/PRenderQueueContainer.h"
#include "scene/nodes/PGroupCalls.h"
#include "scene/nodes/PShape.h"

namespace {

class PShapeMaterialScene : public IMaterialScene {
 public:
  PDNode* ShapeObjectGroup(PShape* shape) override {
    return shape != nullptr ? shape->GetParentGroup() : nullptr;
  }
  int ShapeDestBlending(PShape* shape) override {
    return shape != nullptr ? shape->GetDestBlending() : 0;
  }
  RpAtomic* ShapeAtomic(PShape* shape) override {
    return shape != nullptr ? shape->GetAtomic() : nullptr;
  }
  PDNode* GroupCharacter(PDNode* group) override { return PGroupCalls::GetCharacter(group); }
};

}  // namespace

void InstallShapeMaterialScene() {
  static PShapeMaterialScene scene;
  InstallMaterialScene(&scene);
}

// What the lights and the materials ask of the render targets above them: the lights' one
// shadow-map target and the materials' mirror and canvas targets.
#include "core/PInstalled.h"
#include "gfx/PMaterial.h"
#include "gfx/IMaterialScene.h"
#include "gfx/camera/PLight.h"
#include "gfx/targets/PRenderTarget.h"
#include "gfx/targets/PShadowMapRenderTarget.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PShapeMaterialScene.h"

namespace {

class ShadowMapTargetsImpl : public IShadowMapTargets {
 public:
  PNode* GetTarget() override { return PShadowMapRenderTarget::GetCurrent(); }
  PNode* CreateTarget(const char* name, PDNode* group) override {
    // The group owns the target; without one none is made.
    if (group == nullptr) {
      return nullptr;
    }
    PShadowMapRenderTarget* target = PShadowMapRenderTarget::CreateNamed(name);
    if (target != nullptr) {
      group->AddChild(target);
    }
    return target;
  }
  bool FindLight(PNode* target, PLight* light) override {
    PShadowMapRenderTarget* map = AsShadowMap(target);
    return map != nullptr && map->FindLight(light);
  }
  void AddLight(PNode* target, PLight* light) override {
    if (PShadowMapRenderTarget* map = AsShadowMap(target)) {
      map->AddLight(light);
    }
  }
  void RemoveLight(PNode* target, PLight* light) override {
    if (PShadowMapRenderTarget* map = AsShadowMap(target)) {
      map->RemoveLight(light);
    }
  }

 private:
  static PShadowMapRenderTarget* AsShadowMap(PNode* node) {
    return node != nullptr && node->IsOfType(PShadowMapRenderTarget::s_typeId)
               ? static_cast<PShadowMapRenderTarget*>(node)
               : nullptr;
  }
};

// The shapes' side, and the render targets that mirror and canvas materials use.
class TargetMaterialScene : public PShapeMaterialScene {
 public:
  PNode* CreateMirrorTarget(const char* name, PMaterial* material, PDNode* parent) override {
    // The parent owns the target; without one none is made.
    if (parent == nullptr) {
      return nullptr;
    }
    PMirrorRenderTarget* target = PMirrorRenderTarget::CreateNamed(name);
    if (target == nullptr) {
      return nullptr;
    }
    target->AddMaterial(material);
    parent->AddChild(target);
    return target;
  }
  void AttachCanvasTarget(const char* name, PMaterial* material, PDNode* parent) override {
    PCanvasRenderTarget* canvas = nullptr;
    if (PLevel* level = GetCurrentLevel()) {
      for (PNode* node : level->GetRenderTargets()) {
        if (node != nullptr && node->IsOfType(PCanvasRenderTarget::s_typeId)) {
          canvas = static_cast<PCanvasRenderTarget*>(node);
          break;
        }
      }
    }
    if (canvas == nullptr) {
      // The parent owns a new target; without one none is made.
      canvas = parent != nullptr ? PCanvasRenderTarget::CreateNamed(name) : nullptr;
      if (canvas == nullptr) {
        return;
      }
      parent->AddChild(canvas);
    }
    canvas->AddMaterial(material);
  }
};

ShadowMapTargetsImpl g_shadowMapTargets;
TargetMaterialScene g_targetMaterialScene;

}  // namespace

IShadowMapTargets& ShadowMapTargetsProvider() { return g_shadowMapTargets; }
IMaterialScene& MaterialSceneProvider() { return g_targetMaterialScene; }

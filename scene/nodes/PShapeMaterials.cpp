// PShape's side of the engine materials: one material per geometry material, the render
// queues of the material parts and the rules that names and materials impose.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/PMaterial.h"
#include "gfx/IMaterialScene.h"
#include "gfx/PRenderPass.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderGL.h"
#include "render/rw/RpAtomicRenderQueue.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpDrawState.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RwCore.h"
#include "render/shaders/CShaderMaster.h"
#include "scene/nodes/PGroupCalls.h"
#include "scene/nodes/PShape.h"
#include "scene/nodes/PShapeMaterialScene.h"

namespace {

bool MaterialNameHas(const char* name, const char* part) {
  return name != nullptr && std::strstr(name, part) != nullptr;
}

// A new material of that name, kept by the group when there is one, else by the shape.
PMaterial* NewMaterial(PDNode* group, const char* name, PArray<PMaterial>& created) {
  PMaterial* material = CreatePMaterial(name);
  if (material != nullptr && !PGroupCalls::AdoptMaterial(group, material)) {
    created.Add(material);
  }
  return material;
}

// Finalised materials never join the change list again; every other material has its
// change flag cleared when its shape refreshes its queues.
void ClearQueuedUnlessExempt(PMaterial* material) {
  if (material != nullptr && material->GetFinalised() == 0) {
    material->ClearChanged();
  }
}

// The draw of one batch of equal materials (an atomic render queue): each draw-list group's
// atomics, then the queue's own atomics, so that every shape pushed into it is drawn.
class SBatchSet {
 public:
  explicit SBatchSet(RpAtomicRenderQueue* queue) {
    if (queue == nullptr) {
      return;
    }
    const int groups = queue->GetDrawListCount();
    size_t total = size_t(std::max(queue->GetAtomicCount(), 0));
    for (int g = 0; g < groups; ++g) {
      if (IDrawListInfoRenderQueue* list = queue->GetDrawList(g)) {
        total += size_t(std::max(list->GetAtomicCount(), 0));
      }
    }
    m_atomics.reserve(total);  // the groups point into it
    for (int g = 0; g < groups; ++g) {
      IDrawListInfoRenderQueue* list = queue->GetDrawList(g);
      const int count = list != nullptr ? list->GetAtomicCount() : 0;
      if (count < 1) {
        continue;
      }
      const size_t first = m_atomics.size();
      for (int i = 0; i < count; ++i) {
        m_atomics.push_back(list->GetAtomic(i));
      }
      m_groups.push_back(RpAtomicGroup{m_atomics.data() + first, count});
    }
    const size_t singles = m_atomics.size();
    for (int i = 0; i < queue->GetAtomicCount(); ++i) {
      m_atomics.push_back(queue->GetAtomic(i));
    }
    m_set.groups = m_groups.data();
    m_set.groupCount = int(m_groups.size());
    m_set.singles = m_atomics.data() + singles;
    m_set.singleCount = int(m_atomics.size() - singles);
  }
  // The set to draw, or null when the draw is of the shape alone.
  const RpInstanceSet* Get() const {
    return m_set.groupCount > 0 || m_set.singleCount > 0 ? &m_set : nullptr;
  }

 private:
  std::vector<RpAtomic*> m_atomics;
  std::vector<RpAtomicGroup> m_groups;
  RpInstanceSet m_set;
};

// The pipeline's switches for one material's draw: whether the shape needs shaders (1: a
// material that carries a shader or names one, which the shaders light; 2: "Shader Usage" bit
// 0x4, every shape through the shaders with its own colours, so unlit shapes such as the menus
// keep their look), whether it receives the shadow drawn this frame, the material's light word,
// its water and the shape's decal flag. Restored after the draw, so that nothing drawn outside
// the shapes inherits them.
class SMaterialDrawState {
 public:
  SMaterialDrawState(const PMaterial* material, const RpMaterial* rpMaterial, int receiveShadows,
                     int decalMesh)
      : m_saved(g_RpDrawState) {
    RpDrawState& d = g_RpDrawState;
    const bool named = material->GetShader() != nullptr && *material->GetShader() != '\0';
    if (named || (rpMaterial != nullptr && RpMaterial::GetShader(rpMaterial) != nullptr)) {
      d.shaderEffect = 1;
    } else {
      d.shaderEffect = (g_DeviceState.shaderUsage & 0x4) != 0 ? 2 : 0;
    }
    // Shadows are applied only while a shadow map of this frame is there to sample.
    d.receiveShadows = receiveShadows != 0 && g_DeviceState.shadowMapRendered != 0 ? 1 : 0;
    d.shadowBits = g_ShaderShadowBit;
    // Phong materials light per pixel; the others take the lights' vertex word.
    d.lightWordChoice = material->GetUsePhong() != 0 ? 0 : 1;
    d.materialWater = material->GetWater() != 0 ? 1 : 0;
    d.materialDecal = decalMesh != 0 ? 1 : 0;
  }
  ~SMaterialDrawState() {
    RpDrawState& d = g_RpDrawState;
    d.shaderEffect = m_saved.shaderEffect;
    d.receiveShadows = m_saved.receiveShadows;
    d.shadowBits = m_saved.shadowBits;
    d.lightWordChoice = m_saved.lightWordChoice;
    d.materialWater = m_saved.materialWater;
    d.materialDecal = m_saved.materialDecal;
  }
  SMaterialDrawState(const SMaterialDrawState&) = delete;
  SMaterialDrawState& operator=(const SMaterialDrawState&) = delete;

 private:
  const RpDrawState m_saved;
};

}  // namespace

PDNode* PShapeMaterialScene::ShapeObjectGroup(PShape* shape) {
  return shape != nullptr ? shape->GetParentGroup() : nullptr;
}

int PShapeMaterialScene::ShapeDestBlending(PShape* shape) {
  return shape != nullptr ? shape->GetDestBlending() : 0;
}

RpAtomic* PShapeMaterialScene::ShapeAtomic(PShape* shape) {
  return shape != nullptr ? shape->GetAtomic() : nullptr;
}

void PShapeMaterialScene::AddMaterialToGroup(PDNode* group, PMaterial* material) {
  PGroupCalls::AdoptMaterial(group, material);
}

PDNode* PShapeMaterialScene::GroupCharacter(PDNode* group) {
  return PGroupCalls::GetCharacter(group);
}

void PShape::DeleteCreatedMaterials() {
  for (PMaterial* material : m_createdMaterials) {
    m_materials.Remove(material);
    if (m_mainMaterial == material) {
      m_mainMaterial = nullptr;
    }
  }
  m_createdMaterials.DeleteAll();
}

void PShape::SetMainMaterial(PMaterial* material) {
  m_mainMaterial = material;
  // Materials keep no render-pass records of their own: the pass values are the pipeline's.
  m_mainMaterialPass = nullptr;
}

int PShape::CreateMaterials() {
  RpGeometry* geometry = GetGeometry();
  if (geometry == nullptr) {
    return 0;
  }
  PDNode* group = GetParentGroup();
  const int count = geometry->GetNumMaterials();
  for (int i = 0; i < count; ++i) {
    RpMaterial* rpMaterial = geometry->GetMaterial(i);
    const char* name = rpMaterial != nullptr ? rpMaterial->GetName() : "";
    PMaterial* chosen = nullptr;
    if (name != nullptr && *name != '\0') {
      PMaterial* own = m_materials.FindByName(name);
      if (own != nullptr) {
        chosen = own;
      } else {
        chosen = PGroupCalls::GetMaterialByName(group, name);
        if (chosen == nullptr) {
          chosen = NewMaterial(group, name, m_createdMaterials);
        }
        if (chosen != nullptr) {
          m_materials.Add(chosen);
        }
      }
    } else {
      chosen = NewMaterial(group, "", m_createdMaterials);
      if (chosen != nullptr) {
        m_materials.Add(chosen);
      }
    }
    if (chosen == nullptr) {
      continue;
    }
    if (rpMaterial != nullptr) {
      chosen->AddRpMaterial(rpMaterial);
    }
    if (i == 0) {
      SetMainMaterial(chosen);
    }
  }
  return count;
}

void PShape::FillRenderQueues() {
  IRenderQueueContainer& container = Container();
  const int count = m_materials.GetCount();
  while (m_renderQueues.GetCount() < count) {
    m_renderQueues.Add(nullptr);
  }
  for (int i = 0; i < count; ++i) {
    m_renderQueues[i] = container.GetQueue(this, i);
    ClearQueuedUnlessExempt(m_materials[i]);
  }
}

void PShape::UpdateRenderQueues() {
  LeaveRenderQueues();
  FillRenderQueues();
}

void PShape::ApplyMaterialShadowRules() {
  const bool buildings = MaterialNameHas(GetName(), "buildingsShape");
  for (PMaterial* material : m_materials) {
    if (material == nullptr) {
      continue;
    }
    material->RegisterShape(this);
    if (buildings) {
      material->SetUsePhong(0);
      material->QueueChange();
    }
    if (material->GetUsePhong() == 0) {
      m_renderFlags &= ~kCastsShadows;
    }
    if (MaterialNameHas(material->GetName(), "skyDomeMat")) {
      m_renderFlags &= ~kCastsShadows;
      m_receiveShadows = 0;
    }
  }
}

void PShape::ClearMainMaterialThreshold() {
  if (m_mainMaterial != nullptr) {
    m_mainMaterial->SetAlphaThreshold(0);
    m_mainMaterial->QueueChange();
  }
}

void PShape::RenderMaterial(void* pass, int materialIndex, void* context) {
  // Listeners (blend shapes) update the geometry before its first material is drawn.
  if (materialIndex == 0 && GetEventListeners() != nullptr) {
    ThrowEvent("shape_render_start");
  }
  RpGeometry* geometry = GetGeometry();
  if (geometry == nullptr || materialIndex < 0 || materialIndex >= m_materials.GetCount() ||
      materialIndex >= geometry->GetNumMaterials()) {
    return;
  }
  PMaterial* material = m_materials[materialIndex];
  RpMaterial* rpMaterial = geometry->GetMaterial(materialIndex);
  const bool draw = m_renderCallback == nullptr || m_renderCallback->PreRender(this);
  // A render queue hands its batch as the context: the shapes of equal materials drawn with
  // this shape's material set-up.
  const SBatchSet batch(static_cast<RpAtomicRenderQueue*>(context));
  if (g_DeviceState.shadowPass != 0) {
    if (draw) {
      geometry->ShadowBegin(m_atomic, rpMaterial);
      geometry->ShadowRenderMaterial(m_atomic, materialIndex, batch.Get());
      geometry->ShadowEnd(m_atomic);
    }
  } else if (draw && material != nullptr &&
             (material->GetMirror() == 0 || g_RenderPass.reflectionPassActive != 0)) {
    g_RenderPass.drawingDecalMesh = m_isDecalMesh;
    const SMaterialDrawState state(material, rpMaterial, m_receiveShadows, m_isDecalMesh);
    material->Apply(this, rpMaterial);
    geometry->RenderBegin(m_atomic, rpMaterial);
    const bool wireframe = m_renderWireframe != 0;
    const int texturing = g_DeviceState.texturing;
    const bool lines = wireframe && g_DeviceState.wireframe == 0;
    if (wireframe) {
      g_DeviceState.texturing = 0;  // the white texture stands in
      RwSetTextureRasterState(nullptr);
    }
    if (lines) {
      g_GL.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    geometry->RenderMaterial(m_atomic, materialIndex, batch.Get());
    if (lines) {
      g_GL.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    g_DeviceState.texturing = texturing;
    geometry->RenderEnd(m_atomic);
    material->Restore(this, rpMaterial);
    g_RenderPass.drawingDecalMesh = 0;
  }
  if (m_renderCallback != nullptr) {
    m_renderCallback->PostRender(this);
  }
}

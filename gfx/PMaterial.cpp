/*
 * Holds a material's colours, blend and depth settings and its texture nodes, and turns them into
 * device state when a shape is drawn. Changes put the material into a shared list, and
 * RefreshChangedMaterials later walks that list to update the shapes concerned. Drawing calls
 * Apply, which ends in ApplyShader, and afterwards Restore, which undoes what the next draw must
 * not inherit. The state helpers skip GL calls when a cached value already matches, so code that
 * changes the same GL state directly would leave the cache wrong. Records are read back in exactly
 * the order they are written.
 */
#include "gfx/PMaterial.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/PInstalled.h"
#include "render/stream/PStream.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "gfx/IMaterialScene.h"
#include "gfx/PRenderPass.h"
#include "gfx/PTexture.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwTexture.h"
#include "render/shaders/CShaderMaster.h"

namespace {

using M = PMaterial;

}  // namespace

PNODE_DESCRIPTION(PMaterial) {
  // UseLightMap can be read, but its attribute and script setters do nothing. The three texture
  // node rows have no setter; scripts change textures by name. The shader and AlphaToCoverage are
  // reachable through script methods only, and the shader's script names are spelled with a small
  // s.
  static constexpr PClassRow kRows[] = {
      Attr::Row<ATTRTYPE_STRING, &M::GetTextureName, &M::SetTextureName>("TextureName"),
      Attr::Row<ATTRTYPE_STRING, &M::GetEnvTextureName, &M::SetEnvTextureName>("EnvTextureName"),
      Attr::Row<ATTRTYPE_STRING, &M::GetDualTextureName, &M::SetDualTextureName>("DualTextureName"),
      Attr::Row<ATTRTYPE_FLOAT4, &M::GetDiffuse, &M::SetDiffuse>("Diffuse"),
      Attr::Row<ATTRTYPE_FLOAT4, &M::GetAmbient, &M::SetAmbient>("Ambient"),
      Attr::Row<ATTRTYPE_FLOAT4, &M::GetEmissive, &M::SetEmissive>("Emissive"),
      Attr::Row<ATTRTYPE_FLOAT4, &M::GetSpecular, &M::SetSpecular>("Specular"),
      Attr::Row<ATTRTYPE_FLOAT, &M::GetTransparency, &M::SetTransparency>("Transparency"),
      Attr::Row<ATTRTYPE_FLOAT, &M::GetShininess, &M::SetShininess>("Shininess").Listed(0),
      Attr::Row<ATTRTYPE_BOOL, &M::GetUseLightMap, +[](M&, int) {}>("UseLightMap").Listed(1),
      Attr::Row<ATTRTYPE_BOOL, &M::GetZWrite, &M::SetZWrite>("ZWrite").Listed(2),
      Attr::Row<ATTRTYPE_BOOL, &M::GetZTest, &M::SetZTest>("ZTest").Listed(3),
      Attr::Row<ATTRTYPE_BOOL, &M::GetProjection, &M::SetProjection>("Projection").Listed(4),
      Attr::Row<ATTRTYPE_FLOAT, &M::GetProjectionScale, &M::SetProjectionScale>("ProjectionScale")
          .Listed(5),
      Attr::Row<ATTRTYPE_FLOAT, &M::GetProjectionRotation, &M::SetProjectionRotation>(
          "ProjectionRotation")
          .Listed(6),
      Attr::Row<ATTRTYPE_INT, &M::GetAlphaThreshold, &M::SetAlphaThreshold>("AlphaThreshold")
          .Listed(7),
      Attr::Row<ATTRTYPE_INT, &M::GetSrcBlending, &M::SetSrcBlending>("SrcBlending").Listed(8),
      Attr::Row<ATTRTYPE_INT, &M::GetDestBlending, &M::SetDestBlending>("DestBlending").Listed(9),
      Attr::Row<ATTRTYPE_INT, &M::GetFaceCulling, &M::SetFaceCulling>("FaceCulling").Listed(10),
      Attr::Row<ATTRTYPE_BOOL, &M::GetMirror, &M::SetMirror>("Mirror").Listed(11),
      Attr::Row<ATTRTYPE_STRING, &M::GetCanvasCameraName, &M::SetCanvasCameraName>(
          "CanvasCameraName")
          .Listed(12),
      Attr::Row<ATTRTYPE_BOOL, &M::GetWater, &M::SetWater>("Water").Listed(13),
      Attr::Row<ATTRTYPE_FLOAT, &M::GetFogDensity, &M::SetFogDensity>("FogDensity").Listed(14),
      Attr::Row<ATTRTYPE_BOOL, &M::GetUsePhong, &M::SetUsePhong>("UsePhong").Listed(15),
      Attr::Row<ATTRTYPE_BOOL, &M::GetForceAlphaThreshold, &M::SetForceAlphaThreshold>(
          "ForceAlphaThreshold")
          .Listed(16),
      Attr::Row<ATTRTYPE_BOOL, &M::GetTriggerColorByTransparency,
                &M::SetTriggerColorByTransparency>("TriggerColorByTransparency")
          .Listed(17),
      Attr::Row<ATTRTYPE_BOOL, &M::GetSubtractiveBlending, &M::SetSubtractiveBlending>(
          "SubtractiveBlending")
          .Listed(18),
      Attr::Row<ATTRTYPE_NODE, &M::GetTexture, nullptr>("Texture"),
      Attr::Row<ATTRTYPE_NODE, &M::GetDualTexture, nullptr>("DualTexture"),
      Attr::Row<ATTRTYPE_NODE, &M::GetEnvTexture, nullptr>("EnvTexture"),
      // The script methods, in their table order.
      Script::Method<&M::GetEnvTextureName>("GetEnvTextureName"),
      Script::Action<&M::SetEnvTextureName>("SetEnvTextureName"),
      Script::Method<&M::GetDualTextureName>("GetDualTextureName"),
      Script::Action<&M::SetDualTextureName>("SetDualTextureName"),
      Script::Method<&M::GetTextureName>("GetTextureName"),
      Script::Action<&M::SetTextureName>("SetTextureName"),
      Script::Method<&M::GetFaceCulling>("GetFaceCulling"),
      Script::Action<&M::SetFaceCulling>("SetFaceCulling"),
      Script::Action<&M::SetDestBlending>("SetDestBlending"),
      Script::Method<&M::GetDestBlending>("GetDestBlending"),
      Script::Action<&M::SetSrcBlending>("SetSrcBlending"),
      Script::Method<&M::GetSrcBlending>("GetSrcBlending"),
      Script::Method<&M::GetUseLightMap>("GetUseLightMap"),
      Script::Action<+[](M&, int) {}>("SetUseLightMap"),
      Script::Method<&M::GetZWrite>("GetZWrite"),
      Script::Action<&M::SetZWrite>("SetZWrite"),
      Script::Method<&M::GetZTest>("GetZTest"),
      Script::Action<&M::SetZTest>("SetZTest"),
      Script::Method<&M::GetShader>("Getshader"),
      Script::Action<&M::SetShader>("Setshader"),
      Script::Method<&M::GetTexture>("GetTexture"),
      Script::Method<&M::GetEnvTexture>("GetEnvTexture"),
      Script::Method<&M::GetDualTexture>("GetDualTexture"),
      Script::Method<&M::GetDiffuse>("GetDiffuse"),
      Script::Action<&M::SetDiffuse>("SetDiffuse"),
      Script::Method<&M::GetAmbient>("GetAmbient"),
      Script::Action<&M::SetAmbient>("SetAmbient"),
      Script::Method<&M::GetSpecular>("GetSpecular"),
      Script::Action<&M::SetSpecular>("SetSpecular"),
      Script::Method<&M::GetEmissive>("GetEmissive"),
      Script::Action<&M::SetEmissive>("SetEmissive"),
      Script::Method<&M::GetShininess>("GetShininess"),
      Script::Action<&M::SetShininess>("SetShininess"),
      Script::Action<&M::SetTransparency>("SetTransparency"),
      Script::Method<&M::GetTransparency>("GetTransparency"),
      Script::Action<&M::SetAlphaThreshold>("SetAlphaThreshold"),
      Script::Method<&M::GetAlphaThreshold>("GetAlphaThreshold"),
      Script::Method<&M::GetMirror>("GetMirror"),
      Script::Action<&M::SetMirror>("SetMirror"),
      Script::Method<&M::GetCanvasCameraName>("GetCanvasCameraName"),
      Script::Action<&M::SetCanvasCameraName>("SetCanvasCameraName"),
      Script::Method<&M::GetWater>("GetWater"),
      Script::Action<&M::SetWater>("SetWater"),
      Script::Method<&M::GetProjection>("GetProjection"),
      Script::Action<&M::SetProjection>("SetProjection"),
      Script::Method<&M::GetProjectionScale>("GetProjectionScale"),
      Script::Action<&M::SetProjectionScale>("SetProjectionScale"),
      Script::Method<&M::GetProjectionRotation>("GetProjectionRotation"),
      Script::Action<&M::SetProjectionRotation>("SetProjectionRotation"),
      Script::Method<&M::GetAlphaToCoverage>("GetAlphaToCoverage"),
      Script::Action<&M::SetAlphaToCoverage>("SetAlphaToCoverage"),
      Script::Method<&M::GetUsePhong>("GetUsePhong"),
      Script::Action<&M::SetUsePhong>("SetUsePhong"),
      Script::Method<&M::GetForceAlphaThreshold>("GetForceAlphaThreshold"),
      Script::Action<&M::SetForceAlphaThreshold>("SetForceAlphaThreshold"),
      Script::Method<&M::GetFogDensity>("GetFogDensity"),
      Script::Action<&M::SetFogDensity>("SetFogDensity"),
      Script::Method<&M::GetTriggerColorByTransparency>("GetTriggerColorByTransparency"),
      Script::Action<&M::SetTriggerColorByTransparency>("SetTriggerColorByTransparency"),
      Script::Method<&M::GetSubtractiveBlending>("GetSubtractiveBlending"),
      Script::Action<&M::SetSubtractiveBlending>("SetSubtractiveBlending"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Material", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PMaterial);

// --- Render state through the device's cache ---

int SetAlphaTestThreshold(int threshold) {
  tagDEVICESTATE& s = g_DeviceState;
  // In a shadow pass, or where the alpha test is not allowed, each request becomes 0, which
  // switches the test off.
  if (s.alphaTestAllowed == 0 || s.shadowPass != 0) {
    threshold = 0;
  }
  const int enabled = threshold != 0 ? 1 : 0;
  if (threshold == s.alphaRef && enabled == s.alphaTestEnable) {
    return 1;
  }
  s.alphaRef = threshold;
  s.alphaTestEnable = enabled;
  // With GL_GEQUAL a fragment passes when its alpha is at least the threshold.
  s.alphaFunc = GL_GEQUAL;
  SetAlphaFunc(GL_GEQUAL, threshold);
  ApplyAlphaTestState(enabled);
  ++s.stateChanges;
  return 1;
}

namespace {

// The GL factor of a blend code in table, or -1 when it gives none.
int BlendFactor(const int* table, int code) {
  // Blend codes reach this point unchecked from attributes and scripts, so the range test keeps
  // the table read in bounds.
  if (code < 0 || code >= kRwBlendTableSize) {
    return -1;
  }
  return table[code];
}

// The factor of the cached code of the other side; its default when that gives none.
int CachedFactor(const int* table, int code, int fallback) {
  // glBlendFunc needs both factors at once. If the other side's cached code has no factor, its
  // default stands in, so a bad code on one side does not block the other.
  const int factor = BlendFactor(table, code);
  return factor >= 0 ? factor : BlendFactor(table, fallback);
}

}  // namespace

namespace {

// One side of the blend function: the code (0: the side's default) is cached, and glBlendFunc
// issued with the other side's cached factor when the side's table gives a factor for it.
struct BlendSide {
  int* cached;
  const int* table;
  int fallback;
};

void SetBlendCode(const BlendSide& side, const BlendSide& other, bool source, int code) {
  if (code == 0) {
    code = side.fallback;
  }
  // The comparison comes after 0 has been replaced, so asking for 0 while the default is cached
  // costs no GL call.
  if (code == *side.cached) {
    return;
  }
  *side.cached = code;
  // A code without a factor is cached all the same, but GL keeps its previous function. Repeating
  // that code then returns early above.
  const int factor = BlendFactor(side.table, code);
  if (factor < 0) {
    return;
  }
  const int otherFactor = CachedFactor(other.table, *other.cached, other.fallback);
  // The source factor is the first argument, so the flag decides which of the two belongs to the
  // side being set.
  g_GL.glBlendFunc(GLenum(source ? factor : otherFactor), GLenum(source ? otherFactor : factor));
  g_RwCore.srcFactor = source ? factor : otherFactor;
  g_RwCore.dstFactor = source ? otherFactor : factor;
  ++g_DeviceState.stateChanges;
}

// The two defaults together give ordinary alpha blending: source times alpha plus destination
// times one minus alpha.
BlendSide SourceSide() {
  return {&g_RwCore.srcBlend, g_RwSrcBlendTable, PMaterial::kBlendSrcAlpha};
}
BlendSide DestinationSide() {
  return {&g_RwCore.dstBlend, g_RwDstBlendTable, PMaterial::kBlendInvSrcAlpha};
}

}  // namespace

void SetSrcBlendCode(int code) { SetBlendCode(SourceSide(), DestinationSide(), true, code); }
void SetDestBlendCode(int code) { SetBlendCode(DestinationSide(), SourceSide(), false, code); }

void SetDepthTestCached(int on) {
  // Reducing the value to 0 or 1 lets a request of 5 match a cached 1.
  on = on != 0 ? 1 : 0;
  tagDEVICESTATE& s = g_DeviceState;
  if (s.depthTest == on) {
    return;
  }
  s.depthTest = on;
  if (on != 0) {
    g_GL.glEnable(GL_DEPTH_TEST);
  } else {
    g_GL.glDisable(GL_DEPTH_TEST);
  }
  ++s.stateChanges;
}

// In GL the depth buffer is not written while the depth test is disabled, so this mask has an
// effect only together with SetDepthTestCached(1).
void SetDepthWriteCached(int on) {
  on = on != 0 ? 1 : 0;
  tagDEVICESTATE& s = g_DeviceState;
  if (s.depthWrite == on) {
    return;
  }
  s.depthWrite = on;
  g_GL.glDepthMask(on != 0 ? GL_TRUE : GL_FALSE);
  ++s.stateChanges;
}

void SetBlendSubtract(int on) {
  on = on != 0 ? 1 : 0;
  if (g_DeviceState.blendEquation == on) {
    return;
  }
  // The cached equation is not written in this function, which relies on SetBlendEquation to keep
  // it current.
  SetBlendEquation(on);
  ++g_DeviceState.stateChanges;
}

// --- The change list ---

PChangedMaterials& ChangedMaterialList() {
  // A function-local static is built on first use, so a material that queues itself during static
  // initialisation finds the list ready.
  static PChangedMaterials list;
  return list;
}

void PChangedMaterials::Add(PMaterial* material) {
  // Compacting only when at least half of the slots are holes keeps adding cheap on average. With
  // 10 slots and 5 holes the list shrinks to 5, and the new material takes slot 5.
  if (m_holes > 0 && m_holes * 2 >= m_slots.size()) {
    Compact();
  }
  material->m_changeSlot = int(m_slots.size());
  ++material->m_changeEntries;
  m_slots.push_back(material);
}

// Removes a material from the list, which must happen before it is destroyed. Its slots are set to
// null instead of being erased, so the slot numbers stored in other materials stay right.
void PChangedMaterials::Forget(PMaterial* material) {
  if (material->m_changeEntries <= 0) {
    return;
  }
  const auto slot = std::size_t(material->m_changeSlot);
  // A single entry is found directly through the stored slot. With several, the whole list is
  // searched, because the material remembers only its latest slot.
  if (material->m_changeEntries == 1) {
    if (slot < m_slots.size() && m_slots[slot] == material) {
      m_slots[slot] = nullptr;
      ++m_holes;
    }
  } else {
    for (PMaterial*& entry : m_slots) {
      if (entry == material) {
        entry = nullptr;
        ++m_holes;
      }
    }
  }
  material->m_changeEntries = 0;
  material->m_changeSlot = -1;
}

void PChangedMaterials::RemoveFirst(int n) {
  // The count n refers to live entries, and the loops below dereference each slot, so the holes
  // have to go first. n must not exceed the number of live entries.
  Compact();
  for (int i = 0; i < n; ++i) {
    --m_slots[std::size_t(i)]->m_changeEntries;
  }
  m_slots.erase(m_slots.begin(), m_slots.begin() + n);
  // The remaining entries have moved down: after removing 2 of 5, old slots 2, 3 and 4 are 0, 1
  // and 2. A material with no entry left keeps an outdated slot number, which Forget does not read
  // once the entry count is 0.
  for (std::size_t i = 0; i < m_slots.size(); ++i) {
    m_slots[i]->m_changeSlot = int(i);
  }
}

void PChangedMaterials::Compact() const {
  if (m_holes == 0) {
    return;
  }
  // Entries move down in place and keep their order: A, null, B, null, C becomes A, B, C with
  // slots 0, 1 and 2. A material listed twice ends with its later slot, as Add would leave it.
  std::size_t kept = 0;
  for (PMaterial* material : m_slots) {
    if (material != nullptr) {
      material->m_changeSlot = int(kept);
      m_slots[kept++] = material;
    }
  }
  m_slots.resize(kept);
  m_holes = 0;
}

void RefreshChangedMaterials(void (*updateShape)(PShape* shape)) {
  PChangedMaterials& list = ChangedMaterialList();
  // A shape's update may queue materials again; those wait for the next refresh.
  const int count = list.GetCount();
  // The count is read again on each turn, because a shape's update may destroy materials and
  // shorten the list.
  for (int i = 0; i < count && i < list.GetCount(); ++i) {
    PMaterial* material = list[i];
    for (PShape* shape : material->GetShapes()) {
      updateShape(shape);
    }
  }
  // The flags are cleared in a pass of their own, after the shapes have been updated. Until then
  // QueueChange adds no second entry for a material that is still flagged.
  for (int i = 0; i < count && i < list.GetCount(); ++i) {
    PMaterial* material = list[i];
    if (material->GetFinalised() == 0) {
      material->ClearChanged();
    }
  }
  // Entries queued while refreshing stay for the next frame.
  list.RemoveFirst(count < list.GetCount() ? count : list.GetCount());
}

PMaterial* CreatePMaterial(const char* name) { return PMaterial::CreateNamed(name); }

// --- Life ---

// Materials queued before keep their entries (they are flagged and would not be queued again).
PMaterial::PMaterial() = default;

PMaterial::~PMaterial() {
  // The list holds plain pointers, so this entry must go before the memory does. The texture nodes
  // belong to the material and are deleted with it.
  ChangedMaterialList().Forget(this);
  delete m_texture;
  delete m_envTexture;
  delete m_dualTexture;
}

void PMaterial::QueueChange() {
  // The flag limits a material to one new entry however many of its values change before the next
  // refresh. A finalised material is no longer queued.
  if (m_finalised != 0 || m_changed == 1) {
    return;
  }
  m_changed = 1;
  ChangedMaterialList().Add(this);
}

void PMaterial::FinalCleanup() {
  // Set first, so that nothing done during the cleanup can queue the material again. Each slot is
  // cleared after its delete, which leaves the destructor nothing to delete twice.
  m_finalised = 1;
  PDNode::FinalCleanup();
  for (PTexture** slot : {&m_texture, &m_dualTexture, &m_envTexture}) {
    if (*slot != nullptr) {
      (*slot)->FinalCleanup();
      delete *slot;
      *slot = nullptr;
    }
  }
}

// Gives this material a node of its own that uses the same RwTexture as the source's node. Without
// a source, or when cloning fails, the slot keeps what it held; the old node is deleted only once
// the new one is ready.
void PMaterial::CloneTextureNode(PTexture* source, PTexture*& slot) {
  if (source == nullptr) {
    return;
  }
  auto* copy = static_cast<PTexture*>(source->Clone(nullptr));
  if (copy == nullptr) {
    return;
  }
  copy->Attach(this, source->GetRwTexture());
  delete slot;
  slot = copy;
}

PNode* PMaterial::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreatePMaterial(GetName());
  }
  // A target of another type is handed back unchanged, since the cast below would be invalid for
  // it.
  if (target == nullptr || !target->IsOfType(s_typeId)) {
    return target;
  }
  PDNode::Clone(target);
  auto* copy = static_cast<PMaterial*>(target);
  copy->StoreQueued(copy->m_shader, m_shader);
  copy->SetFaceCulling(m_faceCulling);
  copy->SetDestBlending(m_destBlending);
  copy->SetSrcBlending(m_srcBlending);
  copy->SetZTest(m_zTest);
  copy->SetZWrite(m_zWrite);
  copy->StoreQueued(copy->m_triggerColorByTransparency, m_triggerColorByTransparency);
  copy->SetAlphaThreshold(m_alphaThreshold);
  copy->SetAmbient(m_ambient);
  // SetDiffuse takes its colour by value, so the shared buffer behind GetDiffuse does no harm
  // here. It ignores the alpha component, which SetStoredTransparency copies below.
  copy->SetDiffuse(GetDiffuse());
  copy->SetEmissive(m_emissive);
  copy->SetSpecular(m_specular);
  copy->SetShininess(m_shininess);
  copy->SetFogDensity(m_fogDensity);
  copy->SetStoredTransparency(GetTransparency());
  copy->StoreQueued(copy->m_mirror, m_mirror);
  // A copy that has no shape yet gets its mirror target from RegisterShape instead.
  if (copy->m_mirror != 0 && copy->IsInitialized()) {
    copy->CreateMirrorTarget();
  }
  copy->SetWater(m_water);
  copy->StoreQueued(copy->m_projection, m_projection);
  copy->StoreQueued(copy->m_projectionScale, m_projectionScale);
  copy->StoreQueued(copy->m_projectionRotation, m_projectionRotation);
  copy->StoreQueued(copy->m_alphaToCoverage, m_alphaToCoverage);
  copy->SetUsePhong(m_usePhong);
  copy->SetForceAlphaThreshold(m_forceAlphaThreshold);
  copy->CloneTextureNode(m_texture, copy->m_texture);
  copy->CloneTextureNode(m_dualTexture, copy->m_dualTexture);
  copy->CloneTextureNode(m_envTexture, copy->m_envTexture);
  copy->StoreQueued(copy->m_subtractiveBlending, m_subtractiveBlending);
  return target;
}

// --- Colours ---

namespace {

// trunc(value) as an int; a value beyond the int range (or not a number, which files and
// scripts can give) is clamped (0 for not a number) instead of being undefined.
int TruncToInt(float value) {
  // Only a value that is not a number differs from itself.
  if (!(value == value)) {
    return 0;
  }
  // 2147483520 is the largest float below 2 to the power of 31, so the cast at the end sees only
  // values an int can hold.
  if (value >= 2147483520.0f) {
    return std::numeric_limits<int>::max();
  }
  if (value <= -2147483648.0f) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(value);
}

// Truncates and then wraps instead of clamping: 0.5 gives 127 and 1.0 gives 255, but 2.0 gives
// 510, which wraps to 254.
std::uint8_t ColourByte(float component) {
  return static_cast<std::uint8_t>(TruncToInt(component * 255.0f) & 0xff);
}

// 255 - the opacity steps of a transparency, modulo 256.
std::uint8_t OpacityByte(int steps) {
  // 64 steps give 191 and 256 steps wrap to 255. Unsigned arithmetic keeps extreme step counts
  // from overflowing.
  return static_cast<std::uint8_t>((255u - static_cast<unsigned>(steps)) & 0xffu);
}

bool SameVec4(const PVec4& a, const PVec4& b) {
  // The comparison is exact, and a vector with a component that is not a number equals nothing,
  // not even itself.
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

}  // namespace

// Sets red, green and blue only. The alpha byte belongs to the transparency setters, so the
// colour's w has no effect here.
void PMaterial::SetDiffuse(PVec4 colour) {
  m_diffuse[0] = ColourByte(colour.x);
  m_diffuse[1] = ColourByte(colour.y);
  m_diffuse[2] = ColourByte(colour.z);
  if (IsInitialized()) {
    m_stateFlags |= kStateDiffuseChanged;
  }
  QueueChange();
}

const PVec4& PMaterial::GetDiffuse() const {
  // One buffer serves all materials, so the next call on any material overwrites the result. Copy
  // the value before calling again, and do not call from two threads at once.
  static PVec4 buffer;
  buffer = PVec4{m_diffuse[0] / 255.0f, m_diffuse[1] / 255.0f, m_diffuse[2] / 255.0f,
                 m_diffuse[3] / 255.0f};
  return buffer;
}

void PMaterial::SetDiffuseRGBA(std::uint32_t rgba) {
  // Red sits in the highest byte: 0xFF800040 gives 255, 128, 0 and alpha 64. Unlike SetDiffuse,
  // this changes the opacity too.
  m_diffuse[0] = std::uint8_t(rgba >> 24);
  m_diffuse[1] = std::uint8_t(rgba >> 16);
  m_diffuse[2] = std::uint8_t(rgba >> 8);
  m_diffuse[3] = std::uint8_t(rgba);
  if (IsInitialized()) {
    m_stateFlags |= kStateDiffuseChanged;
  }
  QueueChange();
}

void PMaterial::SetTransparency(float transparency) {
  // Truncates the step count: 0.25 gives 63.75, so 63 steps and alpha 192. An unchanged alpha
  // returns early and queues nothing.
  const std::uint8_t alpha = OpacityByte(TruncToInt(255.0f * transparency));
  if (alpha == m_diffuse[3]) {
    return;
  }
  m_diffuse[3] = alpha;
  QueueChange();
}

void PMaterial::SetStoredTransparency(float transparency) {
  // Rounds, so that a value from GetTransparency leads back to the same alpha. Alpha 100 reads as
  // about 0.6078, which is 155 steps and alpha 100 again; with truncation a tiny float error could
  // give 154 steps and alpha 101.
  const std::uint8_t alpha = OpacityByte(TruncToInt(std::round(255.0f * transparency)));
  if (alpha == m_diffuse[3]) {
    return;
  }
  m_diffuse[3] = alpha;
  QueueChange();
}

float PMaterial::GetTransparency() const { return 1.0f - m_diffuse[3] / 255.0f; }

void PMaterial::SetAmbient(PVec4 colour) { StoreQueued(m_ambient, colour); }
void PMaterial::SetSpecular(PVec4 colour) { StoreQueued(m_specular, colour); }
void PMaterial::SetEmissive(PVec4 colour) { StoreQueued(m_emissive, colour); }
void PMaterial::SetShininess(float shininess) { StoreQueued(m_shininess, shininess); }

// --- Settings ---

void PMaterial::SetFaceCulling(int mode) { StoreQueued(m_faceCulling, mode); }
void PMaterial::SetSrcBlending(int code) { StoreQueued(m_srcBlending, code); }
void PMaterial::SetDestBlending(int code) { StoreQueued(m_destBlending, code); }
void PMaterial::SetZWrite(int on) { StoreQueued(m_zWrite, on); }
void PMaterial::SetZTest(int on) { StoreQueued(m_zTest, on); }
void PMaterial::SetAlphaThreshold(int threshold) { StoreQueued(m_alphaThreshold, threshold); }
void PMaterial::SetWater(int water) { StoreQueued(m_water, water); }
void PMaterial::SetUsePhong(int on) { StoreQueued(m_usePhong, on); }
void PMaterial::SetForceAlphaThreshold(int on) { StoreQueued(m_forceAlphaThreshold, on); }
void PMaterial::SetFogDensity(float density) { StoreQueued(m_fogDensity, density); }

void PMaterial::SetMirror(int mirror) {
  m_mirror = mirror;
  // Before the first shape is registered only the value is stored, and RegisterShape creates the
  // target later.
  if (IsInitialized()) {
    CreateMirrorTarget();
  }
}

void PMaterial::SetTriggerColorByTransparency(int on) {
  m_triggerColorByTransparency = on;
  UpdateTriggerColor();
}

// --- Textures ---

void PMaterial::RenameTexture(PTexture* node, const char* name) {
  // Without a node the name is dropped, so the name setters cannot give a material its first
  // texture.
  if (node != nullptr) {
    node->SetTextureName(name);
    QueueChange();
  }
}

void PMaterial::SetTextureName(const char* name) { RenameTexture(m_texture, name); }
void PMaterial::SetEnvTextureName(const char* name) { RenameTexture(m_envTexture, name); }
void PMaterial::SetDualTextureName(const char* name) { RenameTexture(m_dualTexture, name); }

const char* PMaterial::GetTextureName() const { return PTexture::NameOf(m_texture); }
const char* PMaterial::GetEnvTextureName() const { return PTexture::NameOf(m_envTexture); }
const char* PMaterial::GetDualTextureName() const { return PTexture::NameOf(m_dualTexture); }

// The slot owns the node it is given: the destructor and FinalCleanup delete it, so nobody else
// may.
void PMaterial::SetTextureNode(PTexture* texture) { StoreQueued(m_texture, texture); }
void PMaterial::SetEnvTextureNode(PTexture* texture) { StoreQueued(m_envTexture, texture); }
void PMaterial::SetDualTextureNode(PTexture* texture) { StoreQueued(m_dualTexture, texture); }

void PMaterial::SetTextureRaster(RwTexture* texture) {
  // A null texture leaves the present node alone, though the material is still queued. The first
  // texture creates a node named after it; later ones are put into that same node.
  if (texture != nullptr) {
    if (m_texture == nullptr) {
      PTexture* node = CreatePTexture(texture->GetName());
      if (node != nullptr) {
        node->Attach(this, texture);
        m_texture = node;
      }
    } else {
      m_texture->SetRwTexture(texture);
    }
  }
  QueueChange();
}

void PMaterial::SetTextureTransformFlag(int flag) {
  if (flag == m_textureTransform) {
    return;
  }
  m_textureTransform = flag;
  // The flag lives in each render material, so a change has to be passed to the ones already
  // added.
  for (RpMaterial* material : m_rpMaterials) {
    RpMaterial::SetTextureMatrixFlag(material, flag);
  }
  QueueChange();
}

// --- Registration ---

void PMaterial::RegisterShape(PShape* shape) {
  m_shapes.Add(shape);
  // Each shape is added to the list, but only the first one goes further: it decides the parent
  // group, the character and the render targets.
  if (IsInitialized()) {
    return;
  }
  SetNodeState(kInitialized);
  IMaterialScene& scene = MaterialScene();
  PDNode* group = scene.ShapeObjectGroup(shape);
  SetParentGroup(group);
  if (group != nullptr) {
    scene.AddMaterialToGroup(group, this);
    PDNode* character = scene.GroupCharacter(group);
    if (character != nullptr) {
      m_character = character;
    }
  }
  // A positive blending value on the first shape turns this option on for the whole material, and
  // so for shapes registered later.
  if (scene.ShapeDestBlending(shape) > 0) {
    m_triggerColorByTransparency = 1;
  }
  // The parent group and the first shape must be in place by now, since CreateMirrorTarget uses
  // the group for the name and the shape for the target's parent.
  if (m_mirror != 0) {
    CreateMirrorTarget();
  }
  if (!m_canvasCameraName.IsEmpty()) {
    scene.AttachCanvasTarget(m_canvasCameraName.c_str(), this, group);
  }
}

void PMaterial::CreateMirrorTarget() {
  PDNode* group = GetParentGroup();
  char name[512];
  // Group "Hall" and material "Floor" give "Hall_Floor_mirrorRT"; without a group the name starts
  // with the underscore. Names beyond 511 characters are cut off.
  std::snprintf(name, sizeof(name), "%s_%s_mirrorRT", group != nullptr ? group->GetName() : "",
                GetName());
  IMaterialScene& scene = MaterialScene();
  PDNode* parent = m_shapes.IsEmpty() ? nullptr : scene.ShapeObjectGroup(m_shapes[0]);
  scene.CreateMirrorTarget(name, this, parent);
}

void PMaterial::AddRpMaterial(RpMaterial* material) {
  if (material == nullptr) {
    return;
  }
  m_rpMaterials.Add(material);
  // Each render material gets the surface values, including those added after the first.
  RpMaterial::SetSurfaceProperties(material, m_surface[0], m_surface[1], m_surface[2]);
  // Only the first render material lends its textures to the nodes; later ones are just
  // registered.
  if (m_rpMaterials.GetCount() != 1) {
    return;
  }
  RwTexture* base = material->GetSlotTexture(RpMaterial::kBase);
  if (m_texture == nullptr && base != nullptr) {
    SetTextureRaster(base);
  }
  const struct {
    PTexture** slot;
    RpMaterial::Slot from;
  } kLent[] = {{&m_envTexture, RpMaterial::kEnvironment}, {&m_dualTexture, RpMaterial::kDual}};
  for (const auto& lent : kLent) {
    RwTexture* texture = material->GetSlotTexture(lent.from);
    // A node that is already set wins over the texture the render material brings.
    if (*lent.slot != nullptr || texture == nullptr) {
      continue;
    }
    PTexture* node = CreatePTexture("noName");
    if (node != nullptr) {
      node->Attach(this, texture);
      StoreQueued(*lent.slot, node);
    }
  }
}

// --- Drawing ---

namespace {

constexpr double kDegreesToRadians = 0.0174532924;
constexpr float kQuarterPi = 0.785398185f;

}  // namespace

void PMaterial::Apply(PShape* shape, RpMaterial* material) {
  ::SetFaceCulling(m_faceCulling);
  SetDepthTestCached(m_zTest);
  int depthWrite = m_zWrite;
  // While a decal mesh is drawn, its priority replaces the material's own setting: priorities up
  // to 2 write depth, higher ones do not.
  if (g_RenderPass.drawingDecalMesh != 0) {
    depthWrite = g_RenderPass.currentDecalPriority <= 2 ? 1 : 0;
  }
  SetDepthWriteCached(depthWrite);
  SetAlphaTestThreshold(m_alphaThreshold);
  // Subtraction is only ever switched on here and is switched off in Restore, so each Apply needs
  // its Restore or the next material would subtract too.
  if (m_subtractiveBlending != 0) {
    SetBlendSubtract(1);
  }
  SetSrcBlendCode(m_srcBlending);
  SetDestBlendCode(m_destBlending);

  PVec4 diffuse = GetDiffuse();
  if (m_triggerColorByTransparency != 0) {
    // All four components are scaled, so the opacity enters the alpha twice: byte 128 gives 0.502
    // and then 0.252.
    const float opacity = m_diffuse[3] / 255.0f;
    diffuse =
        PVec4{diffuse.x * opacity, diffuse.y * opacity, diffuse.z * opacity, diffuse.w * opacity};
  }
  // A shadow pass stops after the depth, alpha and blend state. Restore makes the same test,
  // because no shader has been bound in that case.
  if (g_DeviceState.shadowPass != 0) {
    return;
  }
  SetMaterialAmbient(m_ambient.x, m_ambient.y, m_ambient.z, m_ambient.w);
  SetMaterialDiffuse(diffuse.x, diffuse.y, diffuse.z, diffuse.w);
  SetMaterialEmissive(m_emissive.x, m_emissive.y, m_emissive.z, m_emissive.w);
  SetMaterialSpecular(m_specular.x, m_specular.y, m_specular.z, m_specular.w);
  SetSpecularLevel(m_shininess);

  if (material != nullptr) {
    if (m_texture != nullptr) {
      m_texture->ApplyToRpMaterial(material);
    }
    RpMaterial::SetTexture(material, PTexture::RwTextureOf(m_texture));
    if (m_dualTexture != nullptr) {
      m_dualTexture->ApplyToRpMaterial(material);
      RpMaterial::SetDualTexture(material, PTexture::RwTextureOf(m_dualTexture),
                                 material->GetDualParameter(0), material->GetDualParameter(1));
    } else {
      // The empty slot is set explicitly, so the render material keeps no second texture from an
      // earlier draw. The two dual parameters are passed back unchanged.
      RpMaterial::SetDualTexture(material, nullptr, material->GetDualParameter(0),
                                 material->GetDualParameter(1));
    }
    if (m_envTexture != nullptr) {
      m_envTexture->ApplyToRpMaterial(material);
    }
    RpMaterial::SetEnvTexture(material, PTexture::RwTextureOf(m_envTexture));
  }

  if (m_projection != 0 && g_RenderPass.suppressProjection == 0) {
    const float eye[4] = {0.0f, 5.0f, 0.0f, 1.0f};
    const float target[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float up[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // The attribute is in degrees: 90 becomes about 1.5708 radians. The projector sits 5 units up
    // the y axis and looks down at the origin, so z serves as its up direction.
    const auto roll = static_cast<float>(m_projectionRotation * kDegreesToRadians);
    SetTextureProjectorMatrix(eye, target, up, roll, kQuarterPi, 1.0f, 0.1f, 10000.0f,
                              m_projectionScale);
  }
  ApplyShader(shape, material);
}

void PMaterial::ApplyShader(PShape* shape, RpMaterial* material) {
  CShader* shader = material != nullptr ? RpMaterial::GetShader(material) : nullptr;
  // Materials without a shader, and mirror and water materials, take only the fog factor.
  // EndShader repeats these conditions, so change both together or a shader would be unbound
  // without having been bound, or stay bound.
  if (shader == nullptr || m_mirror != 0 || m_water != 0) {
    ApplyFog();
    return;
  }
  g_ShaderMaster.BindMaterialShader(shader);
  PMatrix world;
  // The identity remains in use when the shape has no render object or the object has no frame.
  MatrixIdentity(world);
  bool skinned = false;
  RpAtomic* atomic = MaterialScene().ShapeAtomic(shape);
  if (atomic != nullptr) {
    RwFrame* frame = RpAtomic::GetFrame(atomic);
    if (frame != nullptr) {
      world = RwFrame::GetWorldMatrix(frame);
    }
    RpGeometry* geometry = RpAtomic::GetGeometry(atomic);
    skinned = geometry != nullptr && geometry->GetSkin() != nullptr;
  }
  g_ShaderMaster.SetEffectMatrix("mWorld", world.m);
  const PMatrix& view = g_DeviceMatrices.view;
  const PMatrix& projection = g_DeviceMatrices.projection;
  PMatrix viewProj;
  MatrixMultiply4x4(view, projection, viewProj);
  PMatrix main = viewProj;
  // For skinned geometry mMain leaves out the world matrix, so the vertices have to reach world
  // space before mMain is applied. Other geometry gets world times view times projection.
  if (!skinned) {
    MatrixMultiply4x4(world, viewProj, main);
  }
  g_ShaderMaster.SetEffectMatrix("mView", view.m);
  g_ShaderMaster.SetEffectMatrix("mMain", main.m);
  g_ShaderMaster.SetEffectVector("vEyePos", &view.m[12], 4);
  // The matrices and the vector are set before this commit so that they take effect together for
  // the coming draw.
  g_ShaderMaster.CommitEffect();
}

void PMaterial::ApplyFog() {
  // Fog added to an additively blended surface would brighten what lies behind it, so the factor
  // becomes 0. The test reads the cached blend codes, so Apply must set those first.
  const bool additive = g_RwCore.srcBlend == kBlendOne || g_RwCore.dstBlend == kBlendOne;
  g_RenderPass.fogDensityFactor = additive ? 0.0f : m_fogDensity;
}

void PMaterial::EndShader(PShape*, RpMaterial* material) {
  // The same conditions as in ApplyShader, so only a shader that was bound there is unbound.
  if (material != nullptr && RpMaterial::GetShader(material) != nullptr && m_mirror == 0 &&
      m_water == 0) {
    g_ShaderMaster.UnbindMaterialShader();
  }
}

// Returns culling, depth test and depth write to the fixed values drawing expects between
// materials. Blend codes and the alpha threshold stay as they are, since the next Apply sets its
// own.
void PMaterial::Restore(PShape* shape, RpMaterial* material) {
  if (g_DeviceState.shadowPass == 0) {
    EndShader(shape, material);
  }
  if (m_subtractiveBlending != 0) {
    SetBlendSubtract(0);
  }
  ::SetFaceCulling(2);
  SetDepthTestCached(1);
  SetDepthWriteCached(1);
}

void PMaterial::ApplyDepthState(PShape*, RpMaterial*) {
  ::SetFaceCulling(m_faceCulling);
  // This short form of Apply leaves out colours, textures, blending and shader, and uses the
  // material's own depth write setting even for decals. RestoreDepthState is its counterpart.
  SetDepthTestCached(m_zTest);
  SetDepthWriteCached(m_zWrite);
  SetAlphaTestThreshold(m_alphaThreshold);
}

void PMaterial::RestoreDepthState() {
  ::SetFaceCulling(2);
  SetDepthTestCached(1);
  SetDepthWriteCached(1);
}

bool PMaterial::IsEqual(PMaterial* other) {
  // A material with a texture transform equals no other, not even itself.
  if (other == nullptr || m_textureTransform != 0) {
    return false;
  }
  const PMaterial& o = *other;
  // The RwTexture is compared and not the node, because each material has nodes of its own even
  // where the picture is shared.
  if (PTexture::RwTextureOf(m_texture) != PTexture::RwTextureOf(o.m_texture)) {
    return false;
  }
  // Only red, green and blue are covered by these three bytes; the alpha byte is compared
  // separately below.
  if (std::memcmp(m_diffuse, o.m_diffuse, 3) != 0) {
    return false;
  }
  if (PTexture::RwTextureOf(m_dualTexture) != PTexture::RwTextureOf(o.m_dualTexture) ||
      PTexture::RwTextureOf(m_envTexture) != PTexture::RwTextureOf(o.m_envTexture)) {
    return false;
  }
  if (m_diffuse[3] != o.m_diffuse[3]) {
    return false;
  }
  if (!SameVec4(m_emissive, o.m_emissive) || !SameVec4(m_specular, o.m_specular) ||
      !SameVec4(m_ambient, o.m_ambient)) {
    return false;
  }
  // Floats are compared exactly, so values that differ only by rounding make two materials
  // unequal.
  return m_srcBlending == o.m_srcBlending && m_destBlending == o.m_destBlending &&
         m_zWrite == o.m_zWrite && m_zTest == o.m_zTest && m_faceCulling == o.m_faceCulling &&
         std::strcmp(m_shader.c_str(), o.m_shader.c_str()) == 0 && m_shininess == o.m_shininess &&
         m_mirror == o.m_mirror && m_usePhong == o.m_usePhong && m_fogDensity == o.m_fogDensity &&
         m_projection == o.m_projection && m_projectionScale == o.m_projectionScale &&
         m_projectionRotation == o.m_projectionRotation && m_alphaThreshold == o.m_alphaThreshold &&
         m_subtractiveBlending == o.m_subtractiveBlending;
}

// --- The record ---

namespace {

int NodeRecordSize(PTexture* texture, PStream* stream) {
  // 4 bytes hold the presence flag that WriteNodeRecord writes even when there is no texture.
  return 4 + (texture != nullptr ? texture->GetStreamSize(stream) : 0);
}

void WriteNodeRecord(PTexture* texture, PStream* stream) {
  stream->WriteInt(texture != nullptr ? 1 : 0);
  if (texture != nullptr) {
    texture->WriteToStream(stream);
  }
}

void WriteVec4(PStream* stream, const PVec4& v) {
  stream->WriteFloat(v.x);
  stream->WriteFloat(v.y);
  stream->WriteFloat(v.z);
  stream->WriteFloat(v.w);
}

PVec4 ReadVec4(PStream* stream) {
  PVec4 v;
  // Separate statements fix the reading order; calls placed in one argument list could run in any
  // order.
  v.x = stream->ReadFloat();
  v.y = stream->ReadFloat();
  v.z = stream->ReadFloat();
  v.w = stream->ReadFloat();
  return v;
}

}  // namespace

int PMaterial::ReadTextureRecord(PStream* stream, PTexture*& slot) {
  const std::int32_t present = stream->ReadInt();
  // A missing texture is a success and leaves the slot alone; only a stream error fails.
  if (present == 0 || stream->HasError()) {
    return stream->HasError() ? 0 : 1;
  }
  PNode* node = stream->ReadNode(slot);
  if (node == nullptr) {
    return 0;
  }
  if (!node->IsOfType(PTexture::s_typeId)) {
    PENGINE_ERROR("material record: a %s where a texture belongs (skipped)", node->GetTypeName());
    // ReadNode was given the slot's node and may return that very one, which the material still
    // owns; only a different node is deleted here.
    if (node != slot) {
      delete node;
    }
    return 0;
  }
  slot = static_cast<PTexture*>(node);
  // The name is copied first, because setting it on the same node could change the text the
  // pointer refers to.
  PString name(slot->GetTextureName());
  slot->AttachAndSetName(this, name.c_str());
  return 1;
}

int PMaterial::GetStreamSize(PStream* stream) {
  // The 68 bytes are one float for the transparency and four colours of four floats: 4 + 4 * 16.
  // Three empty texture slots add 12 more.
  return PDNode::GetStreamSize(stream) + NodeRecordSize(m_texture, stream) +
         NodeRecordSize(m_dualTexture, stream) + NodeRecordSize(m_envTexture, stream) + 68;
}

int PMaterial::WriteToStream(PStream* stream) {
  // The order here is the format: base record, base, dual and environment texture, transparency,
  // then the colours. ReadFromStream and GetStreamSize must change along with it.
  PDNode::WriteToStream(stream);
  WriteNodeRecord(m_texture, stream);
  WriteNodeRecord(m_dualTexture, stream);
  WriteNodeRecord(m_envTexture, stream);
  stream->WriteFloat(GetTransparency());
  WriteVec4(stream, GetDiffuse());
  WriteVec4(stream, m_ambient);
  WriteVec4(stream, m_emissive);
  WriteVec4(stream, m_specular);
  return 1;
}

int PMaterial::ReadFromStream(PStream* stream) {
  if (PDNode::ReadFromStream(stream) == 0) {
    return 0;
  }
  // The first texture that fails ends the read, since the position of the values after it can no
  // longer be relied on.
  for (PTexture** slot : {&m_texture, &m_dualTexture, &m_envTexture}) {
    if (ReadTextureRecord(stream, *slot) == 0) {
      return 0;
    }
  }
  // Values that are not finite are refused: the material keeps what it has.
  const float transparency = stream->ReadFloat();
  if (PAttrFiniteOrRefused(stream, this, "Transparency", &transparency, 1)) {
    SetStoredTransparency(transparency);
  }
  const PVec4 diffuse = ReadVec4(stream);
  // All four floats have been read by now, so a refused colour does not shift the ones after it.
  // The alpha in the record is ignored, as the transparency has already set it.
  if (PAttrFiniteOrRefused(stream, this, "Diffuse", &diffuse.x, 4)) {
    SetDiffuse(diffuse);
  }
  const char* const names[] = {"Ambient", "Emissive", "Specular"};
  int at = 0;
  for (PVec4* colour : {&m_ambient, &m_emissive, &m_specular}) {
    const PVec4 read = ReadVec4(stream);
    // The name index advances on each turn, also when a colour is refused, so the names must stay
    // in the order of the pointers above. An unchanged colour does not queue the material.
    if (PAttrFiniteOrRefused(stream, this, names[at++], &read.x, 4) && !SameVec4(read, *colour)) {
      StoreQueued(*colour, read);
    }
  }
  return stream->HasError() ? 0 : 1;
}

// --- Neighbour interface ---

PRenderPassValues g_RenderPass;

// Until a scene is installed the null object answers, so RegisterShape finds no group and
// ApplyShader no render object.
IMaterialScene& MaterialScene() { return PInstalled<IMaterialScene>::Get(); }
void InstallMaterialScene(IMaterialScene* scene) { PInstalled<IMaterialScene>::Install(scene); }

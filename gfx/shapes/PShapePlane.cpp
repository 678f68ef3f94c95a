/*
 * Keeps a textured quad ready in four cached vertices and draws it as a strip. Two names steer the
 * texture: the current one, which LoadTexture reads, and the default one, which fills in when
 * there is no current texture and is what a reset returns to. InitForObject settles the default,
 * loads it and builds the vertices. Positions, texture coordinates and colours are refreshed by
 * separate update methods, and Render draws the cached result without recomputing it.
 */
#include "gfx/shapes/PShapePlane.h"

#include <cstring>

#include "engine/PNodeDescription.h"
#include "gfx/PMaterial.h"
#include "gfx/PRessourceMaster.h"
#include "render/device/RenderDevice.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwTexture.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PShapePlane) {
  using T = PShapePlane;
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&T::GetUseDiffuseMaterial, &T::SetUseDiffuseMaterial>("UseDiffuseMaterial"),
      Attr::String<&T::GetDefaultTexture, &T::SetDefaultTexture>("DefaultTexture"),
      Script::Method<&T::GetDefaultTexture>("GetDefaultTexture"),
      Script::Action<&T::SetDefaultTexture>("SetDefaultTexture"),
      Script::Method<&T::GetUseDiffuseMaterial>("GetUseDiffuseMaterial"),
      Script::Action<&T::SetUseDiffuseMaterial>("SetUseDiffuseMaterial"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ShapePlane", .rows = kRows, .listChain = kChainEnd};
};
PNODE_DEFINE(PShapePlane);

PShapePlane* CreatePShapePlane(const char* name) { return PShapePlane::CreateNamed(name); }

PShapePlane::~PShapePlane() {
  if (m_texture != nullptr) {
    RwTexture::Release(m_texture);
    m_texture = nullptr;
  }
}

void PShapePlane::ResetRectangle() {
  uLeft = 0.0f;
  uRight = 1.0f;
  vTop = 0.0f;
  vBottom = 1.0f;
  UpdateUVs();
}

void PShapePlane::LoadTexture() {
  if (m_texture != nullptr) {
    // The old texture is released before the name is looked at, so an empty name leaves the plane
    // with none.
    RwTexture::Release(m_texture);
    m_texture = nullptr;
  }
  if (m_textureName.IsEmpty()) {
    return;
  }
  PString path;
  PRessourceMaster::GetCharacterTexturePath(path);
  // Must precede the read, which finds the file by name through this path.
  SetTextureSearchPath(path.c_str());
  m_texture = RwTexture::Read(m_textureName.c_str());
  if (m_texture == nullptr) {
    // With the name cleared, Render returns at its first test instead of trying the file again
    // each frame. Setting the same name later counts as a change and tries once more.
    m_textureName = "";
  }
}

void PShapePlane::SetTextureName(const char* name) {
  // Null is treated as the empty name, which releases the texture through LoadTexture.
  const char* text = name != nullptr ? name : "";
  if (std::strcmp(text, m_textureName.c_str()) != 0) {
    m_textureName = text;
    LoadTexture();
  }
}

void PShapePlane::SetDefaultTexture(const char* name) {
  m_defaultTexture = name != nullptr ? name : "";
  // A plane that already shows a texture keeps it, along with its rectangle; the new default then
  // waits for ResetToDefaultTexture.
  if (m_textureName.IsEmpty() && m_texture == nullptr) {
    ResetRectangle();
    SetTextureName(m_defaultTexture.c_str());
  }
}

void PShapePlane::ResetToDefaultTexture() {
  if (std::strcmp(m_defaultTexture.c_str(), m_textureName.c_str()) != 0) {
    m_textureName = m_defaultTexture;
    LoadTexture();
  }
  // The rectangle is reset even when the name already matched and nothing was loaded.
  ResetRectangle();
}

void PShapePlane::SetUseDiffuseMaterial(int flag) {
  m_useDiffuseMaterial = flag;
  UpdateColor();
}

void PShapePlane::UpdateUVs() {
  // Same corner order as in UpdateGeometry; changing one table alone would twist or mirror the
  // picture.
  const float corners[4][2] = {{uRight, vBottom}, {uRight, vTop}, {uLeft, vBottom}, {uLeft, vTop}};
  for (int i = 0; i < 4; ++i) {
    m_vertices[i].u = corners[i][0];
    m_vertices[i].v = corners[i][1];
  }
}

void PShapePlane::UpdateColor() {
  std::uint8_t rgb[3] = {255, 255, 255};
  PMaterial* material = GetMainMaterial();
  if (m_useDiffuseMaterial != 0 && material != nullptr) {
    const std::uint8_t* diffuse = material->GetDiffuseBytes();
    // Overwrites the public alpha, so a value set by game code is lost while the diffuse colour is
    // in use, and the material's alpha remains after the flag is cleared.
    alpha = float(diffuse[3]);
    rgb[0] = diffuse[0];
    rgb[1] = diffuse[1];
    rgb[2] = diffuse[2];
  }
  // Game code may set alpha outside the byte range. The field keeps its value and the vertices get
  // the limited one: 300 gives 255, 127.9 gives 127.
  const float clamped = alpha < 0.0f ? 0.0f : alpha > 255.0f ? 255.0f : alpha;
  for (RwIm3DVertex& vertex : m_vertices) {
    vertex.colour[0] = rgb[0];
    vertex.colour[1] = rgb[1];
    vertex.colour[2] = rgb[2];
    vertex.colour[3] = std::uint8_t(int(clamped));
  }
}

int PShapePlane::UpdateGeometry() {
  if (!IsInitialized()) {
    return 0;
  }
  const PBoundingBox* box = GetLocalBoundingBox();
  const PVec3& lo = box->GetMin();
  const PVec3& hi = box->GetMax();
  // Half extents and centre: x from -2 to 4 gives w = 3 and cx = 1, so the corners are at 4 and
  // -2. The quad is flat, at the middle of the box's depth.
  const float w = (hi.x - lo.x) * 0.5f;
  const float h = (hi.y - lo.y) * 0.5f;
  const float cx = (hi.x + lo.x) * 0.5f;
  const float cy = (hi.y + lo.y) * 0.5f;
  const float cz = (hi.z + lo.z) * 0.5f;
  const float corners[4][2] = {
      {cx + w, cy - h}, {cx + w, cy + h}, {cx - w, cy - h}, {cx - w, cy + h}};
  for (int i = 0; i < 4; ++i) {
    m_vertices[i].x = corners[i][0];
    m_vertices[i].y = corners[i][1];
    m_vertices[i].z = cz;
  }
  UpdateUVs();
  UpdateColor();
  return 1;
}

void PShapePlane::InitForObject(PObject* object) {
  PShape::InitForObject(object);
  if (m_defaultTexture.IsEmpty()) {
    PMaterial* material = GetMainMaterial();
    if (material != nullptr && material->GetTextureName() != nullptr) {
      m_defaultTexture = material->GetTextureName();
    }
  }
  // An empty default leaves texture and rectangle alone, but the geometry is still built below.
  if (!m_defaultTexture.IsEmpty()) {
    SetTextureName(m_defaultTexture.c_str());
    ResetRectangle();
  }
  UpdateGeometry();
}

PNode* PShapePlane::Clone(PNode* target, PDNode* group) {
  // The cast is unchecked, so a target passed in must be a PShapePlane.
  PShapePlane* copy = static_cast<PShapePlane*>(target);
  if (copy == nullptr) {
    copy = CreatePShapePlane(GetName());
  }
  if (copy == nullptr) {
    return nullptr;
  }
  PShape::Clone(copy, group);
  // Goes through the setter so that a copy without a texture also loads it and resets its
  // rectangle.
  copy->SetDefaultTexture(m_defaultTexture.c_str());
  return copy;
}

void PShapePlane::Render(void* pass) {
  if (m_textureName.IsEmpty()) {
    return;
  }
  if (m_texture == nullptr) {
    LoadTexture();
    if (m_texture == nullptr) {
      return;
    }
  }
  SetFaceCulling(1);
  RwSetTextureRasterState(RwTexture::GetRaster(m_texture));
  PObject* owner = GetOwnerObject();
  PMatrix identity;
  // The vertices are in the object's local space. Without an owner they are drawn as they stand,
  // through an identity matrix that lives until the method returns.
  const PMatrix* world = owner != nullptr ? &owner->GetWorldMatrix() : &MatrixIdentity(identity);
  RwIm::Begin3D(m_vertices, 4, world, kImFlags);
  RwIm::RenderPrimitive3D(RwIm::kTriangleStrip);
  RwIm::End3D();
  SetFaceCulling(3);
}

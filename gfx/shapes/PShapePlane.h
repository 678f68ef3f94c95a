#pragma once
#include <cstdint>

#include "core/PString.h"
#include "render/rw/RwIm.h"
#include "scene/nodes/PShape.h"

class RwTexture;

// A shape that draws one textured, coloured quad over the x-y extent of its object's local
// box, with its own texture (read by name from the character texture folder) and its own
// texture-coordinate rectangle. Game code sets the rectangle and the alpha directly and then
// calls UpdateUVs, UpdateColor or UpdateGeometry. Main thread only.
//
// Vertex order: 0 (+x, -y) with (uRight, vBottom), 1 (+x, +y) with (uRight, vTop),
// 2 (-x, -y) with (uLeft, vBottom), 3 (-x, +y) with (uLeft, vTop); one triangle strip.
class PShapePlane : public PShape {
  PNODE_CLASS(PShapePlane, PShape)

 public:
  static constexpr std::uint32_t kImFlags = 25;

  PShapePlane() = default;
  // Releases the texture.
  ~PShapePlane() override;

  // Nothing without a texture name; loads the texture when none is held yet, then draws the
  // quad at the owner object's world matrix with culling off (back on, clockwise, after).
  void Render(void* pass) override;
  // The shape's clone, then the copy takes this plane's default texture.
  PNode* Clone(PNode* target, PDNode* group) override;
  PNode* Clone(PNode* target) override { return Clone(target, nullptr); }
  // The shape's; the default texture falls back to the main material's texture name and,
  // when set, becomes the texture with the full rectangle; then UpdateGeometry.
  void InitForObject(PObject* object) override;

  // Stores the default name; only a plane with no texture name and no texture also takes it
  // as its texture with the full rectangle.
  void SetDefaultTexture(const char* name);
  const char* GetDefaultTexture() const { return m_defaultTexture.c_str(); }
  // Stores the flag, then UpdateColor.
  void SetUseDiffuseMaterial(int flag);
  int GetUseDiffuseMaterial() const { return m_useDiffuseMaterial; }

  // A name that differs from the current one is stored and loaded.
  void SetTextureName(const char* name);
  const char* GetTextureName() const { return m_textureName.c_str(); }
  // Releases the held texture and reads the named one; a name that finds none is cleared.
  void LoadTexture();
  // The default name as the texture (loaded when it differs), and the full rectangle.
  void ResetToDefaultTexture();
  void UpdateUVs();
  // 255 white, or the main material's diffuse bytes with UseDiffuseMaterial (its alpha byte
  // becomes the plane's alpha); the alpha byte of every vertex is int(alpha).
  void UpdateColor();
  // Corners from the local box; 0 on a node that is not initialised.
  int UpdateGeometry();

  float uLeft = 0.0f;
  float uRight = 1.0f;
  float vTop = 0.0f;
  float vBottom = 1.0f;
  float alpha = 255.0f;

  RwTexture* GetTexture() const { return m_texture; }
  const RwIm3DVertex* GetVertices() const { return m_vertices; }

 private:
  void ResetRectangle();

  RwTexture* m_texture = nullptr;
  PString m_textureName;
  PString m_defaultTexture;
  std::int32_t m_useDiffuseMaterial = 0;
  RwIm3DVertex m_vertices[4]{};
};

PShapePlane* CreatePShapePlane(const char* name);

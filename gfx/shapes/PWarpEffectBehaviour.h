#pragma once
#include <cstdint>

#include "gfx/shapes/PEffectShape.h"
#include "core/PArray.h"
#include "render/rw/RwIm.h"

class PObject;
class RwCamera;
class RwRaster;

// A screen-space distortion over its effect shape's object: a grid of 8 x 8 vertices in the
// object's local x-y plane whose texture coordinates are their own screen position pushed
// aside by a displacement field, sampling the raster its caller passes. The grid is built at
// pre-initialisation and freed at final clean-up. Main thread only.
//
// Block: Tension (float32), EffectType (int32); 8 bytes.
class PWarpEffectBehaviour : public PEffectBehaviour {
  PNODE_CLASS(PWarpEffectBehaviour, PEffectBehaviour)

 public:
  static constexpr int kColumns = 7;
  static constexpr int kRows = 7;
  static constexpr int kVertexCount = (kColumns + 1) * (kRows + 1);
  static constexpr float kPhaseSpeed = 40.0f;
  static constexpr std::uint32_t kImFlags = 25;

  PWarpEffectBehaviour() = default;
  ~PWarpEffectBehaviour() override;

  // Copies the Tension only.
  PNode* Clone(PNode* target) override;
  // The effect binding, then the grid: displacements, vertex alphas and the strip indices.
  void PreInitOnce(PDNode* group) override;
  // phase += dt x 40.
  void FrameMove(float dt) override;
  // The base clean-up, then the grid's buffers go.
  void FinalCleanup() override;

  // Draws the grid over the raster through the camera; nothing while Tension <= 0.001 or
  // without a grid, a camera or a parent object. 1 when drawn.
  int Render(RwCamera* camera, RwRaster* raster);

  void SetTension(float tension) { m_tension = tension; }
  float GetTension() const { return m_tension; }
  // Stores 1 for any non-zero value.
  void SetEffectType(int type) { m_effectType = type != 0 ? 1 : 0; }
  int GetEffectType() const { return m_effectType; }

  float GetPhase() const { return m_phase; }
  int GetIndexCount() const { return m_indexCount; }
  const std::uint16_t* GetIndices() const { return m_indices; }
  const RwIm3DVertex* GetVertices() const { return m_vertices; }
  const float* GetDisplacements() const { return m_displacements; }
  PObject* GetParentObject() const { return m_parentObject; }

 private:
  void FreeBuffers();

  float m_tension = 1.0f;
  PObject* m_parentObject = nullptr;
  float* m_displacements = nullptr;
  std::int32_t m_indexCount = 0;
  RwIm3DVertex* m_vertices = nullptr;
  std::uint16_t* m_indices = nullptr;
  std::int32_t m_columns = kColumns;
  std::int32_t m_rows = kRows;
  float m_phase = 0.0f;
  std::int32_t m_effectType = 0;
};

PWarpEffectBehaviour* CreatePWarpEffectBehaviour(const char* name);

// The warp effect bound to the shape when it is an effect shape driven by a warp; else null.
PWarpEffectBehaviour* GetWarpOf(PShape* shape);
// The warp pass over the shapes a scene pass collected (a level's custom queue): each effect
// shape driven by a warp draws its warp over the raster through the camera, in list order;
// other shapes are passed over. The number of warps drawn.
int RenderWarpPass(const PArray<PShape>& shapes, RwCamera* camera, RwRaster* raster);

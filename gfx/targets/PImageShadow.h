#pragma once
#include <cstdint>

#include "core/PVector.h"
#include "engine/PNode.h"
#include "engine/PNodeHandle.h"
#include "render/rw/RwIm.h"

class CShaderShadow;
class PDNode;
class PObject;
class RpWorld;
class RwCamera;
class RwFrame;
class RwRaster;

// A projected-texture shadow: a character seen from above by a parallel camera of its own is
// drawn into a small texture, which is then projected onto the level's world triangles below
// it that face the light, darkening them.
class PImageShadow : public PNode {
  PNODE_CLASS(PImageShadow, PNode)

 public:
  static constexpr float kShadowLength = 130.0f;
  static constexpr float kFacingLimit = -0.1f;
  static constexpr int kVertexCapacity = 1500;
  // The buffer is drawn once it holds more than this many vertices.
  static constexpr int kFlushAbove = 1497;

  PImageShadow() = default;
  ~PImageShadow() override;

  // Cameras, rasters and the world go.
  void FinalCleanup() override;
  // Initialised; a world of +-10000, the parallel shadow camera looking down with its depth
  // and texture rasters of 2^exponent pixels square, its frustum for the camera size; with
  // resampling or blurring a second camera and half-size rasters. False at the first camera or
  // raster that cannot be made.
  bool Init();
  // The character's char ref drawn into the shadow raster (white cleared, depth tests and
  // writes off), resampled and blurred when asked, then projected onto the world's triangles
  // around the character (the level's render world when world is null) with the view, the
  // projection and the viewport the caller had. A new size resets the frustum.
  void Render(PDNode* character, float cameraSize, const PVec3& lightDirection,
              RpWorld* world = nullptr);
  // The passes the flags ask for, through the resample camera (both need the half-size
  // rasters made by Init): resampling halves the shadow raster into the resample raster;
  // blurring runs a horizontal Gaussian step from that (or, without resampling, from the
  // shadow raster) into the blur raster and a vertical one back into the resample raster.
  // The projection raster is the last one written: the shadow raster when neither runs.
  void Filter();
  // The projection alone, around centre: every triangle of the world inside the volume that
  // faces the light goes into the vertex buffer in shadow texture space, drawn in batches.
  // The number of triangles drawn.
  int Project(RpWorld* world, const PVec3& centre);

  // Far clip 3s, near clip 0.001s, view window (s, s), the camera 1.5s behind the centre
  // along its at axis.
  void SetCameraSize(float size);
  float GetCameraSize() const { return m_cameraSize; }
  const PVec3& GetLightDirection() const { return m_lightDirection; }
  void SetLightDirection(const PVec3& direction) { m_lightDirection = direction; }
  void SetRasterSizeExponent(int exponent) { m_sizeExponent = exponent; }
  int GetRasterSizeExponent() const { return m_sizeExponent; }
  void SetResample(int on) { m_resample = on; }
  void SetBlur(int on) { m_blur = on; }
  void SetShadowStrength(float strength) { m_strength = strength; }
  float GetShadowStrength() const { return m_strength; }
  void SetUseLength(int on) { m_useLength = on; }
  float GetShadowLength() const { return m_length; }

  RwCamera* GetShadowCamera() const { return m_camera; }
  RwRaster* GetShadowRaster() const { return m_raster; }
  RwRaster* GetProjectionRaster() const { return m_projectionRaster; }
  RwRaster* GetResampleRaster() const { return m_resampleRaster; }
  RwRaster* GetBlurRaster() const { return m_blurRaster; }
  RpWorld* GetWorld() const { return m_world; }
  // The batches drawn by the last Project.
  int GetBatchCount() const { return m_batches; }
  // Shadow texture coordinates (u, v) of a world point and its depth along the camera's at
  // axis scaled by 1 / (h + length), length 130 with the use-length flag, else 0.
  PVec3 TextureCoordinates(const PVec3& point) const;

 private:
  PVec3 ToTexture(const PVec3& point, const PMatrix& inverse) const;
  void AddTriangle(const PVec3 corners[3], const PVec3 uvz[3]);
  void Flush();
  // Draws the objects and shapes of the char ref's tree.
  static void DrawObject(PObject* object);
  void Release();

  PVec3 m_lightDirection{0.0f, -1.0f, 0.0f};
  float m_cameraSize = 1.0f;
  PNodeHandle<PDNode> m_character;
  PNodeHandle<PObject> m_characterObject;
  RpWorld* m_world = nullptr;
  RwCamera* m_camera = nullptr;
  RwFrame* m_cameraFrame = nullptr;
  RwRaster* m_raster = nullptr;
  RwRaster* m_zRaster = nullptr;
  RwCamera* m_resampleCamera = nullptr;
  RwFrame* m_resampleFrame = nullptr;
  RwRaster* m_resampleRaster = nullptr;
  RwRaster* m_blurRaster = nullptr;
  RwRaster* m_projectionRaster = nullptr;
  // The shader library's shadow filter (the library owns it); made by Init with the rasters.
  CShaderShadow* m_filter = nullptr;
  int m_sizeExponent = 8;
  int m_resample = 0;
  int m_blur = 0;
  float m_length = kShadowLength;
  float m_strength = 0.6f;
  int m_useLength = 0;
  int m_perVertexFade = 1;
  RwIm3DVertex m_vertices[kVertexCapacity] = {};
  int m_vertexCount = 0;
  int m_batches = 0;
};

PImageShadow* CreatePImageShadow(const char* name);

#pragma once
#include <cstdint>

#include "core/PMatrix.h"
#include "render/rw/RwShape.h"

class RpWorld;
class RwFrame;
class RwRaster;

// A camera hanging on a frame. It turns the frame's world matrix into a view matrix, builds a
// perspective or orthographic projection from its view window and clip distances, keeps the six
// planes of its frustum for culling, and brackets the drawing of a scene into the window (a
// frame-buffer raster, type 2) or a camera texture (type 5).
//
// Matrices are row vectors (p' = p x M); view-projection = view x projection. The perspective
// projection maps view depth -near to -1 and -far to 0 after the divide by w. Frustum planes
// (a, b, c, d) hold a point inside when a x + b y + c z + d >= 0, with (a, b, c) of length 1;
// they come from the view-projection's columns as follows: left w + x, right w - x, top w - y,
// bottom w + y, near (z column with its translation negated), far w - z.
//
// The record is the shape header alone.
class RwCamera : public RwShape {
 public:
  static constexpr int kProjectionPerspective = 1;
  static constexpr int kProjectionParallel = 2;
  // Frustum planes, in this order.
  static constexpr int kPlaneLeft = 0;
  static constexpr int kPlaneRight = 1;
  static constexpr int kPlaneTop = 2;
  static constexpr int kPlaneBottom = 3;
  static constexpr int kPlaneNear = 4;
  static constexpr int kPlaneFar = 5;
  static constexpr int kPlaneCount = 6;
  // Clear modes: 1 colour, 2 depth, any other value both. Bit 0 also sets the clear colour.
  static constexpr int kClearColour = 1;
  static constexpr int kClearDepth = 2;
  static constexpr int kClearBoth = 3;

  // A new camera with one reference: perspective, view window (1, 1) (field of view pi/2), near
  // 1, far 1000, full-window viewport, projection built. Null without memory.
  static RwCamera* Create();
  // Drops a reference, deletes at 0 (releasing the depth raster, the raster and the world); 1.
  static int Release(RwCamera* camera);

  static RwFrame* GetFrame(const RwCamera* camera) { return camera->RwShape::GetFrame(); }
  static RwRaster* GetRaster(const RwCamera* camera) { return camera->m_raster; }
  static RwRaster* GetZRaster(const RwCamera* camera) { return camera->m_zRaster; }
  // Counted replace.
  static RwCamera* SetRaster(RwCamera* camera, RwRaster* raster);
  static RwCamera* SetZRaster(RwCamera* camera, RwRaster* raster);
  // Counted replace through the world module (RpWorld::AddCamera sets it, RemoveCamera drops
  // it); ClearWorld drops it.
  static RwCamera* SetWorld(RwCamera* camera, RpWorld* world);
  static RwCamera* ClearWorld(RwCamera* camera);
  static RpWorld* GetWorld(const RwCamera* camera) { return camera->m_world; }

  // Store, then rebuild the projection.
  static RwCamera* SetNearClipPlane(RwCamera* camera, float distance);
  static RwCamera* SetFarClipPlane(RwCamera* camera, float distance);
  static float GetNearClipPlane(const RwCamera* camera) { return camera->m_near; }
  static float GetFarClipPlane(const RwCamera* camera) { return camera->m_far; }
  // Width and height; a perspective camera's field of view := 2 asin(h / sqrt(h^2 + 1)).
  static RwCamera* SetViewWindow(RwCamera* camera, const float window[2]);
  // Width and height 1; a perspective camera takes the field of view.
  static RwCamera* SetViewWindow(RwCamera* camera, float width, float fieldOfView);
  // Width and height 1.
  static RwCamera* SetViewWindow(RwCamera* camera, float width);
  // Replaces the field of view of a perspective camera only.
  static RwCamera* SetFieldOfView(RwCamera* camera, float angle);
  static float GetFieldOfView(const RwCamera* camera) { return camera->m_fieldOfView; }
  // 2 orthographic (field of view 0), 1 perspective (field of view 1.0); other types change
  // nothing. Returns type.
  static int SetProjection(RwCamera* camera, int type);
  static int GetProjection(const RwCamera* camera) {
    return camera->m_fieldOfView > 0.0f ? kProjectionPerspective : kProjectionParallel;
  }
  static const float* GetViewWindow(const RwCamera* camera) { return camera->m_viewWindow; }
  // Width / height of the view window.
  static float GetAspectRatio(const RwCamera* camera);
  static const PMatrix* GetViewMatrix(const RwCamera* camera) { return &camera->m_view; }
  static const PMatrix* GetProjectionMatrix(const RwCamera* camera) {
    return &camera->m_projection;
  }
  // Both copied; from then on the view is not derived from the frame and a perspective
  // projection is not rebuilt. The planes follow at once.
  static RwCamera* SetMatrices(RwCamera* camera, const PMatrix& view, const PMatrix& projection);
  // Drops matrices given by SetMatrices: the view follows the frame again and the camera's
  // own projection is rebuilt.
  static RwCamera* DropCustomProjection(RwCamera* camera);
  // View x projection, recomputed first when the projection changed.
  static const PMatrix& GetViewProjection(RwCamera* camera);
  static const float* GetFrustumPlane(const RwCamera* camera, int plane) {
    return camera->m_planes[plane];
  }
  // A float of the camera with no use in this layer.
  static void SetValue(RwCamera* camera, float value) { camera->m_value = value; }
  static float GetValue(const RwCamera* camera) { return camera->m_value; }
  // x, y, width, height in pixels; a negative width or height means the whole window.
  static RwCamera* SetViewport(RwCamera* camera, float x, float y, float width, float height);
  static const float* GetViewport(const RwCamera* camera) { return camera->m_viewport; }

  // The camera becomes current; its target is pushed and cleared as its pass needs; viewport,
  // scissor, view and projection matrices and the eye position go to the device; the world's
  // lights are switched on. Returns the camera.
  static RwCamera* BeginRender(RwCamera* camera);
  // No camera is current; a camera texture's target is popped (after a shadow pass its
  // matrices are kept for the shaders); the world's lights are switched off.
  static RwCamera* EndRender(RwCamera* camera);
  // Clears the camera's viewport: rgba is the clear colour in bytes (used with mode bit 0).
  // Nothing is cleared during a shadow pass.
  static RwCamera* Clear(RwCamera* camera, const std::uint8_t rgba[4], int mode);
  static RwCamera* GetCurrent();
  static void SetCurrent(RwCamera* camera);

  // Moves the near plane of a projection matrix onto plane (a, b, c, d) in view space. With no
  // matrix the current GL projection is read and loaded again.
  static void SetObliqueNearPlane(PMatrix* matrix, const float plane[4]);

  // The camera's small operations: a plane divided by the length of its (a, b, c) (left as it
  // is when that is 0), four floats scaled, the sign of a float (-1, 0 or 1), a plane's (a, b,
  // c) negated.
  static void NormalizePlane(float plane[4]);
  static void ScaleVector4(float out[4], const float v[4], float scale);
  static float Sign(float value);
  static void NegatePlaneNormal(float plane[4]);

  // Projection rebuilt, view derived from the frame, view-projection and planes updated.
  void FrameChanged() override;

 private:
  RwCamera();
  ~RwCamera() override;
  void RebuildProjection();
  void UpdatePlanes();
  // The viewport this camera draws into, in pixels (BeginRender and Clear).
  void ChooseViewport(int out[4]) const;

  RpWorld* m_world = nullptr;
  std::int32_t m_projectionChanged = 1;
  PMatrix m_viewProjection{};
  PMatrix m_projection{};
  PMatrix m_view{};
  RwRaster* m_raster = nullptr;
  RwRaster* m_zRaster = nullptr;
  float m_fieldOfView = 0.0f;
  float m_viewWindow[2] = {1.0f, 1.0f};
  float m_near = 1.0f;
  float m_far = 1000.0f;
  float m_value = 0.0f;
  float m_planes[kPlaneCount][4] = {};
  float m_viewport[4] = {0.0f, 0.0f, -1.0f, -1.0f};
  std::int32_t m_explicitMatrices = 0;
};

// The switches other passes raise for the cameras: the window size is the full viewport while
// the loading screen or the level's screen layers draw; a canvas render target's pass clears
// colour and depth when it begins; a camera texture's colour writes are switched off during a
// shadow pass while the colour-mask switch is on.
struct RwCameraSwitches {
  int windowViewport = 0;
  int canvasPass = 0;
  int colourMask = 1;
};
extern RwCameraSwitches g_RwCameraSwitches;

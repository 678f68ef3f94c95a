/*
 * Turns a camera's frame, view window and clip distances into view and projection matrices and six
 * culling planes, and brackets the drawing of a pass with them. Most setters store a value and
 * rebuild the projection at once; FrameChanged goes further and derives the view, the product and
 * the planes, in that order. BeginRender runs it again before the matrices go to the device, so
 * values stored since are taken up. BeginRender and EndRender must pair up on an unchanged raster,
 * since one pushes the render target that the other pops.
 */
#include "render/rw/RwCamera.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/PRenderMath.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/RenderTargets.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RwRaster.h"
#include "render/rw/RwTexture.h"

RwCameraSwitches g_RwCameraSwitches;

namespace {

// Holds no counted reference; the destructor resets it so that GetCurrent does not return a camera
// deleted while current.
RwCamera* g_currentCamera = nullptr;

// The device texture a camera texture draws into; null for any other raster.
tagITEXINFO* TargetOf(const RwRaster* raster) {
  if (raster == nullptr || raster->GetRasterType() != RwRaster::kTypeCameraTexture ||
      raster->GetTexture() == nullptr) {
    return nullptr;
  }
  return RwTexture::GetDeviceTexture(raster->GetTexture());
}

bool IsCameraTexture(const RwRaster* raster) {
  return raster != nullptr && raster->GetRasterType() == RwRaster::kTypeCameraTexture;
}

// Read afresh at each call, so the flag must keep its value from BeginRender to EndRender; if it
// dropped in between, the colour writes switched off at the start would stay off.
bool InShadowPass() { return g_DeviceState.shadowPass != 0; }

void SetColourWrites(bool on) {
  const GLboolean flag = on ? GL_TRUE : GL_FALSE;
  g_GL.glColorMask(flag, flag, flag, flag);
}

// The viewport and scissor box of the device, and the render layer's current viewport.
void ApplyViewport(const int viewport[4]) {
  ::SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  // With the scissor test on, glClear is bounded by the scissor box and not by the viewport, so
  // both get the same rectangle.
  SetScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
  std::memcpy(g_RwCore.viewport, viewport, sizeof g_RwCore.viewport);
}

// The camera's frame's world matrix, or the identity without a frame.
PMatrix FrameMatrix(const RwCamera* camera) {
  RwFrame* frame = RwCamera::GetFrame(camera);
  if (frame != nullptr) {
    return RwFrame::GetWorldMatrix(frame);
  }
  PMatrix identity;
  MatrixIdentity(identity);
  return identity;
}

void ReplaceRaster(RwRaster*& slot, RwRaster* raster) {
  // The new reference is taken before the old one is dropped, so setting the raster already in the
  // slot is harmless: a count of 1 goes to 2 and back to 1, not to 0.
  if (raster != nullptr) {
    raster->AddRef();
  }
  if (slot != nullptr) {
    RwRaster::Release(slot);
  }
  slot = raster;
}

}  // namespace

RwCamera::RwCamera() { SetObjectTypeWord(kKindCamera); }

RwCamera::~RwCamera() {
  if (g_currentCamera == this) {
    g_currentCamera = nullptr;
  }
  ReplaceRaster(m_zRaster, nullptr);
  ReplaceRaster(m_raster, nullptr);
  ClearWorld(this);
}

RwCamera* RwCamera::Create() {
  auto* camera = new (std::nothrow) RwCamera();
  if (camera == nullptr) {
    return nullptr;
  }
  camera->AddRef();
  // The field starts at 0, which means parallel, and SetViewWindow computes an angle only for a
  // positive value. The default height 1 then gives 2 asin(1 / sqrt 2) = pi/2.
  camera->m_fieldOfView = 1.0f;  // perspective until the view window gives its angle
  SetViewWindow(camera, camera->m_viewWindow);
  return camera;
}

int RwCamera::Release(RwCamera* camera) {
  if (camera != nullptr) {
    camera->RwObject::Release();
  }
  return 1;
}

RwCamera* RwCamera::SetRaster(RwCamera* camera, RwRaster* raster) {
  ReplaceRaster(camera->m_raster, raster);
  return camera;
}

RwCamera* RwCamera::SetZRaster(RwCamera* camera, RwRaster* raster) {
  ReplaceRaster(camera->m_zRaster, raster);
  return camera;
}

RwCamera* RwCamera::SetWorld(RwCamera* camera, RpWorld* world) {
  if (world != nullptr) {
    world->AddRef();
  }
  RpWorld* old = camera->m_world;
  // The slot is switched before the old world is released, so the camera does not point at a world
  // that this release deletes.
  camera->m_world = world;
  if (old != nullptr) {
    RpWorld::Release(old);
  }
  return camera;
}

RwCamera* RwCamera::ClearWorld(RwCamera* camera) { return SetWorld(camera, nullptr); }

RwCamera* RwCamera::SetNearClipPlane(RwCamera* camera, float distance) {
  camera->m_near = distance;
  // The planes are not touched here: GetFrustumPlane returns the old ones until the next
  // FrameChanged, while GetViewProjection recomputes the product on demand.
  camera->RebuildProjection();
  return camera;
}

RwCamera* RwCamera::SetFarClipPlane(RwCamera* camera, float distance) {
  camera->m_far = distance;
  camera->RebuildProjection();
  return camera;
}

RwCamera* RwCamera::SetViewWindow(RwCamera* camera, const float window[2]) {
  camera->m_viewWindow[0] = window[0];
  camera->m_viewWindow[1] = window[1];
  if (camera->m_fieldOfView > 0.0f) {
    const float h = window[1];
    // Equals 2 atan(h), so the height is half the opening at distance 1: h = 0.5 gives about 0.927
    // radians. The height must be positive, as an angle of 0 would turn the camera parallel.
    camera->m_fieldOfView = 2.0f * std::asin(h / std::sqrt(h * h + 1.0f));
  }
  camera->RebuildProjection();
  return camera;
}

RwCamera* RwCamera::SetViewWindow(RwCamera* camera, float width, float fieldOfView) {
  camera->m_viewWindow[0] = width;
  camera->m_viewWindow[1] = 1.0f;
  if (camera->m_fieldOfView > 0.0f) {
    // The angle doubles as the projection type, so a perspective camera needs a value above 0
    // here.
    camera->m_fieldOfView = fieldOfView;
  }
  camera->RebuildProjection();
  return camera;
}

RwCamera* RwCamera::SetViewWindow(RwCamera* camera, float width) {
  camera->m_viewWindow[0] = width;
  camera->m_viewWindow[1] = 1.0f;
  camera->RebuildProjection();
  return camera;
}

RwCamera* RwCamera::SetFieldOfView(RwCamera* camera, float angle) {
  if (camera->m_fieldOfView > 0.0f) {
    camera->m_fieldOfView = angle;
  }
  camera->RebuildProjection();
  return camera;
}

int RwCamera::SetProjection(RwCamera* camera, int type) {
  if (type == kProjectionParallel) {
    camera->m_fieldOfView = 0.0f;
  } else if (type == kProjectionPerspective) {
    // A placeholder of one radian that marks the camera as perspective; it also replaces an angle
    // set earlier. The matrix itself changes only with the next rebuild, for instance in
    // BeginRender.
    camera->m_fieldOfView = 1.0f;
  }
  return type;
}

float RwCamera::GetAspectRatio(const RwCamera* camera) {
  return camera->m_viewWindow[0] / camera->m_viewWindow[1];
}

RwCamera* RwCamera::SetMatrices(RwCamera* camera, const PMatrix& view, const PMatrix& projection) {
  camera->m_view = view;
  camera->m_projection = projection;
  camera->m_projectionChanged = 1;
  // Must be set before FrameChanged, which would otherwise derive the view from the frame and
  // overwrite the one just stored.
  camera->m_explicitMatrices = 1;
  camera->FrameChanged();
  return camera;
}

RwCamera* RwCamera::DropCustomProjection(RwCamera* camera) {
  camera->m_explicitMatrices = 0;
  camera->FrameChanged();
  return camera;
}

const PMatrix& RwCamera::GetViewProjection(RwCamera* camera) {
  // One flag covers both factors of the product. A changed view is noticed only because
  // FrameChanged calls RebuildProjection, which raises the flag, before it writes the view.
  if (camera->m_projectionChanged) {
    RwMatrixMultiply(&camera->m_viewProjection, &camera->m_view, &camera->m_projection);
    camera->m_projectionChanged = 0;
  }
  return camera->m_viewProjection;
}

RwCamera* RwCamera::SetViewport(RwCamera* camera, float x, float y, float width, float height) {
  camera->m_viewport[0] = x;
  camera->m_viewport[1] = y;
  camera->m_viewport[2] = width;
  camera->m_viewport[3] = height;
  return camera;
}

void RwCamera::RebuildProjection() {
  // A positive angle selects perspective; 0 selects the parallel projection, which spans the
  // screen in pixels and ignores the view window and the clip distances.
  if (m_fieldOfView > 0.0f) {
    if (!m_explicitMatrices) {
      MatrixPerspective(m_projection, m_near, m_far, m_fieldOfView,
                        m_viewWindow[0] / m_viewWindow[1]);
    }
  } else {
    int width = 0;
    int height = 0;
    GetScreenSize(&width, &height);
    MatrixOrtho(m_projection, 0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height),
                -1.0f, 1.0f);
  }
  m_projectionChanged = 1;
}

void RwCamera::FrameChanged() {
  RebuildProjection();
  if (!m_explicitMatrices) {
    const PMatrix w = FrameMatrix(this);
    const PVec3& eye = w.GetPos();
    const PVec3& at = w.GetAt();
    // The look-at needs a point, not a direction: an eye at (0, 0, 5) with an at vector (0, 0, 1)
    // looks at (0, 0, 6).
    const PVec3 target{eye.x + at.x, eye.y + at.y, eye.z + at.z};
    MatrixLookAt(m_view, eye, target, w.GetUp(), 0.0f);
  }
  // Called for its side effect: UpdatePlanes reads m_viewProjection directly and would otherwise
  // work on the old product.
  GetViewProjection(this);
  UpdatePlanes();
}

void RwCamera::UpdatePlanes() {
  // With row vectors, clip x of a point is its dot product with m[0], m[4], m[8], m[12], and clip
  // w that with m[3], m[7], m[11], m[15]. The condition x >= -w therefore becomes the sum of the
  // two columns, which is the left plane.
  const float* m = m_viewProjection.m;
  const float rows[kPlaneCount][4] = {
      {m[0] + m[3], m[4] + m[7], m[8] + m[11], m[12] + m[15]},   // left
      {m[3] - m[0], m[7] - m[4], m[11] - m[8], m[15] - m[12]},   // right
      {m[3] - m[1], m[7] - m[5], m[11] - m[9], m[15] - m[13]},   // top
      {m[3] + m[1], m[7] + m[5], m[11] + m[9], m[15] + m[13]},   // bottom
      {m[2], m[6], m[10], -m[14]},                               // near
      {m[3] - m[2], m[7] - m[6], m[11] - m[10], m[15] - m[14]},  // far
  };
  std::memcpy(m_planes, rows, sizeof m_planes);
  if (m_fieldOfView > 0.0f && !m_explicitMatrices) {
    // The perspective projection maps the clip distances to depths -1 and 0, which the rows
    // above do not bound: near and far are taken from the view's depth axis instead, so a
    // point nearer than the near distance or beyond the far distance lies outside.
    const float* v = m_view.m;
    // The view looks along negative z. With near 1 and far 1000, a point at view z = -5 gives 5 -
    // 1 = 4 and -5 + 1000 = 995, both inside; at z = -0.5 the near plane gives -0.5, outside.
    const float nearPlane[4] = {-v[2], -v[6], -v[10], -v[14] - m_near};
    const float farPlane[4] = {v[2], v[6], v[10], v[14] + m_far};
    std::memcpy(m_planes[kPlaneNear], nearPlane, sizeof nearPlane);
    std::memcpy(m_planes[kPlaneFar], farPlane, sizeof farPlane);
  } else if (m_explicitMatrices) {
    // A projection handed in (a shadow camera's fitted one) maps its near distance to depth
    // -1, where the row above would keep only what lies beyond the middle of its depth range.
    const float nearPlane[4] = {m[3] + m[2], m[7] + m[6], m[11] + m[10], m[15] + m[14]};
    std::memcpy(m_planes[kPlaneNear], nearPlane, sizeof nearPlane);
  }
  // Done last, after near and far have been replaced, so that each plane's result is a true
  // distance.
  for (float* plane : m_planes) {
    NormalizePlane(plane);
  }
}

void RwCamera::ChooseViewport(int out[4]) const {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  // A camera texture is filled whole, whatever SetViewport stored.
  if (IsCameraTexture(m_raster)) {
    w = RwRaster::GetWidth(m_raster);
    h = RwRaster::GetHeight(m_raster);
  } else {
    x = static_cast<int>(m_viewport[0]);
    y = static_cast<int>(m_viewport[1]);
    w = static_cast<int>(m_viewport[2]);
    h = static_cast<int>(m_viewport[3]);
    // One negative size is enough to replace both; x and y keep their stored values.
    if (m_viewport[2] < 0.0f || m_viewport[3] < 0.0f) {
      GetScreenSize(&w, &h);
      // In this bloom mode the main render target gives the size instead of the screen, unless the
      // window switch is up or there is no such target.
      if (g_DeviceState.bloom == 2 && !g_RwCameraSwitches.windowViewport) {
        if (const tagITEXINFO* main = GetMainRenderTarget()) {
          w = main->width;
          h = main->height;
        }
      }
    }
  }
  // Halves the rectangle about its centre: 640 x 480 at (0, 0) becomes 320 x 240 at (160, 120). A
  // shadow pass keeps its full size.
  if (g_DeviceState.reducedView != 0 && !InShadowPass()) {
    const int halfW = w / 2;
    const int halfH = h / 2;
    x += (w - halfW) / 2;
    y += (h - halfH) / 2;
    w = halfW;
    h = halfH;
  }
  out[0] = x;
  out[1] = y;
  out[2] = w;
  out[3] = h;
}

RwCamera* RwCamera::BeginRender(RwCamera* camera) {
  EndQuadRun();
  g_currentCamera = camera;
  RwRaster* raster = camera->m_raster;
  // Without a raster the type is 0: target, viewport and clearing are skipped, yet the matrices,
  // eye position and lights are still set.
  const int type = raster != nullptr ? raster->GetRasterType() : 0;
  if (type == RwRaster::kTypeCamera || type == RwRaster::kTypeCameraTexture) {
    if (type == RwRaster::kTypeCameraTexture) {
      if (InShadowPass()) {
        if (g_RwCameraSwitches.colourMask) {
          SetColourWrites(false);
        }
        ApplyAlphaTestState(0);
      }
      // Pushed before the depth texture is attached and the buffers are cleared, as both are meant
      // for this target.
      PushRenderTarget(TargetOf(raster));
      if (InShadowPass()) {
        AttachDepthTexture(GetDepthTexture(0));
      }
    }
    int viewport[4];
    camera->ChooseViewport(viewport);
    ApplyViewport(viewport);
    // Outside the shadow and canvas passes nothing is cleared here; the caller uses Clear for
    // that.
    if (InShadowPass()) {
      g_GL.glClear(GL_DEPTH_BUFFER_BIT);
    } else if (g_RwCameraSwitches.canvasPass) {
      g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
  }
  camera->FrameChanged();
  const PMatrix w = FrameMatrix(camera);
  SetViewMatrix(camera->m_view.m);
  SetProjectionMatrix(camera->m_projection.m);
  // The eye comes from the frame's world position even when the view was handed in through
  // SetMatrices, so such a camera needs its frame placed as well.
  SetEyePosition(w.m[12], w.m[13], w.m[14], camera->m_far);
  if (camera->m_world != nullptr) {
    RpWorld::EnableLights(camera->m_world, 1);
  }
  return camera;
}

RwCamera* RwCamera::EndRender(RwCamera* camera) {
  EndQuadRun();
  g_currentCamera = nullptr;
  RwRaster* raster = camera->m_raster;
  if (IsCameraTexture(raster)) {
    if (InShadowPass()) {
      if (g_DeviceState.shadows != 0) {
        const PMatrix w = FrameMatrix(camera);
        // Copies the device's matrices while they are still those of this shadow camera, before
        // another BeginRender replaces them.
        SetSavedViewProj(g_DeviceMatrices.viewProj.m);
        SetCameraVector(w.m[12], w.m[13], w.m[14], camera->m_far);
      }
      // The colour writes come back whenever BeginRender took them away.
      if (g_RwCameraSwitches.colourMask) {
        SetColourWrites(true);
      }
      ApplyAlphaTestState(0);
    }
    PopRenderTarget(TargetOf(raster));
    BindTexture(3, GetDepthTexture(0));
  }
  if (camera->m_world != nullptr) {
    RpWorld::EnableLights(camera->m_world, 0);
  }
  return camera;
}

RwCamera* RwCamera::Clear(RwCamera* camera, const std::uint8_t rgba[4], int mode) {
  EndQuadRun();
  RwRaster* raster = camera->m_raster;
  const bool texture = IsCameraTexture(raster);
  // BeginRender already clears the depth of a shadow pass, so only the device's viewport and
  // scissor are widened to the whole raster; the viewport in g_RwCore stays as it was.
  if (InShadowPass()) {
    if (raster != nullptr) {
      const int viewport[4] = {0, 0, RwRaster::GetWidth(raster), RwRaster::GetHeight(raster)};
      ::SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
      SetScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    return camera;
  }
  if (texture) {
    PushRenderTarget(TargetOf(raster));
  }
  int viewport[4];
  camera->ChooseViewport(viewport);
  ApplyViewport(viewport);
  RwSetTextureRasterState(nullptr);
  // Tests the bit, while the buffers below compare the whole value: mode 4 clears both buffers
  // with the colour GL already had.
  if ((mode & kClearColour) != 0 && rgba != nullptr) {
    g_GL.glClearColor(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
  }
  GLbitfield buffers = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  if (mode == kClearColour) {
    buffers = GL_COLOR_BUFFER_BIT;
  } else if (mode == kClearDepth) {
    buffers = GL_DEPTH_BUFFER_BIT;
  }
  g_GL.glClear(buffers);
  if (texture) {
    PopRenderTarget(TargetOf(raster));
  }
  return camera;
}

RwCamera* RwCamera::GetCurrent() { return g_currentCamera; }

void RwCamera::SetCurrent(RwCamera* camera) { g_currentCamera = camera; }

void RwCamera::SetObliqueNearPlane(PMatrix* matrix, const float plane[4]) {
  PMatrix m;
  if (matrix != nullptr) {
    m = *matrix;
  } else {
    g_GL.glGetFloatv(GL_PROJECTION_MATRIX, m.m);
  }
  float* e = m.m;
  const float a = plane[0];
  const float b = plane[1];
  const float c = plane[2];
  const float d = plane[3];
  // A projection without perspective terms (or a plane through the eye) cannot take the plane:
  // the matrix stays as it is rather than filling with infinities.
  if (e[0] == 0.0f || e[5] == 0.0f || e[14] == 0.0f) {
    return;
  }
  // Finds the view-space corner of the frustum that lies opposite the plane, with z taken as -1.
  // The denominator is the plane's dot product with it, and scaling by 2 over that puts the corner
  // at depth 1.
  const float qx = (Sign(a) + e[8]) / e[0];
  const float qy = (Sign(b) + e[9]) / e[5];
  const float qw = (1.0f + e[10]) / e[14];
  const float denominator = a * qx + b * qy - c + d * qw;
  if (denominator == 0.0f) {
    return;
  }
  const float f = 2.0f / denominator;
  e[2] = a * f;
  e[6] = b * f;
  // The 1 takes away a w row of (0, 0, -1, 0). With e[0] = e[5] = 1, e[10] = -1, e[14] = -2 and
  // plane (0, 0, -1, -3), f is 2, e[10] stays -1 and e[14] becomes -6; at z = -3 that gives -3 / 3
  // = -1, the near depth.
  e[10] = c * f + 1.0f;
  e[14] = d * f;
  if (matrix != nullptr) {
    *matrix = m;
  } else {
    g_GL.glMatrixMode(GL_PROJECTION);
    g_GL.glLoadMatrixf(m.m);
    g_GL.glMatrixMode(GL_MODELVIEW);
  }
}

void RwCamera::NormalizePlane(float plane[4]) {
  const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
  if (length == 0.0f) {
    return;
  }
  // The distance term is divided too, so the plane stays where it is: (0, 0, 2, 6) becomes (0, 0,
  // 1, 3).
  for (int i = 0; i < 4; ++i) {
    plane[i] /= length;
  }
}

void RwCamera::ScaleVector4(float out[4], const float v[4], float scale) {
  for (int i = 0; i < 4; ++i) {
    out[i] = v[i] * scale;
  }
}

float RwCamera::Sign(float value) {
  if (value > 0.0f) {
    return 1.0f;
  }
  // Zero stays 0, which SetObliqueNearPlane needs: a plane with no tilt along an axis takes no
  // side on it.
  return value < 0.0f ? -1.0f : 0.0f;
}

void RwCamera::NegatePlaneNormal(float plane[4]) {
  // The distance term keeps its sign, so this is not the same plane facing the other way: (0, 0,
  // 1, 3) holds z >= -3, the result z <= 3.
  plane[0] = -plane[0];
  plane[1] = -plane[1];
  plane[2] = -plane[2];
}

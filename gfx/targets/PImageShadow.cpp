/*
 * Draws a character into a small texture with a parallel camera looking straight down, then
 * darkens nearby world triangles that face the light with that texture. Init must make the cameras
 * and rasters first; Render then runs the offscreen draw, Filter and Project in that order, as
 * each reads what the one before left. Project fills a fixed vertex buffer through AddTriangle,
 * and Flush draws and empties it. Release undoes Init and may run twice, from FinalCleanup and
 * from the destructor.
 */
#include "gfx/targets/PImageShadow.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/PMath.h"
#include "core/PMatrix.h"
#include "engine/PNodeDescription.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RpWorldSector.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwRaster.h"
#include "render/rw/RwTexture.h"
#include "render/shaders/CShaderMaster.h"
#include "render/shaders/ShaderPasses.h"
#include "scene/nodes/PGroupCalls.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"

PNODE_DESCRIPTION(PImageShadow) {
  static constexpr PClassDescription kDescription{
      .typeName = "ImageShadow", .chain = kChainEnd, .block = PBlockForm::kNone};
};
PNODE_DEFINE(PImageShadow);

PImageShadow* CreatePImageShadow(const char* name) { return PImageShadow::CreateNamed(name); }

namespace {

constexpr float kWorldExtent = 10000.0f;
// The post passes' word: a pixel program of the effects.
constexpr std::uint32_t kFilterShaderWord = 0x41000000;
constexpr const char* kFilterShaderName = "ShadowPS.fpo";

PVec3 Diff(const PVec3& a, const PVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// A parallel camera on a frame of its own with a camera-texture raster and, when asked, a
// depth raster, both size pixels square; false when one cannot be made.
bool MakeCamera(int size, bool depth, RwCamera*& camera, RwFrame*& frame, RwRaster*& raster,
                RwRaster** zRaster) {
  // The outputs are the caller's own members, filled as soon as each object exists. After a false
  // return the objects made so far stay there until PImageShadow::Release frees them.
  camera = RwCamera::Create();
  if (camera == nullptr) {
    return false;
  }
  RwCamera::SetProjection(camera, RwCamera::kProjectionParallel);
  frame = RwFrame::Create();
  if (frame == nullptr) {
    return false;
  }
  RwShape::SetFrame(camera, frame);
  if (depth) {
    *zRaster = RwRaster::Create(size, size, 0, RwRaster::kTypeZBuffer);
    if (*zRaster == nullptr) {
      return false;
    }
    RwCamera::SetZRaster(camera, *zRaster);
  }
  raster = RwRaster::Create(size, size, 0, RwRaster::kTypeCameraTexture);
  if (raster == nullptr) {
    return false;
  }
  RwCamera::SetRaster(camera, raster);
  return true;
}

// Rasters and frame are taken off the camera before it goes, since they are separate objects
// released on their own. Clearing both references makes a second call do nothing.
void ReleaseCamera(RwCamera*& camera, RwFrame*& frame) {
  if (camera != nullptr) {
    RwCamera::SetRaster(camera, nullptr);
    RwCamera::SetZRaster(camera, nullptr);
    RwShape::SetFrame(camera, nullptr);
    RwCamera::Release(camera);
  }
  if (frame != nullptr) {
    RwFrame::Destroy(frame);
  }
  camera = nullptr;
  frame = nullptr;
}

tagITEXINFO* TextureOf(const RwRaster* raster) {
  return raster != nullptr && raster->GetTexture() != nullptr
             ? RwTexture::GetDeviceTexture(raster->GetTexture())
             : nullptr;
}

void ReleaseRaster(RwRaster*& raster) {
  if (raster != nullptr) {
    RwRaster::Release(raster);
  }
  raster = nullptr;
}

}  // namespace

PImageShadow::~PImageShadow() { Release(); }

void PImageShadow::FinalCleanup() {
  PNode::FinalCleanup();
  Release();
}

// The camera leaves the world while both still exist, and the cameras let go of their rasters
// before those are released. m_projectionRaster aliases another raster and m_filter belongs to the
// shader library, so both are only cleared.
void PImageShadow::Release() {
  if (m_world != nullptr && m_camera != nullptr) {
    RpWorld::RemoveCamera(m_world, m_camera);
  }
  ReleaseCamera(m_camera, m_cameraFrame);
  ReleaseCamera(m_resampleCamera, m_resampleFrame);
  ReleaseRaster(m_raster);
  ReleaseRaster(m_zRaster);
  ReleaseRaster(m_resampleRaster);
  ReleaseRaster(m_blurRaster);
  m_projectionRaster = nullptr;
  m_filter = nullptr;
  if (m_world != nullptr) {
    RpWorld::Release(m_world);
    m_world = nullptr;
  }
}

// The size exponent and the resample and blur flags must be set before this call, which fixes the
// raster sizes and whether the second camera exists. Nothing is rolled back on failure.
bool PImageShadow::Init() {
  SetNodeState(kInitialized);
  const RwBBox box{{kWorldExtent, kWorldExtent, kWorldExtent},
                   {-kWorldExtent, -kWorldExtent, -kWorldExtent}};
  m_world = RpWorld::Create(&box);
  if (m_world == nullptr) {
    return false;
  }
  // The default exponent 8 gives 1 << 8 = 256 pixels a side, and the resample and blur rasters get
  // 128.
  const int size = 1 << m_sizeExponent;
  if (!MakeCamera(size, true, m_camera, m_cameraFrame, m_raster, &m_zRaster)) {
    return false;
  }
  SetCameraSize(m_cameraSize);
  RpWorld::AddCamera(m_world, m_camera);
  m_projectionRaster = m_raster;
  if (m_resample != 0 || m_blur != 0) {
    if (!MakeCamera(size / 2, false, m_resampleCamera, m_resampleFrame, m_resampleRaster,
                    nullptr)) {
      return false;
    }
    m_blurRaster = RwRaster::Create(size / 2, size / 2, 0, RwRaster::kTypeCameraTexture);
    if (m_blurRaster == nullptr) {
      return false;
    }
    // A missing filter does not fail Init: Filter then leaves the plain shadow raster to be
    // projected. The type is checked before the downcast.
    CShader* filter = g_ShaderMaster.CreateShader(kShaderTypeShadow, kFilterShaderWord,
                                                  kFilterShaderName, nullptr);
    if (filter != nullptr && filter->m_type == kShaderTypeShadow) {
      m_filter = static_cast<CShaderShadow*>(filter);
    }
  }
  return true;
}

// The size is stored even without a camera, and Init applies it later. For size 2 the clip planes
// lie at 0.002 and 6 and the camera sits 3 above the centre, so the character is midway through
// the depth range.
void PImageShadow::SetCameraSize(float size) {
  m_cameraSize = size;
  if (m_camera == nullptr || m_cameraFrame == nullptr) {
    return;
  }
  RwCamera::SetFarClipPlane(m_camera, 3.0f * size);
  RwCamera::SetNearClipPlane(m_camera, 0.001f * size);
  const float window[2] = {size, size};
  RwCamera::SetViewWindow(m_camera, window);
  PVec3 centre{};
  if (PObject* object = m_characterObject.Get()) {
    object->GetWorldPosition(centre);
  }
  // Turned by pi/2 about x: the camera looks down, half its far clip above the centre.
  PMatrix pose;
  MatrixIdentity(pose);
  pose.m[5] = 0.0f;
  pose.m[6] = 1.0f;
  pose.m[9] = -1.0f;
  pose.m[10] = 0.0f;
  const float back = 1.5f * size;
  pose.m[12] = centre.x - back * pose.m[8];
  pose.m[13] = centre.y - back * pose.m[9];
  pose.m[14] = centre.z - back * pose.m[10];
  RwFrame::Transform(m_cameraFrame, pose, 0);
  RwFrame::UpdateObjects(m_cameraFrame);
}

// An invisible object hides its whole subtree, while one without a shape still passes the walk on
// to its children.
void PImageShadow::DrawObject(PObject* object) {
  if (object == nullptr || object->GetVisible() == 0) {
    return;
  }
  if (PShape* shape = object->GetShape()) {
    const int count = shape->GetMaterialArray()->GetCount();
    for (int i = 0; i < count; ++i) {
      shape->RenderMaterial(nullptr, i, nullptr);
    }
  }
  for (int i = 0; i < object->GetNumChildObjects(); ++i) {
    DrawObject(object->GetChildObject(i));
  }
}

void PImageShadow::Render(PDNode* character, float cameraSize, const PVec3& lightDirection,
                          RpWorld* world) {
  if (m_camera == nullptr) {
    return;
  }
  // The caller's camera state, for the projection after the offscreen passes.
  const PMatrix view = g_DeviceMatrices.view;
  const PMatrix projection = g_DeviceMatrices.projection;
  int viewport[4];
  std::memcpy(viewport, g_RwCore.viewport, sizeof viewport);
  m_character = character;
  // Must be set before SetCameraSize, which reads the character's position through it. A null char
  // ref leaves the centre at the origin and the raster blank.
  m_characterObject = PGroupCalls::CharacterCharRef(character);
  m_lightDirection = lightDirection;
  // The camera follows the character; a new size sets the frustum again.
  SetCameraSize(cameraSize);
  // White with zero alpha is neutral under both blends in Flush, so texels outside the silhouette
  // leave the ground unchanged.
  const std::uint8_t white[4] = {255, 255, 255, 0};
  RwCamera::Clear(m_camera, white, RwCamera::kClearBoth);
  RwCamera::BeginRender(m_camera);
  g_GL.glDisable(GL_DEPTH_TEST);
  g_GL.glDepthMask(GL_FALSE);
  DrawObject(m_characterObject.Get());
  g_GL.glDepthMask(GL_TRUE);
  g_GL.glEnable(GL_DEPTH_TEST);
  RwCamera::EndRender(m_camera);
  Filter();
  SetViewMatrix(view.m);
  SetProjectionMatrix(projection.m);
  // A viewport with no width or height is not put back. Otherwise the copy in g_RwCore is written
  // too, so that it agrees with the device.
  if (viewport[2] > 0 && viewport[3] > 0) {
    SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    SetScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    std::memcpy(g_RwCore.viewport, viewport, sizeof viewport);
  }
  PVec3 centre{};
  if (PObject* object = m_characterObject.Get()) {
    object->GetWorldPosition(centre);
  }
  if (world != nullptr) {
    Project(world, centre);
  }
}

void PImageShadow::Filter() {
  m_projectionRaster = m_raster;
  // Turning a flag on after an Init that had both off has no effect, as the resample camera was
  // never made.
  if (m_resampleCamera == nullptr || m_filter == nullptr || (m_resample == 0 && m_blur == 0)) {
    return;
  }
  // Each draw goes through the resample camera into the raster it is given.
  auto into = [this](RwRaster* target, auto draw) {
    RwCamera::SetRaster(m_resampleCamera, target);
    RwCamera::BeginRender(m_resampleCamera);
    draw();
    RwCamera::EndRender(m_resampleCamera);
  };
  RwRaster* source = m_raster;
  if (m_resample != 0) {
    // Half a target texel over: every sample lies on a corner of four source texels.
    const float offset = 0.5f / float(RwRaster::GetWidth(m_resampleRaster));
    // For a 128 pixel target the offset is 0.5 / 128 = 1 / 256, one texel of the 256 pixel source.
    into(m_resampleRaster, [&] { m_filter->Resample(TextureOf(source), offset); });
    source = m_resampleRaster;
  }
  // The two steps alternate between rasters because a pass must not read the raster it is writing.
  // Without resampling, the first step reads the full-size raster and so does the halving as well.
  if (m_blur != 0) {
    const float du = 1.0f / float(RwRaster::GetWidth(m_blurRaster));
    const float dv = 1.0f / float(RwRaster::GetHeight(m_resampleRaster));
    into(m_blurRaster, [&] { m_filter->BlurStep(TextureOf(source), du, 0.0f); });
    into(m_resampleRaster, [&] { m_filter->BlurStep(TextureOf(m_blurRaster), 0.0f, dv); });
  }
  RwCamera::SetRaster(m_resampleCamera, m_resampleRaster);
  m_projectionRaster = m_resampleRaster;
}

// Moves the point into the camera's frame, then maps the view window to 0..1. With a window of (2,
// 2), local x = 2 gives u = 0 and x = -2 gives u = 1, while local y = 2 gives v = 1. A depth of 33
// gives z = 33 / 2 = 16.5, or 33 / (2 + 130) = 0.25 with the length flag.
PVec3 PImageShadow::ToTexture(const PVec3& point, const PMatrix& inverse) const {
  PVec3 local{};
  Vec3TransformPoint(local, point, inverse);
  const float* window = RwCamera::GetViewWindow(m_camera);
  const float length = m_useLength != 0 ? m_length : 0.0f;
  return {0.5f + local.x * (-0.5f / window[0]), 0.5f + local.y * (0.5f / window[1]),
          local.z / (window[1] + length)};
}

PVec3 PImageShadow::TextureCoordinates(const PVec3& point) const {
  if (m_camera == nullptr || m_cameraFrame == nullptr) {
    return {};
  }
  PMatrix inverse;
  MatrixInvertAffine(inverse, RwFrame::GetWorldMatrix(m_cameraFrame));
  return ToTexture(point, inverse);
}

// The sign of the strength only picks the blend in Flush, so the alpha uses its magnitude. A
// strength of 0.6 gives 153; with the length flag, a corner at z = 0.5 gets 76 and one at z = 1 or
// beyond gets 0.
void PImageShadow::AddTriangle(const PVec3 corners[3], const PVec3 uvz[3]) {
  const float strength = m_strength < 0.0f ? -m_strength : m_strength;
  for (int k = 0; k < 3; ++k) {
    RwIm3DVertex& v = m_vertices[m_vertexCount++];
    v.x = corners[k].x;
    v.y = corners[k].y;
    v.z = corners[k].z;
    float alpha = strength * 255.0f;
    if (m_useLength != 0) {
      alpha *= 1.0f - Clamp(uvz[k].z, 0.0f, 1.0f);
    }
    v.colour[0] = v.colour[1] = v.colour[2] = 255;
    v.colour[3] = std::uint8_t(Clamp(alpha, 0.0f, 255.0f));
    v.u = uvz[k].x;
    v.v = uvz[k].y;
  }
  // Keeps room for the next three vertices: 499 triangles fill 1497 entries and wait, and the
  // 500th makes 1500, the full capacity, and is drawn at once.
  if (m_vertexCount > kFlushAbove) {
    Flush();
  }
}

void PImageShadow::Flush() {
  if (m_vertexCount == 0) {
    return;
  }
  RwSetTextureRasterState(m_projectionRaster);
  const int wrapS = GetTextureWrapS();
  const int wrapT = GetTextureWrapT();
  // Triangles crossing the shadow's edge have coordinates beyond 0..1; clamping makes them read
  // border texels instead of repeating the silhouette.
  SetTextureWrapS(GL_CLAMP_TO_EDGE);
  SetTextureWrapT(GL_CLAMP_TO_EDGE);
  g_GL.glEnable(GL_BLEND);
  // The source colour is never added, the destination is only scaled: a source alpha of 0.6 leaves
  // 0.4 of what was there.
  g_GL.glBlendFunc(GL_ZERO, m_strength < 0.0f ? GL_SRC_COLOR : GL_ONE_MINUS_SRC_ALPHA);
  RwIm::Begin3D(m_vertices, m_vertexCount, nullptr, 0);
  RwIm::RenderPrimitive3D(RwIm::kTriangles);
  RwIm::End3D();
  g_GL.glDisable(GL_BLEND);
  SetTextureWrapS(wrapS);
  SetTextureWrapT(wrapT);
  RwSetTextureRasterState(nullptr);
  m_vertexCount = 0;
  ++m_batches;
}

int PImageShadow::Project(RpWorld* world, const PVec3& centre) {
  m_batches = 0;
  m_vertexCount = 0;
  if (world == nullptr || m_camera == nullptr || m_cameraFrame == nullptr) {
    return 0;
  }
  const float s = m_cameraSize;
  // The box reaches one camera size around the centre and is stretched along the light. For size 2
  // and light (0, -1, 0), y runs from centre - 132 to centre + 2. The pointer walk needs x, y and
  // z to be adjacent in PVec3.
  PVec3 lower{centre.x - s, centre.y - s, centre.z - s};
  PVec3 upper{centre.x + s, centre.y + s, centre.z + s};
  const float* l = &m_lightDirection.x;
  float* lo = &lower.x;
  float* hi = &upper.x;
  for (int axis = 0; axis < 3; ++axis) {
    const float reach = kShadowLength * l[axis];
    if (reach < 0.0f) {
      lo[axis] += reach;
    } else {
      hi[axis] += reach;
    }
  }
  PMatrix inverse;
  MatrixInvertAffine(inverse, RwFrame::GetWorldMatrix(m_cameraFrame));
  int drawn = 0;
  for (int i = 0; i < RpWorld::GetNumWorldSectors(world); ++i) {
    RpWorldSector* sector = RpWorld::GetWorldSector(world, i);
    const float* vertices = sector != nullptr ? RpWorldSector::GetVertices(sector) : nullptr;
    const RpTriangle* triangles = sector != nullptr ? RpWorldSector::GetTriangles(sector) : nullptr;
    if (vertices == nullptr || triangles == nullptr) {
      continue;
    }
    const RpGeometry* geometry = RpWorldSector::GetGeometry(sector);
    // Without geometry the count is 0, so the index check below drops the sector's triangles
    // before a vertex is read.
    const int vertexCount = geometry != nullptr ? geometry->GetNumVertices() : 0;
    const int count = RpWorldSector::GetNumTriangles(sector);
    for (int t = 0; t < count; ++t) {
      PVec3 corners[3];
      bool valid = true;
      for (int k = 0; k < 3 && valid; ++k) {
        const int index = triangles[t].vertIndex[k];
        valid = index < vertexCount;
        if (valid) {
          corners[k] = {vertices[3 * index], vertices[3 * index + 1], vertices[3 * index + 2]};
        }
      }
      if (!valid) {
        continue;
      }
      // In the volume: the triangle's box meets it.
      bool inside = true;
      for (int axis = 0; axis < 3 && inside; ++axis) {
        const float a = (&corners[0].x)[axis];
        const float b = (&corners[1].x)[axis];
        const float c = (&corners[2].x)[axis];
        inside = std::min({a, b, c}) <= hi[axis] && std::max({a, b, c}) >= lo[axis];
      }
      if (!inside) {
        continue;
      }
      PVec3 normal{};
      PVec3 cross{};
      Vec3Normalize(normal,
                    Vec3Cross(cross, Diff(corners[1], corners[0]), Diff(corners[2], corners[0])));
      // With the light pointing down, level ground scores -1 and stays, while a vertical wall
      // scores 0 and is skipped.
      if (Vec3Dot(normal, m_lightDirection) > kFacingLimit) {
        continue;
      }
      PVec3 uvz[3];
      for (int k = 0; k < 3; ++k) {
        uvz[k] = ToTexture(corners[k], inverse);
      }
      // All three corners must lie beyond the same side, or behind the camera. A triangle with
      // corners on different sides may still cross the shadow and is kept.
      bool away = (uvz[0].z < 0.0f && uvz[1].z < 0.0f && uvz[2].z < 0.0f);
      for (int axis = 0; axis < 2 && !away; ++axis) {
        const float a = (&uvz[0].x)[axis];
        const float b = (&uvz[1].x)[axis];
        const float c = (&uvz[2].x)[axis];
        away = (a < 0.0f && b < 0.0f && c < 0.0f) || (a > 1.0f && b > 1.0f && c > 1.0f);
      }
      if (away) {
        continue;
      }
      AddTriangle(corners, uvz);
      ++drawn;
    }
  }
  Flush();
  return drawn;
}

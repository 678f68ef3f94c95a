/*
 * Bends the picture seen through a patch of space by drawing a grid textured with a raster, each
 * vertex sampling near its own screen position. PreInitOnce binds the effect shape, sizes the
 * buffers and computes fixed displacements, edge fading and strip indices. FrameMove advances a
 * phase, and Render projects the grid through the camera and adds the displacements scaled by
 * tension and depth. RenderWarpPass does this for a list of shapes. The buffers belong to the
 * behaviour, and null buffers mean there is nothing to draw.
 */
#include "gfx/shapes/PWarpEffectBehaviour.h"

#include <cmath>

#include "core/PArrayBlock.h"
#include "engine/PNodeDescription.h"
#include "gfx/PMaterial.h"
#include "render/device/RenderDevice.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwFrame.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PWarpEffectBehaviour) {
  using T = PWarpEffectBehaviour;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::GetTension, &T::SetTension>("Tension").Listed(0),
      Attr::Int<&T::GetEffectType, &T::SetEffectType>("EffectType").Listed(1),
      Script::Action<&T::SetTension>("SetTension"),
      Script::Method<&T::GetTension>("GetTension"),
      Script::Method<&T::GetEffectType>("GetEffectType"),
      Script::Action<&T::SetEffectType>("SetEffectType"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "WarpEffectBehaviour", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PWarpEffectBehaviour);

PWarpEffectBehaviour* CreatePWarpEffectBehaviour(const char* name) {
  return PWarpEffectBehaviour::CreateNamed(name);
}

namespace {

constexpr float kPi = 3.1415927f;

float Clamp01(float x) { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; }

// A divisor kept away from 0 with its sign (positive for 0 itself).
float SafeDivisor(float x) {
  constexpr float kSmallest = 1e-6f;
  // The sign survives, so -1e-9 becomes -1e-6 and a point just behind the camera plane does not
  // flip to the front.
  if (std::fabs(x) >= kSmallest) {
    return x;
  }
  return x < 0.0f ? -kSmallest : kSmallest;
}

}  // namespace

PWarpEffectBehaviour::~PWarpEffectBehaviour() { FreeBuffers(); }

void PWarpEffectBehaviour::FreeBuffers() {
  PArrayBlock::Free(m_displacements);
  PArrayBlock::Free(m_vertices);
  PArrayBlock::Free(m_indices);
  // Render tests the vertex pointer, so after this it draws nothing until PreInitOnce has built
  // new buffers.
  m_displacements = nullptr;
  m_vertices = nullptr;
  m_indices = nullptr;
  m_indexCount = 0;
}

PNode* PWarpEffectBehaviour::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](PWarpEffectBehaviour& from, PWarpEffectBehaviour& to) {
    to.m_tension = from.m_tension;
  });
}

void PWarpEffectBehaviour::PreInitOnce(PDNode* group) {
  // The base call sets the effect shape that everything below depends on.
  PEffectBehaviour::PreInitOnce(group);
  PEffectShape* shape = GetEffectShape();
  if (shape == nullptr) {
    return;
  }
  m_parentObject = shape->GetOwnerObject();
  // Makes the shape report itself as custom rendered.
  shape->SetDrawAsShape(1);
  // Drops the buffers of an earlier call, which would otherwise leak.
  FreeBuffers();
  // Vertices lie on cell corners, hence the + 1. A 4 by 4 grid has 25 vertices, 50 displacement
  // floats and 2 * 5 * 4 = 40 indices. Indices are 16 bits wide, so the vertex count must not
  // exceed 65536.
  const int count = (m_columns + 1) * (m_rows + 1);
  m_displacements = PArrayBlock::AllocConstructed<float>(2 * count);
  m_vertices = PArrayBlock::AllocConstructed<RwIm3DVertex>(count);
  m_indexCount = 2 * (m_rows + 1) * m_columns;
  m_indices = PArrayBlock::AllocConstructed<std::uint16_t>(m_indexCount);
  // All three buffers or none: a partial set would pass the vertex test in Render and then be read
  // through a null pointer.
  if (m_displacements == nullptr || m_vertices == nullptr || m_indices == nullptr) {
    FreeBuffers();
    return;
  }
  for (int i = 0; i <= m_columns; ++i) {
    for (int j = 0; j <= m_rows; ++j) {
      const int n = i * (m_rows + 1) + j;
      // Both angles run from 0 to pi across the grid, so the sines vanish at the borders and the
      // distortion fades out there.
      const float a = float(i) / float(m_columns) * kPi;
      const float b = float(j) / float(m_rows) * kPi;
      float& dx = m_displacements[2 * n];
      float& dy = m_displacements[2 * n + 1];
      if (m_effectType == 1) {
        dx = std::sin(a) * std::sin(b);
        dy = 0.0f;
      } else {
        // The doubled angle changes sign at the middle: with 4 columns, on the middle row, dx is 1
        // at column 1, about 0 at column 2 and -1 at column 3, so the two halves shift in opposite
        // directions.
        dx = std::sin(2.0f * a) * std::fabs(std::sin(b));
        dy = std::sin(2.0f * b) * std::fabs(std::sin(a));
      }
      RwIm3DVertex& vertex = m_vertices[n];
      vertex = RwIm3DVertex{};
      // Opaque at the centre and transparent at the rim, which hides the patch's outline. Rounding
      // can make the sine of kPi slightly negative, hence the clamp.
      float alpha = std::sin(a) * std::sin(b) * 255.0f;
      alpha = alpha < 0.0f ? 0.0f : alpha > 255.0f ? 255.0f : alpha;
      vertex.colour[0] = 255;
      vertex.colour[1] = 255;
      vertex.colour[2] = 255;
      vertex.colour[3] = std::uint8_t(alpha);
    }
  }
  int k = 0;
  for (int i = 0; i < m_columns; ++i) {
    for (int c = 0; c <= m_rows; ++c) {
      m_indices[k++] = std::uint16_t(i + 1 + (m_columns + 1) * c);
      m_indices[k++] = std::uint16_t(i + (m_columns + 1) * c);
    }
  }
}

// The phase is read by effect type 1 alone; the other types stand still between frames.
void PWarpEffectBehaviour::FrameMove(float dt) { m_phase += dt * kPhaseSpeed; }

void PWarpEffectBehaviour::FinalCleanup() {
  PEffectBehaviour::FinalCleanup();
  FreeBuffers();
}

int PWarpEffectBehaviour::Render(RwCamera* camera, RwRaster* raster) {
  // Written as a negated comparison so that a NaN tension is rejected too.
  if (!(m_tension > 0.001f) || m_vertices == nullptr || camera == nullptr ||
      m_parentObject == nullptr) {
    return 0;
  }
  RwFrame* frame = RwCamera::GetFrame(camera);
  if (frame == nullptr) {
    return 0;
  }
  PMatrix view;
  MatrixInvertAffine(view, RwFrame::GetWorldMatrix(frame));
  const float* window = RwCamera::GetViewWindow(camera);
  const float w = SafeDivisor(window[0]);
  const float h = SafeDivisor(window[1]);
  const PVec3& scale = m_parentObject->GetBaseScale();
  const PMatrix& M = m_parentObject->GetWorldMatrix();
  const PVec3 right{M.m[0], M.m[1], M.m[2]};
  const PVec3& up = M.GetUp();
  const PVec3& origin = M.GetPos();
  // Grid coordinates run from -0.5 to 0.5, so the patch spans the full base scale: a scale.x of 4
  // places the columns from -2 to 2 along the right axis.
  float gx = -0.5f;
  for (int i = 0; i <= m_columns; ++i, gx += 1.0f / float(m_columns)) {
    float gy = -0.5f;
    for (int j = 0; j <= m_rows; ++j, gy += 1.0f / float(m_rows)) {
      const int n = i * (m_rows + 1) + j;
      RwIm3DVertex& vertex = m_vertices[n];
      const float a = gy * scale.y;
      const float b = gx * scale.x;
      const PVec3 position{origin.x + a * up.x + b * right.x, origin.y + a * up.y + b * right.y,
                           origin.z + a * up.z + b * right.z};
      vertex.x = position.x;
      vertex.y = position.y;
      vertex.z = position.z;
      PVec3 v;
      Vec3TransformPoint(v, position, view);
      const float vz = SafeDivisor(v.z);
      // Perspective projection into texture space. A point on the view axis gives 0.5, and the
      // edges x = w * z and x = -w * z give 0 and 1. With no displacement, a raster holding the
      // camera's picture is therefore reproduced unchanged.
      float u = 0.5f - 0.5f * (v.x / w) / vz;
      float t = 0.5f - 0.5f * (v.y / h) / vz;
      // Dividing by depth makes the shift shrink with distance like the patch itself: tension 1
      // gives 0.1 at depth 4 and 0.05 at depth 8.
      const float k = 0.4f / vz * m_tension;
      const float dx = m_displacements[2 * n];
      const float dy = m_displacements[2 * n + 1];
      if (m_effectType == 1) {
        u += std::sin(gx * 7.0f + m_phase) * k * dx;
        // Uses dx for this direction as well, because dy is 0 for this effect type.
        t += std::sin(gy * 10.2f + m_phase) * k * dx;
      } else {
        u += k * dx;
        t += k * dy;
      }
      // A shifted coordinate could leave the picture near the screen's edge; clamping holds it at
      // the border.
      vertex.u = Clamp01(u);
      vertex.v = Clamp01(t);
    }
  }
  RwSetTextureRasterState(raster);
  SetDepthTestCached(1);
  // The patch is blended, so it is tested against depth but leaves none behind that could hide
  // later drawing.
  SetDepthWriteCached(0);
  SetSrcBlendCode(PMaterial::kBlendSrcAlpha);
  SetDestBlendCode(PMaterial::kBlendInvSrcAlpha);
  SetFaceCulling(3);
  // No world matrix is passed because the loop already put the positions in world space.
  RwIm::Begin3D(m_vertices, (m_columns + 1) * (m_rows + 1), nullptr, kImFlags);
  RwIm::RenderIndexedPrimitive3D(RwIm::kTriangleStrip, m_indices, m_indexCount);
  RwIm::End3D();
  SetDepthTestCached(1);
  // Depth writing goes back on for whatever is drawn next.
  SetDepthWriteCached(1);
  SetSrcBlendCode(PMaterial::kBlendSrcAlpha);
  SetDestBlendCode(PMaterial::kBlendInvSrcAlpha);
  return 1;
}

PWarpEffectBehaviour* GetWarpOf(PShape* shape) {
  if (shape == nullptr || !shape->IsOfType(PEffectShape::s_typeId)) {
    return nullptr;
  }
  // Both type checks must come before their casts, since a shape may have no effect bound or one
  // that is not a warp.
  PEffectBehaviour* effect = static_cast<PEffectShape*>(shape)->GetEffectBehaviour();
  return effect != nullptr && effect->IsOfType(PWarpEffectBehaviour::s_typeId)
             ? static_cast<PWarpEffectBehaviour*>(effect)
             : nullptr;
}

int RenderWarpPass(const PArray<PShape>& shapes, RwCamera* camera, RwRaster* raster) {
  int drawn = 0;
  for (int i = 0; i < shapes.GetCount(); ++i) {
    PWarpEffectBehaviour* warp = GetWarpOf(shapes[i]);
    if (warp == nullptr) {
      continue;
    }
    // Adds 1 for a warp that was drawn and 0 for one that declined, for example at too low a
    // tension.
    drawn += warp->Render(camera, raster);
  }
  return drawn;
}

// Screen-overlay quads drawn through immediate mode: a unit square in the current space, and
// quads and rectangles in window pixels.
#include "core/PMatrix.h"
#include "render/device/RenderDevice.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwIm.h"

namespace {

constexpr std::uint32_t kQuadFlags = 25;
constexpr float kScreenDepth = 0.999995f;

// Four strip vertices of the rectangle (x0, y0) to (x1, y1) at depth z in the colour (opaque
// white without one), texture coordinates 0 to 1; drawn at once.
void DrawStrip(float x0, float y0, float x1, float y1, float z, const std::uint8_t* colour) {
  static const std::uint8_t kWhite[4] = {255, 255, 255, 255};
  const std::uint8_t* rgba = colour != nullptr ? colour : kWhite;
  RwIm3DVertex v[4] = {};
  const float xs[4] = {x0, x1, x0, x1};
  const float ys[4] = {y0, y0, y1, y1};
  for (int i = 0; i < 4; ++i) {
    v[i].x = xs[i];
    v[i].y = ys[i];
    v[i].z = z;
    for (int k = 0; k < 4; ++k) {
      v[i].colour[k] = rgba[k];
    }
    v[i].u = i & 1 ? 1.0f : 0.0f;
    v[i].v = i & 2 ? 1.0f : 0.0f;
  }
  RwIm::Begin3D(v, 4, nullptr, kQuadFlags);
  RwIm::RenderPrimitive3D(RwIm::kTriangleStrip);
  RwIm::End3D();
}

// The window rectangle scaled, then moved, by the optional vectors.
void Place(float& x0, float& y0, float& x1, float& y1, const PVec2* offset, const PVec3* scale) {
  if (scale != nullptr) {
    x0 *= scale->x;
    x1 *= scale->x;
    y0 *= scale->y;
    y1 *= scale->y;
  }
  if (offset != nullptr) {
    x0 += offset->x;
    x1 += offset->x;
    y0 += offset->y;
    y1 += offset->y;
  }
}

// Draws in window pixels under a 2D projection with the identity view, then gives the current
// camera its matrices back. The current camera, null without one.
template <typename Draw>
RwCamera* InWindowPixels(const Draw& draw) {
  Set2DMatrices(-1.0f, 1.0f);
  int width = 0;
  int height = 0;
  GetScreenSize(&width, &height);
  draw(float(width), float(height));
  RwCamera* camera = RwCamera::GetCurrent();
  if (camera != nullptr) {
    SetViewMatrix(RwCamera::GetViewMatrix(camera)->m);
    SetProjectionMatrix(RwCamera::GetProjectionMatrix(camera)->m);
  }
  return camera;
}

}  // namespace

int RwDrawQuad(const std::uint8_t* colour, const PVec2* offset, const PVec3* scale) {
  float x0 = -1.0f;
  float y0 = -1.0f;
  float x1 = 1.0f;
  float y1 = 1.0f;
  Place(x0, y0, x1, y1, offset, scale);
  DrawStrip(x0, y0, x1, y1, 0.0f, colour);
  return 1;
}

RwCamera* RwDrawScreenQuad(const std::uint8_t* colour, const PVec2* offset, const PVec3* scale) {
  return InWindowPixels([&](float width, float height) {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = width;
    float y1 = height;
    Place(x0, y0, x1, y1, offset, scale);
    DrawStrip(x0, y0, x1, y1, kScreenDepth, colour);
  });
}

RwCamera* RwDrawScreenColor(const std::uint8_t* colour) {
  return InWindowPixels([&](float width, float height) {
    DrawStrip(0.0f, 0.0f, width, height, kScreenDepth, colour);
  });
}

RwCamera* RwDrawScreenRect(const std::uint8_t* colour, const PVec2& corner0, const PVec2& corner1) {
  return InWindowPixels([&](float, float) {
    DrawStrip(corner0.x, corner0.y, corner1.x, corner1.y, kScreenDepth, colour);
  });
}

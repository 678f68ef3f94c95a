/*
 * Forwards the level's render passes to the level renderer, handing over the level itself, and
 * draws the queued debug lines directly. The blur mode is a plain global value with a getter and a
 * setter.
 */
#include <cstdint>

#include "gfx/PMaterial.h"
#include "render/device/DeviceState.h"
#include "render/rw/RwIm.h"
#include "scene/level/PLevel.h"
#include "scene/level/ILevelRender.h"
#include "scene/level/RenderBlurMode.h"

namespace {
// The debug-line drawer's two vertices, rewritten for every line, and its constant indices.
RwIm3DVertex g_lineVertices[2];
constexpr std::uint16_t kLineIndices[2] = {0, 1};
constexpr std::uint32_t kLineFlags = 0x1a;
}  // namespace

namespace {
int g_renderBlurMode = 0;
}  // namespace

int GetRenderBlurMode() { return g_renderBlurMode; }
void SetRenderBlurMode(int mode) { g_renderBlurMode = mode; }

void PLevel::RenderFrame() { LevelRender().RenderFrame(*this); }

void PLevel::RenderTargets() { LevelRender().RenderTargets(*this); }

void PLevel::RenderScene(PCamera* camera) { LevelRender().RenderScene(*this, camera); }

void PLevel::RenderDebugOverlay(PCamera* camera) {
  LevelRender().RenderDebugOverlay(*this, camera);
}

void PLevel::RenderDebugLines() {
  static constexpr std::uint8_t kBlack[4] = {0, 0, 0, 255};
  for (int i = 0; i < m_debugLines.GetCount(); ++i) {
    const PDebugLine& line = m_debugLines[i];
    // Each line is drawn twice: in black with depth test 0, then in its own colour under the saved
    // setting. With depth testing on, the hidden parts therefore stay black while the visible
    // parts are covered by the colour.
    const int depthTest = g_DeviceState.depthTest;
    SetDepthTestCached(0);
    DrawDebugLine(line.from, line.to, kBlack);
    SetDepthTestCached(depthTest);
    DrawDebugLine(line.from, line.to, line.colour);
  }
  // A line lasts for one call; whoever wants it next frame must queue it again.
  m_debugLines.Clear();
}

void PLevel::DrawDebugLine(const float from[3], const float to[3], const std::uint8_t colour[4]) {
  for (int v = 0; v < 2; ++v) {
    RwIm3DVertex& vertex = g_lineVertices[v];
    const float* point = v == 0 ? from : to;
    vertex.x = point[0];
    vertex.y = point[1];
    vertex.z = point[2];
    for (int c = 0; c < 4; ++c) {
      vertex.colour[c] = colour[c];
    }
  }
  // The draw is issued before returning because the next line overwrites the same two vertices.
  RwIm::Begin3D(g_lineVertices, 2, nullptr, kLineFlags);
  RwIm::RenderIndexedPrimitive3D(RwIm::kLines, kLineIndices, 2);
}

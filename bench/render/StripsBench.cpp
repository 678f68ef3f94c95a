// A 100,352-triangle height field drawn on llvmpipe as the built strip against the plain
// indexed triangle list, both from static buffers with glDrawRangeElements and a glFinish per
// draw. Process CPU time, so the driver's worker threads count. The strip is built once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/MemMgr/MemMgr.h"
#include "platform/os/OsGLWindow.h"
#include "render/device/RenderGL.h"
#include "render/strips/TriangleStrip.h"
#include "support/Ratio.h"

namespace {

// 225 vertices a side give 224 x 224 cells of two triangles, 100,352 in all. The highest of the
// 50,625 vertex indices is 50,624, which fits the 16-bit index type.
constexpr int kSide = 225;

struct Scene {
  bool ok = false;
  GLuint vertexBuffer = 0;
  GLuint listBuffer = 0;
  GLuint stripBuffer = 0;
  int listCount = 0;
  int stripCount = 0;
};

// The lambda runs on the first call only, so both benchmarks draw from the same context and vertex
// buffer; ok stays false if the window fails or the strip is empty.
Scene& TheScene() {
  static Scene scene = [] {
    Scene s;
    if (std::getenv("DISPLAY") == nullptr) {
      setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    OsGLWindowDesc desc;
    desc.title = "bench_strips";
    desc.width = 256;
    desc.height = 256;
    desc.hidden = true;
    if (!OsCreateGLWindow(desc)) {
      std::fprintf(stderr, "bench_strips: no GL window: %s\n", OsGLLastError());
      return s;
    }
    LoadGLEntryPoints();
    std::vector<float> vertices;
    for (int z = 0; z < kSide; ++z) {
      for (int x = 0; x < kSide; ++x) {
        // Maps 0 to 224 onto -1 to 1, so x = 112 gives 0.
        const float fx = x * 2.0f / (kSide - 1) - 1.0f;
        const float fz = z * 2.0f / (kSide - 1) - 1.0f;
        vertices.insert(vertices.end(), {fx, fz, 0.1f * std::sin(7.0f * fx) * std::cos(5.0f * fz)});
      }
    }
    std::vector<uint16_t> tris;
    for (int z = 0; z + 1 < kSide; ++z) {
      for (int x = 0; x + 1 < kSide; ++x) {
        // v is the cell's first corner and n the step to the next row: cell 0 gives (0, 1, 225)
        // and (1, 226, 225), which share the edge 1-225 and wind the same way.
        const auto v = static_cast<uint16_t>(z * kSide + x);
        const auto n = static_cast<uint16_t>(kSide);
        tris.insert(tris.end(), {v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + n)});
        tris.insert(tris.end(), {static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + n + 1),
                                 static_cast<uint16_t>(v + n)});
      }
    }
    uint16_t* strip = nullptr;
    // The first argument counts triangles, not indices: 301,056 / 3 = 100,352. The strip's memory
    // is freed below, once glBufferData has copied it.
    s.stripCount =
        BuildTriangleStrip(static_cast<int>(tris.size() / 3), tris.data(), nullptr, &strip, 0);
    s.listCount = static_cast<int>(tris.size());
    g_GL.glGenBuffers(1, &s.vertexBuffer);
    g_GL.glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
    g_GL.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * 4),
                      vertices.data(), GL_STATIC_DRAW);
    g_GL.glGenBuffers(1, &s.listBuffer);
    g_GL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.listBuffer);
    g_GL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, s.listCount * 2, tris.data(), GL_STATIC_DRAW);
    g_GL.glGenBuffers(1, &s.stripBuffer);
    g_GL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.stripBuffer);
    g_GL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, s.stripCount * 2, strip, GL_STATIC_DRAW);
    PHeapManager::Free(strip);
    g_GL.glEnableClientState(GL_VERTEX_ARRAY);
    // The pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment, so the vertex
    // buffer must still be bound; nullptr is then offset 0, and 12 is the size of three floats.
    g_GL.glVertexPointer(3, GL_FLOAT, 12, nullptr);
    g_GL.glViewport(0, 0, 256, 256);
    std::printf("strip indices %d, triangle-list indices %d\n", s.stripCount, s.listCount);
    s.ok = s.stripCount > 0;
    return s;
  }();
  return scene;
}

void Draw(benchmark::State& state, bool strip) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no GL context");
    return;
  }
  g_GL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, strip ? s.stripBuffer : s.listBuffer);
  const int count = strip ? s.stripCount : s.listCount;
  for (auto _ : state) {
    g_GL.glClear(GL_COLOR_BUFFER_BIT);
    // The range's end is inclusive, hence the - 1; nullptr is the offset into the index buffer
    // bound above.
    g_GL.glDrawRangeElements(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, 0, kSide * kSide - 1, count,
                             GL_UNSIGNED_SHORT, nullptr);
    // Waits until the draw is complete, so each iteration holds its own rasterising work.
    g_GL.glFinish();
  }
  state.counters["indices"] = count;
}

void BM_DrawStrip(benchmark::State& state) { Draw(state, true); }
void BM_DrawTriangles(benchmark::State& state) { Draw(state, false); }
BENCHMARK(BM_DrawStrip)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(1.0);
BENCHMARK(BM_DrawTriangles)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(1.0);

}  // namespace

// The names must carry the suffixes that MinTime and MeasureProcessCPUTime add; a name that
// matches no run has a median of 0, and main then prints no ratio.
KORVANTA_RATIO("strips_vs_triangles", "BM_DrawStrip/min_time:1.000/process_time",
               "BM_DrawTriangles/min_time:1.000/process_time");

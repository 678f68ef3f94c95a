// 10,000 textured 2D quads per frame through the render device's frame cycle (BeginFrame,
// the 2D bracket, DrawTexturedQuad2D, the overlays, PresentFrame) against the same quads drawn
// by a bare GL loop that sets its state once, with entry points of its own (past the device's
// state shadow), on Mesa's llvmpipe through SDL's offscreen driver. Both frames end with glFinish; llvmpipe rasterises on the calling thread, so CPU
// time holds all of a frame's work. One counted frame of each side prints its draw calls,
// state calls and redundant state calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/OsGLWindow.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/GLCallCounter.h"
#include "render/device/GLStateShadow.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderGL.h"
#include "render/device/IFontManager.h"
#include "render/device/IRenderShell.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"
#include "render/device/VideoTexture.h"
#include "support/GLDevice.h"
#include "support/Ratio.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kQuads = 10000;
constexpr float kSize = 8.0f;

struct Quad {
  float x, y;
  uint32_t colour;
};

struct Vertex {
  float x, y, z;
  uint8_t rgba[4];
  float u, v;
};

std::vector<Quad> MakeQuads() {
  std::vector<Quad> quads(kQuads);
  const int columns = kWidth / int(kSize);
  for (int i = 0; i < kQuads; ++i) {
    const int cell = i % (columns * (kHeight / int(kSize)));
    quads[size_t(i)].x = float(cell % columns) * kSize;
    quads[size_t(i)].y = float(cell / columns) * kSize;
    quads[size_t(i)].colour = 0xFF000000u | uint32_t(i * 2654435761u & 0xFFFFFFu);
  }
  return quads;
}

// The bare loop's entry points, fetched through the device's current loader.
PGLTable g_bare;

void LoadBareEntryPoints() {
  const GLProcLoader load = GetGLProcLoader();
#define QUADS_FETCH(ret, name, params, args) \
  g_bare.name = reinterpret_cast<decltype(g_bare.name)>(load(#name));
  KORVANTA_GL_ALL(QUADS_FETCH)
#undef QUADS_FETCH
}

struct Setup {
  bool ok = false;
  tagITEXINFO* texture = nullptr;
  std::vector<Quad> quads = MakeQuads();
};

Setup& TheSetup() {
  static Setup setup = [] {
    Setup s;
    if (!benchsupport::StartBenchDevice("bench_quads", kWidth, kHeight)) {
      return s;
    }
    LoadBareEntryPoints();
    std::vector<uint8_t> pixels(8 * 8 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = uint8_t(i * 37u);
    }
    s.texture = CreateTexture(GL_RGBA, 8, 8, 0, "bench/quad");
    UploadTexture(s.texture, pixels.data(), int(pixels.size()), 0, 0, 0);
    // Plain sampling, so that the frame's time is the path's more than the rasteriser's.
    BindTexture(0, s.texture);
    g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (g_DeviceState.caps & RCAPS_ANISOTROPY) {
      g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1);
    }
    s.ok = true;
    return s;
  }();
  return setup;
}

// The counts of the quads alone (from the first quad to the last), when counting.
glcount::Counts g_quadCounts;

void DeviceFrame(const Setup& s) {
  BeginFrame(0);
  FontManager().ResetFontUsage();
  UpdateVideoTexture();
  Begin2DDrawing();
  BindTexture(0, s.texture);
  const glcount::Counts before = glcount::Get();
  for (const Quad& q : s.quads) {
    DrawTexturedQuad2D(q.x, q.y, 0.1f, kSize, kSize, 0.0f, 0.0f, 1.0f, 1.0f, q.colour, 0);
  }
  const glcount::Counts after = glcount::Get();
  g_quadCounts = {after.calls - before.calls, after.draws - before.draws,
                  after.states - before.states, after.redundant - before.redundant};
  End2DDrawing();
  DrawScreenOverlays();
  PresentFrame();
  g_GL.glFinish();
}

// The same quads with the state set once per frame. It reaches GL past the device, which
// forgets what it knew before its next frame.
void BareFrame(const Setup& s) {
  const PGLTable& gl = g_bare;
  gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl.glDisable(GL_DEPTH_TEST);
  gl.glDisable(GL_CULL_FACE);
  gl.glDisable(GL_LIGHTING);
  gl.glEnable(GL_BLEND);
  gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glEnable(GL_TEXTURE_2D);
  gl.glBindTexture(GL_TEXTURE_2D, s.texture->glName);  // the same texture and filters
  gl.glMatrixMode(GL_PROJECTION);
  gl.glLoadIdentity();
  const float ortho[16] = {
      2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
  gl.glLoadMatrixf(ortho);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glLoadIdentity();
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  gl.glEnableClientState(GL_VERTEX_ARRAY);
  gl.glEnableClientState(GL_COLOR_ARRAY);
  gl.glClientActiveTexture(GL_TEXTURE0);
  gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  gl.glDisableClientState(GL_NORMAL_ARRAY);
  static Vertex v[4];
  gl.glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &v[0].x);
  gl.glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), v[0].rgba);
  gl.glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v[0].u);
  for (const Quad& q : s.quads) {
    const float top = kHeight - q.y;
    const float bottom = top - kSize;
    const float xs[4] = {q.x, q.x + kSize, q.x, q.x + kSize};
    const float ys[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i) {
      v[i] = Vertex{xs[i], ys[i], 0.1f, {}, float(i & 1), float(i >> 1)};
      std::memcpy(v[i].rgba, &q.colour, 4);
    }
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  OsGLSwapBuffers();
  gl.glFinish();
}

// One frame of a side through the counting loader (after one that shows the shadow the
// states); prints its figures once. For the device side also the quads' own share and every
// state set again.
void CountFrame(benchmark::State& state, const char* side, void (*frame)(const Setup&),
                bool device) {
  const Setup& s = TheSetup();
  SetGLProcLoader(&glcount::Loader);
  LoadGLEntryPoints();
  LoadBareEntryPoints();
  glcount::Forget();
  frame(s);
  glcount::Reset();
  frame(s);
  const glcount::Counts c = glcount::Get();
  SetGLProcLoader(nullptr);
  LoadGLEntryPoints();
  LoadBareEntryPoints();
  state.counters["draws"] = double(c.draws);
  state.counters["state_changes"] = double(c.states);
  state.counters["redundant"] = double(c.redundant);
  static bool printed[2] = {false, false};
  if (printed[device]) {
    return;
  }
  printed[device] = true;
  auto print = [](const char* what, const glcount::Counts& n) {
    std::printf(
        "%s: %lld draw calls, %lld state changes, %lld redundant state calls, %lld GL "
        "calls\n",
        what, (long long)n.draws, (long long)n.states, (long long)n.redundant, (long long)n.calls);
  };
  print(side, c);
  if (device) {
    print("  of which from the first quad to the last", g_quadCounts);
    for (const auto& [key, count] : glcount::RedundantByState()) {
      std::printf("  %s set again %lld times\n", key.c_str(), (long long)count);
    }
  }
}

void RunFrames(benchmark::State& state, const char* side, void (*frame)(const Setup&)) {
  const Setup& s = TheSetup();
  if (!s.ok) {
    state.SkipWithError("no GL");
    return;
  }
  InvalidateGLState();  // the other side reached GL past the shadow
  for (auto _ : state) {
    frame(s);
  }
  CountFrame(state, side, frame, frame == &DeviceFrame);
}

void BM_QuadsThroughFrameCycle(benchmark::State& state) {
  RunFrames(state, "quads through the frame cycle, per frame", DeviceFrame);
}
BENCHMARK(BM_QuadsThroughFrameCycle)->Unit(benchmark::kMillisecond);

void BM_QuadsBareGL(benchmark::State& state) {
  RunFrames(state, "bare GL loop, per frame", BareFrame);
}
BENCHMARK(BM_QuadsBareGL)->Unit(benchmark::kMillisecond);

KORVANTA_RATIO("quads_vs_gl", "BM_QuadsThroughFrameCycle", "BM_QuadsBareGL");

}  // namespace

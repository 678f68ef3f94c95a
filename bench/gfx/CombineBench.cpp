// Drawing the generated city's buildings combined (the level's mesh combining merges them into
// the one character "combiner", by texture name, baked in world space) against drawing them as
// their separate atomics: frames of the level's renderer through the scene file's camera, at
// the city's own size and with its buildings repeated 16 times. Headless on Mesa's llvmpipe
// through SDL's offscreen driver, rasterising on the calling thread, so that CPU time holds a
// frame's work; each frame ends with glFinish. One counted frame of each side prints its draw
// calls.
//
// Every building of the city has its own facade texture and all share one roof texture, so at
// the city's own size combining merges the roofs only. Repeated buildings share their
// textures, and their copies merge.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/combine/PMeshCombine.h"
#include "platform/os/OsGLWindow.h"
#include "render/device/DeviceState.h"
#include "render/device/GLCallCounter.h"
#include "render/device/GLStateShadow.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"
#include "render/rw/RwCore.h"
#include "scene/level/ILevelRender.h"
#include "scene/level/PLayer.h"
#include "scene/nodes/PObject.h"
#include "scene/render/PLevelRenderer.h"
#include "support/CityCopies.h"
#include "support/GLDevice.h"
#include "support/Ratio.h"
#include "tools/TestCityLoad.h"
#include "scene/render/SceneRenderEntry.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Setup {
  bool ok = false;
  // Plain meshes: physics bodies are never merged.
  benchsupport::CityCopies* cities = nullptr;
};

Setup& TheSetup() {
  static Setup setup = [] {
    Setup s;
    if (!benchsupport::StartBenchDevice("bench_combine", kWidth, kHeight) || RwEngineStart() != 1) {
      return s;
    }
    // The scene as drawn, without post passes or the device's default fog.
    g_DeviceState.bloom = 0;
    g_DeviceState.blur = 0;
    g_DeviceFog.enabled = 0;
    StartEntry(SceneRenderEntry());
    s.cities = new benchsupport::CityCopies(false);
    s.ok = true;
    return s;
  }();
  return setup;
}

void Frame(PLevel& level) {
  g_GL.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  level.RenderFrame();
  g_GL.glFinish();
}

// The draw calls of one frame, through the counting loader.
int64_t CountDraws(PLevel& level) {
  SetGLProcLoader(&glcount::Loader);
  LoadGLEntryPoints();
  InvalidateGLState();
  glcount::Forget();
  glcount::Reset();
  Frame(level);
  const int64_t draws = glcount::Get().draws;
  SetGLProcLoader(nullptr);
  LoadGLEntryPoints();
  InvalidateGLState();
  return draws;
}

void RunCity(benchmark::State& state, bool combine) {
  Setup& s = TheSetup();
  if (!s.ok) {
    state.SkipWithError("no GL");
    return;
  }
  const int copies = int(state.range(0));
  const std::string& root = s.cities->Root(copies);
  CityLoader loader;
  PLevel* level = loader.Load(root, 1);
  if (level == nullptr) {
    state.SkipWithError("city not loaded");
    return;
  }
  if (combine && CombineLevelGeometry(level) <= 0) {
    state.SkipWithError("nothing combined");
    return;
  }
  auto* cameraObject = dynamic_cast<PObject*>(level->GetMainGroup()->GetObjectByName("cityCamera"));
  auto* camera =
      cameraObject != nullptr ? dynamic_cast<PCamera*>(cameraObject->GetShape()) : nullptr;
  if (camera == nullptr) {
    state.SkipWithError("no camera");
    return;
  }
  GetCameraMaster()->SetCurrentCamera(camera, 1);
  const int64_t draws = CountDraws(*level);
  Frame(*level);  // untimed: the first frame uploads what the level holds
  for (auto _ : state) {
    Frame(*level);
  }
  state.counters["draws"] = double(draws);
  static std::map<std::pair<bool, int>, bool> printed;
  if (!printed[{combine, copies}]) {
    printed[{combine, copies}] = true;
    std::printf("%s, buildings x%d: %lld draw calls per frame\n", combine ? "combined" : "separate",
                copies, (long long)draws);
  }
  loader.Unload();
  GetCameraMaster()->Reset();
}

void BM_CityCombined(benchmark::State& state) { RunCity(state, true); }
BENCHMARK(BM_CityCombined)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_CitySeparate(benchmark::State& state) { RunCity(state, false); }
BENCHMARK(BM_CitySeparate)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

KORVANTA_RATIO("combined_vs_separate", "BM_CityCombined/1", "BM_CitySeparate/1");
KORVANTA_RATIO("combined_vs_separate_x16", "BM_CityCombined/16", "BM_CitySeparate/16");

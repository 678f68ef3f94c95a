#pragma once
// The render device of the GL benchmarks: a hidden window of SDL's offscreen driver on Mesa's
// llvmpipe, rasterising on the calling thread (so that CPU time holds a frame's work), the
// device's texture list and the device started, with no wait for the vertical sync.
#include <cstdio>
#include <cstdlib>

#include "platform/os/OsGLWindow.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"

namespace benchsupport {

// False (the reason printed) when the window or the device cannot be made.
inline bool StartBenchDevice(const char* title, int width, int height) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  setenv("LP_NUM_THREADS", "0", 0);
  OsGLWindowDesc desc;
  desc.title = title;
  desc.width = width;
  desc.height = height;
  desc.hidden = true;
  if (!OsCreateGLWindow(desc)) {
    std::fprintf(stderr, "no GL window: %s\n", OsGLLastError());
    return false;
  }
  g_RenderApp.windowWidth = width;
  g_RenderApp.windowHeight = height;
  g_RenderApp.aspect = float(width) / float(height);
  if (InitRenderDevice() != 1) {
    return false;
  }
  OsGLSetSwapInterval(0);
  return true;
}

}  // namespace benchsupport

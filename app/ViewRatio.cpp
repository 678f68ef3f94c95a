/*
 * Copies the window size into the shared render record and picks an aspect ratio where none is
 * set: 576 lines give 4:3, 577 give 16:9.
 */
#include "app/ViewRatio.h"

#include "render/device/RenderShell.h"
#include "platform/os/OsGLWindow.h"

float DefaultAspectRatio(int viewHeight) { return viewHeight > 576 ? 16.0f / 9.0f : 4.0f / 3.0f; }

int InitAspectRatio() {
  int width = 0, height = 0;
  OsGetGLWindowSize(&width, &height);
  g_RenderApp.windowWidth = width;
  g_RenderApp.windowHeight = height;
  g_RenderApp.colourDepth = 32;
  g_DisplaySettings.verticalSync = 0;
  if (g_RenderApp.aspect == 0.0f) {
    g_RenderApp.aspect = DefaultAspectRatio(height);
  }
  return 1;
}

/*
 * Holds the process's one application object and gives the window layer default answers to its
 * calls. The OpenGL variant also keeps viewport and scissor equal to the client size, once at
 * start-up and again on each resize.
 */
#include "app/FWApplication.h"

#include "render/device/RenderGL.h"

namespace {
// Not owned; the constructor and destructor of the first application set and clear it.
FWApplication* g_application = nullptr;

void SetViewport(int width, int height) {
  // A GL entry point that is not loaded is null and is skipped.
  if (g_GL.glViewport != nullptr) {
    g_GL.glViewport(0, 0, width, height);
  }
  if (g_GL.glScissor != nullptr) {
    g_GL.glScissor(0, 0, width, height);
  }
}
}  // namespace

FWApplication::FWApplication() {
  if (g_application == nullptr) {
    g_application = this;
  }
}

FWApplication::~FWApplication() {
  // A second application going away leaves the registered one in place.
  if (g_application == this) {
    g_application = nullptr;
  }
}

FWApplication* FWApplication::GetApplication() { return g_application; }

bool FWApplication::OnInit(int, char**) { return true; }
void FWApplication::OnShutdown() {}
bool FWApplication::OnIdle() { return true; }
void FWApplication::OnActivate(bool) {}
void FWApplication::OnFrame() {}
void FWApplication::OnResize(const FWDisplayMode& mode) { m_displayMode = mode; }
void FWApplication::OnFrameHook() {}

bool FWGLApplication::OnInit(int, char**) {
  SetViewport(m_displayMode.width, m_displayMode.height);
  return true;
}

void FWGLApplication::OnShutdown() {}

void FWGLApplication::OnResize(const FWDisplayMode& mode) {
  m_displayMode = mode;
  SetViewport(mode.width, mode.height);
}

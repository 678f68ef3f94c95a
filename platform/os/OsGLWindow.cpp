#include "platform/os/OsGLWindow.h"

#include <SDL.h>
#include <dlfcn.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;
bool g_videoStarted = false;
std::string g_lastError;
int g_samples = 0;

// GL drivers, Mesa's software rasteriser above all, allocate and free megabytes of vertex and
// binning memory on every draw. With glibc's default trim threshold that memory goes back to the
// kernel at each free and the next draw faults every page in again, which costs most of a large
// draw's processor time. The heap keeps up to this much free memory at its top instead.
// Setting it also fixes glibc's mmap threshold at its 128 KiB start (any of the trim, top pad
// and mmap settings does, and glibc has no way to keep the dynamic one), so a larger block is
// mapped and unmapped at each use. Kept all the same: with glibc's defaults the software
// rasteriser's draws take about twice as long.
constexpr int kHeapTrimThreshold = 64 << 20;

void KeepDriverMemory() {
  static const bool kept = (mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold), true);
  (void)kept;
}

}  // namespace

void OsReturnFreeHeapMemory() { malloc_trim(0); }

namespace {

bool TryCreate(const OsGLWindowDesc& desc, int samples) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (desc.fullScreen) {
    flags |= SDL_WINDOW_FULLSCREEN;
  }
  if (desc.hidden) {
    flags |= SDL_WINDOW_HIDDEN;
  }
  int display = desc.display;
  if (display < 0 || display >= SDL_GetNumVideoDisplays()) {
    display = 0;
  }
  const int position = int(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  SDL_Window* window = SDL_CreateWindow(desc.title ? desc.title : "", position, position,
                                        desc.width, desc.height, flags);
  if (window == nullptr) {
    g_lastError = std::string("SDL_CreateWindow: ") + SDL_GetError();
    return false;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    g_lastError = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    SDL_DestroyWindow(window);
    return false;
  }
  if (SDL_GL_MakeCurrent(window, context) != 0) {
    g_lastError = std::string("SDL_GL_MakeCurrent: ") + SDL_GetError();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    return false;
  }
  g_window = window;
  g_context = context;
  int got = 0;
  if (samples > 0 && SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got) == 0) {
    g_samples = got;
  } else {
    g_samples = 0;
  }
  return true;
}

// A function of a library that the process has loaded already (SDL loads the driver's
// libraries), or null. Window-system functions are not looked up through the GL loader: GLX's
// answers a stub for any name, which must not be called.
void* LoadedFunction(const char* const* libraries, const char* name) {
  for (const char* const* library = libraries; *library != nullptr; ++library) {
    void* handle = dlopen(*library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
      continue;
    }
    void* function = dlsym(handle, name);
    dlclose(handle);
    if (function != nullptr) {
      return function;
    }
  }
  return nullptr;
}

const char* kNoDisplay =
    "no display: DISPLAY (or WAYLAND_DISPLAY) names no running display server; start the game "
    "on a desktop, under Xvfb (./run does this by itself), or with SDL_VIDEODRIVER=offscreen to "
    "draw without a screen";

bool DriverAskedFor() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver != nullptr && driver[0] != 0;
}

bool HasDisplayVariable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != 0) {
      return true;
    }
  }
  return false;
}

// True when SDL, asked for no driver in particular, found no display and fell back to a driver
// that shows nothing.
bool FellBackToNoScreen() {
  if (DriverAskedFor()) {
    return false;
  }
  const char* current = SDL_GetCurrentVideoDriver();
  return current == nullptr || std::strcmp(current, "offscreen") == 0 ||
         std::strcmp(current, "dummy") == 0;
}

}  // namespace

bool OsCreateGLWindow(const OsGLWindowDesc& desc) {
  if (g_window != nullptr) {
    g_lastError = "the GL window exists already";
    return false;
  }
  if (!g_videoStarted) {
    if (!DriverAskedFor() && !HasDisplayVariable()) {
      g_lastError = kNoDisplay;
      return false;
    }
    // The frame's close button asks the application; only a real quit request ends the loop.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      g_lastError = std::string("SDL_InitSubSystem(video): ") + SDL_GetError();
      return false;
    }
    if (FellBackToNoScreen()) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      g_lastError = kNoDisplay;
      return false;
    }
    g_videoStarted = true;
  }
  KeepDriverMemory();
  if (TryCreate(desc, desc.samples)) {
    return true;
  }
  if (desc.samples > 2 && TryCreate(desc, 2)) {
    return true;
  }
  if (desc.samples > 0 && TryCreate(desc, 0)) {
    return true;
  }
  return false;
}

void OsDestroyGLWindow() {
  if (g_context != nullptr) {
    SDL_GL_MakeCurrent(g_window, nullptr);
    SDL_GL_DeleteContext(g_context);
    g_context = nullptr;
  }
  if (g_window != nullptr) {
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
  }
  g_samples = 0;
  if (g_videoStarted) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_videoStarted = false;
  }
}

bool OsHasGLWindow() { return g_window != nullptr && g_context != nullptr; }

void* OsGLWindowHandle() { return g_window; }

const char* OsGLLastError() { return g_lastError.c_str(); }

void* OsGLGetProcAddress(const char* name) {
  if (name == nullptr || !g_videoStarted) {
    return nullptr;
  }
  return SDL_GL_GetProcAddress(name);
}

int OsGLWindowSamples() { return g_window != nullptr ? g_samples : 0; }

bool OsGLMakeCurrent() {
  return g_window != nullptr && SDL_GL_MakeCurrent(g_window, g_context) == 0;
}

bool OsIsGLWindowMinimized() {
  return g_window != nullptr && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_MINIMIZED) != 0;
}

bool OsIsGLWindowHidden() {
  return g_window != nullptr &&
         (SDL_GetWindowFlags(g_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

void OsRestoreGLWindow() {
  if (g_window != nullptr) {
    SDL_RestoreWindow(g_window);
  }
}

void OsMinimizeGLWindow() {
  if (g_window != nullptr) {
    SDL_MinimizeWindow(g_window);
  }
}

void OsRaiseGLWindow() {
  if (g_window == nullptr) {
    return;
  }
  SDL_RestoreWindow(g_window);
  SDL_RaiseWindow(g_window);
}

void OsGLSwapBuffers() {
  if (g_window != nullptr) {
    SDL_GL_SwapWindow(g_window);
  }
}

bool OsGLSetSwapInterval(int interval) {
  return g_context != nullptr && SDL_GL_SetSwapInterval(interval) == 0;
}

bool OsGLHasSwapControl() { return g_context != nullptr; }

bool OsGetGLWindowPosition(int* x, int* y) {
  if (g_window == nullptr) {
    return false;
  }
  int left = 0, top = 0;
  SDL_GetWindowPosition(g_window, &left, &top);
  *x = left;
  *y = top;
  return true;
}

void OsMoveGLWindow(int x, int y) {
  if (g_window != nullptr) {
    SDL_SetWindowPosition(g_window, x, y);
  }
}

void OsSetGLWindowClientSize(int width, int height) {
  if (g_window != nullptr && width > 0 && height > 0) {
    SDL_SetWindowSize(g_window, width, height);
  }
}

void OsGetGLWindowSize(int* width, int* height) {
  int w = 0, h = 0;
  if (g_window != nullptr) {
    SDL_GL_GetDrawableSize(g_window, &w, &h);
  }
  if (width) {
    *width = w;
  }
  if (height) {
    *height = h;
  }
}

const char* OsGLWindowSystemExtensions() {
  if (g_context == nullptr) {
    return nullptr;
  }
  // EGL contexts (the offscreen and Wayland drivers): the display's extension string.
  using EglGetDisplayFn = void* (*)();
  using EglQueryStringFn = const char* (*)(void*, int);
  static const char* const kEgl[] = {"libEGL.so.1", "libEGL.so", nullptr};
  auto eglDisplay = reinterpret_cast<EglGetDisplayFn>(LoadedFunction(kEgl, "eglGetCurrentDisplay"));
  auto eglQuery = reinterpret_cast<EglQueryStringFn>(LoadedFunction(kEgl, "eglQueryString"));
  if (eglDisplay != nullptr && eglQuery != nullptr) {
    if (void* display = eglDisplay()) {
      const int kEglExtensions = 0x3055;
      return eglQuery(display, kEglExtensions);
    }
  }
  // GLX contexts (the X11 driver): the extensions of the context's screen.
  using GlxGetCurrentFn = void* (*)();
  using GlxQueryContextFn = int (*)(void*, void*, int, int*);
  using GlxQueryExtensionsFn = const char* (*)(void*, int);
  static const char* const kGlx[] = {"libGLX.so.0", "libGL.so.1", "libGL.so", nullptr};
  auto glxDisplay = reinterpret_cast<GlxGetCurrentFn>(LoadedFunction(kGlx, "glXGetCurrentDisplay"));
  auto glxContext = reinterpret_cast<GlxGetCurrentFn>(LoadedFunction(kGlx, "glXGetCurrentContext"));
  auto glxQueryContext =
      reinterpret_cast<GlxQueryContextFn>(LoadedFunction(kGlx, "glXQueryContext"));
  auto glxQuery =
      reinterpret_cast<GlxQueryExtensionsFn>(LoadedFunction(kGlx, "glXQueryExtensionsString"));
  if (glxDisplay == nullptr || glxContext == nullptr || glxQueryContext == nullptr ||
      glxQuery == nullptr) {
    return nullptr;
  }
  void* display = glxDisplay();
  void* context = glxContext();
  if (display == nullptr || context == nullptr) {
    return nullptr;
  }
  const int kGlxScreen = 0x800C;
  int screen = 0;
  if (glxQueryContext(display, context, kGlxScreen, &screen) != 0) {
    screen = 0;
  }
  return glxQuery(display, screen);
}

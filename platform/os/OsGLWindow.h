#pragma once

// The application window with its OpenGL compatibility-profile context, over SDL. There is one
// such window per process; its context is current on the thread that created it. With the
// "offscreen" SDL video driver the window has no screen and the context renders through EGL.

struct OsGLWindowDesc {
  const char* title = "";
  int width = 640;
  int height = 480;
  bool fullScreen = false;
  int samples = 0;      // multisample count of the pixel format (0: none)
  bool hidden = false;  // create without showing it
  int display = 0;      // monitor: full screen covers it, a window is centred on it
};

// Creates the window and its context and makes the context current; false (with the reason in
// OsGLLastError) when SDL has no video or refuses the window or the context. A multisampled
// format that cannot be had is retried with 2 samples, then without multisampling. Closing the
// window through its frame arrives as a close message (OsWindowMessages.h), never as a quit.
// From the first call on, the process heap keeps the memory the driver frees between draws.
bool OsCreateGLWindow(const OsGLWindowDesc& desc);
void OsDestroyGLWindow();
bool OsHasGLWindow();
// The window's SDL_Window, for the other platform functions that act on it; null without one.
void* OsGLWindowHandle();

// The reason the last window or context creation failed.
const char* OsGLLastError();

// Entry point of a GL (or window-system) function by name; null when unknown. Some drivers
// answer every "gl" name with a dispatch stub, so a non-null answer does not prove support.
void* OsGLGetProcAddress(const char* name);

// The multisample count the window's format got (0: none or no window).
int OsGLWindowSamples();

// Makes the window's context current on the calling thread; false without a window.
bool OsGLMakeCurrent();

// Whether the window is minimised; restoring brings it back (and to the front), minimising
// leaves the focus where it is.
bool OsIsGLWindowMinimized();
// True when the window cannot be seen: minimised, or hidden (unmapped).
bool OsIsGLWindowHidden();
void OsRestoreGLWindow();
void OsMinimizeGLWindow();
// Brings the window to the front, restored.
void OsRaiseGLWindow();

// Presents the back buffer.
void OsGLSwapBuffers();

// Swap interval (0 immediate, 1 wait for the retrace); false when the driver refuses it.
bool OsGLSetSwapInterval(int interval);

// Whether the window system lets the swap interval be set at all.
bool OsGLHasSwapControl();

// Drawable size in pixels (0 x 0 without a window).
void OsGetGLWindowSize(int* width, int* height);
// The window's position on the desktop; false without a window.
bool OsGetGLWindowPosition(int* x, int* y);
// Moves the window; nothing without one.
void OsMoveGLWindow(int x, int y);
// Gives the window a client area of width x height (both at least 1); nothing without one.
void OsSetGLWindowClientSize(int width, int height);
// The heap keeps free memory for the GL driver's draws (see OsCreateGLWindow); after a load
// this gives every whole free page of the heap back to the system.
void OsReturnFreeHeapMemory();

// The window system's own extension string (EGL's when the context is an EGL one), or null
// when it cannot be read.
const char* OsGLWindowSystemExtensions();

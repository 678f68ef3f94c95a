#pragma once
#include <cstdint>

#include "core/PMatrix.h"
#include "render/device/DeviceState.h"

// The render device: one process-wide set of OpenGL state that every drawing path goes
// through. Free functions over global state; main thread only.

// Start-up: detection, the cached states and switches, limited mode, GL defaults, default
// textures and render targets. 0 only when the GL context lacks its core entry points.
int InitRenderDevice();
// Fills the capability word, the limits and the entry points; 1 when framebuffer objects (or
// window-system pixel-buffer textures) are usable.
int DetectCapabilities();
void ShutdownRenderDevice();

// What detection found beside the capability word.
struct DeviceDetection {
  char vendor[256];
  bool fboUsable;
  bool pbufferUsable;
  bool glslUsable;
  bool swapControl;
  bool softwareDXT;  // DDS files are decompressed in software (no s3tc uploads)
  bool frameFences;  // sync objects (GL 3.2 or GL_ARB_sync) bound the frames queued ahead
};
extern DeviceDetection g_DeviceDetection;

// Parses a blank-separated extension string (any length) into capability bits; also sets the
// DXT-upload flag of state for the s3tc group. Groups whose force-off word is set are skipped.
uint32_t ParseExtensionString(const char* extensions, tagDEVICESTATE* state);
// Reads "major.minor" from the first blank-separated token of a GL version text that has two
// numbers; false (version untouched) when none has.
bool ParseGLVersion(const char* version, int* major, int* minor);
// The "Caps: ..." text of a capability word: the names of the set bits, each followed by a blank.
void FormatCapsText(uint32_t caps, char* buffer, int size);

// Face culling: 1 off, 2 on with counter-clockwise front faces, 3 on with clockwise ones.
int SetFaceCulling(int mode);
// Re-applies a cached culling value (either encoding) to GL without touching the cache.
void ApplyFaceCulling(int value);
void SetFog(int enabled);
// Re-applies the cached blend mode, or the cached depth test and depth write, to GL (after
// drawing that changed them behind the cache).
void ApplyCachedBlend();
void ApplyCachedDepth();
void SetMultisampleEnabled(int enabled);
void ClearBuffers();
void SetAlphaTestAllowed(int allowed);
void ApplyAlphaTestState(int ignored);
void SetAlphaFunc(int func, int reference);
void SetBlendEquation(int equation);
void SetDepthBias(int units);
void SetPolygonOffset(float factor, float units);
void SetSwapInterval(int interval);
int IsFullScreen();
void SetViewport(int x, int y, int width, int height);
void SetScissor(int x, int y, int width, int height);
void SetDeviceScalar(float value);
void GetDeviceScalar3(float* a, float* b, float* c);
void GetScreenSize(int* width, int* height);

// Matrices: 4 x 4 floats, rows right, up, at, position; row vectors.
struct DeviceMatrices {
  PMatrix world;
  PMatrix view;
  PMatrix projection;
  PMatrix worldView;  // World x View
  PMatrix viewProj;   // View x Projection
  PMatrix savedViewProj;
  PMatrix texture;
  PMatrix aux[2];
};
extern DeviceMatrices g_DeviceMatrices;

void SetWorldMatrix(const float* m);
void SetWorldMatrixDirect(const float* m);
void SetViewMatrix(const float* m);
void SetProjectionMatrix(const float* m);
void Set2DMatrices(float zNear, float zFar);
// Set2DMatrices unless world, view and projection already are those; true when it set them.
bool Set2DMatricesIfChanged(float zNear, float zFar);
void SetSavedViewProj(const float* m);
void SetTextureMatrix(const float* m);
void SetAuxMatrix(int index, const float* m);
// Texture matrix := LookAt(eye, target, up, roll) x Perspective(fov, aspect, near, far) x a bias
// of 0.5 / scale on the diagonal and 0.5 translation.
void SetTextureProjectorMatrix(const float* eye, const float* target, const float* up, float roll,
                               float fov, float aspect, float zNear, float zFar, float scale);

// Fog parameters and the clear colour.
struct DeviceFog {
  int enabled;
  float start;
  float end;
  float density;
  float colour[4];
  float clearColour[4];
};
extern DeviceFog g_DeviceFog;

// The "Engine" section of the shell's settings table.
int LoadDeviceSettings();
void SaveDeviceSettings();

// Presets: fill the record and apply it.
void SetDefaultRenderState(tagDEVICESTATE* state);
void SetAdditiveRenderState(tagDEVICESTATE* state);
void SetOpaqueRenderState(tagDEVICESTATE* state);

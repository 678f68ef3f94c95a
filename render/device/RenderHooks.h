#pragma once
#include <cstdint>

struct tagITEXINFO;
class CShader;

// Services of neighbouring modules that the render device calls: the shell's settings table
// and debug text, the texture loader and render targets, the shader library and the
// font manager. Each module fills its entries when it starts; an empty entry is skipped (a
// query answers "none").
struct RenderDeviceHooks {
  // Application shell.
  int (*settingsGetInt)(const char* section, const char* key, int defaultValue) = nullptr;
  int (*settingsGetString)(const char* section, const char* key, const char* defaultValue,
                           char* buffer, int length) = nullptr;  // non-zero when found
  void (*settingsSetValue)(const char* section, const char* key, const char* value) = nullptr;
  const char* (*loadingText)() = nullptr;         // "IDS_LOADING" of the text table
  void (*debugText)(const char* text) = nullptr;  // the framework's debug text output
  bool (*debugMenuActive)() = nullptr;
  void (*drawDebugMenu)(float scale, float x, float y, float depth, int colour, int flag) = nullptr;
  uint32_t (*inputKeyWord)() = nullptr;
  void (*controllerMotion)(float acceleration[3], float* gyro) = nullptr;
  void (*touchState)(int* count, float values[4]) = nullptr;
  const char* (*gameStateText)() = nullptr;

  // Device textures and render targets.
  tagITEXINFO* (*loadTexture)(const char* name, int key) = nullptr;
  tagITEXINFO* (*releaseTexture)(tagITEXINFO* texture) = nullptr;
  void (*releaseTextureList)() = nullptr;  // every texture still listed, once
  tagITEXINFO* (*textureByIndex)(int index) = nullptr;
  int (*initRenderTargets)() = nullptr;
  void (*destroyRenderTargets)() = nullptr;  // main target, the two slots, frame and depth
  void (*resetVideoTexture)() = nullptr;
  void (*stopVideo)() = nullptr;
  bool (*videoBusy)() = nullptr;
  // Writes a screenshot: window pixels (RGBA, bottom row first) resized to width x height,
  // rows flipped, alpha 255, as PNG; 1 on success.
  int (*writeScreenshot)(const char* path, const uint8_t* pixels, int windowWidth, int windowHeight,
                         int width, int height) = nullptr;

  // Shader library.
  void (*shadowSettingChanged)(int shadows) = nullptr;
  void (*unbindPrograms)() = nullptr;
  void (*rebindPrograms)() = nullptr;
  bool (*vertexProgramBound)() = nullptr;
  void (*cameraMatricesChanged)() = nullptr;
  void (*worldMatricesChanged)() = nullptr;
  void (*shutdownShaders)() = nullptr;
  void* (*currentVertexProgram)() = nullptr;
  void* (*currentFragmentProgram)() = nullptr;
  // Vertex attributes of the current shader: 0 "I.BlendWeight", 1 "I.BlendIndices",
  // 2 "I.Tangent"; false when the shader lacks the parameter.
  bool (*shaderAttribArray)(CShader* shader, int attribute, bool enable) = nullptr;
  bool (*shaderAttribPointer)(CShader* shader, int attribute, int components, unsigned type,
                              int stride, const void* pointer) = nullptr;
  void (*shaderTextureMatrix)(CShader* shader, const float* matrix) = nullptr;  // "mTexture"
  void (*setMatrixParameter)(void* parameter, const float* matrix) = nullptr;

  // Font manager.
  void (*createFontList)(const char* path) = nullptr;
  void (*freeFontList)() = nullptr;
  void (*resetFontUsage)() = nullptr;
  void (*drawText)(float x, float y, float depth, uint32_t colour, const char* text) = nullptr;
  void (*textExtent)(const char* text, float* width, float* height) = nullptr;
  void (*wrapText)(const char* text, float width) = nullptr;
};

extern RenderDeviceHooks g_RenderHooks;

#pragma once
#include <cstdint>

#include "core/PInstalled.h"

struct tagITEXINFO;
class CShader;

void EndQuadRun();  // RenderFrame.h

// Services of neighbouring modules that the render device calls: the shell's settings table
// and debug text, the device's texture list and render targets, the shader library and the
// font manager. Each module installs its implementation when it starts (InstallX(&impl);
// nullptr restores the default). The defaults do nothing; a query answers "none".

// The application shell.
class IRenderShell {
 public:
  virtual ~IRenderShell() = default;
  virtual int SettingsGetInt(const char* section, const char* key, int defaultValue) {
    return defaultValue;
  }
  // Non-zero when found; the buffer is left alone when not.
  virtual int SettingsGetString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, int length) {
    return 0;
  }
  virtual void SettingsSetValue(const char* section, const char* key, const char* value) {}
  virtual const char* LoadingText() { return nullptr; }  // "IDS_LOADING" of the text table
  virtual void DebugText(const char* text) {}            // the framework's debug text output
  virtual bool DebugMenuActive() { return false; }
  virtual void DrawDebugMenu(float scale, float x, float y, float depth, int colour, int flag) {}
  virtual uint32_t InputKeyWord() { return 0; }
  virtual void ControllerMotion(float acceleration[3], float* gyro) {}
  virtual void TouchState(int* count, float values[4]) {}
  virtual const char* GameStateText() { return nullptr; }
};
inline IRenderShell& RenderShell() { return PInstalled<IRenderShell>::Get(); }
inline void InstallRenderShell(IRenderShell* shell) { PInstalled<IRenderShell>::Install(shell); }

// The device's textures, render targets and video texture (the texture list installs them).
class IDeviceTextures {
 public:
  virtual ~IDeviceTextures() = default;
  virtual tagITEXINFO* LoadTexture(const char* name, int key) { return nullptr; }
  virtual tagITEXINFO* ReleaseTexture(tagITEXINFO* texture) { return nullptr; }
  // A texture from a DDS file image in memory (reference count 1); null when rejected.
  virtual tagITEXINFO* CreateTextureFromDDSMemory(const void* bytes, int length, int key) {
    return nullptr;
  }
  virtual tagITEXINFO* CreateRenderTarget(int format, int width, int height, int key,
                                          const char* name) {
    return nullptr;
  }
  virtual void ReleaseTextureList() {}  // every texture still listed, once
  virtual tagITEXINFO* TextureByIndex(int index) { return nullptr; }
  virtual int InitRenderTargets() { return 0; }
  virtual void DestroyRenderTargets() {}  // main target, the two slots, frame and depth
  virtual void ResetVideoTexture() {}
  virtual void StopVideo() {}
  virtual bool VideoBusy() { return false; }
  // Writes a screenshot: window pixels (RGBA, bottom row first) resized to width x height,
  // rows flipped, alpha 255, as PNG; 1 on success. The default logs that there is no writer.
  virtual int WriteScreenshot(const char* path, const uint8_t* pixels, int windowWidth,
                              int windowHeight, int width, int height);
};
inline IDeviceTextures& DeviceTextures() { return PInstalled<IDeviceTextures>::Get(); }
inline void InstallDeviceTextures(IDeviceTextures* textures) {
  PInstalled<IDeviceTextures>::Install(textures);
}

// The shader library.
class IShaderLibrary {
 public:
  virtual ~IShaderLibrary() = default;
  virtual void StartShaders() {}  // compiles the library once, when it has no context yet
  virtual void ShadowSettingChanged(int shadows) {}
  virtual void UnbindPrograms() {}
  virtual void RebindPrograms() {}
  virtual bool VertexProgramBound() { return false; }
  virtual void CameraMatricesChanged() {}
  virtual void WorldMatricesChanged() {}
  virtual void ShutdownShaders() {}
  virtual void* CurrentVertexProgram() { return nullptr; }
  virtual void* CurrentFragmentProgram() { return nullptr; }
  // Vertex attributes of the current shader: 0 "I.BlendWeight", 1 "I.BlendIndices",
  // 2 "I.Tangent"; false when the shader lacks the parameter.
  virtual bool ShaderAttribArray(CShader* shader, int attribute, bool enable) { return false; }
  virtual bool ShaderAttribPointer(CShader* shader, int attribute, int components, unsigned type,
                                   int stride, const void* pointer) {
    return false;
  }
  virtual void ShaderTextureMatrix(CShader* shader, const float* matrix) {}  // "mTexture"
  virtual void SetMatrixParameter(void* parameter, const float* matrix) {}
};
// The shader library and the font manager draw past the device: a run of quads ends first.
inline IShaderLibrary& ShaderLibrary() {
  EndQuadRun();
  return PInstalled<IShaderLibrary>::Get();
}
inline void InstallShaderLibrary(IShaderLibrary* library) {
  PInstalled<IShaderLibrary>::Install(library);
}

// The font manager.
class IFontManager {
 public:
  virtual ~IFontManager() = default;
  virtual void CreateFontList(const char* path) {}
  virtual void FreeFontList() {}
  virtual void ResetFontUsage() {}
  virtual void DrawText(float x, float y, float depth, uint32_t colour, const char* text) {}
  virtual void TextExtent(const char* text, float* width, float* height) {}
  virtual void WrapText(char* text, float width) {}  // in place
};
inline IFontManager& FontManager() {
  EndQuadRun();
  return PInstalled<IFontManager>::Get();
}
inline void InstallFontManager(IFontManager* fonts) { PInstalled<IFontManager>::Install(fonts); }

#pragma once
#include <cstdint>

#include "core/PInstalled.h"

struct tagITEXINFO;

class PNullDeviceTextures;

// The device's textures, render targets and video texture (the texture list installs them).
class IDeviceTextures {
 public:
  using Null = PNullDeviceTextures;  // the default while no provider is installed
  virtual ~IDeviceTextures() = default;
  virtual tagITEXINFO* LoadTexture(const char* name, int key) = 0;
  virtual tagITEXINFO* ReleaseTexture(tagITEXINFO* texture) = 0;
  // A texture from a DDS file image in memory (reference count 1); null when rejected.
  virtual tagITEXINFO* CreateTextureFromDDSMemory(const void* bytes, int length, int key) = 0;
  virtual tagITEXINFO* CreateRenderTarget(int format, int width, int height, int key,
                                          const char* name) = 0;
  virtual void ReleaseTextureList() = 0;  // every texture still listed, once
  virtual tagITEXINFO* TextureByIndex(int index) = 0;
  virtual int InitRenderTargets() = 0;
  virtual void DestroyRenderTargets() = 0;  // main target, the two slots, frame and depth
  virtual void ResetVideoTexture() = 0;
  virtual void StopVideo() = 0;
  virtual bool VideoBusy() = 0;
  // Writes a screenshot: window pixels (RGBA, bottom row first) resized to width x height,
  // rows flipped, alpha 255, as PNG; 1 on success. The default logs that there is no writer.
  virtual int WriteScreenshot(const char* path, const uint8_t* pixels, int windowWidth,
                              int windowHeight, int width, int height) = 0;
};
inline IDeviceTextures& DeviceTextures() { return PInstalled<IDeviceTextures>::Get(); }
inline void InstallDeviceTextures(IDeviceTextures* textures) {
  PInstalled<IDeviceTextures>::Install(textures);
}

// The default IDeviceTextures, in place while no provider is installed.
class PNullDeviceTextures : public IDeviceTextures {
 public:
  tagITEXINFO* LoadTexture(const char* name, int key) override { return nullptr; }
  tagITEXINFO* ReleaseTexture(tagITEXINFO* texture) override { return nullptr; }
  tagITEXINFO* CreateTextureFromDDSMemory(const void* bytes, int length, int key) override {
    return nullptr;
  }
  tagITEXINFO* CreateRenderTarget(int format, int width, int height, int key,
                                  const char* name) override {
    return nullptr;
  }
  void ReleaseTextureList() override {}
  tagITEXINFO* TextureByIndex(int index) override { return nullptr; }
  int InitRenderTargets() override { return 0; }
  void DestroyRenderTargets() override {}
  void ResetVideoTexture() override {}
  void StopVideo() override {}
  bool VideoBusy() override { return false; }
  int WriteScreenshot(const char* path, const uint8_t* pixels, int windowWidth, int windowHeight,
                      int width, int height) override;
};

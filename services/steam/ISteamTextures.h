#pragma once
#include "core/PInstalled.h"

struct tagITEXINFO;

class PNullSteamTextures;

// The render device's texture calls that give leaderboard rows their avatar pictures;
// installed by the application once the device runs. The default makes no texture, so rows
// carry no picture.
class ISteamTextures {
 public:
  using Null = PNullSteamTextures;  // the default while no provider is installed
  virtual ~ISteamTextures() = default;
  // (format, width, height, flags, name or null)
  virtual tagITEXINFO* CreateTexture(int format, int width, int height, int flags,
                                     const char* name) = 0;
  // (texture, pixels, byte count, format or 0, width or 0, height or 0)
  virtual void UploadTexture(tagITEXINFO* texture, const void* pixels, int bytes, int format,
                             int width, int height) = 0;
  virtual void ReleaseTexture(tagITEXINFO* texture) = 0;
  virtual const char* GetTextureFileName(tagITEXINFO* texture) = 0;
};
inline ISteamTextures& SteamTextures() { return PInstalled<ISteamTextures>::Get(); }
inline void InstallSteamTextures(ISteamTextures* textures) {
  PInstalled<ISteamTextures>::Install(textures);
}

// The default ISteamTextures, in place while no provider is installed.
class PNullSteamTextures : public ISteamTextures {
 public:
  tagITEXINFO* CreateTexture(int format, int width, int height, int flags,
                             const char* name) override {
    return nullptr;
  }
  void UploadTexture(tagITEXINFO* texture, const void* pixels, int bytes, int format, int width,
                     int height) override {}
  void ReleaseTexture(tagITEXINFO* texture) override {}
  const char* GetTextureFileName(tagITEXINFO* texture) override { return ""; }
};

/*
 * Replaces the leaderboards' texture calls with heap records and counts what happens to them in
 * g_textures. Creating raises created and live, releasing raises released and lowers live, so
 * after a balanced run live is 0. An upload keeps its byte count and drops the pixels. Installing
 * clears the counts, so textures from before it should be gone by then.
 */
#include "fakes/SteamTextureFakes.h"

#include <cstdio>
#include <cstring>

#include "services/steam/CSteamLeaderboards.h"
#include "render/device/DeviceTexture.h"

namespace fakes {

namespace {

SteamTextures g_textures;

tagITEXINFO* Create(int format, int width, int height, int, const char* name) {
  tagITEXINFO* t = new tagITEXINFO{};
  t->format = format;
  t->width = width;
  t->height = height;
  t->refCount = 1;
  if (name) {
    std::snprintf(t->name, sizeof t->name, "%s", name);
  } else {
    // Without a name the record is named after the low 32 bits of its address, in eight hex
    // digits.
    std::snprintf(t->name, sizeof t->name, "0x%08x", unsigned(reinterpret_cast<uintptr_t>(t)));
  }
  ++g_textures.created;
  ++g_textures.live;
  return t;
}

void Upload(tagITEXINFO*, const void*, int bytes, int, int, int) {
  g_textures.uploadedBytes.push_back(bytes);
}

void Release(tagITEXINFO* t) {
  // A null texture is ignored and not counted, so released matches the records really deleted.
  if (!t) {
    return;
  }
  ++g_textures.released;
  --g_textures.live;
  delete t;
}

const char* FileName(tagITEXINFO* t) { return t ? t->name : ""; }

class Fake : public ISteamTextures {
 public:
  tagITEXINFO* CreateTexture(int format, int width, int height, int flags,
                             const char* name) override {
    return Create(format, width, height, flags, name);
  }
  void UploadTexture(tagITEXINFO* texture, const void* pixels, int bytes, int format, int width,
                     int height) override {
    Upload(texture, pixels, bytes, format, width, height);
  }
  void ReleaseTexture(tagITEXINFO* texture) override { Release(texture); }
  const char* GetTextureFileName(tagITEXINFO* texture) override { return FileName(texture); }
};
Fake g_fake;

}  // namespace

SteamTextures& Textures() { return g_textures; }

void InstallSteamTextures() {
  g_textures = SteamTextures{};
  ::InstallSteamTextures(&g_fake);
}

// Leaves the counts alone, so they can still be checked after the fakes are gone.
void UninstallSteamTextures() { ::InstallSteamTextures(nullptr); }

}  // namespace fakes

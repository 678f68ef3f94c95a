#include "fakes/RenderDeviceFakes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/CLogFile.h"
#include "support/TestEnv.h"

#include "render/device/DeviceTexture.h"
#include "render/device/RenderGL.h"
#include "render/device/IDeviceTextures.h"
#include "render/device/IFontManager.h"
#include "render/device/IRenderShell.h"
#include "render/device/IShaderLibrary.h"

namespace fakes {
namespace {

RenderNeighbours g_n;

std::string Key(const char* section, const char* key) { return std::string(section) + "/" + key; }

tagITEXINFO* LoadTexture(const char* name, int key) {
  g_n.loaded.push_back(name);
  auto* t = new tagITEXINFO{};
  std::snprintf(t->name, sizeof(t->name), "%s", name);
  t->nameLength = static_cast<int>(std::strlen(t->name));
  t->key = key;
  t->format = GL_RGBA;
  t->components = 4;
  t->scaleU = t->scaleV = 1.0f;
  t->width = t->height = 1;
  t->bytes = 4;
  t->refCount = 1;
  t->wrapS = t->wrapT = GL_REPEAT;
  const bool red = std::strstr(name, "Red.dds") != nullptr;
  const uint8_t texel[4] = {255, static_cast<uint8_t>(red ? 0 : 255),
                            static_cast<uint8_t>(red ? 0 : 255), 255};
  g_GL.glGenTextures(1, &t->glName);
  g_GL.glBindTexture(GL_TEXTURE_2D, t->glName);
  g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  g_GL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  g_GL.glBindTexture(GL_TEXTURE_2D, 0);
  g_n.textures.push_back(t);
  return t;
}

void Free(tagITEXINFO* t) {
  g_GL.glDeleteTextures(1, &t->glName);
  g_n.textures.erase(std::find(g_n.textures.begin(), g_n.textures.end(), t));
  delete t;
}

tagITEXINFO* ReleaseTexture(tagITEXINFO* t) {
  if (t == nullptr) {
    return nullptr;
  }
  if (--t->refCount == 0) {
    Free(t);
  }
  return nullptr;
}

void ReleaseList() {
  while (!g_n.textures.empty()) {
    Free(g_n.textures.back());
  }
}

}  // namespace

bool RenderNeighbours::Logged(const std::string& line) const {
  if (g_pLogFile == nullptr) {
    return false;
  }
  std::ifstream in(g_pLogFile->GetPath());
  std::string text;
  while (std::getline(in, text)) {
    if (!text.empty() && text.back() == '\r') {
      text.pop_back();
    }
    const size_t start = text.find_first_not_of(' ');
    if (start != std::string::npos && text.compare(start, std::string::npos, line) == 0) {
      return true;
    }
  }
  return false;
}

RenderNeighbours& Neighbours() { return g_n; }

namespace {

class Shell : public PNullRenderShell {
 public:
  int SettingsGetInt(const char* section, const char* key, int def) override {
    auto it = g_n.settings.find(Key(section, key));
    return it == g_n.settings.end() ? def : std::atoi(it->second.c_str());
  }
  int SettingsGetString(const char* section, const char* key, const char* def, char* buffer,
                        int length) override {
    auto it = g_n.settings.find(Key(section, key));
    std::snprintf(buffer, static_cast<size_t>(length), "%s",
                  it == g_n.settings.end() ? def : it->second.c_str());
    return it == g_n.settings.end() ? 0 : 1;
  }
  void SettingsSetValue(const char* section, const char* key, const char* value) override {
    g_n.settings[Key(section, key)] = value;
  }
  void DebugText(const char* text) override { g_n.debugText = text; }
  uint32_t InputKeyWord() override { return g_n.inputKeyWord; }
};

class Textures : public PNullDeviceTextures {
 public:
  tagITEXINFO* LoadTexture(const char* name, int key) override {
    return fakes::LoadTexture(name, key);
  }
  tagITEXINFO* ReleaseTexture(tagITEXINFO* t) override { return fakes::ReleaseTexture(t); }
  void ReleaseTextureList() override { ReleaseList(); }
  tagITEXINFO* TextureByIndex(int index) override {
    return index >= 0 && index < static_cast<int>(g_n.textures.size())
               ? g_n.textures[static_cast<size_t>(index)]
               : nullptr;
  }
  int WriteScreenshot(const char* path, const uint8_t* pixels, int ww, int wh, int w,
                      int hh) override {
    if (!g_n.writesScreenshots) {
      return PNullDeviceTextures::WriteScreenshot(path, pixels, ww, wh, w, hh);
    }
    g_n.shotPath = path;
    g_n.shotPixels.assign(pixels, pixels + static_cast<size_t>(ww) * static_cast<size_t>(wh) * 4);
    g_n.shotWindowWidth = ww;
    g_n.shotWindowHeight = wh;
    g_n.shotWidth = w;
    g_n.shotHeight = hh;
    return 1;
  }
};

class Shaders : public PNullShaderLibrary {
 public:
  bool VertexProgramBound() override { return g_n.vertexProgramBound; }
};

class Fonts : public PNullFontManager {
 public:
  void DrawText(float x, float y, float depth, uint32_t colour, const char* text) override {
    g_n.texts.push_back(TextDraw{x, y, depth, colour, text});
  }
  void TextExtent(const char*, float* w, float* hh) override {
    *w = g_n.textWidth;
    *hh = g_n.textHeight;
  }
};

Shell g_shell;
Textures g_textures;
Shaders g_shaders;
Fonts g_fonts;

}  // namespace

void Install() {
  Uninstall();
  g_pLogFile = new CLogFile((testenv::TempDir() + "/render.log").c_str(), 4, true);
  InstallRenderShell(&g_shell);
  InstallDeviceTextures(&g_textures);
  InstallShaderLibrary(&g_shaders);
  InstallFontManager(&g_fonts);
}

void Uninstall() {
  if (g_GL.glDeleteTextures != nullptr) {
    ReleaseList();
  }
  for (tagITEXINFO* t : g_n.textures) {
    delete t;
  }
  g_n = RenderNeighbours{};
  InstallRenderShell(nullptr);
  InstallDeviceTextures(nullptr);
  InstallShaderLibrary(nullptr);
  InstallFontManager(nullptr);
  delete g_pLogFile;
  g_pLogFile = nullptr;
}

}  // namespace fakes

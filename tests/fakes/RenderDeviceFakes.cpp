/*
 * Backs the three fakes with one shared record, g_n: a test fills in settings, text size and
 * program state through Neighbours(), runs the device, and reads back the texts drawn and the
 * debug text. Install() also opens a log file in the test folder, which Logged() searches
 * afterwards. Uninstall() clears the record and closes the log, so results must be read before it.
 */
#include "fakes/RenderDeviceFakes.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/CLogFile.h"
#include "support/TestEnv.h"

#include "render/device/IFontManager.h"
#include "render/device/IRenderShell.h"
#include "render/device/IShaderLibrary.h"

namespace fakes {
namespace {

RenderNeighbours g_n;

std::string Key(const char* section, const char* key) { return std::string(section) + "/" + key; }

}  // namespace

// Reads the log from its start on each call. A line matches when it equals the text after its
// leading blanks, so "  ready" is found as "ready" but "ready now" is not.
bool RenderNeighbours::Logged(const std::string& line) const {
  if (g_pLogFile == nullptr) {
    return false;
  }
  std::ifstream in(g_pLogFile->GetPath());
  std::string text;
  while (std::getline(in, text)) {
    // getline stops at the line feed, so a carriage return can be left at the end and would spoil
    // the comparison.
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
    // The default covers a missing key only: a stored text that is no number reads as 0.
    return it == g_n.settings.end() ? def : std::atoi(it->second.c_str());
  }
  int SettingsGetString(const char* section, const char* key, const char* def, char* buffer,
                        int length) override {
    auto it = g_n.settings.find(Key(section, key));
    // Cuts a value that is too long to length - 1 characters and ends it with a zero. The result
    // tells a stored value (1) from the default (0).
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
Shaders g_shaders;
Fonts g_fonts;

}  // namespace

void Install() {
  // Makes a second Install() start clean too: the old log is deleted rather than leaked.
  Uninstall();
  g_pLogFile = new CLogFile((testenv::TempDir() + "/render.log").c_str(), 4, true);
  InstallRenderShell(&g_shell);
  InstallShaderLibrary(&g_shaders);
  InstallFontManager(&g_fonts);
}

void Uninstall() {
  // Assigned in place, so a reference from Neighbours() stays valid and sees the fresh values.
  g_n = RenderNeighbours{};
  InstallRenderShell(nullptr);
  InstallShaderLibrary(nullptr);
  InstallFontManager(nullptr);
  delete g_pLogFile;
  g_pLogFile = nullptr;
}

}  // namespace fakes

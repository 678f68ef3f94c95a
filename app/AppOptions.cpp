/*
 * Carries the player's option choices to the display record, the engine settings and the renderer.
 * Monitor, view mode, full screen and anti-aliasing are only stored in the record, while vertical
 * sync and texture quality are also applied at once. The monitor and mode lists come from the
 * display layer through AppendName, which collects the names and notes which one is selected.
 */
#include "app/AppOptions.h"

#include <utility>

#include "app/DisplaySettings.h"
#include "core/PStringArray.h"
#include "engine/PSettings.h"
#include "gamemodule/IOptionsShell.h"
#include "render/device/DeviceState.h"
#include "render/device/DisplayDevices.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"
#include "render/shaders/CShaderMaster.h"

namespace {

constexpr int kMaxMonitors = 16;
constexpr unsigned kMaxAnisotropyQuery = 0x84FF;  // GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT

void AppendName(const char* text, int selected, void* context) {
  auto* list = static_cast<std::pair<PStringArray*, int>*>(context);
  if (selected != 0) {
    // Taken before the name is added, so it is that name's own index: with two names in the list,
    // a selected third one gives 2.
    list->second = list->first->GetCount();
  }
  list->first->Add(text);
}

class AppOptionsShell : public IOptionsShell {
 public:
  int ListMonitors(PStringArray& names) override {
    EnumerateDisplays();
    std::pair<PStringArray*, int> list{&names, -1};
    ListDisplayDevices(&GetDisplaySettings(), &AppendName, &list);
    // With no monitor marked as selected the first one is answered; ListModes instead passes the
    // -1 on.
    return list.second < 0 ? 0 : list.second;
  }

  int ListModes(int monitor, PStringArray& names) override {
    EnumerateDisplays();
    // The monitor's mode nearest to the application's view size is its current one.
    DisplaySettings settings = GetDisplaySettings();
    // This is a copy, so listing another monitor's modes does not change the chosen one.
    settings.device = monitor;
    SelectDisplayMode(&settings);
    std::pair<PStringArray*, int> list{&names, -1};
    ListDisplayModes(&settings, &AppendName, &list);
    return list.second;
  }

  void SetMonitor(int monitor) override { GetDisplaySettings().device = monitor; }

  void SelectMonitorMode(int monitor, const SOptionsDisplayMode& mode) override {
    // Indices outside 0 to 15 are ignored.
    if (monitor >= 0 && monitor < kMaxMonitors) {
      m_selected[monitor] = mode;
    }
  }

  void SetViewMode(const SOptionsDisplayMode& mode) override {
    DisplaySettings& settings = GetDisplaySettings();
    settings.width = mode.width;
    settings.height = mode.height;
    settings.bitsPerPixel = mode.bitsPerPixel;
    settings.refreshRate = mode.refreshRate;
  }

  void SetFullScreen(bool on) override { GetDisplaySettings().fullScreen = on ? 1 : 0; }
  // Reads what the window really has, as set by OnInit and OnResize; SetFullScreen only stores the
  // wish, so the two can differ.
  bool IsFullScreenActive() override { return g_RenderApp.fullScreen != 0; }

  float MonitorAspectRatio() override {
    EnumerateDisplays();
    const int device = GetDisplaySettings().device;
    // A negative device number stands for no choice and falls back to device 0.
    const tagDD* record = GetDisplayDevice(device < 0 ? 0 : device);
    return record != nullptr && record->aspect > 0.0f ? record->aspect : 4.0f / 3.0f;
  }

  void SetVerticalSync(bool on) override {
    GetDisplaySettings().verticalSync = on ? 1 : 0;
    GetSettings()->SetVSync(on ? 1 : 0);
    SetSwapInterval(on ? 1 : 0);
  }

  void SetAntiAliasingSamples(int samples) override { GetDisplaySettings().aaSamples = samples; }

  bool SocialFeatures() override { return false; }
  bool IsLowMemoryDevice() override { return GetSettings()->GetLowMem() != 0; }
  bool IsHighEndDevice() override { return !IsLowEndGraphics(); }
  bool IsLowEndGraphics() override { return g_DeviceState.limitedRendering != 0; }

  void SetTextureQuality(bool high) override {
    m_highTextures = high;
    m_textureQualitySet = true;
    int anisotropy = 1;
    // Stays at 1 for low quality, without the extension or before the GL call is loaded; otherwise
    // the driver's maximum is used, so a reported 16 gives 16.
    if (high && g_RenderApp.anisotropyAvailable != 0 && g_GL.glGetIntegerv != nullptr) {
      int maximum = 1;
      g_GL.glGetIntegerv(kMaxAnisotropyQuery, &maximum);
      anisotropy = maximum > 1 ? maximum : 1;
    }
    g_RenderApp.anisotropyUnit4 = anisotropy;
    SetTextureAnisotropy(anisotropy);
    // Comes last, so that the reload finds the new quality and anisotropy in place.
    ReloadAllTextures();
  }
  // Before the option is set: high unless memory is low.
  bool GetHighResolutionTextures() override {
    return m_textureQualitySet ? m_highTextures : GetSettings()->GetLowMem() == 0;
  }

  void ReloadShadowShaders() override {
    // Before the shader master is initialised there is nothing to reload.
    if (g_ShaderMaster.IsInitialised()) {
      g_ShaderMaster.ReloadShaders();
    }
  }

  void SetShaders(bool on) override { g_DeviceState.shaderUsage = on ? 3 : 0; }

 private:
  SOptionsDisplayMode m_selected[kMaxMonitors];
  bool m_highTextures = true;
  bool m_textureQualitySet = false;
};

}  // namespace

IOptionsShell& GetAppOptionsShell() {
  static AppOptionsShell shell;
  return shell;
}

#pragma once
#include "core/PInstalled.h"
#include "core/PStringArray.h"

class PNullOptionsShell;

// One display mode of the options: its size, colour depth and refresh rate.
struct SOptionsDisplayMode {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  int refreshRate = 0;
};

// What the options reach of the application and its renderer: the display record the window
// is made from (monitor, mode, full screen, anti-aliasing, vertical sync), the monitors and
// their modes, the device's class and the texture, shadow and shader switches that need the
// render context. The game installs the application's provider at start-up. Main thread only.
class IOptionsShell {
 public:
  using Null = PNullOptionsShell;  // the default while no provider is installed
  virtual ~IOptionsShell() = default;

  // The monitor names ("1", "2", ...) appended to names; the index of the application's
  // monitor (0 for a single monitor).
  virtual int ListMonitors(PStringArray& names) = 0;
  // The mode names ("%dx%d %d-bit %d Hz") of a monitor appended to names, its modes enumerated
  // when not yet done; the index of the monitor's current mode, -1 when none is current.
  virtual int ListModes(int monitor, PStringArray& names) = 0;
  // The application's monitor setting (0-based).
  virtual void SetMonitor(int monitor) = 0;
  // The mode the monitor has selected (the application's mode when the window is made on it).
  virtual void SelectMonitorMode(int monitor, const SOptionsDisplayMode& mode) = 0;
  // The application's view size, colour depth and refresh rate.
  virtual void SetViewMode(const SOptionsDisplayMode& mode) = 0;
  virtual void SetFullScreen(bool on) = 0;
  // Whether the application runs full screen now.
  virtual bool IsFullScreenActive() = 0;
  // The own aspect ratio of the application's monitor.
  virtual float MonitorAspectRatio() = 0;
  // The application's vertical-sync setting and the swap interval.
  virtual void SetVerticalSync(bool on) = 0;
  // The application's anti-aliasing samples (0 off).
  virtual void SetAntiAliasingSamples(int samples) = 0;
  // Whether the social features are on (set at start-up).
  virtual bool SocialFeatures() = 0;
  // The device's class: little memory, a high-end device, weak graphics.
  virtual bool IsLowMemoryDevice() = 0;
  virtual bool IsHighEndDevice() = 0;
  virtual bool IsLowEndGraphics() = 0;
  // High-resolution textures: the renderer's flag, the anisotropy of every texture (1 low,
  // the device's maximum high), and every file-backed texture reloaded.
  virtual void SetTextureQuality(bool high) = 0;
  virtual bool GetHighResolutionTextures() = 0;
  // Reloads the shader variants of the shadow passes.
  virtual void ReloadShadowShaders() = 0;
  // The renderer's shader mode (3 on, 0 off) and shader switch.
  virtual void SetShaders(bool on) = 0;
};
inline IOptionsShell& OptionsShell() { return PInstalled<IOptionsShell>::Get(); }
inline void InstallOptionsShell(IOptionsShell* shell) { PInstalled<IOptionsShell>::Install(shell); }

// The default IOptionsShell, in place while no provider is installed: one monitor "1" without
// modes, a window, a desktop device with full graphics; changes go nowhere.
class PNullOptionsShell : public IOptionsShell {
 public:
  int ListMonitors(PStringArray& names) override {
    names.Add("1");
    return 0;
  }
  int ListModes(int monitor, PStringArray& names) override { return -1; }
  void SetMonitor(int monitor) override {}
  void SelectMonitorMode(int monitor, const SOptionsDisplayMode& mode) override {}
  void SetViewMode(const SOptionsDisplayMode& mode) override {}
  void SetFullScreen(bool on) override {}
  bool IsFullScreenActive() override { return false; }
  float MonitorAspectRatio() override { return 4.0f / 3.0f; }
  void SetVerticalSync(bool on) override {}
  void SetAntiAliasingSamples(int samples) override {}
  bool SocialFeatures() override { return false; }
  bool IsLowMemoryDevice() override { return false; }
  bool IsHighEndDevice() override { return true; }
  bool IsLowEndGraphics() override { return false; }
  void SetTextureQuality(bool high) override { m_highTextures = high; }
  bool GetHighResolutionTextures() override { return m_highTextures; }
  void ReloadShadowShaders() override {}
  void SetShaders(bool on) override {}

 private:
  bool m_highTextures = true;
};

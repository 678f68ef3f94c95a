#pragma once
#include "core/PInstalled.h"

class PNullLoadProgress;

// Progress of long loads: the loading text and the loading screen's spinner. The level's
// provider hands both to the engine's loading screen (which shows no text and redraws at most
// every fifth of a second while it covers the screen); the default shows nothing.
class ILoadProgress {
 public:
  using Null = PNullLoadProgress;  // the default while no provider is installed
  virtual ~ILoadProgress() = default;
  virtual void SetLoadingText(const char* text) = 0;
  virtual void UpdateLoadingScreen() = 0;
};
inline ILoadProgress& LoadProgress() { return PInstalled<ILoadProgress>::Get(); }
inline void InstallLoadProgress(ILoadProgress* progress) {
  PInstalled<ILoadProgress>::Install(progress);
}

// The default ILoadProgress, in place while no provider is installed.
class PNullLoadProgress : public ILoadProgress {
 public:
  void SetLoadingText(const char* text) override {}
  void UpdateLoadingScreen() override {}
};

// The level's provider: the engine's loading screen.
ILoadProgress& LoadProgressProvider();

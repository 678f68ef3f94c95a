/*
 * Gives drawing code one access point to fonts, whether or not a provider is installed.
 * FontManager() first ends the pending quad run, so quads queued earlier are drawn before any
 * text, and then returns the installed manager or the null one. InstallFontManager swaps the
 * provider behind it.
 */
#pragma once
#include <cstdint>

#include "core/PInstalled.h"

void EndQuadRun();  // RenderFrame.h

class PNullFontManager;

// The font manager.
class IFontManager {
 public:
  using Null = PNullFontManager;  // the default while no provider is installed
  virtual ~IFontManager() = default;
  virtual void CreateFontList(const char* path) = 0;
  virtual void FreeFontList() = 0;
  virtual void ResetFontUsage() = 0;
  virtual void DrawText(float x, float y, float depth, uint32_t colour, const char* text) = 0;
  virtual void TextExtent(const char* text, float* width, float* height) = 0;
  virtual void WrapText(char* text, float width) = 0;  // in place
};
inline IFontManager& FontManager() {
  EndQuadRun();
  return PInstalled<IFontManager>::Get();
}
inline void InstallFontManager(IFontManager* fonts) { PInstalled<IFontManager>::Install(fonts); }

// The default IFontManager, in place while no provider is installed.
class PNullFontManager : public IFontManager {
 public:
  void CreateFontList(const char* path) override {}
  void FreeFontList() override {}
  void ResetFontUsage() override {}
  void DrawText(float x, float y, float depth, uint32_t colour, const char* text) override {}
  // Writes neither width nor height, so the caller's own values stand.
  void TextExtent(const char* text, float* width, float* height) override {}
  void WrapText(char* text, float width) override {}
};

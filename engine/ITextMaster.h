#pragma once
#include "core/PInstalled.h"

class PNullTextMaster;

// The text master and its fonts.
class ITextMaster {
 public:
  using Null = PNullTextMaster;  // the default while no provider is installed
  virtual ~ITextMaster() = default;
  virtual void BuildFontsForAllLanguages() = 0;
  // Reloads the font list, loads every font and gives every 3D text its font again.
  virtual void LoadFonts() = 0;
  // Lets every font build its glyphs from the resource master's global texts.
  virtual void PrepareFontsForTexts() = 0;
  virtual void SetTextVariantSuffixes(const char* first, const char* second) = 0;
  virtual void CleanupFonts() = 0;
  virtual bool IsReady() = 0;
};
inline ITextMaster& TextMaster() { return PInstalled<ITextMaster>::Get(); }
inline void InstallTextMaster(ITextMaster* master) { PInstalled<ITextMaster>::Install(master); }

// The default ITextMaster, in place while no provider is installed.
class PNullTextMaster : public ITextMaster {
 public:
  void BuildFontsForAllLanguages() override {}
  void LoadFonts() override {}
  void PrepareFontsForTexts() override {}
  void SetTextVariantSuffixes(const char* first, const char* second) override {}
  void CleanupFonts() override {}
  bool IsReady() override { return false; }
};

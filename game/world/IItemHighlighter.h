#pragma once
#include "core/PInstalled.h"

class PObject;
class PNullItemHighlighter;

// The marker over the item the player can use: the HUD's item highlighter. The front end
// installs its provider at start-up. Main thread only.
class IItemHighlighter {
 public:
  using Null = PNullItemHighlighter;  // the default while no provider is installed
  static constexpr int kNoType = 27;  // hides the marker
  virtual ~IItemHighlighter() = default;

  // Marks the char ref with the icon of the item type; kNoType or a null char ref hides it.
  virtual void Highlight(PObject* charRef, int itemType) = 0;
};
inline IItemHighlighter& ItemHighlighter() { return PInstalled<IItemHighlighter>::Get(); }

// The default IItemHighlighter: no marker shows.
class PNullItemHighlighter : public IItemHighlighter {
 public:
  void Highlight(PObject* charRef, int itemType) override {}
};

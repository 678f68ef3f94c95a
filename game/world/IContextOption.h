#pragma once
#include "core/PString.h"

// Anything that offers options on the context HUD: the HUD's button asks it every frame for
// its icon, text and availability, and calls it back when the player presses the button.
// Every call passes the asking button (0-13), so one provider can serve several buttons; a
// provider gives an empty icon and text, false and no action for a button it does not serve.
class IContextOption {
 public:
  virtual ~IContextOption() = default;

  // The name of the icon to show (an item-type name, or empty for none).
  virtual PString GetContextIcon(int button) = 0;
  // The text shown beside the button's marker.
  virtual void GetContextText(int button, PString& text) = 0;
  // False shows the button as offered but not usable now.
  virtual bool IsContextEnabled(int button) = 0;
  // The button is shown only while this holds.
  virtual bool IsContextOffered(int button) = 0;
  // The button was pressed.
  virtual void ActivateContext(int button) = 0;
};

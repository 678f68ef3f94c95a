#pragma once
#include "engine/IScriptHost.h"
#include "engine/PNodeFactory.h"

// The game's own content read while an outside level loads: the layers, screen layers and
// lists the game names itself, read from the data root. For the scope's life they load as a
// trusted level's would (scripts run, every class may be made), and no layer of an open
// document stands in for one of them, so nothing from outside is read with that trust.
// Main thread only; scopes nest.
class PGameContentScope {
 public:
  PGameContentScope();
  ~PGameContentScope();
  PGameContentScope(const PGameContentScope&) = delete;
  PGameContentScope& operator=(const PGameContentScope&) = delete;

  // Some scope is open.
  static bool IsOpen();

 private:
  PScriptTrustScope m_scripts;
  PNodeCreateFilterScope m_filter;
};

#pragma once
#include "core/PInstalled.h"

class PNullConsoleOutput;

// The script console's output, which the log master's console channel writes to. The script
// host installs it at start-up; the default drops the texts.
class IConsoleOutput {
 public:
  using Null = PNullConsoleOutput;  // the default while no provider is installed
  virtual ~IConsoleOutput() = default;
  // A plain text, printed as it stands.
  virtual void Print(const char* text) = 0;
};
inline IConsoleOutput& ConsoleOutput() { return PInstalled<IConsoleOutput>::Get(); }
// Installs output (null restores the default); it must stay alive while installed.
inline void InstallConsoleOutput(IConsoleOutput* output) {
  PInstalled<IConsoleOutput>::Install(output);
}

// The default IConsoleOutput, in place while no provider is installed.
class PNullConsoleOutput : public IConsoleOutput {
 public:
  void Print(const char* text) override {}
};

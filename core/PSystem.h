#pragma once

// Thin platform layer under the engine: free functions over one global system record.
class PSystem {
 public:
  // Information box (OK) owned by the application window, captioned with the application title.
  static int ShowMessage(const char* text);
  static int ShowMessage(const char* text, unsigned flags);

  // Caption of every box; set by the application shell.
  static void SetApplicationTitle(const char* title);
  static const char* GetApplicationTitle();
};

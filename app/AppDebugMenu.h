#pragma once

class CDebugMenu;

// The application's debug menu: opened by the pad chord Start + both shoulders (F6) while bit
// 31 of the debug switch word is set, closed by its last entry. While open the application is
// in state 36 (drawn, not updated).
class CAppDebugMenu {
 public:
  static constexpr int kEntryCount = 37;
  static constexpr int kLanguageCount = 10;

  // Once per turn.
  void HandleDebugMenu();
  bool IsOpen() const { return m_menu != nullptr; }
  CDebugMenu* GetMenu() const { return m_menu; }
  int GetRememberedSelection() const { return m_selection; }
  // The menu's drawing, for the render device's overlay pass.
  void Draw(int viewHeight);
  // Closes the menu as its exit entry would (the application closing).
  void Close();

  // The entry handler: direction 3 means previous, any other next. Rewrites the entry's text
  // (at most capacity bytes); answers 3 for the exit entry, else 0.
  static int Change(int id, int direction, char* text, int capacity);
  // The entry's text for the current values.
  static void FormatEntry(int id, char* text, int capacity);
  // The ids in menu order.
  static const int kIds[kEntryCount];
  static const char* const kLanguages[kLanguageCount];

 private:
  CDebugMenu* m_menu = nullptr;
  int m_selection = 0;
  int m_savedState = 0;
  int m_savedHoldOff = 0;
};

CAppDebugMenu& GetAppDebugMenu();
// The menu-open flag the level loader reads.
bool IsDebugMenuOpen();

#pragma once
#include "services/debug/IDebugMenuSounds.h"
#include <cstdint>

class CDI;
struct DebugInfoPanelRect;

// A small on-screen list menu for developers: text entries with one highlighted, driven by
// the input hub's merged pad record and keyboard table, drawn as a dark translucent panel
// with the entries as debug text. Main thread only.
class CDebugMenu {
 public:
  enum Action { kSelect = 1, kLeft = 3, kRight = 4 };
  enum Result { kNothing = 0, kMoved = 1, kNoCallback = 2, kClose = 3 };

  struct Item;
  using Callback = int (*)(Item* item);
  struct Item {
    int action = 0;
    int id = 0;
    char* text = nullptr;  // 16 spare bytes: callbacks may rewrite it in place
    int capacity = 0;      // bytes of text, the terminator included
    Callback callback = nullptr;
    CDebugMenu* menu = nullptr;
    int kind = 0;      // 1: a plain line, never called back
    int rect[4] = {};  // left, top, right, bottom in view pixels; where the draw put the line
    Item* next = nullptr;
  };

  static constexpr int kSpareBytes = 16;

  // Remembers the application clock's ticks.
  explicit CDebugMenu(int callerValue);
  // Puts the clock's ticks back to the opening tick: the time in the menu does not count.
  ~CDebugMenu();
  CDebugMenu(const CDebugMenu&) = delete;
  CDebugMenu& operator=(const CDebugMenu&) = delete;

  // Null when memory runs out; an entry whose text cannot be copied has none.
  Item* AddItem(const char* text, int id, Callback callback, int kind);
  // One frame of input through the hub. Answers a Result or the callback's answer; of several
  // rules in one update the last decides. Escape alone counts as input; a click of the left
  // mouse button on an entry's drawn rectangle highlights it and selects it as Enter does.
  int Update(CDI& input);
  // The lines of the entries ('>' before the highlighted one), joined by line feeds.
  void BuildText(char* buffer, int size);
  // The panel and the text, for a view of that height: the lines from the debug text's place
  // down to the bottom of the view, around the highlighted entry when there are more; the
  // panel behind them as wide as the widest. Each shown entry's rectangle becomes its line's
  // place, an entry out of the window gets an empty one.
  void Draw(int viewHeight);

  // Where the list's first line goes: x 32 and view height - 442 (not above the view), unless
  // the statistics panel covers that place; then a margin below the panel where a few lines fit
  // down to the view's bottom, else beside the panel at the same height where the list's panel
  // fits in the view's width, else (a view too small for both) at its own place over it.
  struct ListPlace {
    float left, top;
  };
  static ListPlace PlaceList(int viewWidth, int viewHeight, float lineHeight, int lineCount,
                             const DebugInfoPanelRect& statistics);

  int GetHighlighted() const { return m_highlighted; }
  void SetHighlighted(int index) { m_highlighted = index; }
  int GetItemCount() const { return m_count; }
  Item* GetItem(int index) const;
  int GetOpeningTick() const { return m_openingTick; }
  // The application clock's ticks, as the input hub reads them.
  static int ClockTicks();

 private:
  int Activate(Item* item, int action);
  // The select rule on the highlighted entry: its sound and result (result as it was when no
  // entry is highlighted).
  int SelectHighlighted(int result);
  // The entry whose drawn rectangle holds the point, or -1.
  int EntryAt(int x, int y) const;

  bool m_pointerDown = false;  // the left mouse button at the previous update

  int m_highlighted = 0;
  uint8_t m_colour[4] = {255, 255, 255, 255};
  [[maybe_unused]] float m_scale = 1.0f;
  [[maybe_unused]] int m_callerValue = 0;
  Item* m_first = nullptr;
  Item* m_last = nullptr;
  int m_count = 0;
  int m_openingTick = 0;
};

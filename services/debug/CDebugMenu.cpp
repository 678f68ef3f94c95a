/*
 * Runs a vertical text menu kept as a linked list of entries, which the menu creates, owns and
 * frees. Update turns keyboard, pad and mouse input into moves of the highlighted index or
 * callback calls, and Draw builds the text, chooses a place for it and shows the lines that fit
 * around the highlight. The two meet in the entries' rectangles: Draw stores where each line went,
 * and the next Update tests clicks against those, so a menu that has not been drawn has nothing to
 * click. The menu's life also brackets the application clock, whose ticks are rewound when it is
 * destroyed.
 */
#include "services/debug/CDebugMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "services/input/CDI.h"
#include "services/input/SInputShellHooks.h"
#include "core/PInstalled.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderFrame.h"
#include "render/device/IFontManager.h"
#include "render/device/IRenderShell.h"
#include "render/device/RenderShell.h"

namespace {
constexpr int kKeyEscape = 0x01;
constexpr int kKeyEnter = 0x1C;
constexpr int kTextBuffer = 4096;
constexpr int kLineHeight = 16;        // the entries' rectangles are this high
constexpr float kPanelMargin = 8.0f;   // between the panel's edge and its text
constexpr float kPanelWidth = 208.0f;  // the panel's least width
constexpr float kListLeft = 32.0f;
constexpr int kListTopAboveBottom = 442;
// Below the statistics panel the list goes only where this many of its lines fit.
constexpr int kLeastRowsBelowStatistics = 4;
}  // namespace

// lineHeight must be above zero, since it divides here. With a view 480 high the list's own top is
// 480 - 442 = 38. A statistics panel at (20, 20) sized 200 by 100 ends at y 120 and covers that
// place, so the list tries y 120 + 16 = 136. At 16 per line (480 - 136 - 8) / 16 gives 21 rows,
// enough to settle there.
CDebugMenu::ListPlace CDebugMenu::PlaceList(int viewWidth, int viewHeight, float lineHeight,
                                            int lineCount, const DebugInfoPanelRect& statistics) {
  const ListPlace own{kListLeft, std::max(0.0f, float(viewHeight - kListTopAboveBottom))};
  const bool shown = statistics.width > 0.0f && statistics.height > 0.0f;
  const float bottom = statistics.y + statistics.height;
  // Only the statistics panel's bottom edge is compared vertically, because the list can run down
  // to the bottom of the view.
  const bool covered = shown && own.top - kPanelMargin < bottom &&
                       own.left - kPanelMargin < statistics.x + statistics.width &&
                       own.left - kPanelMargin + kPanelWidth > statistics.x;
  if (!covered) {
    return own;
  }
  // A panel's margin apart from the statistics panel: below it, or beside it in a short view.
  const float below = bottom + 2.0f * kPanelMargin;
  const int rowsBelow = int((float(viewHeight) - below - kPanelMargin) / lineHeight);
  // A short list needs room only for its own lines, a longer one for four, as Draw scrolls the
  // rest. When the space below is negative the count is zero or less and fails here, because at
  // least one row is required.
  if (rowsBelow >= std::min(std::max(lineCount, 1), kLeastRowsBelowStatistics)) {
    return {own.left, below};
  }
  // One margin separates the two panels and the other lies inside the list's panel. Statistics
  // ending at x 220 put the text at 236 and the panel from 228 to 436.
  const float beside = statistics.x + statistics.width + 2.0f * kPanelMargin;
  if (beside - kPanelMargin + kPanelWidth <= float(viewWidth)) {
    return {beside, own.top};
  }
  // A view too small for both panels side by side: the list stays at its place, over the
  // statistics, which it darkens.
  return own;
}

IDebugMenuSounds& DebugMenuSounds() { return PInstalled<IDebugMenuSounds>::Get(); }
void InstallDebugMenuSounds(IDebugMenuSounds* sounds) {
  PInstalled<IDebugMenuSounds>::Install(sounds);
}

int CDebugMenu::ClockTicks() { return GetInputClockTicks(); }

CDebugMenu::CDebugMenu(int callerValue) : m_callerValue(callerValue), m_openingTick(ClockTicks()) {}

// The clock is marked paused while its ticks are written, then gets its earlier flag back, so a
// clock that was already paused stays so. Texts come from malloc and must go through free; a
// callback that swaps an entry's text pointer has to keep to that.
CDebugMenu::~CDebugMenu() {
  if (ApplicationClock* clock = g_RenderApp.clock) {
    const uint8_t paused = clock->paused;
    clock->paused = 1;
    clock->ticks = m_openingTick;
    clock->paused = paused;
  }
  for (Item* item = m_first; item != nullptr;) {
    Item* next = item->next;
    std::free(item->text);
    delete item;
    item = next;
  }
}

// The entry goes at the tail, so its index is the order of adding. If only the text's allocation
// fails, the entry is still added, with null text and capacity 0, and is drawn as an empty line.
CDebugMenu::Item* CDebugMenu::AddItem(const char* text, int id, Callback callback, int kind) {
  auto* item = new (std::nothrow) Item;
  if (item == nullptr) {
    return nullptr;
  }
  item->id = id;
  item->callback = callback;
  item->kind = kind;
  if (text != nullptr) {
    const size_t length = std::strlen(text);
    // "Fog" takes 3 + 1 + 16 = 20 bytes, and capacity records that total as the limit for
    // rewriting in place.
    item->text = static_cast<char*>(std::malloc(length + 1 + kSpareBytes));
    if (item->text != nullptr) {
      std::memcpy(item->text, text, length + 1);
      item->capacity = int(length + 1 + kSpareBytes);
    }
  }
  if (m_last != nullptr) {
    m_last->next = item;
  } else {
    m_first = item;
  }
  m_last = item;
  ++m_count;
  return item;
}

CDebugMenu::Item* CDebugMenu::GetItem(int index) const {
  Item* item = m_first;
  for (int i = 0; item != nullptr && i < index; ++i) {
    item = item->next;
  }
  // A negative index skips the loop and would otherwise yield the first entry.
  return index >= 0 ? item : nullptr;
}

// The callback must not be null; callers check that first. Action and menu are set before the call
// so the callback can read them from its entry. The menu must outlive the call, because Update may
// go on to use its members.
int CDebugMenu::Activate(Item* item, int action) {
  item->action = action;
  item->menu = this;
  return item->callback(item);
}

int CDebugMenu::Update(CDI& input) {
  const int tick = ClockTicks();
  SPadState& pad = input.GetMergedPadForUpdate();
  uint8_t* keys = input.GetKeyboardForUpdate();
  // Escape leaves no trace in the pad record: it counts as input of its own once the hold-off
  // has passed.
  const bool escape = (keys[kKeyEscape] & 0x80) != 0 &&
                      tick - input.GetLastAcceptedTick() >= input.GetHoldOffTicks();
  const bool pointerDown = input.IsMouseLeftDown();
  // Only the change from up to down counts, so a held button clicks once.
  const int clicked =
      pointerDown && !m_pointerDown ? EntryAt(input.GetMouseX(), input.GetMouseY()) : -1;
  // Stored before the early return below, so that a release in a frame without other input is
  // still noticed and the next press counts as a click.
  m_pointerDown = pointerDown;
  if (input.HasInput(pad) == 0 && !escape && clicked < 0) {
    return kNothing;
  }
  int result = kNothing;
  // Close.
  if ((pad.pressed & SPadState::kB) != 0 || (keys[kKeyEscape] & 0x80) != 0) {
    // The press is cleared in the hub's own record, so later readers of the same state do not act
    // on it again.
    pad.pressed &= ~uint32_t(SPadState::kB);
    keys[kKeyEscape] = 0;
    DebugMenuSounds().Play(IDebugMenuSounds::kMove);
    result = kClose;
  }
  // Select.
  if ((pad.pressed & SPadState::kA) != 0 || (keys[kKeyEnter] & 0x80) != 0) {
    pad.pressed &= ~uint32_t(SPadState::kA);
    keys[kKeyEnter] = 0;
    result = SelectHighlighted(result);
    input.SetLastAcceptedTick(tick);
  }
  // A click on an entry.
  if (clicked >= 0) {
    m_highlighted = clicked;
    result = SelectHighlighted(result);
    input.SetLastAcceptedTick(tick);
  }
  // Up and down.
  if (pad.leftY > 0.5f || (pad.buttons & SPadState::kDPadUp) != 0) {
    pad.leftY = 0.0f;
    DebugMenuSounds().Play(IDebugMenuSounds::kMove);
    // Wraps from the first entry to the last. In an empty menu it gives -1, which GetItem answers
    // with null. Plain lines are not skipped, though BuildText gives them no marker.
    m_highlighted = m_highlighted == 0 ? m_count - 1 : m_highlighted - 1;
    input.SetLastAcceptedTick(tick);
    result = kMoved;
  }
  if (pad.leftY < -0.5f || (pad.buttons & SPadState::kDPadDown) != 0) {
    pad.leftY = 0.0f;
    DebugMenuSounds().Play(IDebugMenuSounds::kMove);
    m_highlighted = m_highlighted + 1 >= m_count ? 0 : m_highlighted + 1;
    input.SetLastAcceptedTick(tick);
    result = kMoved;
  }
  // Left and right change the highlighted entry.
  const bool left = pad.leftX < -0.5f || (pad.buttons & SPadState::kDPadLeft) != 0;
  const bool right = pad.leftX > 0.5f || (pad.buttons & SPadState::kDPadRight) != 0;
  // Left is handled before right with the same body; if both are held, the callback runs twice and
  // the answer for right stands.
  for (int side = 0; side < 2; ++side) {
    if (!(side == 0 ? left : right)) {
      continue;
    }
    pad.leftX = 0.0f;
    DebugMenuSounds().Play(IDebugMenuSounds::kMove);
    Item* item = GetItem(m_highlighted);
    if (item != nullptr) {
      result = item->callback != nullptr ? Activate(item, side == 0 ? kLeft : kRight) : kNoCallback;
    }
    input.SetLastAcceptedTick(tick);
  }
  return result;
}

int CDebugMenu::SelectHighlighted(int result) {
  Item* item = GetItem(m_highlighted);
  if (item == nullptr) {
    DebugMenuSounds().Play(IDebugMenuSounds::kSelect);
    return result;
  }
  if (item->kind == 1) {
    DebugMenuSounds().Play(IDebugMenuSounds::kPlain);
    return kNothing;
  }
  DebugMenuSounds().Play(IDebugMenuSounds::kSelect);
  return item->callback != nullptr ? Activate(item, kSelect) : kNoCallback;
}

// Right and bottom edges are exclusive, so of two lines spanning 38 to 54 and 54 to 70, y 54
// belongs to the second. An all-zero rectangle matches no point.
int CDebugMenu::EntryAt(int x, int y) const {
  int i = 0;
  for (const Item* item = m_first; item != nullptr; item = item->next, ++i) {
    if (x >= item->rect[0] && x < item->rect[2] && y >= item->rect[1] && y < item->rect[3]) {
      return i;
    }
  }
  return -1;
}

// size must be at least 1. The rectangles set here are rough, 16 pixels per character, and Draw
// replaces them with measured ones. Entry texts must hold no line feed, because Draw pairs the nth
// line with the nth entry.
void CDebugMenu::BuildText(char* buffer, int size) {
  int used = 0;
  buffer[0] = '\0';
  int i = 0;
  for (Item* item = m_first; item != nullptr; item = item->next, ++i) {
    const char* text = item->text != nullptr ? item->text : "";
    const int length = int(std::strlen(text));
    const bool marked = i == m_highlighted && item->kind != 1;
    item->rect[0] = 0;
    item->rect[1] = kLineHeight * i;
    item->rect[2] = kLineHeight * (i == m_highlighted ? length + 1 : length);
    item->rect[3] = kLineHeight * i + kLineHeight;
    const int need = (i > 0 ? 1 : 0) + (marked ? 1 : 0) + length;
    // Reaching size counts as full, which keeps a byte for the terminator: a buffer of 8 takes 7
    // characters. The first entry that does not fit ends the text.
    if (used + need >= size) {
      break;
    }
    if (i > 0) {
      buffer[used++] = '\n';
    }
    if (marked) {
      buffer[used++] = '>';
    }
    std::memcpy(buffer + used, text, size_t(length));
    used += length;
    buffer[used] = '\0';
  }
}

void CDebugMenu::Draw(int viewHeight) {
  static char text[kTextBuffer];
  BuildText(text, sizeof(text));
  // The lines of the built text: each starts after a line feed.
  const char* lines[kTextBuffer / 2];
  int lineCount = 0;
  // An empty text still makes one line, so a menu without entries draws a panel one row high.
  for (char* p = text; lineCount < int(sizeof lines / sizeof lines[0]);) {
    lines[lineCount++] = p;
    char* end = std::strchr(p, '\n');
    if (end == nullptr) {
      break;
    }
    *end = '\0';
    p = end + 1;
  }
  float lineHeight = 0.0f;
  float unused = 0.0f;
  FontManager().TextExtent("Xg", &unused, &lineHeight);
  // Written as a negation so that a NaN height is replaced too, along with zero and negative ones,
  // before anything divides by it.
  if (!(lineHeight > 0.0f)) {
    lineHeight = float(kLineHeight);
  }
  // The list starts where the debug text is drawn and ends above the bottom of the view: a
  // longer one shows the window of lines around the highlighted entry.
  const ListPlace place =
      PlaceList(g_RenderApp.windowWidth, viewHeight, lineHeight, lineCount, DebugInfoPanel());
  const float left = place.left;
  const float top = place.top;
  const int rows = std::max(1, int((float(viewHeight) - top - kPanelMargin) / lineHeight));
  int first = 0;
  if (lineCount > rows) {
    first = std::clamp(m_highlighted - rows / 2, 0, lineCount - rows);
  }
  const int shown = std::min(rows, lineCount - first);
  // Each entry answers the pointer where its line is drawn.
  int index = 0;
  for (Item* item = m_first; item != nullptr; item = item->next, ++index) {
    const int row = index - first;
    if (row < 0 || row >= shown) {
      // Emptied so that a scrolled-out entry does not answer clicks at the place where it was last
      // drawn.
      std::fill(item->rect, item->rect + 4, 0);
      continue;
    }
    float width = 0.0f;
    float height = 0.0f;
    FontManager().TextExtent(lines[index], &width, &height);
    item->rect[0] = int(left);
    item->rect[1] = int(top + float(row) * lineHeight);
    // At least one pixel wide, so an entry with empty text can still be clicked. The measured line
    // includes the highlight marker.
    item->rect[2] = int(left) + std::max(1, int(std::ceil(width)));
    // Uses the same expression as the next row's top, so rows meet without gap or overlap even at
    // fractional heights: from top 38 with height 15.5 they span 38 to 53 and 53 to 69.
    item->rect[3] = int(top + float(row + 1) * lineHeight);
  }
  static char window[kTextBuffer];
  int used = 0;
  float widest = 0.0f;
  for (int i = first; i < first + shown; ++i) {
    const int length = int(std::strlen(lines[i]));
    // The 2 reserves room for a line feed and the terminator.
    if (used + length + 2 > kTextBuffer) {
      break;
    }
    if (i > first) {
      window[used++] = '\n';
    }
    std::memcpy(window + used, lines[i], size_t(length));
    used += length;
    window[used] = '\0';
    float width = 0.0f;
    float height = 0.0f;
    FontManager().TextExtent(lines[i], &width, &height);
    widest = std::max(widest, width);
  }
  window[used] = '\0';
  // The panel holds every shown line: at least its usual width, wider for a wider entry.
  const float panelWidth = std::max(kPanelWidth, widest + 2.0f * kPanelMargin);
  const float panelHeight = float(shown) * lineHeight + 2.0f * kPanelMargin;
  // The panel is drawn in its own pass before the text, so that the text lies over it.
  Begin2DDrawing();
  BindTexture(0, g_DefaultTextures.white);
  DrawTexturedQuad2D(left - kPanelMargin, top - kPanelMargin, 0.1f, panelWidth, panelHeight, 0, 0,
                     1, 1, 0xC0202020u, 0);
  End2DDrawing();
  Begin2DDrawing();
  // The first colour byte lands in the lowest eight bits. Each is widened to unsigned before
  // shifting, since 255 shifted by 24 does not fit a signed int.
  const uint32_t colour = uint32_t(m_colour[0]) | (uint32_t(m_colour[1]) << 8) |
                          (uint32_t(m_colour[2]) << 16) | (uint32_t(m_colour[3]) << 24);
  FontManager().DrawText(left, top, 0.0f, colour, window);
  End2DDrawing();
}

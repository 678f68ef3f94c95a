/*
 * Prints debug text through one cursor and colour that all charsets share, so Print sets both
 * again before each draw. The draw runs between the Begin2DDrawing and End2DDrawing calls, with
 * the default font switched on just around it.
 */
#include "render/text/RtCharset.h"

#include <new>

#include "render/device/RenderFrame.h"
#include "render/text/FontManager.h"
#include "render/text/TextDraw.h"

namespace {

struct DebugTextOutput {
  float x = 0.0f, y = 0.0f;
  uint32_t colour = 0xFFFFFFFFu;
};
DebugTextOutput g_debugText;

// Clamps each channel and rounds it to the nearest byte, red lowest: {1, 0.5, 0, 1} gives 255,
// 128, 0, 255, packed as 0xFF0080FF.
uint32_t Pack(const float rgba[4]) {
  uint32_t packed = 0;
  for (int i = 0; i < 4; ++i) {
    float c = rgba[i] < 0.0f ? 0.0f : (rgba[i] > 1.0f ? 1.0f : rgba[i]);
    packed |= uint32_t(c * 255.0f + 0.5f) << (8 * i);
  }
  return packed;
}

}  // namespace

void SetDebugTextCursor(float x, float y) {
  g_debugText.x = x;
  g_debugText.y = y;
}

void SetDebugTextColour(const float rgba[4]) { g_debugText.colour = Pack(rgba); }

void PrintDebugText(const char* text) {
  UseDefaultFont(1);
  DrawText(g_debugText.x, g_debugText.y, 0.0f, g_debugText.colour, text);
  UseDefaultFont(0);
}

RtCharset* RtCharset::Create(const uint8_t* foreground, const uint8_t* background) {
  auto* charset = new (std::nothrow) RtCharset();
  if (charset != nullptr) {
    charset->SetColours(foreground, background);
  }
  return charset;
}

void RtCharset::Destroy(RtCharset* charset) { delete charset; }

void RtCharset::SetColours(const uint8_t* foreground, const uint8_t* background) {
  // With either pointer null both colours stay as they were, so Create with a null keeps the
  // member defaults.
  if (foreground == nullptr || background == nullptr) {
    return;
  }
  for (int i = 0; i < 4; ++i) {
    m_foreground[i] = float(foreground[i]) / 255.0f;
    m_background[i] = float(background[i]) / 255.0f;
  }
}

void RtCharset::Print(const char* text, int x, int y) {
  Begin2DDrawing();
  SetDebugTextCursor(float(x), float(y));
  SetDebugTextColour(m_foreground);
  PrintDebugText(text);
  End2DDrawing();
}

RtCharset* RtCharset::PrintAndReturn(const char* text, int x, int y) {
  Print(text, x, y);
  return this;
}

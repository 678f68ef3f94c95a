#pragma once
#include <cstdint>

#include "render/rw/RwObject.h"

// Debug text: a foreground and a background colour, printing through the debug text output.
class RtCharset : public RwObject {
 public:
  RtCharset() = default;

  // Both colours as four bytes R, G, B, A, or null for white.
  static RtCharset* Create(const uint8_t* foreground, const uint8_t* background);
  static void Destroy(RtCharset* charset);
  // Sets both when both are given.
  void SetColours(const uint8_t* foreground, const uint8_t* background);
  // Prints the text as it stands (not as a format) at (x, y) in the foreground colour.
  void Print(const char* text, int x, int y);
  RtCharset* PrintAndReturn(const char* text, int x, int y);

  const float* Foreground() const { return m_foreground; }
  const float* Background() const { return m_background; }

 private:
  float m_foreground[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float m_background[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The debug text output: a cursor (window pixels, y down) and a colour, drawn with the
// default font.
void SetDebugTextCursor(float x, float y);
void SetDebugTextColour(const float rgba[4]);
void PrintDebugText(const char* text);

#pragma once
#include <cstdint>

struct tagFONTINFO;

// Text with the current font as batched textured quads. In-line control codes: 2 blink on,
// 3 blink off, 4 grow, 5 shrink, 6 colour (the next three codes are red, green, blue), 7 the
// call's colour, 9 tab, 10 new line, 13 ignored. Positions are window pixels, y down.
void SetFontFlags(int flags);
void SetShadowColour(uint32_t colour);
void SetOutlineColour(uint32_t colour);

// Draws and flushes; at most 4096 quads per call (shadow pass included).
void DrawText(float x, float y, float z, uint32_t colour, const char* text);
void DrawTextF(float x, float y, float z, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// Turned by angle radians about the z axis through the pivot (window pixels, y down).
void DrawTextRotated(float x, float y, float z, float pivotX, float pivotY, float pivotZ,
                     float angle, uint32_t colour, const char* text);
void DrawTextRotatedF(float x, float y, float z, float pivotX, float pivotY, float pivotZ,
                      float angle, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 9, 10)));

// Width of the widest line and the height.
void MeasureText(const char* text, float out[2]);
void MeasureTextInt(const char* text, int out[2]);
// Breaks lines in place at the last space or tab before the width is reached; a line without
// one is left whole.
void WrapText(char* text, float maxWidth);

// Draws the font's pending quads (with screenProjection in window pixels) and empties them.
void FlushFont(tagFONTINFO* font, int screenProjection);

#pragma once
#include <cstdint>
#include <vector>

// A colour with straight (not premultiplied) components from 0 to 1.
struct SColour {
  float r, g, b, a;
};

// Mixes two colours component by component: t = 0 gives a, t = 1 gives b.
SColour MixColour(const SColour& a, const SColour& b, float t);

// An RGBA picture drawn with simple anti-aliased shapes. Coordinates are in a design space
// that the scale maps to pixels (a 1024-wide design drawn at scale 0.5 fills 512 pixels), so
// one drawing function gives every resolution of a picture. Shapes are composited "over"
// with their coverage, found from 4 x 4 samples per pixel.
class CPictureCanvas {
 public:
  CPictureCanvas(int width, int height, float scale);

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  float GetScale() const { return m_scale; }

  void Fill(const SColour& colour);
  // The rows from design y0 to y1, blending from top to bottom.
  void VerticalGradient(float y0, float y1, const SColour& top, const SColour& bottom);
  void FillRect(float x0, float y0, float x1, float y1, const SColour& colour);
  void FillEllipse(float cx, float cy, float rx, float ry, const SColour& colour);
  // A ring between the two radii (outer first).
  void FillRing(float cx, float cy, float outer, float inner, const SColour& colour);
  // A simple polygon (even-odd rule) of count points given as x, y pairs.
  void FillPolygon(const float* xy, int count, const SColour& colour);
  // A rectangle of the given size centred on (cx, cy), turned by angle radians.
  void FillRotatedRect(float cx, float cy, float width, float height, float angle,
                       const SColour& colour);
  // A band of the given thickness from one point to the other.
  void FillLine(float x0, float y0, float x1, float y1, float thickness, const SColour& colour);

  // 8-bit RGBA, rows top first.
  std::vector<uint8_t> ToRGBA() const;

 private:
  template <class Inside>
  void Cover(float x0, float y0, float x1, float y1, const SColour& colour, Inside inside);
  void Blend(int x, int y, const SColour& colour, float coverage);

  int m_width;
  int m_height;
  float m_scale;
  std::vector<SColour> m_pixels;  // premultiplied
};

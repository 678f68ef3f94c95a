/*
 * Rasterises filled shapes into a float pixel buffer and converts it to bytes. Rectangles,
 * ellipses, rings and polygons hand Cover a bounding box in design units and an inside test; Cover
 * clips the box to the picture, counts the samples that pass and lets Blend composite the pixel.
 * Lines become rotated rectangles and those become polygons. Pixels stay premultiplied while
 * shapes are drawn, and ToRGBA divides the alpha out again. Later shapes lie over earlier ones, so
 * the order of calls matters.
 */
#include "tools/picturegen/PictureCanvas.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kSamples = 4;  // per axis

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
}  // namespace

SColour MixColour(const SColour& a, const SColour& b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

CPictureCanvas::CPictureCanvas(int width, int height, float scale)
    : m_width(width),
      m_height(height),
      m_scale(scale),
      m_pixels(size_t(width) * height, SColour{0, 0, 0, 0}) {}

// Callers must pass x and y inside the picture, as no bounds are checked here. Half-covered opaque
// white over opaque black gives a = 0.5, so colour 0.5 and alpha 0.5 + 1 * 0.5 = 1.
void CPictureCanvas::Blend(int x, int y, const SColour& c, float coverage) {
  const float a = Clamp01(c.a * coverage);
  if (a <= 0.0f) {
    return;
  }
  SColour& d = m_pixels[size_t(y) * m_width + x];
  const float keep = 1.0f - a;
  d.r = c.r * a + d.r * keep;
  d.g = c.g * a + d.g * keep;
  d.b = c.b * a + d.b * keep;
  d.a = a + d.a * keep;
}

template <class Inside>
void CPictureCanvas::Cover(float x0, float y0, float x1, float y1, const SColour& colour,
                           Inside inside) {
  // Rounding outwards keeps pixels that the box only touches; clipping to the picture makes a box
  // outside it give empty loops.
  const int px0 = std::max(0, int(std::floor(x0 * m_scale)));
  const int py0 = std::max(0, int(std::floor(y0 * m_scale)));
  const int px1 = std::min(m_width, int(std::ceil(x1 * m_scale)));
  const int py1 = std::min(m_height, int(std::ceil(y1 * m_scale)));
  // Sample spacing in design units: at scale 0.5 a pixel spans 2 units and step is 0.5, so the
  // half-step offset below puts samples at 0.25, 0.75, 1.25 and 1.75.
  const float step = 1.0f / (kSamples * m_scale);
  for (int y = py0; y < py1; ++y) {
    for (int x = px0; x < px1; ++x) {
      int hits = 0;
      const float sx = x / m_scale + step * 0.5f;
      const float sy = y / m_scale + step * 0.5f;
      for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
          hits += inside(sx + i * step, sy + j * step) ? 1 : 0;
        }
      }
      if (hits != 0) {
        Blend(x, y, colour, float(hits) / (kSamples * kSamples));
      }
    }
  }
}

void CPictureCanvas::Fill(const SColour& colour) {
  const float a = Clamp01(colour.a);
  std::fill(m_pixels.begin(), m_pixels.end(), SColour{colour.r * a, colour.g * a, colour.b * a, a});
}

void CPictureCanvas::VerticalGradient(float y0, float y1, const SColour& top,
                                      const SColour& bottom) {
  if (y1 <= y0) {
    return;
  }
  // Bands that share an edge round it to the same row, so they neither leave a gap nor overlap.
  const int py0 = std::max(0, int(std::lround(y0 * m_scale)));
  const int py1 = std::min(m_height, int(std::lround(y1 * m_scale)));
  for (int y = py0; y < py1; ++y) {
    const SColour c = MixColour(top, bottom, ((y + 0.5f) / m_scale - y0) / (y1 - y0));
    for (int x = 0; x < m_width; ++x) {
      Blend(x, y, c, 1.0f);
    }
  }
}

void CPictureCanvas::FillRect(float x0, float y0, float x1, float y1, const SColour& colour) {
  // Half-open edges give a sample on the border of two adjoining rectangles to just one of them.
  Cover(x0, y0, x1, y1, colour,
        [&](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
}

void CPictureCanvas::FillEllipse(float cx, float cy, float rx, float ry, const SColour& colour) {
  if (rx <= 0.0f || ry <= 0.0f) {
    return;
  }
  Cover(cx - rx, cy - ry, cx + rx, cy + ry, colour, [&](float x, float y) {
    const float u = (x - cx) / rx;
    const float v = (y - cy) / ry;
    return u * u + v * v <= 1.0f;
  });
}

void CPictureCanvas::FillRing(float cx, float cy, float outer, float inner, const SColour& colour) {
  Cover(cx - outer, cy - outer, cx + outer, cy + outer, colour, [&](float x, float y) {
    const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return d <= outer * outer && d >= inner * inner;
  });
}

void CPictureCanvas::FillPolygon(const float* xy, int count, const SColour& colour) {
  if (count < 3) {
    return;
  }
  float x0 = xy[0], x1 = xy[0], y0 = xy[1], y1 = xy[1];
  for (int i = 1; i < count; ++i) {
    x0 = std::min(x0, xy[2 * i]);
    x1 = std::max(x1, xy[2 * i]);
    y0 = std::min(y0, xy[2 * i + 1]);
    y1 = std::max(y1, xy[2 * i + 1]);
  }
  Cover(x0, y0, x1, y1, colour, [&](float x, float y) {
    bool in = false;
    // j trails i and starts at the last point, so the closing edge is tested too.
    for (int i = 0, j = count - 1; i < count; j = i++) {
      const float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
      // The first test also excludes horizontal edges, so yj - yi is never zero in the division.
      // Each edge crossed to the right of the sample flips in.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
        in = !in;
      }
    }
    return in;
  });
}

void CPictureCanvas::FillRotatedRect(float cx, float cy, float width, float height, float angle,
                                     const SColour& colour) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float hw = width * 0.5f, hh = height * 0.5f;
  // The corners go round the rectangle in order; swapping two neighbours would make the outline
  // cross itself.
  const float corners[8] = {
      cx + (-hw) * c - (-hh) * s, cy + (-hw) * s + (-hh) * c, cx + hw * c - (-hh) * s,
      cy + hw * s + (-hh) * c,    cx + hw * c - hh * s,       cy + hw * s + hh * c,
      cx + (-hw) * c - hh * s,    cy + (-hw) * s + hh * c,
  };
  FillPolygon(corners, 4, colour);
}

void CPictureCanvas::FillLine(float x0, float y0, float x1, float y1, float thickness,
                              const SColour& colour) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length <= 0.0f) {
    return;
  }
  FillRotatedRect((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, length, thickness, std::atan2(dy, dx),
                  colour);
}

std::vector<uint8_t> CPictureCanvas::ToRGBA() const {
  std::vector<uint8_t> out(m_pixels.size() * 4);
  auto byte = [](float v) { return uint8_t(std::lround(Clamp01(v) * 255.0f)); };
  for (size_t i = 0; i < m_pixels.size(); ++i) {
    const SColour& p = m_pixels[i];
    // Fully transparent pixels come out as four zero bytes instead of dividing by zero.
    const float inv = p.a > 0.0f ? 1.0f / p.a : 0.0f;
    out[4 * i + 0] = byte(p.r * inv);
    out[4 * i + 1] = byte(p.g * inv);
    out[4 * i + 2] = byte(p.b * inv);
    out[4 * i + 3] = byte(p.a);
  }
  return out;
}

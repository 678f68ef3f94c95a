#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A square-cornered texture atlas of glyph images packed with the skyline bottom-left rule: the
// occupied area is a staircase of horizontal segments, and each new region goes where its top
// lands lowest (the narrower segment wins a tie). A one-pixel border stays free on every side.
class GlyphAtlas {
 public:
  // Null when a side is below 2 or above 8192, or the depth is not 1, 3 or 4 bytes per pixel.
  static GlyphAtlas* Create(int width, int height, int depth);
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // A free region of width x height pixels; false (x and y untouched) when none is left.
  bool GetRegion(int width, int height, int* x, int* y);
  // Copies rows of width x height pixels (depth bytes each, stride bytes per row) into the
  // region at (x, y); a region outside the atlas is ignored.
  void SetRegion(int x, int y, int width, int height, const uint8_t* data, int stride);
  // Forgets every region and clears the pixels.
  void Clear();

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int Depth() const { return m_depth; }
  const uint8_t* Data() const { return m_data.data(); }
  // Grows with every change of the pixels, so a texture made from them can tell it is stale.
  uint32_t Revision() const { return m_revision; }
  // Pixels covered by regions handed out.
  int64_t Used() const { return m_used; }

 private:
  struct Segment {
    int x, y, width;
  };
  GlyphAtlas(int width, int height, int depth);
  // The lowest top at which a region of the size fits over segment index, or -1.
  int Fit(std::size_t index, int width, int height) const;
  void Merge();

  int m_width, m_height, m_depth;
  std::vector<Segment> m_skyline;
  std::vector<uint8_t> m_data;
  uint32_t m_revision = 0;
  int64_t m_used = 0;
};

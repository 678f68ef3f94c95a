/*
 * Packs rectangles into one pixel buffer by keeping only the front edge of the used area, a list
 * of segments sorted by x that together span the columns inside the border. GetRegion asks Fit
 * about a start at each segment, raises the front under the chosen place and lets Merge join equal
 * neighbours. SetRegion copies pixels separately and does not check that the place was handed out.
 */
#include "platform/glyphs/GlyphAtlas.h"

#include <climits>
#include <cstring>
#include <new>

GlyphAtlas* GlyphAtlas::Create(int width, int height, int depth) {
  if (width < 2 || height < 2 || width > 8192 || height > 8192) {
    return nullptr;
  }
  if (depth != 1 && depth != 3 && depth != 4) {
    return nullptr;
  }
  return new (std::nothrow) GlyphAtlas(width, height, depth);
}

GlyphAtlas::GlyphAtlas(int width, int height, int depth)
    : m_width(width), m_height(height), m_depth(depth) {
  m_data.assign(size_t(width) * size_t(height) * size_t(depth), 0);
  Clear();
}

void GlyphAtlas::Clear() {
  m_skyline.clear();
  m_skyline.push_back({1, 1, m_width - 2});
  std::memset(m_data.data(), 0, m_data.size());
  m_used = 0;
  // The revision is not reset with the rest, so a texture built before the clear still sees a
  // different number. A new atlas starts at 1.
  ++m_revision;
}

int GlyphAtlas::Fit(size_t index, int width, int height) const {
  const int x = m_skyline[index].x;
  if (x + width > m_width - 1) {
    return -1;
  }
  int y = m_skyline[index].y;
  int left = width;
  // The region rests on the deepest y among the segments it spans: width 10 over segments 6 and 8
  // wide at y 5 and 9 gives 9. The gap left under the first is lost until Clear.
  for (size_t i = index; left > 0; ++i) {
    if (i >= m_skyline.size()) {
      return -1;
    }
    if (m_skyline[i].y > y) {
      y = m_skyline[i].y;
    }
    if (y + height > m_height - 1) {
      return -1;
    }
    left -= m_skyline[i].width;
  }
  return y;
}

bool GlyphAtlas::GetRegion(int width, int height, int* outX, int* outY) {
  if (width <= 0 || height <= 0) {
    return false;
  }
  int bestTop = INT_MAX, bestWidth = INT_MAX;
  size_t best = m_skyline.size();
  int bestY = 0;
  for (size_t i = 0; i < m_skyline.size(); ++i) {
    const int y = Fit(i, width, height);
    if (y < 0) {
      continue;
    }
    const int top = y + height;
    if (top < bestTop || (top == bestTop && m_skyline[i].width < bestWidth)) {
      bestTop = top;
      bestWidth = m_skyline[i].width;
      best = i;
      bestY = y;
    }
  }
  if (best == m_skyline.size()) {
    return false;
  }
  const int x = m_skyline[best].x;
  m_skyline.insert(m_skyline.begin() + std::ptrdiff_t(best), Segment{x, bestY + height, width});
  // Trims what the new segment covers. Placing 10 wide at x 1 over {1, 1, 62} leaves {11, 1, 52};
  // a segment trimmed to nothing is erased, and the next one moves into index i.
  for (size_t i = best + 1; i < m_skyline.size();) {
    const Segment& previous = m_skyline[i - 1];
    Segment& s = m_skyline[i];
    const int end = previous.x + previous.width;
    if (s.x >= end) {
      break;
    }
    const int shrink = end - s.x;
    s.x += shrink;
    s.width -= shrink;
    if (s.width > 0) {
      break;
    }
    m_skyline.erase(m_skyline.begin() + std::ptrdiff_t(i));
  }
  Merge();
  m_used += int64_t(width) * height;
  *outX = x;
  *outY = bestY;
  return true;
}

void GlyphAtlas::Merge() {
  for (size_t i = 0; i + 1 < m_skyline.size();) {
    if (m_skyline[i].y == m_skyline[i + 1].y) {
      m_skyline[i].width += m_skyline[i + 1].width;
      m_skyline.erase(m_skyline.begin() + std::ptrdiff_t(i + 1));
    } else {
      ++i;
    }
  }
}

void GlyphAtlas::SetRegion(int x, int y, int width, int height, const uint8_t* data, int stride) {
  if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > m_width || y + height > m_height) {
    return;
  }
  if (width == 0 || height == 0 || data == nullptr) {
    return;
  }
  const size_t row = size_t(width) * size_t(m_depth);
  for (int j = 0; j < height; ++j) {
    std::memcpy(&m_data[(size_t(y + j) * size_t(m_width) + size_t(x)) * size_t(m_depth)],
                data + size_t(j) * size_t(stride), row);
  }
  ++m_revision;
}

/*
 * Owns one block of uncompressed pixels and does the in-place edits and resizing that the image
 * formats share. A block enters through SetImage, which checks size and depth, or through
 * ReplacePixels, which the two resize methods call once their new block is filled. Both end in
 * OnSizeChanged, so a derived class can keep its header in step. The editing methods return
 * without effect while there are no pixels, and the colour ones also for depths they can't handle.
 */
#include "render/device/CPixelImage.h"

#include <cmath>
#include <cstring>

#include "render/device/ImageFile.h"

int IsPixelImageDepth(int bitsPerPixel) {
  return bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
}

CPixelImage::~CPixelImage() { FreePixels(); }

// On a 0 return nothing has changed: the earlier image stays, and a block passed in still belongs
// to the caller. After a 1 the image owns the block and will free it.
int CPixelImage::SetImage(int width, int height, int bitsPerPixel, uint8_t* pixels) {
  if (width <= 0 || height <= 0 || width > kImageMaxSide || height > kImageMaxSide ||
      !IsPixelImageDepth(bitsPerPixel)) {
    return 0;
  }
  const size_t length = size_t(width) * size_t(height) * size_t(bitsPerPixel / 8);
  if (pixels == nullptr) {
    pixels = AllocImageBlock(length, true);
    if (pixels == nullptr) {
      return 0;
    }
  }
  // The caller may hand back the block the image already holds, for example with a new shape;
  // freeing it here would leave m_pixels dangling.
  if (m_pixels != pixels) {
    FreeImageBlock(m_pixels);
  }
  m_pixels = pixels;
  m_width = width;
  m_height = height;
  m_bitsPerPixel = bitsPerPixel;
  m_dataLength = int(length);
  // Called last because an override may read the depth as well as the size, as the TGA header
  // update does.
  OnSizeChanged();
  return 1;
}

// The depth stays as it was, so the block must be sized for m_bitsPerPixel. It must also be a
// different block from m_pixels, which is freed first without a comparison.
void CPixelImage::ReplacePixels(uint8_t* pixels, int width, int height) {
  FreeImageBlock(m_pixels);
  m_pixels = pixels;
  m_width = width;
  m_height = height;
  m_dataLength = width * height * (m_bitsPerPixel / 8);
  OnSizeChanged();
}

void CPixelImage::SwapRedBlue() {
  if (m_pixels == nullptr || (m_bitsPerPixel != 24 && m_bitsPerPixel != 32)) {
    return;
  }
  const int step = m_bitsPerPixel / 8;
  for (int i = 0; i + step <= m_dataLength; i += step) {
    const uint8_t t = m_pixels[i];
    m_pixels[i] = m_pixels[i + 2];
    m_pixels[i + 2] = t;
  }
}

void CPixelImage::ConvertToGrey() {
  if (m_pixels == nullptr || (m_bitsPerPixel != 24 && m_bitsPerPixel != 32)) {
    return;
  }
  const int step = m_bitsPerPixel / 8;
  for (int i = 0; i + step <= m_dataLength; i += step) {
    uint8_t* p = m_pixels + i;
    // The weights go by byte position, whatever colour order is stored. Bytes 10, 20, 30 give 2.99
    // + 11.74 + 3.42 = 18.15, cut to 18.
    const uint8_t grey = uint8_t(int(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
    p[0] = p[1] = p[2] = grey;
  }
}

void CPixelImage::SetOpaque() {
  if (m_pixels == nullptr || m_bitsPerPixel != 32) {
    return;
  }
  for (int i = 3; i < m_dataLength; i += 4) {
    m_pixels[i] = 255;
  }
}

void CPixelImage::FlipRows() {
  if (m_pixels == nullptr || m_height < 2) {
    return;
  }
  const int stride = GetStride();
  uint8_t* top = m_pixels;
  uint8_t* bottom = m_pixels + size_t(m_height - 1) * stride;
  // The pointers close in from both ends. With 5 rows, 0 and 4 then 1 and 3 are exchanged and both
  // pointers meet on row 2, which stays; with 4 rows they cross after two exchanges.
  for (; top < bottom; top += stride, bottom -= stride) {
    for (int i = 0; i < stride; ++i) {
      const uint8_t t = top[i];
      top[i] = bottom[i];
      bottom[i] = t;
    }
  }
}

uint8_t* CPixelImage::GetPixel(int x, int y, uint8_t out[4]) const {
  std::memset(out, 0, 4);
  if (m_pixels == nullptr || x < 0 || y < 0 || x >= m_width || y >= m_height) {
    return out;
  }
  if (m_bitsPerPixel != 24 && m_bitsPerPixel != 32) {
    return out;
  }
  const int step = m_bitsPerPixel / 8;
  const uint8_t* p = m_pixels + (size_t(y) * m_width + x) * step;
  // The first three bytes come out reversed, so pixels stored blue, green, red are returned as
  // red, green, blue.
  out[0] = p[2];
  out[1] = p[1];
  out[2] = p[0];
  out[3] = step == 4 ? p[3] : 255;
  return out;
}

int CPixelImage::ResizeCanvas(int width, int height) {
  if (m_pixels == nullptr || width <= 0 || height <= 0 || width > kImageMaxSide ||
      height > kImageMaxSide) {
    return 0;
  }
  const int step = m_bitsPerPixel / 8;
  const size_t newStride = size_t(width) * step;
  uint8_t* block = AllocImageBlock(newStride * height, true);
  if (block == nullptr) {
    return 0;
  }
  // Only the overlap of both sizes is copied. Going from 4x2 to 3x3 at 32 bits copies 2 rows of 12
  // bytes, and the third row keeps the zeros of the allocation.
  const int rows = height < m_height ? height : m_height;
  const size_t copy = size_t(width < m_width ? width : m_width) * step;
  const size_t oldStride = size_t(GetStride());
  for (int r = 0; r < rows; ++r) {
    std::memcpy(block + r * newStride, m_pixels + r * oldStride, copy);
  }
  ReplacePixels(block, width, height);
  return 1;
}

int CPixelImage::Resize(int width, int height, int filter) {
  if (m_pixels == nullptr || width <= 0 || height <= 0 || width > kImageMaxSide ||
      height > kImageMaxSide) {
    return 0;
  }
  const int step = m_bitsPerPixel / 8;
  uint8_t* block = AllocImageBlock(size_t(width) * height * step, false);
  if (block == nullptr) {
    return 0;
  }
  const int sw = m_width;
  const int sh = m_height;
  const uint8_t* src = m_pixels;

  if (filter && m_bitsPerPixel == 32) {
    for (int j = 0; j < height; ++j) {
      // Destination row j maps to j * (sh - 1) / height. From 4 rows to 8, row 7 gives 2.625:
      // source rows 2 and 3 are blended with fy = 0.625. Columns work the same way.
      const float y = float(j) * float(sh - 1) / float(height);
      const int y0 = int(std::floor(y));
      // With a one-row source y1 falls back to row 0, so no row past the end is read.
      const int y1 = y0 + 1 < sh ? y0 + 1 : sh - 1;
      const float fy = y - float(y0);
      for (int k = 0; k < width; ++k) {
        const float x = float(k) * float(sw - 1) / float(width);
        const int x0 = int(std::floor(x));
        const int x1 = x0 + 1 < sw ? x0 + 1 : sw - 1;
        const float fx = x - float(x0);
        const uint8_t* p00 = src + (size_t(y0) * sw + x0) * 4;
        const uint8_t* p10 = src + (size_t(y0) * sw + x1) * 4;
        const uint8_t* p01 = src + (size_t(y1) * sw + x0) * 4;
        const uint8_t* p11 = src + (size_t(y1) * sw + x1) * 4;
        uint8_t* d = block + (size_t(j) * width + k) * 4;
        for (int c = 0; c < 3; ++c) {
          const float top = p00[c] + (p10[c] - p00[c]) * fx;
          const float bottom = p01[c] + (p11[c] - p01[c]) * fx;
          d[c] = uint8_t(int(top + (bottom - top) * fy));
        }
        d[3] = 255;
      }
    }
  } else {
    // Nearest neighbour: the source row and column advance by whole steps of an accumulator.
    int sy = 0;
    int accY = 0;
    for (int j = 0; j < height; ++j) {
      const uint8_t* srcRow = src + size_t(sy) * sw * step;
      uint8_t* d = block + size_t(j) * width * step;
      int sx = 0;
      int accX = 0;
      for (int k = 0; k < width; ++k) {
        std::memcpy(d + size_t(k) * step, srcRow + size_t(sx) * step, step);
        // Adds the source width per written pixel and moves one source column for each full
        // destination width. 4 columns to 8 read 0,0,1,1,2,2,3,3; 4 to 2 read 0,2. The bound on sx
        // matters after the last pixel, when the sum would step past the source.
        for (accX += sw; accX >= width; accX -= width) {
          sx = sx + 1 < sw ? sx + 1 : sx;
        }
      }
      for (accY += sh; accY >= height; accY -= height) {
        sy = sy + 1 < sh ? sy + 1 : sy;
      }
    }
  }
  // The old block is freed only here, since src points into it during both loops.
  ReplacePixels(block, width, height);
  return 1;
}

void CPixelImage::ClearPixels() {
  if (m_pixels != nullptr) {
    std::memset(m_pixels, 0, size_t(m_dataLength));
  }
}

// Width, height and data length keep their old values, so whether there is an image must be judged
// by m_pixels and not by the size.
void CPixelImage::FreePixels() {
  FreeImageBlock(m_pixels);
  m_pixels = nullptr;
}

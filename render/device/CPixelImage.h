#pragma once
#include <cstdint>

// An uncompressed pixel image: width, height, bits per pixel (8, 16, 24 or 32), data length
// and a heap 0 block of pixels, rows in stored order. The TGA and PNG images build on it.
class CPixelImage {
 public:
  CPixelImage() = default;
  virtual ~CPixelImage();
  CPixelImage(const CPixelImage&) = delete;
  CPixelImage& operator=(const CPixelImage&) = delete;

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetBitsPerPixel() const { return m_bitsPerPixel; }
  int GetDataLength() const { return m_dataLength; }
  uint8_t* GetPixels() const { return m_pixels; }
  int GetStride() const { return m_width * (m_bitsPerPixel / 8); }

  // Exchanges the first and third byte of every pixel (24 or 32 bits).
  void SwapRedBlue();
  // Every pixel's first three bytes := int(0.299 b0 + 0.587 b1 + 0.114 b2) (24 or 32 bits).
  void ConvertToGrey();
  // With 32 bits per pixel every fourth byte := 255.
  void SetOpaque();
  // Reverses the order of the rows.
  void FlipRows();
  // out := (byte 2, byte 1, byte 0, byte 3 or 255 for 24 bits); zero outside the image or for
  // other depths. Returns out.
  uint8_t* GetPixel(int x, int y, uint8_t out[4]) const;
  // A zeroed block of the new size receives each old row at its start; rows and columns
  // beyond the new size are cut. 0 when the size is not positive or the block cannot be had.
  int ResizeCanvas(int width, int height);
  // filter with 32 bits per pixel: bilinear, alpha 255; else nearest neighbour by stepping.
  int Resize(int width, int height, int filter);
  void ClearPixels();
  void FreePixels();

 protected:
  // Takes pixels over (or allocates a zeroed block of the data length when null). 1 when the
  // image has pixels afterwards; 0 for a bad size or depth.
  int SetImage(int width, int height, int bitsPerPixel, uint8_t* pixels);
  // Installs a new block and size; the old block is freed.
  void ReplacePixels(uint8_t* pixels, int width, int height);
  // Called when width and height changed (the TGA header keeps them).
  virtual void OnSizeChanged() {}

  int m_width = 0;
  int m_height = 0;
  int m_bitsPerPixel = 0;
  int m_dataLength = 0;
  uint8_t* m_pixels = nullptr;
};

// 1 for the depths a pixel image holds: 8, 16, 24 and 32 bits.
int IsPixelImageDepth(int bitsPerPixel);

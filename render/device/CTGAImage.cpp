/*
 * Turns TGA file images into pixels and back. Reading checks the 18-byte header and the data
 * length before it copies anything, then keeps the header and hands the pixel block to SetImage.
 * Writing goes from WriteTGA through WriteTGARaw to EncodeTGA, which joins the kept header and the
 * pixels in one block. OnSizeChanged ties the two halves together by writing the current size and
 * depth into the header after each change.
 */
#include "render/device/CTGAImage.h"

#include <cstring>

namespace {
// TGA numbers are little-endian: bytes 0x40, 0x01 give 64 + 256 = 320.
int ReadU16(const uint8_t* p) { return p[0] | (p[1] << 8); }
void WriteU16(uint8_t* p, int v) {
  p[0] = uint8_t(v & 0xFF);
  p[1] = uint8_t((v >> 8) & 0xFF);
}
}  // namespace

void CTGAImage::OnSizeChanged() {
  WriteU16(m_header + 12, m_width);
  WriteU16(m_header + 14, m_height);
  m_header[16] = uint8_t(m_bitsPerPixel);
}

EImageResult CTGAImage::ReadTGAMemory(const uint8_t* bytes, size_t length, int swap, int freeOld) {
  // Happens before any check, so a refused file leaves the image without pixels. With freeOld 0 a
  // failed read keeps the earlier image, header included.
  if (freeOld) {
    FreePixels();
  }
  if (bytes == nullptr || length < size_t(kHeaderSize)) {
    return IMAGE_TRUNCATED;
  }
  // Only uncompressed true-colour (2) and grey (3) images are read; run-length encoded and
  // colour-mapped ones are refused rather than taken for pixels.
  const int type = bytes[2];
  if (type != kTypeTrueColour && type != kTypeGrey) {
    return IMAGE_UNSUPPORTED;
  }
  const int width = ReadU16(bytes + 12);
  const int height = ReadU16(bytes + 14);
  const int bits = bytes[16];
  if (width == 0 || height == 0 || width > kImageMaxSide || height > kImageMaxSide) {
    return IMAGE_BAD_SIZE;
  }
  if (!IsPixelImageDepth(bits)) {
    return IMAGE_BAD_DEPTH;
  }
  // A colour map an uncompressed image carries lies between the ID field and the pixels.
  const size_t mapBytes =
      bytes[1] != 0 ? size_t(ReadU16(bytes + 5)) * size_t((bytes[7] + 7) / 8) : 0;
  // An ID field of 10 bytes and a map of 256 entries at 24 bits put the pixels at 18 + 10 + 768 =
  // 796. Entry sizes are rounded up to whole bytes, so 15 bits count as 2.
  const size_t offset = size_t(kHeaderSize) + bytes[0] + mapBytes;
  const size_t dataLength = size_t(width) * size_t(height) * size_t(bits / 8);
  // The offset is compared first because the unsigned subtraction would wrap if it were past the
  // end. Bytes after the pixels are ignored.
  if (offset > length || length - offset < dataLength) {
    return IMAGE_TRUNCATED;
  }
  uint8_t* pixels = AllocImageBlock(dataLength, false);
  if (pixels == nullptr) {
    return IMAGE_NO_MEMORY;
  }
  std::memcpy(pixels, bytes + offset, dataLength);

  std::memcpy(m_header, bytes, kHeaderSize);
  m_xOrigin = ReadU16(bytes + 8);
  m_yOrigin = ReadU16(bytes + 10);
  // Size and depth have already passed the checks SetImage makes, so it takes the block over; it
  // also frees the earlier pixels when freeOld was 0.
  SetImage(width, height, bits, pixels);
  if (swap) {
    SwapRedBlue();
  }
  return IMAGE_OK;
}

int CTGAImage::ReadTGA(const char* name, int swap, int freeOld) {
  if (freeOld) {
    FreePixels();
  }
  size_t length = 0;
  uint8_t* bytes = ReadImageFile(name, &length);
  if (bytes == nullptr) {
    return 0;
  }
  // Passes freeOld as 0 because the old pixels, if unwanted, were freed before the file was
  // opened.
  const EImageResult result = ReadTGAMemory(bytes, length, swap, 0);
  FreeImageFile(bytes);
  LogImageResult(result, name);
  return result == IMAGE_OK ? 1 : 0;
}

int CTGAImage::CreateTGA(int width, int height, int bitsPerPixel, uint8_t* pixels) {
  // The header must be cleared before SetImage, which writes the size and depth into it through
  // OnSizeChanged.
  std::memset(m_header, 0, sizeof m_header);
  m_header[2] = kTypeTrueColour;
  m_xOrigin = 0;
  m_yOrigin = 0;
  if (!SetImage(width, height, bitsPerPixel, pixels)) {
    return 0;
  }
  return m_pixels != nullptr ? 1 : 0;
}

uint8_t* CTGAImage::EncodeTGA(size_t* length) const {
  *length = 0;
  if (m_pixels == nullptr) {
    return nullptr;
  }
  const size_t total = size_t(kHeaderSize) + size_t(m_dataLength);
  uint8_t* block = AllocImageBlock(total, false);
  if (block == nullptr) {
    return nullptr;
  }
  std::memcpy(block, m_header, kHeaderSize);
  // The ID field is not kept: the data follows the header directly.
  block[0] = 0;
  std::memcpy(block + kHeaderSize, m_pixels, size_t(m_dataLength));
  *length = total;
  return block;
}

int CTGAImage::WriteTGA(const char* name, int swap) {
  if (m_pixels == nullptr) {
    return 0;
  }
  // The exchange is done on the image itself and is not undone, so the pixels stay swapped after
  // the file is written.
  if (swap) {
    SwapRedBlue();
  }
  return WriteTGARaw(name);
}

int CTGAImage::WriteTGARaw(const char* name) {
  size_t length = 0;
  uint8_t* block = EncodeTGA(&length);
  if (block == nullptr) {
    return 0;
  }
  const bool ok = WriteImageFile(name, block, length);
  FreeImageBlock(block);
  if (!ok) {
    LogImageResult(IMAGE_WRITE_FAILED, name);
  }
  return ok ? 1 : 0;
}

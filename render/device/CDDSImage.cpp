/*
 * Reads the head of a DDS image, settles its pixel format and works out where each level of each
 * face lies in the caller's bytes. Parse goes in a fixed order, format, then dimensions, then
 * level table, because the level sizes depend on the first two. Only the head is copied, so level
 * data and DecompressLevel need the caller's bytes to stay alive after Parse.
 */
#include "render/device/CDDSImage.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <squish.h>

#include <cstring>

namespace {
// Header fields, as offsets into the head (after the four-byte magic).
constexpr size_t kHeight = 12;
constexpr size_t kWidth = 16;
constexpr size_t kMipMapCount = 28;
constexpr size_t kPixelFlags = 80;
constexpr size_t kFourCC = 84;
constexpr size_t kRGBBitCount = 88;
constexpr size_t kRedMask = 92;
constexpr size_t kCaps2 = 112;

constexpr uint32_t kPixelFourCC = 0x4;
constexpr uint32_t kPixelRGB = 0x40;
constexpr uint32_t kPixelRGBA = 0x41;
constexpr uint32_t kCaps2CubeMap = 0x200;

// Builds the value byte by byte, lowest first, so neither the pointer's alignment nor the host's
// byte order matters: 00 02 00 00 gives 512.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
         (uint32_t(uint8_t(d)) << 24);
}
}  // namespace

uint64_t CDDSImage::LevelSize(int squishFlags, int components, int width, int height) {
  // Partial blocks count as whole ones: a 5 x 3 level takes 2 x 1 blocks, which is 16 bytes in
  // DXT1 and 32 in DXT5.
  const uint64_t blocks = uint64_t((width + 3) / 4) * uint64_t((height + 3) / 4);
  switch (squishFlags) {
    case SQUISH_DXT1:
      return blocks * 8;
    case SQUISH_DXT3:
    case SQUISH_DXT5:
      return blocks * 16;
    default:
      return uint64_t(width) * uint64_t(height) * uint64_t(components);
  }
}

int CDDSImage::GetLevelWidth(int level) const {
  // The shift reaches 0 on the shorter side first: a 256 x 4 image at level 3 is 32 wide, but 4 >>
  // 3 is 0 and becomes 1.
  const int w = m_width >> level;
  return w > 0 ? w : 1;
}

int CDDSImage::GetLevelHeight(int level) const {
  const int h = m_height >> level;
  return h > 0 ? h : 1;
}

EImageResult CDDSImage::Parse(const uint8_t* bytes, size_t length, bool checkMagic) {
  *this = CDDSImage();
  m_bytes = bytes;
  m_length = length;
  if (bytes == nullptr || length < 4) {
    return checkMagic ? IMAGE_NOT_DDS : IMAGE_TRUNCATED;
  }
  if (checkMagic && std::memcmp(bytes, "DDS ", 4) != 0) {
    return IMAGE_NOT_DDS;
  }
  if (length < size_t(kHeadSize)) {
    return IMAGE_TRUNCATED;
  }
  std::memcpy(m_head, bytes, kHeadSize);

  const uint32_t flags = ReadU32(m_head + kPixelFlags);
  const uint32_t fourCC = ReadU32(m_head + kFourCC);
  const uint32_t bits = ReadU32(m_head + kRGBBitCount);
  if (flags & kPixelFourCC) {
    if (fourCC == FourCC('D', 'X', 'T', '1')) {
      m_glFormat = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
      m_components = 3;
      m_squishFlags = SQUISH_DXT1;
    } else if (fourCC == FourCC('D', 'X', 'T', '3')) {
      m_glFormat = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
      m_components = 4;
      m_squishFlags = SQUISH_DXT3;
    } else if (fourCC == FourCC('D', 'X', 'T', '5')) {
      m_glFormat = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
      m_components = 4;
      m_squishFlags = SQUISH_DXT5;
    }
    // Set for any FourCC; an unknown one leaves m_glFormat at 0, and the check below then clears
    // this again.
    m_fallbackFormat = GL_RGBA;
  } else if ((flags == kPixelRGBA || flags == kPixelRGB) && bits == 32) {
    // A red mask of 0xFF puts red in the first byte; any other mask is taken as blue first.
    m_glFormat = ReadU32(m_head + kRedMask) == 0xFF ? GL_RGBA : GL_BGRA;
    m_components = 4;
  } else if (flags == kPixelRGB && bits == 24) {
    // Red in the high byte (0xFF0000) means the bytes run blue, green, red.
    m_glFormat = ReadU32(m_head + kRedMask) == 0xFF0000 ? GL_BGR : GL_RGB;
    m_components = 3;
  }
  if (m_glFormat == 0) {
    m_fallbackFormat = 0;
    return IMAGE_UNSUPPORTED;
  }

  const uint32_t width = ReadU32(m_head + kWidth);
  const uint32_t height = ReadU32(m_head + kHeight);
  // Compared while still unsigned, so a value such as 0x80000000 is refused here instead of
  // turning negative in the cast to int.
  if (width == 0 || height == 0 || width > uint32_t(kImageMaxSide) ||
      height > uint32_t(kImageMaxSide)) {
    return IMAGE_BAD_SIZE;
  }
  m_width = int(width);
  m_height = int(height);
  m_faces = (ReadU32(m_head + kCaps2) & kCaps2CubeMap) ? 6 : 1;
  const uint32_t mipCount = ReadU32(m_head + kMipMapCount);
  m_levels = mipCount < 1 ? 1 : mipCount > uint32_t(kMaxLevels) ? kMaxLevels : int(mipCount);

  // The levels of face 0 come first, then those of each further face. Every level must lie
  // inside the bytes.
  uint64_t offset = kHeadSize;
  for (int face = 0; face < m_faces; ++face) {
    for (int level = 0; level < m_levels; ++level) {
      const uint64_t size =
          LevelSize(m_squishFlags, m_components, GetLevelWidth(level), GetLevelHeight(level));
      // The first test keeps the subtraction from wrapping. With 1000 bytes, a level of 900 at
      // offset 128 fails, since 128 > 1000 - 900.
      if (size > length || offset > length - size) {
        // With both counts at 0, DecompressLevel refuses the levels already entered.
        m_faces = m_levels = 0;
        return IMAGE_TRUNCATED;
      }
      m_level[face][level] = SLevel{uint32_t(offset), uint32_t(size)};
      offset += size;
    }
  }
  return IMAGE_OK;
}

bool CDDSImage::DecompressLevel(int face, int level, uint8_t* rgba) const {
  if (!IsCompressed() || face < 0 || face >= m_faces || level < 0 || level >= m_levels) {
    return false;
  }
  int squish = squish::kDxt1;
  if (m_squishFlags == SQUISH_DXT3) {
    squish = squish::kDxt3;
  }
  if (m_squishFlags == SQUISH_DXT5) {
    squish = squish::kDxt5;
  }
  squish::DecompressImage(rgba, GetLevelWidth(level), GetLevelHeight(level),
                          GetLevelData(face, level), squish);
  return true;
}

#pragma once
#include <cstddef>
#include <cstdint>

#include "render/device/ImageFile.h"

// A DDS file image in memory: its 128-byte head, the pixel format and the position of every
// level of every face. The bytes stay the caller's.
class CDDSImage {
 public:
  static constexpr int kHeadSize = 128;  // "DDS " and the 124-byte header
  static constexpr int kMaxFaces = 6;
  static constexpr int kMaxLevels = 16;

  // libsquish flags of compressed data (0: uncompressed).
  enum : int { SQUISH_NONE = 0, SQUISH_DXT1 = 1, SQUISH_DXT3 = 2, SQUISH_DXT5 = 4 };

  struct SLevel {
    uint32_t offset;  // in the file bytes
    uint32_t size;
  };

  // Classifies the head and fills the level table. With checkMagic the bytes must begin with
  // "DDS ". IMAGE_UNSUPPORTED leaves the image without levels (faces and levels 0); a head or
  // level table that runs past the bytes gives IMAGE_TRUNCATED; more than 16 declared levels
  // are cut to 16.
  EImageResult Parse(const uint8_t* bytes, size_t length, bool checkMagic);

  const uint8_t* GetBytes() const { return m_bytes; }
  size_t GetLength() const { return m_length; }
  const uint8_t* GetHead() const { return m_head; }
  uint32_t GetGLFormat() const { return m_glFormat; }
  int GetComponents() const { return m_components; }
  // GL_RGBA for DXT data decompressed in software, 0 for uncompressed data.
  uint32_t GetFallbackFormat() const { return m_fallbackFormat; }
  int GetSquishFlags() const { return m_squishFlags; }
  bool IsCompressed() const { return m_squishFlags != SQUISH_NONE; }
  int GetFaces() const { return m_faces; }
  int GetLevels() const { return m_levels; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  // Size of a level: halved per level, never below 1.
  int GetLevelWidth(int level) const;
  int GetLevelHeight(int level) const;
  const SLevel& GetLevel(int face, int level) const { return m_level[face][level]; }
  const uint8_t* GetLevelData(int face, int level) const {
    return m_bytes + m_level[face][level].offset;
  }

  // Decompresses a DXT level into GetLevelWidth x GetLevelHeight x 4 bytes of RGBA. False for
  // uncompressed data or a level outside the table.
  bool DecompressLevel(int face, int level, uint8_t* rgba) const;

  // Bytes of one level of the given format: DXT1 8 per 4 x 4 block, DXT3 and DXT5 16,
  // uncompressed width x height x components.
  static uint64_t LevelSize(int squishFlags, int components, int width, int height);

 private:
  const uint8_t* m_bytes = nullptr;
  size_t m_length = 0;
  uint8_t m_head[kHeadSize] = {};
  uint32_t m_glFormat = 0;
  int m_components = 0;
  uint32_t m_fallbackFormat = 0;
  int m_squishFlags = 0;
  int m_faces = 0;
  int m_levels = 0;
  int m_width = 0;
  int m_height = 0;
  SLevel m_level[kMaxFaces][kMaxLevels] = {};
};

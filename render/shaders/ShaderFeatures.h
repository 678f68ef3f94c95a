#pragma once
#include <cstdint>

// The shader feature word: 32 named bits that select a program variant, and the texts built
// from a word.
enum : uint32_t {
  SHADERF_INSTANCING = 0x00000001,
  SHADERF_SKINNING = 0x00000002,
  SHADERF_SKINNINGINV = 0x00000004,
  SHADERF_DECALS = 0x00000008,
  SHADERF_DIFFUSEMAP = 0x00000010,
  SHADERF_DETAILMAP = 0x00000020,
  SHADERF_LIGHTMAP = 0x00000040,
  SHADERF_NORMALMAP = 0x00000080,
  SHADERF_ENVMAP = 0x00000100,
  SHADERF_SPECULARMAP = 0x00000200,
  SHADERF_DEPTHMAP = 0x00000400,
  SHADERF_TEXCOORDSGEN = 0x00000800,
  SHADERF_MATERIAL = 0x00001000,
  SHADERF_SHADOW = 0x00002000,
  SHADERF_SHADOW2 = 0x00004000,
  SHADERF_SHADOW3 = 0x00008000,
  SHADERF_LIGHT0 = 0,
  SHADERF_LIGHT1 = 0x00010000,
  SHADERF_LIGHT2 = 0x00020000,
  SHADERF_LIGHT3 = 0x00040000,
  SHADERF_LIGHT4 = 0x00080000,
  SHADERF_LIGHT5 = 0x00100000,
  SHADERF_REFRACTION = 0x00200000,
  SHADERF_WATER = 0x00400000,
  SHADERF_ALPHAKILL = 0x00800000,
  SHADERF_SFX = 0x01000000,
  SHADERF_SFXPASS1 = 0x02000000,
  SHADERF_SFXPASS2 = 0x04000000,
  SHADERF_SFXPASS3 = 0x08000000,
  SHADERF_VS = 0x10000000,
  SHADERF_VSSHADOW = 0x20000000,
  SHADERF_PS = 0x40000000,
  SHADERF_PSSHADOW = 0x80000000,
};

constexpr uint32_t kShaderStageVertexMask = SHADERF_VS | SHADERF_VSSHADOW;
constexpr uint32_t kShaderShadowMask = 0xE000;
constexpr uint32_t kShaderLightMask = 0x1F0000;

// One row of the feature table.
struct ShaderFeatureRow {
  const char* name;
  uint32_t mask;
};
constexpr int kShaderFeatureRows = 33;
extern const ShaderFeatureRow g_ShaderFeatures[kShaderFeatureRows];

constexpr int kShaderTextChars = 4224;

inline bool IsVertexStageWord(uint32_t word) { return (word & kShaderStageVertexMask) != 0; }

// "#define <name>\r\n" for every set row, last row first, then "\r\n\r\n". A static buffer,
// overwritten by the next call.
const char* BuildShaderDefines(uint32_t word);
// "SHADERF_VS | SHADERF_INSTANCING": the set rows, last row first. A second static buffer.
const char* ShaderFeatureLabel(uint32_t word);

// djb2 over the word's four bytes, least significant first.
uint32_t ShaderWordHash(uint32_t word);
constexpr uint32_t kShaderBuckets = 4096;
inline uint32_t ShaderWordBucket(uint32_t hash) { return hash & (kShaderBuckets - 1); }

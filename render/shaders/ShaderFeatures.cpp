/*
 * Turns a feature word into text and into a hash. BuildShaderDefines and ShaderFeatureLabel both
 * walk g_ShaderFeatures from the last row to the first and add each row whose mask is set, each
 * into its own static buffer, so one call of each can be in use at a time. The two buffers are
 * shared by all callers and have no lock.
 */
#include "render/shaders/ShaderFeatures.h"

#include <cstring>

// The order of rows, not of bits, fixes the order in the texts: word 0x60 gives _DETAILMAP before
// _LIGHTMAP. _LIGHT0 has mask 0, so no word ever selects it.
const ShaderFeatureRow g_ShaderFeatures[kShaderFeatureRows] = {
    {"_INSTANCING", SHADERF_INSTANCING},   {"_SKINNING", SHADERF_SKINNING},
    {"_SKINNINGINV", SHADERF_SKINNINGINV}, {"_DECALS", SHADERF_DECALS},
    {"_DIFFUSEMAP", SHADERF_DIFFUSEMAP},   {"_LIGHTMAP", SHADERF_LIGHTMAP},
    {"_DETAILMAP", SHADERF_DETAILMAP},     {"_NORMALMAP", SHADERF_NORMALMAP},
    {"_ENVMAP", SHADERF_ENVMAP},           {"_SPECULARMAP", SHADERF_SPECULARMAP},
    {"_DEPTHMAP", SHADERF_DEPTHMAP},       {"_TEXCOORDSGEN", SHADERF_TEXCOORDSGEN},
    {"_MATERIAL", SHADERF_MATERIAL},       {"_SHADOW", SHADERF_SHADOW},
    {"_SHADOW2", SHADERF_SHADOW2},         {"_SHADOW3", SHADERF_SHADOW3},
    {"_LIGHT0", SHADERF_LIGHT0},           {"_LIGHT1", SHADERF_LIGHT1},
    {"_LIGHT2", SHADERF_LIGHT2},           {"_LIGHT3", SHADERF_LIGHT3},
    {"_LIGHT4", SHADERF_LIGHT4},           {"_LIGHT5", SHADERF_LIGHT5},
    {"_REFRACTION", SHADERF_REFRACTION},   {"_WATER", SHADERF_WATER},
    {"_ALPHAKILL", SHADERF_ALPHAKILL},     {"_SFX", SHADERF_SFX},
    {"_SFXPASS1", SHADERF_SFXPASS1},       {"_SFXPASS2", SHADERF_SFXPASS2},
    {"_SFXPASS3", SHADERF_SFXPASS3},       {"_VS", SHADERF_VS},
    {"_VSSHADOW", SHADERF_VSSHADOW},       {"_PS", SHADERF_PS},
    {"_PSSHADOW", SHADERF_PSSHADOW},
};

namespace {

char g_definesText[kShaderTextChars];
char g_labelText[kShaderTextChars];

// Appends text while it fits (the longest word's text is far below the buffer size).
void Append(char* buffer, const char* text) {
  const size_t used = std::strlen(buffer);
  const size_t length = std::strlen(text);
  // The strict comparison leaves room for the terminating zero, which is copied too. A piece that
  // does not fit is dropped whole.
  if (used + length < kShaderTextChars) {
    std::memcpy(buffer + used, text, length + 1);
  }
}

}  // namespace

const char* BuildShaderDefines(uint32_t word) {
  g_definesText[0] = '\0';
  for (int row = kShaderFeatureRows - 1; row >= 0; --row) {
    const ShaderFeatureRow& f = g_ShaderFeatures[row];
    if ((word & f.mask) != 0) {
      Append(g_definesText, "#define ");
      Append(g_definesText, f.name);
      Append(g_definesText, "\r\n");
    }
  }
  // Added even for word 0, so the result is never empty. Word 0x10000001 gives the _VS line, the
  // _INSTANCING line and then these two line ends.
  Append(g_definesText, "\r\n\r\n");
  return g_definesText;
}

const char* ShaderFeatureLabel(uint32_t word) {
  g_labelText[0] = '\0';
  bool first = true;
  for (int row = kShaderFeatureRows - 1; row >= 0; --row) {
    const ShaderFeatureRow& f = g_ShaderFeatures[row];
    if ((word & f.mask) != 0) {
      if (!first) {
        Append(g_labelText, " | ");
      }
      Append(g_labelText, "SHADERF");
      Append(g_labelText, f.name);
      first = false;
    }
  }
  return g_labelText;
}

uint32_t ShaderWordHash(uint32_t word) {
  uint32_t h = 5381;
  for (int i = 0; i < 4; ++i) {
    // Unsigned overflow wraps, as the hash expects. For word 1 the first step gives 5381 * 33 + 1
    // = 177574.
    h = h * 33 + ((word >> (8 * i)) & 0xFF);
  }
  return h;
}

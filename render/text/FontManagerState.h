#pragma once
#include <cstdint>

#include "core/PMatrix.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"

struct tagFONTINFO;

// The font manager's state beside its lists: the current and the saved font, the TrueType
// switch, the language, the inset setting and the drawing state of the text walk.
struct FontManagerState {
  tagFONTINFO* current = nullptr;
  tagFONTINFO* saved = nullptr;  // of UseDefaultFont
  bool trueType = false;
  char language[16] = "";
  float insetTexels = 0.0f;
  uint32_t shadowColour = 0xFF101010u;
  uint32_t outlineColour = 0xFF000000u;
  bool rotating = false;
  float pivot[3] = {0.0f, 0.0f, 0.0f};
  PMatrix rotation;
};

extern FontManagerState g_FontManager;

// Puts the culling cache back to a value saved before SetFaceCulling (either encoding).
inline void RestoreFaceCulling(int saved) {
  if (g_DeviceState.faceCulling != saved) {
    g_DeviceState.faceCulling = saved;
    ApplyFaceCulling(saved);
  }
}

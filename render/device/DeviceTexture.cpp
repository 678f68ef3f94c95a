/*
 * Binds textures to the units and sets their wrap modes, with g_DeviceState remembering what each
 * unit holds so that a repeated bind can be skipped. BindTexture may put another texture in place
 * of the one asked for, then brings the wrap modes up to date and counts the change. The wrap
 * setters store the device's mode and apply it at once to the texture cached on the active unit;
 * other textures take it when they are next bound.
 */
#include "render/device/RenderFrame.h"
#include "render/device/DeviceTexture.h"

#include "render/device/DeviceState.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"

DefaultTextures g_DefaultTextures;
VideoTextureState g_VideoTexture;

namespace {
// Unit 3 holds the shadow map, which keeps the wraps it was created with.
constexpr int kShadowUnit = 3;
constexpr int kAnisotropyUnit = 4;
}  // namespace

void BindTexture(int unit, tagITEXINFO* t) {
  if (unit < 0 || unit >= kDeviceTextureUnits) {
    return;
  }
  tagDEVICESTATE& s = g_DeviceState;
  if (t == nullptr || (!s.texturing && !s.forceTextures)) {
    t = g_DefaultTextures.white;
  }
  if (t == nullptr) {
    // No white texture to stand in: the unit is left empty, so it samples nothing that an
    // earlier draw bound there.
    g_GL.glActiveTexture(GL_TEXTURE0 + unit);
    g_GL.glBindTexture(GL_TEXTURE_2D, 0);
    s.activeUnit = unit;
    s.boundTexture[unit] = nullptr;
    return;
  }
  // The video placeholder is bound anew every time, because the GL texture behind it can change
  // while the record stays the same.
  if (t == s.boundTexture[unit] && t != g_VideoTexture.placeholder && !s.forceTextures) {
    return;
  }
  // The test is on the numeric GL format: GL_RGBA, 0x1908, lies below the limit and is replaced by
  // red.
  if (s.ddsOnly && t->format < GL_COMPRESSED_RGBA_S3TC_DXT1_EXT && !s.forceTextures &&
      g_DefaultTextures.red != nullptr) {
    t = g_DefaultTextures.red;
  }

  g_GL.glActiveTexture(GL_TEXTURE0 + unit);
  if (t->cubeMap) {
    g_GL.glBindTexture(GL_TEXTURE_CUBE_MAP, t->glName);
  } else {
    GLuint name = t->glName;
    // Only the GL name is exchanged; the cache and the counters still go by the placeholder's
    // record.
    if (g_VideoTexture.active && t == g_VideoTexture.placeholder && s.video) {
      name = g_VideoTexture.frameTexture;
    }
    g_GL.glBindTexture(GL_TEXTURE_2D, name);
  }
  if (unit != kShadowUnit) {
    if (s.wrapS != t->wrapS) {
      t->wrapS = s.wrapS;
      g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, s.wrapS);
    }
    if (s.wrapT != t->wrapT) {
      t->wrapT = s.wrapT;
      g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, s.wrapT);
    }
    if (unit == kAnisotropyUnit && g_RenderApp.anisotropyAvailable) {
      g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                           g_RenderApp.anisotropyUnit4);
    }
  }
  s.activeUnit = unit;
  // With texturing off the entry is cleared, so the first bind after it is switched on again
  // cannot be mistaken for a redundant one.
  s.boundTexture[unit] = s.texturing ? t : nullptr;
  ++s.textureChanges;
  // Adds the size at each bind that reaches this point, so a texture bound twice in a frame counts
  // twice.
  s.textureBytes += t->bytes;
}

void SetTextureEnabled(int unit, int enabled) {
  EndQuadRun();
  if (unit < 0 || unit >= kDeviceTextureUnits) {
    return;
  }
  tagDEVICESTATE& s = g_DeviceState;
  g_GL.glActiveTexture(GL_TEXTURE0 + unit);
  s.activeUnit = unit;
  s.unitEnabled[unit] = enabled ? 1 : 0;
  if (enabled) {
    g_GL.glEnable(GL_TEXTURE_2D);
  } else {
    g_GL.glDisable(GL_TEXTURE_2D);
  }
}

namespace {
// The member pointers select the S or T pair, so both setters share this code. The mode is stored
// first: even with no texture on the active unit, later binds pick it up.
void SetWrap(int mode, int tagITEXINFO::*recorded, int tagDEVICESTATE::*current, GLenum pname) {
  tagDEVICESTATE& s = g_DeviceState;
  s.*current = mode;
  const int unit = s.activeUnit;
  if (unit < 0 || unit >= kDeviceTextureUnits) {
    return;
  }
  tagITEXINFO* t = s.boundTexture[unit];
  if (t == nullptr || t->*recorded == mode) {
    return;
  }
  t->*recorded = mode;
  // glTexParameteri changes whichever texture is bound on the active unit, so unit and texture are
  // both set again before the call.
  g_GL.glActiveTexture(GL_TEXTURE0 + unit);
  g_GL.glBindTexture(t->cubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, t->glName);
  g_GL.glTexParameteri(t->cubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, pname, mode);
}
}  // namespace

void SetTextureWrapS(int mode) {
  SetWrap(mode, &tagITEXINFO::wrapS, &tagDEVICESTATE::wrapS, GL_TEXTURE_WRAP_S);
}
void SetTextureWrapT(int mode) {
  SetWrap(mode, &tagITEXINFO::wrapT, &tagDEVICESTATE::wrapT, GL_TEXTURE_WRAP_T);
}
int GetTextureWrapS() { return g_DeviceState.wrapS; }
int GetTextureWrapT() { return g_DeviceState.wrapT; }

// Acts on the 2D texture of GL's active unit and records nothing, so the wanted texture must be
// bound just before.
void SetTextureBorderColor(float r, float g, float b, float a) {
  const float colour[4] = {r, g, b, a};
  g_GL.glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, colour);
}

int IsRenderTarget(const tagITEXINFO* t) {
  return t != nullptr && t->colourRenderbuffer != 0 && t->depthRenderbuffer != 0 &&
                 t->framebuffer != 0 && t->framebuffer2 != 0
             ? 1
             : 0;
}

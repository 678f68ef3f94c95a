/*
 * Manages rasters: their size and type, an owned pixel block, and for camera textures the render
 * target they draw into. A camera-texture raster owns a reference to its texture, which points
 * back at it, and the destructor undoes both links. One raster at a time can be the current
 * context, whose target the resize calls replace.
 */
#include "render/rw/RwRaster.h"

#include <GL/gl.h>

#include <new>

#include "core/MemMgr/MemMgr.h"
#include "render/device/IRenderShell.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwTexture.h"
#include "render/device/RenderTargets.h"

namespace {
// A single slot, not a stack, holding an uncounted pointer: after pushing A then B, a pop returns
// B and the next returns null. The destructor clears it when the current raster goes.
RwRaster* g_context = nullptr;

// The device's depth-only format of shadow targets.
constexpr int kShadowTargetFormat = GL_DEPTH_COMPONENT;
}  // namespace

RwRaster* RwRaster::Create(int width, int height, int depth, int flags) {
  RwRaster* raster = new (std::nothrow) RwRaster();
  if (raster == nullptr) {
    return nullptr;
  }
  raster->AddRef();
  raster->m_width = width;
  raster->m_height = height;
  // Bits 8 to 15 are the format and the rest the type: 0x8205 splits into 0x8200 and 5.
  raster->m_type = flags & ~0xFF00;
  raster->m_format = flags & 0xFF00;
  raster->m_depth = depth;
  if (raster->m_type == kTypeCameraTexture) {
    raster->MakeCameraTexture();
  }
  return raster;
}

void RwRaster::MakeCameraTexture() {
  if (m_texture == nullptr) {
    m_texture = RwTexture::Create();  // its one reference is the raster's
    if (m_texture == nullptr) {
      return;
    }
    RwTexture::SetRaster(m_texture, this);
  }
  // A texture that already has a device texture keeps it, so a repeated call makes no second
  // target.
  if (RwTexture::HasDeviceTexture(m_texture)) {
    return;
  }
  tagITEXINFO* target = nullptr;
  // A failed shadow target falls back to the default texture; a failed camera target leaves the
  // texture without one.
  if (m_format == kFormatShadow) {
    target = CreateRenderTarget(kShadowTargetFormat, m_width, m_height, kTextureKeyRenderTarget,
                                "ShaCamTex");
    if (target == nullptr) {
      target = GetDefaultTexture(nullptr);
    }
  } else {
    target = CreateRenderTarget(g_RenderApp.rtFormatCamera, m_width, m_height,
                                kTextureKeyRenderTarget, "CamTex");
  }
  if (target != nullptr) {
    RwTexture::SetDeviceTexture(m_texture, target);
  }
}

RwRaster::~RwRaster() {
  if (g_context == this) {
    g_context = nullptr;
  }
  // Only a camera texture's reference belongs to the raster and is released. Any other texture
  // just loses its back link, and only if that link still names this raster, so it is not left
  // pointing at a deleted object.
  if (m_type == kTypeCameraTexture && m_texture != nullptr) {
    RwTexture* texture = m_texture;
    m_texture = nullptr;
    if (RwTexture::GetRaster(texture) == this) {
      RwTexture::SetRaster(texture, nullptr);
    }
    RwTexture::Release(texture);
  } else if (m_texture != nullptr && RwTexture::GetRaster(m_texture) == this) {
    RwTexture::SetRaster(m_texture, nullptr);
  }
  SetPixels(nullptr);
}

int RwRaster::Release(RwRaster* raster) {
  if (raster != nullptr) {
    // The qualified name is needed because the static Release hides the counting one of the base
    // class.
    raster->RwObject::Release();
  }
  return 1;
}

int RwRaster::GetWidth(const RwRaster* raster) { return raster != nullptr ? raster->m_width : 0; }
int RwRaster::GetHeight(const RwRaster* raster) { return raster != nullptr ? raster->m_height : 0; }
int RwRaster::GetDepth(const RwRaster*) { return 0; }

void RwRaster::SetPixels(void* pixels) {
  // The raster owns its pixels, so they must come from PHeapManager. Passing the block already
  // held keeps it.
  if (m_pixels != nullptr && m_pixels != pixels) {
    PHeapManager::Free(m_pixels);
  }
  m_pixels = pixels;
}

RwRaster* RwRaster::PushContext(RwRaster* raster) {
  g_context = raster;
  return raster;
}

RwRaster* RwRaster::PopContext() {
  RwRaster* raster = g_context;
  g_context = nullptr;
  return raster;
}

RwRaster* RwRaster::GetContext() { return g_context; }

namespace {
int NewContextTarget(RwRaster* raster) {
  // The pixels go first, even if a later step fails. Both resize calls need pixels, so they return
  // 0 until new ones are set.
  raster->SetPixels(nullptr);
  RwTexture* texture = raster->GetTexture();
  if (texture == nullptr) {
    return 0;
  }
  tagITEXINFO* target =
      CreateRenderTarget(GL_BGRA, RwRaster::GetWidth(raster), RwRaster::GetHeight(raster),
                         kTextureKeyRenderTarget, texture->GetName());
  if (target == nullptr) {
    return 0;
  }
  RwTexture::SetDeviceTexture(texture, target);
  return 1;
}
}  // namespace

int RwRaster::ResizeContextTarget() {
  RwRaster* raster = g_context;
  if (raster == nullptr || raster->m_pixels == nullptr) {
    return 0;
  }
  // Nothing is rebuilt when both width and height match the viewport; one difference is enough to
  // go on.
  if (raster->m_width == g_RwCore.viewport[2] && raster->m_height == g_RwCore.viewport[3]) {
    return 0;
  }
  return NewContextTarget(raster);
}

int RwRaster::ResizeContextTargetAlways() {
  RwRaster* raster = g_context;
  if (raster == nullptr || raster->m_pixels == nullptr) {
    return 0;
  }
  return NewContextTarget(raster);
}

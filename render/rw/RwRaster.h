#pragma once
#include <cstdint>

#include "render/rw/RwObject.h"

class RwTexture;

// A drawing surface of the Rw layer by size, type and format: the raster of a loaded texture,
// a camera's frame or depth buffer, or a camera texture (a render target with a texture of
// its own that materials and effects sample).
class RwRaster : public RwObject {
 public:
  // Types (the creation flags without bits 8 to 15).
  static constexpr int kTypeZBuffer = 1;
  static constexpr int kTypeCamera = 2;
  static constexpr int kTypeTexture = 4;
  static constexpr int kTypeCameraTexture = 5;
  // Formats (bits 8 to 15 of the creation flags).
  static constexpr int kFormatTexture = 0x500;
  static constexpr int kFormatShadow = 0x900;

  // A new raster with one reference. A camera texture gets its texture (held by the raster)
  // and that texture a render target at once: format 0x900 a depth-only "ShaCamTex" (the
  // default texture when it cannot be made), any other a colour "CamTex".
  static RwRaster* Create(int width, int height, int depth, int flags);
  // Drops a reference, deletes at 0; 1.
  static int Release(RwRaster* raster);

  static int GetWidth(const RwRaster* raster);
  static int GetHeight(const RwRaster* raster);
  // Always 0.
  static int GetDepth(const RwRaster* raster);

  // The current raster context of screen copies.
  static RwRaster* PushContext(RwRaster* raster);
  // Returns the context raster and clears it.
  static RwRaster* PopContext();
  static RwRaster* GetContext();
  static RwRaster* Lock(RwRaster* raster) { return raster; }
  static int NoOpPrepare(RwRaster*) { return 0; }
  static int NoOpFinish(RwRaster*) { return 0; }
  // When the context raster holds a pixel copy and its size differs from the current
  // viewport, the copy is freed and its texture gets a new BGRA render target of the raster's
  // size. The second form skips the size test. 1 when a target was made.
  static int ResizeContextTarget();
  static int ResizeContextTargetAlways();

  int GetRasterType() const { return m_type; }
  int GetFormat() const { return m_format; }
  int GetCreationDepth() const { return m_depth; }
  RwTexture* GetTexture() const { return m_texture; }
  // A plain link (a texture raster names the texture it was made for).
  void SetTexture(RwTexture* texture) { m_texture = texture; }
  // Takes over a heap 0 block (a screen copy); the old one is freed.
  void SetPixels(void* pixels);
  void* GetPixels() const { return m_pixels; }

 private:
  RwRaster() = default;
  ~RwRaster() override;
  void MakeCameraTexture();

  int m_width = 0;
  int m_height = 0;
  int m_type = 0;
  int m_format = 0;
  RwTexture* m_texture = nullptr;             // counted only for a camera texture
  [[maybe_unused]] std::int32_t m_value = 0;  // held at 0; nothing reads it
  int m_depth = -1;
  void* m_pixels = nullptr;
};

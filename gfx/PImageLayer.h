#pragma once
#include <cstddef>
#include <cstdint>

#include "core/PBaseArray.h"
#include "core/PCriticalSection.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PNode.h"
#include "render/device/CTGAImage.h"

class RwTexture;

// A picture composed in software: the layer's own uncompressed true-colour TGA image,
// copied into a composed image, with every sub-layer's image alpha-blended over it at the
// origin its file header gives; the result is uploaded into a device texture on demand. The
// composed image takes the size of the base image; sub-layer pixels outside it are clipped.
// Visible and TintColor are kept for scripts only.
//
// Any thread may call the operations. Lock A guards the file name, the loaded image, the
// version, the texture-dirty and the cancel flag; lock B a composition and an upload; lock C
// the updating flag. Where two are held, B comes before A. A composition reads each layer's
// image under that layer's lock A, so a sub-layer may be shared by layers composed on
// different threads; keep loaded is written under both B and A.
class PImageLayer : public PNode {
  PNODE_CLASS(PImageLayer, PNode)

 public:
  PImageLayer();
  // Cancels a running update and waits until its composition has finished; then releases
  // the texture and frees the images.
  ~PImageLayer() override;

  int GetVisible() const { return m_visible; }
  void SetVisible(int visible) { m_visible = visible; }
  const PVec4& GetTintColor() const { return m_tintColor; }
  void SetTintColor(PVec4 colour) { m_tintColor = colour; }
  PBaseArray<PImageLayer>& GetSubImageLayers() { return m_subImageLayers; }
  // Appends the sub-layer (not owned); null is ignored.
  void AddSubImageLayer(PImageLayer* layer);
  const char* GetFileName() const { return m_fileName.c_str(); }
  // Under lock A.
  void SetFileName(const char* name);

  // version += 1 and texture dirty := 1, under lock A.
  void Invalidate();
  // Composes the own image and the sub-layers into the composed image (see the .cpp).
  void Update();
  // 0 when a cancel was pending (it is cleared); else composes when the composed version is
  // behind and returns 1.
  int UpdateIfChanged();
  void InvalidateAndUpdate();
  // The composed image in a device texture, uploaded again when dirty; null before the first
  // composition.
  RwTexture* GetTexture();
  // Under lock B, on this layer and, recursively, every sub-layer.
  void SetKeepImagesLoaded(int flag);
  // Loads FileName when it differs from the name of the image held (red and blue swapped into
  // place); a file that cannot be read leaves no pixels.
  void EnsureImageLoaded();
  // The layer's image from a TGA file image in memory, named name (which becomes the file
  // name and the loaded name); a header whose sizes the bytes do not hold is refused with a
  // logged error naming the file. 1 when the image is held.
  int LoadImageMemory(const std::uint8_t* bytes, std::size_t length, const char* name);
  void UnloadImage();
  // Blends this layer's image over the target's composed image at this image's origin.
  void CompositeOnto(PImageLayer* target);
  void BeginUpdate();
  void CancelUpdate();
  // Writes the composed image as an uncompressed TGA (rows flipped, red and blue swapped in the
  // file only). False without a composed image or when the file cannot be written.
  bool SaveToFile(const char* path);

  // What the composition reads.
  int IsLoaded() const { return m_loaded; }
  const CTGAImage& GetImage() const { return m_image; }
  const CTGAImage* GetComposedImage() const { return m_composed; }
  int GetVersion() const { return m_version; }
  int GetComposedVersion() const { return m_composedVersion; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetKeepLoaded() const { return m_keepLoaded; }
  int GetUpdating() const { return m_updating; }

 private:
  friend struct PNodeDescriptionOf<PImageLayer>;
  // A composed image of the base image's size (kept when it has that size already).
  bool PrepareComposedImage();
  void SetKeepLoadedLocked(int flag);

  PCriticalSection m_lockA;
  PCriticalSection m_lockB;
  PCriticalSection m_lockC;
  std::int32_t m_visible = 1;
  PVec4 m_tintColor{1.0f, 0.0f, 1.0f, 1.0f};
  PBaseArray<PImageLayer> m_subImageLayers;
  PString m_fileName;
  PString m_loadedName;
  std::int32_t m_loaded = 0;
  CTGAImage m_image;
  CTGAImage* m_composed = nullptr;
  RwTexture* m_texture = nullptr;
  std::int32_t m_textureDirty = 0;
  std::int32_t m_keepLoaded = 0;
  std::int32_t m_updating = 0;
  std::int32_t m_cancel = 0;
  std::int32_t m_version = -1;
  std::int32_t m_composedVersion = -1;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
};

PImageLayer* CreatePImageLayer(const char* name);

/*
 * Blends a stack of TGA images in memory and hands the result out as a device texture or a saved
 * file. Invalidate raises a version number and marks the texture dirty; Update composes and
 * records the version it saw at its start, so a change made meanwhile leaves the layer behind and
 * UpdateIfChanged composes again. GetTexture uploads only while the dirty flag is set. Lock A is
 * taken again inside methods that already hold it, so the locks must let their own thread
 * re-enter.
 */
#include "gfx/PImageLayer.h"

#include <cstring>

#include "engine/PNodeDescription.h"
#include "render/device/TextureList.h"
#include "render/rw/RwTexture.h"

PNODE_DESCRIPTION(PImageLayer) {
  using T = PImageLayer;
  static void AppendSubLayer(T & layer, PImageLayer * sub) { layer.AddSubImageLayer(sub); }
  static void SetVisibleValue(T & layer, int visible) { layer.SetVisible(visible); }
  // FileName goes through its setter in both the attribute row and the script row, so that either
  // path takes lock A.
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&T::GetVisible, &SetVisibleValue>("Visible"),
      Attr::Color<&T::m_tintColor, &T::m_tintColor>("TintColor"),
      Attr::String<&T::GetFileName, &T::SetFileName>("FileName"),
      Attr::NodeList<&T::m_subImageLayers, &AppendSubLayer>("SubImageLayers"),
      Script::Method<&T::GetVisible>("GetVisible"),
      Script::Action<&SetVisibleValue>("SetVisible"),
      Script::Method<&T::GetTintColor>("GetTintColor"),
      Script::Action<&T::SetTintColor>("SetTintColor"),
      Script::Method<&T::GetSubImageLayers>("GetSubImageLayers"),
      Script::Method<&T::GetFileName>("GetFileName"),
      Script::Action<&T::SetFileName>("SetFileName"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ImageLayer", .rows = kRows, .listChain = kChainEnd};
};
PNODE_DEFINE(PImageLayer);

PImageLayer* CreatePImageLayer(const char* name) { return PImageLayer::CreateNamed(name); }

namespace {

constexpr int kFormatRGB = 0x1907;   // GL_RGB
constexpr int kFormatRGBA = 0x1908;  // GL_RGBA

// Holds a lock for a scope.
class LockGuard {
 public:
  explicit LockGuard(PCriticalSection& lock) : m_lock(lock) { m_lock.Lock(); }
  ~LockGuard() { m_lock.Unlock(); }
  // A copied guard would unlock the same lock twice.
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  PCriticalSection& m_lock;
};

}  // namespace

PImageLayer::PImageLayer() = default;

// The guard on lock B ends with the body, before the members are destroyed, so the lock still
// exists when it is released.
PImageLayer::~PImageLayer() {
  if (m_updating != 0) {
    {
      LockGuard a(m_lockA);
      m_cancel = 1;
    }
    LockGuard c(m_lockC);
    m_updating = 0;
  }
  // A composition running on another thread finishes before anything goes.
  LockGuard b(m_lockB);
  if (m_texture != nullptr) {
    RwTexture::Release(m_texture);
    m_texture = nullptr;
  }
  delete m_composed;
  m_composed = nullptr;
  m_image.FreePixels();
}

void PImageLayer::AddSubImageLayer(PImageLayer* layer) {
  if (layer != nullptr) {
    m_subImageLayers.Add(layer);
  }
}

void PImageLayer::SetFileName(const char* name) {
  LockGuard a(m_lockA);
  m_fileName = name != nullptr ? name : "";
}

void PImageLayer::Invalidate() {
  LockGuard a(m_lockA);
  ++m_version;
  m_textureDirty = 1;
}

void PImageLayer::EnsureImageLoaded() {
  LockGuard a(m_lockA);
  if (std::strcmp(m_fileName.c_str(), m_loadedName.c_str()) == 0) {
    return;
  }
  m_image.FreePixels();
  m_loaded = m_fileName.IsEmpty() ? 0 : m_image.ReadTGA(m_fileName.c_str(), 1, 1);
  if (m_loaded == 0) {
    m_image.FreePixels();
  }
  // The name is recorded after a failed read too, so a file that cannot be read is tried once and
  // not at every composition.
  m_loadedName = m_fileName;
}

int PImageLayer::LoadImageMemory(const std::uint8_t* bytes, std::size_t length, const char* name) {
  LockGuard a(m_lockA);
  m_fileName = name != nullptr ? name : "";
  m_image.FreePixels();
  const EImageResult result = m_image.ReadTGAMemory(bytes, length, 1, 1);
  LogImageResult(result, m_fileName.c_str());
  m_loaded = result == IMAGE_OK ? 1 : 0;
  if (m_loaded == 0) {
    m_image.FreePixels();
  }
  // Matching names keep EnsureImageLoaded from reading a file over this image. Once UnloadImage
  // has run, which a composition does unless keep loaded is set, the next load looks for a file of
  // that name.
  m_loadedName = m_fileName;
  return m_loaded;
}

void PImageLayer::UnloadImage() {
  LockGuard a(m_lockA);
  if (m_loaded != 0) {
    m_image.FreePixels();
    m_loaded = 0;
    // With the name cleared, the next EnsureImageLoaded reads the file again.
    m_loadedName = "";
  }
}

// Returns whether there is a composed image to draw into. Without an own image the size of the
// last one still applies. Callers hold locks B and A.
bool PImageLayer::PrepareComposedImage() {
  if (m_loaded != 0 && m_image.GetPixels() != nullptr) {
    m_width = m_image.GetWidth();
    m_height = m_image.GetHeight();
  }
  if (m_width <= 0 || m_height <= 0) {
    return m_composed != nullptr;
  }
  if (m_composed != nullptr && m_composed->GetWidth() == m_width &&
      m_composed->GetHeight() == m_height) {
    return true;
  }
  // The new image is built before the old one goes, so a failed allocation leaves the old one in
  // use.
  auto* image = new CTGAImage;
  if (image->CreateTGA(m_width, m_height, 32, nullptr) == 0) {
    delete image;
    return m_composed != nullptr;
  }
  delete m_composed;
  m_composed = image;
  return true;
}

void PImageLayer::Update() {
  LockGuard b(m_lockB);
  int version = 0;
  {
    LockGuard a(m_lockA);
    version = m_version;
  }
  {
    // The own image is read under lock A: a layer that holds this one as a sub-layer may load
    // or free it in a composition of its own meanwhile.
    LockGuard a(m_lockA);
    EnsureImageLoaded();
    if (!PrepareComposedImage()) {
      return;
    }
    // Only a base of 4-byte pixels that fills the composed image is copied.
    if (m_loaded != 0 && m_image.GetBitsPerPixel() == 32 &&
        m_image.GetDataLength() == m_composed->GetDataLength()) {
      // Equal data lengths keep the copy inside the composed buffer: 64 by 64 pixels of 4 bytes
      // are 16384 bytes on both sides.
      std::memcpy(m_composed->GetPixels(), m_image.GetPixels(),
                  std::size_t(m_image.GetDataLength()));
    }
  }
  // This layer's lock A is free here, so blending holds the lock A of one layer at a time and two
  // compositions cannot block each other through it.
  for (PImageLayer* sub : m_subImageLayers) {
    if (sub != nullptr && sub != this) {
      sub->CompositeOnto(this);
    }
  }
  if (m_keepLoaded == 0) {
    UnloadImage();
  }
  LockGuard a(m_lockA);
  // If Invalidate ran since the start, the composed version stays behind and the next
  // UpdateIfChanged composes again.
  if (m_version == version) {
    m_composed->FlipRows();
    m_composedVersion = version;
  }
}

void PImageLayer::CompositeOnto(PImageLayer* target) {
  // Under this layer's lock A: layers composed on other threads may share this sub-layer.
  LockGuard a(m_lockA);
  EnsureImageLoaded();
  CTGAImage* composed = target != nullptr ? target->m_composed : nullptr;
  if (m_loaded != 0 && composed != nullptr && m_image.GetBitsPerPixel() == 32 &&
      composed->GetBitsPerPixel() == 32) {
    const int w = m_image.GetWidth();
    const int h = m_image.GetHeight();
    const int ox = m_image.GetXOrigin();
    const int oy = m_image.GetYOrigin();
    const int W = composed->GetWidth();
    const int H = composed->GetHeight();
    const std::uint8_t* source = m_image.GetPixels();
    std::uint8_t* dest = composed->GetPixels();
    for (int r = 0; r < h; ++r) {
      // Rows and columns outside the target are skipped one by one: with an origin of -10, the
      // first ten source rows are dropped.
      const int y = oy + r;
      if (y < 0 || y >= H) {
        continue;
      }
      for (int c = 0; c < w; ++c) {
        const int x = ox + c;
        if (x < 0 || x >= W) {
          continue;
        }
        const std::uint8_t* s = source + (std::size_t(r) * std::size_t(w) + std::size_t(c)) * 4;
        std::uint8_t* d = dest + (std::size_t(y) * std::size_t(W) + std::size_t(x)) * 4;
        const int a = s[3];
        for (int k = 0; k < 3; ++k) {
          // Source 200 with alpha 128 over 100 gives (200 * 128 + 100 * 127) / 255 = 150. The
          // target's own alpha byte is left as it was.
          d[k] = std::uint8_t((s[k] * a + d[k] * (255 - a)) / 255);
        }
      }
    }
  }
  if (m_keepLoaded == 0) {
    UnloadImage();
  }
}

int PImageLayer::UpdateIfChanged() {
  int composedVersion = 0;
  int version = 0;
  {
    LockGuard a(m_lockA);
    if (m_cancel != 0) {
      m_cancel = 0;
      return 0;
    }
    composedVersion = m_composedVersion;
    version = m_version;
  }
  // Lock A is released by now, because Update takes B before A. Both versions start at -1, so
  // nothing is composed here until Invalidate has been called.
  if (composedVersion != version) {
    Update();
  }
  return 1;
}

void PImageLayer::InvalidateAndUpdate() {
  Invalidate();
  Update();
}

RwTexture* PImageLayer::GetTexture() {
  {
    LockGuard a(m_lockA);
    // A clean texture is returned under lock A alone, without waiting for a composition that holds
    // B.
    if (m_textureDirty == 0) {
      return m_texture;
    }
  }
  LockGuard b(m_lockB);
  // The dirty flag stays set, so a later call tries again.
  if (m_composed == nullptr) {
    return m_texture;
  }
  const int format = m_composed->GetBitsPerPixel() == 32 ? kFormatRGBA : kFormatRGB;
  tagITEXINFO* device =
      CreateTexture(format, m_composed->GetWidth(), m_composed->GetHeight(), 0, GetName());
  // The layer gives up its old texture here, so callers should fetch the pointer again after an
  // Invalidate.
  if (m_texture != nullptr) {
    RwTexture::Release(m_texture);
  }
  m_texture = RwTexture::Create();
  if (m_texture != nullptr) {
    m_texture->SetName(GetName());
    if (device != nullptr) {
      UploadTexture(device, m_composed->GetPixels(), m_composed->GetDataLength(), format,
                    m_composed->GetWidth(), m_composed->GetHeight());
    }
    RwTexture::SetDeviceTexture(m_texture, device);
  }
  LockGuard a(m_lockA);
  m_textureDirty = 0;
  return m_texture;
}

// The caller holds this layer's lock B. Each sub-layer's B is taken before going down into it, so
// the sub-layers must not form a loop; only a direct reference to itself is skipped.
void PImageLayer::SetKeepLoadedLocked(int flag) {
  {
    // Also under lock A, which a composition of a layer sharing this one holds while it reads.
    LockGuard a(m_lockA);
    m_keepLoaded = flag;
  }
  for (PImageLayer* sub : m_subImageLayers) {
    if (sub != nullptr && sub != this) {
      LockGuard b(sub->m_lockB);
      sub->SetKeepLoadedLocked(flag);
    }
  }
}

void PImageLayer::SetKeepImagesLoaded(int flag) {
  LockGuard b(m_lockB);
  SetKeepLoadedLocked(flag);
}

void PImageLayer::BeginUpdate() {
  LockGuard c(m_lockC);
  // The destructor reads this flag to decide whether it has an update to cancel.
  m_updating = 1;
}

void PImageLayer::CancelUpdate() {
  {
    LockGuard a(m_lockA);
    m_cancel = 1;
  }
  LockGuard c(m_lockC);
  m_updating = 0;
}

bool PImageLayer::SaveToFile(const char* path) {
  LockGuard b(m_lockB);
  if (m_composed == nullptr || m_composed->GetPixels() == nullptr || path == nullptr) {
    return false;
  }
  CTGAImage copy;
  const std::size_t length = std::size_t(m_composed->GetDataLength());
  std::uint8_t* pixels = AllocImageBlock(length, false);
  if (pixels == nullptr) {
    return false;
  }
  // The flip and the colour swap below work on a copy, so the composed image keeps the layout the
  // upload expects.
  std::memcpy(pixels, m_composed->GetPixels(), length);
  if (copy.CreateTGA(m_composed->GetWidth(), m_composed->GetHeight(), m_composed->GetBitsPerPixel(),
                     pixels) == 0) {
    // The block is freed here only if the copy has not taken it over, as the copy would otherwise
    // free it a second time.
    if (copy.GetPixels() != pixels) {
      FreeImageBlock(pixels);
    }
    return false;
  }
  copy.FlipRows();
  copy.SwapRedBlue();
  std::size_t size = 0;
  std::uint8_t* file = copy.EncodeTGA(&size);
  const bool ok = file != nullptr && WriteImageFile(path, file, size);
  FreeImageBlock(file);
  return ok;
}

#pragma once
#include <cstdint>

#include "core/PString.h"
#include "render/device/DeviceTexture.h"
#include "render/rw/RwObject.h"

class RwRaster;
class RwStream;

// A named texture of the Rw layer: it holds a device texture loaded from a file or from a
// texture dictionary, and the filtering, addressing and projection settings used when it is
// bound. Textures are found by name: first in the texture dictionaries, then along the
// texture search path with a fixed list of file extensions.
//
// A texture record is exactly the object header (the name is the texture name); reading
// derives the filter from its object-type word: 256 to 511 give filter mode 3, any other
// value filter mode 4.
class RwTexture : public RwObject {
 public:
  // Projection flags.
  static constexpr int kProjectScreen = 4;    // from the screen through world, view, projection
  static constexpr int kProjectMirrored = 8;  // the same mirrored in x, without the world
  static constexpr int kAddressMirror = 2;

  // A new texture with one reference.
  static RwTexture* Create();
  // The same with the raster. A texture raster (type 4) is owned from now on (the caller's
  // reference passes to the texture); a camera or camera-texture raster is only linked.
  static RwTexture* CreateFromRaster(RwRaster* raster);
  // The dictionaries' texture of that name with one more reference, else a texture loaded
  // from its file (and added to the current dictionary), else null.
  static RwTexture* Read(const char* name);
  // Names the texture and loads its device texture: again from its file path as ".dds" when
  // it has a raster and a path, else found along the search path. A name that leaves the
  // search path (absolute, "..", a drive) loads nothing. Returns the texture.
  static RwTexture* LoadFromFile(RwTexture* texture, const char* name);
  // Drops a reference, deletes at 0; 1.
  static int Release(RwTexture* texture);

  static RwRaster* GetRaster(const RwTexture* texture);
  // A plain link; see CreateFromRaster for ownership.
  static RwTexture* SetRaster(RwTexture* texture, RwRaster* raster);
  static tagITEXINFO* GetDeviceTexture(const RwTexture* texture);
  // Stores the record (the texture takes over its reference) and copies its description.
  static RwTexture* SetDeviceTexture(RwTexture* texture, tagITEXINFO* record);
  static int HasDeviceTexture(const RwTexture* texture);
  // The raster's size; 0 without a raster.
  static int GetWidth(const RwTexture* texture);
  static int GetHeight(const RwTexture* texture);
  static RwTexture* SetFilePath(RwTexture* texture, const char* path);
  const char* GetFilePath() const { return m_filePath.c_str(); }
  // The first 48 bytes of the device record as copied at SetDeviceTexture.
  const tagITEXINFO& GetDescription() const { return m_description; }

  // 0: filter 0, mip filter 0; 1, 2: filter 2, mip 0; 3: filter 2, mip 1; 4 to 6: filter 2,
  // mip 2; other values change only the stored mode.
  static RwTexture* SetFilterMode(RwTexture* texture, int mode);
  static int GetFilterMode(const RwTexture* texture);
  int GetFilter() const { return m_filter; }
  int GetMipFilter() const { return m_mipFilter; }
  static RwTexture* SetAddressU(RwTexture* texture, int mode);
  static RwTexture* SetAddressV(RwTexture* texture, int mode);
  int GetAddressU() const { return m_addressU; }
  int GetAddressV() const { return m_addressV; }
  static RwTexture* SetProjectionFlags(RwTexture* texture, int bits);
  static RwTexture* ClearProjectionFlags(RwTexture* texture, int bits);
  static int GetProjectionFlags(const RwTexture* texture);
  int GetUnit() const { return m_unit; }

  // Binds the device texture (none: the white texture) on the unit, sets mirrored wraps and
  // the current texture raster, and builds the projection when a flag asks for it. unit + 1.
  static int Bind(RwTexture* texture, int unit);
  // Restores the wraps that Bind replaced and undoes the projection. 1.
  static int Unbind(RwTexture* texture);

  bool StreamWrite(RwStream* stream) const override;
  bool StreamRead(RwStream* stream) override;
  std::int32_t StreamSize() const override;

 protected:
  ~RwTexture() override;

 private:
  RwTexture();
  void BuildProjection() const;
  void ClearProjection() const;

  RwRaster* m_raster = nullptr;
  PString m_filePath;
  tagITEXINFO* m_device = nullptr;
  tagITEXINFO m_description{};
  int m_projection = 0;
  int m_unit = 0;
  int m_filter = 2;
  int m_mipFilter = 2;
  int m_addressU = 0;
  int m_addressV = 0;
  int m_savedWrapS = 0;
  int m_savedWrapT = 0;
  int m_filterMode = 2;
};

// The texture search path: folders separated by ";", each put unchanged in front of a name.
void SetTextureSearchPath(const char* text);
const char* GetTextureSearchPath();
// The file search switch (on at start); off hands names unchanged to the device loader.
void SetTextureFileSearch(int on);
int GetTextureFileSearch();

// The extensions tried for texture files, in order.
extern const char* const g_RwTextureExtensions[6];
constexpr int kRwTextureExtensionCount = 6;

// With the search off: name. Else the first existing file of name + "_" + the file-name
// suffix, then name, each followed by "." and an extension in list order; "" when none.
PString FindTextureFile(const char* name, const char* const* extensions, int count);
// A ".dds" file: with a non-empty file argument, that file's name without its extension;
// otherwise each folder of the search path followed by name without its extension.
PString FindDDSFile(const char* name, const char* file);

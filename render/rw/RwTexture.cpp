/*
 * Loads textures by name, keeps their device texture, raster and sampling settings, and binds them
 * to texture units. A load turns the name into a file through the search path and a fixed order of
 * extensions, makes the device texture and, where the texture has no raster yet, one of the same
 * size. Bind and Unbind work as a pair: Bind saves the wrap modes it replaces in the texture and
 * sets up projected coordinates, and Unbind undoes both from the same fields. The search path and
 * the file search switch are shared by the whole process.
 */
#include "render/rw/RwTexture.h"

#include <GL/gl.h>

#include <cstring>
#include <new>

#include "core/PContentNames.h"
#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/IShaderLibrary.h"
#include "render/device/TextureList.h"
#include "render/rw/RtFileSystem.h"
#include "render/rw/RwCore.h"
#include "render/rw/IRwEngine.h"
#include "render/rw/RwRaster.h"
#include "render/rw/RwStream.h"
#include "render/rw/RwTexDictionary.h"

// The order is the order of search: with "wall.dds" and "wall.png" side by side, the first is
// taken.
const char* const g_RwTextureExtensions[6] = {"dds", "pvr", "atc", "etc", "png", "jpg"};

namespace {

PString g_searchPath;
int g_fileSearch = 1;

// The name without its extension (the last "." after the last separator).
PString WithoutExtension(const char* name) {
  PString base(name);
  base.CutExtension();
  return base;
}

// Calls visit(folder) for each non-empty folder of the search path, in order, until it
// returns true.
template <class Visit>
bool ForEachSearchFolder(Visit visit) {
  // For "a;;b" the walk visits "a", steps over the empty piece and visits "b".
  const char* p = g_searchPath.c_str();
  while (*p != '\0') {
    const char* end = std::strchr(p, ';');
    const int length = end != nullptr ? int(end - p) : int(std::strlen(p));
    if (length > 0) {
      PString folder;
      folder.AppendN(p, length);
      if (visit(folder)) {
        return true;
      }
    }
    p += length;
    if (*p == ';') {
      ++p;
    }
  }
  return false;
}

// The name under the folder (ResolveContentPath, the folder its bound); false when it leaves it.
bool InFolder(const char* folder, const char* name, PString& path) {
  return ResolveContentPath(folder, folder, name, true, path);
}

// The filter mode's filter and mip filter.
void FilterOf(int mode, int* filter, int* mip) {
  // Modes 4, 5 and 6 come out the same, as filter 2 with mip filter 2.
  if (mode == 0) {
    *filter = 0;
    *mip = 0;
  } else if (mode == 1 || mode == 2) {
    *filter = 2;
    *mip = 0;
  } else if (mode == 3) {
    *filter = 2;
    *mip = 1;
  } else {
    *filter = 2;
    *mip = 2;
  }
}

}  // namespace

// Search path and file search

void SetTextureSearchPath(const char* text) { g_searchPath = text != nullptr ? text : ""; }
const char* GetTextureSearchPath() { return g_searchPath.c_str(); }
void SetTextureFileSearch(int on) { g_fileSearch = on != 0 ? 1 : 0; }
int GetTextureFileSearch() { return g_fileSearch; }

// The suffixed name goes through all extensions before the plain one. For "wall" with the suffix
// "hd", a "wall_hd.jpg" is taken before a "wall.dds". An empty result means that no such file
// exists.
PString FindTextureFile(const char* name, const char* const* extensions, int count) {
  if (name == nullptr) {
    return PString();
  }
  // With the search off, the name comes back unchanged and nobody checks that the file exists.
  if (!g_fileSearch) {
    return PString(name);
  }
  PString bases[2];
  int baseCount = 0;
  const char* suffix = RwEngine().FileNameSuffix();
  if (suffix != nullptr && suffix[0] != '\0') {
    bases[baseCount] = name;
    bases[baseCount] += "_";
    bases[baseCount] += suffix;
    ++baseCount;
  }
  // With no suffix both bases are the plain name: it is tried once.
  bases[baseCount++] = name;
  for (int b = 0; b < baseCount; ++b) {
    for (int e = 0; e < count; ++e) {
      PString file(bases[b]);
      file += ".";
      file += extensions[e];
      if (RwFileExists(file.c_str())) {
        return file;
      }
    }
  }
  return PString();
}

PString FindDDSFile(const char* name, const char* file) {
  static const char* const kDDS[1] = {"dds"};
  // A given file decides alone: "a/wall.png" leads to "a/wall.dds", and the search path is not
  // tried when that is missing.
  if (file != nullptr && file[0] != '\0') {
    return FindTextureFile(WithoutExtension(file).c_str(), kDDS, 1);
  }
  if (name == nullptr) {
    return PString();
  }
  const PString base = WithoutExtension(name);
  PString found;
  ForEachSearchFolder([&](const PString& folder) {
    PString candidate;
    // A name that would leave this folder is passed over here, and the walk goes on with the next
    // folder.
    if (InFolder(folder.c_str(), base.c_str(), candidate)) {
      found = FindTextureFile(candidate.c_str(), kDDS, 1);
    }
    return !found.IsEmpty();
  });
  return found;
}

// Textures

RwTexture::RwTexture() = default;

RwTexture::~RwTexture() {
  if (m_device != nullptr) {
    ReleaseTexture(m_device);
    m_device = nullptr;
  }
  // A raster of the camera types is left alone. A camera texture raster holds its texture, so
  // ownership runs the other way there.
  if (m_raster != nullptr && m_raster->GetRasterType() != RwRaster::kTypeCamera &&
      m_raster->GetRasterType() != RwRaster::kTypeCameraTexture) {
    RwRaster* raster = m_raster;
    m_raster = nullptr;
    // The raster may outlive this texture if something else holds it, so its link back is cleared
    // before the release.
    if (raster->GetTexture() == this) {
      raster->SetTexture(nullptr);
    }
    RwRaster::Release(raster);
  }
}

RwTexture* RwTexture::Create() {
  RwTexture* texture = new (std::nothrow) RwTexture();
  if (texture != nullptr) {
    texture->AddRef();
  }
  return texture;
}

RwTexture* RwTexture::CreateFromRaster(RwRaster* raster) {
  RwTexture* texture = Create();
  if (texture != nullptr) {
    // No reference is added: for a texture raster the caller's own passes to the texture, whose
    // destructor releases it.
    texture->m_raster = raster;
  }
  return texture;
}

int RwTexture::Release(RwTexture* texture) {
  if (texture != nullptr) {
    // The qualified name is needed because the static Release hides the inherited one.
    texture->RwObject::Release();
  }
  return 1;
}

RwTexture* RwTexture::Read(const char* name) {
  RwTexture* known = RwTexDictionary::FindTexture(name);
  if (known != nullptr) {
    // The lookup adds no reference, so the caller's is taken here.
    known->AddRef();
    return known;
  }
  RwTexture* texture = Create();
  if (texture == nullptr) {
    return nullptr;
  }
  LoadFromFile(texture, name);
  // Here a texture without a device texture counts as a failure, while
  // RwTexDictionary::ResolveTexture hands such a texture on.
  if (texture->m_device == nullptr) {
    Release(texture);
    return nullptr;
  }
  RwTexDictionary* current = RwTexDictionary::GetCurrent();
  if (current != nullptr) {
    // The dictionary takes a reference of its own; the creation reference stays with the caller.
    RwTexDictionary::AddTexture(current, texture);
  }
  return texture;
}

// Returns the given texture whether or not a file was loaded, so callers have to look at the
// device texture to learn the outcome.
RwTexture* RwTexture::LoadFromFile(RwTexture* texture, const char* name) {
  if (texture == nullptr) {
    return nullptr;
  }
  const PString own(name);  // name may be the texture's own
  name = own.c_str();
  texture->SetName(name);
  // A texture that already has a raster and a path is not searched for again. If its device
  // texture is missing, only the DDS file beside the stored path is tried: "tex/wall.png" leads to
  // "tex/wall.dds".
  if (texture->m_raster != nullptr && !texture->m_filePath.IsEmpty()) {
    if (texture->m_device == nullptr) {
      PString dds = WithoutExtension(texture->m_filePath.c_str());
      dds += ".dds";
      tagITEXINFO* record = LoadTexture(dds.c_str(), 0);
      if (record != nullptr) {
        SetDeviceTexture(texture, record);
      }
    }
    return texture;
  }
  if (name == nullptr || name[0] == '\0') {
    return texture;
  }

  PString file;
  if (std::strncmp(name, "0x", 2) == 0) {
    file = name;  // a device texture made without a name carries its address as its name
  } else if (PString inside; !InFolder("", name, inside)) {
    // A refused name is reported and loads nothing, but the texture keeps it as its name.
    ReportRefusedContentName("texture", name, true);
    return texture;
  } else if (!g_fileSearch) {
    file = name;
  } else {
    // The extension in the name does not count: "wall.tga" can find "wall.dds".
    const PString base = WithoutExtension(name);
    ForEachSearchFolder([&](const PString& folder) {
      PString candidate;
      if (InFolder(folder.c_str(), base.c_str(), candidate)) {
        file = FindTextureFile(candidate.c_str(), g_RwTextureExtensions, kRwTextureExtensionCount);
      }
      return !file.IsEmpty();
    });
    // Last the data root; never the working folder.
    const char* root = GetDataRootPath();
    PString candidate;
    if (file.IsEmpty() && root[0] != '\0' && InFolder(root, base.c_str(), candidate)) {
      file = FindTextureFile(candidate.c_str(), g_RwTextureExtensions, kRwTextureExtensionCount);
    }
  }
  if (file.IsEmpty()) {
    return texture;
  }
  // The path is kept even if the load below fails. Without a raster, a later call still searches
  // by name again.
  texture->m_filePath = file;
  tagITEXINFO* record = LoadTexture(file.c_str(), 0);
  if (record == nullptr) {
    return texture;
  }
  // Must come before the raster is made, because it fills the description from which the raster
  // takes its size.
  SetDeviceTexture(texture, record);
  if (texture->m_raster == nullptr) {
    RwRaster* raster = RwRaster::Create(texture->m_description.width, texture->m_description.height,
                                        0, RwRaster::kFormatTexture | RwRaster::kTypeTexture);
    if (raster != nullptr) {
      // The raster only points back to the texture, while the texture keeps the raster's creation
      // reference. Counting both ways would keep the two alive forever.
      raster->SetTexture(texture);
      texture->m_raster = raster;
    }
  }
  return texture;
}

RwRaster* RwTexture::GetRaster(const RwTexture* texture) {
  return texture != nullptr ? texture->m_raster : nullptr;
}

RwTexture* RwTexture::SetRaster(RwTexture* texture, RwRaster* raster) {
  // Only the link changes: the old raster is not released and the new one gets no reference.
  texture->m_raster = raster;
  return texture;
}

tagITEXINFO* RwTexture::GetDeviceTexture(const RwTexture* texture) {
  return texture != nullptr ? texture->m_device : nullptr;
}

RwTexture* RwTexture::SetDeviceTexture(RwTexture* texture, tagITEXINFO* record) {
  // The texture takes over the record and releases the one it had. Setting the same record again
  // must not release it, since it stays in use.
  if (texture->m_device != nullptr && texture->m_device != record) {
    ReleaseTexture(texture->m_device);
  }
  texture->m_device = record;
  // Cleared first, so that a null record leaves an empty description and not the sizes of the old
  // one.
  texture->m_description = tagITEXINFO{};
  if (record != nullptr) {
    CopyTextureInfo(record, &texture->m_description);
  }
  return texture;
}

int RwTexture::HasDeviceTexture(const RwTexture* texture) {
  return texture != nullptr && texture->m_device != nullptr ? 1 : 0;
}

// The size comes from the raster, not from the device texture.
int RwTexture::GetWidth(const RwTexture* texture) { return RwRaster::GetWidth(GetRaster(texture)); }

int RwTexture::GetHeight(const RwTexture* texture) {
  return RwRaster::GetHeight(GetRaster(texture));
}

RwTexture* RwTexture::SetFilePath(RwTexture* texture, const char* path) {
  texture->m_filePath = path != nullptr ? path : "";
  return texture;
}

RwTexture* RwTexture::SetFilterMode(RwTexture* texture, int mode) {
  texture->m_filterMode = mode;
  // A mode outside 0 to 6 is stored, but both filters stay as they were.
  if (mode >= 0 && mode <= 6) {
    FilterOf(mode, &texture->m_filter, &texture->m_mipFilter);
  }
  return texture;
}

int RwTexture::GetFilterMode(const RwTexture* texture) { return texture->m_filterMode; }

RwTexture* RwTexture::SetAddressU(RwTexture* texture, int mode) {
  texture->m_addressU = mode;
  return texture;
}

RwTexture* RwTexture::SetAddressV(RwTexture* texture, int mode) {
  texture->m_addressV = mode;
  return texture;
}

RwTexture* RwTexture::SetProjectionFlags(RwTexture* texture, int bits) {
  texture->m_projection |= bits;
  return texture;
}

RwTexture* RwTexture::ClearProjectionFlags(RwTexture* texture, int bits) {
  texture->m_projection &= ~bits;
  return texture;
}

int RwTexture::GetProjectionFlags(const RwTexture* texture) { return texture->m_projection; }

// Binding

int RwTexture::Bind(RwTexture* texture, int unit) {
  // Kept for ClearProjection, which has to return to this unit.
  texture->m_unit = unit;
  BindTexture(unit, texture->m_device);
  if ((texture->m_addressU == kAddressMirror || texture->m_addressV == kAddressMirror) &&
      g_DeviceState.activeUnit != unit) {
    // A bind the cache skipped leaves another unit active; the wraps go to this one.
    g_GL.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    g_DeviceState.activeUnit = unit;
  }
  // In GL the wrap modes belong to the bound texture, so they are read and changed only after the
  // bind. A second Bind without an Unbind between them would save the mirrored mode as the one to
  // put back.
  if (texture->m_addressU == kAddressMirror) {
    texture->m_savedWrapS = GetTextureWrapS();
    SetTextureWrapS(GL_MIRRORED_REPEAT);
  }
  if (texture->m_addressV == kAddressMirror) {
    texture->m_savedWrapT = GetTextureWrapT();
    SetTextureWrapT(GL_MIRRORED_REPEAT);
  }
  // The core is given a raster only when a device texture stands behind it.
  g_RwCore.textureRaster = texture->m_device != nullptr ? texture->m_raster : nullptr;
  if ((texture->m_projection & (kProjectScreen | kProjectMirrored)) != 0) {
    texture->BuildProjection();
  }
  // The next free unit, so that calls can be strung together: a bind to unit 0 returns 1.
  return unit + 1;
}

// Goes by the address modes and projection flags as they are now, so these must not change between
// Bind and Unbind. The texture itself stays bound.
int RwTexture::Unbind(RwTexture* texture) {
  if (texture->m_addressU == kAddressMirror) {
    SetTextureWrapS(texture->m_savedWrapS);
  }
  if (texture->m_addressV == kAddressMirror) {
    SetTextureWrapT(texture->m_savedWrapT);
  }
  if ((texture->m_projection & (kProjectScreen | kProjectMirrored)) != 0) {
    texture->ClearProjection();
  }
  return 1;
}

void RwTexture::BuildProjection() const {
  const bool mirrored = (m_projection & kProjectMirrored) != 0;
  // translate(0.5, 0.5, 0.5) . scale(+-0.5, 0.5, 0.5) as a row-vector matrix.
  PMatrix bias;
  RwMatrixSetIdentity(&bias);
  // Maps the clip range to texture coordinates: x of -1 becomes 0 and 1 becomes 1. Mirrored, -1
  // becomes 1 and 1 becomes 0.
  bias.m[0] = mirrored ? -0.5f : 0.5f;
  bias.m[5] = 0.5f;
  bias.m[10] = 0.5f;
  bias.m[12] = bias.m[13] = bias.m[14] = 0.5f;
  PMatrix projected;
  RwMatrixMultiply(&projected, &g_DeviceMatrices.viewProj, &bias);
  // The mirrored form leaves out the world matrix, so it takes the positions it is given as
  // world-space ones.
  if (!mirrored) {
    PMatrix withWorld;
    RwMatrixMultiply(&withWorld, &g_DeviceMatrices.world, &projected);
    projected = withWorld;
  }
  // A vertex program bypasses GL's coordinate generation, so it gets the matrix through
  // SetTextureMatrix and the fixed-function setup below is left out.
  if (ShaderLibrary().VertexProgramBound()) {
    SetTextureMatrix(projected.m);
    return;
  }
  // Eye-linear coordinates with the identity planes, then the same matrix on the GL stack.
  static constexpr GLenum kCoords[4] = {GL_S, GL_T, GL_R, GL_Q};
  static constexpr GLenum kGen[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                     GL_TEXTURE_GEN_Q};
  for (int i = 0; i < 4; ++i) {
    GLfloat plane[4] = {0, 0, 0, 0};
    plane[i] = 1.0f;
    g_GL.glTexGeni(kCoords[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    // GL multiplies an eye plane by the inverse of the modelview matrix current at this call, so
    // the matrix loaded at this moment decides in which space the generated coordinates lie.
    g_GL.glTexGenfv(kCoords[i], GL_EYE_PLANE, plane);
    g_GL.glEnable(kGen[i]);
  }
  g_GL.glMatrixMode(GL_TEXTURE);
  g_GL.glLoadMatrixf(projected.m);
  // The matrix mode goes back to modelview, so that later matrix calls do not land on the texture
  // stack.
  g_GL.glMatrixMode(GL_MODELVIEW);
}

void RwTexture::ClearProjection() const {
  // The branch follows the vertex program bound now, so it undoes BuildProjection only if the same
  // kind of drawing is still set up as at Bind.
  if (ShaderLibrary().VertexProgramBound()) {
    PMatrix identity;
    RwMatrixSetIdentity(&identity);
    SetTextureMatrix(identity.m);
    return;
  }
  // The texture matrix and the generation switches belong to a unit, and other binds may have made
  // another one active. The cached unit is updated along with GL so that the two agree.
  g_GL.glActiveTexture(GLenum(GL_TEXTURE0 + m_unit));
  g_DeviceState.activeUnit = m_unit;
  g_GL.glMatrixMode(GL_TEXTURE);
  g_GL.glLoadIdentity();
  g_GL.glMatrixMode(GL_MODELVIEW);
  static constexpr GLenum kGen[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                     GL_TEXTURE_GEN_Q};
  for (GLenum gen : kGen) {
    g_GL.glDisable(gen);
  }
}

// The record

bool RwTexture::StreamWrite(RwStream* stream) const { return RwObject::StreamWrite(stream); }

bool RwTexture::StreamRead(RwStream* stream) {
  // The first word is read here and not in the base class because it also picks the filter mode.
  // StreamReadAfterWord then goes on from the word already taken.
  const std::int32_t word = stream->ReadInt32();
  if (stream->HasError()) {
    return false;
  }
  // Words from 256 to 511 give mode 3, others mode 4: 256 gives 3, 512 gives 4.
  SetFilterMode(this, word >= 256 && word <= 511 ? 3 : 4);
  return StreamReadAfterWord(stream, word);
}

std::int32_t RwTexture::StreamSize() const { return RwObject::StreamSize(); }

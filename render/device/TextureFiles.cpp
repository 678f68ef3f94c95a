/*
 * Turns DDS, TGA and PNG images into GL textures and fills in the caller's texture record, which
 * may be null. DDS data keeps its own mip levels and cube faces and is converted on the way up
 * when the device lacks DXT or BGRA support. TGA and PNG share one path that pads odd sizes and
 * uploads a single level. With no device, nothing is uploaded: the bytes are kept in the record
 * and 1 is returned in place of a GL name. A return of 0 means failure.
 */
#include "render/device/TextureFiles.h"

#include <cstring>

#include "core/PMath.h"
#include "render/device/CDDSImage.h"
#include "render/device/CPNGImage.h"
#include "render/device/CTGAImage.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/ImageFile.h"
#include "render/device/RenderGL.h"
#include "render/device/TextureList.h"

namespace {
// Uploads one level of one face; returns the bytes it takes on the GL side.
int UploadDDSLevel(const CDDSImage& dds, int face, int level, int glLevel, GLenum target) {
  const int w = dds.GetLevelWidth(level);
  const int h = dds.GetLevelHeight(level);
  const CDDSImage::SLevel& l = dds.GetLevel(face, level);
  const uint8_t* data = dds.GetLevelData(face, level);
  if (dds.IsCompressed()) {
    // With DXT support the blocks go to GL as stored; otherwise they are unpacked to RGBA below.
    if (g_DeviceState.dxtUpload) {
      g_GL.glCompressedTexImage2D(target, glLevel, dds.GetGLFormat(), w, h, 0, GLsizei(l.size),
                                  data);
      return int(l.size);
    }
    // Four bytes per unpacked pixel, so a 256 x 256 level takes 262,144 bytes.
    const size_t size = size_t(w) * h * 4;
    uint8_t* rgba = AllocImageBlock(size, false);
    // If there is no memory the level is skipped and counts as 0 bytes; the caller goes on with
    // the next one.
    if (rgba == nullptr) {
      return 0;
    }
    dds.DecompressLevel(face, level, rgba);
    g_GL.glTexImage2D(target, glLevel, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    FreeImageBlock(rgba);
    return int(size);
  }
  // Without BGRA support red and blue are swapped in a temporary copy, so the bytes B G R A become
  // R G B A. The source data stays unchanged.
  if (dds.GetGLFormat() == GL_BGRA && (g_DeviceState.caps & RCAPS_BGRA) == 0) {
    uint8_t* rgba = AllocImageBlock(l.size, false);
    if (rgba == nullptr) {
      return 0;
    }
    // The bound stops before an incomplete last pixel, so nothing is read beyond the level.
    for (uint32_t i = 0; i + 3 < l.size; i += 4) {
      rgba[i] = data[i + 2];
      rgba[i + 1] = data[i + 1];
      rgba[i + 2] = data[i];
      rgba[i + 3] = data[i + 3];
    }
    g_GL.glTexImage2D(target, glLevel, 4, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    FreeImageBlock(rgba);
    return int(l.size);
  }
  g_GL.glTexImage2D(target, glLevel, dds.GetComponents(), w, h, 0, dds.GetGLFormat(),
                    GL_UNSIGNED_BYTE, data);
  return int(l.size);
}

// The file's bytes as the record's file copy and byte count.
void KeepFileBytes(tagITEXINFO* record, const uint8_t* bytes, size_t length) {
  // The new block is allocated before the old one is freed, so a failed allocation leaves the
  // earlier copy and byte count in place.
  auto* copy = AllocImageBlock(length, false);
  if (copy != nullptr) {
    std::memcpy(copy, bytes, length);
    FreeImageBlock(record->fileCopy);
    record->fileCopy = copy;
    record->bytes = int(length);
  }
}

uint32_t CreateDDSTextureNamed(const uint8_t* bytes, size_t length, tagITEXINFO* record,
                               const char* name) {
  CDDSImage dds;
  const EImageResult result = dds.Parse(bytes, length, false);
  if (result != IMAGE_OK) {
    LogImageResult(result, name);
    // An unsupported pixel format still gets its (empty) texture.
    if (result != IMAGE_UNSUPPORTED) {
      return 0;
    }
  }
  const bool software = !g_DeviceState.dxtUpload;
  const bool cube = dds.GetFaces() == 6;
  // Filled in before the device check, so the record describes the image even when nothing is
  // uploaded.
  if (record != nullptr) {
    // Follows the conversions in UploadDDSLevel: the fallback format when blocks are unpacked
    // here, then RGBA if BGRA cannot be used.
    uint32_t format = dds.GetGLFormat();
    if (dds.IsCompressed() && software) {
      format = dds.GetFallbackFormat();
    }
    if (format == GL_BGRA && (g_DeviceState.caps & RCAPS_BGRA) == 0) {
      format = GL_RGBA;
    }
    record->format = int(format);
    record->components = dds.GetComponents();
    record->scaleU = record->scaleV = 1.0f;
    record->cubeMap = cube ? 1 : 0;
    // The size of the file's top level, even when that level is dropped below.
    record->width = dds.GetWidth();
    record->height = dds.GetHeight();
    record->bytes = 0;
  }

  // Without a device the record keeps the file's bytes in place of the upload.
  if (!HasTextureDevice()) {
    if (record != nullptr) {
      KeepFileBytes(record, bytes, length);
    }
    // Stands for success without a GL texture; the record's glName is not set on this path.
    return 1;
  }
  const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  if (cube) {
    g_GL.glEnable(GL_TEXTURE_CUBE_MAP);
  }
  GLuint glName = 0;
  g_GL.glGenTextures(1, &glName);
  BindTextureForUpload(target, glName);

  // Without DXT uploads the top level is dropped to save memory, unless it is the only one.
  const int levels = dds.GetLevels();
  // For a 512 x 512 file with 10 levels and no DXT upload, file level 1 (256 x 256) becomes GL
  // level 0, which leaves 9 levels and a maximum level of 8.
  const int firstLevel = software && levels > 1 ? 1 : 0;
  // Rows are tightly packed. With GL's default alignment of 4, a 5-pixel row of 3-byte pixels
  // would be read as 16 bytes instead of 15. The default is restored after the loop.
  g_GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int face = 0; face < dds.GetFaces(); ++face) {
    // The six cube face constants are consecutive in GL, so the face index picks +X, -X, +Y, -Y,
    // +Z, -Z in turn.
    const GLenum faceTarget = cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
    for (int level = firstLevel; level < levels; ++level) {
      const int bytesUploaded = UploadDDSLevel(dds, face, level, level - firstLevel, faceTarget);
      if (record != nullptr) {
        record->bytes += bytesUploaded;
      }
    }
  }
  g_GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

  const int glLevels = levels - firstLevel;
  // A mipmap filter needs a chain; with a single level plain linear filtering is used.
  g_GL.glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                       glLevels > 1 ? g_DeviceState.defaultMinFilter : GL_LINEAR);
  g_GL.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // A chain that stops above 1 x 1 is still complete.
  if (glLevels > 0) {
    g_GL.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, glLevels - 1);
  }
  const GLint wrap = cube ? GL_CLAMP : GL_REPEAT;
  g_GL.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
  g_GL.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
  if (cube) {
    g_GL.glDisable(GL_TEXTURE_CUBE_MAP);
  }
  if (record != nullptr) {
    record->glName = glName;
  }

  // Runs after the upload because KeepFileBytes replaces the summed upload size in the record with
  // the file's length.
  if (GetKeepTextureFileData() && record != nullptr) {
    KeepFileBytes(record, bytes, length);
  }
  return glName;
}

// The GL texture of a 24- or 32-bit image with rows as given; the image may be padded.
uint32_t CreateImageTexture(CPixelImage& image, tagITEXINFO* record) {
  // Anything that is not 24-bit is treated as RGBA here, so callers must pass TextureDepth first.
  const bool rgb = image.GetBitsPerPixel() == 24;
  const GLenum format = rgb ? GL_RGB : GL_RGBA;
  const int components = rgb ? 3 : 4;
  int width = image.GetWidth();
  int height = image.GetHeight();
  float scaleU = 1.0f;
  float scaleV = 1.0f;
  if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) {
    const bool anySize = (g_DeviceState.caps & RCAPS_NONPOW2) != 0;
    // With free sizes each side goes up to a multiple of 4, so 101 becomes 104 and 100 stays;
    // otherwise it goes to a power of two, so 100 becomes 128.
    const int paddedWidth = anySize ? (width + 3) & ~3 : NextPowerOfTwo(width);
    const int paddedHeight = anySize ? (height + 3) & ~3 : NextPowerOfTwo(height);
    // The share of the padded texture that the image covers: 100 of 128 gives 0.78125. Texture
    // coordinates need this factor to stay off the padding.
    scaleU = float(width) / float(paddedWidth);
    scaleV = float(height) / float(paddedHeight);
    // On failure the record has not been touched yet.
    if (!image.ResizeCanvas(paddedWidth, paddedHeight)) {
      return 0;
    }
    width = paddedWidth;
    height = paddedHeight;
  }
  if (record != nullptr) {
    record->format = int(format);
    record->components = components;
    record->scaleU = scaleU;
    record->scaleV = scaleV;
    record->cubeMap = 0;
    record->width = width;
    record->height = height;
    record->bytes = width * components * height;
  }
  if (!HasTextureDevice()) {
    // The rows stay with the record in place of the upload.
    if (record != nullptr) {
      KeepFileBytes(record, image.GetPixels(), size_t(width) * components * height);
    }
    image.FreePixels();
    return 1;
  }
  GLuint glName = 0;
  g_GL.glGenTextures(1, &glName);
  BindTextureForUpload(GL_TEXTURE_2D, glName);
  g_GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  g_GL.glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE,
                    image.GetPixels());
  g_GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Repeats only when both final sides are powers of two; a side padded to 104 clamps.
  const GLint wrap = IsPowerOfTwo(width) && IsPowerOfTwo(height) ? GL_REPEAT : GL_CLAMP;
  g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // GL took its own copy in glTexImage2D, so the pixels are no longer needed.
  image.FreePixels();
  if (record != nullptr) {
    record->glName = glName;
  }
  return glName;
}

// Only 24- and 32-bit images become textures.
bool TextureDepth(const CPixelImage& image, const char* name) {
  if (image.GetBitsPerPixel() == 24 || image.GetBitsPerPixel() == 32) {
    return true;
  }
  LogImageResult(IMAGE_BAD_DEPTH, name);
  return false;
}
}  // namespace

uint32_t CreateDDSTexture(const void* bytes, int length, tagITEXINFO* record) {
  // The sign is checked before the cast to size_t, where a negative length would turn into a huge
  // one.
  if (bytes == nullptr || length <= 0) {
    return 0;
  }
  // The name is only for log messages, with a general label when the record has none.
  const char* name = record != nullptr && record->name[0] != '\0' ? record->name : "DDS data";
  return CreateDDSTextureNamed(static_cast<const uint8_t*>(bytes), size_t(length), record, name);
}

uint32_t LoadDDSTexture(const char* name, tagITEXINFO* record) {
  size_t length = 0;
  uint8_t* bytes = ReadImageFile(name, &length);
  if (bytes == nullptr) {
    return 0;
  }
  uint32_t glName = 0;
  // The length test comes first so the signature comparison cannot read past a very short file.
  if (length < 4 || std::memcmp(bytes, "DDS ", 4) != 0) {
    LogImageResult(IMAGE_NOT_DDS, name);
  } else {
    glName = CreateDDSTextureNamed(bytes, length, record, name);
  }
  // Reached for good and bad signatures alike. Freeing is possible because the record keeps its
  // own copy of the bytes, not this buffer.
  FreeImageFile(bytes);
  return glName;
}

uint32_t LoadTGATexture(const char* name, tagITEXINFO* record) {
  CTGAImage image;
  // The depth is checked only after a successful read; either failure returns 0 and leaves the
  // record unchanged. LoadPNGTexture works the same way.
  if (!image.ReadTGA(name, 1, 1) || !TextureDepth(image, name)) {
    return 0;
  }
  return CreateImageTexture(image, record);
}

uint32_t LoadPNGTexture(const char* name, tagITEXINFO* record) {
  CPNGImage image;
  if (!image.ReadPNG(name) || !TextureDepth(image, name)) {
    return 0;
  }
  return CreateImageTexture(image, record);
}

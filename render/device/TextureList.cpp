/*
 * Textures live as reference-counted records on one linked list, g_TextureList, and a load first
 * looks there for the same name and key. A new record is appended before its data is loaded, so a
 * failed load has to take it off again. Uploads bind through BindTextureForUpload, which clears
 * the unit's cache entry to keep g_DeviceState honest about what is bound. The last release
 * deletes the GL objects, clears the device's pointers to the record and only then frees it.
 * Without GL entry points the same paths run, with pixels kept in the record's file copy.
 */
#include "render/device/TextureList.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/CLogFile.h"
#include "platform/os/OsCursor.h"
#include "platform/os/OsMessagePump.h"
#include "render/device/CPNGImage.h"
#include "render/device/DeviceState.h"
#include "render/device/ImageFile.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/IRenderShell.h"
#include "render/device/RenderShell.h"
#include "render/device/RenderTargets.h"
#include "render/device/TextureFiles.h"
#include "render/device/VideoTexture.h"

CTextureList g_TextureList;

namespace {
int g_keepFileData = 0;

// What UploadTexture sets as maximum anisotropy: GL clamps it to the largest it supports.
constexpr int kAnisotropyUpload = 34047;

// Index of the extension's '.' in name (searching back to the last separator), or -1.
int ExtensionDot(const char* name) {
  // The search runs backwards and stops at a separator, so a dot in a folder name is not taken for
  // an extension: "a/wall.tga" gives 6, "maps.v2/wall" gives -1.
  for (int i = int(std::strlen(name)) - 1; i >= 0; --i) {
    if (name[i] == '.') {
      return i;
    }
    if (name[i] == '/' || name[i] == '\\') {
      break;
    }
  }
  return -1;
}

// A fresh record at the list tail; null when out of memory.
tagITEXINFO* NewRecord() { return g_TextureList.New(); }

void FreeRecord(tagITEXINFO* t) {
  // The file copy goes first, while the record is still there to read; after Remove the record
  // must not be touched.
  FreeImageBlock(t->fileCopy);
  t->fileCopy = nullptr;
  g_TextureList.Remove(t);
}

void SetFileName(tagITEXINFO* t, const char* name) { SetTextureName(t, name); }

// Without a device the record keeps a copy of the pixels it was given (its byte count) in place
// of an upload; null pixels leave it without.
void KeepPixels(tagITEXINFO* t, const void* pixels) {
  // The earlier copy is freed before anything else, so repeated uploads do not pile up blocks and
  // a failed allocation leaves null, not a stale pointer. The byte count must already be set, and
  // pixels must hold at least that many bytes.
  FreeImageBlock(t->fileCopy);
  t->fileCopy = nullptr;
  if (pixels == nullptr || t->bytes <= 0) {
    return;
  }
  uint8_t* copy = AllocImageBlock(size_t(t->bytes), false);
  if (copy != nullptr) {
    std::memcpy(copy, pixels, size_t(t->bytes));
    t->fileCopy = copy;
  }
}

// Every record of the chain but its head has a predecessor.
bool IsOnTextureList(const tagITEXINFO* t) {
  return t->prev != nullptr || g_TextureList.GetHead() == t;
}

// Loads name with its extension replaced by ext through loader into t; 0 when it fails.
uint32_t LoadKind(const char* name, const char* ext, uint32_t (*loader)(const char*, tagITEXINFO*),
                  tagITEXINFO* t) {
  // The 8 spare bytes take the new extension and the terminator: a name of 259 characters without
  // an extension needs 259 + 4 + 1 = 264 of the 267. "wall.tga" with ".dds" keeps a stem of 4 and
  // gives "wall.dds"; a name without a dot just gets ext appended.
  char path[kTextureNameChars + 8];
  const int dot = ExtensionDot(name);
  const int stem = dot < 0 ? int(std::strlen(name)) : dot;
  std::snprintf(path, sizeof path, "%.*s%s", stem, name, ext);
  return loader(path, t);
}

// Loads a file texture of the given kind into t; 0 when it fails.
uint32_t LoadFileKind(const char* name, int kind, tagITEXINFO* t) {
  switch (kind) {
    case kTextureFileDDS:
      return LoadKind(name, ".dds", &LoadDDSTexture, t);
    case kTextureFilePNG:
      return LoadKind(name, ".png", &LoadPNGTexture, t);
    case kTextureFileTGA:
      return LoadKind(name, ".tga", &LoadTGATexture, t);
    default:
      return 0;
  }
}

// The file copy is handed over as a pointer, so afterwards both records refer to one block and
// only one of them may free it. Name, reference count, wrap modes, file kind and list links stay
// as they are in the target.
void CopyPublicPart(const tagITEXINFO* from, tagITEXINFO* to) {
  to->glName = from->glName;
  to->key = from->key;
  to->format = from->format;
  to->components = from->components;
  to->reserved0 = from->reserved0;
  to->cubeMap = from->cubeMap;
  to->scaleU = from->scaleU;
  to->scaleV = from->scaleV;
  to->width = from->width;
  to->height = from->height;
  to->bytes = from->bytes;
  to->fileCopy = from->fileCopy;
}
}  // namespace

// One entry point stands for the whole GL table: where it is null, the functions here make no GL
// call for a texture.
bool HasTextureDevice() { return g_GL.glGenTextures != nullptr; }

int CTextureList::Compare(tagITEXINFO* a, tagITEXINFO* b) {
  // Compared rather than subtracted, so that no pair of sizes can overflow: 100 against 300 bytes
  // gives -1.
  return a->bytes < b->bytes ? -1 : a->bytes > b->bytes;
}

int TextureFormatComponents(int format) {
  // This counts channels, not bytes: a float RGBA format gives 4 just as GL_RGBA does.
  // UploadTexture also passes the result to GL as the internal format.
  switch (format) {
    case GL_RGB:
    case GL_BGR:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
      return 3;
    case GL_RGBA:
    case GL_RGBA8:
    case GL_BGRA:
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
    case GL_RGBA32F_ARB:
    case GL_RGBA16F_ARB:
      return 4;
    default:
      return 1;
  }
}

void BindTextureForUpload(unsigned target, uint32_t glName) {
  tagDEVICESTATE& s = g_DeviceState;
  if (!HasTextureDevice()) {
    return;
  }
  g_GL.glBindTexture(target, glName);
  // The active unit may lie outside the cached ones; the range check keeps the write inside the
  // array.
  if (s.activeUnit >= 0 && s.activeUnit < kDeviceTextureUnits) {
    s.boundTexture[s.activeUnit] = nullptr;
  }
}

void ForgetTextureBinding(const tagITEXINFO* texture) {
  // One texture may be bound on several units, so the loop goes on after a match. The reference to
  // the pointer makes the assignment reach the device state itself.
  for (tagITEXINFO*& bound : g_DeviceState.boundTexture) {
    if (bound == texture) {
      bound = nullptr;
    }
  }
}

tagITEXINFO* CreateTexture(int format, int width, int height, int key, const char* name) {
  tagITEXINFO* t = NewRecord();
  if (t == nullptr) {
    return nullptr;
  }
  if (HasTextureDevice()) {
    g_GL.glGenTextures(1, &t->glName);
    BindTextureForUpload(GL_TEXTURE_2D, t->glName);
    // GL's default minification filter reads mip levels, and a texture without them would be
    // incomplete. Linear works with level 0 alone until UploadTexture has built the others.
    g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (g_DeviceState.caps & RCAPS_ANISOTROPY) {
      g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1);
    }
  }
  t->key = key;
  t->format = format;
  t->components = TextureFormatComponents(format);
  t->scaleU = t->scaleV = 1.0f;
  t->width = width;
  t->height = height;
  // Counted at one byte a component: 256 x 128 in GL_RGBA gives 256 * 4 * 128 = 131072. No storage
  // exists yet; UploadTexture supplies it.
  t->bytes = width * t->components * height;
  t->wrapS = t->wrapT = GL_REPEAT;
  t->refCount = 1;
  if (name != nullptr) {
    SetTextureName(t, name);
  } else {
    char own[32];
    // The address tells live records apart, and the "0x" in front is what ReloadTexture looks for
    // to skip records that have no file.
    std::snprintf(own, sizeof own, "0x%08llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(t)));
    SetTextureName(t, own);
  }
  return t;
}

void UploadTexture(tagITEXINFO* t, const void* pixels, int bytes, int format, int width,
                   int height) {
  if (t != nullptr) {
    if (format != 0) {
      t->format = format;
    }
    if (width != 0) {
      t->width = width;
    }
    if (height != 0) {
      t->height = height;
    }
    // Components follow from the format just settled, and the byte count from the components, so
    // this order matters. KeepPixels in turn relies on the new byte count.
    t->components = TextureFormatComponents(t->format);
    t->bytes = bytes != 0 ? bytes : t->width * t->components * t->height;
    t->cubeMap = 0;
    if (!HasTextureDevice()) {
      KeepPixels(t, pixels);
      return;
    }
    BindTextureForUpload(GL_TEXTURE_2D, t->glName);
    // Rows come without padding. At GL's default alignment of 4, a row of 5 three-byte pixels
    // would be read as 16 bytes instead of 15 and the image would shear. The default is put back
    // after the upload.
    g_GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The component count serves as the internal format, where GL takes 1 to 4 as plain channel
    // counts; the record's format describes only the layout of the pixels passed in.
    g_GL.glTexImage2D(GL_TEXTURE_2D, 0, t->components, t->width, t->height, 0, GLenum(t->format),
                      GL_UNSIGNED_BYTE, pixels);
    g_GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Storage without pixels has nothing to build mip levels from, so it keeps the filters it had.
    // The levels are generated before the filter that may read them is set.
    if (pixels != nullptr) {
      // The mip levels come from level 0 through the device's own table.
      if (g_GL.glGenerateMipmapEXT != nullptr) {
        g_GL.glGenerateMipmapEXT(GL_TEXTURE_2D);
        g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, g_DeviceState.defaultMinFilter);
      }
      if (g_RenderApp.anisotropyAvailable) {
        g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, kAnisotropyUpload);
      }
    }
  }
  if (HasTextureDevice()) {
    g_GL.glFlush();
  }
}

tagITEXINFO* LoadTexture(const char* name, int key, tagITEXINFO* out) {
  if (name == nullptr) {
    return nullptr;
  }
  const size_t length = std::strlen(name);
  // SetTextureName would cut a longer name, and the stored length could then not match the full
  // name on a later lookup.
  if (length > size_t(kTextureNameChars)) {
    CLogFile::Printf(g_pLogFile, 0, "%.64s...: texture name longer than %d characters!", name,
                     kTextureNameChars);
    return nullptr;
  }
  // Names are compared as they were passed in, extension included, so "wall.tga" and "wall.png"
  // make two records even when both end up loading wall.dds. Comparing length and key first avoids
  // most string comparisons.
  for (tagITEXINFO* t = g_TextureList.GetHead(); t != nullptr; t = t->next) {
    if (t->nameLength == int(length) && t->key == key && strcasecmp(t->name, name) == 0) {
      ++t->refCount;
      if (out != nullptr) {
        CopyPublicPart(t, out);
      }
      return t;
    }
  }
  tagITEXINFO* t = NewRecord();
  if (t == nullptr) {
    return nullptr;
  }
  int kind = 0;
  // Without a device nothing is uploaded, so a DDS file needs no DXT capability.
  const bool dds = !HasTextureDevice() || (g_DeviceState.caps & RCAPS_DXT_ALL) == RCAPS_DXT_ALL;
  // The kinds are tried in a fixed order into the same record, and the first accepted file wins.
  // The extension in name has no say: a request for "wall.tga" takes wall.dds if that loads.
  if (dds && LoadFileKind(name, kTextureFileDDS, t) != 0) {
    kind = kTextureFileDDS;
  } else if (LoadFileKind(name, kTextureFilePNG, t) != 0) {
    kind = kTextureFilePNG;
  } else if (LoadFileKind(name, kTextureFileTGA, t) != 0) {
    kind = kTextureFileTGA;
  }
  // The record is already on the list; left there, it would be a nameless entry without a texture.
  if (kind == 0) {
    FreeRecord(t);
    return nullptr;
  }
  // ReloadTexture uses the kind to go back to the same loader.
  t->fileKind = kind;
  t->key = key;
  // One side that is not a power of two is enough to clamp: a record of 256 x 128 repeats, one of
  // 300 x 128 clamps. Only the record's wrap modes are set here, without a GL call.
  const int wrap = IsPowerOfTwo(t->width) && IsPowerOfTwo(t->height) ? GL_REPEAT : GL_CLAMP;
  t->wrapS = t->wrapT = wrap;
  t->refCount = 1;
  SetFileName(t, name);
  if (out != nullptr) {
    CopyPublicPart(t, out);
  }
  return t;
}

tagITEXINFO* CreateTextureFromDDSMemory(const void* bytes, int length, int key, tagITEXINFO* out) {
  // There is no lookup here: two calls with the same bytes and key make two records.
  tagITEXINFO* t = NewRecord();
  if (t == nullptr) {
    return nullptr;
  }
  if (CreateDDSTexture(bytes, length, t) == 0) {
    FreeRecord(t);
    return nullptr;
  }
  t->refCount = 1;
  t->key = key;
  t->wrapS = t->wrapT = GL_REPEAT;
  if (out != nullptr) {
    CopyPublicPart(t, out);
  }
  return t;
}

tagITEXINFO* FindTextureByName(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  const int length = int(std::strlen(name));
  for (tagITEXINFO* t = g_TextureList.GetHead(); t != nullptr; t = t->next) {
    if (t->nameLength == length && strcasecmp(t->name, name) == 0) {
      // The caller takes over this reference and owes a ReleaseTexture for it.
      ++t->refCount;
      return t;
    }
  }
  return nullptr;
}

tagITEXINFO* FindTextureByGLName(uint32_t glName) {
  // Without a device the records have GL name 0, so this search cannot tell them apart.
  for (tagITEXINFO* t = g_TextureList.GetHead(); t != nullptr; t = t->next) {
    if (t->glName == glName) {
      return t;
    }
  }
  return nullptr;
}

tagITEXINFO* GetTextureByIndex(int index) {
  if (index < 0) {
    return nullptr;
  }
  // Walks from the head, and an index past the end gives null. Positions are not stable: a release
  // or a sorted DumpTextures moves records to other indices.
  tagITEXINFO* t = g_TextureList.GetHead();
  for (; t != nullptr && index > 0; --index) {
    t = t->next;
  }
  return t;
}

tagITEXINFO* GetDefaultTexture(tagITEXINFO* texture) {
  if (texture != nullptr) {
    return texture;
  }
  tagITEXINFO* dummy = g_DefaultTextures.dummy;
  // A texture passed in gains no reference, but the dummy does, so that a holder's later
  // ReleaseTexture does not use up the dummy's own.
  if (dummy != nullptr) {
    ++dummy->refCount;
  }
  return dummy;
}

tagITEXINFO* ReleaseTexture(tagITEXINFO* t) {
  if (t == nullptr) {
    return nullptr;
  }
  // The count before the decrement decides: 2 becomes 1 and the record stays, 1 becomes 0 and the
  // rest runs. A count already at 0 only goes lower and frees nothing.
  if (t->refCount-- != 1) {
    return nullptr;
  }
  // A record of another texture service (one installed before this list) is not unlinked
  // from this list's chain, which would lose the list's own records, nor freed.
  if (!IsOnTextureList(t)) {
    CLogFile::Printf(g_pLogFile, 0, "ReleaseTexture %s: the record is not on the texture list",
                     t->name);
    return nullptr;
  }
  // Asked ahead of ForgetRenderTarget, while the record still counts as a render target and still
  // holds the names of its GL objects.
  if (IsListedRenderTarget(t) && g_DeviceDetection.fboUsable) {
    g_GL.glDeleteRenderbuffersEXT(1, &t->colourRenderbuffer);
    g_GL.glDeleteRenderbuffersEXT(1, &t->depthRenderbuffer);
    g_GL.glDeleteFramebuffersEXT(1, &t->framebuffer);
  }
  ForgetRenderTarget(t);
  // Cached pointers have to go before the record does: a new record at the same address would
  // otherwise look as if it were already bound.
  ForgetTextureBinding(t);
  if (g_VideoTexture.placeholder == t) {
    g_VideoTexture.placeholder = nullptr;
  }
  if (HasTextureDevice()) {
    g_GL.glDeleteTextures(1, &t->glName);
  }
  // Read before FreeRecord, which takes the links away with the record.
  tagITEXINFO* next = t->next;
  FreeRecord(t);
  return next;
}

void ReleaseTextureList() {
  for (tagITEXINFO* t = g_TextureList.GetHead(); t != nullptr;) {
    // The successor is saved here because ReleaseTexture's result cannot serve: it is null both at
    // the end of the list and when other references keep the record. Such records stay listed.
    tagITEXINFO* next = t->next;
    ReleaseTexture(t);
    t = next;
  }
}

void CopyTextureInfo(const tagITEXINFO* texture, tagITEXINFO* out) {
  if (texture != nullptr && out != nullptr) {
    CopyPublicPart(texture, out);
  }
}

const char* GetTextureFileTitle(const tagITEXINFO* texture) {
  static char title[kTextureNameChars + 1];
  title[0] = '\0';
  if (texture == nullptr) {
    return title;
  }
  const char* start = texture->name;
  // After the loop start is just behind the last separator of either kind: "maps/wall.tga" leaves
  // "wall.tga", and the dot at index 4 then cuts it to "wall".
  for (const char* p = texture->name; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') {
      start = p + 1;
    }
  }
  std::snprintf(title, sizeof title, "%s", start);
  const int dot = ExtensionDot(title);
  if (dot >= 0) {
    title[dot] = '\0';
  }
  return title;
}

char* SetTextureName(tagITEXINFO* texture, const char* text) {
  if (text == nullptr) {
    text = "";
  }
  size_t length = std::strlen(text);
  if (length > size_t(kTextureNameChars)) {
    length = kTextureNameChars;
  }
  // text must not overlap the record's own name. The stored length has to match the stored
  // characters, since lookups compare it first: 300 characters are kept as 259 with length 259.
  std::memcpy(texture->name, text, length);
  texture->name[length] = '\0';
  texture->nameLength = int(length);
  return texture->name + length + 1;
}

uint32_t GetTextureGLName(const tagITEXINFO* texture) {
  return texture != nullptr ? texture->glName : 0;
}
int GetTextureKey(const tagITEXINFO* texture) { return texture != nullptr ? texture->key : 0; }

void ReloadTexture(tagITEXINFO* t) {
  // Names beginning with "0x" are taken for the addresses CreateTexture writes; a file whose name
  // begins that way is not reloaded either.
  if (t == nullptr || std::strncmp(t->name, "0x", 2) == 0) {
    return;
  }
  if (t->fileKind != kTextureFileDDS && t->fileKind != kTextureFilePNG &&
      t->fileKind != kTextureFileTGA) {
    return;
  }
  // Loaded into a scratch record, so that a failed load changes nothing.
  tagITEXINFO* fresh = new (std::nothrow) tagITEXINFO{};
  if (fresh == nullptr) {
    return;
  }
  if (LoadFileKind(t->name, t->fileKind, fresh) != 0) {
    // The old file copy and GL texture are given up only after the new load has succeeded, and
    // before CopyPublicPart overwrites the fields that name them.
    FreeImageBlock(t->fileCopy);
    if (HasTextureDevice()) {
      g_GL.glDeleteTextures(1, &t->glName);
    }
    // The scratch record was not given the key, and CopyPublicPart would overwrite the one that
    // LoadTexture matches on.
    const int key = t->key;
    CopyPublicPart(fresh, t);
    t->key = key;
    // The record now names another GL texture: every unit holding it must bind again.
    ForgetTextureBinding(t);
  }
  // The GL texture and file copy now belong to t, so after a successful load only the scratch
  // record itself goes.
  delete fresh;
}

void ReloadAllTextures() {
  const OsCursor previous = OsShowWaitCursor();
  for (tagITEXINFO* t = g_TextureList.GetHead(); t != nullptr; t = t->next) {
    // Pumped before each texture, so the window keeps answering during a long reload.
    // ReloadTexture changes records in place, so the walk can go on from t.
    OsPumpMessages();
    ReloadTexture(t);
  }
  OsRestoreCursor(previous);
}

void SetTextureAnisotropy(int value) {
  if (!g_RenderApp.anisotropyAvailable) {
    return;
  }
  for (tagITEXINFO* t = g_TextureList.GetHead(); t != nullptr; t = t->next) {
    // The main targets ("htexFrame", "htexDepth") carry the render-target key without
    // framebuffers of their own; an anisotropic shadow map would no longer compare.
    if (IsRenderTarget(t) || (t->key & kTextureKeyRenderTarget) != 0) {
      continue;
    }
    // The parameter applies to whatever is bound, and a cube map can be bound only to its own
    // target. The last texture stays bound on the active unit, with its cache entry cleared.
    BindTextureForUpload(t->cubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, t->glName);
    g_GL.glTexParameteri(t->cubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D,
                         GL_TEXTURE_MAX_ANISOTROPY_EXT, value);
  }
}

int GetTextureCount() { return g_TextureList.GetCount(); }

void DumpTextures(int sorted) {
  CLogFile::Printf(g_pLogFile, 2,
                   "Textures (name, dimensions, components, size, format, compression):");
  // This reorders the list itself, not a copy, so the new order outlasts the dump.
  if (sorted) {
    g_TextureList.Sort();
  }
  // 64 bits wide, since the sum of many int sizes can pass 2147483647.
  int64_t total = 0;
  for (tagITEXINFO* t = g_TextureList.GetHead(); t != nullptr; t = t->next) {
    // Nameless records are left out of the lines and the byte total, but the item count at the end
    // includes them.
    if (t->name[0] == '\0') {
      continue;
    }
    CLogFile::Printf(
        g_pLogFile, 2, "%80s, %4d x %4d, %d, %8d bytes, 0x%04x, %s", t->name, t->width, t->height,
        t->components, t->bytes, unsigned(t->format),
        t->format < GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ? "NOT compressed!" : "compressed");
    total += t->bytes;
  }
  CLogFile::Printf(g_pLogFile, 2, "%d items, %lld bytes", g_TextureList.GetCount(),
                   static_cast<long long>(total));
}

tagITEXINFO* CreateLightRampTexture(int width, int height, float red, float green, float blue,
                                    float power) {
  if (width <= 0 || height <= 0) {
    return nullptr;
  }
  uint8_t* pixels = AllocImageBlock(size_t(width) * height * 4, false);
  if (pixels == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < height; ++i) {
    // Alpha depends on the row alone and stays below 1 for a positive power: height 4 with power 2
    // gives 0, 0.0625, 0.25 and 0.5625, stored as 0, 15, 63 and 143.
    const float alpha = std::pow(float(i) / float(height), power);
    for (int j = 0; j < width; ++j) {
      uint8_t* p = pixels + (size_t(i) * width + j) * 4;
      const float x = float(j) / float(width);
      p[0] = uint8_t(int(red * x * 255.0f));
      p[1] = uint8_t(int(green * x * 255.0f));
      p[2] = uint8_t(int(blue * x * 255.0f));
      p[3] = uint8_t(int(alpha * 255.0f));
    }
  }
  tagITEXINFO* t = CreateTexture(GL_RGBA, width, height, kTextureKeyRenderTarget, "htexLight");
  if (t != nullptr) {
    // With 0 for bytes, UploadTexture works out width * 4 * height, which is the size of the
    // block. The pixels are copied during the call, so they can be freed right after it.
    UploadTexture(t, pixels, 0, GL_RGBA, width, height);
  }
  FreeImageBlock(pixels);
  return t;
}

void SetKeepTextureFileData(int keep) { g_keepFileData = keep ? 1 : 0; }
int GetKeepTextureFileData() { return g_keepFileData; }

int WriteScreenshot(const char* path, const uint8_t* pixels, int windowWidth, int windowHeight,
                    int width, int height) {
  const size_t size = size_t(windowWidth) * size_t(windowHeight) * 4;
  uint8_t* copy = AllocImageBlock(size, false);
  if (copy == nullptr) {
    return 0;
  }
  // The image works on a copy because the later steps change rows and alpha in place, while the
  // caller's pixels are const. Once CreatePNGImage succeeds the image owns the block; only when it
  // fails is the block freed here.
  std::memcpy(copy, pixels, size);
  CPNGImage image;
  if (!image.CreatePNGImage(windowWidth, windowHeight, 32, copy)) {
    FreeImageBlock(copy);
    return 0;
  }
  if ((width != windowWidth || height != windowHeight) && !image.Resize(width, height, 1)) {
    return 0;
  }
  image.FlipRows();
  image.SetOpaque();
  return image.WritePNG(path);
}

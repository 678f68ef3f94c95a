#pragma once
#include <cstddef>
#include <cstdint>

#include "core/CLL.h"
#include "render/device/DeviceTexture.h"

// The device's texture list: every tagITEXINFO record, shared by name and key and reference
// counted. Main thread only.
//
// Without GL entry points (tests, fuzz targets and content tools run without a GL context) the
// list still makes, shares and releases its records: each keeps what it would have uploaded in
// its file copy (a DDS file's bytes, an image's rows) and has GL name 0; no GL call is made.

// File kinds of loaded textures.
constexpr int kTextureFileDDS = 0x1000000;
constexpr int kTextureFilePNG = 0x10000000;
constexpr int kTextureFileTGA = 0x20000000;
// Characters a texture name holds (a terminator follows).
constexpr int kTextureNameChars = 259;

// The list orders by bytes: its sort (for the dump) leaves the largest texture first.
class CTextureList : public CLL<tagITEXINFO> {
 public:
  int Compare(tagITEXINFO* a, tagITEXINFO* b) override;
};

extern CTextureList g_TextureList;

// Components of a GL format: 3 for GL_RGB, GL_BGR and DXT1, 4 for the RGBA, BGRA, DXT3/5 and float
// RGBA formats, else 1.
int TextureFormatComponents(int format);

// A new record at the list tail with a bound GL texture (linear filters, anisotropy 1 when
// available), reference count 1; the name is copied (cut to 259 characters) or, when null,
// the record's own address. Null when the record cannot be had.
tagITEXINFO* CreateTexture(int format, int width, int height, int key, const char* name);
// Level 0 of the texture from pixels (null: storage only); 0 for bytes, format, width or
// height keeps the record's. With pixels the mip levels are built and the minification filter
// becomes the device default. Ends with glFlush, also for a null record.
void UploadTexture(tagITEXINFO* texture, const void* pixels, int bytes, int format, int width,
                   int height);
// A texture of the name and key, shared with an earlier load of the same name (any letter
// case) and key, else loaded as ".dds" (when every DXT capability is present), ".png" or
// ".tga" in place of the extension. out (optional) receives the public part. Null when no
// file kind loads or the name is longer than 259 characters.
tagITEXINFO* LoadTexture(const char* name, int key, tagITEXINFO* out = nullptr);
// A new record from a DDS file image in memory, reference count 1, empty name. Null when the
// data is rejected.
tagITEXINFO* CreateTextureFromDDSMemory(const void* bytes, int length, int key,
                                        tagITEXINFO* out = nullptr);
// First record of that name (same length, any letter case, any key), with one more reference.
tagITEXINFO* FindTextureByName(const char* name);
// No reference is added.
tagITEXINFO* FindTextureByGLName(uint32_t glName);
tagITEXINFO* GetTextureByIndex(int index);
// texture, or for null the dummy texture with one more reference.
tagITEXINFO* GetDefaultTexture(tagITEXINFO* texture);
// Drops a reference; at the last one the GL objects, the file copy and the record go, every
// device pointer to it (unit bindings, video placeholder, render-target stack) is cleared and
// the record that followed it is returned. Else null.
tagITEXINFO* ReleaseTexture(tagITEXINFO* texture);
// Releases every record still listed once (device shutdown).
void ReleaseTextureList();
// The public part: GL name through the file copy.
void CopyTextureInfo(const tagITEXINFO* texture, tagITEXINFO* out);
// The name without folder and extension, in a buffer shared by all calls; "" for null.
const char* GetTextureFileTitle(const tagITEXINFO* texture);
// Stores the name (cut to 259 characters) and its length; returns the position behind the
// terminator.
char* SetTextureName(tagITEXINFO* texture, const char* text);
uint32_t GetTextureGLName(const tagITEXINFO* texture);
int GetTextureKey(const tagITEXINFO* texture);
// Loads a file texture again by its kind; on success the record takes the new GL texture.
void ReloadTexture(tagITEXINFO* texture);
void ReloadAllTextures();
// GL_TEXTURE_MAX_ANISOTROPY_EXT := value on every texture but the render targets.
void SetTextureAnisotropy(int value);
int GetTextureCount();
// Logs every named texture at level 2, largest first when sorted.
void DumpTextures(int sorted);
// "htexLight": a ramp of the colour along x and (y / height) ^ power in alpha. Null when the
// pixel memory cannot be had.
tagITEXINFO* CreateLightRampTexture(int width, int height, float red, float green, float blue,
                                    float power);

// DDS loading keeps each file's bytes with its texture (for writing texture dictionaries).
void SetKeepTextureFileData(int keep);
int GetKeepTextureFileData();

// Binds a GL texture on the active unit for creating or filling it, outside the binding
// cache: the unit's cache entry is cleared so that the next BindTexture binds again.
void BindTextureForUpload(unsigned target, uint32_t glName);
// Clears every unit's cache entry that holds texture.
void ForgetTextureBinding(const tagITEXINFO* texture);

// Whether GL entry points are loaded for the list to upload into.
bool HasTextureDevice();

// Writes a screenshot: window pixels (RGBA, bottom row first) resized to width x height, rows
// flipped, alpha 255, as PNG; 1 on success.
int WriteScreenshot(const char* path, const uint8_t* pixels, int windowWidth, int windowHeight,
                    int width, int height);

#pragma once
#include <cstdint>

struct tagITEXINFO;

// GL textures from image files. Each loader creates and fills a GL texture and, given a
// record, its GL name, format, components, texture-coordinate scale, cube flag, size and bytes. They
// return the GL name, or 0 when the file is missing or rejected (rejections are logged naming
// the file). Without a device (HasTextureDevice) they make no GL texture: the record keeps the
// DDS file's bytes or the image's rows in its file copy, and an accepted file returns 1.

// The whole DDS file; one not beginning with "DDS " is rejected.
uint32_t LoadDDSTexture(const char* name, tagITEXINFO* record);
// DDS data in memory (no magic check). An unsupported pixel format still gives a GL texture,
// without data. Without DXT upload, DXT levels are decompressed and the top level of a file
// with more levels is dropped.
uint32_t CreateDDSTexture(const void* bytes, int length, tagITEXINFO* record);
// 24- or 32-bit images; sizes that are not powers of two are padded (to multiples of 4 where
// the implementation takes any size, else to powers of two) and the scale records the part
// the image covers.
uint32_t LoadTGATexture(const char* name, tagITEXINFO* record);
uint32_t LoadPNGTexture(const char* name, tagITEXINFO* record);

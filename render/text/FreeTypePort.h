#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

// FreeType's system interface over the engine: memory from heap 0 and font files read through
// the resource pack's file functions, loose first, then the pack.
namespace PFreeTypePort {

// A memory record from heap 0 (user pointer null), or null.
FT_Memory FT_New_Memory();
void FT_Done_Memory(FT_Memory memory);
// 0 when open; 40 for a null stream, 1 when the file cannot be opened, 81 when it is empty
// (the file is then closed again).
FT_Error FT_Stream_Open(FT_Stream stream, const char* path);

}  // namespace PFreeTypePort

// These as the glyph kit's memory and files (the library's entry installs it).
class IGlyphSystem;
IGlyphSystem& FreeTypePortProvider();

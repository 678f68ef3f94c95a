#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

// Where glyph fonts take FreeType's memory and their font files from. The default allocates
// with malloc and reads disk files; the program installs its own (its heaps and its pack).
class IGlyphSystem {
 public:
  virtual ~IGlyphSystem() = default;
  // A memory record for one FreeType library, or null.
  virtual FT_Memory NewMemory();
  virtual void DoneMemory(FT_Memory memory);
  // Fills the stream record for the file at path; 0 or a FreeType error code.
  virtual FT_Error OpenStream(FT_Stream stream, const char* path);
};

// Clears a stream record for opening path: no file, no functions, position 0.
void ResetGlyphStream(FT_Stream stream, const char* path);

IGlyphSystem& GlyphSystem();
// nullptr restores the default.
void InstallGlyphSystem(IGlyphSystem* system);
bool GlyphSystemIsDefault();

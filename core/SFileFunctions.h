#pragma once

struct tagXF;

// The engine's ten stdio-like file operations over the resource pack. One mutable global
// table: fetch it at each use, since entries may be replaced (file-read recording).
struct SFileFunctions {
  // mode containing 'w': a disk file for writing ('+': append to an existing one); else
  // for reading, loose first, then the pack.
  tagXF* (*open)(const char* name, const char* mode);
  int (*close)(tagXF* file);  // 0
  // size x count bytes; the result counts bytes, not items.
  int (*read)(void* buffer, int size, int count, tagXF* file);
  int (*write)(const void* buffer, int size, int count, tagXF* file);
  // Reads up to n bytes and writes a zero after them, so buffer holds at least n + 1 bytes.
  // When a line break ends within them, the position moves to the start of the next line;
  // the caller cuts the line at its first CR or LF. Null when nothing could be read.
  char* (*gets)(char* buffer, int n, tagXF* file);
  int (*puts)(const char* text, tagXF* file);  // the text without terminator; bytes written
  bool (*exists)(const char* name);
  int (*seek)(tagXF* file, int distance, int whence);  // 0 start, 1 current, 2 end
  int (*tell)(tagXF* file);
  bool (*eof)(tagXF* file);  // position at or past the size
};

SFileFunctions* GetFileFunctions();

/*
 * Supplies a table of file operations that look up the global resource pack at each call and hand
 * the work to it; FileEof alone needs no pack. Without a pack they return null, zero or false.
 * FileGets makes line reading out of a block read followed by a seek back to the next line.
 */
#include "core/SFileFunctions.h"

#include <climits>
#include <cstring>

#include "core/CResourcePack.h"

namespace {
CResourcePack* Pack() { return CResourcePack::GetGlobal(); }

// size x count as a byte count; a product past INT_MAX asks for INT_MAX bytes.
int ByteCount(int size, int count) {
  if (size <= 0 || count <= 0) {
    return 0;
  }
  // Widened before multiplying, because 65536 x 65536 would overflow an int.
  const long long n = (long long)size * count;
  return n > INT_MAX ? INT_MAX : int(n);
}

tagXF* FileOpen(const char* name, const char* mode) {
  CResourcePack* pack = Pack();
  if (pack == nullptr) {
    return nullptr;
  }
  if (mode != nullptr && std::strchr(mode, 'w') != nullptr) {
    return pack->OpenFileForWrite(name, mode);
  }
  return pack->OpenFile(name);
}

int FileClose(tagXF* file) {
  if (CResourcePack* pack = Pack()) {
    pack->CloseFile(file);
  }
  return 0;
}

int FileRead(void* buffer, int size, int count, tagXF* file) {
  CResourcePack* pack = Pack();
  return pack ? pack->ReadFile(file, buffer, ByteCount(size, count)) : 0;
}

int FileWrite(const void* buffer, int size, int count, tagXF* file) {
  CResourcePack* pack = Pack();
  return pack ? pack->WriteFile(file, buffer, ByteCount(size, count)) : 0;
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

char* FileGets(char* buffer, int n, tagXF* file) {
  CResourcePack* pack = Pack();
  if (pack == nullptr || file == nullptr || buffer == nullptr || n <= 0) {
    return nullptr;
  }
  const int start = file->position;
  const int got = pack->ReadFile(file, buffer, n);
  if (got <= 0) {
    return nullptr;
  }
  // A full read puts this zero at index n, one past the n bytes asked for.
  buffer[got] = '\0';
  int i = 0;
  while (i < got && !IsLineBreak(buffer[i])) {
    ++i;
  }
  if (i == got) {
    return buffer;
  }
  // The whole run of breaks is skipped, so blank lines vanish: for ab, CR LF CR LF, cd read from
  // position 0, i goes from 2 to 6 and the next call starts at cd.
  while (i < got && IsLineBreak(buffer[i])) {
    ++i;
  }
  if (i < got) {
    file->position = start + i;
    pack->Seek(file, start + i, 0);
  }
  return buffer;
}

int FilePuts(const char* text, tagXF* file) {
  CResourcePack* pack = Pack();
  if (pack == nullptr || text == nullptr) {
    return 0;
  }
  const size_t n = std::strlen(text);
  return pack->WriteFile(file, text, n > INT_MAX ? INT_MAX : int(n));
}

bool FileExists(const char* name) {
  CResourcePack* pack = Pack();
  return pack != nullptr && pack->Exists(name);
}

int FileSeek(tagXF* file, int distance, int whence) {
  CResourcePack* pack = Pack();
  return pack ? pack->Seek(file, distance, whence) : 0;
}

int FileTell(tagXF* file) {
  CResourcePack* pack = Pack();
  return pack ? pack->Tell(file) : 0;
}

// A null file counts as being at its end, so a loop that reads until then stops.
bool FileEof(tagXF* file) { return file == nullptr || file->position >= file->size; }

// Filled by position, so the order must match the members of SFileFunctions.
SFileFunctions g_fileFunctions = {FileOpen, FileClose,  FileRead, FileWrite, FileGets,
                                  FilePuts, FileExists, FileSeek, FileTell,  FileEof};
}  // namespace

SFileFunctions* GetFileFunctions() { return &g_fileFunctions; }

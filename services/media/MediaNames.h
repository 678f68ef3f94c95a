#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Names of the media files the players open: names relative to the media folder (the
// application's base folder, which holds "Data/"), read through the resource pack.

// The folder media names are relative to (ends in '/', or empty: the working folder).
void SetMediaFolder(const char* folder);
const char* GetMediaFolder();

// Formats a music file-name pattern with a track index. The pattern holds at most one
// integer conversion (flags, width and precision allowed, no '*', no length modifier, one of
// d i u o x X) and any number of "%%"; any other conversion is refused (false).
bool FormatMediaPattern(const char* pattern, int index, char* out, size_t size);

// The name relative to the media folder, with '/' separators: a leading media folder is
// dropped and the rest resolved under the media folder (ResolveContentPath); false when it
// would leave it.
bool ResolveMediaName(const char* name, char* out, size_t size);

// Reads a whole media file (a name that ResolveMediaName accepts) through the global resource
// pack, from the media folder. False when the name is refused or the file cannot be read.
bool ReadMediaFile(const char* name, std::vector<uint8_t>* bytes);

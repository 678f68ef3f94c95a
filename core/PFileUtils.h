#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

class PString;

// Whole files, unique names, folders, file times and path texts.

// Creates or truncates the disk file and writes size bytes; true when all were written.
// The bytes go to a temporary name beside the file, which is then renamed into place, so
// a failed write leaves the old file as it was. Not through the pack.
bool WriteWholeFile(const char* name, const void* buffer, int size);
// Tests: runs with the temporary name once WriteWholeFile has written and closed it, just
// before the rename (null removes it).
void SetWholeFileBeforeRenameHook(void (*hook)(const char* temporaryPath));

// A plain file name: 1-259 bytes, no '\\' or '/', not "." or "..", no control character.
// A name from outside data becomes part of a path only when this holds.
bool IsPlainFileName(const char* name);
// A plain base name: a plain file name (above) with no ':' and no "..". The only form in
// which a name from outside content (custom and workshop levels, saves) becomes a path.
bool IsPlainBaseName(const char* name);

// The one rule by which a name read from content becomes a file path. path is folder + name
// with '\\' and '/' both separating, "." and ".." parts resolved and '/' between parts; it
// must stay under root, where folder is root or a folder below it (a folder that does not
// start with root, or any folder when root is empty, bounds the path itself). Refused, with
// path empty and false: an empty, absolute or drive-qualified name, a path that leaves its
// bound, and, when the content is not trusted, any name that is not a plain base name. The
// caller logs the refusal with the file the name came from.
bool ResolveContentPath(const char* root, const char* folder, const char* name, bool trusted,
                        PString& path);
// The same path into out, of size bytes: its length, -1 when refused, -2 when size is less
// than the folder's and the name's lengths and three; out is empty unless the path was made.
int ResolveContentPath(const char* root, const char* folder, const char* name, bool trusted,
                       char* out, size_t size);
// Why ResolveContentPath refuses a name, for the caller's log line: "leaves the data
// folder" for trusted content, "is not a plain file name" for outside content.
const char* ContentPathRefusal(bool trusted);

// A 32-character unique name in buffer (at least 33 bytes): the local time as
// "%04d%02d%02d%02d%02d%02d__", then four groups "%04x" of NextRandom.
void MakeTimeStampName(char* buffer);
// The same for a given local time.
void MakeTimeStampName(char* buffer, const std::tm& localTime);

// Creates every missing folder of the path; the part after the last separator is a file
// name and is never created. '\\' and '/' both separate. True when nothing had to be
// created, else the result of the last creation (it stops at the first failure).
bool CreateDirectoryPath(const char* path);

// Seconds since 1970-01-01 00:00 UTC of a 64-bit FILETIME (100 ns units since 1601).
uint64_t FileTimeToUnixTime(uint64_t fileTime);
// The FILETIME of a POSIX time.
uint64_t UnixTimeToFileTime(int64_t seconds, long nanoseconds);

// Every '\\' becomes '/'; with resolveParents each ".." component is removed with the
// component before it and a leading "../" is dropped.
void NormalisePath(PString& path, bool resolveParents);
// The file-name part of path ('\\' and '/' both separate) without its last extension.
void GetFileTitle(const char* path, PString& title);

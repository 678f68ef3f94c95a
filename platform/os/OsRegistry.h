#pragma once
#include <cstdint>

// The registry, stood in for by INI files under the configuration folder (OsGetConfigFolder).
// A key path names a folder, with a leading "Software" left out: "Software\Tesmaro\Korvanta" is
// "<config>/Tesmaro/Korvanta/"; its values are in "registry.ini" there, one section per root
// key ("[HKEY_LOCAL_MACHINE]"), one line per value:
//   Name=dword:1280          a 4-byte number
//   Name=sz:text             text (\\, \n, \r, \t and \xHH escapes), stored size = length + 1
//   Name=sz,260:text         text stored with a byte size of its own (zeros behind the text)
//   Name=hex(3):0a0b0c       any other type or size, as bytes
// Value names compare without regard to ASCII letter case. Each change rewrites the file through
// a temporary name that is renamed into place.

enum class OsRegRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

// Value types (the Windows numbers).
constexpr uint32_t OS_REG_NONE = 0;
constexpr uint32_t OS_REG_SZ = 1;
constexpr uint32_t OS_REG_EXPAND_SZ = 2;
constexpr uint32_t OS_REG_BINARY = 3;
constexpr uint32_t OS_REG_DWORD = 4;

// Results (the Windows error numbers).
constexpr long OS_REG_SUCCESS = 0;
constexpr long OS_REG_FILE_NOT_FOUND = 2;
constexpr long OS_REG_ACCESS_DENIED = 5;
constexpr long OS_REG_INVALID_HANDLE = 6;
constexpr long OS_REG_INVALID_PARAMETER = 87;
constexpr long OS_REG_MORE_DATA = 234;

// Largest value the stand-in keeps.
constexpr uint32_t OS_REG_MAX_VALUE_BYTES = 1u << 20;

struct OsRegKeyRecord;
using OsRegKey = OsRegKeyRecord*;

// Opens the key, creating its folder when missing. Path components are separated by '\' and must
// be plain names (no '/', ".", ".." or empty parts).
long OsRegCreateKey(OsRegRoot root, const char* path, OsRegKey* key);
long OsRegCloseKey(OsRegKey key);

// Reads a value. size is in/out: the room in data, then the value's byte size. A value larger
// than the room gives OS_REG_MORE_DATA and leaves data untouched; a null data asks for the size.
long OsRegQueryValue(OsRegKey key, const char* name, uint32_t* type, void* data, uint32_t* size);

// Stores size bytes of data under name with the given type (text types keep the text up to its
// first zero within size, and size itself).
long OsRegSetValue(OsRegKey key, const char* name, uint32_t type, const void* data, uint32_t size);

// The file that holds the key's values (for diagnostics).
const char* OsRegKeyFile(OsRegKey key);

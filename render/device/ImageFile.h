#pragma once
#include <cstddef>
#include <cstdint>

// What the image readers and writers report. Every reader bounds each size and count by the
// bytes it was given and answers one of these instead of reading past them.
enum EImageResult : int {
  IMAGE_OK = 0,
  IMAGE_UNREADABLE,   // missing, empty or unreadable file (DDS: no message)
  IMAGE_NOT_DDS,      // "%s: NOT a DDS file!"
  IMAGE_UNSUPPORTED,  // "%s: Unsupported texture type!"
  IMAGE_TRUNCATED,    // the data is shorter than the header declares
  IMAGE_BAD_SIZE,     // zero or oversized width or height
  IMAGE_BAD_DEPTH,    // bits per pixel the image cannot hold
  IMAGE_BAD_PNG,      // bad signature or a libpng error
  IMAGE_NO_MEMORY,
  IMAGE_WRITE_FAILED,
};

// Largest width or height any reader accepts.
constexpr int kImageMaxSide = 16384;

// The log text of a result for a file name; detail (may be null) is appended to PNG errors.
// Writes at most size bytes with a terminator; an OK result gives "".
void FormatImageResult(char* buffer, size_t size, EImageResult result, const char* name,
                       const char* detail);
// Logs a failed result at level 0 of the application log, naming the file; nothing for
// IMAGE_OK and for a file that is simply missing (the texture loader then tries the next
// format).
void LogImageResult(EImageResult result, const char* name, const char* detail = nullptr);

bool IsPowerOfTwo(int value);

// Copies 32-bit pixels into a new zeroed heap 0 block whose sizes are rounded up to powers of
// two; scale := old size / new size per axis. Sizes that are already powers of two give a
// plain copy and scale 1, 1. Null when the block cannot be had or a size is not positive.
uint8_t* PadToPowerOfTwo(const uint8_t* pixels, int* width, int* height, float scale[2]);

// Heap 0 blocks (16-byte aligned) for pixel data; FreeImageBlock ignores null.
uint8_t* AllocImageBlock(size_t size, bool zeroed);
void FreeImageBlock(void* block);

// The whole file, loose or packed, through the global resource pack, in a block to free with
// FreeImageFile; null (length 0) when it is missing, empty or unreadable.
uint8_t* ReadImageFile(const char* name, size_t* length);
void FreeImageFile(void* bytes);
// Writes bytes to a disk file through a temporary name renamed into place, so a failed write
// leaves an old file as it was. False when the file cannot be created or written.
bool WriteImageFile(const char* name, const void* bytes, size_t size);

#pragma once
#include <cstdint>

// Turns an indexed triangle list into one triangle strip with degenerate joins, ordered for a
// 24-entry vertex cache.

// Flags of BuildTriangleStrip.
constexpr int kStripSimpleJoin = 0x1;   // join whole strips by parity and reuse only
constexpr int kStripAsTriangles = 0x2;  // return a triangle list in strip order

// Returns the number of output indices and a new index list from the array heap that the caller
// frees with PHeapManager::Free; 0 and no list for no triangles or no indices (or when the heap
// cannot serve).
int BuildTriangleStrip(int triangleCount, const uint16_t* indices, int* outCount,
                       uint16_t** outIndices, int flags);

// Misses of a fresh 24-entry first-in-first-out vertex cache over the indices.
int CountCacheMisses(int indexCount, const uint16_t* indices);

// Writes the triangles of a strip (degenerate ones dropped, alternate ones turned back to the
// strip's winding) to output, which holds 3 x (indexCount - 2) indices; returns the number of
// indices written.
int StripToTriangles(int indexCount, const uint16_t* strip, uint16_t* output);

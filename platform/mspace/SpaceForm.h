/*
 * Holds one list of declarations as a macro, which each form expands inside its own namespace.
 * Both forms thus offer the same signatures over separate Space types, and the alias impl in
 * MSpace.cpp can stand for either without a virtual call.
 */
#pragma once
// The operations both space forms provide, declared inside each form's namespace; MSpace.cpp
// forwards the public interface to the form the build uses.
#include "platform/mspace/MSpace.h"

#include <cstddef>

// Space stays incomplete here, so its layout is private to each form's source. Changing a
// signature means changing the definitions in both forms and the forwarding call.
#define KORVANTA_SPACE_FORM_INTERFACE                                     \
  struct Space;                                                           \
  Space* Create(void* base, std::size_t size);                            \
  void Destroy(Space* space);                                             \
  void* Malloc(Space* space, std::size_t bytes);                          \
  void* Memalign(Space* space, std::size_t alignment, std::size_t bytes); \
  void* Realloc(Space* space, void* block, std::size_t bytes);            \
  void Free(void* block);                                                 \
  void FreeRun(void* const* blocks, int count);                           \
  Space* Owner(const void* block);                                        \
  std::size_t UsableSize(const void* block);                              \
  MSpaceUsage Usage(const Space* space);                                  \
  std::size_t Footprint(const Space* space);                              \
  void SetFootprintLimit(Space* space, std::size_t limit);                \
  std::size_t FootprintLimit(const Space* space);

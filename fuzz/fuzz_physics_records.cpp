// Physics node records from outside data: actors with their shapes, materials, damage types
// with their node lists, fluids, emitters and the level physics, read with the factory and
// the class descriptions; a node that was read writes a record of exactly the size it reports.
#include <cstddef>
#include <cstdint>

#include "FuzzNodeRecords.h"
#include "FuzzPhysicsClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PrepareFuzzPhysics();
  ReadBackNodeRecords(data, size, 16, [](PNode* node) { delete node; });
  return 0;
}

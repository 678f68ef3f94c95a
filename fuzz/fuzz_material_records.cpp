// Material, super material and texture records from outside data (level and scene files):
// each record is read through the factory; a node that was read writes a record of exactly
// the size it reports.
#include <cstddef>
#include <cstdint>

#include "FuzzMaterialClasses.h"
#include "FuzzNodeRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool registered = (RegisterMaterialFuzzClasses(), true);
  (void)registered;
  ReadBackNodeRecords(data, size, 8, [](PNode* node) {
    node->FinalCleanup();
    delete node;
  });
  ChangedMaterialList().Clear();
  return 0;
}

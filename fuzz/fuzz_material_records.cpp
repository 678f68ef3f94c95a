// Material, super material and texture records from outside data (level and scene files):
// each record is read through the factory; a node that was read writes a record of exactly
// the size it reports.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzMaterialClasses.h"
#include "core/PStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool registered = (RegisterMaterialFuzzClasses(), true);
  (void)registered;
  PStream in;
  if (in.OpenReadMemory(data, std::uint32_t(size)) != 1) {
    return 0;
  }
  for (int i = 0; i < 8 && !in.HasError() && in.BytesLeft() > 0; ++i) {
    PNode* node = in.ReadNewNode();
    if (node == nullptr) {
      continue;
    }
    PStream out;
    out.OpenWriteMemory();
    const int expected = node->GetStreamSize(&out);
    node->WriteToStream(&out);
    if (std::uint32_t(expected) != out.GetMemory().size) {
      std::abort();
    }
    out.Close();
    node->FinalCleanup();
    delete node;
  }
  in.Close();
  ChangedMaterialList().Clear();
  return 0;
}

// Node records from outside data: every record is read with the factory and the class
// descriptions; a node that was read writes a record of exactly the size it reports.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzNodeClasses.h"
#include "core/PStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool registered = (RegisterFuzzNodeClasses(), true);
  (void)registered;
  PStream in;
  if (in.OpenReadMemory(data, std::uint32_t(size)) != 1) {
    return 0;
  }
  for (int i = 0; i < 16 && !in.HasError() && in.BytesLeft() > 0; ++i) {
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
    delete node;
  }
  in.Close();
  return 0;
}

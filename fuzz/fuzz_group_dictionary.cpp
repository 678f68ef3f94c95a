// Group dictionaries are outside input: any bytes must give whole entries or end the
// dictionary, without reading out of bounds; every entry can be looked up and finished.
#include <cstdint>
#include <cstdlib>

#include "FuzzImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) {
    return 0;
  }
  RegisterImportFuzzClasses();
  PNodeCreateFilterScope placed(&AdmitPlacedClass);
  PGroupDictionary dictionary;
  dictionary.LoadFromMemory(data, std::uint32_t(size), "fuzz.dic");
  for (int i = 0; i < dictionary.GetCount(); ++i) {
    PDNode* group = dictionary.GetEntry(i)->group;
    if (group == nullptr || dictionary.HasGroup(group->GetName()) != 1) {
      std::abort();
    }
  }
  return 0;
}

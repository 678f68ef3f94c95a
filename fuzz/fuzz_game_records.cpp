// Node records of the game's classes from outside data: every record is read with the factory
// and the game's class descriptions; a node that was read writes a record of exactly the size
// it reports.
#include <cstddef>
#include <cstdint>

#include "FuzzGameClasses.h"
#include "FuzzNodeRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RegisterFuzzGameClasses();
  ReadBackNodeRecords(data, size, 16, [](PNode* node) { delete node; });
  return 0;
}

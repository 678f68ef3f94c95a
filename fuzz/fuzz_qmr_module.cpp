// Rule modules are read from beside the executable: any bytes must load or be refused without
// reading or writing out of bounds, and a loaded module must decode any code without fault.
#include <cstdint>
#include <cstdlib>

#include "core/crash/QmrDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QmrDecoder decoder;
  static SQmrInstruction instructions[kQmrMaxInstructions];
  static char lines[kQmrMaxInstructions][kQmrTextSize];
  if (!decoder.LoadRuleModuleData(data, size)) {
    if (decoder.IsLoaded()) {
      std::abort();
    }
    return 0;
  }
  static const uint8_t code[] = {0x55, 0x48, 0x89, 0xE5, 0x66, 0x89, 0xC8, 0xC7, 0x00, 0x01,
                                 0x00, 0x00, 0x00, 0xE8, 0x10, 0x00, 0x00, 0x00, 0xC3, 0x0F,
                                 0x1F, 0x44, 0x00, 0x00, 0xF3, 0x0F, 0x1E, 0xFA, 0x64, 0x48};
  int fault = -1;
  decoder.DisassembleWindow(code, sizeof code, 0x1000, 0x1004, instructions, lines,
                            kQmrMaxInstructions, &fault);
  const int window = size < 256 ? static_cast<int>(size) : 256;
  decoder.DisassembleWindow(data, window, 0x400000, 0x400000, instructions, lines,
                            kQmrMaxInstructions, &fault);
  char name[kQmrTextSize];
  decoder.LookUpSymbol(0x400010, name, sizeof name);
  return 0;
}

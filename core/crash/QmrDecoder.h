#pragma once
#include <cstddef>
#include <cstdint>

// The crash report's instruction decoder. It knows no instruction itself: a rule module
// (".qmr") holds rule sets whose rules pair a byte pattern with a result template. The module
// is packed; loading checks its header, expands the rules into the work space behind the
// module copy and notes an optional symbol block behind the rules. Every size and count in a
// module is checked against the bytes left, so a bad module is refused without reading or
// writing past its buffers.
//
// All storage is inside the object (no allocation), and loading a file uses only open, read
// and close, so a decoder can be used from a signal handler.

inline constexpr int kQmrHeaderSize = 64;
inline constexpr char kQmrModuleMagic[] = "] Quellmarin disasm module";  // from byte 6
inline constexpr char kQmrSymbolMagic[] = "] Quellmarin symbolic debug information";
inline constexpr size_t kQmrWorkSpace = 64 * 1024;  // behind the module copy
inline constexpr size_t kQmrCaptureArea = 128;      // 32 capture slots of 32 bits
inline constexpr size_t kQmrTextSize = 256;         // the longest text of one instruction
inline constexpr size_t kQmrMaxFileSize = 192 * 1024;
inline constexpr int kQmrMaxCaptures = 32;
inline constexpr int kQmrMaxInstructions = 1024;

// One decoded instruction of a window: its place in the copy and its length in bytes.
struct SQmrInstruction {
  int position;
  int length;
};

class QmrDecoder {
 public:
  QmrDecoder() = default;
  QmrDecoder(const QmrDecoder&) = delete;
  QmrDecoder& operator=(const QmrDecoder&) = delete;

  // Reads and checks the file, expands its rules and notes its symbol block. False (nothing
  // loaded) for a missing, unreadable, malformed or oversize file.
  bool LoadRuleModuleFile(const char* path);
  // The same for a module in memory (the built-in copy).
  bool LoadRuleModuleData(const uint8_t* data, size_t length);
  // Drops the module (and its symbols).
  void Unload();
  bool IsLoaded() const { return m_setCount > 0; }
  int GetSetCount() const { return m_setCount; }

  // Checks a symbol block's header and notes its tables; false (no look-up) for a bad one.
  bool LoadSymbols(const uint8_t* block, size_t length);
  bool HasSymbols() const { return m_symbols != nullptr; }
  // The name of the symbol holding address ("class::member", "class::~class" or a plain
  // name) into text; the offset of address from the symbol's start, or -1 when none holds it.
  long LookUpSymbol(uint64_t address, char* text, size_t textSize) const;

  // Clears the operand-size flag, the prefix flags and the segment override.
  void ResetState();
  // Tries the rules of set (0 = the root set) on bytes (count available; real address of the
  // first byte) in order; the first matching pattern formats its result into text. The
  // number of bytes consumed, or -1 when no rule matches. The state flags persist.
  int DecodeInstruction(int set, const uint8_t* bytes, int available, uint64_t address, char* text,
                        size_t textSize);

  // Decodes a window copy (its first byte at real address start) instruction by instruction,
  // prefixes joined to their instruction, into instructions and lines (each "%-7s %s" of the
  // mnemonic and its operands, lineSize bytes each). faultIndex receives the index of the
  // instruction that starts at fault, or -1. The number of instructions decoded.
  int DisassembleWindow(const uint8_t* copy, int size, uint64_t start, uint64_t fault,
                        SQmrInstruction* instructions, char (*lines)[kQmrTextSize],
                        int maxInstructions, int* faultIndex);

 private:
  struct Output;
  struct Captures;

  bool LoadCopy(size_t fileSize);
  bool Expand(const uint8_t* packed, size_t packedSize, size_t expandedSize);
  int Match(int set, const uint8_t* bytes, int available, uint64_t address, Output& out, int depth);
  bool Format(const uint8_t* result, int length, const Captures& captures, uint64_t next,
              Output& out);
  void Operand(int kind, uint32_t value, int slot, const Captures& captures, uint64_t next,
               Output& out);
  void WithSymbol(uint64_t value, const char* number, Output& out);

  // The module copy, followed by the work space of the expansion.
  uint8_t m_block[kQmrMaxFileSize + kQmrWorkSpace] = {};
  size_t m_fileSize = 0;
  const uint8_t* m_table = nullptr;  // the expanded table, in m_block behind the copy
  size_t m_tableSize = 0;
  int m_setCount = 0;  // N: sets 1..N, the root is entry 0 (= set N)

  const uint8_t* m_symbols = nullptr;
  size_t m_symbolsSize = 0;

  // The state of one instruction.
  bool m_operandSize = false;
  bool m_flags[3] = {};  // prefix flags B, C, D
  int m_segment = 0;     // 0 none, 1-6 cs, ss, ds, es, fs, gs

  // Texts of sub-decodings; a capture slot holds the index.
  static constexpr int kSubTexts = 16;
  char m_subTexts[kSubTexts][kQmrTextSize] = {};
  int m_subTextCount = 0;

  // Rules one instruction may try, sub-decodings included: a module whose sub-decodings
  // backtrack into each other ends in bounded time instead of exploring every combination.
  static constexpr int kRuleBudget = 1 << 15;
  int m_ruleBudget = 0;
};

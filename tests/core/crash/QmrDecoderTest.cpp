/*
 * Checks that rule source, packed into a module, makes the decoder turn x86 bytes into the
 * expected text, and that damaged modules are refused. A decoding test packs its rules with
 * Module, loads them into the fixture's decoder and only then compares the text from Decode.
 * Symbol tests append a hand-built block after the packed rules, which gives branch targets their
 * names. The last two tests hold the built-in module to the rules file in the content folder, byte
 * for byte, and decode x86-64 encodings with it.
 */
#include "core/crash/QmrDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/crash/BuiltinRuleModule.h"
#include "support/TestEnv.h"
#include "tools/qmrbuild/QmrRules.h"

namespace {

// A parse error is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value; packing then goes on with whatever was parsed.
std::vector<uint8_t> Module(const std::string& source) {
  SQmrSource parsed;
  std::string error;
  EXPECT_TRUE(ParseQmrSource(source, &parsed, &error)) << error;
  return PackQmrModule(parsed);
}

// A small module: the operand-size prefix and "mov r/m32, r32" over a ModRM set.
const char kMovRules[] =
    "set modrm\n"
    "C0/C0 => {1:rv:lo}\n"
    "00/C0 => [{1:r32:lo}]\n"
    "set root\n"
    "66 => <opsize>\n"
    "89 sub:modrm => mov {3:text}, {2:rv:mid}\n"
    "EB imm:1 => jmp {2:rel8}\n"
    "E8 imm:4 => call {2:rel32}\n"
    "C3 => ret\n";

// The test framework makes a new fixture for each test, so rules and symbols loaded by one test do
// not reach the next.
struct Decoder : ::testing::Test {
  std::unique_ptr<QmrDecoder> decoder = std::make_unique<QmrDecoder>();

  std::string Decode(std::vector<uint8_t> bytes, uint64_t address = 0x1000) {
    char text[kQmrTextSize];
    // Reset once for each instruction and not inside the loop: the operand size set by 66 must
    // still hold when 89 is decoded, but must not leak into the next Decode.
    decoder->ResetState();
    int pos = 0;
    text[0] = 0;
    while (text[0] == 0 && pos < static_cast<int>(bytes.size())) {
      // Data, remaining size and address move on together, so a relative target stays right behind
      // a prefix.
      const int n =
          decoder->DecodeInstruction(0, bytes.data() + pos, static_cast<int>(bytes.size()) - pos,
                                     address + pos, text, sizeof text);
      if (n < 0) {
        return "<none>";
      }
      pos += n;
    }
    return text;
  }
};

TEST_F(Decoder, OperandSizePrefixGivesTheSixteenBitName) {
  const std::vector<uint8_t> module = Module(kMovRules);
  ASSERT_TRUE(decoder->LoadRuleModuleData(module.data(), module.size()));
  EXPECT_EQ(decoder->GetSetCount(), 2);
  // ModRM C8 is 11 001 000 in binary: the top bits pick the C0/C0 rule, the low field 0 is eax and
  // the middle field 1 is ecx. Below, 03 is 00 000 011, so the 00/C0 rule gives [ebx].
  EXPECT_EQ(Decode({0x89, 0xC8}), "mov eax, ecx");
  EXPECT_EQ(Decode({0x66, 0x89, 0xC8}), "mov ax, cx");
  EXPECT_EQ(Decode({0x89, 0x03}), "mov [ebx], eax");
  EXPECT_EQ(Decode({0x89}), "<none>");  // the ModRM byte is missing
  // Targets count from the end of the instruction, in hex: 2000 + 2 - 2 = 2000 here, and 2000 + 5
  // + 10 = 2015 for the call.
  EXPECT_EQ(Decode({0xEB, 0xFE}, 0x2000), "jmp 00002000");
  EXPECT_EQ(Decode({0xE8, 0x10, 0x00, 0x00, 0x00}, 0x2000), "call 00002015");
}

TEST_F(Decoder, WindowLinesMarkTheFaultAndJoinPrefixes) {
  const std::vector<uint8_t> module = Module(kMovRules);
  ASSERT_TRUE(decoder->LoadRuleModuleData(module.data(), module.size()));
  const uint8_t code[] = {0x66, 0x89, 0xC8, 0x89, 0x03, 0xC3, 0xF4};
  SQmrInstruction instructions[8];
  char lines[8][kQmrTextSize];
  // Starts as a value that is no index, so the check below fails unless the call stores its
  // result.
  int fault = -2;
  const int n =
      decoder->DisassembleWindow(code, sizeof code, 0x4000, 0x4003, instructions, lines, 8, &fault);
  ASSERT_EQ(n, 3);  // 0xF4 has no rule: the window ends there
  // 0x4003 is offset 3, just behind the three bytes of 66 89 C8, so the fault is in the second
  // instruction.
  EXPECT_EQ(fault, 1);
  EXPECT_EQ(instructions[0].position, 0);
  EXPECT_EQ(instructions[0].length, 3);
  // Window lines pad the name to eight columns when operands follow, unlike the single space in
  // the text from Decode.
  EXPECT_STREQ(lines[0], "mov     ax, cx");
  EXPECT_STREQ(lines[1], "mov     [ebx], eax");
  EXPECT_STREQ(lines[2], "ret");
}

// A symbol block: one code segment from 0x400000, symbols of 0x10 and 0x20 bytes and the
// closing delta; "Grid::Grid" (a constructor) and the plain "main".
std::vector<uint8_t> SymbolBlock() {
  // The zeros fill the header text up to 64 bytes. Six 32-bit numbers follow at offsets 64 to 87,
  // then deltas, class names and records, then two closing numbers. ABadSymbolBlockIsIgnored
  // changes a byte by its offset, so a new layout must be followed there.
  std::vector<uint8_t> block(64, 0);
  const char header[] = "[01|01] Quellmarin symbolic debug information";
  std::memcpy(block.data(), header, sizeof header - 1);
  // Each delta is added to the address before it: the symbols start at 400000 and 400010, and the
  // second ends before 400030.
  const std::vector<uint8_t> deltas = {0x10, 0x20, 0x81, 0x00};
  const std::string classes = std::string("Grid") + '\0';
  const std::string records = std::string("\x01\x01\x01", 3) + '\0' + "main" + '\0';
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      block.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
  };
  u32(0);
  u32(static_cast<uint32_t>(deltas.size() + 4));
  u32(static_cast<uint32_t>(classes.size()));
  u32(static_cast<uint32_t>(records.size()));
  u32(1);
  u32(0x400000);
  block.insert(block.end(), deltas.begin(), deltas.end());
  block.insert(block.end(), classes.begin(), classes.end());
  block.insert(block.end(), records.begin(), records.end());
  u32(0x400000);
  u32(0x1000);
  return block;
}

TEST_F(Decoder, BranchTargetsShowTheirSymbol) {
  std::vector<uint8_t> module = Module(kMovRules);
  const std::vector<uint8_t> symbols = SymbolBlock();
  // The loader takes what follows the packed rules as the symbol block.
  module.insert(module.end(), symbols.begin(), symbols.end());
  ASSERT_TRUE(decoder->LoadRuleModuleData(module.data(), module.size()));
  ASSERT_TRUE(decoder->HasSymbols());
  char name[kQmrTextSize];
  // The result is the distance from the symbol's start, so 0 is an exact hit and -1 means no
  // symbol.
  EXPECT_EQ(decoder->LookUpSymbol(0x400004, name, sizeof name), 4);
  EXPECT_STREQ(name, "Grid::Grid");
  EXPECT_EQ(decoder->LookUpSymbol(0x400010, name, sizeof name), 0);
  EXPECT_STREQ(name, "main");
  EXPECT_EQ(decoder->LookUpSymbol(0x400030, name, sizeof name), -1);  // the closing delta
  EXPECT_EQ(decoder->LookUpSymbol(0x500000, name, sizeof name), -1);  // no segment
  // "call" into main's start and into Grid::Grid + 8.
  EXPECT_EQ(Decode({0xE8, 0x0B, 0x00, 0x00, 0x00}, 0x400000), "call main (00400010)");
  // 400000 + 2 + 6 = 400008 lies 8 bytes into the first symbol. The call above reaches 400000 + 5
  // + B = 400010, a symbol's first byte, and so shows no offset.
  EXPECT_EQ(Decode({0xEB, 0x06}, 0x400000), "jmp Grid::Grid+08 (00400008)");
}

TEST_F(Decoder, ABadSymbolBlockIsIgnored) {
  std::vector<uint8_t> module = Module(kMovRules);
  std::vector<uint8_t> symbols = SymbolBlock();
  // Offset 76 holds the low byte of the record table's size, which turns from 9 into 255.
  symbols[76] = 0xFF;  // the record table would run past the block
  module.insert(module.end(), symbols.begin(), symbols.end());
  // Symbols are optional: the rules still load, and targets print as plain numbers.
  ASSERT_TRUE(decoder->LoadRuleModuleData(module.data(), module.size()));
  EXPECT_FALSE(decoder->HasSymbols());
  EXPECT_EQ(Decode({0xE8, 0x0B, 0x00, 0x00, 0x00}, 0x400000), "call 00400010");
}

// Every malformed module is refused; each lives in a buffer of exactly its size, so that a
// read past it would be caught by the address sanitizer.
TEST_F(Decoder, MalformedModulesAreRefused) {
  const std::vector<uint8_t> good = Module(kMovRules);
  // Overwrites a little-endian number in place. The cases use it for the packed size at 64 and the
  // expanded size at 68; the packed data starts at 72.
  auto put32 = [](std::vector<uint8_t>& m, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      m[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
  };
  struct Case {
    const char* what;
    void (*change)(std::vector<uint8_t>&);
  };
  // The cases hold plain function pointers, so their lambdas cannot capture put32 and reach it
  // through this static pointer.
  static decltype(put32)* put = nullptr;
  put = &put32;
  const Case cases[] = {
      {"byte 3 is not |", [](std::vector<uint8_t>& m) { m[3] = '#'; }},
      {"no [ at byte 0", [](std::vector<uint8_t>& m) { m[0] = ' '; }},
      {"wrong magic", [](std::vector<uint8_t>& m) { m[10] = 'X'; }},
      {"cut header", [](std::vector<uint8_t>& m) { m.resize(70); }},
      {"packed size past the file", [](std::vector<uint8_t>& m) { (*put)(m, 64, 0x7FFFFFFF); }},
      {"packed size zero", [](std::vector<uint8_t>& m) { (*put)(m, 64, 0); }},
      {"expansion past the work space", [](std::vector<uint8_t>& m) { (*put)(m, 68, 65536); }},
      {"expansion larger than declared", [](std::vector<uint8_t>& m) { (*put)(m, 68, 20); }},
      {"no sets", [](std::vector<uint8_t>& m) { m[72] = 0; }},
      {"more sets than the data holds", [](std::vector<uint8_t>& m) { m[72] = 40; }},
      {"rules cut off",
       [](std::vector<uint8_t>& m) {
         m.resize(m.size() - 3);
         (*put)(m, 64, static_cast<uint32_t>(m.size() - 72));
       }},
      {"literal count past the data", [](std::vector<uint8_t>& m) { m[74] = 0xFF; }},
      {"history head larger than its slot", [](std::vector<uint8_t>& m) { m[73] = 0x07; }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    c.change(bad);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bad.size()]);
    std::memcpy(exact.get(), bad.data(), bad.size());
    EXPECT_FALSE(decoder->LoadRuleModuleData(exact.get(), bad.size())) << c.what;
    EXPECT_FALSE(decoder->IsLoaded()) << c.what;
  }
  // The same decoder must still accept a good module after all the refusals.
  EXPECT_TRUE(decoder->LoadRuleModuleData(good.data(), good.size()));
}

TEST_F(Decoder, FilesAreCheckedAndOversizeOnesRefused) {
  const std::string dir = testenv::FreshDir("qmr");
  const std::vector<uint8_t> good = Module(kMovRules);
  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path reaches the loader.
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return dir + "/" + name;
  };
  EXPECT_TRUE(decoder->LoadRuleModuleFile(write("good.qmr", good).c_str()));
  EXPECT_EQ(Decode({0x66, 0x89, 0xC8}), "mov ax, cx");
  std::vector<uint8_t> big = good;
  big.resize(kQmrMaxFileSize + 1, 0);  // a huge "symbol block"
  EXPECT_FALSE(decoder->LoadRuleModuleFile(write("big.qmr", big).c_str()));
  EXPECT_FALSE(decoder->LoadRuleModuleFile((dir + "/missing.qmr").c_str()));
  std::vector<uint8_t> bar = good;
  bar[3] = 'x';
  EXPECT_FALSE(decoder->LoadRuleModuleFile(write("bar.qmr", bar).c_str()));
}

// A rule that decodes itself again without consuming must end, not recurse for ever.
TEST_F(Decoder, SelfReferenceEnds) {
  const std::vector<uint8_t> module = Module("set loop\nsub:loop => x\nset root\nsub:loop => y\n");
  ASSERT_TRUE(decoder->LoadRuleModuleData(module.data(), module.size()));
  EXPECT_EQ(Decode({0x90}), "<none>");
}

// Rules whose sub-decodings all fail after trying each other (four alternatives, sixteen deep)
// would take 4^16 tries; the decoder gives up on the instruction instead.
TEST_F(Decoder, BacktrackingSubDecodingsEnd) {
  const std::vector<uint8_t> module = Module(
      "set loop\nsub:loop => a\nsub:loop => b\nsub:loop => c\nsub:loop => d\n"
      "set root\nsub:loop => y\n90 => nop\n");
  ASSERT_TRUE(decoder->LoadRuleModuleData(module.data(), module.size()));
  // Root also has a rule for 90, but giving up ends the whole instruction, so "nop" does not
  // appear.
  EXPECT_EQ(Decode({0x90}), "<none>");
}

std::string Source() {
  std::ifstream in(std::string(KORVANTA_SOURCE_DIR) + "/content/crash/x86-64.rules");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A change to the rules file or to the packer's output fails here until the built-in array is made
// again to match.
TEST(BuiltinRules, AreTheShippedSourcePackedTheSameEveryTime) {
  const std::vector<uint8_t> first = Module(Source());
  EXPECT_EQ(first, Module(Source()));
  // ASSERT, because the memcmp below reads first.size() bytes from the built-in array.
  ASSERT_EQ(first.size(), kBuiltinRuleModuleSize);
  EXPECT_EQ(std::memcmp(first.data(), kBuiltinRuleModule, first.size()), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kBuiltinRuleModule), 33),
            "[01|01] Quellmarin disasm module ");
}

TEST_F(Decoder, BuiltinRulesDecodeCompiledCode) {
  ASSERT_TRUE(decoder->LoadRuleModuleData(kBuiltinRuleModule, kBuiltinRuleModuleSize));
  struct Case {
    std::vector<uint8_t> bytes;
    const char* text;
  };
  // Decode starts at 1000, so 74 02 jumps to 1000 + 2 + 2 = 1004. Displacements are signed: F8
  // prints as -08.
  const Case cases[] = {
      {{0x55}, "push rbp"},
      {{0x48, 0x89, 0xE5}, "mov rbp, rsp"},
      {{0x89, 0xC8}, "mov eax, ecx"},
      {{0x66, 0x89, 0xC8}, "mov ax, cx"},
      {{0xC7, 0x00, 0x01, 0x00, 0x00, 0x00}, "mov dword [rax], 00000001"},
      {{0x48, 0x8B, 0x45, 0xF8}, "mov rax, [rbp-08]"},
      {{0x48, 0x8B, 0x44, 0x24, 0x10}, "mov rax, [rsp+10]"},
      {{0x64, 0x48, 0x8B, 0x04, 0x25, 0x28, 0x00, 0x00, 0x00}, "mov rax, fs:[00000028]"},
      {{0x48, 0x8D, 0x05, 0x10, 0x00, 0x00, 0x00}, "lea rax, [rip+10]"},
      {{0x48, 0x83, 0xEC, 0x08}, "sub rsp, 08"},
      {{0x31, 0xC0}, "xor eax, eax"},
      {{0xFF, 0xD0}, "call rax"},
      {{0x74, 0x02}, "je 00001004"},
      {{0xF3, 0x0F, 0x1E, 0xFA}, "endbr64"},
      {{0xC3}, "ret"},
      {{0x0F, 0x0B}, "ud2"},
      {{0xD6}, "db d6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.text);
  }
}

}  // namespace

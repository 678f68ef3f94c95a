#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The rule source of the crash report's instruction decoder, and its packing into a rule
// module (".qmr"). A source is a list of named sets of rules, one rule a line:
//
//   # comment
//   header x86-64 crash rules 1.0          (the name in the module's header)
//   set <name>                             (sets are numbered in order; the last is the root)
//   <pattern> => <result>
//
// Pattern tokens: "89" (that byte), "C0/C0" (value/mask), "*" (any byte), "imm:N" (N bytes),
// "sub:<set>" (a sub-instruction of that set), "resub:<set>" (the same, starting again at the
// previous byte), "opsize", "flagB", "flagC", "flagD" (only when that flag is set), "noseg"
// (only without a segment override).
// Result: text with "{slot:kind}", "{slot:kind:lo}" (bits 0-2), "{slot:kind:mid}" (bits 3-5)
// or "{slot:kind:shift,width}" operands (a blank before "{" joins the operand), and the state
// commands "<seg>", "<cs>", "<ss>", "<ds>", "<es>", "<fs>", "<gs>", "<opsize>", "<B>", "<C>",
// "<D>". Kinds: r32 r16 r8 mm xmm cr dr sreg st rv mmx hex8 hex16 hex32 text s8 s16 s32 rel8
// rel16 rel32.

struct SQmrRule {
  std::vector<uint8_t> pattern;  // value, mask pairs
  std::vector<uint8_t> result;
};

struct SQmrSet {
  std::string name;
  std::vector<SQmrRule> rules;
};

struct SQmrSource {
  std::string header = "rules";
  std::vector<SQmrSet> sets;
};

// Parses the source text; false with a message naming the line on an error.
bool ParseQmrSource(const std::string& text, SQmrSource* source, std::string* error);

// The rule module: the 64-byte header, the packed and expanded sizes and the packed rules
// (the packing reuses the heads and tails of the last four patterns and results).
std::vector<uint8_t> PackQmrModule(const SQmrSource& source);

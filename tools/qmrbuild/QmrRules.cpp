/*
 * Turns rule text into bytes in two stages: ParseQmrSource fills an SQmrSource with patterns and
 * results already in their byte encoding, and PackQmrModule squeezes those into a module. Rules
 * may refer to sets defined further down, so the parser notes such references and fills in their
 * numbers once all lines are read. PackPart shortens a pattern or result by what it shares with
 * recent ones, so the bytes depend on the order of the rules. The limits checked while parsing let
 * counts and indices fit their bit fields when packing.
 */
#include "tools/qmrbuild/QmrRules.h"

#include <cstring>
#include <map>
#include <sstream>

namespace {

// The kind shares a byte with a two-bit field mode in bits 5 and 6, so numbers must stay below 32.
// The map is static because ParseResult compares iterators from separate calls.
const std::map<std::string, int>& Kinds() {
  static const std::map<std::string, int> kinds = {
      {"r32", 1},    {"r16", 2},    {"r8", 3},     {"mm", 4},  {"xmm", 5},  {"cr", 6},
      {"dr", 7},     {"sreg", 8},   {"st", 9},     {"rv", 16}, {"mmx", 17}, {"hex8", 18},
      {"hex16", 19}, {"hex32", 20}, {"text", 21},  {"s8", 22}, {"s16", 23}, {"s32", 24},
      {"rel8", 25},  {"rel16", 26}, {"rel32", 27},
  };
  return kinds;
}

const std::map<std::string, int>& Commands() {
  static const std::map<std::string, int> commands = {
      {"seg", 0xE0}, {"cs", 0xE1},     {"ss", 0xE2}, {"ds", 0xE3}, {"es", 0xE4}, {"fs", 0xE5},
      {"gs", 0xE6},  {"opsize", 0xE7}, {"B", 0xE8},  {"C", 0xE9},  {"D", 0xEA},
  };
  return commands;
}

bool HexByte(const std::string& text, uint8_t* value) {
  if (text.size() != 2) {
    return false;
  }
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 16);
  *value = static_cast<uint8_t>(v);
  return *end == 0;
}

// Encodes result text so that an element's first byte tells its type: 0x20 to 0x7E is a plain
// character, 0x00 to 0x1F or 0x80 to 0x9F an operand's slot, and 0xE0 to 0xEA a state command. The
// bytes that follow a slot have meaning only through it.
bool ParseResult(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      const size_t close = text.find('>', i);
      auto it = close == std::string::npos ? Commands().end()
                                           : Commands().find(text.substr(i + 1, close - i - 1));
      if (it == Commands().end()) {
        *error = "unknown command in " + text;
        return false;
      }
      out->push_back(static_cast<uint8_t>(it->second));
      i = close;
    } else if (c == '{') {
      const size_t close = text.find('}', i);
      if (close == std::string::npos) {
        *error = "unclosed operand in " + text;
        return false;
      }
      std::stringstream fields(text.substr(i + 1, close - i - 1));
      std::string slot, kind, field;
      std::getline(fields, slot, ':');
      std::getline(fields, kind, ':');
      std::getline(fields, field);
      const int slotNumber = std::atoi(slot.c_str());
      auto it = Kinds().find(kind);
      if (slotNumber < 0 || slotNumber > 31 || it == Kinds().end()) {
        *error = "bad operand in " + text;
        return false;
      }
      bool blank = !out->empty() && out->back() == ' ';
      if (blank) {
        out->pop_back();
      }
      out->push_back(static_cast<uint8_t>(slotNumber | (blank ? 0x80 : 0)));
      if (field.empty()) {
        out->push_back(static_cast<uint8_t>(it->second));
      } else if (field == "lo") {
        out->push_back(static_cast<uint8_t>(it->second | (1 << 5)));
      } else if (field == "mid") {
        out->push_back(static_cast<uint8_t>(it->second | (2 << 5)));
      } else {
        // "3,1" gives shift 3 and width 1, stored as 0x13. Without a comma the width is 0, so the
        // range check also rejects unknown field names.
        const int shift = std::atoi(field.c_str());
        const size_t comma = field.find(',');
        const int width = comma == std::string::npos ? 0 : std::atoi(field.c_str() + comma + 1);
        if (shift < 0 || shift > 15 || width < 1 || width > 15) {
          *error = "bad field in " + text;
          return false;
        }
        out->push_back(static_cast<uint8_t>(it->second | (3 << 5)));
        out->push_back(static_cast<uint8_t>(shift | (width << 4)));
      }
      i = close;
    } else if (static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 0x7F) {
      out->push_back(static_cast<uint8_t>(c));
    } else {
      *error = "bad character in " + text;
      return false;
    }
  }
  return true;
}

// Common head and tail of two expansions, each a multiple of unit and at most limit units.
void Overlap(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t unit,
             size_t limit, size_t* head, size_t* tail) {
  size_t h = 0;
  while (h + unit <= a.size() && h + unit <= b.size() && h / unit < limit &&
         std::memcmp(a.data() + h, b.data() + h, unit) == 0) {
    h += unit;
  }
  // Counting h into the bound on a keeps tail and head apart in the new part, while in b they may
  // overlap: "abab" against "ab" gives head 2 and tail 2.
  size_t t = 0;
  while (t + unit + h <= a.size() && t + unit <= b.size() && t / unit < limit &&
         std::memcmp(a.data() + a.size() - t - unit, b.data() + b.size() - t - unit, unit) == 0) {
    t += unit;
  }
  *head = h;
  *tail = t;
}

// Packs one part against the history and records it there.
void PackPart(const std::vector<uint8_t>& part, std::vector<std::vector<uint8_t>>& history,
              size_t unit, std::vector<uint8_t>* out) {
  int bestSlot = 0;
  size_t bestHead = 0;
  size_t bestTail = 0;
  for (size_t slot = 0; slot < history.size(); ++slot) {
    size_t head = 0;
    size_t tail = 0;
    Overlap(part, history[slot], unit, 7, &head, &tail);
    if (head + tail > bestHead + bestTail) {
      bestSlot = static_cast<int>(slot);
      bestHead = head;
      bestTail = tail;
    }
  }
  // A pattern must leave its header pair non-zero: at least one literal pair or a head.
  const size_t literals = part.size() - bestHead - bestTail;
  // Two bits of slot, three of tail and three of head, which is why Overlap gets a limit of 7
  // units and the history keeps four entries. Slot 1 with tail 2 and head 3 gives 0x53.
  out->push_back(
      static_cast<uint8_t>((bestSlot << 6) | ((bestTail / unit) << 3) | (bestHead / unit)));
  // The added 1 keeps this byte non-zero even without literals, so a rule cannot look like the two
  // zero bytes that end a set. A 254-byte result without matches gives 255, the most that fits.
  out->push_back(static_cast<uint8_t>(unit == 2 ? literals / 2 + 1 : literals + 1));
  out->insert(out->end(), part.begin() + static_cast<long>(bestHead),
              part.end() - static_cast<long>(bestTail));
  history.insert(history.begin(), part);
  if (history.size() > 4) {
    history.pop_back();
  }
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

}  // namespace

bool ParseQmrSource(const std::string& text, SQmrSource* source, std::string* error) {
  std::map<std::string, int> numbers;
  // A sub or resub token whose set number is still open. Indices are kept because the vectors may
  // reallocate as they grow; rule is the index the current rule gets when it is pushed at the end
  // of its line.
  struct Pending {
    size_t set, rule, element;
    std::string name;
    bool again;
    int line;
  };
  std::vector<Pending> references;
  std::stringstream lines(text);
  std::string line;
  int lineNumber = 0;
  auto fail = [&](const std::string& message) {
    *error = "line " + std::to_string(lineNumber) + ": " + message;
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNumber;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') {
      continue;
    }
    line = line.substr(first);
    if (line.rfind("header ", 0) == 0) {
      source->header = line.substr(7);
      continue;
    }
    if (line.rfind("set ", 0) == 0) {
      SQmrSet set;
      set.name = line.substr(4);
      if (numbers.count(set.name) != 0 || source->sets.size() >= 64) {
        return fail("duplicate set or too many sets");
      }
      numbers[set.name] = static_cast<int>(source->sets.size()) + 1;
      source->sets.push_back(set);
      continue;
    }
    const size_t arrow = line.find("=>");
    if (arrow == std::string::npos || source->sets.empty()) {
      return fail("expected a rule");
    }
    SQmrRule rule;
    std::stringstream tokens(line.substr(0, arrow));
    std::string token;
    while (tokens >> token) {
      // Elements with mask 0 are special ones told apart by their value: 0 is any byte, 1 to 15 an
      // immediate's length, 16 to 20 a condition, and 0x80 upwards a set reference.
      uint8_t v = 0;
      uint8_t m = 0;
      if (token == "*") {
      } else if (token.rfind("imm:", 0) == 0) {
        const int n = std::atoi(token.c_str() + 4);
        if (n < 1 || n > 15) {
          return fail("bad " + token);
        }
        v = static_cast<uint8_t>(n);
      } else if (token.rfind("sub:", 0) == 0 || token.rfind("resub:", 0) == 0) {
        const bool again = token[0] == 'r';
        references.push_back(Pending{source->sets.size() - 1, source->sets.back().rules.size(),
                                     rule.pattern.size(), token.substr(again ? 6 : 4), again,
                                     lineNumber});
        v = 0x80;
      } else if (token == "opsize") {
        v = 16;
      } else if (token == "flagB" || token == "flagC" || token == "flagD") {
        v = static_cast<uint8_t>(17 + (token[4] - 'B'));
      } else if (token == "noseg") {
        v = 20;
      } else if (token.size() == 5 && token[2] == '/') {
        // A zero mask is refused because it would read as a special element, and so are value bits
        // outside the mask, as in "01/C0".
        if (!HexByte(token.substr(0, 2), &v) || !HexByte(token.substr(3), &m) || m == 0 ||
            (v & m) != v) {
          return fail("bad " + token);
        }
      } else if (HexByte(token, &v)) {
        m = 0xFF;
      } else {
        return fail("bad " + token);
      }
      rule.pattern.push_back(v);
      rule.pattern.push_back(m);
    }
    std::string result = line.substr(arrow + 2);
    result.erase(0, result.find_first_not_of(' '));
    result.erase(result.find_last_not_of(" \t") + 1);
    // The error string must be empty on entry: its content decides whether ParseResult's message
    // or the length message is reported.
    if (rule.pattern.empty() || rule.pattern.size() > 254 ||
        !ParseResult(result, &rule.result, error) || rule.result.size() > 254) {
      return fail(error->empty() ? "empty or long rule" : *error);
    }
    source->sets.back().rules.push_back(rule);
  }
  for (const Pending& p : references) {
    auto it = numbers.find(p.name);
    if (it == numbers.end()) {
      // fail reads lineNumber, so it is set back to the line that held the reference.
      lineNumber = p.line;
      return fail("unknown set " + p.name);
    }
    // The low six bits hold the zero-based set index, hence the cap of 64 sets: the third set
    // gives 0x82 for sub and 0xC2 for resub.
    source->sets[p.set].rules[p.rule].pattern[p.element] =
        static_cast<uint8_t>((p.again ? 0xC0 : 0x80) | (it->second - 1));
  }
  if (source->sets.empty()) {
    return fail("no set");
  }
  return true;
}

// One set with the single rule "89 => <B>" packs to 10 bytes (1 count, 4 pattern, 3 result and 2
// end bytes) and has an expanded size of 8 + 5 + 2 = 15.
std::vector<uint8_t> PackQmrModule(const SQmrSource& source) {
  std::vector<uint8_t> out(72, 0);
  const std::string header = "[01|01] Quellmarin disasm module (" + source.header + ")\r\n\x1a";
  std::memcpy(out.data(), header.data(), std::min<size_t>(header.size(), 64));
  // Patterns and results keep separate histories, and both run on across set boundaries.
  std::vector<std::vector<uint8_t>> patterns;
  std::vector<std::vector<uint8_t>> results;
  size_t expanded = (source.sets.size() + 1) * 4;
  out.push_back(static_cast<uint8_t>(source.sets.size()));
  for (const SQmrSet& set : source.sets) {
    for (const SQmrRule& rule : set.rules) {
      PackPart(rule.pattern, patterns, 2, &out);
      PackPart(rule.result, results, 1, &out);
      expanded += 2 + rule.pattern.size() + rule.result.size();
    }
    out.push_back(0);
    out.push_back(0);
    expanded += 2;
  }
  PutU32(out, 64, static_cast<uint32_t>(out.size() - 72));
  PutU32(out, 68, static_cast<uint32_t>(expanded));
  return out;
}

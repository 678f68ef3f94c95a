/*
 * Disassembles x86 machine code by interpreting a table of pattern and result rules that comes
 * from a rule module, and names addresses from the symbol block that may follow the rules. Loading
 * puts the file into one member block and expands the packed rules right behind it, so table and
 * symbols point into that block until the next load or unload. Decoding walks a rule set until a
 * pattern fits, calls itself for nested parts such as operands, and then writes the rule's result
 * as text. Prefix state (operand size, segment, flags) lives in members and carries over from one
 * decoding call to the next until it is reset.
 */
#include "core/crash/QmrDecoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/crash/CrashText.h"

namespace {

// Bounds the recursion of Match, so that a set which refers to itself without consuming a byte
// still ends.
constexpr int kMaxDepth = 16;
constexpr size_t kSymbolHeader = 88;

// Indexed by m_segment - 1, in the order of result codes 0xE1 to 0xE6. That order differs from
// kSreg, which is indexed by a three-bit field and therefore needs entries for 6 and 7 as well.
const char* const kSegments[] = {"cs", "ss", "ds", "es", "fs", "gs"};
const char* const kReg32[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
const char* const kReg16[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char* const kReg8[] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
const char* const kSreg[] = {"es", "cs", "ss", "ds", "fs", "gs", "?6s", "?7s"};

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Checks only the "[" at 0, the "|" at 3 and the magic from 6 on; the other header bytes are free.
// The length tests come first, so the comparison stays inside the header.
bool HeaderMatches(const uint8_t* data, size_t length, const char* magic) {
  const size_t magicLength = std::strlen(magic);
  if (length < static_cast<size_t>(kQmrHeaderSize) || 6 + magicLength > kQmrHeaderSize) {
    return false;
  }
  return data[0] == '[' && data[3] == '|' && std::memcmp(data + 6, magic, magicLength) == 0;
}

// Start and end of a recent expansion, for the packing's history.
struct Span {
  size_t start = 0;
  size_t end = 0;
};

// Slot 0 is the newest span; the oldest of the four drops out.
void Push(Span (&history)[4], Span span) {
  for (int i = 3; i > 0; --i) {
    history[i] = history[i - 1];
  }
  history[0] = span;
}

}  // namespace

// A bounded text under construction.
struct QmrDecoder::Output {
  char* text;
  size_t size;
  size_t length = 0;

  Output(char* buffer, size_t bufferSize) : text(buffer), size(bufferSize) {
    if (size > 0) {
      text[0] = 0;
    }
  }
  void Put(char c) {
    if (length + 1 < size) {
      text[length++] = c;
      text[length] = 0;
    }
  }
  void Put(const char* s) {
    while (*s) {
      Put(*s++);
    }
  }
};

// The values a rule's pattern has collected, in pattern order. Result codes refer to them by slot
// number, so a change in what a pattern element captures shifts all later slots of that rule.
struct QmrDecoder::Captures {
  uint32_t slot[kQmrMaxCaptures] = {};
  int count = 0;
  bool Add(uint32_t value) {
    if (count >= kQmrMaxCaptures) {
      return false;
    }
    slot[count++] = value;
    return true;
  }
  // Slots count from 1; one that was not captured reads 0.
  uint32_t Get(int index) const { return index >= 1 && index <= count ? slot[index - 1] : 0; }
};

void QmrDecoder::Unload() {
  m_fileSize = 0;
  m_table = nullptr;
  m_tableSize = 0;
  m_setCount = 0;
  m_symbols = nullptr;
  m_symbolsSize = 0;
}

bool QmrDecoder::LoadRuleModuleFile(const char* path) {
  Unload();
  if (path == nullptr || path[0] == 0) {
    return false;
  }
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  size_t size = 0;
  bool ok = true;
  // One byte more than the limit is asked for, so that an oversize file shows as such.
  while (size <= kQmrMaxFileSize) {
    // An interrupted read is repeated, and a short read only advances size; the loop ends at end
    // of file, on an error or with the one byte too many.
    ssize_t n = read(fd, m_block + size, kQmrMaxFileSize + 1 - size);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) {
      break;
    }
    size += static_cast<size_t>(n);
  }
  close(fd);
  if (!ok || size > kQmrMaxFileSize) {
    return false;
  }
  return LoadCopy(size);
}

bool QmrDecoder::LoadRuleModuleData(const uint8_t* data, size_t length) {
  Unload();
  if (data == nullptr || length > kQmrMaxFileSize) {
    return false;
  }
  // memmove, as data may overlap m_block; Unload has only dropped the pointers and sizes, not the
  // block's bytes.
  std::memmove(m_block, data, length);
  return LoadCopy(length);
}

// Takes the file already in m_block: header, packed size at 64, expanded size at 68, the packed
// rules from 72 on, then optionally the symbol block. Both sizes are checked before anything is
// expanded.
bool QmrDecoder::LoadCopy(size_t fileSize) {
  const uint8_t* file = m_block;
  if (fileSize < static_cast<size_t>(kQmrHeaderSize) + 8 ||
      !HeaderMatches(file, fileSize, kQmrModuleMagic)) {
    return false;
  }
  const size_t packedSize = ReadU32(file + 64);
  const size_t expandedSize = ReadU32(file + 68);
  const size_t left = fileSize - 72;
  if (packedSize == 0 || packedSize > left) {
    return false;
  }
  // The expansion, the capture area and the longest text share the work space.
  if (expandedSize > kQmrWorkSpace - kQmrCaptureArea - kQmrTextSize) {
    return false;
  }
  // Must be set before Expand, which places the table at m_block + m_fileSize, directly behind the
  // file.
  m_fileSize = fileSize;
  if (!Expand(file + 72, packedSize, expandedSize)) {
    Unload();
    return false;
  }
  const size_t symbolsAt = 72 + packedSize;
  if (symbolsAt < fileSize) {
    // The answer is not used: a module whose symbol block is rejected still decodes, just without
    // names.
    LoadSymbols(file + symbolsAt, fileSize - symbolsAt);
  }
  return true;
}

// Unpacks the rules into an index of (sets + 1) 32-bit offsets followed by the sets. A rule
// becomes a length byte and pattern, then a length byte and result; two zero bytes close a set.
// The packed form stores each part as bytes borrowed from one of the last four parts of its kind
// plus literals. The members are set only at the end, so a failure leaves no partial table in use.
bool QmrDecoder::Expand(const uint8_t* packed, size_t packedSize, size_t expandedSize) {
  uint8_t* table = m_block + m_fileSize;
  const uint8_t* in = packed;
  const uint8_t* inEnd = packed + packedSize;
  const int sets = *in++;
  if (sets == 0) {
    return false;
  }
  size_t out = (static_cast<size_t>(sets) + 1) * 4;
  if (out > expandedSize) {
    return false;
  }
  // Patterns and results have separate histories. All spans start empty, so a first part that asks
  // for head or tail bytes fails the length test.
  Span patterns[4];
  Span results[4];
  // Writes one expanded part: its length byte, head bytes of a history slot, the literals,
  // the slot's last tail bytes. False when it does not fit or reads past the input.
  auto part = [&](Span(&history)[4], int slot, size_t head, size_t literals, size_t tail) {
    const Span from = history[slot];
    const size_t fromLength = from.end - from.start;
    const size_t length = head + literals + tail;
    if (head > fromLength || tail > fromLength || length > 255 ||
        literals > static_cast<size_t>(inEnd - in) || out + 1 + length > expandedSize) {
      return false;
    }
    table[out++] = static_cast<uint8_t>(length);
    const size_t start = out;
    // Source and target both lie in the table. Spans are kept as offsets to the bytes after the
    // length byte, so a copied part brings no length with it.
    std::memmove(table + out, table + from.start, head);
    out += head;
    std::memcpy(table + out, in, literals);
    in += literals;
    out += literals;
    std::memmove(table + out, table + from.end - tail, tail);
    out += tail;
    Push(history, Span{start, out});
    return true;
  };

  for (int set = 1; set <= sets; ++set) {
    WriteU32(table + set * 4, static_cast<uint32_t>(out));
    for (;;) {
      if (inEnd - in < 2) {
        return false;
      }
      const int h = in[0];
      const int k = in[1];
      in += 2;
      if (h == 0 && k == 0) {
        break;
      }
      // Pattern sizes count pairs, since a pattern is a row of (value, mask) pairs. With h = 0x01
      // and k = 2 the new pattern is the first two bytes of the latest one plus two literal bytes.
      // Results are counted in single bytes instead, rk - 1 literals. Counts of literals are
      // stored plus one, which keeps 0, 0 free as the end mark.
      const size_t literals = k >= 1 ? static_cast<size_t>(2 * k - 2) : 0;
      const size_t head = static_cast<size_t>(h & 7) * 2;
      const size_t tail = static_cast<size_t>((h >> 3) & 7) * 2;
      // An empty pattern could not be told from a set's end.
      if (k < 1 || head + literals + tail == 0 || !part(patterns, h >> 6, head, literals, tail)) {
        return false;
      }
      if (inEnd - in < 2) {
        return false;
      }
      const int rh = in[0];
      const int rk = in[1];
      in += 2;
      if (rk < 1 || !part(results, rh >> 6, static_cast<size_t>(rh & 7),
                          static_cast<size_t>(rk - 1), static_cast<size_t>((rh >> 3) & 7))) {
        return false;
      }
    }
    if (out + 2 > expandedSize) {
      return false;
    }
    table[out++] = 0;
    table[out++] = 0;
  }
  // Index entry 0 gets the last set's offset, so set 0, where decoding starts, is the last set of
  // the module.
  WriteU32(table, ReadU32(table + sets * 4));
  m_table = table;
  m_tableSize = out;
  m_setCount = sets;
  return true;
}

void QmrDecoder::ResetState() {
  m_operandSize = false;
  m_flags[0] = m_flags[1] = m_flags[2] = false;
  m_segment = 0;
}

// Decodes one rule's worth of bytes and answers how many it consumed, or -1. A prefix can come
// back as a success with empty text. The prefix state is deliberately not reset here; the caller
// runs ResetState before each new instruction and then calls on until text appears.
int QmrDecoder::DecodeInstruction(int set, const uint8_t* bytes, int available, uint64_t address,
                                  char* text, size_t textSize) {
  Output out(text, textSize);
  if (!IsLoaded() || bytes == nullptr || available < 0) {
    return -1;
  }
  m_subTextCount = 0;
  // One budget for the whole call, nested sets included: depth alone would not bound the work of
  // sets that branch into each other.
  m_ruleBudget = kRuleBudget;
  return Match(set, bytes, available, address, out, 0);
}

// Tries the set's rules in table order; the first whose whole pattern fits wins, so a special case
// has to stand before the general one. Writes the result to out and answers the bytes consumed, or
// -1 when no rule fits, the table is cut short, or depth or budget runs out.
int QmrDecoder::Match(int set, const uint8_t* bytes, int available, uint64_t address, Output& out,
                      int depth) {
  if (set < 0 || set > m_setCount || depth > kMaxDepth) {
    return -1;
  }
  const uint8_t* end = m_table + m_tableSize;
  const uint8_t* rule = m_table + ReadU32(m_table + set * 4);
  while (end - rule >= 2 && rule[0] != 0) {
    if (--m_ruleBudget < 0) {
      return -1;
    }
    const int patternLength = rule[0];
    const uint8_t* pattern = rule + 1;
    // The one byte more is the result's length byte, which is read next.
    if (end - pattern < patternLength + 1) {
      return -1;
    }
    const int resultLength = pattern[patternLength];
    const uint8_t* result = pattern + patternLength + 1;
    if (end - result < resultLength) {
      return -1;
    }
    // Moved on before matching, so that the continue after a failed pattern goes to the next rule.
    rule = result + resultLength;

    // The state as it was, for a rule whose sub-decoding changed it and then failed.
    const bool operandSize = m_operandSize;
    const bool flags[3] = {m_flags[0], m_flags[1], m_flags[2]};
    const int segment = m_segment;
    const int subTexts = m_subTextCount;
    Captures captures;
    int consumed = 0;
    bool matched = true;
    for (int e = 0; matched && e + 1 < patternLength; e += 2) {
      const int v = pattern[e];
      const int m = pattern[e + 1];
      // A byte test: (0x50, 0xF8) accepts 0x50 to 0x57, and (0, 0) accepts any byte. The whole
      // byte is captured, not just the masked bits: for 0x53 slot 1 holds 0x53, and its low three
      // bits later select ebx.
      if (m != 0 || v == 0) {
        matched =
            consumed < available && (bytes[consumed] & m) == v && captures.Add(bytes[consumed]);
        ++consumed;
      } else if (v >= 0x80) {
        // Bit 0x40 makes the nested set start at the byte just consumed, so one byte can both
        // select the rule and describe its operands. The low six bits plus one give the set, so a
        // pattern never names set 0.
        const int from = consumed - ((v & 0x40) != 0 ? 1 : 0);
        const int index = m_subTextCount;
        if (from < 0 || index >= kSubTexts) {
          matched = false;
          break;
        }
        ++m_subTextCount;
        Output sub(m_subTexts[index], kQmrTextSize);
        const int n =
            Match((v & 0x3F) + 1, bytes + from, available - from, address + from, sub, depth + 1);
        // Takes two slots: the nested part's first byte, then the number of its text buffer, which
        // operand kind 21 uses to insert the text.
        matched = n >= 0 && from < available && captures.Add(bytes[from]) &&
                  captures.Add(static_cast<uint32_t>(index));
        consumed = from + (n > 0 ? n : 0);
      } else if (v <= 15) {
        for (int i = 0; matched && i < v; ++i) {
          matched = consumed < available && captures.Add(bytes[consumed]);
          ++consumed;
        }
      } else if (v == 16) {
        // This element and the ones below consume and capture nothing; they only test state left
        // by prefixes or by nested parts decoded earlier.
        matched = m_operandSize;
      } else if (v <= 19) {
        matched = m_flags[v - 17];
      } else if (v == 20) {
        matched = m_segment == 0;
      }
    }
    if (!matched) {
      m_operandSize = operandSize;
      m_flags[0] = flags[0];
      m_flags[1] = flags[1];
      m_flags[2] = flags[2];
      m_segment = segment;
      m_subTextCount = subTexts;
      continue;
    }
    // Only now may the state change, since results also set prefixes. The address passed is the
    // one after this rule's bytes, the base for relative targets.
    Format(result, resultLength, captures, address + static_cast<uint64_t>(consumed), out);
    return consumed;
  }
  return -1;
}

// Interprets a result: codes from 0xE0 on print the segment or change state, codes whose low seven
// bits are 32 or more are characters, and the rest introduce an operand, with bit 0x80 putting a
// blank before it. Answers false when the result ends inside an operand; text written until then
// stays.
bool QmrDecoder::Format(const uint8_t* result, int length, const Captures& captures, uint64_t next,
                        Output& out) {
  for (int i = 0; i < length; ++i) {
    const int x = result[i];
    if (x == 0xE0) {
      if (m_segment != 0) {
        out.Put(kSegments[m_segment - 1]);
        out.Put(':');
      }
    } else if (x >= 0xE1 && x <= 0xE6) {
      m_segment = x - 0xE0;
    } else if (x == 0xE7) {
      m_operandSize = true;
    } else if (x >= 0xE8 && x <= 0xEA) {
      m_flags[x - 0xE8] = true;
    } else if (x >= 0xEB) {
    } else if ((x & 0x7F) >= 32) {
      out.Put(static_cast<char>(x));
    } else {
      if (x >= 0x80) {
        out.Put(' ');
      }
      if (i + 1 >= length) {
        return false;
      }
      const int slot = x & 0x1F;
      const int s = result[++i];
      const int kind = s & 0x1F;
      int shift = 0;
      int width = 32;
      // The top three bits choose the bit field. For the captured byte 0xD8 (binary 11 011 000)
      // case 1 gives 0 and case 2 gives 3, eax and ebx as 32-bit registers. Otherwise a further
      // byte holds the width in its high and the shift in its low half: 0x26 takes two bits from
      // bit 6 on, here 3.
      switch (s >> 5) {
        case 0:
          break;
        case 1:
          width = 3;
          break;
        case 2:
          shift = 3;
          width = 3;
          break;
        default:
          if (i + 1 >= length) {
            return false;
          }
          shift = result[i + 1] & 0x0F;
          width = result[i + 1] >> 4;
          ++i;
          break;
      }
      uint32_t value = captures.Get(slot) >> shift;
      if (width < 32) {
        value &= (1u << width) - 1;
      }
      Operand(kind, value, slot, captures, next, out);
    }
  }
  return true;
}

// Prints one operand. value is the selected bit field of slot; the wider kinds also read the
// following slots, lowest byte first, and rely on the pattern having captured those bytes one
// after the other. An unknown kind prints nothing.
void QmrDecoder::Operand(int kind, uint32_t value, int slot, const Captures& captures,
                         uint64_t next, Output& out) {
  char number[24];
  auto four = [&] {
    return captures.Get(slot) | (captures.Get(slot + 1) << 8) | (captures.Get(slot + 2) << 16) |
           (captures.Get(slot + 3) << 24);
  };
  auto sixteen = [&] {
    return static_cast<int16_t>((value & 0xFF) | ((captures.Get(slot + 1) & 0xFF) << 8));
  };
  // Writes the sign to out but leaves the digits in number, so that the caller can print them
  // plainly or with a symbol.
  auto signedHex = [&](long v) {
    out.Put(v < 0 ? '-' : '+');
    CrashFormatHex(number, sizeof number, static_cast<uint64_t>(v < 0 ? -v : v), 2);
  };
  switch (kind) {
    case 1:
      out.Put(kReg32[value & 7]);
      break;
    case 2:
      out.Put(kReg16[value & 7]);
      break;
    case 3:
      out.Put(kReg8[value & 7]);
      break;
    case 4:
    case 5:
    case 6:
    case 7: {
      static const char* const prefixes[] = {"mm", "xmm", "cr", "dr"};
      out.Put(prefixes[kind - 4]);
      out.Put(static_cast<char>('0' + (value & 7)));
      break;
    }
    case 8:
      out.Put(kSreg[value & 7]);
      break;
    case 9:
      out.Put("st(");
      out.Put(static_cast<char>('0' + (value & 7)));
      out.Put(')');
      break;
    case 16:
      // With the operand-size prefix the pointer skips the leading "e": "eax" becomes "ax".
      out.Put(kReg32[value & 7] + (m_operandSize ? 1 : 0));
      break;
    case 17:
      out.Put(m_operandSize ? "xmm" : "mm");
      out.Put(static_cast<char>('0' + (value & 7)));
      break;
    case 18:
      CrashFormatHex(number, sizeof number, value & 0xFF, 2);
      out.Put(number);
      break;
    case 19:
      CrashFormatHex(number, sizeof number, captures.Get(slot + 1) & 0xFF, 2);
      out.Put(number);
      CrashFormatHex(number, sizeof number, value & 0xFF, 2);
      out.Put(number);
      break;
    case 20:
      CrashFormatHex(number, sizeof number, four(), 8);
      WithSymbol(four(), number, out);
      break;
    case 21:
      if (value < static_cast<uint32_t>(kSubTexts)) {
        out.Put(m_subTexts[value]);
      }
      break;
    case 22:
      signedHex(static_cast<int8_t>(value & 0xFF));
      out.Put(number);
      break;
    case 23:
      signedHex(sixteen());
      out.Put(number);
      break;
    case 24: {
      const int32_t v = static_cast<int32_t>(four());
      signedHex(v);
      WithSymbol(static_cast<uint32_t>(v), number, out);
      break;
    }
    case 25:
    case 26:
    case 27: {
      // Displacements are sign-extended before the addition. For E8 FB FF FF FF at 0x401000, next
      // is 0x401005 and the displacement -5, which gives 00401000.
      const int64_t displacement = kind == 25   ? static_cast<int8_t>(value & 0xFF)
                                   : kind == 26 ? sixteen()
                                                : static_cast<int32_t>(four());
      const uint64_t target = next + static_cast<uint64_t>(displacement);
      CrashFormatHex(number, sizeof number, target, 8);
      WithSymbol(target, number, out);
      break;
    }
    default:
      break;
  }
}

// Prints "name+10 (00401010)" for an address 0x10 bytes into a symbol, "name (...)" at its start,
// and just the number when no symbol covers it. Zero is never looked up.
void QmrDecoder::WithSymbol(uint64_t value, const char* number, Output& out) {
  char name[kQmrTextSize];
  const long offset = value != 0 && HasSymbols() ? LookUpSymbol(value, name, sizeof name) : -1;
  if (offset < 0) {
    out.Put(number);
    return;
  }
  out.Put(name);
  if (offset != 0) {
    char text[24];
    CrashFormatHex(text, sizeof text, static_cast<uint64_t>(offset), 2);
    out.Put('+');
    out.Put(text);
  }
  out.Put(" (");
  out.Put(number);
  out.Put(')');
}

// Decodes the window from its first byte on and stops at the first bytes it cannot decode,
// answering the instructions finished so far. instructions and lines must each have room for
// maxInstructions entries.
int QmrDecoder::DisassembleWindow(const uint8_t* copy, int size, uint64_t start, uint64_t fault,
                                  SQmrInstruction* instructions, char (*lines)[kQmrTextSize],
                                  int maxInstructions, int* faultIndex) {
  *faultIndex = -1;
  int count = 0;
  int pos = 0;
  char text[kQmrTextSize];
  while (IsLoaded() && pos < size && count < maxInstructions) {
    // Prefixes of the previous instruction must not reach this one.
    ResetState();
    const int first = pos;
    text[0] = 0;
    // A prefix consumes bytes and sets state without text, so decoding goes on until the
    // instruction itself prints something. The recorded length thus includes the prefixes.
    while (text[0] == 0 && pos < size) {
      const int n = DecodeInstruction(0, copy + pos, size - pos, start + pos, text, sizeof text);
      if (n <= 0) {
        return count;
      }
      pos += n;
    }
    if (text[0] == 0) {
      break;
    }
    instructions[count] = SQmrInstruction{first, pos - first};
    // Only an exact start counts. When decoding from the window's start falls out of step and
    // fault lies inside an instruction, *faultIndex stays -1.
    if (start + static_cast<uint64_t>(first) == fault) {
      *faultIndex = count;
    }
    // "%-7s %s": the mnemonic left-aligned in seven columns, then the operands.
    Output line(lines[count], kQmrTextSize);
    const char* blank = std::strchr(text, ' ');
    const size_t mnemonic = blank != nullptr ? static_cast<size_t>(blank - text) : strlen(text);
    for (size_t i = 0; i < mnemonic; ++i) {
      line.Put(text[i]);
    }
    if (blank != nullptr) {
      for (size_t i = mnemonic; i < 7; ++i) {
        line.Put(' ');
      }
      line.Put(' ');
      line.Put(blank + 1);
    }
    ++count;
  }
  return count;
}

// Checks that the tables named in the header fit the block and keeps a pointer to it without
// copying, so the block must outlive its use. Bytes behind the tables are allowed.
bool QmrDecoder::LoadSymbols(const uint8_t* block, size_t length) {
  m_symbols = nullptr;
  m_symbolsSize = 0;
  if (block == nullptr || length < kSymbolHeader ||
      !HeaderMatches(block, length, kQmrSymbolMagic)) {
    return false;
  }
  // Widened to 64 bits so that the sum below cannot wrap and pass the length test.
  const uint64_t deltas = ReadU32(block + 68);
  const uint64_t classes = ReadU32(block + 72);
  const uint64_t records = ReadU32(block + 76);
  const uint64_t segments = ReadU32(block + 80);
  // The stored size counts four bytes more than the table has; a smaller value would wrap in the
  // subtraction.
  if (deltas < 4) {
    return false;
  }
  const uint64_t total = kSymbolHeader + (deltas - 4) + classes + records + segments * 8;
  if (total > length) {
    return false;
  }
  m_symbols = block;
  m_symbolsSize = length;
  return true;
}

// Writes the name of the symbol covering address and answers the offset into it, or -1 if there is
// none. The delta table gives the symbol's number, and the records, in the same order, give its
// name.
long QmrDecoder::LookUpSymbol(uint64_t address, char* text, size_t textSize) const {
  Output out(text, textSize);
  if (m_symbols == nullptr) {
    return -1;
  }
  const uint8_t* b = m_symbols;
  const size_t deltaSize = ReadU32(b + 68) - 4;
  const size_t classSize = ReadU32(b + 72);
  const size_t recordSize = ReadU32(b + 76);
  const uint32_t segmentCount = ReadU32(b + 80);
  const uint64_t base = ReadU32(b + 84);
  const uint8_t* deltas = b + kSymbolHeader;
  const uint8_t* classes = deltas + deltaSize;
  const uint8_t* records = classes + classSize;
  const uint8_t* segments = records + recordSize;

  bool inSegment = false;
  for (uint32_t i = 0; i < segmentCount && !inSegment; ++i) {
    const uint64_t start = ReadU32(segments + i * 8);
    const uint64_t size = ReadU32(segments + i * 8 + 4);
    // Without this test an address in a gap between segments would be credited to whatever symbol
    // precedes it.
    inSegment = start <= address && address < start + size;
  }
  if (!inSegment || address < base) {
    return -1;
  }
  // Each delta is the distance from one symbol to the next. With deltas 0x10 and 0x20, offset 0x15
  // passes the first, leaves 5 and ends in symbol 2 at offset 5.
  uint64_t offset = address - base;
  size_t pos = 0;
  int symbol = 0;
  for (;;) {
    if (pos >= deltaSize) {
      return -1;
    }
    uint64_t delta = 0;
    int bytes = 0;
    while (pos < deltaSize) {
      const uint8_t byte = deltas[pos++];
      // Seven bits a byte, highest first, with bit 0x80 meaning that more follow: 0x81 0x00 is
      // 128. The limit of nine bytes keeps the value within 63 bits.
      delta = (delta << 7) | (byte & 0x7F);
      if ((byte & 0x80) == 0 || ++bytes > 8) {
        break;
      }
    }
    ++symbol;
    if (offset < delta) {
      if (pos >= deltaSize) {
        return -1;  // the last delta only closes the table
      }
      break;
    }
    offset -= delta;
  }

  // The symbol's record: records are counted from 1.
  size_t at = 0;
  for (int i = 1; i < symbol; ++i) {
    while (at < recordSize && records[at] != 0) {
      ++at;
    }
    if (at >= recordSize) {
      return -1;
    }
    ++at;
  }
  if (at >= recordSize) {
    return -1;
  }
  auto putString = [&](const uint8_t* table, size_t size, size_t from) {
    while (from < size && table[from] != 0) {
      out.Put(static_cast<char>(table[from++]));
    }
  };
  // A first byte above 31 starts a plain name; a lower one is the first half of a class number.
  if (records[at] > 31) {
    putString(records, recordSize, at);
    return static_cast<long>(offset);
  }
  if (at + 2 >= recordSize) {
    return -1;
  }
  // Both bytes are stored from 1 up, as a zero would end the record: 1, 1 is class 0 and 2, 1 is
  // class 128.
  const long classNumber = records[at] * 128L + records[at + 1] - 129;
  size_t classAt = 0;
  for (long i = 0; i < classNumber && classAt < classSize; ++i) {
    while (classAt < classSize && classes[classAt] != 0) {
      ++classAt;
    }
    ++classAt;
  }
  // 1 and 2 repeat the class name, as in "A::A" and "A::~A"; a value above 31 is already the first
  // character of the member's name.
  const uint8_t kind = records[at + 2];
  if (classNumber >= 0) {
    putString(classes, classSize, classAt);
  }
  out.Put("::");
  if (kind == 1 || kind == 2) {
    if (kind == 2) {
      out.Put('~');
    }
    if (classNumber >= 0) {
      putString(classes, classSize, classAt);
    }
  } else if (kind <= 31) {
    out.Put("(special)");
  } else {
    putString(records, recordSize, at + 2);
  }
  return static_cast<long>(offset);
}

/*
 * Fills the placeholders of a text from a typed argument list, in one pass that copies literal
 * stretches and inserted values to the output. Words and numbers have separate cursors, so "%d of
 * %s" with the arguments "Box" and 3 gives "3 of Box".
 */
#include "engine/PTextFormat.h"

#include <cstdio>

#include "engine/IResourceMaster.h"

PTextArg::PTextArg(int number) : m_isNumber(true) {
  // A 32-bit int needs at most 12 bytes, as "-2147483648" with its terminator does.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", number);
  m_text = digits;
}

namespace {

// The next argument of that kind from position *next on, or null; *next moves past it.
const PTextArg* TakeNext(std::initializer_list<PTextArg> args, size_t* next, bool number) {
  for (; *next < args.size(); ++*next) {
    const PTextArg& arg = args.begin()[*next];
    if (arg.IsNumber() == number) {
      ++*next;
      return &arg;
    }
  }
  return nullptr;
}

}  // namespace

PString& FormatText(PString& out, const char* text, std::initializer_list<PTextArg> args) {
  out = "";
  if (text == nullptr) {
    return out;
  }
  size_t nextWord = 0;
  size_t nextNumber = 0;
  const char* run = text;  // the literal stretch not yet copied
  for (const char* c = text; *c != '\0'; ++c) {
    if (c[0] != '%' || (c[1] != 's' && c[1] != 'd')) {
      continue;
    }
    const bool number = c[1] == 'd';
    const PTextArg* arg = TakeNext(args, number ? &nextNumber : &nextWord, number);
    // run stays where it is, so the unfilled placeholder is copied with the next literal stretch.
    if (arg == nullptr) {
      ++c;
      continue;
    }
    out.AppendN(run, int(c - run));
    out += arg->Text();
    ++c;
    run = c + 1;
  }
  out += run;
  return out;
}

PString& FormatTextKey(PString& out, const char* key, std::initializer_list<PTextArg> args) {
  const char* text = key != nullptr ? ResourceMaster().GetText(key, 0) : nullptr;
  return FormatText(out, text != nullptr ? text : "", args);
}

#pragma once
#include <initializer_list>

#include "core/PString.h"

// One argument of a localised or data text: a word (fills "%s") or a number (fills "%d").
// A number may come as its digits already written (grouped, signed, ...) through Digits().
class PTextArg {
 public:
  PTextArg(const char* word) : m_text(word != nullptr ? word : ""), m_isNumber(false) {}  // NOLINT
  PTextArg(const PString& word) : m_text(word.c_str()), m_isNumber(false) {}              // NOLINT
  PTextArg(int number);                                                                   // NOLINT
  static PTextArg Digits(const char* digits) { return PTextArg(digits, true); }

  const char* Text() const { return m_text.c_str(); }
  bool IsNumber() const { return m_isNumber; }

 private:
  PTextArg(const char* text, bool isNumber)
      : m_text(text != nullptr ? text : ""), m_isNumber(isNumber) {}
  PString m_text;
  bool m_isNumber;
};

// The one formatter of texts from the content: the text is never handed to printf. Each "%s"
// takes the next word argument and each "%d" the next number argument, in the order the text
// has them, so a translation may put them either way round. A placeholder with no argument of
// its kind left, and any other "%", stays as written.
PString& FormatText(PString& out, const char* text, std::initializer_list<PTextArg> args);
// The localised text of the key formatted as FormatText does; "" when the key is missing.
PString& FormatTextKey(PString& out, const char* key, std::initializer_list<PTextArg> args);

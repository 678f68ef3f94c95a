/*
 * Looks up a text by key and fills in its arguments, and writes amounts of money as "$" before the
 * grouped digits.
 */
#include "game/campaign/PTextFill.h"

#include "gfx/PRessourceMaster.h"

PString& FillTextKey(PString& out, const char* key, std::initializer_list<PTextArg> args) {
  const char* text = key != nullptr ? GetRessourceMaster()->GetText(key, 0) : nullptr;
  return FormatText(out, text != nullptr ? text : "", args);
}

PString& FormatMoney(PString& out, int value) {
  PString digits;
  FormatThousands(digits, value);
  out = "$";
  out += digits;
  return out;
}

#include "game/campaign/PTextFill.h"

#include "gfx/PRessourceMaster.h"

PString& FillText(PString& out, const char* text, std::initializer_list<const char*> words) {
  out = "";
  if (text == nullptr) {
    return out;
  }
  const char* const* next = words.begin();
  for (const char* c = text; *c != '\0'; ++c) {
    if (c[0] == '%' && c[1] == '%') {
      out += "%";
      ++c;
    } else if (c[0] == '%' && (c[1] == 's' || c[1] == 'd') && next != words.end()) {
      out += *next != nullptr ? *next : "";
      ++next;
      ++c;
    } else {
      const char one[2] = {*c, '\0'};
      out += one;
    }
  }
  return out;
}

PString& FillTextKey(PString& out, const char* key, std::initializer_list<const char*> words) {
  const char* text = GetRessourceMaster()->GetText(key, 0);
  return FillText(out, text != nullptr ? text : "", words);
}

PString& FormatMoney(PString& out, int value) {
  PString digits;
  FormatThousands(digits, value);
  out = "$";
  out += digits;
  return out;
}

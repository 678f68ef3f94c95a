#include "game/campaign/PTextFill.h"

#include "gfx/PRessourceMaster.h"

PString& FormatMoney(PString& out, int value) {
  PString digits;
  FormatThousands(digits, value);
  out = "$";
  out += digits;
  return out;
}

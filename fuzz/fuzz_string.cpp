// Strings over arbitrary bytes: the tokenizer, the number and date parsers, the path
// helpers and the counted setters. Counted calls get an exact-size copy with no terminator, C-string calls
// a terminated copy, so any read past the input is caught.
#include <cstdint>
#include <cstring>

#include "core/PString.h"
#include "core/PStringTokenizer.h"
#include "core/PStringUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) {
    return 0;
  }
  char* exact = new char[size ? size : 1];
  memcpy(exact, data, size);
  char* text = new char[size + 1];
  memcpy(text, data, size);
  text[size] = '\0';

  PString s;
  s.SetN(exact, static_cast<int>(size));
  s.AppendN(exact, static_cast<int>(size / 2));
  s.GetTrailingNumber();
  s.WithoutTrailingNumber();
  s.Hash();

  StrParseHex(text);
  StrIsInteger(text);
  StrIsDecimal(text);
  ParseCTimeString(text);

  // Path helpers write at most the input's length plus the terminator.
  char* out = new char[size + 1];
  StrGetExtension(text, out);
  StrGetBaseName(text, out);
  StrNormalizePath(text, out);
  StrNormalizePath(text, text);

  // The first byte picks the separator length (its value mod 4, so "1," gives ",").
  if (size > 0) {
    size_t sepLength = data[0] % 4;
    if (sepLength > size - 1) {
      sepLength = size - 1;
    }
    PString separator;
    separator.SetN(exact + 1, static_cast<int>(sepLength));
    PStringTokenizer tokenizer(separator.GetData());
    int count = tokenizer.Split(text + 1 + sepLength);
    for (int i = 0; i < count; ++i) {
      StrParseHex(tokenizer[i]);
    }
    PString part;
    char small[4];
    while (tokenizer.PopLast(part) && tokenizer.PopLast(small, sizeof small)) {
      part.GetTrailingNumber();
    }
  }

  PString path(out);
  path.CutExtension();
  path.ToParentPath();
  path.SetDouble(static_cast<double>(path.Hash()) / 7.0);

  delete[] out;
  delete[] text;
  delete[] exact;
  return 0;
}

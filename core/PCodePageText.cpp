#include "core/PCodePageText.h"

#include <strings.h>

#include <cstdio>

#include "platform/os/OsTextConvert.h"

namespace {

// The length of the valid UTF-8 sequence at text (1 to 4), 0 when none starts there; code is
// its code point.
std::size_t Utf8Sequence(const unsigned char* text, std::size_t left, unsigned& code) {
  const unsigned char lead = text[0];
  std::size_t length = 0;
  unsigned min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, min = 0x10000;
  } else {
    return 0;
  }
  if (left < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xC0u) != 0x80u) {
      return 0;
    }
    code = (code << 6) | (text[i] & 0x3Fu);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return 0;
  }
  return length;
}

// Remembers the last code page asked about: opening a converter is the dearest step of a
// conversion of plain text.
bool KnownCodePage(const char* codePage) {
  thread_local std::string last;
  thread_local bool lastKnown = false;
  if (last != codePage) {
    char out[4];
    lastKnown = OsConvertText("UTF-8", codePage, "a", 1, out, sizeof out) == 1;
    last = codePage;
  }
  return lastKnown;
}

// Appends the runs of ASCII of the UTF-8 text to out and hands every other place to piece
// (its offset, the length of the valid sequence there or 0, its code point), which appends
// what stands for it.
template <typename Piece>
void WalkUtf8(const char* text, std::size_t size, std::string& out, Piece piece) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  out.reserve(out.size() + size);
  std::size_t i = 0;
  while (i < size) {
    std::size_t run = i;
    while (run < size && bytes[run] < 0x80) {
      ++run;
    }
    out.append(text + i, run - i);
    i = run;
    if (i == size) {
      break;
    }
    unsigned code = 0;
    const std::size_t length = Utf8Sequence(bytes + i, size - i, code);
    piece(i, length, code);
    i += length == 0 ? 1 : length;
  }
}

}  // namespace

bool IsUtf8CodePage(const char* codePage) {
  return codePage != nullptr &&
         (strcasecmp(codePage, "UTF-8") == 0 || strcasecmp(codePage, "UTF8") == 0);
}

bool Utf8ToCodePage(const char* text, std::size_t size, const char* codePage, std::string& out) {
  if (text == nullptr || size == 0) {
    return codePage != nullptr;
  }
  if (IsUtf8CodePage(codePage) || codePage == nullptr || !KnownCodePage(codePage)) {
    out.append(text, size);
    return IsUtf8CodePage(codePage);
  }
  WalkUtf8(text, size, out, [&](std::size_t i, std::size_t length, unsigned code) {
    if (length == 0) {
      out.push_back(text[i]);
      return;
    }
    char converted[8];
    const long n = OsConvertText("UTF-8", codePage, text + i, length, converted, sizeof converted);
    if (n > 0) {
      out.append(converted, std::size_t(n));
    } else {
      char reference[16];
      std::snprintf(reference, sizeof reference, "&#%u;", code);
      out += reference;
    }
  });
  return true;
}

// Appends the text with every byte that starts no valid UTF-8 sequence as U+FFFD, so that
// what is read is what is written back.
static void AppendValidUtf8(const char* text, std::size_t size, std::string& out) {
  WalkUtf8(text, size, out, [&](std::size_t i, std::size_t length, unsigned) {
    if (length == 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text + i, length);
    }
  });
}

bool CodePageToUtf8(const char* text, std::size_t size, const char* codePage, std::string& out) {
  if (text == nullptr || size == 0) {
    return codePage != nullptr;
  }
  if (IsUtf8CodePage(codePage) || codePage == nullptr || !KnownCodePage(codePage)) {
    AppendValidUtf8(text, size, out);
    return IsUtf8CodePage(codePage);
  }
  out.reserve(out.size() + size);
  std::size_t i = 0;
  while (i < size) {
    std::size_t run = i;
    while (run < size && static_cast<unsigned char>(text[run]) < 0x80) {
      ++run;
    }
    out.append(text + i, run - i);
    i = run;
    if (i == size) {
      break;
    }
    char converted[8];
    const long n = OsConvertText(codePage, "UTF-8", text + i, 1, converted, sizeof converted);
    if (n > 0) {
      out.append(converted, std::size_t(n));
    } else {
      out += "\xEF\xBF\xBD";
    }
    ++i;
  }
  return true;
}

/*
 * Turns the locale from the environment into a Windows language id. OsGetUserDefaultLangID hands
 * the first non-empty variable to OsLangIdFromLocale, which looks up the leading two-letter code
 * in a fixed table. The territory plays no part, so "pt_BR" and "pt_PT" give the same id.
 */
#include "platform/os/OsLanguage.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

struct LanguageRow {
  const char* iso;  // ISO 639-1 code
  uint16_t primary;
};

// Primary language ids of the common locales.
const LanguageRow kLanguages[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06},
    {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C},
    {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12},
    {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14}, {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16},
    {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C},
    {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22},
    {"be", 0x23}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29},
    {"vi", 0x2A}, {"hy", 0x2B}, {"eu", 0x2D}, {"mk", 0x2F}, {"af", 0x36}, {"ka", 0x37},
    {"hi", 0x39}, {"ms", 0x3E}, {"kk", 0x3F}, {"sw", 0x41}, {"bn", 0x45}, {"ta", 0x49},
    {"gl", 0x56},
};

constexpr uint16_t kEnglish = 0x09;
constexpr uint16_t kSubLanguageDefault = 1;

}  // namespace

uint16_t OsLangIdFromLocale(const char* locale) {
  uint16_t primary = kEnglish;
  if (locale) {
    char code[4] = {};
    size_t n = 0;
    // Takes up to three letters so that a longer code shows itself: "deu" ends with n == 3 and
    // stays English. The terminating zero is no letter, so the loop stops there.
    while (n < 3) {
      char c = locale[n];
      if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c - 'A' + 'a');
      }
      if (c < 'a' || c > 'z') {
        break;
      }
      code[n++] = c;
    }
    // Only a two-letter code followed by nothing or a separator names a language.
    char next = locale[n];
    if (n == 2 && (next == 0 || next == '_' || next == '-' || next == '.' || next == '@')) {
      for (const LanguageRow& row : kLanguages) {
        if (std::strcmp(row.iso, code) == 0) {
          primary = row.primary;
          break;
        }
      }
    }
  }
  // "de_DE.UTF-8" gives 0x07 | (1 << 10) = 0x0407; the English fallback is 0x0409.
  return static_cast<uint16_t>(primary | (kSubLanguageDefault << 10));
}

uint16_t OsGetUserDefaultLangID() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first non-empty value decides even when it names no known language: LC_ALL=C gives
    // English whatever LANG holds.
    if (value && *value) {
      return OsLangIdFromLocale(value);
    }
  }
  return OsLangIdFromLocale(nullptr);
}

/*
 * Checks how a locale name becomes a numeric language id and which environment variable supplies
 * that name.
 */
#include "platform/os/OsLanguage.h"

#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

namespace {

TEST(OsLanguage, LocaleNamesGiveLanguageIds) {
  const struct {
    const char* locale;
    uint16_t primary;
  } cases[] = {
      {"de_DE.UTF-8", 0x07}, {"pl_PL", 0x15}, {"ru", 0x19},          {"fr_CA@euro", 0x0C},
      {"ES_es", 0x0A},       {"it-IT", 0x10}, {"ja_JP.eucJP", 0x11}, {"C", 0x09},
      {"POSIX", 0x09},       {"", 0x09},      {"deu", 0x09},         {"xx_YY", 0x09},
  };
  for (const auto& c : cases) {
    uint16_t id = OsLangIdFromLocale(c.locale);
    // The low 10 bits carry the primary language and the bits above them the sublanguage, 1 for
    // every name here, so de_DE gives 0x0407.
    EXPECT_EQ(id & 0x3FF, c.primary) << c.locale;
    EXPECT_EQ(id >> 10, 1) << c.locale;
  }
  EXPECT_EQ(OsLangIdFromLocale(nullptr) & 0x3FF, 0x09);
}

TEST(OsLanguage, EnvironmentOrder) {
  testenv::ScopedEnv all("LC_ALL", nullptr);
  testenv::ScopedEnv messages("LC_MESSAGES", nullptr);
  testenv::ScopedEnv lang("LANG", nullptr);
  EXPECT_EQ(OsGetUserDefaultLangID() & 0x3FF, 0x09);
  // Variables are added from weakest to strongest, so each new one must win over those still set.
  setenv("LANG", "ru_RU.UTF-8", 1);
  EXPECT_EQ(OsGetUserDefaultLangID() & 0x3FF, 0x19);
  setenv("LC_MESSAGES", "pl_PL.UTF-8", 1);
  EXPECT_EQ(OsGetUserDefaultLangID() & 0x3FF, 0x15);
  setenv("LC_ALL", "de_AT", 1);
  EXPECT_EQ(OsGetUserDefaultLangID() & 0x3FF, 0x07);
}

}  // namespace

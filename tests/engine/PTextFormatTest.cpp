// The formatter of localised and data texts: placeholders filled by kind and in the text's
// order, everything else (stray "%", unknown conversions, missing arguments) kept as written.
#include "engine/PTextFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/IResourceMaster.h"

namespace {

struct SFormatCase {
  const char* text;
  const char* expected;
};

TEST(PTextFormat, PlaceholdersTakeTheirKindInTheTextsOrder) {
  // One word and one number, as the locked-city hint hands them, in each text order.
  const SFormatCase cases[] = {
      {"Finish %d missions in %s", "Finish 3 missions in Verdam"},
      {"%s: %d missions left", "Verdam: 3 missions left"},
      {"%s", "Verdam"},
      {"%d%%", "3%%"},                                           // "%%" is no placeholder
      {"100% sure, %x %n %p %s", "100% sure, %x %n %p Verdam"},  // other conversions read nothing
      {"%s and %s, %d and %d", "Verdam and %s, 3 and %d"},       // none of its kind left
      {"ends in %", "ends in %"},
      {"", ""},
  };
  for (const SFormatCase& c : cases) {
    PString out;
    FormatText(out, c.text, {"Verdam", 3});
    EXPECT_STREQ(out.c_str(), c.expected) << c.text;
  }
}

TEST(PTextFormat, NumbersComeAsIntegersOrWrittenDigits) {
  PString out;
  FormatText(out, "%d / %d and $%d", {-7, 12, PTextArg::Digits("1,234")});
  EXPECT_STREQ(out.c_str(), "-7 / 12 and $1,234");
  // A written number never fills "%s", nor a word "%d".
  FormatText(out, "%s|%d", {PTextArg::Digits("5"), "word"});
  EXPECT_STREQ(out.c_str(), "word|5");
  FormatText(out, nullptr, {1});
  EXPECT_STREQ(out.c_str(), "");
}

class PTextsFake : public PNullResourceMaster {
 public:
  const char* GetText(const char* keyPath, int) override {
    return std::strcmp(keyPath, "/global/hint") == 0 ? "%d stars open %s" : nullptr;
  }
};

TEST(PTextFormat, KeysAreLookedUpInTheLocalisedTexts) {
  PTextsFake texts;
  InstallResourceMaster(&texts);
  PString out = "old";
  FormatTextKey(out, "/global/hint", {"Ostholm", 9});
  EXPECT_STREQ(out.c_str(), "9 stars open Ostholm");
  FormatTextKey(out, "/global/missing", {"Ostholm", 9});
  EXPECT_STREQ(out.c_str(), "");
  InstallResourceMaster(nullptr);
}

}  // namespace

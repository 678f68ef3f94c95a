#pragma once
#include <cstdint>

// The user's language as a Windows language id: primary language in bits 0-9,
// sub-language above (always the default sub-language 1 here).
// Read from LC_ALL, then LC_MESSAGES, then LANG; "C", "POSIX" and unknown names give English.
uint16_t OsGetUserDefaultLangID();

// The language id of a locale name such as "de_DE.UTF-8", "pl" or "ru_RU@euro"; null and
// unknown names give English.
uint16_t OsLangIdFromLocale(const char* locale);

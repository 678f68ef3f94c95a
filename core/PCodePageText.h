#pragma once
#include <cstddef>
#include <string>

// Text of files declared in a code page ("windows-1252", "windows-1250", "windows-1251" or
// "UTF-8"), converted to and from the program's UTF-8 through iconv.

// True for the names of UTF-8 ("UTF-8", "utf8", any letter case).
bool IsUtf8CodePage(const char* codePage);

// Appends the UTF-8 text in the code page. A character the code page lacks becomes the
// character reference "&#N;" (so only for XML text); a byte that starts no valid UTF-8
// sequence is taken as a byte of the code page already and kept. False when iconv does not
// know the code page (out then holds the text unconverted).
bool Utf8ToCodePage(const char* text, std::size_t size, const char* codePage, std::string& out);

// Appends the code-page text in UTF-8; a byte the code page does not define becomes U+FFFD.
// Single-byte code pages and UTF-8 (copied, each byte that starts no valid sequence as
// U+FFFD). False when iconv does not know the code page (out then holds the text as UTF-8).
bool CodePageToUtf8(const char* text, std::size_t size, const char* codePage, std::string& out);

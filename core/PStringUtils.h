#pragma once
#include <cstdint>

// Helpers over zero-terminated 8-bit C strings. Each works in place on the caller's buffer
// (the caller guarantees room for growth) or writes into the caller's output buffer, and
// returns its first argument unless said otherwise. Indices count from 0; -1 is "not found".

bool StrIsEmpty(const char* s);
bool StrIsNotEmpty(const char* s);
bool StrStartsWith(const char* s, const char* prefix);
// True when s ends with suffix and is strictly longer than it.
bool StrEndsWith(const char* s, const char* suffix);
bool StrContains(const char* s, const char* text);

int StrFindChar(const char* s, char c, int from);
int StrFindLastChar(const char* s, char c);
int StrFind(const char* s, const char* text, int from);
int StrFindLast(const char* s, const char* text);
int StrCountChars(const char* s, const char* set);
int StrCountSubstr(const char* s, const char* text);
// 1 when the occurrences of "%c", "%d", "%f" and "%s" add up to n, else 0.
int StrCountFormatSpecs(const char* s, int n);

// Number texts; blanks on both sides are ignored.
bool StrIsInteger(const char* s);
bool StrIsDecimal(const char* s);
int StrParseHex(const char* s);

char* StrDelete(char* s, int pos, int n);
char* StrInsert(char* s, int pos, const char* text);
char* StrInsertChar(char* s, int pos, char c);
char* StrAppendChar(char* s, char c);
char* StrReplaceAll(char* s, const char* pattern, const char* replacement);
char* StrRepeat(char* s, int n);

char* StrMid(char* out, const char* s, int start, int n);
char* StrLeft(char* out, const char* s, int n);
char* StrRight(char* out, const char* s, int n);
char* StrTruncate(char* s, int n);
char* StrKeepRight(char* s, int n);
char* StrDropLeft(char* s, int n);
char* StrDropRight(char* s, int n);

char* StrTrimLeft(char* s, const char* set);
char* StrTrimRight(char* s, const char* set);
char* StrTrim(char* s, const char* set);
char* StrTrimSpaces(char* s);

char* StrPad(char* s, int width, char c);
char* StrGroupDigits(char* s, char separator);
char* StrTranslate(char* s, const char* from, const char* to);
char* StrRemoveRepeats(char* s, const char* set);
char* StrReverse(char* s);
char* StrSwapCase(char* s);
char* StrToUpper(char* s);
char* StrToLower(char* s);

// Cut s at its first / last separator character; head / tail receives the part before /
// after it. Without a separator the whole text goes to head / tail and s becomes empty.
char* StrSplitFirst(char* s, const char* separators, char* head);
// Returns tail, or null for an empty s.
char* StrSplitLast(char* s, const char* separators, char* tail);
// out = text cut to maximum characters with "..." in the middle; a null text abbreviates out.
char* StrAbbreviate(const char* text, char* out, int maximum);

// Path helpers; only '/' separates.
char* StrGetExtension(const char* path, char* out);
char* StrGetBaseName(const char* path, char* out);
char* StrGetFileName(const char* path, char* out);
char* StrGetDirectory(const char* path, char* out);
char* StrNormalizePath(const char* in, char* out);

// A negative index counts from the end; outside the text nothing happens and 0 is read.
char* StrSetAt(char* s, int i, char c);
char StrGetAt(const char* s, int i);

// Calendar time from the 24-character text ctime writes; 0 for a shorter text.
int64_t ParseCTimeString(const char* text);
// ctime's text of a calendar time (the C library's static buffer; "" when it has none).
const char* CTimeText(int64_t time);

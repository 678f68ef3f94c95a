/*
 * Searches, measures, edits and parses zero-terminated byte strings in buffers that the caller
 * owns. The functions keep no state of their own between calls: lengths are measured afresh, and
 * in-place edits move the terminator along with the tail, which is the source of the many "+ 1"
 * byte counts. Trimming, counting and splitting at the last separator share one 256-entry
 * membership table, substring copies end in one overlap-tolerant copy routine, and the path
 * functions build on the position of the last slash. Only replacement with a longer text
 * allocates, and it frees its copy before returning.
 */
#include "core/PStringUtils.h"

#include <cstring>
#include <ctime>

namespace {

// Membership table of a character set; the terminator never belongs to a set.
struct CharSet {
  bool in[256];
  // A null set gives an empty table, so trimming with it changes nothing and counting yields 0.
  explicit CharSet(const char* set) : in() {
    if (set) {
      for (const unsigned char* p = reinterpret_cast<const unsigned char*>(set); *p; ++p) {
        in[*p] = true;
      }
    }
  }
  // The cast matters where char is signed: byte 0xE9 would otherwise index the table at -23.
  bool Has(char c) const { return in[static_cast<unsigned char>(c)]; }
};

int Len(const char* s) { return static_cast<int>(strlen(s)); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLowerAscii(char c) { return c >= 'a' && c <= 'z'; }

// Bounds of s with blanks trimmed on both sides: [begin, end).
void TrimmedRange(const char* s, int len, int& begin, int& end) {
  // Only the space character counts as a blank, not the tab. "  12 " (len 5) gives begin 2 and end
  // 4; an all-blank text gives begin == end, which callers treat as empty.
  begin = 0;
  end = len;
  while (begin < end && s[begin] == ' ') {
    ++begin;
  }
  while (end > begin && s[end - 1] == ' ') {
    --end;
  }
}

// Copies n characters to out and terminates it (out may overlap the source).
char* CopyOut(char* out, const char* from, int n) {
  // The terminator is written after the move, so it cannot destroy source characters still to be
  // copied when the ranges overlap. out needs n + 1 bytes.
  memmove(out, from, static_cast<size_t>(n));
  out[n] = '\0';
  return out;
}

int LastSlash(const char* path) { return StrFindLastChar(path, '/'); }

char* TrimLeft(char* s, const CharSet& cs) {
  size_t skip = 0;
  // No length check is needed: the terminator is in no set, so the loop stops there at the latest.
  while (cs.Has(s[skip])) {
    ++skip;
  }
  if (skip > 0) {
    memmove(s, s + skip, strlen(s + skip) + 1);
  }
  return s;
}

char* TrimRight(char* s, const CharSet& cs) {
  size_t end = strlen(s);
  while (end > 0 && cs.Has(s[end - 1])) {
    --end;
  }
  s[end] = '\0';
  return s;
}

}  // namespace

bool StrIsEmpty(const char* s) { return s == nullptr || *s == '\0'; }
bool StrIsNotEmpty(const char* s) { return !StrIsEmpty(s); }

bool StrStartsWith(const char* s, const char* prefix) {
  // strncmp stops at the end of a shorter s, so nothing past its terminator is read. An empty
  // prefix matches every text.
  return strncmp(s, prefix, strlen(prefix)) == 0;
}

bool StrEndsWith(const char* s, const char* suffix) {
  size_t n = strlen(s);
  size_t k = strlen(suffix);
  // Testing n > k first also keeps s + n - k inside the text before memcmp reads there.
  return n > k && memcmp(s + n - k, suffix, k) == 0;
}

bool StrContains(const char* s, const char* text) {
  // strstr finds an empty text even in an empty s; the first test makes an empty s contain nothing
  // at all.
  return *s != '\0' && strstr(s, text) != nullptr;
}

int StrFindChar(const char* s, char c, int from) {
  int n = Len(s);
  // from == n is refused too, so an empty s gives -1 for any from. A hit is counted from the start
  // of s, not from the offset.
  if (c == '\0' || from < 0 || from >= n) {
    return -1;
  }
  const char* p = static_cast<const char*>(memchr(s + from, c, static_cast<size_t>(n - from)));
  return p ? static_cast<int>(p - s) : -1;
}

int StrFindLastChar(const char* s, char c) {
  // strrchr would report the terminator's position for '\0'. The -1 for "not found" is relied on
  // by the path functions, where -1 + 1 makes the name start at 0.
  if (c == '\0') {
    return -1;
  }
  const char* p = strrchr(s, c);
  return p ? static_cast<int>(p - s) : -1;
}

int StrFind(const char* s, const char* text, int from) {
  int n = Len(s);
  if (from < 0 || from >= n) {
    return -1;
  }
  const char* p = strstr(s + from, text);
  return p ? static_cast<int>(p - s) : -1;
}

int StrFindLast(const char* s, const char* text) {
  int n = Len(s);
  int k = Len(text);
  // An empty text is not found here, whereas StrFind reports it at from.
  if (k == 0) {
    return -1;
  }
  // Starts at the last position where text still fits. If text is longer than s, pos starts
  // negative and the loop never runs.
  for (int pos = n - k; pos >= 0; --pos) {
    if (s[pos] == text[0] && memcmp(s + pos, text, static_cast<size_t>(k)) == 0) {
      return pos;
    }
  }
  return -1;
}

int StrCountChars(const char* s, const char* set) {
  if (s == nullptr) {
    return 0;
  }
  CharSet cs(set);
  int count = 0;
  for (; *s; ++s) {
    count += cs.Has(*s);
  }
  return count;
}

int StrCountSubstr(const char* s, const char* text) {
  if (s == nullptr || text == nullptr || *text == '\0') {
    return 0;
  }
  size_t k = strlen(text);
  int count = 0;
  // The search resumes behind the whole match, so matches do not overlap: "aaaa" holds "aa" twice,
  // not three times.
  for (const char* p = strstr(s, text); p; p = strstr(p + k, text)) {
    ++count;
  }
  return count;
}

int StrCountFormatSpecs(const char* s, int n) {
  // This is plain text matching, so specifiers with a width or precision such as "%5d" or "%.2f"
  // are not counted. A null s counts as 0 occurrences.
  int found = StrCountSubstr(s, "%c") + StrCountSubstr(s, "%d") + StrCountSubstr(s, "%f") +
              StrCountSubstr(s, "%s");
  return found == n ? 1 : 0;
}

bool StrIsInteger(const char* s) {
  int begin, end;
  TrimmedRange(s, Len(s), begin, end);
  // Empty and all-blank texts are refused here, as the digit loop below would accept them. A sign
  // is no digit, so "-5" is refused as well.
  if (begin == end) {
    return false;
  }
  for (int i = begin; i < end; ++i) {
    if (!IsDigit(s[i])) {
      return false;
    }
  }
  return true;
}

bool StrIsDecimal(const char* s) {
  int begin, end;
  TrimmedRange(s, Len(s), begin, end);
  // Exactly one point is required: "12" and "1.2.3" fail, while "1.2", "5." and ".5" pass.
  int points = 0;
  for (int i = begin; i < end; ++i) {
    if (s[i] == '.') {
      ++points;
    } else if (!IsDigit(s[i])) {
      return false;
    }
  }
  return points == 1;
}

int StrParseHex(const char* s) {
  // Only the first 255 characters are read.
  int begin, end;
  TrimmedRange(s, static_cast<int>(strnlen(s, 255)), begin, end);
  // Unsigned arithmetic lets the weight wrap to 0 after eight digits, so longer numbers keep their
  // low 32 bits: "1FFFFFFFF" gives 0xFFFFFFFF, which is returned as -1.
  uint32_t value = 0;
  uint32_t weight = 1;
  // Digits are weighed from the right: "1F" adds 15 * 1, then 1 * 16, giving 31.
  for (int i = end - 1; i >= begin; --i, weight *= 16u) {
    char c = s[i];
    uint32_t digit;
    if (IsDigit(c)) {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      value = 0;
      continue;
    }
    value += digit * weight;
  }
  return static_cast<int>(value);
}

char* StrDelete(char* s, int pos, int n) {
  int len = Len(s);
  if (pos < 0 || pos > len || n <= 0) {
    return s;
  }
  // The sum is made in 64 bits so that a huge n, used to mean "to the end", cannot overflow.
  if (static_cast<long long>(pos) + n >= len) {
    s[pos] = '\0';
  } else {
    memmove(s + pos, s + pos + n, static_cast<size_t>(len - pos - n + 1));
  }
  return s;
}

char* StrInsert(char* s, int pos, const char* text) {
  int len = Len(s);
  if (pos < 0 || pos > len) {
    return s;
  }
  size_t k = strlen(text);
  // The tail, terminator included, must move before the text goes in, or it would be overwritten.
  // s needs len + k + 1 bytes, and text must lie outside s because this move shifts the characters
  // there.
  memmove(s + pos + k, s + pos, static_cast<size_t>(len - pos + 1));
  memcpy(s + pos, text, k);
  return s;
}

char* StrInsertChar(char* s, int pos, char c) {
  // For c == '\0' this is an empty text, so nothing is inserted.
  const char text[2] = {c, '\0'};
  return StrInsert(s, pos, text);
}

char* StrAppendChar(char* s, char c) { return StrInsertChar(s, Len(s), c); }

char* StrReplaceAll(char* s, const char* pattern, const char* replacement) {
  // An empty pattern would match at every position without advancing r, and the loop below would
  // never end.
  if (*s == '\0' || pattern == nullptr || *pattern == '\0') {
    return s;
  }
  if (replacement == nullptr) {
    replacement = "";
  }
  size_t plen = strlen(pattern);
  size_t rlen = strlen(replacement);
  // Text after a replacement is searched from its original position, so a replacement
  // that holds the pattern is never searched again. A growing replacement reads from a copy.
  char* copy = nullptr;
  const char* src = s;
  if (rlen > plen) {
    size_t len = strlen(s);
    copy = new char[len + 1];
    memcpy(copy, s, len + 1);
    src = copy;
  }
  char* w = s;
  const char* r = src;
  // Each round copies the stretch before the hit, then the replacement. When working in place rlen
  // <= plen holds, so w never passes r and unread text stays intact; the two stretches may still
  // overlap, hence memmove.
  for (const char* hit = strstr(r, pattern); hit; hit = strstr(r, pattern)) {
    size_t keep = static_cast<size_t>(hit - r);
    memmove(w, r, keep);
    w += keep;
    memcpy(w, replacement, rlen);
    w += rlen;
    r = hit + plen;
  }
  memmove(w, r, strlen(r) + 1);
  delete[] copy;
  return s;
}

char* StrRepeat(char* s, int n) {
  if (n < 0) {
    return s;
  }
  size_t len = strlen(s);
  // The original at the front serves as the source for each copy and is never changed. "ab" with n
  // = 3 is copied to offsets 2 and 4 and terminated at 6; n = 0 skips the loop and leaves an empty
  // text.
  for (int i = 1; i < n; ++i) {
    memcpy(s + len * static_cast<size_t>(i), s, len);
  }
  s[len * static_cast<size_t>(n)] = '\0';
  return s;
}

char* StrMid(char* out, const char* s, int start, int n) {
  int len = Len(s);
  if (start < 0 || start >= len || n <= 0) {
    return CopyOut(out, s, 0);
  }
  // Comparing n with the rest of the text, instead of start + n with len, cannot overflow for a
  // huge n.
  return CopyOut(out, s + start, n < len - start ? n : len - start);
}

char* StrLeft(char* out, const char* s, int n) {
  int len = Len(s);
  return CopyOut(out, s, n < 0 ? 0 : (n < len ? n : len));
}

char* StrRight(char* out, const char* s, int n) {
  int len = Len(s);
  // Asking for more than the text holds gives an empty result here, whereas StrLeft returns the
  // whole text.
  if (n < 0 || n > len) {
    return CopyOut(out, s, 0);
  }
  return CopyOut(out, s + len - n, n);
}

char* StrTruncate(char* s, int n) {
  // Looking at no more than n + 1 bytes is enough to know whether there is something to cut,
  // however long s is.
  if (n >= 0 && strnlen(s, static_cast<size_t>(n) + 1) > static_cast<size_t>(n)) {
    s[n] = '\0';
  }
  return s;
}

char* StrKeepRight(char* s, int n) {
  int len = Len(s);
  if (n >= 0 && len > n) {
    memmove(s, s + len - n, static_cast<size_t>(n) + 1);
  }
  return s;
}

char* StrDropLeft(char* s, int n) {
  if (n <= 0) {
    return s;
  }
  int len = Len(s);
  if (n >= len) {
    s[0] = '\0';
  } else {
    memmove(s, s + n, static_cast<size_t>(len - n + 1));
  }
  return s;
}

char* StrDropRight(char* s, int n) {
  if (n <= 0) {
    return s;
  }
  int len = Len(s);
  s[n >= len ? 0 : len - n] = '\0';
  return s;
}

// The temporary table lives until the whole return expression is evaluated, so the reference
// passed to the helper stays valid.
char* StrTrimLeft(char* s, const char* set) { return TrimLeft(s, CharSet(set)); }
char* StrTrimRight(char* s, const char* set) { return TrimRight(s, CharSet(set)); }

char* StrTrim(char* s, const char* set) {
  CharSet cs(set);  // read once: the set may lie inside s
  // If every character is in the set, the left trim already leaves an empty text and the right
  // trim finds nothing to do.
  return TrimRight(TrimLeft(s, cs), cs);
}
char* StrTrimSpaces(char* s) { return StrTrim(s, " "); }

char* StrPad(char* s, int width, char c) {
  // The sign of width picks the side: "7" padded with '0' becomes "007" for 3 and "700" for -3.
  // Widening first keeps the negation of the smallest int from overflowing.
  long long target = width < 0 ? -static_cast<long long>(width) : width;
  size_t len = strlen(s);
  if (c == '\0' || static_cast<long long>(len) >= target) {
    return s;
  }
  size_t fill = static_cast<size_t>(target) - len;
  if (width > 0) {
    memmove(s + fill, s, len + 1);
    memset(s, c, fill);
  } else {
    memset(s + len, c, fill);
    s[len + fill] = '\0';
  }
  return s;
}

char* StrGroupDigits(char* s, char separator) {
  if (separator == '\0') {
    return s;
  }
  int len = Len(s);
  int dot = StrFindLastChar(s, '.');
  int intEnd = dot < 0 ? len : dot;
  int first = (s[0] == '-' || s[0] == '+') ? 1 : 0;  // a sign is not grouped
  int digits = intEnd - first;
  // A separator is needed only where a further digit stands to the left: 3 digits need 0, 6 need 1
  // and 7 need 2.
  int seps = digits > 0 ? (digits - 1) / 3 : 0;
  if (seps == 0) {
    return s;
  }
  // The fraction and the terminator move to their final place first, because the digits are then
  // spread into the space they leave.
  memmove(s + intEnd + seps, s + intEnd, static_cast<size_t>(len - intEnd + 1));
  int w = intEnd + seps;
  // Filling from the right keeps w at or ahead of the next unread digit. "-1234567.5" has intEnd 8
  // and seps 2, so w starts at 10 and the result is "-1,234,567.5" for a comma.
  for (int r = intEnd - 1, run = 0; r >= first; --r) {
    if (run == 3) {
      s[--w] = separator;
      run = 0;
    }
    s[--w] = s[r];
    ++run;
  }
  return s;
}

char* StrTranslate(char* s, const char* from, const char* to) {
  size_t n = strlen(from);
  if (n != strlen(to)) {
    return s;
  }
  // Every byte starts mapped to itself, and the table is finished before s is touched. Each
  // character is therefore translated once, and swaps work: from "ab" to "ba" turns "abba" into
  // "baab".
  unsigned char map[256];
  for (int i = 0; i < 256; ++i) {
    map[i] = static_cast<unsigned char>(i);
  }
  // The first occurrence of a character in from decides.
  for (size_t i = n; i-- > 0;) {
    map[static_cast<unsigned char>(from[i])] = static_cast<unsigned char>(to[i]);
  }
  for (char* p = s; *p; ++p) {
    *p = static_cast<char>(map[static_cast<unsigned char>(*p)]);
  }
  return s;
}

char* StrRemoveRepeats(char* s, const char* set) {
  CharSet cs(set);
  char* w = s;
  for (const char* r = s; *r; ++r) {
    // The comparison is with the last character written, so a run of any length shrinks to one:
    // "aaabb" with set "a" becomes "abb".
    if (w > s && *r == w[-1] && cs.Has(*r)) {
      continue;
    }
    *w++ = *r;
  }
  *w = '\0';
  return s;
}

char* StrReverse(char* s) {
  size_t n = strlen(s);
  // Written as i + 1 < j so that an empty text ends the loop before j could drop below 0. The
  // middle character of an odd length stays put.
  for (size_t i = 0, j = n; i + 1 < j; ++i) {
    --j;
    char t = s[i];
    s[i] = s[j];
    s[j] = t;
  }
  return s;
}

char* StrSwapCase(char* s) {
  for (char* p = s; *p; ++p) {
    // Only ASCII letters change, independent of the locale; bytes from 0x80 up stay as they are.
    // The else keeps a letter just lowered from being raised again.
    if (IsUpperAscii(*p)) {
      *p = static_cast<char>(*p + 32);
    } else if (IsLowerAscii(*p)) {
      *p = static_cast<char>(*p - 32);
    }
  }
  return s;
}

char* StrToUpper(char* s) {
  for (char* p = s; *p; ++p) {
    if (IsLowerAscii(*p)) {
      *p = static_cast<char>(*p - 32);
    }
  }
  return s;
}

char* StrToLower(char* s) {
  for (char* p = s; *p; ++p) {
    if (IsUpperAscii(*p)) {
      *p = static_cast<char>(*p + 32);
    }
  }
  return s;
}

char* StrSplitFirst(char* s, const char* separators, char* head) {
  size_t pos = strcspn(s, separators ? separators : "");
  size_t len = pos + strlen(s + pos);
  // head is filled before s is shifted, as the shift overwrites that part. It must be a separate
  // buffer with pos + 1 bytes.
  CopyOut(head, s, static_cast<int>(pos));
  if (pos == len) {
    s[0] = '\0';
  } else {
    // For "a,b,c", pos is 1 and len is 5, so four bytes move: "b,c" and its terminator.
    memmove(s, s + pos + 1, len - pos);
  }
  return s;
}

char* StrSplitLast(char* s, const char* separators, char* tail) {
  if (*s == '\0') {
    tail[0] = '\0';
    return nullptr;
  }
  CharSet cs(separators);
  int len = Len(s);
  int pos = len - 1;
  while (pos >= 0 && !cs.Has(s[pos])) {
    --pos;
  }
  // Copied before s is cut, since without a separator pos is -1 and the cut empties s. "a,b,c"
  // gives pos 3, tail "c" and s "a,b".
  CopyOut(tail, s + pos + 1, len - pos - 1);
  s[pos < 0 ? 0 : pos] = '\0';
  return tail;
}

char* StrAbbreviate(const char* text, char* out, int maximum) {
  if (text == nullptr) {
    text = out;
  }
  int len = Len(text);
  if (len <= maximum) {
    return text == out ? out : CopyOut(out, text, len);
  }
  if (maximum < 3) {
    // No room for any text: as many dots as fit.
    return CopyOut(out, "...", maximum < 0 ? 0 : maximum);
  }
  // The tail gets the odd character: for maximum 10, start is 3 and tail is 4, so the alphabet
  // becomes "abc...wxyz".
  int start = (maximum - 3) / 2;
  int tail = maximum - 3 - start;
  // Source and target can overlap when text is out itself, hence memmove. The extra byte brings
  // the terminator along.
  memmove(out + start + 3, text + len - tail, static_cast<size_t>(tail) + 1);
  memmove(out, text, static_cast<size_t>(start));
  memcpy(out + start, "...", 3);
  return out;
}

char* StrGetExtension(const char* path, char* out) {
  int base = LastSlash(path) + 1;
  // Searching only behind the last slash ignores dots in directory names: "a.b/c" has no
  // extension, and "a/x.tar.gz" has "gz".
  int dot = StrFindLastChar(path + base, '.');
  // A leading dot of the name (or of the whole path) starts no extension.
  if (dot <= 0) {
    return CopyOut(out, path, 0);
  }
  const char* ext = path + base + dot + 1;
  return CopyOut(out, ext, Len(ext));
}

char* StrGetBaseName(const char* path, char* out) {
  const char* name = path + LastSlash(path) + 1;
  int dot = StrFindLastChar(name, '.');
  return CopyOut(out, name, dot < 0 ? Len(name) : dot);
}

char* StrGetFileName(const char* path, char* out) {
  const char* name = path + LastSlash(path) + 1;
  return CopyOut(out, name, Len(name));
}

char* StrGetDirectory(const char* path, char* out) {
  // The slash is kept, so the directory followed by StrGetFileName's result is the path again.
  // Without a slash the result is empty.
  return CopyOut(out, path, LastSlash(path) + 1);
}

char* StrNormalizePath(const char* in, char* out) {
  // Segment by segment; the output never runs ahead of the input, so out may be in.
  size_t len = strlen(in);
  size_t w = 0;
  size_t r = 0;
  while (r < len) {
    size_t e = r;
    while (e < len && in[e] != '/') {
      ++e;
    }
    bool slashAfter = e < len;
    size_t seg = e - r;
    // The r > 0 test keeps a leading "./", and a final "." without a slash is kept too.
    if (slashAfter && r > 0 && seg == 1 && in[r] == '.') {  // "/./" becomes "/"
      r = e + 1;
      continue;
    }
    if (slashAfter && seg == 2 && in[r] == '.' && in[r + 1] == '.' && w > 0) {
      // Drop "name/../" when the segment before is a plain name.
      size_t ps = w - 1;
      // out[w - 1] is the slash closing the previous segment, so this walks back to that segment's
      // start. In "a/b/../c", w is 4, ps becomes 2, and writing goes on behind "a/" to give "a/c".
      while (ps > 0 && out[ps - 1] != '/') {
        --ps;
      }
      size_t nameLen = w - 1 - ps;
      bool dots = (nameLen == 1 && out[ps] == '.') ||
                  (nameLen == 2 && out[ps] == '.' && out[ps + 1] == '.');
      // An empty name (root or double slash) or a dot segment cannot be cancelled, so "/../x" and
      // "../../x" stay unchanged.
      if (nameLen > 0 && !dots) {
        w = ps;
        r = e + 1;
        continue;
      }
    }
    size_t n = seg + (slashAfter ? 1 : 0);
    memmove(out + w, in + r, n);
    w += n;
    r += n;
  }
  out[w] = '\0';
  return out;
}

char* StrSetAt(char* s, int i, char c) {
  int len = Len(s);
  if (i < 0) {
    // -1 addresses the last character; an index still negative after this lies before the text and
    // is ignored.
    i += len;
  }
  if (i >= 0 && i < len) {
    s[i] = c;
  }
  return s;
}

char StrGetAt(const char* s, int i) {
  int len = Len(s);
  if (i < 0) {
    i += len;
  }
  return (i >= 0 && i < len) ? s[i] : '\0';
}

int64_t ParseCTimeString(const char* text) {
  // strnlen looks at 24 bytes at most. Anything behind them, such as ctime's newline, is ignored.
  if (text == nullptr || strnlen(text, 24) < 24) {
    return 0;
  }
  char t[25];
  memcpy(t, text, 24);
  t[24] = '\0';
  // The month table below is in capitals, so the copy has to be as well.
  StrToUpper(t);
  // Each field is read up to a terminator put behind it, from the year leftwards.
  auto field = [&t](int offset, int end) {
    // The ends 19, 16, 13 and 10 fall on the space or colon behind each field, so no digit is
    // lost.
    t[end] = '\0';
    const char* p = t + offset;
    // ctime pads a one-digit day with a space, so the field may begin with a blank.
    while (*p == ' ' || *p == '\t') {
      ++p;
    }
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
      ++p;
    }
    int v = 0;
    for (; IsDigit(*p); ++p) {
      v = v * 10 + (*p - '0');
    }
    return negative ? -v : v;
  };
  struct tm tm = {};
  tm.tm_year = field(20, 24) - 1900;
  tm.tm_sec = field(17, 19);
  tm.tm_min = field(14, 16);
  tm.tm_hour = field(11, 13);
  tm.tm_mday = field(8, 10);
  static const char kMonths[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
  int month = 0;
  // The position of the name divided by 3 is the zero-based month: "MAR" is at 6, giving 2. An
  // unknown name leaves 0, January.
  for (int pos = 0; pos + 3 <= 36; ++pos) {
    if (memcmp(kMonths + pos, t + 4, 3) == 0) {
      month = pos / 3;
      break;
    }
  }
  tm.tm_mon = month;
  tm.tm_wday = 0;
  tm.tm_yday = 0;
  // A negative value lets mktime work out daylight saving time itself. It reads the fields as
  // local time, which is what ctime writes.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&tm));
}

const char* CTimeText(int64_t time) {
  time_t t = static_cast<time_t>(time);
  // ctime ends its text with a newline, which ParseCTimeString skips by reading only 24
  // characters. The next ctime call overwrites the buffer.
  const char* text = ctime(&t);
  return text ? text : "";
}

/*
 * Holds a zero-terminated byte string in a heap buffer whose capacity counts the terminator, so
 * m_length stays below m_capacity. Text enters mainly through Set, SetN and AppendN, which obtain
 * room from Reserve; growth may move the buffer, so pointers into it may not survive. In-place
 * edits hand the buffer to the Str helpers, after growing it where the text can lengthen, and then
 * either recount with UpdateLength or store a length worked out beforehand. Several methods use
 * Aliases to detect arguments that point into the string's own buffer.
 */
#include "core/PString.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "core/PStringUtils.h"

namespace {

const int kFormatBufferSize = 1024;
const int kNumberBufferSize = 64;
// "%.10f" of the largest double needs 321 characters.
const int kDoubleBufferSize = 512;

// Longest text a string can hold (its capacity is an int32, terminator included).
bool TooLong(long long length) { return length > INT_MAX - 1; }

// Windows-1252 case tables: letters map to their partner, everything else to itself.
struct CaseTable {
  unsigned char map[256];
};

constexpr CaseTable MakeLowerTable() {
  CaseTable t{};
  for (int i = 0; i < 256; ++i) {
    int c = i;
    // 0xD7 here and 0xF7 in the upper table are the multiplication and division signs, which sit
    // among the letters but have no case. 0xC9 becomes 0xE9.
    if ((i >= 'A' && i <= 'Z') || (i >= 0xC0 && i <= 0xDE && i != 0xD7)) {
      c = i + 0x20;
    } else if (i == 0x8A || i == 0x8C || i == 0x8E) {  // S, OE, Z with caron / ligature
      c = i + 0x10;
    } else if (i == 0x9F) {  // Y with diaeresis
      c = 0xFF;
    }
    t.map[i] = static_cast<unsigned char>(c);
  }
  return t;
}

constexpr CaseTable MakeUpperTable() {
  CaseTable t{};
  for (int i = 0; i < 256; ++i) {
    int c = i;
    if ((i >= 'a' && i <= 'z') || (i >= 0xE0 && i <= 0xFE && i != 0xF7)) {
      c = i - 0x20;
    } else if (i == 0x9A || i == 0x9C || i == 0x9E) {
      c = i - 0x10;
    } else if (i == 0xFF) {
      c = 0x9F;
    }
    t.map[i] = static_cast<unsigned char>(c);
  }
  return t;
}

constexpr CaseTable kLower1252 = MakeLowerTable();
constexpr CaseTable kUpper1252 = MakeUpperTable();

void MapBytes(char* s, int n, const CaseTable& table) {
  for (int i = 0; i < n; ++i) {
    // Where char is signed, bytes from 0x80 up are negative; the cast turns them into valid
    // indices.
    s[i] = static_cast<char>(table.map[static_cast<unsigned char>(s[i])]);
  }
}

int IntLength(size_t n) {
  return n > static_cast<size_t>(INT_MAX - 1) ? INT_MAX - 1 : static_cast<int>(n);
}

// Start of the run of digits at the end of s[0, n).
int TrailingDigitsStart(const char* s, int n) {
  while (n > 0 && s[n - 1] >= '0' && s[n - 1] <= '9') {
    --n;
  }
  return n;
}

// Gives the index of the last slash of either kind, or -1, so adding 1 gives the start of the last
// name either way.
int LastSeparator(const char* s, int n) {
  while (n > 0 && s[n - 1] != '/' && s[n - 1] != '\\') {
    --n;
  }
  return n - 1;
}

// The characters of s[0, n) before its first zero byte; short texts (names, labels) without
// a library call.
int TextLength(const char* s, int n) {
  constexpr int kShort = 64;
  if (n > kShort) {
    return static_cast<int>(strnlen(s, static_cast<size_t>(n)));
  }
  for (int i = 0; i < n; ++i) {
    if (s[i] == '\0') {
      return i;
    }
  }
  return n;
}

}  // namespace

PString::PString() : m_length(0), m_data(new char[1]()), m_capacity(1) {}

PString::PString(const char* text) : m_length(0), m_data(nullptr), m_capacity(0) { Set(text); }

// Set sizes the buffer to the text, so spare capacity in other is not copied.
PString::PString(const PString& other) : m_length(0), m_data(nullptr), m_capacity(0) {
  Set(other.m_data);
}

PString::~PString() {
  delete[] m_data;
  Clear();
}

// Frees nothing: the buffer must already be deleted or owned elsewhere, or it leaks.
void PString::Clear() {
  m_length = 0;
  m_data = nullptr;
  m_capacity = 0;
}

// The range is the whole capacity, not only the text. Integers are compared because ordering
// pointers from unrelated blocks is unspecified.
bool PString::Aliases(const char* text) const {
  uintptr_t p = reinterpret_cast<uintptr_t>(text);
  uintptr_t begin = reinterpret_cast<uintptr_t>(m_data);
  return m_data != nullptr && p >= begin && p < begin + static_cast<uintptr_t>(m_capacity);
}

// n excludes the terminator, and the sum is 64-bit so that INT_MAX does not overflow. The buffer
// never shrinks here, and the bytes it gains are zeroed, which gives the three-argument
// constructor and Concat their terminator.
void PString::Reserve(int n) {
  long long needed = static_cast<long long>(n) + 1;
  if (m_data == nullptr) {
    if (needed < 1) {
      needed = 1;
    }
    m_data = new char[needed]();
    m_capacity = static_cast<int>(needed);
    return;
  }
  if (m_capacity >= needed) {
    return;
  }
  // The buffer was asked for with at most its capacity: when its heap block holds the bytes
  // (the heaps round small blocks up), it grows in place, zeroed and exactly as asked.
  if (PHeapManager::ArrayBlockRoom(static_cast<size_t>(m_capacity)) >=
      static_cast<size_t>(needed)) {
    memset(m_data + m_capacity, 0, static_cast<size_t>(needed - m_capacity));
    m_capacity = static_cast<int>(needed);
    return;
  }
  char* grown = new char[needed];
  memcpy(grown, m_data, static_cast<size_t>(m_capacity));
  memset(grown + m_capacity, 0, static_cast<size_t>(needed - m_capacity));
  delete[] m_data;
  m_data = grown;
  m_capacity = static_cast<int>(needed);
}

PString& PString::Set(const char* text) {
  if (text == nullptr || *text == '\0') {
    if (m_data == nullptr) {
      Reserve(0);
    }
    m_data[0] = '\0';
    m_length = 0;
    return *this;
  }
  int n = IntLength(strlen(text));
  if (!Aliases(text)) {
    Reserve(n);  // a text inside the buffer already fits
  }
  // memmove, because text may be a later part of this same buffer, as in s.Set(s.c_str() + 2).
  memmove(m_data, text, static_cast<size_t>(n));
  m_data[n] = '\0';
  m_length = n;
  return *this;
}

// Takes ownership of buffer, which must come from new char[] and hold a zero at index n. It is
// either kept as the string's own storage or copied and freed, so the caller must not free it
// afterwards.
void PString::AdoptText(char* buffer, int n) {
  // Set grows to exactly strlen + 1 bytes, copies the text and frees the old buffer: with no
  // zero byte before n, that is buffer itself.
  if (n > 0 && (m_data == nullptr || m_capacity < n + 1) && TextLength(buffer, n) == n) {
    delete[] m_data;
    m_data = buffer;
    m_length = n;
    m_capacity = n + 1;
    return;
  }
  Set(buffer);
  delete[] buffer;
}

// Stores at most n characters, stopping at a zero byte, and returns how many: SetN("hello", 3)
// leaves "hel" and returns 3. text needs no terminator within n.
int PString::SetN(const char* text, int n) {
  int k = (text == nullptr || n <= 0) ? 0 : TextLength(text, n);
  if (k == 0) {
    Set(nullptr);
    return 0;
  }
  if (k >= m_capacity && !Aliases(text)) {
    if (m_data != nullptr &&
        PHeapManager::ArrayBlockRoom(static_cast<size_t>(m_capacity)) > static_cast<size_t>(k)) {
      m_capacity = k + 1;  // grown in place: every byte it gains is written below
    } else {
      Reserve(k);
    }
  }
  memmove(m_data, text, static_cast<size_t>(k));
  m_data[k] = '\0';
  m_length = k;
  return k;
}

int PString::AppendN(const char* text, int n) {
  int k = (text == nullptr || n <= 0) ? 0 : TextLength(text, n);
  if (k == 0 || TooLong(static_cast<long long>(m_length) + k)) {
    return 0;
  }
  // A text inside the buffer is found again at the same offset after growth.
  bool self = Aliases(text);
  std::ptrdiff_t offset = self ? text - m_data : 0;
  Reserve(m_length + k);
  if (self) {
    text = m_data + offset;
  }
  memmove(m_data + m_length, text, static_cast<size_t>(k));
  m_length += k;
  // Written last, since appending the string to itself copies over the old terminator.
  m_data[m_length] = '\0';
  return k;
}

PString& PString::Append(const char* text) {
  if (text != nullptr && *text != '\0') {
    AppendN(text, IntLength(strlen(text)));
  }
  return *this;
}

void PString::AppendChar(char c) {
  const char text[2] = {c, '\0'};
  Append(text);
}

void PString::Prepend(const PString& other) {
  int k = other.m_length;
  if (k == 0 || TooLong(static_cast<long long>(m_length) + k)) {
    return;
  }
  bool self = &other == this;
  Reserve(m_length + k);
  memmove(m_data + k, m_data, static_cast<size_t>(m_length) + 1);
  // After the shift the string's own text starts at m_data + k, so a self-prepend reads it there.
  memcpy(m_data, self ? m_data + k : other.m_data, static_cast<size_t>(k));
  m_length += k;
}

const char* PString::AppendFormatV(const char* format, va_list args) {
  char buffer[kFormatBufferSize];
  if (format == nullptr || vsnprintf(buffer, sizeof buffer, format, args) < 0) {
    buffer[0] = '\0';
  }
  Append(buffer);
  return m_data;
}

const char* PString::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* result = AppendFormatV(format, args);
  va_end(args);
  return result;
}

// Formats into a separate buffer first, so an argument may point at this string's own text. Output
// of 1500 characters is cut to 1023 and reported as -1, so -1 does not mean that the string is
// empty.
int PString::FormatV(const char* format, va_list args) {
  char buffer[kFormatBufferSize];
  int count = format == nullptr ? -1 : vsnprintf(buffer, sizeof buffer, format, args);
  if (count < 0) {
    buffer[0] = '\0';
  }
  Set(buffer);
  return count >= kFormatBufferSize ? -1 : count;
}

int PString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int count = FormatV(format, args);
  va_end(args);
  return count;
}

// The limit is n characters: n = 3 with "%d" and 12345 stores "123" and returns -1.
int PString::FormatN(int n, const char* format, ...) {
  if (n < 0) {
    n = 0;
  }
  size_t size = static_cast<size_t>(n) + 1;
  char* buffer = new char[size];
  int count = -1;
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    count = vsnprintf(buffer, size, format, args);
    va_end(args);
  }
  if (count < 0) {
    buffer[0] = '\0';
  }
  Set(buffer);
  delete[] buffer;
  return count > n ? -1 : count;
}

void PString::SetInt(int value) {
  char buffer[kNumberBufferSize];
  snprintf(buffer, sizeof buffer, "%d", value);
  Set(buffer);
}

void PString::SetLong(long value) {
  char buffer[kNumberBufferSize];
  snprintf(buffer, sizeof buffer, "%ld", value);
  Set(buffer);
}

void PString::SetDouble(double value) {
  char buffer[kDoubleBufferSize];
  int n = snprintf(buffer, sizeof buffer, "%.10f", value);
  if (n < 0) {
    n = 0;
  }
  if (n >= kDoubleBufferSize) {
    n = kDoubleBufferSize - 1;
  }
  // Trailing zeros go only when the text has a '.': "2.5000000000" becomes "2.5" and
  // "3.0000000000" becomes "3". A tiny negative value ends as "-0".
  if (memchr(buffer, '.', static_cast<size_t>(n)) != nullptr) {
    while (n > 0 && buffer[n - 1] == '0') {
      --n;
    }
    if (n > 0 && buffer[n - 1] == '.') {
      --n;
    }
  }
  buffer[n] = '\0';
  Set(buffer);
}

void PString::SetDoubleRounded(double value) {
  char buffer[kDoubleBufferSize];
  snprintf(buffer, sizeof buffer, "%.0f", value);
  Set(buffer);
}

bool PString::Equals(const char* text) const { return strcmp(c_str(), text ? text : "") == 0; }

bool PString::StartsWith(const char* text) const {
  if (text == nullptr) {
    return true;
  }
  size_t k = strlen(text);
  return k <= static_cast<size_t>(m_length) && memcmp(m_data, text, k) == 0;
}

bool PString::EndsWith(const char* text) const {
  if (text == nullptr) {
    return true;
  }
  size_t k = strlen(text);
  return k <= static_cast<size_t>(m_length) && memcmp(m_data + m_length - k, text, k) == 0;
}

bool PString::Contains(const char* text) const {
  // An empty string contains nothing, not even ""; in a non-empty one, "" and null are found.
  return !IsEmpty() && strstr(m_data, text ? text : "") != nullptr;
}

int PString::Hash() const {
  uint32_t h = 5381;
  for (int i = 0; i < m_length; ++i) {
    // signed char makes bytes from 0x80 up hash alike whether or not plain char is signed, and the
    // unsigned arithmetic wraps by definition. "a" gives 5381 * 33 + 97 = 177670.
    h = h * 33u + static_cast<uint32_t>(static_cast<signed char>(m_data[i]));
  }
  return static_cast<int>(h);
}

int PString::GetTrailingNumber() const {
  int start = TrailingDigitsStart(m_data, m_length);
  if (start == m_length) {
    return -1;
  }
  long long value = 0;
  // Stopping once value passes INT_MAX keeps a long run from overflowing it; the result is then
  // capped at INT_MAX. "level12" gives 12, and no digits gives -1.
  for (int i = start; i < m_length && value <= INT_MAX; ++i) {
    value = value * 10 + (m_data[i] - '0');
  }
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// True for the empty string as well, since its digit run also starts at 0.
bool PString::IsDigits() const { return TrailingDigitsStart(m_data, m_length) == 0; }

// room is spare space, in characters, beyond the text. No terminator is written because Reserve
// zeroes a new buffer.
PString::PString(const char* text, int n, int room) : m_length(0), m_data(nullptr), m_capacity(0) {
  int k = (text == nullptr || n <= 0) ? 0 : TextLength(text, n);
  Reserve(k + room);
  if (k > 0) {
    memcpy(m_data, text, static_cast<size_t>(k));
  }
  m_length = k;
}

// end is exclusive: (1, 3) of "abcdef" is "bc". A negative start becomes 0, but an end beyond the
// text yields an empty string instead of being cut back.
PString PString::SubString(int start, int end) const {
  if (start < 0) {
    start = 0;
  }
  if (end < start || end > m_length) {
    return PString();
  }
  return PString(m_data + start, end - start, 0);
}

void PString::SetMid(const char* text, int start, int n) {
  int len = text ? IntLength(strlen(text)) : 0;
  if (start < 0 || start >= len) {
    Set(nullptr);
  } else {
    SetN(text + start, n);
  }
}

void PString::SetLeft(const char* text, int n) { SetN(text, n); }

void PString::SetRight(const char* text, int n) {
  int len = text ? IntLength(strlen(text)) : 0;
  if (n <= 0) {
    Set(nullptr);
  } else {
    Set(n >= len ? text : text + len - n);
  }
}

PString PString::GetFileName() const {
  return PString(m_data + LastSeparator(m_data, m_length) + 1);
}

PString PString::GetDirectory() const { return SubString(0, LastSeparator(m_data, m_length) + 1); }

// Returns the part after the last '.' and removes it together with the dot. The scan ends at a
// separator, so "a.b/c" is left alone.
PString PString::CutExtension() {
  for (int i = m_length - 1; i >= 0; --i) {
    char c = m_data[i];
    if (c == '/' || c == '\\') {
      break;
    }
    if (c == '.') {
      PString extension(m_data + i + 1);
      m_data[i] = '\0';
      m_length = i;
      return extension;
    }
  }
  return PString();
}

PString PString::WithoutTrailingNumber() const {
  return SubString(0, TrailingDigitsStart(m_data, m_length));
}

int PString::ToParentPath() {
  // Leaving out the last character skips a trailing separator, so "a/b/" becomes "a/". With no
  // earlier separator the string is unchanged and -1 is returned.
  int pos = m_length > 0 ? LastSeparator(m_data, m_length - 1) : -1;
  if (pos < 0) {
    return -1;
  }
  Truncate(pos + 1);
  return 0;
}

PString PString::EncodeSpaces() const {
  PString result(*this);
  result.ReplaceAll(" ", "%20");
  return result;
}

void PString::Delete(int pos, int n) {
  StrDelete(m_data, pos, n);
  UpdateLength();
}

void PString::Insert(int pos, const char* text) {
  if (pos < 0 || pos > m_length || text == nullptr || *text == '\0') {
    return;
  }
  // Opening the gap could move or overwrite a text that lies in this buffer, so a copy is
  // inserted; the copy has its own buffer, and the recursion ends after one step.
  if (Aliases(text)) {
    PString copy(text);
    Insert(pos, copy.m_data);
    return;
  }
  long long total = static_cast<long long>(m_length) + static_cast<long long>(strlen(text));
  if (TooLong(total)) {
    return;
  }
  Reserve(static_cast<int>(total));
  StrInsert(m_data, pos, text);
  m_length = static_cast<int>(total);
}

void PString::InsertChar(int pos, char c) {
  const char text[2] = {c, '\0'};
  Insert(pos, text);
}

void PString::Repeat(int n) {
  if (n < 0) {
    return;
  }
  long long total = static_cast<long long>(m_length) * n;
  if (TooLong(total)) {
    return;
  }
  Reserve(static_cast<int>(total));
  StrRepeat(m_data, n);
  m_length = static_cast<int>(total);
}

void PString::ReplaceAll(const char* pattern, const char* replacement) {
  if (m_length == 0 || pattern == nullptr || *pattern == '\0') {
    return;
  }
  if (replacement == nullptr) {
    replacement = "";
  }
  if (Aliases(pattern) || Aliases(replacement)) {
    PString p(pattern), r(replacement);
    ReplaceAll(p.m_data, r.m_data);
    return;
  }
  // Growing once to the final size leaves the same capacity as growing per replacement.
  long long delta =
      static_cast<long long>(strlen(replacement)) - static_cast<long long>(strlen(pattern));
  // Must match what StrReplaceAll does, as m_length is set from it without recounting. Replacing "
  // " by "%20" in "a b c" gives 5 + 2 * 2 = 9.
  long long total = m_length + delta * StrCountSubstr(m_data, pattern);
  if (TooLong(total)) {
    return;
  }
  Reserve(static_cast<int>(total));
  StrReplaceAll(m_data, pattern, replacement);
  m_length = static_cast<int>(total);
}

void PString::ReplaceInPlace(const PString& pattern, const PString& replacement) {
  ReplaceAll(pattern.m_data, replacement.m_data);
}

void PString::Truncate(int n) {
  if (n >= 0 && m_length > n) {
    m_data[n] = '\0';
    m_length = n;
  }
}

void PString::DropLeft(int n) {
  StrDropLeft(m_data, n);
  UpdateLength();
}

void PString::DropRight(int n) {
  StrDropRight(m_data, n);
  UpdateLength();
}

void PString::KeepRight(int n) {
  StrKeepRight(m_data, n);
  UpdateLength();
}

void PString::Trim(const char* set) {
  StrTrim(m_data, set);
  UpdateLength();
}

void PString::TrimLeft(const char* set) {
  StrTrimLeft(m_data, set);
  UpdateLength();
}

void PString::TrimRight(const char* set) {
  StrTrimRight(m_data, set);
  UpdateLength();
}

void PString::RemoveRepeats(const char* set) {
  StrRemoveRepeats(m_data, set);
  UpdateLength();
}

void PString::Pad(int width, char c) {
  // Widened before negation because -INT_MIN does not fit an int; the sign itself is passed on to
  // StrPad.
  long long target = width < 0 ? -static_cast<long long>(width) : width;
  if (c == '\0' || m_length >= target || TooLong(target)) {
    return;
  }
  Reserve(static_cast<int>(target));
  StrPad(m_data, width, c);
  m_length = static_cast<int>(target);
}

void PString::GroupDigits(char separator) {
  // Room for the separators: one per full group of three left of the first.
  int dot = StrFindLastChar(m_data, '.');
  // A leading sign is not a digit. "-1234567.5" has 7 before the dot, so (7 - 1) / 3 = 2
  // separators are reserved.
  int digits = (dot < 0 ? m_length : dot) - ((m_data[0] == '-' || m_data[0] == '+') ? 1 : 0);
  if (separator == '\0' || digits <= 3) {
    return;
  }
  Reserve(m_length + (digits - 1) / 3);
  StrGroupDigits(m_data, separator);
  UpdateLength();
}

void PString::Abbreviate(const char* text, int maximum) {
  Set(text);
  if (m_length > maximum) {
    StrAbbreviate(nullptr, m_data, maximum);
    UpdateLength();
  }
}

// MakeLower and MakeUpper map exactly m_length bytes through the tables above; ToUpper and ToLower
// leave the mapping to the Str helpers.
void PString::MakeLower() { MapBytes(m_data, m_length, kLower1252); }
void PString::MakeUpper() { MapBytes(m_data, m_length, kUpper1252); }
void PString::ToUpper() { StrToUpper(m_data); }
void PString::ToLower() { StrToLower(m_data); }
void PString::SwapCase() { StrSwapCase(m_data); }
void PString::Reverse() { StrReverse(m_data); }

void PString::Translate(const char* from, const char* to) {
  StrTranslate(m_data, from, to);
  UpdateLength();
}

// Splits "a,b,c" at "," into head "a" and this string "b,c". With no separator head takes the
// whole text and this string becomes empty. head must be another object, because both are written.
bool PString::SplitFirst(const char* separators, PString& head) {
  if (&head == this) {
    return false;
  }
  int pos = static_cast<int>(strcspn(m_data, separators ? separators : ""));
  head.SetN(m_data, pos);
  bool found = pos < m_length;
  Delete(0, found ? pos + 1 : m_length);
  return found;
}

// Works from the other end: "a,b,c" leaves "a,b" here and puts "c" in tail. Without a separator
// tail gets everything.
bool PString::SplitLast(const char* separators, PString& tail) {
  if (&tail == this) {
    return false;
  }
  int pos = m_length - 1;
  while (pos >= 0 && (separators == nullptr || strchr(separators, m_data[pos]) == nullptr)) {
    --pos;
  }
  tail.Set(m_data + pos + 1);
  Truncate(pos < 0 ? 0 : pos);
  return pos >= 0;
}

void PString::SetAt(int i, char c) {
  if (i < 0) {
    i += m_length;
  }
  if (i < 0 || i >= m_length) {
    return;
  }
  m_data[i] = c;
  // A zero byte ends the text, so the length has to follow it.
  if (c == '\0') {
    m_length = i;
  }
}

char PString::GetAt(int i) const {
  if (i < 0) {
    i += m_length;
  }
  return (i >= 0 && i < m_length) ? m_data[i] : '\0';
}

// Needed after a write that bypasses m_length. The scan is bounded by the capacity, so a lost
// terminator cannot lead it out of the buffer.
void PString::UpdateLength() {
  if (m_data == nullptr) {
    m_length = 0;
    return;
  }
  // A write that left no terminator inside the buffer is cut at its last byte.
  size_t n = strnlen(m_data, static_cast<size_t>(m_capacity));
  if (n == static_cast<size_t>(m_capacity)) {
    m_data[--n] = '\0';
  }
  m_length = static_cast<int>(n);
}

void PString::SyncLength() {
  UpdateLength();
  // Matters only when the buffer is null: it then allocates the single terminator byte. Otherwise
  // UpdateLength has left m_length below m_capacity and this does nothing.
  Reserve(m_length);
}

PString PString::Concat(const char* a, const char* b) {
  int la = a ? IntLength(strlen(a)) : 0;
  int lb = b ? IntLength(strlen(b)) : 0;
  if (TooLong(static_cast<long long>(la) + lb)) {
    // When the two together pass the size limit, b is dropped and the result is a alone.
    lb = 0;
  }
  // One buffer of the final size: the same as assigning a, then appending b.
  PString result(a, la, lb);
  if (lb > 0) {
    memcpy(result.m_data + la, b, static_cast<size_t>(lb));
  }
  result.m_length = la + lb;
  return result;
}

PString operator+(const PString& a, const PString& b) {
  return PString::Concat(a.GetData(), b.GetData());
}
PString operator+(const PString& a, const char* b) { return PString::Concat(a.GetData(), b); }
PString operator+(const char* a, const PString& b) { return PString::Concat(a, b.GetData()); }

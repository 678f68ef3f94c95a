#pragma once
#include <cstdarg>

// The engine's growable 8-bit text. A plain value type: length, buffer and capacity.
// The buffer always holds a terminator; it comes from operator new[] (the array heap),
// grows to exactly the size asked for (in place while its heap block has room) and never
// shrinks.
class PString {
 public:
  PString();
  PString(const char* text);  // NOLINT: implicit by design, as for C strings
  PString(const PString& other);
  ~PString();

  PString& operator=(const char* text) { return Set(text); }
  PString& operator=(const PString& other) { return Set(other.m_data); }
  PString& operator+=(const char* text) { return Append(text); }
  PString& operator+=(const PString& other) { return Append(other.m_data); }

  int GetLength() const { return m_length; }
  int GetCapacity() const { return m_capacity; }
  char* GetData() { return m_data; }
  const char* GetData() const { return m_data; }
  // The text; "" when there is no buffer.
  const char* c_str() const { return m_data ? m_data : ""; }

  // Assignment and growth.
  PString& Set(const char* text);
  void Reserve(int n);
  int SetN(const char* text, int n);
  PString& Append(const char* text);
  int AppendN(const char* text, int n);
  void AppendChar(char c);
  void Prepend(const PString& other);

  // Formatting. The 1024-byte forms cut their output at 1023 characters.
  const char* AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const char* AppendFormatV(const char* format, va_list args);
  int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int FormatV(const char* format, va_list args);
  int FormatN(int n, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void SetInt(int value);
  void SetLong(long value);
  void SetDouble(double value);
  void SetDoubleRounded(double value);

  // Comparison: byte-wise, case-sensitive.
  bool Equals(const char* text) const;
  bool EqualsPString(const PString& other) const { return Equals(other.m_data); }
  bool operator==(const char* text) const { return Equals(text); }
  bool operator==(const PString& other) const { return Equals(other.m_data); }

  // Queries.
  bool IsEmpty() const { return m_length == 0 || m_data == nullptr; }
  bool StartsWith(const char* text) const;
  bool EndsWith(const char* text) const;
  bool Contains(const char* text) const;
  int Hash() const;
  int GetTrailingNumber() const;
  bool IsDigits() const;

  // Extraction and paths.
  PString SubString(int start, int end) const;
  void SetMid(const char* text, int start, int n);
  void SetLeft(const char* text, int n);
  void SetRight(const char* text, int n);
  PString GetFileName() const;
  PString GetDirectory() const;
  PString CutExtension();
  PString WithoutTrailingNumber() const;
  int ToParentPath();
  PString EncodeSpaces() const;

  // Editing in place.
  void Delete(int pos, int n);
  void Insert(int pos, const char* text);
  void InsertChar(int pos, char c);
  void Repeat(int n);
  void ReplaceAll(const char* pattern, const char* replacement);
  void ReplaceInPlace(const PString& pattern, const PString& replacement);
  void Truncate(int n);
  void DropLeft(int n);
  void DropRight(int n);
  void KeepRight(int n);
  void Trim(const char* set);
  void TrimLeft(const char* set);
  void TrimRight(const char* set);
  void TrimSpaces() { Trim(" "); }
  void RemoveRepeats(const char* set);
  void Pad(int width, char c);
  void GroupDigits(char separator);
  void Abbreviate(const char* text, int maximum);
  void MakeLower();  // Windows-1252
  void MakeUpper();  // Windows-1252
  void ToUpper();    // ASCII only
  void ToLower();    // ASCII only
  void SwapCase();   // ASCII only
  void Reverse();
  void Translate(const char* from, const char* to);
  // Cut at the first / last separator character: the part before (after) it goes to
  // head (tail), this string keeps the rest. Without a separator the whole text is
  // handed over and this string becomes empty. Returns whether a separator was found.
  bool SplitFirst(const char* separators, PString& head);
  bool SplitLast(const char* separators, PString& tail);
  void SetAt(int i, char c);
  char GetAt(int i) const;

  // Makes the text what Set(buffer) would, taking buffer over where Set would have grown
  // into a buffer of exactly those bytes. buffer: n + 1 bytes from operator new[], a zero
  // byte at n, not this string's own; this string owns or frees it afterwards.
  void AdoptText(char* buffer, int n);

  // After writing into the buffer directly.
  void UpdateLength();
  void SyncLength();

 private:
  friend PString operator+(const PString& a, const PString& b);
  friend PString operator+(const PString& a, const char* b);
  friend PString operator+(const char* a, const PString& b);

  // The first n characters of text in a zeroed buffer with room for that many more.
  PString(const char* text, int n, int room);
  static PString Concat(const char* a, const char* b);
  void Clear();
  // True when text points into this string's own buffer.
  bool Aliases(const char* text) const;

  int m_length;
  char* m_data;
  int m_capacity;
};

PString operator+(const PString& a, const PString& b);
PString operator+(const PString& a, const char* b);
PString operator+(const char* a, const PString& b);

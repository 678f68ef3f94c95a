#pragma once
#include "core/PString.h"

// Splits a text at every occurrence of a separator. The parts point into a private copy
// of the text, taken from the general heap; they stay valid until the next split.
class PStringTokenizer {
 public:
  explicit PStringTokenizer(const char* separator);
  ~PStringTokenizer();
  PStringTokenizer(const PStringTokenizer&) = delete;
  PStringTokenizer& operator=(const PStringTokenizer&) = delete;

  // Returns the number of parts: separators found + 1, or 0 for a null text.
  int Split(const char* text);
  int GetCount() const { return m_count; }
  int GetMaxParts() const { return m_maxParts; }
  // Part i, or null outside [0, count).
  const char* GetPart(int i) const { return (i >= 0 && i < m_count) ? m_parts[i] : nullptr; }
  const char* operator[](int i) const { return GetPart(i); }

  // Hands out the last remaining part and removes it; with none left the target becomes
  // empty and false is returned. The buffer form writes at most size - 1 characters.
  bool PopLast(PString& target);
  bool PopLast(char* buffer, int size);

 private:
  void Release();

  PString m_separator;
  int m_maxParts;
  int m_count;
  char* m_buffer;
  char** m_parts;
};

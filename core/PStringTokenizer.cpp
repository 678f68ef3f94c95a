/*
 * Cuts a heap copy of the text in place and records a pointer to each piece, so pieces need no
 * allocations of their own. Split fills both blocks, and PopLast consumes pieces from the end by
 * lowering the count. Release frees the blocks before each new split and on destruction.
 */
#include "core/PStringTokenizer.h"

#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "core/PStringUtils.h"

PStringTokenizer::PStringTokenizer(const char* separator)
    : m_separator(separator), m_maxParts(0), m_count(0), m_buffer(nullptr), m_parts(nullptr) {}

PStringTokenizer::~PStringTokenizer() { Release(); }

void PStringTokenizer::Release() {
  PHeapManager::Free(m_buffer, kPHeapAny);
  PHeapManager::Free(m_parts, kPHeapAny);
  m_buffer = nullptr;
  m_parts = nullptr;
  m_maxParts = 0;
  m_count = 0;
}

int PStringTokenizer::Split(const char* text) {
  Release();
  if (text == nullptr) {
    return 0;
  }
  m_buffer = PHeapManager::StrDup(text);
  if (m_buffer == nullptr) {
    return 0;
  }
  m_maxParts = StrCountSubstr(m_buffer, m_separator.GetData()) + 1;
  m_parts = static_cast<char**>(
      PHeapManager::Alloc(sizeof(char*) * static_cast<size_t>(m_maxParts), PHEAP_GENERIC));
  if (m_parts == nullptr) {
    // Also resets m_maxParts, so a failed split leaves the same state as a null text.
    Release();
    return 0;
  }
  // Each separator's first byte ends a part; the next part starts behind the separator.
  size_t sepLength = static_cast<size_t>(m_separator.GetLength());
  char* part = m_buffer;
  m_parts[m_count++] = part;
  // With separator ",", "a,,b" has m_maxParts 3 and yields "a", "" and "b"; adjacent separators
  // give an empty part.
  while (m_count < m_maxParts) {
    char* hit = strstr(part, m_separator.GetData());
    *hit = '\0';
    part = hit + sepLength;
    m_parts[m_count++] = part;
  }
  return m_count;
}

bool PStringTokenizer::PopLast(PString& target) {
  if (m_count == 0) {
    target.Set(nullptr);
    return false;
  }
  // The characters stay in m_buffer; only the count drops, so GetPart returns null for this index.
  target.Set(m_parts[--m_count]);
  return true;
}

bool PStringTokenizer::PopLast(char* buffer, int size) {
  if (size <= 0) {
    return false;
  }
  if (m_count == 0) {
    buffer[0] = '\0';
    return false;
  }
  const char* part = m_parts[--m_count];
  // Size 4 and part "abcdef" give n = 3, leaving buffer[3] for the terminator; the cut part is
  // still removed.
  size_t n = strnlen(part, static_cast<size_t>(size) - 1);
  memcpy(buffer, part, n);
  buffer[n] = '\0';
  return true;
}

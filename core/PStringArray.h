#pragma once
#include "core/PRefCount.h"
#include "core/PString.h"

class PStream;

// Growable array of PStrings: the value of string-list attributes and comma lists. Growth
// makes room for the new count plus the grow step. Clear keeps the slots (and their texts)
// for reuse; only destruction frees them. Indices are not checked.
class PStringArray : public PRefCount {
 public:
  PStringArray() = default;
  ~PStringArray() override;

  virtual void Clear();

  // The count becomes n; the slots are remade only when fewer than n exist. Returns false
  // when the slots could not be allocated (the array is then empty, without slots).
  bool SetSize(int n);

  void Add(const char* text);
  // The index of an equal string, or of text added at the end.
  int AddUnique(const char* text);
  void Set(int index, const char* text) { m_slots[index] = text; }
  // Grows to index + 1 first when index is at or past the count; the slots after index
  // are emptied so that later growth finds empty strings.
  void SetAt(int index, const char* text);
  void RemoveAt(int index);

  // Index of the first string equal to text (case-sensitive); -1 for none or null.
  int Find(const char* text) const;
  bool Contains(const char* text) const { return Find(text) != -1; }
  bool ContainsSubstring(const char* pattern) const;
  // Clears target, then adds every string that contains pattern, in order.
  void CopyMatching(PStringArray& target, const char* pattern) const;
  void Swap(int i, int j);
  // Clears the array, then adds every non-empty piece of text between separators.
  void Split(const char* text, char separator);
  // Ascending, bytes compared as signed characters; a string orders before its extensions.
  void Sort();
  // Bytes of the stream form: the count, then each string as length and characters.
  int GetStreamSize() const;
  // The stream form (in the core_stream library). Reading replaces the content: count and
  // capacity become the stored count, a count below 1 leaves the array empty. A count
  // beyond the bytes left empties the array and fails; a stream that ends early leaves the
  // strings not reached empty and fails.
  bool Write(PStream* stream) const;
  bool Read(PStream* stream);
  void DumpInto(PString& text) const;

  int GetCount() const { return m_count; }
  int GetCapacity() const { return m_capacity; }
  bool IsEmpty() const { return m_count == 0; }
  const PString& GetAt(int index) const { return m_slots[index]; }
  PString& operator[](int index) { return m_slots[index]; }
  const PString& operator[](int index) const { return m_slots[index]; }

  // Signed byte order of Sort: < 0, 0 or > 0.
  static int CompareText(const PString& a, const PString& b);

 protected:
  void FreeSlots();

 private:
  void SortRange(int lo, int hi);
  bool WillRemake(int n) const { return m_slots == nullptr || m_capacity < n; }

  int m_growStep = 3;
  int m_capacity = 0;
  int m_count = 0;
  PString* m_slots = nullptr;
};

// A PStringArray whose Clear frees the strings and the slots.
class StringArray : public PStringArray {
 public:
  void Clear() override { FreeSlots(); }
};

#include "core/PStringArray.h"

#include "core/PArrayBlock.h"

#include <cstring>
#include <new>
#include <type_traits>

PStringArray::~PStringArray() { FreeSlots(); }

void PStringArray::Clear() { m_count = 0; }

void PStringArray::FreeSlots() {
  PArrayBlock::FreeConstructed(m_slots, m_capacity);
  m_slots = nullptr;
  m_capacity = 0;
  m_count = 0;
}

namespace {

// A PString holds no pointer into itself, so its bytes can move to another slot: moving
// the strings into a new block costs no allocation and no text copy.
static_assert(std::is_standard_layout_v<PString>);

void MoveStrings(PString* to, PString* from, int n) {
  if (n > 0) {
    std::memcpy(static_cast<void*>(to), static_cast<const void*>(from),
                size_t(n) * sizeof(PString));
  }
}

}  // namespace

bool PStringArray::SetSize(int n) {
  if (n < 0) {
    n = 0;
  }
  int old = m_count;
  m_count = n;
  if (!WillRemake(n)) {
    return true;
  }

  int64_t capacity = int64_t(n) + m_growStep;
  auto* slots = static_cast<PString*>(PArrayBlock::Alloc(capacity, sizeof(PString)));
  if (slots == nullptr) {
    FreeSlots();
    return false;
  }
  int keep = old < n ? old : n;
  MoveStrings(slots, m_slots, keep);
  for (int i = keep; i < m_capacity; ++i) {
    m_slots[i].~PString();
  }
  PArrayBlock::Free(m_slots);
  for (int i = keep; i < capacity; ++i) {
    ::new (static_cast<void*>(slots + i)) PString;
  }
  m_slots = slots;
  m_capacity = int(capacity);
  return true;
}

void PStringArray::Add(const char* text) {
  if (!WillRemake(m_count + 1)) {
    SetSize(m_count + 1);
    m_slots[m_count - 1] = text;
    return;
  }
  PString keep(text);  // text may live in a slot about to be freed
  if (SetSize(m_count + 1)) {
    m_slots[m_count - 1] = keep;
  }
}

int PStringArray::AddUnique(const char* text) {
  int i = Find(text);
  if (i != -1) {
    return i;
  }
  Add(text);
  return m_count - 1;
}

void PStringArray::SetAt(int index, const char* text) {
  if (index < m_count) {
    m_slots[index] = text;
    return;
  }
  PString keep(text);  // text may live in a slot about to be freed
  if (!SetSize(index + 1)) {
    return;
  }
  for (int i = index + 1; i < m_capacity; ++i) {
    m_slots[i] = "";
  }
  m_slots[index] = keep;
}

void PStringArray::RemoveAt(int index) {
  for (int i = index + 1; i < m_count; ++i) {
    m_slots[i - 1] = m_slots[i];
  }
  --m_count;
}

int PStringArray::Find(const char* text) const {
  if (text == nullptr) {
    return -1;
  }
  for (int i = 0; i < m_count; ++i) {
    if (m_slots[i] == text) {
      return i;
    }
  }
  return -1;
}

bool PStringArray::ContainsSubstring(const char* pattern) const {
  if (pattern == nullptr) {
    return false;
  }
  for (int i = 0; i < m_count; ++i) {
    if (m_slots[i].Contains(pattern)) {
      return true;
    }
  }
  return false;
}

void PStringArray::CopyMatching(PStringArray& target, const char* pattern) const {
  target.Clear();
  if (pattern == nullptr || &target == this) {
    return;
  }
  for (int i = 0; i < m_count; ++i) {
    if (m_slots[i].Contains(pattern)) {
      target.Add(m_slots[i].c_str());
    }
  }
}

void PStringArray::Swap(int i, int j) {
  if (i == j) {
    return;
  }
  alignas(PString) unsigned char keep[sizeof(PString)];
  MoveStrings(reinterpret_cast<PString*>(keep), m_slots + i, 1);
  MoveStrings(m_slots + i, m_slots + j, 1);
  MoveStrings(m_slots + j, reinterpret_cast<PString*>(keep), 1);
}

void PStringArray::Split(const char* text, char separator) {
  Clear();
  if (text == nullptr) {
    return;
  }
  PString pieces(text);  // cut in place: each separator becomes a terminator
  char* p = pieces.GetData();
  int length = pieces.GetLength();
  int start = 0;
  for (int i = 0; i <= length; ++i) {
    if (i < length && p[i] != separator) {
      continue;
    }
    p[i] = '\0';
    if (i > start) {
      Add(p + start);
    }
    start = i + 1;
  }
}

int PStringArray::CompareText(const PString& a, const PString& b) {
  const char* x = a.c_str();
  const char* y = b.c_str();
  int n = a.GetLength() < b.GetLength() ? a.GetLength() : b.GetLength();
  for (int i = 0; i < n; ++i) {
    int cx = static_cast<signed char>(x[i]);
    int cy = static_cast<signed char>(y[i]);
    if (cx != cy) {
      return cx - cy;
    }
  }
  return a.GetLength() - b.GetLength();
}

void PStringArray::Sort() {
  if (m_count > 1) {
    SortRange(0, m_count - 1);
  }
}

// Quicksort with Hoare partitioning around a copy of the range's last string. The median
// of the first, middle and last strings is moved last first, so sorted and reversed input
// stay n log n; the smaller part recurses and the larger one loops, keeping the stack shallow.
void PStringArray::SortRange(int lo, int hi) {
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (CompareText(m_slots[mid], m_slots[lo]) < 0) {
      Swap(mid, lo);
    }
    if (CompareText(m_slots[hi], m_slots[lo]) < 0) {
      Swap(hi, lo);
    }
    if (CompareText(m_slots[mid], m_slots[hi]) < 0) {
      Swap(mid, hi);
    }
    PString pivot(m_slots[hi]);
    int i = lo - 1, j = hi + 1;
    for (;;) {
      do {
        ++i;
      } while (CompareText(m_slots[i], pivot) < 0);
      do {
        --j;
      } while (CompareText(m_slots[j], pivot) > 0);
      if (i >= j) {
        break;
      }
      Swap(i, j);
    }
    // [lo, i - 1] holds strings <= pivot, [i, hi] strings >= pivot; lo < i <= hi.
    if (i - lo < hi - i + 1) {
      SortRange(lo, i - 1);
      lo = i;
    } else {
      SortRange(i, hi);
      hi = i - 1;
    }
  }
}

int PStringArray::GetStreamSize() const {
  int size = 4;
  for (int i = 0; i < m_count; ++i) {
    size += 4 + m_slots[i].GetLength();
  }
  return size;
}

void PStringArray::DumpInto(PString& text) const {
  text.AppendFormat("string array size: %d\n", m_count);
  for (int i = 0; i < m_count; ++i) {
    text.AppendFormat("%.3d: ", i);
    text += m_slots[i];
    text += "\n";
  }
}

#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Node address to a number, in one table of open addressing (linear probing, entries moved
// back on erase): a lookup reads one run of neighbouring entries and no entry is a block of
// its own.
class PNodeAddressIndex {
 public:
  bool Empty() const { return m_used == 0; }
  // The number of key, or null.
  int* Find(const void* key) {
    if (m_used == 0) {
      return nullptr;
    }
    for (std::size_t i = Home(key);; i = (i + 1) & Mask()) {
      Entry& e = m_table[i];
      if (e.key == key) {
        return &e.value;
      }
      if (e.key == nullptr) {
        return nullptr;
      }
    }
  }
  // Adds key or sets its number; key is never null.
  void Set(const void* key, int value) {
    if (int* at = Find(key)) {
      *at = value;
      return;
    }
    if ((m_used + 1) * 2 > m_table.size()) {
      Rehash(m_table.empty() ? 16 : m_table.size() * 2);
    }
    std::size_t i = Home(key);
    while (m_table[i].key != nullptr) {
      i = (i + 1) & Mask();
    }
    m_table[i] = Entry{key, value};
    ++m_used;
  }
  void Erase(const void* key) {
    if (m_used == 0) {
      return;
    }
    std::size_t i = Home(key);
    while (m_table[i].key != key) {
      if (m_table[i].key == nullptr) {
        return;
      }
      i = (i + 1) & Mask();
    }
    // Entries after the gap that may not pass it move back into it.
    for (std::size_t j = (i + 1) & Mask(); m_table[j].key != nullptr; j = (j + 1) & Mask()) {
      std::size_t home = Home(m_table[j].key);
      bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
      if (!stays) {
        m_table[i] = m_table[j];
        i = j;
      }
    }
    m_table[i] = Entry{};
    --m_used;
  }
  void Clear() {
    m_table.clear();
    m_used = 0;
  }
  void Reserve(std::size_t n) {
    std::size_t size = 16;
    while (size < n * 2) {
      size *= 2;
    }
    if (size > m_table.size()) {
      Rehash(size);
    }
  }

 private:
  struct Entry {
    const void* key = nullptr;
    int value = 0;
  };
  std::size_t Mask() const { return m_table.size() - 1; }
  std::size_t Home(const void* key) const {
    std::uint64_t h = std::uint64_t(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    return std::size_t(h >> 20) & Mask();
  }
  void Rehash(std::size_t size) {
    std::vector<Entry> old(size);
    old.swap(m_table);
    m_used = 0;
    for (const Entry& e : old) {
      if (e.key != nullptr) {
        std::size_t i = Home(e.key);
        while (m_table[i].key != nullptr) {
          i = (i + 1) & Mask();
        }
        m_table[i] = e;
        ++m_used;
      }
    }
  }

  std::vector<Entry> m_table;
  std::size_t m_used = 0;
};

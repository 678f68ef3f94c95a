#pragma once
#include <cstddef>
#include <new>

// A text buffer of a given size for the length of a scope: N bytes of its own when that is
// enough, else a heap block (Get() is null when that cannot be had).
template <std::size_t N>
class PScratchText {
 public:
  explicit PScratchText(std::size_t size)
      : m_data(size <= N ? m_local : new(std::nothrow) char[size]), m_size(size) {}
  PScratchText(const PScratchText&) = delete;
  PScratchText& operator=(const PScratchText&) = delete;
  ~PScratchText() {
    if (m_data != m_local) {
      delete[] m_data;
    }
  }
  char* Get() { return m_data; }
  std::size_t GetSize() const { return m_size; }

 private:
  char m_local[N];
  char* m_data;
  std::size_t m_size;
};

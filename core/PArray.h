#pragma once
#include "core/PBaseArray.h"

// A PBaseArray that can also delete what it holds. Its destructor frees only the block.
template <class T, int N = 1>
class PArray : public PBaseArray<T, N> {
 public:
  // Deletes every non-null element, frees the block; count and capacity become 0.
  void DeleteAll() {
    for (int i = 0; i < this->m_count; ++i) {
      delete this->m_items[i];
    }
    PArrayBlock::Free(this->m_items);
    this->m_items = nullptr;
    this->m_count = 0;
    this->m_capacity = 0;
  }
};

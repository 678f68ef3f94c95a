/*
 * Keeps borrowed node pointers in insertion order in one block that Add allocates and grows; an
 * add whose allocation fails leaves the list as it was.
 */
#include "engine/PNodePtrArray.h"

#include <cstring>

#include "core/PArrayBlock.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PNodePtrArray) {
  static constexpr PClassDescription kDescription{
      .typeName = "NodePtrArray",
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PNodePtrArray);

PNodePtrArray::~PNodePtrArray() { PArrayBlock::Free(m_items); }

void PNodePtrArray::Add(PNode* node) {
  if (m_items == nullptr) {
    m_items = static_cast<PNode**>(PArrayBlock::Alloc(m_capacity, sizeof(PNode*)));
    if (m_items == nullptr) {
      return;
    }
  }
  // With the initial values, the 30th add (count 29) meets 29 + 1 >= 30 and grows to 60 before
  // storing.
  if (m_count + 1 >= m_capacity) {
    const int step = m_growStep > 0 ? m_growStep : 1;
    if (!PArrayBlock::Reallocate(m_items, m_count, int64_t(m_capacity) + step)) {
      return;
    }
    // Raised only after the reallocation succeeded, so it never exceeds the block.
    m_capacity += step;
  }
  m_items[m_count++] = node;
}

void PNodePtrArray::RemoveAt(int index) {
  if (index < 0 || index >= m_count) {
    return;
  }
  std::memmove(m_items + index, m_items + index + 1, size_t(m_count - index - 1) * sizeof(PNode*));
  --m_count;
}

// Compares addresses without reading the nodes; later duplicates stay.
void PNodePtrArray::Remove(const PNode* node) {
  for (int i = 0; i < m_count; ++i) {
    if (m_items[i] == node) {
      RemoveAt(i);
      return;
    }
  }
}

PNode* PNodePtrArray::FindByName(const char* name) const {
  if (name == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < m_count; ++i) {
    // Null entries are skipped, but others are dereferenced, so a deleted node must be removed
    // before a search.
    if (m_items[i] != nullptr && std::strcmp(m_items[i]->GetName(), name) == 0) {
      return m_items[i];
    }
  }
  return nullptr;
}

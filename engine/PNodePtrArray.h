#pragma once
#include "engine/PNode.h"

// A node that holds a growable list of node pointers (the scene's target arrays derive from
// it). It does not own the nodes, has no attributes and writes no data of its own. The block
// comes from the array heap on the first add.
class PNodePtrArray : public PNode {
  PNODE_CLASS(PNodePtrArray, PNode)

 public:
  static constexpr int kInitialCapacity = 30;
  static constexpr int kInitialGrowStep = 30;

  PNodePtrArray() = default;
  ~PNodePtrArray() override;

  // count := 0; the block stays.
  virtual void Clear() { m_count = 0; }
  // Appends the node. The block always keeps one free entry: when the new count reaches the
  // capacity, the capacity grows by the grow step (at least 1).
  virtual void Add(PNode* node);

  int GetCount() const { return m_count; }
  int GetCapacity() const { return m_capacity; }
  // The pointer at index; null for an index outside the list.
  PNode* Get(int index) const { return index >= 0 && index < m_count ? m_items[index] : nullptr; }
  // Stores the node at an index below the count (others are ignored).
  void Set(int index, PNode* node) {
    if (index >= 0 && index < m_count) {
      m_items[index] = node;
    }
  }
  // Removes the entry, moving the later ones down (an index outside the list is ignored).
  void RemoveAt(int index);
  // Removes the first occurrence; nothing when absent.
  void Remove(const PNode* node);
  // The first node with exactly that name, or null.
  PNode* FindByName(const char* name) const;
  void SetGrowStep(int step) { m_growStep = step; }
  // Bytes of the block: capacity pointers.
  int GetMemSize() const { return m_capacity * int(sizeof(PNode*)); }

 private:
  int m_count = 0;
  int m_capacity = kInitialCapacity;
  int m_growStep = kInitialGrowStep;
  PNode** m_items = nullptr;
};

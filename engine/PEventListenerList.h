#pragma once
#include "core/PStdArray.h"
#include "engine/PNodeHandle.h"

class PDNode;

// The listeners of one event name, group or id, in registration order. Entries are node
// handles, not owners: a listener deleted while listed reads null and is skipped, and the
// next registration on the list drops such entries.
class PEventListenerList {
 public:
  PEventListenerList() = default;
  explicit PEventListenerList(int capacity) { m_items.SetCapacity(capacity); }

  int GetCount() const { return m_items.GetCount(); }
  int GetCapacity() const { return m_items.GetCapacity(); }
  bool IsEmpty() const { return m_items.IsEmpty(); }
  // The listener at i (i below the count) while it lives, else null.
  PDNode* Get(int i) const { return m_items[i].Get(); }

  // The position of the living node, -1 when not listed.
  int IndexOf(const PDNode* node) const;
  bool Contains(const PDNode* node) const { return IndexOf(node) >= 0; }
  // Drops the entries of deleted listeners, appends the node (no duplicate check) and
  // returns its position.
  int Append(PDNode* node);
  // Removes the first occurrence; false when not listed.
  bool Remove(const PDNode* node);
  void Clear() { m_items.Clear(); }

 private:
  PStdArray<PNodeHandle<PDNode>> m_items;
};

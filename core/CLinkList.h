#pragma once
#include "core/CListLinks.h"

// One link of a CLinkList: the chain pointers and the caller's data pointer.
struct CLinkNode {
  CLinkNode* prev;
  CLinkNode* next;
  void* data;
};

// Doubly linked list of the callers' pointers. Owns its link nodes, never the data.
class CLinkList {
 public:
  CLinkList() = default;
  virtual ~CLinkList();
  CLinkList(const CLinkList&) = delete;
  CLinkList& operator=(const CLinkList&) = delete;

  // Order used by Sort, over the data pointers: 0 here, so Sort moves nothing.
  virtual int Compare(void* a, void* b);
  // Reorders the list so that Compare(data, next data) >= 0 for every neighbouring pair.
  virtual void Sort();

  // New link node at the end; null (list unchanged) when none could be allocated.
  CLinkNode* AddTail(void* data);
  // New link node in front of node; a null node appends at the end.
  CLinkNode* InsertBefore(CLinkNode* node, void* data);
  // Takes node out of the chain without freeing it; returns the node that followed.
  CLinkNode* Unlink(CLinkNode* node);
  // Unlinks and frees node; returns the node that followed; null for a null node.
  CLinkNode* Remove(CLinkNode* node);
  CLinkNode* Find(const void* data) const;
  void RemoveAll();

  CLinkNode* GetHead() const { return m_chain.head; }
  CLinkNode* GetTail() const { return m_chain.tail; }
  int GetCount() const { return m_chain.count; }

 private:
  using Links = CListLinks<CLinkNode, &CLinkNode::prev, &CLinkNode::next>;
  Links::Chain m_chain;
};

/*
 * Implements a list of caller-supplied pointers: links are allocated here and chained by the
 * shared link code, and removing one frees the link but not the data behind its pointer.
 */
#include "core/CLinkList.h"

#include <new>

CLinkList::~CLinkList() { RemoveAll(); }

int CLinkList::Compare(void*, void*) { return 0; }

void CLinkList::Sort() {
  Links::Sort(m_chain, [this](CLinkNode* a, CLinkNode* b) { return Compare(a->data, b->data); });
}

CLinkNode* CLinkList::AddTail(void* data) { return InsertBefore(nullptr, data); }

CLinkNode* CLinkList::InsertBefore(CLinkNode* node, void* data) {
  auto* link = new (std::nothrow) CLinkNode{nullptr, nullptr, data};
  if (link == nullptr) {
    return nullptr;
  }
  Links::LinkBefore(m_chain, node, link);
  return link;
}

// The caller then owns the node and must delete it, as it came from new.
CLinkNode* CLinkList::Unlink(CLinkNode* node) {
  if (node == nullptr) {
    return nullptr;
  }
  return Links::Unlink(m_chain, node);
}

CLinkNode* CLinkList::Remove(CLinkNode* node) {
  if (node == nullptr) {
    return nullptr;
  }
  CLinkNode* next = Links::Unlink(m_chain, node);
  delete node;
  return next;
}

// Compares addresses, not contents; of duplicates, the one nearest the head is returned.
CLinkNode* CLinkList::Find(const void* data) const {
  for (CLinkNode* n = m_chain.head; n != nullptr; n = n->next) {
    if (n->data == data) {
      return n;
    }
  }
  return nullptr;
}

void CLinkList::RemoveAll() {
  while (m_chain.head != nullptr) {
    Remove(m_chain.head);
  }
}

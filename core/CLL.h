#pragma once
#include <new>

#include "core/CListLinks.h"

// Doubly linked list over elements that carry their own links (by default members named
// prev and next). The list owns its elements: Remove and RemoveAll delete them.
template <class T, T* T::*Prev = &T::prev, T* T::*Next = &T::next>
class CLL {
 public:
  CLL() = default;
  virtual ~CLL() { RemoveAll(); }
  CLL(const CLL&) = delete;
  CLL& operator=(const CLL&) = delete;

  // Order used by Sort; each element type's list gives its own. 0 here.
  virtual int Compare(T* a, T* b) { return 0; }
  // Reorders the list so that Compare(element, next) >= 0 for every neighbouring pair.
  virtual void Sort() {
    Links::Sort(m_chain, [this](T* a, T* b) { return Compare(a, b); });
  }

  // A new default-constructed element linked at the end; null when out of memory.
  T* New() {
    T* element = new (std::nothrow) T();
    if (element != nullptr) {
      Links::LinkBefore(m_chain, nullptr, element);
    }
    return element;
  }

  T* AddTail(T* element) {
    Links::LinkBefore(m_chain, nullptr, element);
    return element;
  }
  // Links element in front of node; a null node appends at the end.
  T* InsertBefore(T* node, T* element) {
    Links::LinkBefore(m_chain, node, element);
    return element;
  }
  // Takes element out of the chain without deleting it; returns the one that followed.
  T* Unlink(T* element) { return element == nullptr ? nullptr : Links::Unlink(m_chain, element); }
  // Unlinks and deletes element; returns the one that followed; null for null.
  T* Remove(T* element) {
    if (element == nullptr) {
      return nullptr;
    }
    T* next = Links::Unlink(m_chain, element);
    delete element;
    return next;
  }
  // element when it is in the list, else null.
  T* Find(const T* element) const {
    for (T* e = m_chain.head; e != nullptr; e = e->*Next) {
      if (e == element) {
        return e;
      }
    }
    return nullptr;
  }
  void RemoveAll() {
    while (m_chain.head != nullptr) {
      Remove(m_chain.head);
    }
  }

  T* GetHead() const { return m_chain.head; }
  T* GetTail() const { return m_chain.tail; }
  int GetCount() const { return m_chain.count; }

 private:
  using Links = CListLinks<T, Prev, Next>;
  typename Links::Chain m_chain;
};

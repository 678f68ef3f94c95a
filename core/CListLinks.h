#pragma once

// Chain operations shared by CLinkList (link nodes) and CLL (elements with their own
// links). Node is the linked type; Prev and Next are its link members.
template <class Node, Node* Node::*Prev, Node* Node::*Next>
struct CListLinks {
  struct Chain {
    Node* head = nullptr;
    Node* tail = nullptr;
    int count = 0;
  };

  // Links node in front of before; a null before appends at the end.
  static void LinkBefore(Chain& c, Node* before, Node* node) {
    if (before == nullptr) {
      node->*Prev = c.tail;
      node->*Next = nullptr;
      if (c.tail != nullptr) {
        c.tail->*Next = node;
      } else {
        c.head = node;
      }
      c.tail = node;
    } else {
      Node* prev = before->*Prev;
      node->*Prev = prev;
      node->*Next = before;
      before->*Prev = node;
      if (prev != nullptr) {
        prev->*Next = node;
      } else {
        c.head = node;
      }
    }
    ++c.count;
  }

  // Takes node out of the chain; returns the node that followed it.
  static Node* Unlink(Chain& c, Node* node) {
    Node* prev = node->*Prev;
    Node* next = node->*Next;
    if (prev != nullptr) {
      prev->*Next = next;
    } else {
      c.head = next;
    }
    if (next != nullptr) {
      next->*Prev = prev;
    } else {
      c.tail = prev;
    }
    node->*Prev = nullptr;
    node->*Next = nullptr;
    --c.count;
    return next;
  }

  // Passes from the head that move an element behind its successor whenever
  // compare(element, successor) < 0, until a pass moves nothing.
  template <class Compare>
  static void Sort(Chain& c, Compare compare) {
    bool moved = true;
    while (moved) {
      moved = false;
      Node* node = c.head;
      while (node != nullptr && node->*Next != nullptr) {
        Node* next = node->*Next;
        if (compare(node, next) < 0) {
          Unlink(c, node);
          LinkBefore(c, next->*Next, node);
          moved = true;
        } else {
          node = next;
        }
      }
    }
  }
};

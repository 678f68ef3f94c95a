/*
 * Gives scripts a type-erased view of a node's handle list: the row's thunk puts the list's
 * address and a constexpr table of function pointers into the script result, and the table's
 * functions cast the void pointer back to the list type before they act on it.
 */
#pragma once
#include "engine/script/PScriptRow.h"
#include "scene/nodes/PNodeHandleArray.h"

// How scripts see a list held by handle: a deleted node is never handed out.
template <class T>
struct HandleArrayOps {
  using Array = PNodeHandleArray<T>;
  static Array& A(void* array) { return *static_cast<Array*>(array); }
  static int Count(void* array) { return A(array).GetCount(); }
  static PNode* Get(void* array, int index) { return A(array).Get(index); }
  static void Reset(void* array, PNode*) { A(array).Clear(); }
  static int IndexOf(void* array, const PNode* node) {
    // A node of another class fails the cast and reads as not listed, like null.
    const T* item = dynamic_cast<const T*>(node);
    return item != nullptr ? A(array).IndexOf(item) : -1;
  }
  static void RemoveAt(void* array, PNode*, int index) { A(array).RemoveAt(index); }
  static bool Add(void* array, PNode*, PNode* node) {
    T* item = dynamic_cast<T*>(node);
    if (item == nullptr) {
      return false;
    }
    A(array).Add(item);
    return true;
  }
  static const char* ElementClass() { return T::GetClassInfo().className; }
  static constexpr PScriptArrayOps kOps{&Count,    &Get, &Reset,       &IndexOf,
                                        &RemoveAt, &Add, &ElementClass};
};

// A script row "name" that hands out the node's list by handle.
template <class C, class T, PNodeHandleArray<T>& (C::*List)()>
constexpr PScriptRow NodeHandleArrayRow(const char* name) {
  // A lambda without captures converts to a plain function pointer. The accessor is therefore a
  // template argument. The result points at the list itself, not a copy, so it must not outlive
  // the node.
  constexpr PScriptThunk call = [](PNode* self, const PScriptRowArg*, PScriptResult& result) {
    result.kind = PScriptResult::kNodeArray;
    result.array = &(static_cast<C*>(self)->*List)();
    result.ops = &HandleArrayOps<T>::kOps;
  };
  return PScriptRow{name, "", call, 0};
}

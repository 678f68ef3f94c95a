#pragma once
// What the game module's script rows share: string lists written by index and handles on
// node lists their node owns.
#include "core/PBaseArray.h"
#include "core/PStringArray.h"
#include "engine/script/PScriptRow.h"

// The highest index a script may write into a string list.
constexpr int kMaxScriptListIndex = 4095;

// Puts text at index, the list growing with empty strings to index + 1; an index below 0 or
// above kMaxScriptListIndex changes nothing.
inline void SetScriptListAt(PStringArray& list, int index, const char* text) {
  if (index >= 0 && index <= kMaxScriptListIndex) {
    list.SetAt(index, text != nullptr ? text : "");
  }
}

// A "PNodeArray" handle on a list of T that Owner owns (ListFn gives it): adding takes a T
// that is not listed yet (None and other classes are refused), removing and resetting delete
// what they take out, so the owner never frees a node twice or keeps a freed one.
template <class T, class Owner, auto ListFn>
struct POwnedNodeListOps : PScriptBaseArrayOps<T, 1> {
  using Base = PScriptBaseArrayOps<T, 1>;
  static PBaseArray<T>& List(PNode* owner) { return (static_cast<Owner&>(*owner).*ListFn)(); }
  static void Reset(void*, PNode* owner) {
    PBaseArray<T>& list = List(owner);
    for (T* node : list) {
      delete node;
    }
    list.Clear();
  }
  static void RemoveAt(void*, PNode* owner, int index) {
    PBaseArray<T>& list = List(owner);
    if (index >= 0 && index < list.GetCount()) {
      T* node = list[index];
      list.RemoveAt(index);
      delete node;
    }
  }
  static bool Add(void*, PNode* owner, PNode* node) {
    if (node == nullptr || node == owner || !node->IsOfType(T::s_typeId)) {
      return false;
    }
    PBaseArray<T>& list = List(owner);
    if (Base::IndexOf(&list, node) < 0) {
      list.Add(static_cast<T*>(node));
    }
    return true;
  }
  static constexpr PScriptArrayOps kOps{
      &Base::Count, &Base::Get, &Reset, &Base::IndexOf, &RemoveAt, &Add, &Base::ElementClass};
};

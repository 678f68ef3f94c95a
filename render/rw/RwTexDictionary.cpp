#include "render/rw/RwTexDictionary.h"

#include <new>

#include "core/PBaseArray.h"

namespace {
PBaseArray<RwTexDictionary, 16>& List() {
  static PBaseArray<RwTexDictionary, 16> list;
  return list;
}
RwTexDictionary* g_current = nullptr;
}  // namespace

RwTexDictionary::RwTexDictionary() { SetObjectTypeWord(kKind); }

RwTexDictionary* RwTexDictionary::Create() {
  RwTexDictionary* dictionary = new (std::nothrow) RwTexDictionary();
  if (dictionary == nullptr) {
    return nullptr;
  }
  dictionary->AddRef();
  List().Add(dictionary);
  return dictionary;
}

int RwTexDictionary::Destroy(RwTexDictionary* dictionary) {
  if (dictionary == nullptr || !List().Remove(dictionary)) {
    return 1;
  }
  if (g_current == dictionary) {
    g_current = nullptr;
  }
  dictionary->Release();
  return 1;
}

void RwTexDictionary::DestroyAll() {
  g_current = nullptr;
  while (List().GetCount() > 0) {
    RwTexDictionary* dictionary = List()[List().GetCount() - 1];
    List().RemoveAt(List().GetCount() - 1);
    dictionary->Release();
  }
}

RwTexDictionary* RwTexDictionary::GetCurrent() { return g_current; }

RwTexDictionary* RwTexDictionary::SetCurrent(RwTexDictionary* dictionary) {
  g_current = dictionary;
  return dictionary;
}

int RwTexDictionary::GetCount() { return List().GetCount(); }

RwTexDictionary* RwTexDictionary::GetAt(int index) {
  return index >= 0 && index < List().GetCount() ? List()[index] : nullptr;
}

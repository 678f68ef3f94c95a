#pragma once

#include "render/stream/PStream.h"
#include "engine/PNode.h"

// Reads count node records of class T, handing each to add. A record of a class that is not
// built yields no node and is skipped; one of another class goes to refuse (which logs it) and
// is freed. False when the stream broke off.
template <class T, class Add, class Refuse>
bool ReadNodeRecordsOf(PStream* stream, int count, Add add, Refuse refuse) {
  for (int i = 0; i < count; ++i) {
    PNode* node = stream->ReadNewNode();
    if (node == nullptr) {
      if (stream->HasError()) {
        return false;
      }
      continue;
    }
    if (!node->IsOfType(T::s_typeId)) {
      refuse(node);
      delete node;
      continue;
    }
    add(static_cast<T*>(node));
  }
  return true;
}

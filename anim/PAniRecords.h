#pragma once
#include <cstdint>

#include "render/stream/PStream.h"
#include "engine/PEngineLog.h"
#include "engine/PNode.h"
#include "engine/PNodeRecords.h"

// Reads an int32 count and that many node records of class T, handing each to add. A count
// beyond the bytes left (each record takes at least its 8-byte header) is refused; a record
// of a class that is not built is skipped; one of another class is freed with a logged
// error naming the stream's file. False when the stream broke off.
template <class T, class Add>
bool ReadAniRecords(PStream* stream, Add add) {
  std::int32_t count = 0;
  if (!stream->ReadCount(count, 8)) {
    return false;
  }
  const auto refuse = [stream](PNode* node) {
    PENGINE_ERROR("%s: a %s record where a %s belongs (freed)", stream->GetFileName().c_str(),
                  node->GetTypeName(), T::StaticTypeName());
  };
  return ReadNodeRecordsOf<T>(stream, count, add, refuse) && !stream->HasError();
}

// The stream form of PStringArray: int32 count, then each string as int32 length and bytes.
#include "core/PArrayBlock.h"
#include "render/stream/PStream.h"
#include "core/PStringArray.h"

bool PStringArray::Write(PStream* stream) const {
  if (stream == nullptr || stream->WriteInt(m_count) == 0) {
    return false;
  }
  for (int i = 0; i < m_count; ++i) {
    if (stream->WriteStringObject(m_slots[i]) == 0) {
      return false;
    }
  }
  return true;
}

bool PStringArray::Read(PStream* stream) {
  if (stream == nullptr) {
    return false;
  }
  std::int32_t count = 0;
  bool ok = stream->ReadCount(count, 4);  // every string takes at least its length
  FreeSlots();
  if (!ok || count < 1) {
    return ok;
  }
  m_slots = PArrayBlock::AllocConstructed<PString>(count);
  if (m_slots == nullptr) {
    stream->SetError("no memory for a string array");
    return false;
  }
  m_capacity = count;
  m_count = count;
  for (int i = 0; i < count; ++i) {
    if (stream->ReadString(m_slots[i]) == 0) {
      return false;
    }
  }
  return true;
}

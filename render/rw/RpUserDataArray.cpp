/*
 * Keeps named arrays of 32-bit words, each linked to the next by a counted reference, and reads or
 * writes such a chain as consecutive records. The format decides whether an array has elements at
 * all, so it is set before storage is allocated. Integer and float elements share the same words;
 * the float accessors copy bit patterns. Chains are walked and released with loops, so their
 * length does not deepen the call stack. A new array has no reference until a head pointer or a
 * link takes it.
 */
#include "render/rw/RpUserDataArray.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/MemMgr/MemMgr.h"
#include "core/PFiniteValues.h"
#include "core/PString.h"
#include "render/rw/RwStream.h"

RpUserDataArray::~RpUserDataArray() {
  FreeData();
  ReleaseChain(m_next);
}

RpUserDataArray* RpUserDataArray::Create() { return new (std::nothrow) RpUserDataArray(); }

// Leaves m_count alone; a caller that does not allocate again must set the count to 0 itself.
void RpUserDataArray::FreeData() {
  if (m_data != nullptr) {
    PHeapManager::Free(m_data);
    m_data = nullptr;
  }
}

bool RpUserDataArray::Init(RpUserDataArray* array, const char* name, std::int32_t format,
                           std::int32_t count) {
  array->SetName(name);
  array->FreeData();
  // The format must be set before AllocData, which asks HasData whether elements are needed.
  array->m_format = format;
  return array->AllocData(count);
}

// Overwrites m_data without freeing it, so callers run FreeData first.
bool RpUserDataArray::AllocData(std::int32_t count) {
  m_count = count;
  if (!HasData() || count <= 0) {
    return true;
  }
  m_data = static_cast<std::uint32_t*>(
      PHeapManager::Alloc(size_t(count) * sizeof(std::uint32_t), PHEAP_ARRAYS));
  if (m_data == nullptr) {
    // With no storage the count must be 0, or loops up to m_count would read through null.
    m_count = 0;
    return false;
  }
  return true;
}

const char* RpUserDataArray::GetName(const RpUserDataArray* array) {
  static PString s_name;
  s_name = array->RwObject::GetName();
  return s_name.c_str();
}

std::int32_t RpUserDataArray::GetElementSize(const RpUserDataArray* array) {
  return array->HasData() ? 4 : 0;
}

std::int32_t RpUserDataArray::GetInt(const RpUserDataArray* array, std::int32_t index) {
  return static_cast<std::int32_t>(array->m_data[index]);
}

void RpUserDataArray::SetInt(RpUserDataArray* array, std::int32_t index, std::int32_t value) {
  array->m_data[index] = static_cast<std::uint32_t>(value);
}

float RpUserDataArray::GetFloat(const RpUserDataArray* array, std::int32_t index) {
  float value;
  // The word holds the float's bits, not a converted number: 1.0f is kept as 0x3F800000.
  std::memcpy(&value, &array->m_data[index], 4);
  return value;
}

void RpUserDataArray::SetFloat(RpUserDataArray* array, std::int32_t index, float value) {
  std::memcpy(&array->m_data[index], &value, 4);
}

void RpUserDataArray::RemoveElement(RpUserDataArray* array, std::int32_t index) {
  if (!array->HasData() || index < 0 || index >= array->m_count) {
    return;
  }
  // With 5 elements and index 1, the 3 words from slot 2 on move to slot 1 and the count becomes
  // 4. Removing the last element moves 0 bytes. The storage keeps its size.
  std::memmove(array->m_data + index, array->m_data + index + 1,
               size_t(array->m_count - index - 1) * sizeof(std::uint32_t));
  --array->m_count;
}

void RpUserDataArray::SetNext(RpUserDataArray* next) {
  if (next != nullptr) {
    // Counted before the old link is released: if next is already linked here, releasing first
    // could delete it.
    next->AddRef();
  }
  ReleaseChain(m_next);
  m_next = next;
}

int RpUserDataArray::AppendToChain(RpUserDataArray*& head, RpUserDataArray* array) {
  array->AddRef();
  if (head == nullptr) {
    head = array;
    return 0;
  }
  // The head is index 0, so the search starts at 1: appending to a chain of two steps once and
  // returns 2.
  int index = 1;
  RpUserDataArray* last = head;
  for (; last->m_next != nullptr; last = last->m_next) {
    ++index;
  }
  last->m_next = array;
  return index;
}

int RpUserDataArray::ChainCount(const RpUserDataArray* head) {
  int count = 0;
  for (; head != nullptr; head = head->m_next) {
    ++count;
  }
  return count;
}

RpUserDataArray* RpUserDataArray::ChainAt(RpUserDataArray* head, int index) {
  if (index < 0) {
    return nullptr;
  }
  for (; head != nullptr && index > 0; head = head->m_next) {
    --index;
  }
  return head;
}

bool RpUserDataArray::StreamReadOptionalChain(RwStream* stream, RpUserDataArray*& head) {
  const std::int32_t hasUserData = stream->ReadInt32();
  if (stream->HasError()) {
    return false;
  }
  // A zero word leaves the chain at head as it was.
  if (hasUserData == 0) {
    return true;
  }
  RpUserDataArray* array = Create();
  if (array == nullptr) {
    stream->SetError("no memory for a user-data array");
    return false;
  }
  array->AddRef();
  ReleaseChain(head);
  // Linked before its record is read, so after a failed read head still owns whatever was built.
  head = array;
  return array->StreamRead(stream);
}

void RpUserDataArray::ReleaseChain(RpUserDataArray* head) {
  while (head != nullptr) {
    RpUserDataArray* next = nullptr;
    // Only an array about to be deleted gives up its link, which also leaves its destructor
    // nothing to walk. For A and B with one reference each and C with two, A and B go, C drops to
    // one and the loop ends there.
    if (head->GetRefCount() <= 1) {
      next = head->m_next;  // the deleted array hands its reference to the loop
      head->m_next = nullptr;
    }
    head->Release();
    head = next;
  }
}

bool RpUserDataArray::WriteOwn(RwStream* stream) const {
  bool ok =
      RwObject::StreamWrite(stream) && stream->WriteInt32(m_format) && stream->WriteInt32(m_count);
  if (ok && HasData() && m_count > 0) {
    for (std::int32_t i = 0; ok && i < m_count; ++i) {
      // Floats go out as their raw bits too, so both formats share this loop.
      ok = stream->WriteInt32(static_cast<std::int32_t>(m_data[i]));
    }
  }
  return ok && stream->WriteInt32(m_next != nullptr ? 1 : 0);
}

bool RpUserDataArray::StreamWrite(RwStream* stream) const {
  for (const RpUserDataArray* array = this; array != nullptr; array = array->m_next) {
    if (!array->WriteOwn(stream)) {
      return false;
    }
  }
  return true;
}

bool RpUserDataArray::ReadOwn(RwStream* stream) {
  if (!RwObject::StreamRead(stream)) {
    return false;
  }
  // Held in a local until the read is known to be good, so an error here leaves the old format and
  // elements in place.
  std::int32_t format = stream->ReadInt32();
  if (stream->HasError()) {
    return false;
  }
  FreeData();
  m_format = format;
  m_count = 0;
  std::int32_t count = 0;
  if (!HasData()) {
    // No elements follow: the count is kept as stored.
    count = stream->ReadInt32();
    if (stream->HasError()) {
      return false;
    }
    m_count = count;
    return true;
  }
  // Checks the count against the bytes left, at 4 per element, before anything is allocated for
  // it.
  if (!stream->ReadLength(count, 4)) {
    return false;
  }
  if (!AllocData(count)) {
    stream->SetError("no memory for a user-data array");
    return false;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    m_data[i] = static_cast<std::uint32_t>(stream->ReadInt32());
  }
  if (stream->HasError()) {
    return false;
  }
  // Floats that are not all finite numbers are refused: the array holds no elements, which
  // its readers pass over, so what it would set keeps its value.
  if (m_format == kFormatFloat && count > 0) {
    std::vector<float> values(static_cast<std::size_t>(count));
    std::memcpy(values.data(), m_data, values.size() * sizeof(float));
    PString attribute;
    attribute.Format("user data '%.100s'", RwObject::GetName());
    if (!FiniteOrRefused(stream->LogName(), attribute.c_str(), values.data(), values.size())) {
      // The record's bytes are already consumed, so the read still succeeds and goes on at the
      // has-next word.
      FreeData();
      m_count = 0;
    }
  }
  return true;
}

bool RpUserDataArray::StreamRead(RwStream* stream) {
  RpUserDataArray* array = this;
  while (true) {
    if (!array->ReadOwn(stream)) {
      return false;
    }
    std::int32_t hasNext = stream->ReadInt32();
    if (stream->HasError()) {
      return false;
    }
    if (hasNext == 0) {
      // Drops any arrays still linked from before the read.
      array->SetNext(nullptr);
      return true;
    }
    RpUserDataArray* next = Create();
    if (next == nullptr) {
      stream->SetError("no memory for a user-data array");
      return false;
    }
    // The link takes the only reference to the new array, so a failure in its record leaves it
    // owned by the chain.
    array->SetNext(next);
    array = next;
  }
}

std::int32_t RpUserDataArray::StreamSize() const {
  std::int32_t size = 0;
  for (const RpUserDataArray* array = this; array != nullptr; array = array->m_next) {
    // 8 bytes for format and count, 4 for the has-next word: three integers make 24 bytes beyond
    // the object header.
    size += array->RwObject::StreamSize() + 8 + 4;
    if (array->HasData() && array->m_count > 0) {
      size += 4 * array->m_count;
    }
  }
  return size;
}

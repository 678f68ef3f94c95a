#pragma once
#include <cstdint>

#include "render/rw/RwObject.h"

// A named array of numbers chained on a frame, a geometry or a world sector. The owner holds
// the first array; each array holds (counts) the next.
//
// Record after the object header: format, count n, [4n bytes of elements for formats 1 and
// 2], has next (0 or 1), [the next array's record].
class RpUserDataArray : public RwObject {
 public:
  enum Format { kFormatInt = 1, kFormatFloat = 2 };

  ~RpUserDataArray() override;

  // Reference count 0: the owner that links it takes the reference.
  static RpUserDataArray* Create();
  // Name, format and count; formats 1 and 2 get count elements (not cleared). False when
  // the elements cannot be allocated (the array then holds none).
  static bool Init(RpUserDataArray* array, const char* name, std::int32_t format,
                   std::int32_t count);
  // The name, copied into one process-wide text that the next call overwrites.
  static const char* GetName(const RpUserDataArray* array);
  static std::int32_t GetCount(const RpUserDataArray* array) { return array->m_count; }
  static std::int32_t GetFormat(const RpUserDataArray* array) { return array->m_format; }
  // 4 for formats 1 and 2, else 0.
  static std::int32_t GetElementSize(const RpUserDataArray* array);
  // Element access: index below the count, formats 1 and 2 only.
  static std::int32_t GetInt(const RpUserDataArray* array, std::int32_t index);
  static void SetInt(RpUserDataArray* array, std::int32_t index, std::int32_t value);
  static float GetFloat(const RpUserDataArray* array, std::int32_t index);
  static void SetFloat(RpUserDataArray* array, std::int32_t index, float value);
  // Formats 1 and 2: the count drops by one and later elements move down.
  static void RemoveElement(RpUserDataArray* array, std::int32_t index);

  RpUserDataArray* GetNext() const { return m_next; }
  // Counted replace of the next link.
  void SetNext(RpUserDataArray* next);

  // The whole chain from this array, without recursion. A read refuses (error flag set and
  // logged with the stream's name) a count that runs past the bytes left.
  bool StreamWrite(RwStream* stream) const override;
  bool StreamRead(RwStream* stream) override;
  std::int32_t StreamSize() const override;

  // Appends array at the end of the chain that starts at head (which takes the reference);
  // returns its index in the chain.
  static int AppendToChain(RpUserDataArray*& head, RpUserDataArray* array);
  static int ChainCount(const RpUserDataArray* head);
  // Null beyond the end.
  static RpUserDataArray* ChainAt(RpUserDataArray* head, int index);
  // Releases head and, without recursion, every array whose last holder was the one before.
  static void ReleaseChain(RpUserDataArray* head);
  // The has-user-data word and, when it is set, a chain read in place of the one at head.
  static bool StreamReadOptionalChain(RwStream* stream, RpUserDataArray*& head);

 private:
  RpUserDataArray() = default;
  bool HasData() const { return m_format == kFormatInt || m_format == kFormatFloat; }
  bool WriteOwn(RwStream* stream) const;
  bool ReadOwn(RwStream* stream);
  void FreeData();
  // Elements for formats 1 and 2 (the count is set either way).
  bool AllocData(std::int32_t count);

  RpUserDataArray* m_next = nullptr;
  std::uint32_t* m_data = nullptr;
  std::int32_t m_count = 0;
  std::int32_t m_format = 0;
};

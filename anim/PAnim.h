#pragma once
#include <cstdint>

#include "core/PQuat.h"
#include "core/PStdArray.h"
#include "core/PVector.h"
#include "engine/PNode.h"

class PVecArray;
class PValuePtr;

// A rotation key: four signed 16-bit components x, y, z, w, each the float times 2^15.
struct PQuat16 {
  std::int16_t x, y, z, w;
};
static_assert(sizeof(PQuat16) == 8, "rotation key layout");

// Truncates c × 32768 toward zero; a positive c that overflows into bit 15 (1.0) stores 0x7FFF.
std::int16_t PackQuat16Component(float c);
PQuat16 PackQuat16(const PQuat& q);
// Each component times 2^-15; not normalised.
PQuat UnpackQuat16(const PQuat16& q);

using PKeyTimeArray = PStdArray<std::int16_t>;

// The base of the key-frame tracks: the key times of one animated value over the frame span
// of the clip that owns it. Key times are frame numbers stored in 16 bits at 1/9.5 frame;
// the arrays of times and values are reference-counted and shared by clones. A subclass holds
// the values (value i belongs to key time i) and the value last evaluated.
class PAnim : public PNode {
  PNODE_CLASS(PAnim, PNode)

 public:
  // One step of the 16-bit key time: the float nearest 1/9.5 frame.
  static constexpr float kKeyTimeStep = 0.10526315867900848f;
  ~PAnim() override;

  // (s + 32768) × (the float nearest 1/9.5), in single precision.
  static float KeyTimeToFloat(std::int16_t s) { return float(int(s) + 32768) * kKeyTimeStep; }
  // t × 9.5 in single precision, minus 32768, truncated toward zero; the low 16 bits.
  static std::int16_t FloatToKeyTime(float t);

  PNode* Clone(PNode* target) override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;
  const char* DumpInto(PString& text) override;

  // Removes redundant keys; the base keeps every key.
  virtual void ReduceKeys() {}
  // Address of the current value; null in the base.
  virtual void* GetValueAddress() { return nullptr; }
  // Capacity for n keys (n not below the key count), keeping the keys.
  virtual void ReserveKeys(int n);
  // Bytes used by the track.
  virtual int GetMemSize();
  virtual void SetKeyOption(int) {}
  // Called when the owning clip is given its controller; nothing for plain tracks.
  virtual void PrepareForControl() {}
  // Computes the current value at frame time t; a track without keys keeps its value.
  virtual void Evaluate(float t) {}
  // A new value pointer of the track's value type with an empty name (the caller owns it);
  // null in the base.
  virtual PValuePtr* CreateValuePtr() { return nullptr; }

  // Appends t (a negative t as 0), creating the key-time array on the first key.
  void AddKeyTime(float t);
  int GetKeyCount() const { return m_keyTimes != nullptr ? m_keyTimes->GetCount() : 0; }
  // Removes key time i; later ones move down. An index outside the keys changes nothing.
  void RemoveKeyTime(int i);
  float GetKeyTime(int i) const { return KeyTimeToFloat((*m_keyTimes)[i]); }
  // The bracketing keys of t: (0, 0) before the first key, (n-1, n-1) after the last,
  // (i, i) on key i, else the pair around t.
  void FindKeys(float t, int& lo, int& hi) const;

  void SetLength(float frames) { m_length = frames; }
  float GetLength() const { return m_length; }
  // The channel (a PAniChannel) that holds the track; not owned.
  void SetAniChannel(PNode* channel) { m_aniChannel = channel; }
  PNode* GetAniChannel() const { return m_aniChannel; }
  // Whether a clip holds (and so owns) the track; a channel or a tracks handler deletes
  // only the tracks no clip owns.
  void SetOwnedByClip(bool owned) { m_ownedByClip = owned; }
  bool IsOwnedByClip() const { return m_ownedByClip; }
  PKeyTimeArray* GetKeyTimes() const { return m_keyTimes; }

 protected:
  // The interpolation factor between keys lo and hi at t; false when the keys coincide (the
  // value of key hi is taken).
  bool Factor(float t, int lo, int hi, float& h) const;
  // The number of keys the track can evaluate: key times that have a value.
  int UsableKeys(int valueCount) const {
    const int keys = GetKeyCount();
    return keys < valueCount ? keys : valueCount;
  }
  // FindKeys, with both keys kept below n usable keys.
  void FindUsableKeys(float t, int n, int& lo, int& hi) const;
  // Shares array (reference taken) in place of slot's (released).
  template <class A>
  static void Share(A*& slot, A* array) {
    if (array != nullptr) {
      array->AddRef();
    }
    if (slot != nullptr) {
      slot->Release();
    }
    slot = array;
  }
  // Creates the array when missing and appends v, doubling a full array.
  template <class A, class V>
  static void Append(A*& array, const V& v) {
    if (array == nullptr) {
      Share(array, new A());
    }
    array->Add(v);
  }
  // The array (created when missing) with capacity n, keeping its elements.
  template <class A>
  static void Reserve(A*& array, int n) {
    if (array == nullptr) {
      Share(array, new A());
    }
    if (n >= array->GetCount()) {
      array->SetCapacity(n);
    }
  }
  // int32 count, then the elements; a count beyond the bytes left is refused.
  template <class A>
  static int ReadValues(PStream* stream, A*& array);
  template <class A>
  static int WriteValues(PStream* stream, const A* array);

 private:
  float m_length = 0.0f;
  PNode* m_aniChannel = nullptr;
  PKeyTimeArray* m_keyTimes = nullptr;
  bool m_ownedByClip = false;
  // The lower key FindKeys found last: where the next search starts looking.
  mutable int m_lastKey = -1;
};

// The part of a track whose values sit in a PStdArray of V: the shared value array, its
// growth and reservation, the value part of the record and its share of the memory size.
template <class V>
class PAniValueTrack : public PAnim {
 public:
  using ValueArray = PStdArray<V>;

  ~PAniValueTrack() override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;
  void ReserveKeys(int n) override;
  int GetMemSize() override;

  ValueArray* GetValues() const { return m_values; }
  int GetValueCount() const { return m_values != nullptr ? m_values->GetCount() : 0; }
  void AddValue(const V& v) { AppendValue(v); }
  // The value, then the key time.
  void AddKey(float t, const V& v) {
    AppendValue(v);
    AddKeyTime(t);
  }

 protected:
  void AppendValue(const V& v) { Append(m_values, v); }
  // The track's own dump, then one line per usable key from line(key time, value).
  template <class Line>
  const char* DumpKeys(PString& text, Line line) {
    const char* out = PAnim::DumpInto(text);
    const int n = UsableKeys(GetValueCount());
    for (int i = 0; i < n; ++i) {
      out = line(double(GetKeyTime(i)), (*m_values)[i]);
    }
    return out;
  }
  // The clone of a track of class T: the key times, the length and the values are shared.
  template <class T>
  static PNode* CloneTrack(T& self, PNode* target);

  ValueArray* m_values = nullptr;
};

// A float track, linearly interpolated.
class PAniFloat : public PAniValueTrack<float> {
  PNODE_CLASS(PAniFloat, PAnim)

 public:
  PNode* Clone(PNode* target) override;
  const char* DumpInto(PString& text) override;
  void* GetValueAddress() override { return &m_value; }
  void Evaluate(float t) override;
  PValuePtr* CreateValuePtr() override;

  float GetValue() const { return m_value; }

 private:
  float m_value = 0.0f;
};

// An integer track: interpolated and rounded (an exact half rounds down), or the key at or
// before the time when its channel is stepped.
class PAniInt : public PAniValueTrack<std::int32_t> {
  PNODE_CLASS(PAniInt, PAnim)

 public:
  PNode* Clone(PNode* target) override;
  const char* DumpInto(PString& text) override;
  void* GetValueAddress() override { return &m_value; }
  void Evaluate(float t) override;
  PValuePtr* CreateValuePtr() override;

  int GetValue() const { return m_value; }
  // The owning channel's stepped flag, which the channel passes on whenever it changes.
  void SetStepped(bool stepped) { m_stepped = stepped; }
  bool GetStepped() const { return m_stepped; }

  // floor(x), plus 1 only when the fraction is above 0.5.
  static int Round(float x);

 private:
  std::int32_t m_value = 0;
  bool m_stepped = false;
};

// A boolean track: always the value of the key at or before the time (0 false, else true).
class PAniBool : public PAniValueTrack<std::int32_t> {
  PNODE_CLASS(PAniBool, PAnim)

 public:
  PNode* Clone(PNode* target) override;
  const char* DumpInto(PString& text) override;
  void* GetValueAddress() override { return &m_value; }
  void Evaluate(float t) override;
  PValuePtr* CreateValuePtr() override;

  int GetValue() const { return m_value; }

 private:
  std::int32_t m_value = 0;
};

// A vector track, interpolated per component.
class PAniVec3 : public PAnim {
  PNODE_CLASS(PAniVec3, PAnim)

 public:
  ~PAniVec3() override;
  PNode* Clone(PNode* target) override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;
  const char* DumpInto(PString& text) override;
  // Removes each key whose value lies within 1 % of its neighbours' spread (at least
  // 0.000001) of the value interpolated between them at its time.
  void ReduceKeys() override;
  void* GetValueAddress() override { return &m_value; }
  // Empties the vector array and gives it capacity n.
  void ReserveKeys(int n) override;
  int GetMemSize() override;
  void Evaluate(float t) override;
  PValuePtr* CreateValuePtr() override;
  // Appends v, creating the array when missing (a full array grows to count + 20).
  virtual void AddValue(const PVec3& v);

  void AddKey(float t, const PVec3& v);
  const PVec3& GetValue() const { return m_value; }
  PVecArray* GetValues() const { return m_values; }
  int GetValueCount() const;

 private:
  PVecArray* m_values = nullptr;
  PVec3 m_value{0.0f, 0.0f, 0.0f};
};

// A rotation track: 8-byte keys, spherically interpolated, never normalised.
class PAniQuat : public PAniValueTrack<PQuat16> {
  PNODE_CLASS(PAniQuat, PAnim)

 public:
  PNode* Clone(PNode* target) override;
  // As the vector track's, against the rotation slerped between the neighbours.
  void ReduceKeys() override;
  void* GetValueAddress() override { return &m_value; }
  void Evaluate(float t) override;
  PValuePtr* CreateValuePtr() override;

  // Encoded to a rotation key and appended.
  void AddValue(const PQuat& q) { AppendValue(PackQuat16(q)); }
  void AddKey(float t, const PQuat& q);
  const PQuat& GetValue() const { return m_value; }

 private:
  PQuat m_value{0.0f, 0.0f, 0.0f, 1.0f};
};

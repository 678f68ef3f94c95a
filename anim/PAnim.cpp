/*
 * Stores and evaluates keyed tracks: the base keeps 16-bit key times, each derived class a
 * parallel list of values, and index i in both makes one key. Evaluate finds the keys around a
 * time, works out the factor between them and leaves the result in m_value. The search relies on
 * ascending key times. The two lists can differ in length, so evaluation and reduction stay within
 * the count UsableKeys returns. Arrays are taken over and released through Share, which is also
 * how a clone receives its source's keys instead of copying them one by one.
 */
#include "anim/PAnim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "anim/PValuePtr.h"
#include "render/stream/PStream.h"
#include "core/PFiniteValues.h"
#include "core/PString.h"
#include "engine/PNodeDescription.h"
#include "render/paths/PVecArray.h"

namespace {

// Two key times no further apart than this count as one moment, which keeps Factor from dividing
// by nearly nothing.
constexpr float kCoincident = 0.0001f;

// The track class's own part of the clone: a new track of its class when no target is given.
template <class T>
T* CloneTarget(T& self, PNode*& target) {
  if (target == nullptr) {
    target = T::CreateNamed("");
  }
  // Null tells the caller that there are no values to hand over: creation failed, the target is
  // the source itself, or it is of another class.
  if (target == nullptr || target == &self || !target->IsOfType(T::s_typeId)) {
    return nullptr;
  }
  return static_cast<T*>(target);
}

// The two-product form gives exactly a at h = 0 and exactly b at h = 1 for finite values, which a
// + h × (b - a) can miss by rounding. Between 10 and 20 with h 0.25 it gives 7.5 + 5 = 12.5.
float Lerp(float a, float b, float h) {
  const float x = a * (1.0f - h);
  const float y = h * b;
  return x + y;
}

// Where key i lies between keys i - 1 and i + 1 by their times: 0 at the earlier, 1 at the
// later; 1 when the neighbours share a time (the later key's value is the one evaluated).
float NeighbourFactor(const PAnim& track, int i) {
  // Needs a key on both sides, so i runs from 1 to the count minus 2, as the loops in ReduceKeys
  // ensure. Key times 10, 15 and 30 give (15 - 10) / 20 = 0.25.
  const float before = track.GetKeyTime(i - 1);
  const float span = track.GetKeyTime(i + 1) - before;
  if (!(span > 0.0f)) {
    return 1.0f;
  }
  return (track.GetKeyTime(i) - before) / span;
}

// One component of the redundant-key test of ReduceKeys: the key's value lies within the
// tolerance of the value interpolated from its neighbours.
bool ComponentPasses(float prev, float cur, float next, float interpolated) {
  // One percent of the difference between the neighbours: for 0 and 10 the tolerance is 0.1, so
  // 5.05 passes against an interpolated 5 and 5.2 does not. The lower bound lets equal keys pass,
  // since the comparison is strict and a tolerance of 0 would refuse them.
  const float tol = std::max(std::fabs(prev - next) * 0.01f, 0.000001f);
  return std::fabs(cur - interpolated) < tol;
}

}  // namespace

// Scales by 32768 and drops the fraction: 0.5 becomes 16384 and -1 becomes -32768.
std::int16_t PackQuat16Component(float c) {
  // A value with no integer part in range (NaN, infinities, huge magnitudes from bad files)
  // stores 0.
  const double scaled = double(c) * 32768.0;
  // The limit lies just below 2 to the power 63, so the conversion to a 64-bit integer that
  // follows is always defined. The negation makes NaN fail the test as well.
  if (!(std::fabs(scaled) < 9.2e18)) {
    return 0;
  }
  const auto stored = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::int64_t>(scaled) & 0xFFFF));
  // A component of 1.0 scales to 32768, whose bit pattern reads as -32768 in 16 bits. Storing the
  // largest positive value instead keeps the sign from flipping.
  if ((static_cast<std::uint16_t>(stored) & 0x8000u) != 0 && c > 0.0f) {
    return 0x7FFF;
  }
  return stored;
}

PQuat16 PackQuat16(const PQuat& q) {
  return PQuat16{PackQuat16Component(q.x), PackQuat16Component(q.y), PackQuat16Component(q.z),
                 PackQuat16Component(q.w)};
}

// The inverse of the packing up to its rounding; 1.0 was stored as 32767 and comes back as about
// 0.99997. The result is not normalised again.
PQuat UnpackQuat16(const PQuat16& q) {
  constexpr float kScale = 1.0f / 32768.0f;
  return PQuat{float(q.x) * kScale, float(q.y) * kScale, float(q.z) * kScale, float(q.w) * kScale};
}

// ---------------------------------------------------------------------------------------------
// PAnim

PNODE_DESCRIPTION(PAnim) {
  static constexpr PClassRow kRows[] = {PNodeNameRow()};
  static constexpr PClassDescription kDescription{
      .typeName = "Anim", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PAnim);

// Released through Share rather than deleted, because a clone may hold the same array.
PAnim::~PAnim() { Share(m_keyTimes, static_cast<PKeyTimeArray*>(nullptr)); }

// Stores 9.5 steps per unit of time, shifted down by 32768 so that steps 0 to 65535 fit a signed
// 16-bit value: time 10 becomes 95 - 32768 = -32673. Times up to about 6898 fit; beyond that only
// the low 16 bits remain and the order of keys is lost.
std::int16_t PAnim::FloatToKeyTime(float t) {
  const float scaled = t * 9.5f;
  const double shifted = double(scaled) - 32768.0;
  // NaN and times too large to convert are stored as -32768, the code of time 0.
  if (!(std::fabs(shifted) < 2147483648.0)) {
    return static_cast<std::int16_t>(-32768);
  }
  const auto whole = static_cast<std::int64_t>(shifted);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole & 0xFFFF));
}

PNode* PAnim::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed("");
  }
  if (target != nullptr && target != this && target->IsOfType(s_typeId)) {
    auto& copy = static_cast<PAnim&>(*target);
    // The channel is not carried over; the clone gets the key times and the length only.
    Share(copy.m_keyTimes, m_keyTimes);
    copy.m_length = m_length;
  }
  return target;
}

// A negative time would wrap to the far end of the range: -1 would be stored as 32759, later than
// nearly every other key. It is raised to 0 instead.
void PAnim::AddKeyTime(float t) { Append(m_keyTimes, FloatToKeyTime(t < 0.0f ? 0.0f : t)); }

// Removes the time alone. The caller has to remove the value at the same index, or all later keys
// pair up wrongly.
void PAnim::RemoveKeyTime(int i) {
  if (i >= 0 && i < GetKeyCount()) {
    m_keyTimes->RemoveAt(i);
  }
}

// Gives lo == hi when t hits a key or lies outside the keys, otherwise two adjacent keys. With
// keys at 0, 10 and 20, a t of 12 gives 1 and 2, 10 gives 1 and 1, and 25 gives 2 and 2.
void PAnim::FindKeys(float t, int& lo, int& hi) const {
  const int n = GetKeyCount();
  lo = 0;
  hi = 0;
  if (n <= 1 || t <= GetKeyTime(0)) {
    return;
  }
  if (t >= GetKeyTime(n - 1)) {
    lo = hi = n - 1;
    return;
  }
  // Playback moves forward a little each frame: the pair found last, or the next one, is
  // tried before the search.
  const int hint = m_lastKey;
  // The hint is checked against the present key count because keys may have been removed since it
  // was stored, and against t because playback may have jumped back. It is set only by the search
  // below, and a stale one costs time but does not change the result.
  if (hint >= 0 && hint + 1 < n && GetKeyTime(hint) <= t) {
    for (int at = hint; at + 1 < n && at <= hint + 1; ++at) {
      if (t < GetKeyTime(at + 1)) {
        lo = at;
        hi = t == GetKeyTime(at) ? at : at + 1;
        return;
      }
    }
  }
  hi = n - 1;
  // Throughout the loop the time of lo is at or before t and that of hi is after it; the early
  // returns above established this for the first and last key.
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (t < GetKeyTime(mid)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  m_lastKey = lo;
  if (t == GetKeyTime(lo)) {
    hi = lo;
  }
}

// Returns false and leaves h untouched when both keys share a time, which includes lo == hi;
// callers then use the value at hi. Between keys at 10 and 20, a t of 12.5 gives 0.25.
bool PAnim::Factor(float t, int lo, int hi, float& h) const {
  const float from = GetKeyTime(lo);
  const float d = GetKeyTime(hi) - from;
  if (d > kCoincident || d < -kCoincident) {
    const float inverse = 1.0f / d;
    h = (t - from) * inverse;
    return true;
  }
  return false;
}

void PAnim::FindUsableKeys(float t, int n, int& lo, int& hi) const {
  FindKeys(t, lo, hi);
  // FindKeys knows only the times, which may outnumber the values. With 3 usable keys a found pair
  // of 3 and 4 becomes 2 and 2, so the last usable value is held. n must be at least 1.
  hi = std::min(hi, n - 1);
  lo = std::min(lo, hi);
}

void PAnim::ReserveKeys(int n) { Reserve(m_keyTimes, n); }

int PAnim::GetMemSize() { return int(std::strlen(GetName())) + 24 + 2 * GetKeyCount(); }

int PAnim::GetStreamSize(PStream* stream) {
  // A time list takes a 4-byte presence flag, a 4-byte count and 2 bytes a key; without one only
  // the flag is written. WriteToStream has to match.
  return PNode::GetStreamSize(stream) + (m_keyTimes != nullptr ? 8 + 2 * GetKeyCount() : 4);
}

int PAnim::WriteToStream(PStream* stream) {
  int ok = PNode::WriteToStream(stream);
  if (m_keyTimes == nullptr) {
    return ok != 0 && stream->WriteInt(0) != 0 ? 1 : 0;
  }
  const int n = m_keyTimes->GetCount();
  ok = ok != 0 && stream->WriteInt(1) != 0 && stream->WriteInt(n) != 0;
  if (ok && n > 0) {
    ok = stream->WriteShorts(m_keyTimes->GetData(), n) != 0;
  }
  return ok ? 1 : 0;
}

int PAnim::ReadFromStream(PStream* stream) {
  if (PNode::ReadFromStream(stream) == 0) {
    return 0;
  }
  // With any other flag no time list follows, and the track keeps the one it has.
  if (stream->ReadInt() != 1) {
    return stream->HasError() ? 0 : 1;
  }
  return ReadValues(stream, m_keyTimes);
}

template <class A>
int PAnim::ReadValues(PStream* stream, A*& array) {
  std::int32_t n = 0;
  // The element size lets a count that the remaining bytes cannot hold be refused before memory is
  // reserved for it. The array may be null here, since sizeof only looks at the type.
  if (!stream->ReadCount(n, sizeof(*array->GetData()))) {
    return 0;
  }
  // Values go into a new array, so a read that breaks off leaves the track's present one in place,
  // and an array that a clone also holds is not overwritten.
  auto* read = new A();
  if (n > 0) {
    read->SetCapacity(n);
  }
  for (int i = 0; i < n; ++i) {
    typename std::remove_reference_t<decltype(*read->GetData())> value{};
    if (stream->Read(&value, int(sizeof(value))) != int(sizeof(value))) {
      delete read;
      return 0;
    }
    read->Add(value);
  }
  // Float keys that are not finite numbers read as 0.
  if constexpr (std::is_same_v<
                    std::remove_cv_t<std::remove_reference_t<decltype(*read->GetData())>>, float>) {
    if (n > 0) {
      ZeroNonFinite(stream->GetFileName().c_str(), "animation keys", read->GetData(),
                    std::size_t(n));
    }
  }
  Share(array, read);
  return stream->HasError() ? 0 : 1;
}

template <class A>
int PAnim::WriteValues(PStream* stream, const A* array) {
  // A missing array is written as a count of 0 and therefore comes back as an empty array, not as
  // null.
  const int n = array != nullptr ? array->GetCount() : 0;
  if (stream->WriteInt(n) == 0) {
    return 0;
  }
  if (n > 0 && stream->Write(array->GetData(), n * int(sizeof(*array->GetData()))) == 0) {
    return 0;
  }
  return 1;
}

const char* PAnim::DumpInto(PString& text) {
  PNode::DumpInto(text);
  if (m_aniChannel != nullptr) {
    m_aniChannel->DumpInto(text);
    return text.AppendFormat("length: %f\n", double(m_length));
  }
  return text.AppendFormat("AniChannel == NULL\n");
}

// ---------------------------------------------------------------------------------------------
// PAniValueTrack

template <class V>
PAniValueTrack<V>::~PAniValueTrack() {
  Share(m_values, static_cast<ValueArray*>(nullptr));
}

template <class V>
template <class T>
PNode* PAniValueTrack<V>::CloneTrack(T& self, PNode* target) {
  // Has to come before PAnim::Clone: it fills an empty target with a new track of class T, where
  // the base would create a plain PAnim that has no place for the values.
  T* copy = CloneTarget(self, target);
  self.PAnim::Clone(target);
  if (copy != nullptr) {
    Share(copy->m_values, self.m_values);
  }
  return target;
}

template <class V>
void PAniValueTrack<V>::ReserveKeys(int n) {
  PAnim::ReserveKeys(n);
  Reserve(m_values, n);
}

template <class V>
int PAniValueTrack<V>::GetMemSize() {
  return PAnim::GetMemSize() + int(sizeof(V)) * GetValueCount();
}

template <class V>
int PAniValueTrack<V>::GetStreamSize(PStream* stream) {
  return PAnim::GetStreamSize(stream) + 4 + int(sizeof(V)) * GetValueCount();
}

template <class V>
int PAniValueTrack<V>::WriteToStream(PStream* stream) {
  const int anim = PAnim::WriteToStream(stream);
  return anim != 0 && WriteValues(stream, m_values) != 0 ? 1 : 0;
}

template <class V>
int PAniValueTrack<V>::ReadFromStream(PStream* stream) {
  return PAnim::ReadFromStream(stream) != 0 ? ReadValues(stream, m_values) : 0;
}

// The template bodies are defined in this source file, so a value type used from elsewhere needs
// its instantiation here.
template class PAniValueTrack<float>;
template class PAniValueTrack<std::int32_t>;
template class PAniValueTrack<PQuat16>;

// ---------------------------------------------------------------------------------------------
// PAniFloat

PNODE_DESCRIPTION(PAniFloat) {
  static constexpr PClassDescription kDescription{.typeName = "AniFloat", .chain = kChainEnd};
};
PNODE_DEFINE(PAniFloat);

PNode* PAniFloat::Clone(PNode* target) { return CloneTrack(*this, target); }

void PAniFloat::Evaluate(float t) {
  const int n = UsableKeys(GetValueCount());
  // Without a usable key m_value keeps what it held before.
  if (n == 0) {
    return;
  }
  const ValueArray& v = *m_values;
  if (n == 1) {
    m_value = v[0];
    return;
  }
  int lo = 0;
  int hi = 0;
  FindUsableKeys(t, n, lo, hi);
  float h = 0.0f;
  // Before the first key, after the last and exactly on a key both indices are equal, Factor
  // returns false and that key's value is taken unchanged.
  m_value = Factor(t, lo, hi, h) ? Lerp(v[lo], v[hi], h) : v[hi];
}

PValuePtr* PAniFloat::CreateValuePtr() { return PFloatPtr::CreateNamed(""); }

const char* PAniFloat::DumpInto(PString& text) {
  return DumpKeys(
      text, [&](double t, float v) { return text.AppendFormat("%02f: %04f\n", t, double(v)); });
}

// ---------------------------------------------------------------------------------------------
// PAniInt

PNODE_DESCRIPTION(PAniInt) {
  static constexpr PClassDescription kDescription{.typeName = "AniInt", .chain = kChainEnd};
};
PNODE_DEFINE(PAniInt);

// Only a fraction above one half rounds up, so 2.5 gives 2 and 2.6 gives 3. Working from the floor
// treats negatives the same way: -2.4 has floor -3 and fraction 0.6 and gives -2.
int PAniInt::Round(float x) {
  const float whole = std::floor(x);
  return int(whole) + (x - whole > 0.5f ? 1 : 0);
}

PNode* PAniInt::Clone(PNode* target) { return CloneTrack(*this, target); }

void PAniInt::Evaluate(float t) {
  const int n = UsableKeys(GetValueCount());
  if (n == 0) {
    return;
  }
  const ValueArray& v = *m_values;
  int lo = 0;
  int hi = 0;
  FindUsableKeys(t, n, lo, hi);
  // A stepped track holds the value of the key at or before t and changes exactly on the next key;
  // nothing is interpolated.
  if (m_stepped) {
    m_value = v[lo];
    return;
  }
  if (n == 1) {
    m_value = Round(float(v[0]));
    return;
  }
  float h = 0.0f;
  m_value = Factor(t, lo, hi, h) ? Round(Lerp(float(v[lo]), float(v[hi]), h)) : v[hi];
}

PValuePtr* PAniInt::CreateValuePtr() { return PIntPtr::CreateNamed(""); }

const char* PAniInt::DumpInto(PString& text) {
  return DumpKeys(
      text, [&](double t, std::int32_t v) { return text.AppendFormat("%02f: %d\n", t, int(v)); });
}

// ---------------------------------------------------------------------------------------------
// PAniBool

PNODE_DESCRIPTION(PAniBool) {
  static constexpr PClassDescription kDescription{.typeName = "AniBool", .chain = kChainEnd};
};
PNODE_DEFINE(PAniBool);

PNode* PAniBool::Clone(PNode* target) { return CloneTrack(*this, target); }

void PAniBool::Evaluate(float t) {
  const int values = GetValueCount();
  // A single value holds for the whole track whatever key times exist, so this is decided before
  // the usable count is asked.
  if (values == 1) {
    m_value = (*m_values)[0];
    return;
  }
  const int n = UsableKeys(values);
  if (n == 0) {
    return;
  }
  int lo = 0;
  int hi = 0;
  FindKeys(t, lo, hi);
  // A truth value cannot be interpolated, so the key at or before t decides. The limit holds the
  // last usable value when there are more times than values.
  m_value = (*m_values)[std::min(lo, n - 1)];
}

PValuePtr* PAniBool::CreateValuePtr() { return PBoolPtr::CreateNamed(""); }

const char* PAniBool::DumpInto(PString& text) {
  return DumpKeys(text, [&](double t, std::int32_t v) {
    return text.AppendFormat("%02f: %s\n", t, v != 0 ? "True" : "False");
  });
}

// ---------------------------------------------------------------------------------------------
// PAniVec3

PNODE_DESCRIPTION(PAniVec3) {
  static constexpr PClassDescription kDescription{.typeName = "AniVec3", .chain = kChainEnd};
};
PNODE_DEFINE(PAniVec3);

PAniVec3::~PAniVec3() { Share(m_values, static_cast<PVecArray*>(nullptr)); }

PNode* PAniVec3::Clone(PNode* target) {
  // Creates the target before the base clone runs, for the same reason as in CloneTrack.
  PAniVec3* copy = CloneTarget(*this, target);
  PAnim::Clone(target);
  if (copy != nullptr) {
    Share(copy->m_values, m_values);
  }
  return target;
}

int PAniVec3::GetValueCount() const { return m_values != nullptr ? m_values->GetCount() : 0; }

void PAniVec3::AddValue(const PVec3& v) {
  if (m_values == nullptr) {
    Share(m_values, new PVecArray());
  }
  m_values->Add(v);
}

// Adding value and time together keeps both lists aligned by index.
void PAniVec3::AddKey(float t, const PVec3& v) {
  AddValue(v);
  AddKeyTime(t);
}

void PAniVec3::ReserveKeys(int n) {
  PAnim::ReserveKeys(n);
  if (m_values == nullptr) {
    Share(m_values, new PVecArray());
  }
  m_values->Reset(n);
}

int PAniVec3::GetMemSize() {
  return PAnim::GetMemSize() + 12 * (m_values != nullptr ? m_values->GetCapacity() : 0);
}

void PAniVec3::Evaluate(float t) {
  const int n = UsableKeys(GetValueCount());
  if (n == 0) {
    return;
  }
  const PVecArray& v = *m_values;
  if (n < 2) {
    m_value = v[0];
    return;
  }
  int lo = 0;
  int hi = 0;
  FindUsableKeys(t, n, lo, hi);
  float h = 0.0f;
  if (!Factor(t, lo, hi, h)) {
    m_value = v[hi];
    return;
  }
  const PVec3& a = v[lo];
  const PVec3& b = v[hi];
  const float g = 1.0f - h;
  m_value = PVec3{a.x * g + b.x * h, a.y * g + b.y * h, a.z * g + b.z * h};
}

// Drops inner keys that interpolation between the last kept key and the following one reproduces.
// Values 0, 1, 2, 3 at times 0, 10, 20, 30 shrink to the first and last key, which are never
// removed.
void PAniVec3::ReduceKeys() {
  if (m_values == nullptr) {
    return;
  }
  PVecArray& v = *m_values;
  // The zero vector is never compared: with fewer than three usable keys the loop does not run.
  PVec3 prev = GetKeyCount() > 2 && v.GetCount() > 0 ? v[0] : PVec3{0.0f, 0.0f, 0.0f};
  int i = 1;
  while (i < UsableKeys(v.GetCount()) - 1) {
    const PVec3 cur = v[i];
    const PVec3& next = v[i + 1];
    const float h = NeighbourFactor(*this, i);
    const PVec3 mid{Lerp(prev.x, next.x, h), Lerp(prev.y, next.y, h), Lerp(prev.z, next.z, h)};
    if (ComponentPasses(prev.x, cur.x, next.x, mid.x) &&
        ComponentPasses(prev.y, cur.y, next.y, mid.y) &&
        ComponentPasses(prev.z, cur.z, next.z, mid.z)) {
      // Time and value leave together. The index stays, because the next key has now moved into
      // this place, and prev stays the last kept key.
      RemoveKeyTime(i);
      v.RemoveAt(i);
    } else {
      prev = cur;
      ++i;
    }
  }
}

PValuePtr* PAniVec3::CreateValuePtr() { return PVec3Ptr::CreateNamed(""); }

int PAniVec3::GetStreamSize(PStream* stream) {
  return PAnim::GetStreamSize(stream) + 4 + 12 * GetValueCount();
}

int PAniVec3::WriteToStream(PStream* stream) {
  const int anim = PAnim::WriteToStream(stream);
  if (anim == 0) {
    return 0;
  }
  // A bare count of 0 takes the 4 bytes that GetStreamSize adds for the values.
  if (m_values == nullptr) {
    return stream->WriteInt(0);
  }
  return m_values->Write(stream);
}

int PAniVec3::ReadFromStream(PStream* stream) {
  if (PAnim::ReadFromStream(stream) == 0) {
    return 0;
  }
  // Read into a new array, so a failure leaves the present values untouched.
  auto* read = new PVecArray();
  if (read->Read(stream) == 0) {
    delete read;
    return 0;
  }
  Share(m_values, read);
  return 1;
}

const char* PAniVec3::DumpInto(PString& text) {
  text.AppendFormat("PAniVec3\n");
  if (m_values != nullptr) {
    text.AppendFormat("Anim Values (size=%d):\n", m_values->GetCount());
    const int n = UsableKeys(m_values->GetCount());
    for (int i = 0; i < n; ++i) {
      const PVec3& v = (*m_values)[i];
      text.AppendFormat("%d: t=%02f (%04f,%04f,%04f)\n", i, double(GetKeyTime(i)), double(v.x),
                        double(v.y), double(v.z));
    }
  } else {
    text.AppendFormat("Anim Values are NULL\n");
  }
  return PAnim::DumpInto(text);
}

// ---------------------------------------------------------------------------------------------
// PAniQuat

PNODE_DESCRIPTION(PAniQuat) {
  static constexpr PClassDescription kDescription{.typeName = "AniQuat", .chain = kChainEnd};
};
PNODE_DEFINE(PAniQuat);

PNode* PAniQuat::Clone(PNode* target) { return CloneTrack(*this, target); }

void PAniQuat::AddKey(float t, const PQuat& q) {
  AddValue(q);
  AddKeyTime(t);
}

void PAniQuat::Evaluate(float t) {
  const int n = UsableKeys(GetValueCount());
  if (n == 0) {
    return;
  }
  const ValueArray& v = *m_values;
  if (n < 2) {
    m_value = UnpackQuat16(v[0]);
    return;
  }
  int lo = 0;
  int hi = 0;
  FindUsableKeys(t, n, lo, hi);
  float h = 0.0f;
  if (!Factor(t, lo, hi, h)) {
    m_value = UnpackQuat16(v[hi]);
    return;
  }
  // Interpolation works on the unpacked components and follows the arc between the two rotations,
  // instead of blending each component on its own as PAniVec3 does.
  const PQuat a = UnpackQuat16(v[lo]);
  const PQuat b = UnpackQuat16(v[hi]);
  QuatSlerp(m_value, a, b, h);
}

// Same scheme as in PAniVec3, but each comparison is made on unpacked values, and all four
// components have to pass before a key is dropped.
void PAniQuat::ReduceKeys() {
  if (m_values == nullptr) {
    return;
  }
  ValueArray& v = *m_values;
  PQuat prev =
      GetKeyCount() > 2 && v.GetCount() > 0 ? UnpackQuat16(v[0]) : PQuat{0.0f, 0.0f, 0.0f, 1.0f};
  int i = 1;
  while (i < UsableKeys(v.GetCount()) - 1) {
    const PQuat cur = UnpackQuat16(v[i]);
    const PQuat next = UnpackQuat16(v[i + 1]);
    PQuat mid{};
    QuatSlerp(mid, prev, next, NeighbourFactor(*this, i));
    // q and -q are the same rotation.
    if (mid.x * cur.x + mid.y * cur.y + mid.z * cur.z + mid.w * cur.w < 0.0f) {
      // With cur at (0, 0, 0, 1) and mid at (0, 0, 0, -1) the dot product is -1. Unflipped, the w
      // components would differ by 2 and a redundant key would be kept.
      mid = PQuat{-mid.x, -mid.y, -mid.z, -mid.w};
    }
    if (ComponentPasses(prev.x, cur.x, next.x, mid.x) &&
        ComponentPasses(prev.y, cur.y, next.y, mid.y) &&
        ComponentPasses(prev.z, cur.z, next.z, mid.z) &&
        ComponentPasses(prev.w, cur.w, next.w, mid.w)) {
      RemoveKeyTime(i);
      v.RemoveAt(i);
    } else {
      // Only a kept key becomes the new left neighbour, so the interpolation starts from a key
      // that remains in the track.
      prev = cur;
      ++i;
    }
  }
}

PValuePtr* PAniQuat::CreateValuePtr() { return PQuatPtr::CreateNamed(""); }

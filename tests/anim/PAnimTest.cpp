/*
 * Checks the keyframe tracks: how times and rotations are packed into 16-bit values, how the keys
 * around a time are found and blended, and how tracks are thinned, cloned, streamed and dumped.
 * AddKey fills parallel arrays of times and values, Evaluate works out the value at a time and
 * stores it in the track, and GetValue only reads that result, so Evaluate has to come first. The
 * stream test passes plain byte vectors between Record and ReadAnimRecord.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "anim/PAnim.h"
#include "anim/PValuePtr.h"
#include "render/stream/PStream.h"
#include "core/PString.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "registry/RegisterTypes.h"
#include "render/paths/PVecArray.h"

namespace {

// The node factory outlives a single test, so what an earlier test registered is dropped before
// names and types are registered again.
class PAnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
  }
};

// Returns a copy of the written bytes, taken before Close because m refers to memory that belongs
// to the stream.
std::vector<uint8_t> Record(PNode* node) {
  PStream out;
  out.OpenWriteMemory();
  node->WriteToStream(&out);
  const RwMemoryBlock& m = out.GetMemory();
  std::vector<uint8_t> bytes(m.data, m.data + m.size);
  out.Close();
  return bytes;
}

// The caller owns the returned node, which is null when the record is refused. The error flag is
// fetched while the stream is still open.
PNode* ReadAnimRecord(std::vector<uint8_t>& bytes, bool& error) {
  PStream in;
  in.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  PNode* node = in.ReadNewNode();
  error = in.HasError();
  in.Close();
  return node;
}

// Times are stored as 9.5 steps per frame, counted up from -32768. Frame 2 is 19 steps, stored as
// -32749, and decodes exactly; frame 1 is 9.5 steps, stored as 10, and decodes to 10 / 9.5 =
// 1.0526316. Even whole frames therefore survive the round trip, odd ones do not.
TEST_F(PAnimTest, KeyTimeEncoding) {
  struct Case {
    float t;
    int16_t stored;
    float decoded;
  };
  const Case cases[] = {
      {1.0f, -32758, 1.0526316f},
      {2.0f, -32749, 2.0f},
      {0.0f, -32768, 0.0f},
      {100.0f, -31818, 100.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PAnim::FloatToKeyTime(c.t), c.stored) << c.t;
    EXPECT_FLOAT_EQ(PAnim::KeyTimeToFloat(c.stored), c.decoded) << c.t;
  }
  // A negative time is stored as frame 0; keys keep their insertion order.
  PAniFloat* track = PAniFloat::CreateNamed("t");
  track->AddKeyTime(-5.0f);
  track->AddKeyTime(4.0f);
  ASSERT_EQ(track->GetKeyCount(), 2);
  EXPECT_EQ((*track->GetKeyTimes())[0], -32768);
  EXPECT_FLOAT_EQ(track->GetKeyTime(1), 4.0f);
  track->RemoveKeyTime(0);
  EXPECT_EQ(track->GetKeyCount(), 1);
  EXPECT_FLOAT_EQ(track->GetKeyTime(0), 4.0f);
  delete track;
}

// Components are scaled by 32768, so 0.5 becomes 16384. 1.0 would give 32768, one above the int16
// maximum, and is stored as 32767; unpacking divides by 32768, so it comes back slightly below 1.
TEST_F(PAnimTest, QuatPacking) {
  const PQuat16 q = PackQuat16(PQuat{1.0f, -1.0f, 0.5f, -0.25f});
  EXPECT_EQ(q.x, 32767);
  EXPECT_EQ(q.y, -32768);
  EXPECT_EQ(q.z, 16384);
  EXPECT_EQ(q.w, -8192);
  EXPECT_EQ(PackQuat16Component(0.99999f), 32767);
  EXPECT_EQ(PackQuat16Component(-0.00001f), 0);  // truncated toward zero
  EXPECT_EQ(PackQuat16Component(2.0f), 0);       // low 16 bits of 65536
  // Values from bad files with no integer part in range store 0.
  for (float bad : {std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e30f}) {
    EXPECT_EQ(PackQuat16Component(bad), 0) << bad;
  }
  const PQuat back = UnpackQuat16(q);
  EXPECT_FLOAT_EQ(back.x, 32767.0f / 32768.0f);  // not normalised
  EXPECT_FLOAT_EQ(back.y, -1.0f);
  EXPECT_FLOAT_EQ(back.z, 0.5f);
}

// lo and hi are the keys on either side of t: 5 lies between the keys at 4 and 6, which gives 2
// and 3. They are equal when t falls on a key, and beyond the ends both name the end key.
TEST_F(PAnimTest, FindKeys) {
  PAniFloat* track = PAniFloat::CreateNamed("");
  for (float t : {0.0f, 2.0f, 4.0f, 6.0f, 8.0f}) {
    track->AddKey(t, t);
  }
  struct Case {
    float t;
    int lo, hi;
  };
  const Case cases[] = {{-1, 0, 0}, {0, 0, 0}, {1, 0, 1}, {2, 1, 1},
                        {5, 2, 3},  {8, 4, 4}, {9, 4, 4}, {7.9f, 3, 4}};
  for (const Case& c : cases) {
    int lo = -1;
    int hi = -1;
    track->FindKeys(c.t, lo, hi);
    EXPECT_EQ(lo, c.lo) << c.t;
    EXPECT_EQ(hi, c.hi) << c.t;
  }
  delete track;
}

// Values blend by the share of the gap that has passed: frame 1 between keys at 0 and 4 gives 10 +
// 0.25 * (20 - 10) = 12.5. Outside the keys the end value holds.
TEST_F(PAnimTest, FloatAndVectorInterpolation) {
  PAniFloat* f = PAniFloat::CreateNamed("");
  f->AddKey(0, 10.0f);
  f->AddKey(4, 20.0f);
  f->AddKey(8, 0.0f);
  const struct {
    float t, v;
  } cases[] = {{-3, 10}, {0, 10}, {1, 12.5f}, {4, 20}, {6, 10}, {8, 0}, {50, 0}};
  for (const auto& c : cases) {
    f->Evaluate(c.t);
    EXPECT_FLOAT_EQ(f->GetValue(), c.v) << c.t;
  }
  EXPECT_FLOAT_EQ(*static_cast<float*>(f->GetValueAddress()), 0.0f);

  // Two keys closer than 0.0001 frames: the later key's value.
  PAniFloat* close = PAniFloat::CreateNamed("");
  close->AddKey(4, 1.0f);
  close->AddKey(4, 2.0f);
  close->AddKey(6, 3.0f);
  close->Evaluate(4);
  EXPECT_FLOAT_EQ(close->GetValue(), 1.0f);  // exactly on key 0 (lo == hi)

  // A track without keys keeps its value; one key gives it everywhere.
  PAniFloat* one = PAniFloat::CreateNamed("");
  one->Evaluate(3);
  EXPECT_FLOAT_EQ(one->GetValue(), 0.0f);
  one->AddKey(5, 7.0f);
  one->Evaluate(0);
  EXPECT_FLOAT_EQ(one->GetValue(), 7.0f);

  PAniVec3* v = PAniVec3::CreateNamed("");
  v->AddKey(0, PVec3{0, 10, -4});
  v->AddKey(2, PVec3{4, 0, 4});
  v->Evaluate(0.5f);
  EXPECT_FLOAT_EQ(v->GetValue().x, 1.0f);
  EXPECT_FLOAT_EQ(v->GetValue().y, 7.5f);
  EXPECT_FLOAT_EQ(v->GetValue().z, -2.0f);
  v->Evaluate(3);
  EXPECT_FLOAT_EQ(v->GetValue().x, 4.0f);
  delete f;
  delete close;
  delete one;
  delete v;
}

// An exact half goes to the lower integer, below zero too. A plain track rounds the blended value:
// frame 1 has 0.5 and gives 0, frame 1.01 has 0.505 and gives 1. A stepped track holds the earlier
// key until the next one is reached.
TEST_F(PAnimTest, IntegerRoundsHalfDownAndSteps) {
  EXPECT_EQ(PAniInt::Round(2.5f), 2);
  EXPECT_EQ(PAniInt::Round(-2.5f), -3);
  EXPECT_EQ(PAniInt::Round(2.51f), 3);
  PAniInt* track = PAniInt::CreateNamed("");
  track->AddKey(0, 0);
  track->AddKey(2, 1);
  const struct {
    float t;
    int plain, stepped;
  } cases[] = {{0.5f, 0, 0}, {1.0f, 0, 0}, {1.01f, 1, 0}, {1.9f, 1, 0}, {2.0f, 1, 1}};
  for (const auto& c : cases) {
    track->SetStepped(false);
    track->Evaluate(c.t);
    EXPECT_EQ(track->GetValue(), c.plain) << c.t;
    track->SetStepped(true);
    track->Evaluate(c.t);
    EXPECT_EQ(track->GetValue(), c.stepped) << c.t;
  }
  delete track;
}

// Booleans are not blended, so the earlier key still holds at 9.9; before the first key its value
// applies.
TEST_F(PAnimTest, BooleanSteps) {
  PAniBool* track = PAniBool::CreateNamed("");
  track->AddKey(0, 0);
  track->AddKey(10, 1);
  track->Evaluate(9.9f);
  EXPECT_EQ(track->GetValue(), 0);
  track->Evaluate(10);
  EXPECT_EQ(track->GetValue(), 1);
  track->Evaluate(-1);
  EXPECT_EQ(track->GetValue(), 0);
  delete track;
}

// The keys are no turn and a half turn about z, so midway is a quarter turn with z and w both
// 0.7071. Outside the keys the end key is returned as unpacked, not normalised.
TEST_F(PAnimTest, RotationSlerpAndEnds) {
  PAniQuat* track = PAniQuat::CreateNamed("");
  track->AddKey(0, PQuat{0, 0, 0, 1});
  track->AddKey(2, PQuat{0, 0, 1, 0});
  track->Evaluate(-1);
  EXPECT_FLOAT_EQ(track->GetValue().w, 32767.0f / 32768.0f);  // 1.0 stored as 32767
  track->Evaluate(1);
  EXPECT_NEAR(track->GetValue().z, 0.7071f, 1e-3f);
  EXPECT_NEAR(track->GetValue().w, 0.7071f, 1e-3f);
  track->Evaluate(5);
  EXPECT_FLOAT_EQ(track->GetValue().z, 32767.0f / 32768.0f);
  delete track;
}

// Dropping a key has to remove its time and its value together, or later values would pair with
// the wrong times. The last key stays, so the track still ends at frame 4.
TEST_F(PAnimTest, ReduceKeys) {
  struct Case {
    float middle;
    float last;
    int left;
  };
  // Falling run, rising run, a key as far below next as prev lies above it.
  const Case cases[] = {{5, 0, 2}, {5, 10, 3}, {-5, 0, 2}};
  for (const Case& c : cases) {
    PAniVec3* v = PAniVec3::CreateNamed("");
    // Completes the three runs: 10, 5, 0 and 0, 5, 10 and 10, -5, 0.
    const float first = c.last == 10 ? 0.0f : 10.0f;
    v->AddKey(0, PVec3{first, 0, 0});
    v->AddKey(2, PVec3{c.middle, 0, 0});
    v->AddKey(4, PVec3{c.last, 0, 0});
    v->ReduceKeys();
    EXPECT_EQ(v->GetKeyCount(), c.left) << c.middle;
    EXPECT_EQ(v->GetValues()->GetCount(), c.left);
    EXPECT_FLOAT_EQ(v->GetKeyTime(v->GetKeyCount() - 1), 4.0f);
    delete v;
  }
  // Two keys: nothing changes. A run of equal rotations collapses.
  PAniVec3* two = PAniVec3::CreateNamed("");
  two->AddKey(0, PVec3{1, 1, 1});
  two->AddKey(1, PVec3{1, 1, 1});
  two->ReduceKeys();
  EXPECT_EQ(two->GetKeyCount(), 2);
  PAniQuat* q = PAniQuat::CreateNamed("");
  for (int i = 0; i < 4; ++i) {
    q->AddKey(float(i * 2), PQuat{0, 0, 0, 1});
  }
  q->ReduceKeys();
  EXPECT_EQ(q->GetKeyCount(), 2);
  EXPECT_EQ(q->GetValues()->GetCount(), 2);
  delete two;
  delete q;
}

// A clone takes over the length but not the name, and refers to the same key arrays as its source.
// A key added through the clone therefore shows up in the source, and the arrays outlive whichever
// track is deleted first.
TEST_F(PAnimTest, ClonesShareTheirArrays) {
  PAniFloat* track = PAniFloat::CreateNamed("walk");
  track->AddKey(0, 1.0f);
  track->SetLength(30);
  PNode* node = track->Clone(nullptr);
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->IsOfType(PAniFloat::s_typeId));
  auto* clone = static_cast<PAniFloat*>(node);
  EXPECT_STREQ(clone->GetName(), "");
  EXPECT_FLOAT_EQ(clone->GetLength(), 30.0f);
  EXPECT_EQ(clone->GetKeyTimes(), track->GetKeyTimes());
  clone->AddKey(4, 2.0f);
  EXPECT_EQ(track->GetKeyCount(), 2);
  EXPECT_EQ(track->GetValues()->GetCount(), 2);
  delete track;  // the clone keeps the shared arrays alive
  clone->Evaluate(2);
  EXPECT_FLOAT_EQ(clone->GetValue(), 1.5f);
  delete clone;
}

// The factory creates by class name, with the leading P, while GetTypeName returns the name
// without it. The caller owns the value pointer; the base class makes none and returns null.
TEST_F(PAnimTest, ClassesAttributesAndValuePointers) {
  PNodeFactory& factory = *GetNodeFactory();
  struct Case {
    const char* className;
    const char* typeName;
    int valuePtrType;
  };
  const Case cases[] = {
      {"PAniFloat", "AniFloat", PFloatPtr::s_typeId}, {"PAniInt", "AniInt", PIntPtr::s_typeId},
      {"PAniBool", "AniBool", PBoolPtr::s_typeId},    {"PAniVec3", "AniVec3", PVec3Ptr::s_typeId},
      {"PAniQuat", "AniQuat", PQuatPtr::s_typeId},
  };
  for (const Case& c : cases) {
    PNode* node = factory.CreateNodeByTypeName(c.className);
    ASSERT_NE(node, nullptr) << c.className;
    EXPECT_STREQ(node->GetTypeName(), c.typeName);
    EXPECT_TRUE(node->IsOfType(PAnim::s_typeId));
    // The typed tracks have no attributes, not even the base's "Name".
    EXPECT_EQ(factory.GetAttributeType(node, "Name"), ATTRTYPE_UNKNOWN);
    EXPECT_EQ(factory.GetAttributeCount(node), 0);
    PValuePtr* ptr = static_cast<PAnim*>(node)->CreateValuePtr();
    ASSERT_NE(ptr, nullptr);
    EXPECT_TRUE(ptr->IsOfType(c.valuePtrType));
    EXPECT_STREQ(ptr->GetName(), "");
    delete ptr;
    delete node;
  }
  PAnim* base = PAnim::CreateNamed("a");
  EXPECT_EQ(factory.GetAttributeType(base, "Name"), ATTRTYPE_STRING);
  EXPECT_EQ(base->CreateValuePtr(), nullptr);
  EXPECT_EQ(base->GetMemSize(), 1 + 24);
  delete base;
}

TEST_F(PAnimTest, MemSizeAndReserve) {
  PAniQuat* q = PAniQuat::CreateNamed("abc");
  q->ReserveKeys(8);
  EXPECT_EQ(q->GetKeyTimes()->GetCapacity(), 8);
  EXPECT_EQ(q->GetValues()->GetCapacity(), 8);
  q->AddKey(0, PQuat{0, 0, 0, 1});
  q->AddKey(1, PQuat{0, 0, 0, 1});
  // Name 3, fixed part 24, two times of 2 bytes and two rotations of 8 make 47: the keys in use
  // count, not the 8 reserved.
  EXPECT_EQ(q->GetMemSize(), 3 + 24 + 2 * 2 + 8 * 2);
  PAniVec3* v = PAniVec3::CreateNamed("");
  v->AddKey(0, PVec3{1, 2, 3});
  v->ReserveKeys(5);  // empties the vectors, keeps the key times
  EXPECT_EQ(v->GetValues()->GetCount(), 0);
  EXPECT_EQ(v->GetKeyCount(), 1);
  // Vectors count by reserved room instead: 5 places of 12 bytes, though none is filled.
  EXPECT_EQ(v->GetMemSize(), 24 + 2 + 12 * 5);
  v->Evaluate(0);  // keys without values: nothing is read
  EXPECT_FLOAT_EQ(v->GetValue().x, 0.0f);
  delete q;
  delete v;
}

TEST_F(PAnimTest, RecordsRoundTripAndRejectShortData) {
  PAniInt* track = PAniInt::CreateNamed("n");
  track->AddKey(0, 3);
  track->AddKey(2, -7);
  PStream sizing;
  // The qualified call bypasses the track's override and gives the size of the node part alone.
  const int nodeSize = track->PNode::GetStreamSize(&sizing);
  EXPECT_EQ(track->GetStreamSize(&sizing), nodeSize + 8 + 4 + 4 + 8);
  std::vector<uint8_t> bytes = Record(track);
  bool error = false;
  PNode* node = ReadAnimRecord(bytes, error);
  EXPECT_FALSE(error);
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->IsOfType(PAniInt::s_typeId));
  auto* copy = static_cast<PAniInt*>(node);
  EXPECT_STREQ(copy->GetName(), "n");
  ASSERT_EQ(copy->GetKeyCount(), 2);
  EXPECT_NE(copy->GetKeyTimes(), track->GetKeyTimes());
  copy->Evaluate(5);
  EXPECT_EQ(copy->GetValue(), -7);
  delete copy;

  // A vector track without keys writes the 0 marker and an empty value part.
  PAniVec3* empty = PAniVec3::CreateNamed("");
  EXPECT_EQ(empty->GetStreamSize(&sizing), empty->PNode::GetStreamSize(&sizing) + 4 + 4);
  std::vector<uint8_t> emptyBytes = Record(empty);
  node = ReadAnimRecord(emptyBytes, error);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(static_cast<PAnim*>(node)->GetKeyCount(), 0);
  delete node;
  delete empty;

  // A count larger than the bytes left is refused without reading past them.
  bytes.resize(bytes.size() - 4);
  // The four bytes cut off are one int, so the data ends inside the value part; the whole track is
  // refused, not returned half filled.
  EXPECT_EQ(ReadAnimRecord(bytes, error), nullptr);
  EXPECT_TRUE(error);
  delete track;
}

TEST_F(PAnimTest, Dumps) {
  PAniBool* flag = PAniBool::CreateNamed("f");
  flag->AddKey(0, 0);
  // A stored 5 prints as True, like 1 would.
  flag->AddKey(2, 5);
  PString text;
  flag->DumpInto(text);
  EXPECT_STREQ(text.c_str(), "AniBool: 'f'\nAniChannel == NULL\n0.000000: False\n2.000000: True\n");
  PAniVec3* v = PAniVec3::CreateNamed("v");
  PString vt;
  v->DumpInto(vt);
  EXPECT_STREQ(vt.c_str(), "PAniVec3\nAnim Values are NULL\nAniVec3: 'v'\nAniChannel == NULL\n");
  flag->SetAniChannel(v);
  flag->SetLength(2);
  PString withChannel;
  // The qualified call runs the base's dump alone. The dumps above, made without a channel, have
  // no length line.
  static_cast<PAnim*>(flag)->PAnim::DumpInto(withChannel);
  EXPECT_NE(std::strstr(withChannel.c_str(), "length: 2.000000\n"), nullptr);
  delete flag;
  delete v;
}

}  // namespace

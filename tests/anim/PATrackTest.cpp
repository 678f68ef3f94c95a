/*
 * Checks how a track of clip placements turns a frame into a clip index, a local time and a
 * weight, how a handler cross-fades partner tracks, and how tracks bind to clips, clone and pass
 * through records. A placement is active from its start frame to start + duration * cycle.
 * Evaluate has to run before the track value is read, and BlendTrackClips follows the evaluation
 * of both tracks because it replaces the weights they hold.
 */
#include <gtest/gtest.h>

#include "AnimRecords.h"
#include "anim/PATrack.h"
#include "anim/PAniClip.h"
#include "engine/PNodeFactory.h"
#include "registry/RegisterTypes.h"

namespace {

class PATrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory is shared between tests, so each test empties it and registers the types afresh.
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
  }
};

PATrackClip* Placement(const char* name, float start, float duration, float cycle,
                       float scale = 1.0f) {
  PATrackClip* clip = PATrackClip::CreateNamed(name);
  clip->SetStartFrame(start);
  clip->SetDuration(duration);
  clip->SetCycle(cycle);
  clip->SetScale(scale);
  // Called after the setters, so that it sees the final timing values.
  clip->PrepareForControl();
  return clip;
}

// Adds the clip and its key together, so that key i holds the start frame of clip i. Tests with
// several placements add them in ascending start order.
void Place(PATrackAni& track, PATrackClip* clip) {
  track.AddClip(clip);
  track.AddKeyTime(clip->GetStartFrame());
}

TEST_F(PATrackTest, EvaluatesTheLatestPlacement) {
  PATrackAni track;
  Place(track, Placement("a", 0, 20, 2));
  Place(track, Placement("b", 30, 10, 1));
  track.GetClip(0)->SetClipIndex(4);
  track.GetClip(1)->SetClipIndex(7);
  // At 25 the first clip is in its second repetition: 25 / 20 = 1.25, local time 0.25. At 20 the
  // first repetition has just ended and gives 1.0, not 0. From 30 the later placement wins,
  // although the first would run to 0 + 20 * 2 = 40. At 45 the second is over: (45 - 30) / 10
  // still gives the fraction 0.5, but the weight is 0.
  const struct {
    float x;
    int clip;
    float local, weight;
  } cases[] = {{10, 4, 0.5f, 1}, {20, 4, 1.0f, 1}, {25, 4, 0.25f, 1},
               {30, 7, 0.0f, 1}, {35, 7, 0.5f, 1}, {45, 7, 0.5f, 0}};
  for (const auto& c : cases) {
    track.Evaluate(c.x);
    const PTRACKVALUE& value = track.GetTrackValue();
    EXPECT_EQ(value.clipIndex, c.clip) << c.x;
    EXPECT_NEAR(value.localTime, c.local, 1e-4f) << c.x;
    EXPECT_FLOAT_EQ(value.weight, c.weight) << c.x;
  }
  EXPECT_EQ(track.GetCurrentClip(), nullptr);  // ended at 45
}

TEST_F(PATrackTest, EdgesOfPlacements) {
  PATrackAni track;
  Place(track, Placement("a", 10, 10, 2));
  track.GetClip(0)->SetClipIndex(2);
  track.Evaluate(30);  // two repetitions: the fraction starts again
  EXPECT_FLOAT_EQ(track.GetTrackValue().localTime, 0.0f);
  track.Evaluate(5);  // before the first start: the index stays, the weight is 0
  EXPECT_EQ(track.GetTrackValue().clipIndex, 2);
  EXPECT_FLOAT_EQ(track.GetTrackValue().weight, 0.0f);

  PATrackAni once;
  // With a cycle of 0 the end is 10 + 10 * 0 = 10, the start frame itself, so 10.5 is already past
  // it.
  Place(once, Placement("c", 10, 10, 0));  // no repetition: active only at its start
  once.Evaluate(10);
  EXPECT_FLOAT_EQ(once.GetTrackValue().weight, 1.0f);
  once.Evaluate(10.5f);
  EXPECT_FLOAT_EQ(once.GetTrackValue().weight, 0.0f);

  PATrackAni empty;
  // A track without placements evaluates without failing and reports index -1.
  empty.Evaluate(1);
  EXPECT_EQ(empty.GetTrackValue().clipIndex, -1);
}

TEST_F(PATrackTest, PartnersCrossFadeOverTheOverlap) {
  PATrackAni first;
  PATrackAni second;
  PATrackClip* a = Placement("a", 0, 20, 1);
  a->SetBlendClip("b");
  Place(first, a);
  Place(second, Placement("b", 10, 20, 1));
  PATracksHandler handler;
  handler.AddTrack(&first);
  handler.AddTrack(&second);
  // Partners are found by name in the handler's tracks, so both tracks must have been added
  // before.
  handler.ResolveBlendPartners();
  EXPECT_EQ(a->GetPartnerClip(), second.GetClip(0));
  EXPECT_EQ(a->GetPartnerTrack(), &second);
  // The placements overlap from 10 to 20. The early weight falls linearly over these frames: at 12
  // it is (20 - 12) / 10 = 0.8, and the late one gets the remaining 0.2.
  for (const auto& [x, early] : {std::pair{15.0f, 0.5f}, std::pair{12.0f, 0.8f}}) {
    first.Evaluate(x);
    second.Evaluate(x);
    handler.BlendTrackClips(x);
    EXPECT_NEAR(first.GetTrackValue().weight, early, 1e-5f) << x;
    EXPECT_NEAR(second.GetTrackValue().weight, 1.0f - early, 1e-5f) << x;
  }
  // Placements that only touch: the late one takes over at the shared frame.
  PATrackAni third;
  PATrackAni fourth;
  PATrackClip* c = Placement("c", 0, 10, 1);
  c->SetBlendClip("d");
  Place(third, c);
  Place(fourth, Placement("d", 10, 10, 1));
  PATracksHandler touching;
  touching.AddTrack(&third);
  touching.AddTrack(&fourth);
  touching.ResolveBlendPartners();
  third.Evaluate(10);
  fourth.Evaluate(10);
  touching.BlendTrackClips(10);
  EXPECT_FLOAT_EQ(third.GetTrackValue().weight, 0.0f);
  EXPECT_FLOAT_EQ(fourth.GetTrackValue().weight, 1.0f);
  handler.GetTracks().Clear();  // the tracks live on the stack
  touching.GetTracks().Clear();
}

TEST_F(PATrackTest, BindsSourcesWithoutTrailingDigits) {
  PAniClip walk;
  walk.SetName("walk");
  PAniClip run;
  run.SetName("run");
  PBaseArray<PAniClip> clips;
  clips.Add(&run);
  clips.Add(&walk);
  PATrackAni track;
  Place(track, Placement("p", 0, 1, 1));
  Place(track, Placement("q", 5, 1, 1));
  track.GetClip(0)->SetClipSource("walk01");
  track.GetClip(1)->SetClipSource("jump");
  // Binding looks for the source name among the clips and stores the array position. "walk01" has
  // no exact match, so its digits are dropped and the shortened name is kept as the source; "jump"
  // matches nothing and gets -1.
  track.BindClipIndices(clips);
  EXPECT_EQ(track.GetClip(0)->GetClipIndex(), 1);
  EXPECT_STREQ(track.GetClip(0)->GetClipSource().c_str(), "walk");
  EXPECT_EQ(track.GetClip(1)->GetClipIndex(), -1);

  PATrackAni* dummy = GetDummyTrackAni();
  EXPECT_EQ(dummy, GetDummyTrackAni());
  EXPECT_STREQ(dummy->GetName(), "DummyTrackAni");
  EXPECT_EQ(dummy->GetClipCount(), 1);
  EXPECT_EQ(dummy->GetKeyCount(), 0);
  // The dummy's one placement finds no clip here either, so the shared object stays unbound.
  dummy->BindClipIndices(clips);
  EXPECT_EQ(dummy->GetClip(0)->GetClipIndex(), -1);
}

TEST_F(PATrackTest, ClonesShareThePlacements) {
  auto* track = PATrackAni::CreateNamed("");
  Place(*track, Placement("p", 0, 10, 1));
  auto* copy = static_cast<PATrackAni*>(track->Clone(nullptr));
  // The clone refers to the same placement object instead of copying it, so a change through one
  // track shows in the other.
  EXPECT_EQ(copy->GetClip(0), track->GetClip(0));
  delete track;  // the copy is now the last holder
  EXPECT_STREQ(copy->GetClip(0)->GetName(), "p");
  delete copy;
  PATrackClip empty;
  empty.SetName("_empty_");
  EXPECT_EQ(empty.GetMemSize(), 0);
}

TEST_F(PATrackTest, HandlerRecords) {
  auto* handler = PATracksHandler::CreateNamed("h");
  auto* track = PATrackAni::CreateNamed("");
  PATrackClip* clip = Placement("p", 3, 10, 2);
  clip->SetClipSource("walk");
  clip->SetBlendClip("q");
  clip->SetOffset(5);
  Place(*track, clip);
  handler->AddTrack(GetDummyTrackAni());
  handler->AddTrack(track);
  PStream sizing;
  // The strings account for 4 bytes ("walk") and 1 byte ("q"); the other 44 bytes do not come from
  // their characters.
  EXPECT_EQ(clip->GetStreamSize(&sizing), clip->PNode::GetStreamSize(&sizing) + 4 + 1 + 44);
  const auto bytes = RecordBytes(*handler);
  EXPECT_EQ(int(bytes.size()), handler->GetStreamSize(&sizing));

  auto* copy = static_cast<PATracksHandler*>(ReadRecord(bytes, bytes.size()));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetTrackCount(), 2);
  // The dummy track comes back as the shared object, not as a second copy.
  EXPECT_EQ(copy->GetTrack(0), GetDummyTrackAni());
  PATrackClip* read = copy->GetTrack(1)->GetClip(0);
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(read->GetClipSource().c_str(), "walk");
  EXPECT_STREQ(read->GetBlendClip().c_str(), "q");
  EXPECT_FLOAT_EQ(read->GetStartFrame(), 3);
  EXPECT_EQ(read->GetOffset(), 5);
  // The key time has to survive only to within 0.06, a looser check than the one on the start
  // frame.
  EXPECT_NEAR(copy->GetTrack(1)->GetKeyTime(0), 3, 0.06f);
  // Unbound tracks go with their handler.
  delete copy;
  delete handler;
  // Losing the last 6 bytes makes the whole read fail with null instead of giving a partly filled
  // handler.
  EXPECT_EQ(ReadRecord(bytes, bytes.size() - 6), nullptr);
}

}  // namespace

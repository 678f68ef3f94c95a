/*
 * Checks clips as holders of animation tracks and events: mapping a time of 0 to 1 onto the frame
 * span, speed, event firing, access to fields by attribute name, and binary records. MakeClip
 * supplies a clip whose single track has a value equal to its frame, so a test can read the frame
 * reached straight from the track. The record tests write a node to memory and read it back as a
 * new node, also from cut data and with non-finite numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "anim/PAniClip.h"
#include "anim/PATrack.h"
#include "anim/PAnim.h"
#include "engine/LogCapture.h"
#include "render/stream/PStream.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "registry/RegisterTypes.h"

namespace {

class PAniClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Types registered by an earlier test are dropped first, so the registration below starts from
    // an empty factory.
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
  }
};

// A clip over frames 10..40 with one float track valued as its frame.
PAniClip* MakeClip(PAniFloat*& track) {
  PAniClip* clip = PAniClip::CreateNamed("walk");
  clip->SetStartFrame(10);
  clip->SetEndFrame(40);
  clip->SetFps(30);
  track = PAniFloat::CreateNamed("x");
  // Two keys suffice: interpolation between (10, 10.0) and (40, 40.0) gives each frame its own
  // number.
  track->AddKey(10, 10.0f);
  track->AddKey(40, 40.0f);
  clip->AddAnim(track);
  return clip;
}

TEST_F(PAniClipTest, TimeClampsAndTracksJoinOnce) {
  PAniFloat* track = nullptr;
  PAniClip* clip = MakeClip(track);
  // The track is already in the clip, so this second call must leave the count at 1.
  clip->AddAnim(track);
  EXPECT_EQ(clip->GetAnimCount(), 1);
  EXPECT_FLOAT_EQ(track->GetLength(), 30.0f);
  // Indices outside the list, negative ones included, give null.
  EXPECT_EQ(clip->GetAnim(1), nullptr);
  EXPECT_EQ(clip->GetAnim(-1), nullptr);
  const struct {
    float x, frame;
  } cases[] = {{1.5f, 40}, {-1, 10}, {0.5f, 25}};
  // Time is a fraction of the span: 0.5 gives 10 + 0.5 * 30 = 25. Values outside 0 to 1 are
  // clamped, so 1.5 lands on frame 40 and -1 on frame 10.
  for (const auto& c : cases) {
    clip->SetTime(c.x);
    EXPECT_FLOAT_EQ(track->GetValue(), c.frame) << c.x;
  }
  clip->FinalCleanup();  // deletes the track
  EXPECT_EQ(clip->GetAnimCount(), 0);
  delete clip;
}

TEST_F(PAniClipTest, Speed) {
  PAniClip clip;
  clip.SetEndFrame(60);
  clip.SetFps(30);
  // Speed is the fraction of the clip played per second: 30 frames per second over 60 frames is
  // 0.5.
  EXPECT_FLOAT_EQ(clip.GetSpeed(), 0.5f);
  clip.SetFps(0);
  EXPECT_FLOAT_EQ(clip.GetSpeed(), 0.0f);
  clip.SetFps(30);
  clip.SetEndFrame(0);  // an empty span has no speed
  EXPECT_FLOAT_EQ(clip.GetSpeed(), 0.0f);
}

TEST_F(PAniClipTest, EventTimeAndFiring) {
  PAniClip clip;
  clip.SetStartFrame(10);
  clip.SetEndFrame(40);
  PAniClipEvent event;
  event.SetFrame(15);
  // The event's frame counts from the clip's start, not from frame 0: 15 / (40 - 10) = 0.5.
  // Subtracting the start first would give 5 / 30.
  event.ComputeTime(clip);
  EXPECT_FLOAT_EQ(event.GetTime(), 0.5f);
  struct Case {
    float time, from, to;
    int fires;
  };
  // In a forward step both ends count, so an event at 0.5 fires for 0.4 to 0.5 and again for 0.5
  // to 0.6. When from is greater than to, the clip has wrapped: 0.95 and 0.05 both lie in the step
  // from 0.9 to 0.1, but here the end is excluded and an event at exactly 0.1 does not fire.
  const Case cases[] = {{0.5f, 0.4f, 0.5f, 1},  {0.5f, 0.5f, 0.6f, 1},  {0.5f, 0.6f, 0.7f, 0},
                        {0.95f, 0.9f, 0.1f, 1}, {0.05f, 0.9f, 0.1f, 1}, {0.1f, 0.9f, 0.1f, 0}};
  for (const Case& c : cases) {
    event.SetTime(c.time);
    EXPECT_EQ(event.Fire(c.from, c.to, &clip, nullptr), c.fires) << c.time << " " << c.from;
  }
  PAniClip empty;
  PAniClipEvent detached;
  detached.ComputeTime(empty);  // zero span: the time stays unknown
  EXPECT_LT(detached.GetTime(), 0.0f);
}

TEST_F(PAniClipTest, Attributes) {
  PNodeFactory& factory = *GetNodeFactory();
  PAniClip* clip = PAniClip::CreateNamed("c");
  clip->SetFps(24);
  clip->SetEndFrame(12);
  void* fps = factory.GetAttribute(clip, "Fps");
  void* end = factory.GetAttribute(clip, "EndFrame");
  // The second call has overwritten the value of the first, so a caller must use or copy a result
  // before asking for another attribute.
  EXPECT_EQ(fps, end);  // one shared scratch value
  EXPECT_FLOAT_EQ(*static_cast<float*>(end), 12.0f);
  // The lower-case spelling is not recognised as an attribute.
  EXPECT_EQ(factory.GetAttributeType(clip, "fps"), ATTRTYPE_UNKNOWN);
  EXPECT_EQ(factory.GetAttributeType(clip, "Name"), ATTRTYPE_STRING);
  // The clip lists no attributes by index, even though access by name works.
  EXPECT_EQ(factory.GetAttributeCount(clip), 0);
  PAniClipEvent event;
  factory.SetAttribute(clip, "Events", &event);
  // Setting "Events" appends, and unlike AddAnim it accepts the same object twice.
  factory.SetAttribute(clip, "Events", &event);
  EXPECT_EQ(clip->GetEvents().GetCount(), 2);

  PAniClipEvent* e = PAniClipEvent::CreateNamed("e");
  EXPECT_EQ(factory.GetAttributeCount(e), 4);
  EXPECT_STREQ(factory.GetAttributeName(e, 3), "Frame");
  // The valid indices are 0 to 3; outside them the name is an empty string, not null.
  EXPECT_STREQ(factory.GetAttributeName(e, 4), "");
  EXPECT_STREQ(factory.GetAttributeName(e, -1), "");
  const int frame = 7;
  // Values are passed by address: a pointer to an int for the frame, the characters themselves for
  // a name.
  factory.SetAttribute(e, "Frame", &frame);
  factory.SetAttribute(e, "EventName", "step");
  EXPECT_EQ(e->GetFrame(), 7);
  EXPECT_STREQ(e->GetEventName().c_str(), "step");
  PNode* copy = e->Clone(nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(static_cast<PAniClipEvent*>(copy)->GetEventName().c_str(), "step");
  EXPECT_EQ(static_cast<PAniClipEvent*>(copy)->GetFrame(), 7);
  delete copy;
  delete e;
  delete clip;
}

TEST_F(PAniClipTest, RecordsWithAndWithoutTracks) {
  PAniFloat* track = nullptr;
  PAniClip* clip = MakeClip(track);
  PStream sizing;
  const int nodeSize = clip->PNode::GetStreamSize(&sizing);
  EXPECT_EQ(clip->GetStreamSize(&sizing), nodeSize + 16);
  clip->SetStoreAnims(true);
  // Storing the tracks costs 4 bytes more than the 16 above, plus the track's own record.
  EXPECT_EQ(clip->GetStreamSize(&sizing), nodeSize + 20 + track->GetStreamSize(&sizing));
  PStream out;
  out.OpenWriteMemory();
  clip->WriteToStream(&out);
  std::vector<uint8_t> bytes(out.GetMemory().data, out.GetMemory().data + out.GetMemory().size);
  out.Close();
  EXPECT_EQ(int(bytes.size()), clip->GetStreamSize(&sizing));

  PStream in;
  in.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  PNode* node = in.ReadNewNode();
  EXPECT_FALSE(in.HasError());
  in.Close();
  ASSERT_NE(node, nullptr);
  auto* copy = static_cast<PAniClip*>(node);
  EXPECT_FLOAT_EQ(copy->GetEndFrame(), 40.0f);
  ASSERT_EQ(copy->GetAnimCount(), 1);
  // Moving the copy's time shows that the track was read with its keys and is driven by the new
  // clip.
  copy->SetTime(1.0f);
  EXPECT_FLOAT_EQ(static_cast<PAniFloat*>(copy->GetAnim(0))->GetValue(), 40.0f);
  delete copy;

  // Cut inside the track record: refused.
  bytes.resize(bytes.size() - 6);
  in.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  // The failure shows twice, as a null node and as the stream's error flag.
  EXPECT_EQ(in.ReadNewNode(), nullptr);
  EXPECT_TRUE(in.HasError());
  in.Close();
  delete clip;

  // An event with three empty names writes a 16-byte block ending in the frame.
  PAniClipEvent event;
  event.SetFrame(9);
  PStream block;
  block.OpenWriteMemory();
  PNodeFactory& factory = *GetNodeFactory();
  EXPECT_EQ(factory.GetAttributesSize(&event, &block, PAniClipEvent::s_typeId), 16);
  factory.WriteAttributes(&block, &event, PAniClipEvent::s_typeId);
  const RwMemoryBlock& m = block.GetMemory();
  ASSERT_EQ(m.size, 16u);
  // Twelve zero bytes stand for the three empty names, followed by the frame 9 as a little-endian
  // 32-bit number.
  const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(m.data, m.data + m.size), expected);
  block.Close();
}

}  // namespace

// Frames, rates, placement values and float keys of a record that are not finite numbers are refused with
// a logged error naming the attribute and the node; the node keeps its own value and reads
// the rest of its record.
TEST_F(PAniClipTest, NonFiniteValuesOfRecordsAreRefused) {
  // Each bad value is tried in a clip, a placement and a float track, with a finite value beside
  // it that has to survive.
  for (const float bad : {std::nanf(""), HUGE_VALF, -HUGE_VALF}) {
    PAniClip clip;
    clip.SetName("walk");
    clip.SetStartFrame(10);
    clip.SetEndFrame(bad);
    clip.SetFps(30);
    PATrackClip placement;
    placement.SetName("step");
    placement.SetCycle(bad);
    placement.SetDuration(20);
    PAniFloat track;
    track.SetName("x");
    track.AddKey(0, 1.0f);
    track.AddKey(10, bad);
    for (PNode* node : {static_cast<PNode*>(&clip), static_cast<PNode*>(&placement),
                        static_cast<PNode*>(&track)}) {
      PStream out;
      out.OpenWriteMemory();
      // Writing lets the bad number through unchanged, so it is the reader that has to refuse it.
      node->WriteToStream(&out);
      std::vector<uint8_t> bytes(out.GetMemory().data, out.GetMemory().data + out.GetMemory().size);
      out.Close();
      PStream in;
      in.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
      // Created just before the read, so the messages checked below come from this node.
      LogCapture log;
      std::unique_ptr<PNode> read(in.ReadNewNode());
      // A refused number is not a stream error, so reading goes on and still yields a node.
      EXPECT_FALSE(in.HasError());
      in.Close();
      ASSERT_NE(read, nullptr);
      if (node == &clip) {
        auto* copy = static_cast<PAniClip*>(read.get());
        // The copy is a new node, so the value it keeps is the one a default-constructed clip has.
        EXPECT_EQ(copy->GetEndFrame(), PAniClip().GetEndFrame());
        EXPECT_EQ(copy->GetFps(), 30.0f);
        EXPECT_TRUE(log.Contains("'EndFrame' of AniClip 'walk' is not a finite number"))
            << log.Text();
      } else if (node == &track) {
        auto* copy = static_cast<PAniFloat*>(read.get());
        // The bad key is not dropped: both keys remain and its value becomes 0, which keeps values
        // and key times paired.
        ASSERT_EQ(copy->GetValues()->GetCount(), 2);
        EXPECT_EQ((*copy->GetValues())[0], 1.0f);
        EXPECT_EQ((*copy->GetValues())[1], 0.0f);
        EXPECT_TRUE(log.Contains("'animation keys' is not a finite number")) << log.Text();
      } else {
        auto* copy = static_cast<PATrackClip*>(read.get());
        EXPECT_EQ(copy->GetCycle(), PATrackClip().GetCycle());
        // The duration next to the refused cycle is still read correctly.
        EXPECT_EQ(copy->GetDuration(), 20.0f);
        EXPECT_TRUE(log.Contains("'Cycle' of")) << log.Text();
      }
    }
  }
}

/*
 * Builds small animation controllers in memory and checks what they evaluate, bind, save and
 * clone. The fixture prepares the type registry and a map creator, and its helpers make clips with
 * constant tracks, so an expected value depends on the clip and the fade weight alone. A test
 * fills a controller, binds it through its PAniClipBlender, evaluates it at a time and reads the
 * value of channel 0. Binding has to follow the adding of clips, channels and handlers, because it
 * links tracks to clips and creates the values. The director test chains two controllers, with a
 * track of the first choosing the clip and time of the second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnimRecords.h"
#include "anim/PATrack.h"
#include "anim/control/PAniChannel.h"
#include "anim/PAniClip.h"
#include "anim/control/PAniClipBlender.h"
#include "anim/control/PAniController.h"
#include "anim/PAnim.h"
#include "anim/PIMap.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "registry/RegisterTypes.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/ICharacters.h"
#include "scene/nodes/PJoint.h"

// SetUp binds this class to the type id of "POCharRef", so its objects count as char refs when a
// blender looks up targets by name.
class AnimTestCharRef : public PObject {
  PNODE_CLASS(AnimTestCharRef, PObject)
};
PNODE_DESCRIPTION(AnimTestCharRef) {
  static constexpr PClassDescription kDescription{.typeName = "OCharRef"};
};
PNODE_DEFINE(AnimTestCharRef);

namespace {

// A map that records what is bound to it and how often it is applied.
struct RecordingMap : PIMap {
  // Keeps the names in binding order, which a test compares exactly. The value pointer is not
  // stored, so Apply can only count.
  void BindAttribute(const char* name, PValuePtr* value) override { names.push_back(name); }
  void Apply(float) override { ++applied; }
  std::vector<std::string> names;
  int applied = 0;
};

// A group that keeps its objects, as layers and characters do.
struct KeepingGroup : PGroup {
  void OnObjectAdded(PObject* object) override { GetObjects().Add(object); }
};

struct FakeCharacters : PNullCharacters {
  // Compares by pointer, so a char ref other than the one set by the test has no character.
  PGroup* GetCharacter(PObject* charRef) override { return charRef == ref ? character : nullptr; }
  PObject* ref = nullptr;
  PGroup* character = nullptr;
};

// Maps every object (and what derives from it) with a RecordingMap.
struct ObjectMaps : PIMapCreato {
  PIMap* CreateMap(int typeId) override {
    // Answers for the exact PObject id only. A derived object such as AnimTestCharRef gets its map
    // because the lookup goes on to the base type after a nullptr.
    return typeId == PObject::s_typeId ? new RecordingMap() : nullptr;
  }
};

class PAniControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry is global, so it is reset before each test. Names and engine types are
    // registered before FindTypeId is asked for "POCharRef".
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
    ASSERT_TRUE(BindNodeClass(FindTypeId("POCharRef"), AnimTestCharRef::GetClassInfo()));
    GetInputMapperMaster()->Add(&maps);
  }
  // The master holds the address of a fixture member, so it must be taken out before the fixture
  // is destroyed.
  void TearDown() override { GetInputMapperMaster()->Remove(&maps); }

  // A clip of frames 0..10 added to the controller.
  static PAniClip* Clip(PAniController& controller, const char* name) {
    // Evaluation times are fractions of the clip, so time 0.5 means frame 5 here.
    PAniClip* clip = PAniClip::CreateNamed(name);
    clip->SetEndFrame(10);
    clip->SetFps(10);
    controller.AddClip(clip);
    return clip;
  }
  // A float track that holds v over 0..10.
  static PAniFloat* Constant(float v) {
    // Two equal keys make the track flat, so a test may pick a time without changing the expected
    // value.
    PAniFloat* track = PAniFloat::CreateNamed("");
    track->AddKey(0, v);
    track->AddKey(10, v);
    return track;
  }
  // A controller with clips "a" (value 10) and "b" (value 0) on one channel of "box".
  static void TwoClips(PAniController& controller) {
    // The order matters: a clip's index is its position, and the channel's tracks pair with clips
    // by that index. Track 0 (10) belongs to "a" and track 1 (0) to "b".
    Clip(controller, "a");
    Clip(controller, "b");
    PAniChannel* channel = PAniChannel::CreateNamed("x");
    channel->SetTargetName("box");
    channel->SetTargetAttributeName("X");
    channel->AddAnim(Constant(10));
    channel->AddAnim(Constant(0));
    controller.AddChannel(channel);
  }
  static void Bind(PAniController& controller, PGroup* group) {
    // BindToController hands each clip its tracks from the channels. CollectValuePtrs then looks
    // for targets in the group and creates one value per channel; with a null group the values
    // still exist, without a target.
    controller.GetAniClipBlender().BindToController(&controller);
    controller.GetAniClipBlender().CollectValuePtrs(group);
  }
  static float Value(PAniController& controller) {
    return controller.GetAniClipBlender().GetValuePtr(0)->GetFloat();
  }

  ObjectMaps maps;
};

TEST_F(PAniControllerTest, ClipChangesCrossFade) {
  PAniController controller;
  TwoClips(controller);
  Bind(controller, nullptr);
  ASSERT_EQ(controller.GetAniClips()[0]->GetAnimCount(), 1);
  // After binding, the clip and the channel refer to the same track object, not to copies.
  EXPECT_EQ(controller.GetAniClips()[1]->GetAnim(0), controller.GetAniChannels()[0]->GetAnim(1));
  controller.SetTime(0, 0.5f, 0.125f);
  EXPECT_FLOAT_EQ(Value(controller), 10);
  // Fade speed 4 at dt 0.125: the fade starts at 1 and is reduced before use.
  controller.SetTime(1, 0.5f, 0.125f);
  // The weight of the old clip falls to 1 - 4 * 0.125 = 0.5, so the value is 0.5 * 10 + 0.5 * 0 =
  // 5.
  EXPECT_FLOAT_EQ(Value(controller), 5);
  controller.SetTime(1, 0.5f, 0.125f);
  // A second step takes the weight from 0.5 to 0, which leaves clip "b" alone.
  EXPECT_FLOAT_EQ(Value(controller), 0);
  // The same clip again starts no fade; a forced restart does, once.
  PAniClipBlender& blender = controller.GetAniClipBlender();
  blender.SetForceRestart(true);
  // With a time step of 0 nothing is subtracted from the new fade, so its starting weight of 1 can
  // be read directly.
  controller.SetTime(1, 0.5f, 0.0f);
  EXPECT_FLOAT_EQ(blender.GetFadeWeight(), 1);
  blender.SetForceRestart(false);
  controller.SetBlending(false);
  controller.SetTime(0, 0.5f, 0.125f);
  EXPECT_FLOAT_EQ(Value(controller), 10) << "without blending a change jumps at once";
  EXPECT_EQ(controller.GetCurrentClip(), 0);
}

TEST_F(PAniControllerTest, InactiveChannelsKeepTheirValues) {
  PAniController controller;
  TwoClips(controller);
  Bind(controller, nullptr);
  PAniFloat* track = static_cast<PAniFloat*>(controller.GetAniClips()[0]->GetAnim(0));
  // Without cross-fades each evaluation shows one clip alone, so the checks see only the effect of
  // the active flag.
  controller.SetBlending(false);
  // Switched off after an evaluation, then on again: each change counts at the next one.
  controller.SetTime(1, 0.5f, 0.0f);
  EXPECT_FALSE(controller.HasInactiveChannels());
  controller.GetAniChannels()[0]->SetActive(false);
  controller.SetTime(0, 0.5f, 0.0f);
  EXPECT_FLOAT_EQ(track->GetValue(), 0) << "the inactive channel's track is not evaluated";
  controller.GetAniChannels()[0]->SetActive(true);
  controller.SetTime(0, 0.5f, 0.0f);
  EXPECT_FLOAT_EQ(track->GetValue(), 10);
  EXPECT_FLOAT_EQ(Value(controller), 10);
  // The slot passes leave an inactive channel's value alone as well.
  PAniClipBlender& blender = controller.GetAniClipBlender();
  PValuePtr* value = blender.GetValuePtr(0);
  // Reads the slot anew at each call. It is set to 3 next, a value neither track produces, so an
  // unwanted write is noticed.
  auto slot = [&] { return *static_cast<float*>(value->GetBlendSlot(1)); };
  *static_cast<float*>(value->GetBlendSlot(1)) = 3.0f;
  // If the channel took part, StoreSlot would replace the 3 in the slot by 10. Both the slot and
  // the value must come through the two passes unchanged.
  controller.GetAniChannels()[0]->SetActive(false);
  blender.StoreSlot(1);
  blender.BlendFromSlot(1, 0.5f, nullptr);
  EXPECT_FLOAT_EQ(slot(), 3.0f);
  EXPECT_FLOAT_EQ(Value(controller), 10);
  controller.GetAniChannels()[0]->SetActive(true);
  // Active again, the same call copies the current value, 10, into the slot.
  blender.StoreSlot(1);
  EXPECT_FLOAT_EQ(slot(), 10.0f);
}

TEST_F(PAniControllerTest, EvaluationTimes) {
  PAniController controller;
  TwoClips(controller);
  Bind(controller, nullptr);
  // The blended path clamps a negative time to 0, while the plain path below keeps 1.3 although it
  // lies past the end of the clip.
  controller.SetTimeBlended(0, -0.2f, 0, 0, 1);
  EXPECT_FLOAT_EQ(controller.GetCurrentTime(), 0);
  controller.SetTimePlain(1, 1.3f, 0, nullptr, 1);
  EXPECT_FLOAT_EQ(controller.GetCurrentTime(), 1.3f);
  // Time and clip are set independently: the clip stays 1 from the call before, and changing the
  // clip afterwards keeps the time at 0.5.
  controller.SetCurrentTime(0.5f);
  EXPECT_EQ(controller.GetCurrentClip(), 1);
  controller.SetCurrentClip(0);
  EXPECT_EQ(controller.GetCurrentClip(), 0);
  EXPECT_FLOAT_EQ(controller.GetAniClipBlender().GetCurrentTime(), 0.5f);
  // The speed is the reciprocal of the duration, 1 / 0.25 = 4. Zero and negative durations have no
  // usable reciprocal and leave the speed as it was.
  controller.SetBlendSpeedInSeconds(0.25f);
  EXPECT_FLOAT_EQ(controller.GetAniClipBlender().GetBlendSpeed(), 4);
  controller.SetBlendSpeedInSeconds(0);
  controller.SetBlendSpeedInSeconds(-1);
  EXPECT_FLOAT_EQ(controller.GetAniClipBlender().GetBlendSpeed(), 4);
  EXPECT_EQ(controller.GetAniClipBlender().FindClip("b"), controller.GetAniClips()[1]);
  EXPECT_EQ(controller.GetAniClips()[1]->GetIndex(), 1);
}

TEST_F(PAniControllerTest, TargetsShareOneMapAndCharRefsAreListedOnce) {
  PGroup group;
  PObject* ref = AnimTestCharRef::CreateNamed("box");
  group.AddChild(ref);
  PAniController controller;
  TwoClips(controller);
  PAniChannel* second = PAniChannel::CreateNamed("y");
  second->SetTargetName("box");
  second->SetTargetAttributeName("Y");
  second->AddAnim(Constant(1));
  controller.AddChannel(second);
  // No object has this name, so the channel stays without a target. It still gets a value, which
  // is why three values but only one map are expected below.
  PAniChannel* lost = PAniChannel::CreateNamed("z");
  lost->SetTargetName("nothing");
  lost->AddAnim(Constant(2));
  controller.AddChannel(lost);
  Bind(controller, &group);

  PAniClipBlender& blender = controller.GetAniClipBlender();
  ASSERT_EQ(blender.GetMapper()->GetMapCount(), 1);
  auto* map = static_cast<RecordingMap*>(blender.GetMapper()->GetMap(0));
  EXPECT_EQ(map->GetTarget(), ref);
  // The channels "x" and "y" aim at the same object, so their attributes join one map in channel
  // order.
  EXPECT_EQ(map->names, (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(blender.GetCharRefs().GetCount(), 1);
  EXPECT_EQ(blender.GetValuePtrCount(), 3);
  EXPECT_EQ(controller.GetAniChannels()[0]->GetBodyPartFlags(), PAniChannel::kNotJoint);
  controller.SetTime(0, 0, 0);
  // One evaluation applies the map once, not once for each of its two attributes.
  EXPECT_EQ(map->applied, 1);
  // The result is the number of maps switched. The group is only the parent of the target and has
  // no map of its own, so it gives 0.
  EXPECT_EQ(controller.EnableAnimationByTarget(&group, false), 0);
  EXPECT_EQ(controller.EnableAnimationByTarget(ref, false), 1);
  controller.SetTime(0, 0, 0);
  EXPECT_EQ(map->applied, 1) << "a disabled map is skipped";
  EXPECT_GT(controller.GetMemSize(), 0);
  EXPECT_EQ(controller.GetAniChannelByAttribute("box", "Y"), second);
  // The lookup uses the attribute name and respects case. "y" is the name of the channel, not its
  // attribute, and finds nothing.
  EXPECT_EQ(controller.GetAniChannelByAttribute("box", "y"), nullptr);
  // The map points at ref, so the controller lets go of its bindings before ref is taken from the
  // group and deleted.
  controller.FinalCleanup();
  group.RemoveChild(ref);
  delete ref;
}

TEST_F(PAniControllerTest, JointTargetsAreClassified) {
  PJoint spine;
  spine.SetName("skSPINE1");
  PJoint* leg = PJoint::CreateNamed("skLEG_L");
  // The leg hangs below the spine, yet the table expects kLeg for it: a joint's own name decides
  // before its parent's.
  spine.AddChild(leg);
  PJoint* hand = PJoint::CreateNamed("hand");
  PObject plain;
  const struct {
    PNode* target;
    int flags;
  } cases[] = {{leg, PAniChannel::kLeg},
               {hand, PAniChannel::kOtherJoint},
               {&spine, PAniChannel::kSpine},
               {&plain, PAniChannel::kNotJoint}};
  for (const auto& c : cases) {
    // A new channel for each case keeps flags of the previous target out of the result. SetTarget
    // alone sets them, without a controller.
    PAniChannel channel;
    channel.SetTarget(c.target);
    EXPECT_EQ(channel.GetBodyPartFlags(), c.flags) << c.target->GetName();
  }
  // Only this joint has no parent, so the test frees it itself.
  delete hand;
}

TEST_F(PAniControllerTest, TrackValuesMixByWeight) {
  PAniController target;
  TwoClips(target);
  Bind(target, nullptr);
  PAniClipBlender& blender = target.GetAniClipBlender();
  // The fields are clip index, local time and weight. Records are folded in the order added: a at
  // full weight gives 10, b moves it by 0.25 * (0 - 10) to 7.5, and the record of weight 0 adds
  // nothing.
  PTRACKVALUE a{0, 0.5f, 1.0f};
  PTRACKVALUE b{1, 0.5f, 0.25f};
  PTRACKVALUE ignored{0, 0.5f, 0.0f};
  blender.AddTrackValue(&a);
  blender.AddTrackValue(&b);
  blender.AddTrackValue(&ignored);
  // Cleared first, so the flag checked below can only come from the mix.
  target.ClearChanged();
  blender.MixTrackValues(0.1f, nullptr);
  EXPECT_FLOAT_EQ(Value(target), 7.5f) << "a's 10 moved a quarter toward b's 0";
  EXPECT_TRUE(target.IsChanged());

  // The map of a driving controller hands over only records with a clip.
  PAMapAniControl map;
  map.SetTarget(&target);
  PTrackValuePtr unbound;
  // Clip index -1 marks a record without a clip, so Apply has nothing to hand over and the target
  // stays unchanged.
  PTRACKVALUE none{-1, 0, 1};
  unbound.SetValue(&none);
  map.BindAttribute("Clip", &unbound);
  PFloatPtr other;
  // A float value is not a track record. The map does not count it as bound, so the count stays at
  // 1.
  map.BindAttribute("X", &other);
  EXPECT_EQ(map.GetBoundCount(), 1);
  target.ClearChanged();
  map.Apply(0.1f);
  EXPECT_FALSE(target.IsChanged()) << "no record was used";
}

TEST_F(PAniControllerTest, DirectorClipsDriveAnotherController) {
  PAniController director;
  PAniClip* scene = Clip(director, "scene");
  // Longer than the placed clip, so that director time and clip time differ: 0.125 of 40 frames is
  // frame 5, which is half of a placement of 10 frames.
  scene->SetEndFrame(40);
  auto* handler = PATracksHandler::CreateNamed("");
  auto* track = PATrackAni::CreateNamed("");
  PATrackClip* placement = PATrackClip::CreateNamed("p");
  // The hero has no clip of exactly this name. The placement gets its clip index only when the
  // values are collected and the hero's clips are known.
  placement->SetClipSource("b2");
  placement->SetDuration(10);
  placement->SetScale(1);
  placement->SetCycle(1);
  track->AddClip(placement);
  // Starts the placement at frame 0, so it covers frames 0 to 10.
  track->AddKeyTime(0);
  handler->AddTrack(track);
  handler->AddTrack(GetDummyTrackAni());
  auto* set = new PAniClipBlender::HandlerSet();
  set->Add(handler);
  director.GetAniClipBlender().AddTracksHandlerGroup(set);
  PAniChannel* channel = PAniChannel::CreateNamed("hero");
  channel->SetTargetName("hero");
  // Stores indices only; BindToController turns them into the track, so the handler group has to
  // be in the blender by then.
  channel->BindTrack(0, 0);
  director.AddChannel(channel);
  director.GetAniClipBlender().BindToController(&director);
  EXPECT_EQ(scene->GetTrackHandlers().GetCount(), 1);
  EXPECT_EQ(scene->GetAnim(0), track);
  EXPECT_EQ(track->GetAniChannel(), channel);
  EXPECT_FLOAT_EQ(placement->GetTotalLength(), 10);

  // The channel finds the char ref "hero" below a layer and drives its character's controller.
  KeepingGroup level;
  auto* layer = new KeepingGroup();
  level.AddChild(layer);
  PObject* ref = AnimTestCharRef::CreateNamed("hero");
  layer->AddChild(ref);
  PGroup character;
  auto* hero = PAniController::CreateNamed("heroControl");
  character.AddChild(hero);
  // The hero needs its clips before the director collects its values, since the clip source of the
  // placement is matched against them. Its own binding gives it a value to read at the end.
  TwoClips(*hero);
  Bind(*hero, nullptr);
  FakeCharacters characters;
  characters.ref = ref;
  characters.character = &character;
  // The characters are needed only while targets are resolved. They are a local object, so the
  // global pointer is cleared straight after.
  InstallCharacters(&characters);
  director.GetAniClipBlender().CollectValuePtrs(&level);
  InstallCharacters(nullptr);
  // The target is the controller inside the character, not the char ref found by name, though the
  // ref is still listed.
  EXPECT_EQ(channel->GetTarget(), hero);
  EXPECT_EQ(placement->GetClipIndex(), 1) << "b2 binds to b";
  ASSERT_EQ(director.GetAniClipBlender().GetMapper()->GetMapCount(), 1);
  EXPECT_EQ(director.GetAniClipBlender().GetCharRefs().GetCount(), 1);
  director.SetTime(0, 0.125f, 0);  // frame 5 of 0..40
  auto* record =
      static_cast<PTRACKVALUE*>(director.GetAniClipBlender().GetValuePtr(0)->GetValueAddress());
  // The value points at the track's own record, so what the track evaluates reaches the map
  // without a copy.
  ASSERT_EQ(record, &track->GetTrackValue());
  EXPECT_EQ(record->clipIndex, 1);
  EXPECT_FLOAT_EQ(record->localTime, 0.5f);
  EXPECT_FLOAT_EQ(Value(*hero), 0) << "the hero shows clip b";
  // The director was declared first and is destroyed last, so it drops its bindings here while the
  // hero and the char ref still exist.
  director.FinalCleanup();
}

TEST_F(PAniControllerTest, RecordsRoundTrip) {
  PAniController controller;
  controller.SetName("ctrl");
  TwoClips(controller);
  auto* handler = PATracksHandler::CreateNamed("");
  handler->AddTrack(GetDummyTrackAni());
  auto* set = new PAniClipBlender::HandlerSet();
  set->Add(handler);
  controller.GetAniClipBlender().AddTracksHandlerGroup(set);
  const auto bytes = RecordBytes(controller);
  PStream sizing;
  // The size is computed apart from the writing, so the two must agree to the byte.
  EXPECT_EQ(int(bytes.size()), controller.GetStreamSize(&sizing));

  auto* copy = static_cast<PAniController*>(ReadRecord(bytes, bytes.size()));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetName(), "ctrl");
  ASSERT_EQ(copy->GetAniClips().GetCount(), 2);
  ASSERT_EQ(copy->GetAniChannels().GetCount(), 1);
  PAniChannel* channel = copy->GetAniChannels()[0];
  EXPECT_STREQ(channel->GetTargetName().c_str(), "box");
  ASSERT_EQ(channel->GetAnimCount(), 2);
  EXPECT_EQ(channel->GetAnim(1)->GetAniChannel(), channel);
  EXPECT_EQ(copy->GetAniClipBlender().GetTracksHandlerGroupCount(), 1);
  // The loaded controller has to be bound like a new one before it can be evaluated.
  Bind(*copy, nullptr);
  copy->SetTime(0, 0.5f, 0);
  EXPECT_FLOAT_EQ(Value(*copy), 10);
  delete copy;
  // Every cut of the record is refused without a leak.
  for (std::size_t size = 0; size < bytes.size(); size += 7) {
    EXPECT_EQ(ReadRecord(bytes, size), nullptr) << size;
  }
}

TEST_F(PAniControllerTest, ClonesCopyClipsAndChannelsButNoMaps) {
  PAniController controller;
  controller.SetName("ctrl");
  TwoClips(controller);
  // Set before cloning, so the check on the copy sees a copied flag and not the default of a new
  // channel.
  controller.GetAniChannels()[0]->SetActive(false);
  Bind(controller, nullptr);
  auto* copy = static_cast<PAniController*>(controller.Clone(nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetName(), "ctrl");
  ASSERT_EQ(copy->GetAniClips().GetCount(), 2);
  EXPECT_FLOAT_EQ(copy->GetAniClips()[1]->GetEndFrame(), 10);
  ASSERT_EQ(copy->GetAniChannels().GetCount(), 1);
  PAniChannel* channel = copy->GetAniChannels()[0];
  EXPECT_FALSE(channel->IsActive());
  ASSERT_EQ(channel->GetAnimCount(), 2);
  EXPECT_EQ(static_cast<PAnim*>(channel->GetAnim(0))->GetKeyTimes(),
            controller.GetAniChannels()[0]->GetAnim(0)->GetKeyTimes())
      << "the keys are shared";
  // The source was bound before cloning, and still the copy has no mapper: it needs its own
  // binding before use.
  EXPECT_EQ(copy->GetAniClipBlender().GetMapper(), nullptr);
  delete copy;
}

TEST_F(PAniControllerTest, Attributes) {
  PAniController controller;
  TwoClips(controller);
  EXPECT_EQ(controller.GetAttributeType("CurrentClip"), ATTRTYPE_INT);
  EXPECT_EQ(controller.GetAttributeType("CurrentTime"), ATTRTYPE_FLOAT);
  EXPECT_EQ(controller.GetAttributeType("AniChannels"), ATTRTYPE_NODE_LIST);
  // Attributes are passed by address, and the 0 here switches blending off.
  const int on = 0;
  controller.SetAttribute("Blending", &on);
  EXPECT_FALSE(controller.GetBlending());
  PAniChannel* channel = controller.GetAniChannels()[0];
  EXPECT_STREQ(static_cast<const char*>(channel->GetAttribute("TargetAttributeName")), "X");
  channel->SetAttribute("TargetGroupName", "layer");
  EXPECT_STREQ(channel->GetTargetGroupName().c_str(), "layer");
  EXPECT_EQ(channel->GetAttributeType("AnimArray"), ATTRTYPE_NODE_LIST);
  PAniInt* steps = PAniInt::CreateNamed("");
  // Set before the track is added, because adding passes the flag on. Writing the list attribute
  // appends, so the new track follows the two existing ones at index 2.
  channel->SetStepped(true);
  channel->SetAttribute("AnimArray", steps);
  EXPECT_EQ(channel->GetAnim(2), steps);
  EXPECT_EQ(steps->GetAniChannel(), channel);
  EXPECT_TRUE(steps->GetStepped()) << "the channel's stepped flag is passed on";
  PAniClipBlender& blender = controller.GetAniClipBlender();
  // Neither node offers "Name" as an attribute: the type query gives 1000 and the value is null.
  for (PNode* node : {static_cast<PNode*>(&blender), static_cast<PNode*>(GetDummyTrackAni())}) {
    EXPECT_EQ(node->GetAttributeType("Name"), 1000) << node->GetTypeName();
    EXPECT_EQ(node->GetAttribute("Name"), nullptr);
  }
}

}  // namespace

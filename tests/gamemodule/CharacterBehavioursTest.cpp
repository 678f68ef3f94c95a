// The idle-animation player, the upper-body mixer's channel masks and the camera switcher's
// keys.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "anim/PAniClip.h"
#include "anim/control/PAniChannel.h"
#include "anim/control/PAniController.h"
#include "anim/play/PAniPlayer.h"
#include "engine/PSettings.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "gamemodule/PCharacterBehaviours.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PModelCharacter.h"
#include "render/stream/PStream.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "registry/RegisterTypes.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PJoint.h"
#include "scene/nodes/PObject.h"
#include "services/input/PControllerMaster.h"

namespace {

// Builds an animation controller with six named clips and a player attached to it, then drives the
// idle player, the upper-body mixer, model characters and the camera switcher by hand, one frame
// at a time. The tests set up a state, call a frame move or a mix step, and read the result back
// from the player, channels, level location or camera master. Several of those are global, so the
// tests put back what they change there. Records go through a memory stream and come back as new
// nodes, which relies on the type registration done in the set-up.
class CharacterBehavioursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The comma expression makes the registration call the initialiser of a function-local static,
    // so it runs once per process however many tests use the fixture.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    GetSettings()->SetGamePause(0);
    // The names are test cases in themselves: two plain clips to choose between, one clip for each
    // mixer suffix, and one that is nothing but a suffix. Frames 0 to 30 at 30 frames per second
    // make each clip one second long.
    for (const char* name : {"walk", "idle", "wave_mxup", "kick_mxfo", "_mxup", "shrug"}) {
      PAniClip* clip = PAniClip::CreateNamed(name);
      clip->SetStartFrame(0.0f);
      clip->SetEndFrame(30.0f);
      clip->SetFps(30.0f);
      controller.AddClip(clip);
    }
    player.SetAniControl(&controller);
  }
  int ClipIndex(const char* name) { return player.FindClipIndex(name); }

  // Declared before the player so that it is destroyed after it; the player holds a pointer to
  // this controller for its whole life.
  PAniController controller;
  PAniPlayer player;
};

TEST_F(CharacterBehavioursTest, OneIdleReplaysItsClipBlendingFromTheCurrentPose) {
  PIdleAnimPlayer idles;
  idles.SetAniPlayer(&player);
  // The second argument is the random-start flag and the third the clip's flags. With both at zero
  // the clip starts at time 0 and a repeat may cross-fade.
  idles.AddIdleAnim("idle", 0, 0);
  PAniClipBlender& blender = controller.GetAniClipBlender();
  // A marker value: a cross-fade sets the speed to 3, so reading 1 afterwards shows that no
  // cross-fade was started.
  blender.SetBlendSpeed(1.0f);
  // Stopping the player by hand stands in for a clip that has run out; the idle player chooses
  // again only when nothing is playing.
  player.SetPlay(false);
  idles.FrameMove(0.1f);
  EXPECT_EQ(player.GetClip(), ClipIndex("idle"));
  EXPECT_TRUE(player.GetPlay());
  EXPECT_FALSE(player.GetLoop());
  EXPECT_FLOAT_EQ(player.GetTime(), 0.0f);
  EXPECT_FLOAT_EQ(blender.GetBlendSpeed(), 1.0f) << "a new clip: no cross-fade of its own";

  idles.FrameMove(0.1f);
  EXPECT_FLOAT_EQ(blender.GetBlendSpeed(), 1.0f) << "nothing while the player plays";
  player.SetPlay(false);
  idles.FrameMove(0.1f);
  EXPECT_EQ(player.GetClip(), ClipIndex("idle"));
  EXPECT_FLOAT_EQ(blender.GetBlendSpeed(), 3.0f) << "the same clip again blends at speed 3";
  EXPECT_FLOAT_EQ(blender.GetFadeWeight(), 1.0f);

  // A flagged clip repeats without the cross-fade.
  controller.GetAniClipBlender().GetAniClip(ClipIndex("idle"))->SetClipFlags(2);
  // The previous replay left the speed at 3. Without this reset the last check could not tell an
  // old cross-fade from a new one.
  blender.SetBlendSpeed(1.0f);
  player.SetPlay(false);
  idles.FrameMove(0.1f);
  EXPECT_FLOAT_EQ(blender.GetBlendSpeed(), 1.0f);
}

TEST_F(CharacterBehavioursTest, IdleNamesAreCheckedAgainstThePlayersClips) {
  PIdleAnimPlayer unchecked;
  unchecked.AddIdleAnim("anything", 1, 0);
  EXPECT_EQ(unchecked.GetIdleAnims().GetCount(), 1) << "without a player nothing is checked";
  EXPECT_EQ(unchecked.GetRandomStart(0), 1);

  PIdleAnimPlayer idles;
  idles.SetAniPlayer(&player);
  idles.AddIdleAnim("nosuchclip", 0, 0);
  // Differs from the fixture's clip "idle" in the first letter alone, which is enough for the
  // lookup to miss it and the name to be dropped.
  idles.AddIdleAnim("Idle", 0, 0);
  EXPECT_EQ(idles.GetIdleAnims().GetCount(), 0) << "unknown and differently cased names";
  // A name from the attribute has no flag (0); a later one keeps its own.
  idles.GetIdleAnims().Add("shrug");
  // The name added directly to the list above has no flag stored with it. This call must therefore
  // place its flag at index 1; simply appending it to an empty flag list would give it to "shrug"
  // at index 0.
  idles.AddIdleAnim("idle", 1, 5);
  ASSERT_EQ(idles.GetIdleAnims().GetCount(), 2);
  EXPECT_EQ(idles.GetRandomStart(0), 0);
  EXPECT_EQ(idles.GetRandomStart(1), 1);
  // The flags are stored on the controller's clip, not in the idle player, so they hold for
  // anything else that plays this clip.
  EXPECT_EQ(controller.GetAniClipBlender().GetAniClip(ClipIndex("idle"))->GetClipFlags(), 5);

  // Both are chosen over many frames; a random start falls in [0, 1).
  bool sawShrug = false;
  bool sawIdle = false;
  // The choice is random, so the loop runs long enough that missing one of two entries is
  // practically impossible: with even odds, the chance is about 2 in 2 to the power 200.
  for (int i = 0; i < 200; ++i) {
    player.SetPlay(false);
    idles.FrameMove(0.1f);
    sawShrug = sawShrug || player.GetClip() == ClipIndex("shrug");
    sawIdle = sawIdle || player.GetClip() == ClipIndex("idle");
    // The bounds hold for both entries: "shrug" has no random start and begins at 0, while "idle"
    // has its flag set and may begin anywhere below 1.
    EXPECT_GE(player.GetTime(), 0.0f);
    EXPECT_LT(player.GetTime(), 1.0f);
  }
  EXPECT_TRUE(sawShrug);
  EXPECT_TRUE(sawIdle);
  idles.ClearIdleAnims();
  // The player has to be stopped first, or a clip still running from the loop would hide whether
  // the empty list started something.
  player.SetPlay(false);
  idles.FrameMove(0.1f);
  EXPECT_FALSE(player.GetPlay()) << "an empty list plays nothing";
}

// Channels on a spine joint and a joint below it move for "_mxup" clips only, a leg joint and
// a plain object only for "_mxfo" clips; a joint above both counts as both, so it moves with
// the upper body. Other clips mask nothing.
TEST_F(CharacterBehavioursTest, UpperBodyClipsMaskTheOtherChannels) {
  PGroup group;
  PJoint* root = PJoint::CreateNamed("skROOT");
  PJoint* spine = PJoint::CreateNamed("skSPINE1");
  PJoint* head = PJoint::CreateNamed("head");
  PJoint* leg = PJoint::CreateNamed("skLEG_L");
  PObject* prop = PObject::CreateNamed("prop");
  // The tree is group > skROOT > (skSPINE1 > head, skLEG_L), with the prop directly under the
  // group. The head's name marks it as neither part, so it gets its side from the spine above it.
  group.AddChild(root);
  root->AddChild(spine);
  spine->AddChild(head);
  root->AddChild(leg);
  group.AddChild(prop);
  // This order is also the order in which the channels join the controller and the order of the
  // columns in the expected values, so the three must change together.
  PNode* targets[] = {spine, head, leg, root, prop};
  for (PNode* target : targets) {
    PAniChannel* channel = PAniChannel::CreateNamed(target->GetName());
    channel->SetTarget(target);
    controller.AddChannel(channel);
  }
  struct Case {
    const char* clip;
    bool active[5];
  };
  // For "wave_mxup" the columns read: spine and head on, leg off, root on because the spine is
  // below it, prop off. For "kick_mxfo" the root goes off, although the leg is below it too,
  // because the upper body wins.
  const Case cases[] = {
      {"wave_mxup", {true, true, false, true, false}},
      {"kick_mxfo", {false, false, true, false, true}},
      {"_mxup", {true, true, true, true, true}},  // no longer than the suffix
      {"walk", {true, true, true, true, true}},
  };
  PModelAniMixer mixer;
  EXPECT_STREQ(mixer.GetName(), "aniMixerDance");
  for (const Case& c : cases) {
    player.SetClip(ClipIndex(c.clip));
    // Reading the name back catches a failed clip lookup here, before it could pass for a clip
    // that masks nothing.
    ASSERT_STREQ(player.GetClipName(), c.clip);
    // The mask comes from the clip the player has at this moment, so the clip must be set before
    // the mix begins.
    mixer.PreMix(&player);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(controller.GetAniChannels()[i]->IsActive(), c.active[i])
          << c.clip << " " << targets[i]->GetName();
    }
    // Undoes the mask. It must follow each PreMix, otherwise channels switched off for one clip
    // would stay off for the next.
    mixer.PostMix(&player);
    for (int i = 0; i < 5; ++i) {
      EXPECT_TRUE(controller.GetAniChannels()[i]->IsActive()) << c.clip << " after the move";
    }
  }
}

// A record of the node, read back as a new node of its class.
std::unique_ptr<PNode> RoundTrip(PNode& node, int* size) {
  PStream out;
  out.OpenWriteMemory();
  *size = GetNodeFactory()->GetAttributesSize(&node, &out, node.GetUpperType());
  node.WriteToStream(&out);
  PStream in;
  // The reader works on the writer's own memory, so the writer stays open until the node has been
  // read and is closed last.
  in.OpenReadMemory(out.GetMemory().data, std::uint32_t(out.GetMemory().size));
  // The record itself says which class to create, so the caller has to check the type before
  // casting. The new node belongs to the caller.
  std::unique_ptr<PNode> copy(in.ReadNewNode());
  in.Close();
  out.Close();
  return copy;
}

TEST_F(CharacterBehavioursTest, ModelCharacterRecordsKeepTheListsAndTheFlags) {
  PModelCharacter model;
  PNodeFactory& factory = *GetNodeFactory();
  factory.SetAttribute(&model, "BodyIdleAnims", "wave");
  // Setting a list attribute appends instead of replacing: after this line and the next one the
  // list holds "dance" and "bow".
  factory.SetAttribute(&model, "BodyExtraAnims", "dance");
  factory.SetAttribute(&model, "BodyExtraAnims", "bow");
  const int off = 0;
  // Integer attributes are passed by address, whereas strings are passed directly as character
  // pointers.
  factory.SetAttribute(&model, "Visible", &off);
  factory.SetAttribute(&model, "CanCollide", &off);
  EXPECT_EQ(model.GetVisible(), 0);
  // The attribute can be found by name with its type, even though the index-based listing stops
  // before it. That also keeps it out of the record size checked below.
  EXPECT_EQ(factory.GetAttributeType(&model, "BodyAniPlayer"), ATTRTYPE_NODE);
  EXPECT_EQ(factory.GetAttribute(&model, "BodyAniPlayer"), nullptr);
  EXPECT_STREQ(factory.GetAttributeName(&model, 5), "CanCollide");
  EXPECT_STREQ(factory.GetAttributeName(&model, 6), "") << "BodyAniPlayer is not enumerated";

  int size = 0;
  std::unique_ptr<PNode> copy = RoundTrip(model, &size);
  // A list takes a 4-byte count, then a 4-byte length and the bare characters for each string.
  // "wave" gives 12 bytes, "dance" and "bow" give 20, and the two integers add 8, so 40 in total
  // with no terminators.
  EXPECT_EQ(size, (4 + 4 + 4) + (4 + 4 + 5 + 4 + 3) + 8) << "the two lists and two ints";
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(copy->IsOfType(PModelCharacter::s_typeId));
  auto* read = static_cast<PModelCharacter*>(copy.get());
  ASSERT_EQ(read->GetBodyExtraAnims().GetCount(), 2);
  EXPECT_STREQ(read->GetBodyExtraAnims()[1].c_str(), "bow");
  EXPECT_STREQ(read->GetBodyIdleAnims()[0].c_str(), "wave");
  EXPECT_EQ(read->GetVisible(), 0);
  EXPECT_EQ(read->GetCanCollide(), 0);

  std::unique_ptr<PNode> clone(model.Clone(nullptr));
  auto* twin = static_cast<PModelCharacter*>(clone.get());
  EXPECT_STREQ(twin->GetName(), model.GetName());
  EXPECT_EQ(twin->GetBodyExtraAnims().GetCount(), 2);
  EXPECT_EQ(twin->GetVisible(), 0);
  EXPECT_EQ(twin->GetFrameMoveModeIndex(), 0);
}

TEST_F(CharacterBehavioursTest, ModelCharactersJoinTheLevelLocationOnceAndLeaveIt) {
  PGameState* state = PGameState::CreateNamed("GameState");
  GetGlobalMainGroup()->SetGameState(state);
  // Constructing the location makes it the current one, which is how the character finds it later
  // without being given a pointer.
  auto* location = PLevelLocation::CreateNamed("flow");
  PGroup group;
  auto* model = PModelCharacter::CreateNamed("walker");
  group.AddChild(model);
  model->PreInitOnce(&group);
  model->PreInitOnce(&group);  // a second pass registers nothing more
  EXPECT_EQ(location->GetModelCharacterCount(), 1);
  // The character is entered in two lists, as a character and as a state machine, and its deletion
  // has to remove it from both.
  EXPECT_EQ(location->GetStateMachineCount(), 1);
  EXPECT_EQ(location->GetModelCharacter(0), model);
  delete model;
  EXPECT_EQ(location->GetModelCharacterCount(), 0) << "a deleted character leaves no pointer";
  EXPECT_EQ(location->GetStateMachineCount(), 0);
  // Runs a frame over the emptied lists; an entry left behind would be used here after its
  // deletion.
  location->FrameMove(0.1f);

  // A level-editor level's characters are not the location's.
  state->SetPlayingCementLevel(1);
  auto* editorModel = PModelCharacter::CreateNamed("editorWalker");
  group.AddChild(editorModel);
  editorModel->PreInitOnce(&group);
  EXPECT_EQ(location->GetModelCharacterCount(), 0);
  delete editorModel;
  delete location;
  // The main group lets go of the state before it is deleted, so the global holder is not left
  // with a dead pointer.
  GetGlobalMainGroup()->SetGameState(nullptr);
  state->FinalCleanup();
  delete state;
}

class CameraSwitcherTest : public CharacterBehavioursTest {
 protected:
  void SetUp() override {
    // Runs first because it registers the types, which the objects and cameras made below depend
    // on.
    CharacterBehavioursTest::SetUp();
    GetControllerMaster()->Reset();
    first = Camera("first", firstObject);
    other = Camera("other", otherObject);
    // The current camera is what the switcher remembers as its default when it leaves entry 0, so
    // this choice decides what the tests expect to be restored.
    GetCameraMaster()->SetCurrentCamera(first, 1);
  }
  // Runs before the fixture's members are destroyed. The global camera master must drop its
  // pointer here, since both cameras die with their objects.
  void TearDown() override {
    GetControllerMaster()->Reset();
    GetCameraMaster()->SetCurrentCamera(nullptr, 1);
  }
  // Clears the earlier keys first, so exactly the listed codes are down. Digits 1 to 9 have the
  // code digit + 1, and 0 has code 11.
  void Press(std::initializer_list<int> codes) {
    GetControllerMaster()->Reset();
    for (int code : codes) {
      GetControllerMaster()->SetKey(code, 1);
    }
  }
  // A camera on an object of its own (the object deletes it).
  static PCamera* Camera(const char* name, std::unique_ptr<PObject>& object) {
    object.reset(PObject::CreateNamed(name));
    PCamera* camera = CreatePCamera((std::string(name) + "Shape").c_str());
    object->SetShape(camera);
    object->InitOnce(nullptr);
    return camera;
  }
  std::unique_ptr<PObject> firstObject;
  std::unique_ptr<PObject> otherObject;
  // Plain pointers without ownership, valid as long as the two objects above exist.
  PCamera* first = nullptr;
  PCamera* other = nullptr;
};

TEST_F(CameraSwitcherTest, DigitKeysPickEntriesAndZeroOrDeactivationRestoresTheDefault) {
  PGroup group;
  auto* made = PCameraKeyboardSwitcher::CreateNamed("switcher");
  group.AddChild(made);  // the group deletes it
  PCameraKeyboardSwitcher& switcher = *made;
  // The list index is the digit to press, so a filler stands at index 0, which means the default
  // camera. None of these names belongs to an existing camera, so the tests follow the index
  // without any camera change.
  for (const char* name : {"unused", "camA", "camB", "camC", "camD", "camE"}) {
    switcher.GetCameraNames().Add(name);
  }
  switcher.InitOnce(&group);
  EXPECT_EQ(switcher.GetCameraCount(), 6) << "one entry per name, null when not found";
  Press({4, 6});  // keys 3 and 5
  switcher.FrameMove(0.0f);
  EXPECT_EQ(switcher.GetCurrCam(), 5) << "the higher code is handled last";
  EXPECT_EQ(switcher.GetDefaultCamera(), first);
  EXPECT_EQ(GetCameraMaster()->GetCurrentCamera(), first) << "entry 5 has no camera";

  // Makes the other camera current, so that a return to the first one can be seen.
  GetCameraMaster()->SetCurrentCamera(other, 1);
  Press({11});  // key 0
  switcher.FrameMove(0.0f);
  EXPECT_EQ(switcher.GetCurrCam(), 0);
  EXPECT_EQ(GetCameraMaster()->GetCurrentCamera(), first);

  Press({3});  // key 2: the default is remembered again from entry 0
  // Must come before the frame move: the switcher reads the current camera at the moment it leaves
  // entry 0, so the new default becomes this one.
  GetCameraMaster()->SetCurrentCamera(other, 1);
  switcher.FrameMove(0.0f);
  EXPECT_EQ(switcher.GetDefaultCamera(), other);
  GetCameraMaster()->SetCurrentCamera(first, 1);
  switcher.SetActive(false);
  EXPECT_EQ(GetCameraMaster()->GetCurrentCamera(), other) << "deactivation restores it";

  // Inactive, an index is only stored.
  switcher.SetCurrCam(3);
  EXPECT_EQ(switcher.GetCurrCam(), 3);
  EXPECT_EQ(GetCameraMaster()->GetCurrentCamera(), other);
}

TEST_F(CameraSwitcherTest, ItsRecordAppliesTheEntryThroughItsSetter) {
  PCameraKeyboardSwitcher switcher;
  switcher.GetCameraNames().Add("camA");
  // The list has a single name, yet index 4 is accepted and kept; the setter does not limit it to
  // the list.
  switcher.SetCurrCam(4);
  int size = 0;
  std::unique_ptr<PNode> copy = RoundTrip(switcher, &size);
  // One list with a 4-byte count, a 4-byte length and four characters makes 12 bytes; the
  // remaining 8 are two 4-byte values.
  EXPECT_EQ(size, (4 + 4 + 4) + 8);
  ASSERT_NE(copy, nullptr);
  auto* read = static_cast<PCameraKeyboardSwitcher*>(copy.get());
  EXPECT_EQ(read->GetCurrCam(), 4);
  EXPECT_EQ(read->GetDefaultCamera(), first) << "leaving entry 0 remembered the current camera";
  EXPECT_EQ(read->GetCameraNames().GetCount(), 1);
}

TEST_F(CameraSwitcherTest, TheSelectionTargetFollowsTheFlag) {
  PCameraKeyboardSwitcher switcher;
  switcher.SetUseSelectionAsTarget(1);
  EXPECT_EQ(switcher.GetTarget(), nullptr) << "an empty selection leaves no target";
  EXPECT_EQ(switcher.GetUseSelectionAsTarget(), 1);
  switcher.SetUseSelectionAsTarget(0);
  EXPECT_EQ(switcher.GetUseSelectionAsTarget(), 0);

  PCameraKeyboardSwitcher source;
  source.GetCameraNames().Add("camA");
  source.SetCurrCam(2);
  // Cloning copies the names and the chosen index directly, without going through a stream.
  std::unique_ptr<PNode> copy(source.Clone(nullptr));
  auto* clone = static_cast<PCameraKeyboardSwitcher*>(copy.get());
  EXPECT_EQ(clone->GetCameraNames().GetCount(), 1);
  EXPECT_EQ(clone->GetCurrCam(), 2);
}

}  // namespace

/*
 * Checks the effect servers, which play pooled effect characters at poses, at nodes and for
 * triggers. The fixture builds the chain in order: a pool of char refs with small characters, a
 * server that draws on the pool by name, and triggers bound to the server. A play request picks an
 * instance, which takes a char ref from the pool, places and shows it, ages with FrameMove, and
 * hides it and gives it back at the end. Tests compare the states of instance, char ref, emitter
 * and player after each step. The last tests cover attribute tables, records, clones and script
 * tables.
 */
#include "gfx/effects/PEffectServers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "anim/PAniClip.h"
#include "anim/control/PAniController.h"
#include "anim/play/IFullInstanceEffects.h"
#include "anim/play/PAniPlayer.h"
#include "anim/play/PFullInstanceAni.h"
#include "engine/PNodeFactory.h"
#include "engine/script/PScriptRow.h"
#include "engine/typenames/PTypeLists.h"
#include "engine/PSettings.h"
#include "gfx/particles/PParticleEmitter.h"
#include "physics/level/IPxHitEffects.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/chars/PTrafficCharServer.h"
#include "scene/curves/CurveTestScene.h"
#include "scene/nodes/IPxNodes.h"
#include "scene/nodes/NodeRecord.h"
#include "gfx/effects/GfxEffectsEntry.h"
#include "scene/chars/SceneCharsEntry.h"

namespace {

// A pool of effect characters (owned by their char refs) (each an emitter under a root object, with an ani player
// with the clips "active" and "inactive" when asked for) and a server of three instances.
class SpecialFXTest : public CurveSceneTest {
 protected:
  // The base scene comes first, then default settings, then the scene characters entry that the
  // pool depends on.
  void SetUp() override {
    CurveSceneTest::SetUp();
    GetSettings()->ResetToDefaults();
    StartEntry(SceneCharsEntry());
  }
  void TearDown() override { StopEntry(SceneCharsEntry()); }
  // Must run before MakeServer, which finds the pool by the name "fxpool". Each slot gets a
  // character assembled by hand and attached to the char ref of that slot.
  void MakePool(int count, bool withPlayer) {
    PSharedCharacterBehaviour* shared = PSharedCharacterBehaviour::CreateNamed("fxpool");
    shared->SetCharacterFileName("fx/blast");
    shared->SetCharCount(count);
    layer.AddChild(shared);
    shared->PreInitOnce(&layer);
    PSharedCharacter* pool = shared->CreatePool();
    // The pool learns its character count from the behaviour, so the behaviour is added before
    // Init and the slots are walked after it.
    pool->AddBehaviour(shared);
    pool->Init(nullptr);
    for (int i = 0; i < pool->GetSlotCount(); ++i) {
      POCharRef* charRef = pool->GetCharRef(i);
      charRef->CreateFrame();
      auto* character = PCharacter::CreateNamed("blast");
      PObject* root = MakeObject(character, "root", PVec3{0, 0, 0});
      PObject* sparks = MakeObject(root, "sparks", PVec3{0, 0, 0});
      PParticleEmitter* emitter = CreatePParticleEmitter("sparksShape");
      sparks->SetShape(emitter);
      emitters.push_back(emitter);
      if (withPlayer) {
        auto* controller = PAniController::CreateNamed("blastControl");
        // The order of the clips matters: "active" becomes clip 1 and "inactive" clip 2, the
        // numbers the tests expect. "idle" holds 0, so neither of them is mistaken for a default
        // of zero.
        controller->AddClip(PAniClip::CreateNamed("idle"));
        controller->AddClip(PAniClip::CreateNamed("active"));
        controller->AddClip(PAniClip::CreateNamed("inactive"));
        character->AddChild(controller);
        auto* player = PAniPlayer::CreateNamed("aniPlayer");
        character->AddChild(player);
        player->SetAniControl(controller);
        players.push_back(player);
      }
      // Attached only once the character is complete. From then on the char ref owns it, and the
      // vectors of this fixture just point into it.
      charRef->AttachCharacter(character);
      characters.push_back(character);
    }
  }
  PSpecialFXCharServer* MakeServer(int animType = PSpecialFXBehaviour::kAnimNone) {
    server = CreatePSpecialFXCharServer("fx");
    server->SetSharedCharacterName("fxpool");
    // Always three instances, whatever the size of the pool, so a test can choose whether
    // instances or char refs run out first.
    server->SetCharCount(3);
    layer.AddChild(server);
    server->PreInitOnce(&layer);
    server->InitOnce(&layer);
    // The instances exist only after the server's own initialisation. Each gets its anim type
    // before its InitOnce.
    for (int i = 0; i < server->GetBehaviours().GetCount(); ++i) {
      auto* instance = Instance(i);
      instance->SetAnimType(animType);
      instance->InitOnce(&layer);
    }
    return server;
  }
  // Valid only after MakeServer. The cast is unchecked and relies on this server holding nothing
  // but effect instances.
  PSpecialFXBehaviour* Instance(int i) {
    return static_cast<PSpecialFXBehaviour*>(server->GetBehaviours().Get(i));
  }
  PSpecialFXTrigger* MakeTrigger(std::initializer_list<const char*> targets) {
    auto* trigger = PSpecialFXTrigger::CreateNamed("boom");
    for (const char* name : targets) {
      // The first letter of the name sets the x position: "A" lies at 0, "B" at 1 and "C" at 2.
      // The targets are made before the trigger is initialised, because it looks them up by name.
      MakeObject(&layer, name, PVec3{float(name[0] - 'A'), 0, 0});
      trigger->AddTargetName(name);
    }
    layer.AddChild(trigger);
    // The server is handed over directly, so no server name is needed for these triggers.
    trigger->SetServer(server);
    trigger->InitOnce(&layer);
    trigger->PostInitOnce(&layer);
    return trigger;
  }

  TestLayer layer;
  PSpecialFXCharServer* server = nullptr;
  // These three lists are filled in slot order, so index 0 is the character, emitter or player of
  // the first char ref handed out. Players stay empty for a pool made without them.
  std::vector<PCharacter*> characters;
  std::vector<PParticleEmitter*> emitters;
  std::vector<PAniPlayer*> players;
};

// The quaternion of no rotation, with w last.
const PQuat kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

TEST_F(SpecialFXTest, AServerWithoutBehaviourNameMakesItsPoolOfInstances) {
  MakePool(3, false);
  MakeServer();
  ASSERT_EQ(server->GetBehaviours().GetCount(), 3);
  // The first name ends in "0"; later ones put their number behind that zero, giving "01" and
  // "02".
  const char* names[] = {"fx_FXBehaviour0", "fx_FXBehaviour01", "fx_FXBehaviour02"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    PSpecialFXBehaviour* instance = Instance(i);
    EXPECT_STREQ(instance->GetName(), names[i]);
    EXPECT_FALSE(instance->GetActive());
    // An age of -1 marks an instance that is not playing. A running effect starts at 0.
    EXPECT_EQ(instance->GetAge(), -1.0f);
    EXPECT_EQ(instance->GetServer(), server);
  }
}

TEST_F(SpecialFXTest, PlayingAtAPoseShowsAndAgesTheEffect) {
  MakePool(3, false);
  MakeServer();
  POCharRef* charRef = server->PlayEffectVecQuat(PVec3{4, 5, 6}, kIdentity);
  ASSERT_NE(charRef, nullptr);
  PSpecialFXBehaviour* instance = Instance(0);
  EXPECT_TRUE(instance->GetActive());
  EXPECT_EQ(instance->GetCharRef(), charRef);
  // Each pool character was built with a single emitter.
  EXPECT_EQ(instance->GetEmitterCount(), 1);
  EXPECT_EQ(charRef->GetVisible(), 1);
  ExpectVec(charRef->GetWorldMatrix().GetPos(), 4, 5, 6);
  // AnimType 2 never ends by itself, particles or not.
  for (int frame = 0; frame < 10; ++frame) {
    instance->FrameMove(0.5f);
  }
  EXPECT_TRUE(instance->GetActive());
  // Ten frames of 0.5 seconds add up to 5.
  EXPECT_FLOAT_EQ(instance->GetAge(), 5.0f);
  server->StopEffects();
  EXPECT_FALSE(instance->GetActive());
  // Stopping leaves the instance without a char ref; the same char ref is hidden and noted by the
  // server as the last one given back.
  EXPECT_EQ(instance->GetCharRef(), nullptr);
  EXPECT_EQ(charRef->GetVisible(), 0);
  EXPECT_EQ(server->GetLastGivenBack(), charRef);
}

TEST_F(SpecialFXTest, TakeOverPicksTheFirstOldestUnlessForbidden) {
  // One char ref more than there are instances, so it is the instances that run out here and not
  // the pool.
  MakePool(4, false);
  MakeServer();
  std::vector<POCharRef*> refs;
  for (int i = 0; i < 3; ++i) {
    refs.push_back(server->PlayEffectVecQuat(PVec3{float(i), 0, 0}, kIdentity));
    ASSERT_NE(refs.back(), nullptr);
  }
  Instance(0)->FrameMove(0.5f);
  // Instances 1 and 2 tie at an age of 2.0, ahead of instance 0 at 0.5. The first of the tied ones
  // is chosen.
  Instance(1)->FrameMove(2.0f);
  Instance(2)->FrameMove(2.0f);
  EXPECT_EQ(server->FindFreeBehaviour(), Instance(1));

  server->SetDontUsePlayingFX(1);
  // All three are playing, so without permission to take over there is nothing free.
  EXPECT_EQ(server->FindFreeBehaviour(), nullptr);
  EXPECT_EQ(server->PlayEffectVecQuat(PVec3{9, 9, 9}, kIdentity), nullptr);
  // The node plays drop the request too and answer null, not the last given char ref.
  EXPECT_EQ(server->PlayEffect(refs[0], 0), nullptr);
  EXPECT_EQ(server->PlayEffectAtDirection(PVec3{1, 1, 1}, nullptr), nullptr);
  // The refused requests must not have touched a running effect: its age is unchanged.
  EXPECT_FLOAT_EQ(Instance(1)->GetAge(), 2.0f);

  server->SetDontUsePlayingFX(0);
  POCharRef* taken = server->PlayEffectVecQuat(PVec3{7, 0, 0}, kIdentity);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(server->GetLastGivenBack(), refs[1]) << "the taken-over instance gave back first";
  EXPECT_EQ(Instance(1)->GetCharRef(), taken);
  // Taking over is a fresh start: the old effect ends and the age counts from 0 again.
  EXPECT_EQ(Instance(1)->GetAge(), 0.0f);
  ExpectVec(taken->GetWorldMatrix().GetPos(), 7, 0, 0);
}

TEST_F(SpecialFXTest, AnEffectEndsWhenItsClipStoppedAndItsParticlesAreGone) {
  MakePool(3, true);
  MakeServer(PSpecialFXBehaviour::kAnimPlay);
  POCharRef* charRef = server->PlayEffectVecRandomRotation(PVec3{0, 0, 0});
  ASSERT_NE(charRef, nullptr);
  PSpecialFXBehaviour* instance = Instance(0);
  PAniPlayer* player = players[0];
  EXPECT_EQ(player->GetClip(), 1) << "the clip \"active\"";
  EXPECT_TRUE(player->GetPlay());
  // The flag is set by hand to act as live particles, so the test decides when they are gone.
  emitters[0]->SetActiveFlag(1);
  instance->FrameMove(0.1f);
  EXPECT_TRUE(instance->GetActive()) << "still playing";
  // Of the two conditions for the end, only the clip is met now; the particles still hold the
  // effect open.
  player->SetPlay(false);  // the clip ended
  instance->FrameMove(0.1f);
  EXPECT_TRUE(instance->GetActive()) << "particles left";
  emitters[0]->SetActiveFlag(0);
  instance->FrameMove(0.1f);
  EXPECT_FALSE(instance->GetActive());
  // Ending the effect also switches the player to the resting clip.
  EXPECT_EQ(player->GetClip(), 2) << "the clip \"inactive\"";
  EXPECT_EQ(charRef->GetVisible(), 0);
}

// An effect character rests while the char ref that shows it is hidden: hiding it kills its
// emitter's particles, the particle master passes the emitter by and its player keeps its time;
// shown again, both move.
TEST_F(SpecialFXTest, AnEffectCharacterRestsWhileItsCharRefIsHidden) {
  auto* charRef = MakeObject<POCharRef>(&layer, "blastRef", PVec3{0, 0, 0});
  auto* character = PCharacter::CreateNamed("blast");
  PObject* root = MakeObject(character, "root", PVec3{0, 0, 0});
  PObject* sparks = MakeObject(root, "sparks", PVec3{0, 0, 0});
  PParticleEmitter* emitter = CreatePParticleEmitter("sparksShape");
  sparks->SetShape(emitter);
  auto* controller = PAniController::CreateNamed("blastControl");
  PAniClip* clip = PAniClip::CreateNamed("active");
  // Frames 0 to 25 at 25 frames per second make one second, so steps of 0.2 stay well inside the
  // clip.
  clip->SetStartFrame(0.0f);
  clip->SetEndFrame(25.0f);
  controller->AddClip(clip);
  character->AddChild(controller);
  auto* player = PAniPlayer::CreateNamed("aniPlayer");
  character->AddChild(player);
  player->SetAniControl(controller);
  player->SetFramesPerSecond(25.0f);
  player->PlayLoop("active");
  // The character is attached to the char ref before initialisation; afterwards the emitter knows
  // which char ref shows it.
  character->AttachCharRef(charRef);
  character->InitOnce(character);
  character->PostInitOnce(character);
  EXPECT_EQ(emitter->GetCharRefObject(), charRef);
  EXPECT_TRUE(emitter->IsShownByCharRef());

  emitter->SetActiveFlag(1);
  charRef->SetVisible(0);
  // Hiding happened on the char ref alone, yet the emitter two levels below the character reacts
  // at once.
  EXPECT_EQ(emitter->GetActiveFlag(), 0) << "the particles are gone";
  EXPECT_FALSE(emitter->IsShownByCharRef());
  EXPECT_EQ(emitter->GetVisible(), 1) << "the emitter keeps its own flag";
  player->FrameMove(0.2f);
  EXPECT_EQ(player->GetTime(), 0.0f);

  charRef->SetVisible(1);
  EXPECT_TRUE(emitter->IsShownByCharRef());
  player->FrameMove(0.2f);
  // Only the second step counts: 0.2 and not 0.4, so time spent hidden is not made up.
  EXPECT_NEAR(player->GetTime(), 0.2f, 1e-5f);
  character->FinalCleanup();
}

TEST_F(SpecialFXTest, WithoutAPlayerOrACharacterTheEffectEndsAtOnce) {
  MakePool(1, false);
  MakeServer(PSpecialFXBehaviour::kAnimPlay);
  // kAnimPlay needs a player, and this pool has none, so the effect ends while it is being started
  // and the caller gets null.
  EXPECT_EQ(server->PlayEffectVecQuat(PVec3{0, 0, 0}, kIdentity), nullptr);
  EXPECT_FALSE(Instance(0)->GetActive());
  EXPECT_EQ(Instance(0)->GetCharRef(), nullptr);
  // One char ref in the pool, three instances: the second request has no char ref to play.
  for (int i = 0; i < 3; ++i) {
    Instance(i)->SetAnimType(PSpecialFXBehaviour::kAnimNone);
  }
  // The pool has a single char ref, so this can succeed only if the failed play above gave it
  // back.
  ASSERT_NE(server->PlayEffectVecQuat(PVec3{0, 0, 0}, kIdentity), nullptr);
  EXPECT_EQ(server->PlayEffectVecQuat(PVec3{0, 0, 0}, kIdentity), nullptr);
  // The second instance was free but found no char ref, and must not be left marked as playing.
  EXPECT_FALSE(Instance(1)->GetActive());
}

TEST_F(SpecialFXTest, FollowNodeAndSourceObjectDieWithTheirNodes) {
  MakePool(3, false);
  MakeServer();
  PObject* carrier = MakeObject(&layer, "carrier", PVec3{2, 0, 0});
  PObject* source = MakeObject(&layer, "source", PVec3{0, 0, 0});
  // No trigger is involved: the effect starts at the carrier and remembers both nodes.
  POCharRef* charRef = server->PlayEffectForTrigger(nullptr, source, carrier, 1);
  ASSERT_NE(charRef, nullptr);
  PSpecialFXBehaviour* instance = Instance(0);
  ExpectVec(charRef->GetWorldMatrix().GetPos(), 2, 0, 0);
  carrier->SetPosition(PVec3{3, 0, 0});
  // The position is taken from the followed node during FrameMove, so the carrier's move shows
  // only after this step.
  instance->FrameMove(0.1f);
  ExpectVec(charRef->GetWorldMatrix().GetPos(), 3, 0, 0);
  // Both nodes are deleted while the effect runs. The instance must drop its pointers, or the next
  // FrameMove would read freed memory.
  delete carrier;
  delete source;
  EXPECT_EQ(instance->GetFollowNode(), nullptr);
  EXPECT_EQ(instance->GetSourceObject(), nullptr);
  instance->FrameMove(0.1f);
  // Losing the node to follow does not end the effect.
  EXPECT_TRUE(instance->GetActive());
}

TEST_F(SpecialFXTest, TriggerObjectsCycleBCA) {
  MakePool(3, false);
  MakeServer();
  PSpecialFXTrigger* trigger = MakeTrigger({"A", "B", "C"});
  ASSERT_EQ(trigger->GetObjectCount(), 3);
  EXPECT_EQ(server->GetTriggerCount(), 1);
  std::vector<std::string> played;
  for (int round = 0; round < 3; ++round) {
    // Each play moves on to the next object before using it. Starting from index 0, the first play
    // lands on 1, which is B, and the third wraps round to A.
    trigger->SetPlay(1);
    PSpecialFXBehaviour* instance = server->FindBehaviourForTrigger(trigger);
    ASSERT_NE(instance, nullptr);
    played.push_back(instance->GetFollowNode()->GetName());
    EXPECT_EQ(trigger->IsPlaying(), 1);
    trigger->SetPlay(0);
    // Stopped for the trigger: still running out, but no longer the trigger's.
    EXPECT_TRUE(instance->GetActive());
    EXPECT_EQ(instance->GetStopping(), 1);
    EXPECT_EQ(server->FindBehaviourForTrigger(trigger), nullptr);
    // Ends the effect outright, so the next round starts with this instance free again.
    instance->SetActive(false);
  }
  EXPECT_EQ(played, (std::vector<std::string>{"B", "C", "A"}));
  // Trigger plays at the node given, and at the next object for none.
  POCharRef* at = trigger->Trigger(trigger->GetObject(0));
  ASSERT_NE(at, nullptr);
  // Object 0 is "A", which MakeTrigger put at x 0.
  ExpectVec(at->GetWorldMatrix().GetPos(), 0, 0, 0);
  // The effect started just above is still running, so removal must also cut the link from that
  // instance to the trigger.
  server->RemoveTrigger(trigger);
  EXPECT_EQ(server->GetTriggerCount(), 0);
  EXPECT_EQ(server->FindBehaviourForTrigger(trigger), nullptr);
}

TEST_F(SpecialFXTest, TriggerEdgeCases) {
  MakePool(3, false);
  MakeServer();
  // Before initialisation SetTrigger only stores.
  auto* early = PSpecialFXTrigger::CreateNamed("early");
  layer.AddChild(early);
  early->SetServer(server);
  early->SetTrigger(1);
  EXPECT_EQ(early->GetTrigger(), 1);
  // The server is already set here, so the missing initialisation is what keeps the stored value
  // from playing anything.
  EXPECT_EQ(server->GetActiveBehavioursCount(), 0);
  // No object to play at: nothing plays.
  early->InitOnce(&layer);
  early->PostInitOnce(&layer);
  EXPECT_EQ(early->GetObjectCount(), 0);
  // With no node given and no objects to step to, the answer is null.
  EXPECT_EQ(early->UpdatePlay(nullptr), nullptr);
  early->SetPlay(1);
  EXPECT_EQ(server->GetActiveBehavioursCount(), 0);
  // The named transform object takes the first target's place.
  MakeObject(&layer, "Spot", PVec3{0, 0, 0});
  auto* named = PSpecialFXTrigger::CreateNamed("named");
  MakeObject(&layer, "T1", PVec3{0, 0, 0});
  MakeObject(&layer, "T2", PVec3{0, 0, 0});
  named->AddTargetName("T1");
  named->AddTargetName("T2");
  named->SetTransformObjectName("Spot");
  layer.AddChild(named);
  named->SetServer(server);
  named->InitOnce(&layer);
  named->PostInitOnce(&layer);
  ASSERT_EQ(named->GetObjectCount(), 2);
  // Two targets still give two objects: "Spot" replaces "T1" at index 0 and "T2" keeps its place.
  EXPECT_STREQ(named->GetObject(0)->GetName(), "Spot");
  EXPECT_STREQ(named->GetObject(1)->GetName(), "T2");
  // Without a server the trigger is inert.
  auto* lost = PSpecialFXTrigger::CreateNamed("lost");
  lost->SetSpecialFXCharServerName("nowhere");
  layer.AddChild(lost);
  // The name is looked up during initialisation. No server answers to it, so the trigger ends up
  // switched off.
  lost->InitOnce(&layer);
  lost->PostInitOnce(&layer);
  EXPECT_FALSE(lost->GetActive());
  EXPECT_EQ(lost->GetServer(), nullptr);
  // Stopping effects of an object.
  PObject* source = MakeObject(&layer, "src", PVec3{0, 0, 0});
  ASSERT_NE(server->PlayEffectForTrigger(named, source, named->GetObject(0), 0), nullptr);
  // Effects are matched by the source object given at the play, not by the node they play at.
  named->StopEffectsForObject(source);
  EXPECT_EQ(server->GetActiveBehavioursCount(), 0);
}

// A physics body that counts what the effect asks of it.
struct CountingActor : IPxObject {
  // The two counters keep apart a plain push of the node's pose and a teleport of the body, since
  // starting an effect must cause only the latter.
  void PushPoseToPhysics() override { ++pushes; }
  void TeleportToNode() override { ++teleports; }
  int pushes = 0;
  int teleports = 0;
};

// Starting an effect shows its character's main actor (the first registered) and moves its
// body to the node; the others stay as they are. Without level physics no pose is reset;
// resetting the character's pose pushes every actor's node pose.
TEST_F(SpecialFXTest, StartingAnEffectPlacesItsMainActor) {
  // The pool needs players here, because under kAnimPlay an effect without one would end at once.
  MakePool(3, true);
  MakeServer(PSpecialFXBehaviour::kAnimPlay);
  CountingActor main;
  CountingActor other;
  for (CountingActor* actor : {&main, &other}) {
    // Both start hidden, so a visible actor afterwards can only have been shown by the effect.
    actor->SetVisible(0);
    characters[0]->AddActor(actor);
  }
  EXPECT_EQ(characters[0]->GetMainActor(), &main);
  ASSERT_NE(server->PlayEffectVecQuat(PVec3{1, 2, 3}, kIdentity), nullptr);
  EXPECT_EQ(main.GetVisible(), 1);
  EXPECT_EQ(main.teleports, 1);
  EXPECT_EQ(other.GetVisible(), 0);
  EXPECT_EQ(other.teleports, 0);
  EXPECT_EQ(main.pushes + other.pushes, 0);
  characters[0]->ResetPhysicsPose();
  EXPECT_EQ(main.pushes, 1);
  EXPECT_EQ(other.pushes, 1);
  server->StopEffects();
  // The actors live on the stack and the character outlives them, so its list is emptied before
  // they go out of scope.
  characters[0]->GetActors().Clear();
}

// A trigger with a camera range gives itself to its group's crash animation (range 0 gives
// nothing); pulsed for a char ref it plays at its object with the char ref as source.
TEST_F(SpecialFXTest, ACameraRangeTriggerServesTheGroupsCrashAnimation) {
  MakePool(3, false);
  MakeServer();
  auto* crash = PFullInstanceAniBehaviour::CreateNamed("crash");
  layer.AddChild(crash);
  MakeObject(&layer, "A", PVec3{0, 0, 0});
  PSpecialFXTrigger* last = nullptr;
  // Range 0 runs first, while the crash animation has no trigger yet. That way the null check is
  // not upset by the second trigger, whose range of 25 registers it.
  for (float range : {0.0f, 25.0f}) {
    auto* trigger = PSpecialFXTrigger::CreateNamed("near");
    trigger->SetTriggerByCameraRange(range);
    trigger->AddTargetName("A");
    layer.AddChild(trigger);
    trigger->SetServer(server);
    trigger->InitOnce(&layer);
    trigger->PostInitOnce(&layer);
    EXPECT_EQ(crash->GetDistanceTrigger(), range > 0.0f ? trigger : nullptr) << range;
    last = trigger;
  }
  StartEntry(GfxEffectsEntry());
  IFullInstanceEffects& effects = FullInstanceEffects();
  // The crash animation is itself a behaviour but not an effect trigger, so the conversion gives
  // null.
  EXPECT_EQ(effects.AsEffectTrigger(crash), nullptr);
  EXPECT_EQ(effects.AsEffectTrigger(last), last);
  // The range is handed out squared, 25 x 25 = 625, so it can be compared with a squared distance.
  EXPECT_FLOAT_EQ(effects.GetSquaredRange(last), 625.0f);
  POCharRef* house = POCharRef::CreateNamed("house");
  effects.PulseTrigger(last, house, 0, 1);
  PSpecialFXBehaviour* playing = server->FindBehaviourForTrigger(last);
  ASSERT_NE(playing, nullptr);
  EXPECT_EQ(playing->GetSourceObject(), house);
  // Stopped for this source before the char ref is deleted below, so no running effect still
  // refers to it for the trigger.
  effects.StopEffectsForObject(last, house);
  EXPECT_EQ(server->FindBehaviourForTrigger(last), nullptr);
  StopEntry(GfxEffectsEntry());
  // It was never added to the layer, so the test has to delete it.
  delete house;
}

TEST_F(SpecialFXTest, HitEffectsPlayThroughTheServer) {
  MakePool(3, false);
  MakeServer();
  StartEntry(GfxEffectsEntry());
  PxHitEffects().PlayEffectAtPose(server, PVec3{1, 2, 3}, kIdentity);
  PxHitEffects().PlayEffectAtPose(&layer, PVec3{1, 2, 3}, kIdentity);  // not a server
  StopEntry(GfxEffectsEntry());
  // The count stays at 1 because the second call named a node that is not a server and was
  // ignored.
  EXPECT_EQ(server->GetActiveBehavioursCount(), 1);
  ExpectVec(Instance(0)->GetCharRef()->GetWorldMatrix().GetPos(), 1, 2, 3);
}

TEST_F(SpecialFXTest, AttributeTablesAndTheTriggersRecord) {
  PNodeFactory* factory = GetNodeFactory();
  struct Listed {
    const char* type;
    std::vector<const char*> names;
  };
  const Listed cases[] = {
      {"PSpecialFXBehaviour", {"ScriptClassName", "AnimType"}},
      {"PSpecialFXTrigger",
       {"ScriptClassName", "Trigger", "SpecialFXCharServerName", "TransformObjectName",
        "TriggerByCameraRange", "TransformAlways", "UseInactiveClipWhenNotPlaying"}},
      {"PSpecialFXCharServer",
       {"ScriptClassName", "CharCount", "BehaviourName", "TransformObjectName",
        "SharedCharacterName", "FixedBehaviourPlacements", "DontUsePlayingFX"}},
  };
  for (const Listed& c : cases) {
    SCOPED_TRACE(c.type);
    // The nodes are made from their type ids, the way a loader would, and belong to the
    // unique_ptr.
    std::unique_ptr<PNode> node(factory->CreateNode(PTypeIdOf(c.type)));
    ASSERT_NE(node, nullptr);
    // The counts must match before the names are compared, so the loop never asks for an attribute
    // that is not there.
    ASSERT_EQ(factory->GetAttributeCount(node.get()), int(c.names.size()));
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      // Position counts as much as spelling: name i must sit at index i.
      EXPECT_STREQ(factory->GetAttributeName(node.get(), int(i)), c.names[i]);
    }
  }
  std::unique_ptr<PSpecialFXTrigger> trigger(PSpecialFXTrigger::CreateNamed("t"));
  trigger->SetTrigger(1);
  trigger->SetSpecialFXCharServerName("fx");
  trigger->SetTriggerByCameraRange(3.0f);
  trigger->SetTransformAlways(1);
  std::unique_ptr<PNode> read(ReadRecord(WriteRecord(*trigger)));
  auto* copy = dynamic_cast<PSpecialFXTrigger*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetTrigger(), 1);
  EXPECT_STREQ(copy->GetSpecialFXCharServerName(), "fx");
  // Set as 3 and read back squared as 9.
  EXPECT_FLOAT_EQ(copy->GetTriggerByCameraRangeSquared(), 9.0f);
  EXPECT_EQ(copy->GetTransformAlways(), 1);
  std::unique_ptr<PNode> cloned(trigger->Clone(nullptr));
  auto* clone = dynamic_cast<PSpecialFXTrigger*>(cloned.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone->GetSpecialFXCharServerName(), "fx");
  // A clone is not a full copy: the server name carries over, while the trigger value and
  // TransformAlways are back at 0. The record above kept both.
  EXPECT_EQ(clone->GetTrigger(), 0);
  EXPECT_EQ(clone->GetTransformAlways(), 0);
}

// The script tables: own methods in table order, then the upper types' rows.
TEST_F(SpecialFXTest, ScriptTablesInTableOrder) {
  // Collects only the rows a class adds itself. Rows of upper types are reached through
  // scriptUpper, which is compared separately.
  auto names = [](const PNodeClassInfo& info) {
    std::vector<std::string> out;
    for (int i = 0; i < info.scriptRowCount; ++i) {
      out.push_back(info.scriptRows[i].name);
    }
    return out;
  };
  EXPECT_EQ(names(PSpecialFXCharServer::GetClassInfo()),
            (std::vector<std::string>{"GetDontUsePlayingFX", "SetDontUsePlayingFX", "StopEffects",
                                      "PlayEffectVecQuat", "PlayEffectVecRandomRotation",
                                      "PlayEffectAndActivateBehaviour", "PlayEffect"}));
  // Compares function addresses: the link names the upper type's GetClassInfo and does not call
  // it.
  EXPECT_EQ(PSpecialFXCharServer::GetClassInfo().scriptUpper,
            &PSharedCharacterServer::GetClassInfo);
  EXPECT_EQ(names(PSpecialFXTrigger::GetClassInfo()),
            (std::vector<std::string>{"SetTrigger", "GetTrigger", "GetSpecialFXCharServerName",
                                      "SetSpecialFXCharServerName", "GetTransformObjectName",
                                      "SetTransformObjectName", "SetTriggerByCameraRange",
                                      "GetTriggerByCameraRange", "SetTransformAlways",
                                      "GetTransformAlways", "Trigger", "SetPlay"}));
  EXPECT_EQ(PSpecialFXTrigger::GetClassInfo().scriptUpper, &PBehaviour::GetClassInfo);
  EXPECT_EQ(names(PSpecialFXBehaviour::GetClassInfo()),
            (std::vector<std::string>{"GetAnimType", "SetAnimType"}));
}

}  // namespace

// The day cycle over a level whose "commonLayer" holds the day's two players: the schedule's
// slots, the hand-over of the environment between overlapping effects, a new day's reset,
// the day time carried to the next level, the effects' ends, the shared rain and the
// lightning's flashes; and the action cameras' IDs, names, render targets and canvases.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "GameLevelFixture.h"
#include "anim/PAniClip.h"
#include "anim/control/PAniChannel.h"
#include "anim/control/PAniController.h"
#include "anim/play/PAniPlayer.h"
#include "core/PRandom.h"
#include "game/world/IDayCycleCampaign.h"
#include "game/world/PDayCycle.h"
#include "game/world/POstrelCameras.h"
#include "gfx/PMaterial.h"
#include "gfx/camera/PCamera.h"
#include "gfx/effects/PEffectServers.h"
#include "gfx/targets/PRenderTarget.h"
#include "engine/PSettings.h"
#include "render/device/DeviceState.h"
#include "render/shaders/CShader.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PShape.h"
#include "gfx/text/P3DText.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace daytest {

constexpr const char* kDefaultClip = "dayCycle1";

class DayCycleTest : public gametest::GameLevelFixture {
 protected:
  void SetUp() override {
    GameLevelFixture::SetUp();
    Level("dayTest");
    level = GetCurrentLevel();
    ASSERT_NE(level, nullptr);
    common = PLayer::Create(PDayCycleManager::kLayerName);
    level->AddLayerRef(PDayCycleManager::kLayerName)->SetLayer(common);
    // The environment's clips on a controller of the layer, and the sun's day.
    control = PAniController::CreateNamed("envControl");
    for (const char* name : {kDefaultClip, "fogClip", "rainClip", "dayCycle"}) {
      PAniClip* clip = PAniClip::CreateNamed(name);
      clip->SetStartFrame(0.0f);
      clip->SetEndFrame(300.0f);
      clip->SetFps(1.0f);
      control->AddClip(clip);
    }
    control->GetAniClipBlender().BindToController(control);
    environment = PAniPlayer::CreateNamed("envAniPlayer");
    environment->SetAniControl(control);
    sun = PAniPlayer::CreateNamed("movingSunAniPlayer");
    sun->SetAniControl(control);
    common->AddChild(control);
    common->AddChild(environment);
    common->AddChild(sun);
    PInstalled<IDayCycleCampaign>::Install(&campaign);
    PDayCycleRain::GetIntensity().SetValue(0.0f, 1);
  }
  void TearDown() override {
    PInstalled<IDayCycleCampaign>::Install(nullptr);
    GameLevelFixture::TearDown();
  }

  PDayCycleEffect* Effect(const char* clip) {
    auto* effect = PDayCycleEffect::CreateNamed(clip);
    effect->SetDayCycleClip(clip);
    return effect;
  }
  // A manager over the layer with the effects, started as the level does.
  std::unique_ptr<PDayCycleManager> Manager(std::initializer_list<PDayCycleEffect*> effects) {
    auto manager = std::make_unique<PDayCycleManager>();
    for (PDayCycleEffect* effect : effects) {
      manager->AddEffect(effect);
    }
    manager->InitOnce(common);
    for (PDayCycleEffect* effect : effects) {
      effect->InitOnce(common);
      effect->PostInitOnce(common);
    }
    manager->PostInitOnce(common);
    return manager;
  }

  PNullDayCycleCampaign campaign;
  PLevel* level = nullptr;
  PLayer* common = nullptr;
  PAniController* control = nullptr;
  PAniPlayer* environment = nullptr;
  PAniPlayer* sun = nullptr;
};

// One slot for one occurrence, three equal slots for three, and a duration longer than its slot
// reversing the draw, each over many days.
TEST_F(DayCycleTest, EveryOccurrenceFallsInItsSlotOfTheDay) {
  struct SCase {
    int times;
    float minDuration, maxDuration;
  };
  for (const SCase& c : {SCase{1, 5.0f, 25.0f}, SCase{3, 10.0f, 10.0f}, SCase{3, 120.0f, 120.0f}}) {
    SCOPED_TRACE(c.times * 1000 + int(c.minDuration));
    PDayCycleManager manager;
    PDayCycleEffect* effect = Effect("fogClip");
    effect->SetTimesPerDay(c.times, c.times);
    effect->SetDurations(c.minDuration, c.maxDuration);
    manager.AddEffect(effect);
    const float slot = 290.0f / float(c.times);
    for (int day = 0; day < 200; ++day) {
      manager.BuildSchedule();
      ASSERT_EQ(int(manager.GetSchedule().size()), c.times);
      for (int j = 0; j < c.times; ++j) {
        const SDayCycleSchedule& record = manager.GetSchedule()[std::size_t(j)];
        const float duration = record.end - record.start;
        const float slotStart = 5.0f + float(j) * slot;
        EXPECT_GE(duration, c.minDuration - 1e-3f);
        EXPECT_LE(duration, c.maxDuration + 1e-3f);
        const float low = std::min(slotStart, slotStart + slot - duration);
        const float high = std::max(slotStart, slotStart + slot - duration);
        EXPECT_GE(record.start, low - 1e-3f);
        EXPECT_LE(record.start, high + 1e-3f);
        if (c.maxDuration < slot) {
          EXPECT_LE(record.end, slotStart + slot + 1e-3f);
        } else {
          EXPECT_LE(record.start, slotStart + 1e-3f) << "the range reverses";
        }
      }
    }
  }
  // Three slots start at 5, 101.67 and 198.33.
  EXPECT_NEAR(5.0f + 290.0f / 3.0f, 101.67f, 0.01f);
  EXPECT_NEAR(5.0f + 2.0f * 290.0f / 3.0f, 198.33f, 0.01f);
}

// The first started drives the environment; when it stops first the second takes over, when
// the second stops first nothing changes; the last one out brings the day clip back.
TEST_F(DayCycleTest, OverlappingEffectsHandTheEnvironmentOver) {
  for (bool firstStopsFirst : {true, false}) {
    SCOPED_TRACE(firstStopsFirst);
    PDayCycleEffect* fog = Effect("fogClip");
    PDayCycleEffect* rain = Effect("rainClip");
    auto manager = Manager({fog, rain});
    EXPECT_STREQ(environment->GetClipName(), kDefaultClip);
    manager->StartEffect(fog);
    manager->StartEffect(rain);
    EXPECT_TRUE(fog->GetDrivesEnvironment());
    EXPECT_FALSE(rain->GetDrivesEnvironment());
    EXPECT_STREQ(environment->GetClipName(), "fogClip");
    if (firstStopsFirst) {
      manager->StopEffect(fog);
      EXPECT_STREQ(environment->GetClipName(), "rainClip");
      EXPECT_TRUE(rain->GetDrivesEnvironment());
      EXPECT_FALSE(fog->GetDrivesEnvironment());
      manager->StopEffect(rain);
    } else {
      manager->StopEffect(rain);
      EXPECT_STREQ(environment->GetClipName(), "fogClip");
      manager->StopEffect(fog);
    }
    EXPECT_STREQ(environment->GetClipName(), kDefaultClip);
    EXPECT_EQ(manager->GetPlayingEffects().GetCount(), 0);
    manager->FinalCleanup();
  }
}

// An effect playing over the end of the day leaves the playing list with the new schedule and
// the environment has its day clip again.
TEST_F(DayCycleTest, ANewDayClearsThePlayingEffects) {
  PDayCycleEffect* rain = Effect("rainClip");
  auto manager = Manager({rain});
  manager->SetDayTime(290.0f);
  manager->UpdateSchedule();
  manager->StartEffect(rain);
  ASSERT_STREQ(environment->GetClipName(), "rainClip");
  manager->SetDayTime(1.0f);
  manager->UpdateSchedule();
  EXPECT_EQ(manager->GetPlayingEffects().GetCount(), 0);
  EXPECT_EQ(rain->GetStateIndex(), PDayCycleEffect::NOT_PLAYING);
  EXPECT_STREQ(environment->GetClipName(), kDefaultClip);
  manager->FinalCleanup();
}

// Leaving a level at 200 s starts the next one at 200 s.
TEST_F(DayCycleTest, TheDayTimeGoesOnInTheNextLevel) {
  PDayCycleEffect* none = Effect("fogClip");
  none->SetTimesPerDay(0, 0);
  {
    auto manager = Manager({none});
    manager->SetDayTime(200.0f);
    manager->FinalCleanup();
  }
  EXPECT_FLOAT_EQ(campaign.GetStoredDayTime(), 200.0f);
  sun->SetTime(0.0f);
  PDayCycleEffect* again = Effect("fogClip");
  again->SetTimesPerDay(0, 0);
  auto next = Manager({again});
  EXPECT_NEAR(next->GetDayTime(), 200.0f, 1e-3f);
  EXPECT_NEAR(environment->GetTime() * 300.0f, 200.0f, 1e-3f);
  next->FinalCleanup();
}

// An effect with neither sound nor object ends as it fades out; the scheduled start and stop
// drive it over the day.
TEST_F(DayCycleTest, AnEffectWithoutSoundOrObjectEndsOnFadingOut) {
  PDayCycleEffect* fog = Effect("fogClip");
  auto manager = Manager({fog});
  EXPECT_EQ(fog->GetStateIndex(), PDayCycleEffect::NOT_PLAYING);
  ASSERT_EQ(manager->GetSchedule().size(), 1u);
  const SDayCycleSchedule record = manager->GetSchedule()[0];
  manager->SetDayTime(record.start - 0.5f);
  manager->UpdateSchedule();
  manager->SetDayTime(record.start + 0.5f);
  manager->UpdateSchedule();
  EXPECT_EQ(fog->GetStateIndex(), PDayCycleEffect::PLAYING);
  EXPECT_TRUE(fog->GetActive());
  manager->SetDayTime(record.end + 0.5f);
  manager->UpdateSchedule();
  EXPECT_EQ(fog->GetStateIndex(), PDayCycleEffect::NOT_PLAYING);
  EXPECT_FALSE(fog->GetActive());
  manager->FinalCleanup();
}

// The shared intensity takes 4 s from 0 to 1, moved only by the first rain of the playing
// effects.
TEST_F(DayCycleTest, OnlyTheFirstRainMovesTheSharedIntensityOverFourSeconds) {
  auto* first = PDayCycleRain::CreateNamed("rainClip");
  first->SetDayCycleClip("rainClip");
  auto* second = PDayCycleRain::CreateNamed("fogClip");
  second->SetDayCycleClip("fogClip");
  auto manager = Manager({first, second});
  manager->StartEffect(second);
  manager->StartEffect(first);
  PMtargetValue& intensity = PDayCycleRain::GetIntensity();
  EXPECT_FLOAT_EQ(intensity.GetTarget(), 1.0f);
  first->FrameMove(2.0f);
  EXPECT_FLOAT_EQ(intensity.GetValue(), 0.0f) << "the second in the list stands still";
  for (int i = 0; i < 39; ++i) {
    second->FrameMove(0.1f);
  }
  EXPECT_NEAR(intensity.GetValue(), 0.975f, 1e-3f);
  EXPECT_LT(intensity.GetValue(), 0.98f);
  second->FrameMove(0.1f);
  EXPECT_NEAR(intensity.GetValue(), 1.0f, 1e-5f);
  manager->FinalCleanup();
}

// A lightning flashes as it starts and again after each pause of 0.5 to 5 s while it plays.
TEST_F(DayCycleTest, LightningFlashesAtTheStartAndAfterEachPause) {
  auto* storm = PDayCycleLightning::CreateNamed("rainClip");
  storm->SetDayCycleClip("rainClip");
  auto manager = Manager({storm});
  manager->StartEffect(storm);
  EXPECT_EQ(storm->GetFlashCount(), 1);
  for (int flash = 0; flash < 20; ++flash) {
    const float pause = storm->GetTimeToFlash();
    EXPECT_GE(pause, 0.5f);
    EXPECT_LT(pause, 5.0f);
    const int before = storm->GetFlashCount();
    storm->FrameMove(pause - 0.01f);
    EXPECT_EQ(storm->GetFlashCount(), before);
    storm->FrameMove(0.02f);
    EXPECT_EQ(storm->GetFlashCount(), before + 1);
    EXPECT_GE(storm->GetLastFlashPosition().y, 23.0f);
    EXPECT_LT(storm->GetLastFlashPosition().y, 33.0f);
  }
  manager->FinalCleanup();
}

// The lightning's light server is in "commonFXLayer", which the mission loads after the day's
// own layer: a lightning set up before the layer is there finds the server once it is.
TEST_F(DayCycleTest, TheLightningFindsItsLightServerInTheLaterEffectsLayer) {
  auto* storm = PDayCycleLightning::CreateNamed("rainClip");
  storm->SetDayCycleClip("rainClip");
  auto manager = Manager({storm});
  EXPECT_EQ(storm->FindLightServer(), nullptr);
  PLayer* effects = PLayer::Create("commonFXLayer");
  level->AddLayerRef("commonFXLayer")->SetLayer(effects);
  PSpecialFXCharServer* server = CreatePSpecialFXCharServer(PDayCycleLightning::kLightServerName);
  effects->AddChild(server);
  EXPECT_EQ(storm->FindLightServer(), server);
  manager->FinalCleanup();
}

// The level's character list for the effects that look characters up by name, in place of the
// fixture's contents (which give the level its physics) while it lives.
class LevelCharactersScope : public phystest::LevelPhysicsContents {
 public:
  LevelCharactersScope() : m_previous(&PInstalled<ILevelContents>::Get()) {
    PInstalled<ILevelContents>::Install(this);
  }
  ~LevelCharactersScope() override {
    for (PCharacter* character : m_owned) {
      character->FinalCleanup();
      delete character;
    }
    PInstalled<ILevelContents>::Install(m_previous);
  }
  PNode* GetLevelNode(PLevel& level, LevelNodeKind kind) override {
    return kind == ILevelContents::kCharacters ? &m_characters : nullptr;
  }
  // A character of that name in the list, owned here unless a char ref takes it.
  PCharacter* Add(const char* name, bool owned) {
    auto* character = new PCharacter;
    character->SetName(name);
    m_characters.AddCharacter(character, 0);
    if (owned) {
      m_owned.push_back(character);
    }
    return character;
  }

 private:
  ILevelContents* m_previous;
  PLevelCharacters m_characters;
  std::vector<PCharacter*> m_owned;
};

// The rain wets the material shaders by its intensity and dries them as it fades out, also
// when nothing else plays (a lone fading rain once kept the level wet and never ended); the
// level's end leaves them dry.
TEST_F(DayCycleTest, TheRainWetsTheShadersByItsIntensityAndDriesThemFadingOut) {
  // The rain's curtain with its animation player, so that it fades out rather than ending.
  auto* curtain = POCharRef::CreateNamed("rainCurtain");
  curtain->CreateFrame();
  common->AddChild(curtain);
  LevelCharactersScope characters;
  PCharacter* character = characters.Add("rainCurtainModel", false);
  character->AttachCharRef(curtain);
  auto* player = PAniPlayer::CreateNamed("aniPlayer");
  player->SetAniControl(control);
  character->AddChild(player);

  auto* rain = PDayCycleRain::CreateNamed("rainClip");
  rain->SetDayCycleClip("rainClip");
  rain->SetCharRefName("rainCurtain");
  rain->PreInitOnce(common);
  auto manager = Manager({rain});
  ASSERT_NE(rain->GetEffectPlayer(), nullptr);
  manager->StartEffect(rain);
  rain->FrameMove(2.0f);
  EXPECT_NEAR(GetShaderWetness(), PDayCycleRain::kWetness * 0.5f, 1e-5f);
  EXPECT_EQ(g_DeviceState.mirrors, 2);
  manager->StopEffect(rain);
  ASSERT_EQ(rain->GetStateIndex(), PDayCycleEffect::FADE_OUT);
  rain->FrameMove(1.0f);
  EXPECT_NEAR(GetShaderWetness(), PDayCycleRain::kWetness * 0.25f, 1e-5f);
  rain->FrameMove(1.0f);
  EXPECT_FLOAT_EQ(GetShaderWetness(), 0.0f);
  EXPECT_EQ(g_DeviceState.mirrors, 1);
  SetShaderWetness(0.3f);
  rain->FinalCleanup();  // as the level ends
  EXPECT_FLOAT_EQ(GetShaderWetness(), 0.0f);
  manager->FinalCleanup();
}

// On touch targets the rain blends the action location's background colour, from the one it
// found when it began, towards the rainy one, and fades the combiner's materials: its drawn
// shapes and late decals, not its other late shapes.
TEST_F(DayCycleTest, OnTouchTargetsTheRainBlendsTheBackgroundAndFadesTheCombiner) {
  struct ActionColours : PNullDayCycleCampaign {
    PVec4 current{0.2f, 0.4f, 0.6f, 1.0f};
    PVec4 initial{0.0f, 0.2f, 0.4f, 1.0f};
    bool GetActionBackgroundColours(PVec4& now, PVec4& first) override {
      now = current;
      first = initial;
      return true;
    }
    void SetActionBackgroundColour(const PVec4& colour) override { current = colour; }
  } action;
  PInstalled<IDayCycleCampaign>::Install(&action);
  GetSettings()->SetPlatformTarget(4);
  PLayer* mission = PLayer::Create("commonMissionLayer");
  level->AddLayerRef("commonMissionLayer")->SetLayer(mission);
  auto* rainy = PObject::CreateNamed("rainyBackgroundCamera");
  rainy->CreateFrame();
  PCamera* camera = CreatePCamera("rainyBackgroundCameraShape");
  camera->SetBackgroundColor(PVec4{1.0f, 1.0f, 1.0f, 1.0f});
  rainy->SetShape(camera);
  mission->AddChild(rainy);
  LevelCharactersScope characters;
  PCharacter* combiner = characters.Add(PDayCycleRain::kCombinerCharacter, true);
  auto* root = PObject::CreateNamed("root");
  root->CreateFrame();
  combiner->AddChild(root);
  std::vector<PMaterial*> materials;
  for (const auto& [name, priority, decal] :
       {std::tuple{"ground", -1, 0}, std::tuple{"lateDecal", 120, 1},
        std::tuple{"lateGlass", 120, 0}}) {
    auto* object = PObject::CreateNamed(name);
    object->CreateFrame();
    auto* shape = PShape::CreateNamed((std::string(name) + "Shape").c_str());
    shape->SetRenderPriority(priority);
    shape->SetIsDecalMesh(decal);
    PMaterial* material = PMaterial::CreateNamed(name);
    material->SetTransparency(1.0f);
    combiner->AddMaterial(material);
    shape->GetMaterialArray()->Add(material);
    shape->SetMainMaterial(material);
    object->SetShape(shape);
    root->AddChild(object);
    materials.push_back(material);
  }

  auto* rain = PDayCycleRain::CreateNamed("rainClip");
  rain->SetDayCycleClip("rainClip");
  rain->PreInitOnce(common);
  auto manager = Manager({rain});
  manager->StartEffect(rain);
  EXPECT_FLOAT_EQ(rain->GetNormalColour().y, 0.4f) << "the colour as the rain began";
  rain->FrameMove(2.0f);
  EXPECT_NEAR(action.current.x, 0.6f, 1e-5f);
  EXPECT_NEAR(action.current.y, 0.7f, 1e-5f);
  EXPECT_NEAR(action.current.z, 0.8f, 1e-5f);
  EXPECT_NEAR(GetShaderWetness(), 0.2f, 1e-5f);
  EXPECT_EQ(g_DeviceState.mirrors, 0);
  EXPECT_EQ(rain->GetCombinerMaterialCount(), 2);
  EXPECT_NEAR(materials[0]->GetTransparency(), 0.15f, 5e-3f);
  EXPECT_NEAR(materials[1]->GetTransparency(), 0.15f, 5e-3f);
  EXPECT_FLOAT_EQ(materials[2]->GetTransparency(), 1.0f);
  manager->FinalCleanup();
  GetSettings()->SetPlatformTarget(0);
  PInstalled<IDayCycleCampaign>::Install(&campaign);
}

// --- Action cameras ---

class ActionCameraTest : public DayCycleTest {
 protected:
  // A group of the level with a label "cameraIDText" (and a material "canvasMat") holding
  // the behaviour.
  template <class T>
  T* Owned(const char* name, int id) {
    auto* group = new PGroup;
    group->SetName(name);
    auto* label = new PObject;
    label->SetName("cameraIDText");
    label->CreateFrame();
    label->SetShape(CreateP3DText((std::string(name) + "Label").c_str()));
    group->AddChild(label);
    group->AddMaterial(CreatePMaterial("canvasMat"));
    groups.emplace_back(group);
    T* behaviour = T::CreateNamed(name);
    group->AddChild(behaviour);
    behaviour->SetCameraID(id);
    return behaviour;
  }
  static const char* Label(PBehaviour* behaviour) {
    auto* group = static_cast<PGroup*>(behaviour->GetParentGroup());
    auto* object = static_cast<PObject*>(group->GetChildByName("cameraIDText"));
    return static_cast<P3DText*>(object->GetShape())->GetText();
  }
  void TearDown() override {
    for (auto& group : groups) {
      group->FinalCleanup();
    }
    groups.clear();
    DayCycleTest::TearDown();
  }
  std::vector<std::unique_ptr<PGroup>> groups;
};

// Two cameras with ID 3: the last updated keeps it; the other shows "?", takes the name
// "actionCamera?" and loses its render target; a canvas follows its ID and is unbound on an
// ID no camera renders.
TEST_F(ActionCameraTest, TheLastCameraKeepsTheIdAndCanvasesFollowIt) {
  PActionCamera* first = Owned<PActionCamera>("first", 3);
  first->PreInitOnce(first->GetParentGroup());
  ASSERT_NE(first->GetRenderTarget(), nullptr);
  EXPECT_STREQ(first->GetCameraName().c_str(), "actionCamera3");
  EXPECT_STREQ(Label(first), "3");
  PRenderTarget* target = first->GetRenderTarget();
  EXPECT_EQ(PActionCamera::FindRenderTargetByName("actionCamera3"), target);

  PActionCameraCanvas* canvas = Owned<PActionCameraCanvas>("screen", 3);
  canvas->InitOnce(canvas->GetParentGroup());
  canvas->SetCameraID(3);
  EXPECT_EQ(canvas->GetBoundTarget(), target);
  EXPECT_GE(target->GetMaterials().IndexOf(canvas->GetMaterial()), 0);

  PActionCamera* second = Owned<PActionCamera>("second", 3);
  second->PreInitOnce(second->GetParentGroup());
  PActionCamera::UpdateAllCameraIds();
  EXPECT_EQ(second->GetCameraID(), 3);
  EXPECT_EQ(second->GetRenderTarget(), target) << "the existing target is bound again";
  EXPECT_EQ(first->GetCameraID(), 0);
  EXPECT_STREQ(Label(first), "?");
  EXPECT_STREQ(first->GetCameraName().c_str(), "actionCamera?");
  EXPECT_EQ(first->GetRenderTarget(), nullptr);
  EXPECT_STREQ(PActionCamera::GetCameraNameById(3), "actionCamera3");

  PActionCameraTarget* aim = Owned<PActionCameraTarget>("aim", 0);
  aim->InitOnce(aim->GetParentGroup());
  EXPECT_STREQ(Label(aim), "?");
  aim->SetCameraID(3);
  EXPECT_STREQ(Label(aim), "3");
  EXPECT_STREQ(aim->GetCameraName(), "actionCamera3");

  canvas->SetCameraID(7);
  EXPECT_EQ(canvas->GetBoundTarget(), nullptr);
  EXPECT_LT(target->GetMaterials().IndexOf(canvas->GetMaterial()), 0);
}

}  // namespace daytest

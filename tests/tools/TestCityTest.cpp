// The level "testCity" as the level tool writes it: the same bytes on every run and in the
// pack, and a headless load through the level with every file it names found.
#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "core/MemMgr/MemMgr.h"
#include "core/CResourcePack.h"
#include "core/PDataPaths.h"
#include "engine/PSettings.h"
#include "engine/game/PGameStateBase.h"
#include "engine/game/PLevelInfo.h"
#include "game/master/OstrelGameModule.h"
#include "game/campaign/GameTypesOnce.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RpWorldSector.h"
#include "render/rw/RwFileStream.h"
#include "render/rw/RwStream.h"
#include "render/rw/RwTexDictionary.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PLevelPhysicsServices.h"
#include "scene/nodes/PProxymitySensor.h"
#include "scene/import/ImportTestSupport.h"
#include "scene/import/PSceneImport.h"
#include "anim/play/PAniPlayer.h"
#include "anim/play/PFullInstanceAni.h"
#include "gfx/effects/PEffectServers.h"
#include "scene/chars/PTrafficCharServer.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PCharacterServices.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/import/PTextureDictionary.h"
#include "scene/level/PLayer.h"
#include "audio/PAudioMaster.h"
#include "audio/PSoundFX.h"
#include "audio/nodes/PSoundBehaviours.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/world/PLevelContents.h"
#include "scene/world/PWorld.h"
#include "tools/levelgen/CityFeatures.h"
#include "tools/levelgen/CityPlan.h"
#include "tools/levelgen/TestCityWriter.h"
#include "tools/TestCityLoad.h"
#include "physics/level/PLevelPhysics.h"
#include "engine/PEventTypes.h"
#include "physics/level/PDebrisSwitch.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxJoint.h"
#include "physics/level/PLevelPhysicsServices.h"
#include "physics/level/PPxForceField.h"
#include "physics/level/PPxParams.h"
#include "gfx/effects/GfxEffectsEntry.h"
#include "physics/level/PhysicsLevelEntry.h"
#include "scene/chars/SceneCharsEntry.h"
#include "scene/level/ISharedCharacters.h"
#include "scene/curves/ITrafficCharServers.h"
#include "scene/world/SceneWorldEntry.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// Every file below root by its relative path, with its bytes.
Files ReadTree(const std::string& root) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[fs::relative(entry.path(), root).generic_string()] =
          std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return files;
}

// The dynamic actor of that name whose character was read from the model file.
PPxActor* FindActor(PxScene& scene, const char* name, const char* model) {
  std::vector<PxRigidActor*> actors(scene.getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC));
  scene.getActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC, actors.data(), PxU32(actors.size()));
  for (PxRigidActor* actor : actors) {
    // Controllers' actors carry their controller.
    auto* base = static_cast<PNode*>(actor->userData);
    if (base == nullptr || !base->IsOfType(PPxActor::s_typeId)) {
      continue;
    }
    auto* node = static_cast<PPxActor*>(base);
    PDNode* group = node != nullptr ? node->GetParentGroup() : nullptr;
    if (node != nullptr && std::strcmp(node->GetName(), name) == 0 && group != nullptr &&
        std::strstr(group->GetName(), model) != nullptr) {
      return node;
    }
  }
  return nullptr;
}

// count frames of the level physics, each after the step in flight; then that step finished.
void Frames(PLevelPhysics& physics, int count) {
  for (int i = 0; i < count; ++i) {
    if (physics.IsStepInFlight()) {
      physics.GetStepper()->Wait(*physics.GetScene(), true);
    }
    physics.FrameMove(1.0f / 60.0f);
  }
  physics.FinishStep();
}

class TestCityTest : public testenv::PackFolderTest {
 protected:
  static void SetUpTestSuite() { RegisterGameTypesOnce(); }
  void SetUp() override {
    m_root = m_dir + "/data/";
    ASSERT_TRUE(citygen::WriteTestCity(m_root));
  }
  void TearDown() override {
    m_loader.Unload();
    StopEntry(SceneCharsEntry());
    StopEntry(SceneWorldEntry());
  }

  // The level's contents and its characters; the shared-character pools and the traffic's char
  // servers only where a test asks for them as the game has them.
  void StartCharacters() {
    StartEntry(SceneWorldEntry());
    StartEntry(SceneCharsEntry());
    if (!m_sharedCharacters) {
      InstallSharedCharacters(nullptr);
      InstallTrafficCharServers(nullptr);
    }
  }
  PLevel* LoadCity(int binaries) {
    StartCharacters();
    return m_loader.Load(m_root, binaries);
  }
  // The city's ground, buildings and flow layers and its scene; the flow layer, or null.
  PGroup* LoadFlowLayer(int binaries) {
    StartCharacters();
    m_level =
        m_loader.LoadLevel(m_root, citygen::kLevelName,
                           {citygen::kGroundLayer, citygen::kBuildingsLayer, citygen::kFlowLayer},
                           citygen::kSceneName, binaries, 0);
    return m_level != nullptr ? m_level->GetLayerByName(citygen::kFlowLayer) : nullptr;
  }

  std::string m_root;
  PLevel* m_level = nullptr;  // the level LoadFlowLayer loaded
  bool m_sharedCharacters = false;
  CityLoader m_loader;
};

TEST_F(TestCityTest, WritesTheSameBytesOnEveryRunAndInThePack) {
  const std::string again = m_dir + "/again/";
  ASSERT_TRUE(citygen::WriteTestCity(again));
  const Files first = ReadTree(m_root);
  EXPECT_EQ(first, ReadTree(again));
  EXPECT_TRUE(first.count("levels/testCity/world.bwi"));
  EXPECT_TRUE(first.count("levels/testCity/layers/testCity_buildings_cement.xml"));

  // The content target ran the tool in a process of its own: the pack holds the same bytes.
  CResourcePack pack(KORVANTA_CONTENT_PACK);
  ASSERT_TRUE(pack.IsOpen());
  pack.SetLooseFiles(false);
  for (const auto& [name, bytes] : first) {
    int length = 0;
    void* data = pack.ReadWholeFile(("Data/" + name).c_str(), &length);
    ASSERT_NE(data, nullptr) << name;
    EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(length)), bytes) << name;
    PHeapManager::Free(data);
  }
}

// The game's mode reads the layers' node records and the ".bwi" world; the editor's mode (no
// binaries) the layers' "_cement" XML and the ".bsx" world.
class TestCityLoadTest : public TestCityTest, public ::testing::WithParamInterface<int> {};

TEST_P(TestCityLoadTest, LoadsThroughTheLevelWithEveryFileFound) {
  importtest::LogCapture log;
  PLevel* level = LoadCity(GetParam());
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->GetNodeState(), 1);
  // The level made its physics node with a scene, relaxing from the start.
  PLevelPhysics* physics = GetLevelPhysicsOf(level);
  ASSERT_NE(physics, nullptr);
  EXPECT_STREQ(physics->GetName(), "LevelPhysics");
  EXPECT_NE(physics->GetScene(), nullptr);
  EXPECT_TRUE(physics->IsRelaxing());
  for (const char* miss : {"can't find", "Failed!", "can't open", "not found", "cannot"}) {
    EXPECT_FALSE(log.Contains(miss)) << miss << " in:\n" << log.Text();
  }

  // The level's texture dictionary, loaded by the level through the import side and current.
  for (const char* name : {citygen::kTextureAsphalt, citygen::kTextureStreet,
                           citygen::kTextureGrass, citygen::kTextureSky}) {
    EXPECT_NE(RwTexDictionary::FindTexture(name), nullptr) << name;
  }

  PGroup* ground = level->GetLayerByName(citygen::kGroundLayer);
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->GetObjectCount(), (citygen::kBlocks + 1) * (citygen::kBlocks + 1));
  PGroup* buildings = level->GetLayerByName(citygen::kBuildingsLayer);
  ASSERT_NE(buildings, nullptr);
  const std::vector<citygen::SBuilding> plan = citygen::GetBuildings();
  // The buildings, the explosion's spot, the canvas and its camera's rig.
  ASSERT_EQ(buildings->GetObjectCount(), int(plan.size()) + 3);
  EXPECT_NE(buildings->GetObjectByName(citygen::kBlastSpot), nullptr);
  for (const char* model : {citygen::kCanvasModel, citygen::kCanvasCameraRig}) {
    EXPECT_NE(buildings->GetObjectByName(citygen::GetCharRefName(model).c_str()), nullptr) << model;
  }
  EXPECT_GE(plan.size(), 6u);
  EXPECT_LE(plan.size(), 12u);

  // Each placed building has its model and its texture dictionary where a char ref's import
  // searches them, and the model reads as one textured atomic of five faces.
  for (const citygen::SBuilding& b : plan) {
    PObject* object = dynamic_cast<PObject*>(buildings->GetObjectByName(b.name.c_str()));
    ASSERT_NE(object, nullptr) << b.name;
    const PString folder = level->FindLevelFile(b.name.c_str(), "characters/", ".dfx", nullptr, 1);
    ASSERT_FALSE(folder.IsEmpty()) << b.name;
    const std::string base = std::string(folder.c_str()) + b.name;
    // Its textures: in the dictionary (whose names the characters' loose files already made
    // known, so the dictionary passes over them) and resolved by name.
    PTextureDictionary textures;
    EXPECT_EQ(textures.Load(base.c_str()), 1) << b.name;
    for (const std::string& texture : {b.name + "_facade", std::string(citygen::kTextureRoof)}) {
      EXPECT_NE(RwTexDictionary::FindTexture(texture.c_str()), nullptr) << b.name << texture;
    }
    RwStream* stream =
        RwStream::Open(RwStream::kKindFile, RwStream::kModeRead, (base + ".dfx").c_str());
    ASSERT_NE(stream, nullptr) << b.name;
    RpClump* clump = RpClump::CreateFromStream(stream);
    RwStream::Close(stream);
    ASSERT_NE(clump, nullptr) << b.name;
    ASSERT_EQ(RpClump::GetNumAtomics(clump), 1);
    RpGeometry* geometry = RpAtomic::GetGeometry(RpClump::GetAtomic(clump, 0));
    EXPECT_EQ(geometry->GetNumTriangles(), 10);
    EXPECT_EQ(geometry->GetNumMaterials(), 2);
    RpClump::Release(clump);
  }
  RpAtomic::EmptyInstanceTable();

  // The level's worlds came from the files: one ground sector of two triangles per grid cell,
  // the collision world flagged as such.
  const int cells = citygen::kCells * citygen::kCells;
  for (PNode* node : {level->GetWorld(), level->GetCollisionWorld()}) {
    auto* world = dynamic_cast<PWorld*>(node);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->GetLoaded(), 1) << world->GetName();
    RpWorld* rw = world->GetRpWorld();
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(RpWorld::GetNumWorldSectors(rw), cells);
    int triangles = 0;
    for (int i = 0; i < RpWorld::GetNumWorldSectors(rw); ++i) {
      triangles += RpWorldSector::GetNumTriangles(RpWorld::GetWorldSector(rw, i));
    }
    EXPECT_EQ(triangles, 2 * cells);
    EXPECT_EQ(RpWorld::GetNumMaterials(rw), 4);
    EXPECT_EQ(RpWorld::GetCollision(rw), node == level->GetCollisionWorld() ? 1 : 0);
    const RwBBox& box = RpWorld::GetBoundingBox(rw);
    EXPECT_FLOAT_EQ(box.upper.x, citygen::GetCitySize());
    EXPECT_FLOAT_EQ(box.upper.z, citygen::GetCitySize());
    EXPECT_FLOAT_EQ(box.lower.x, 0.0f);
  }
  EXPECT_STREQ(level->GetWorld()->GetName(), citygen::kSceneName);

  // The scene file put the overlooking camera, the lights and a char ref of every model
  // where the plan places it into the main group; each char ref has its character.
  PGroup* main = level->GetMainGroup();
  ASSERT_NE(main, nullptr);
  for (const char* name : {"cityCamera", citygen::kSunName, citygen::kAmbientName}) {
    auto* object = dynamic_cast<PObject*>(main->GetObjectByName(name));
    ASSERT_NE(object, nullptr) << name;
    EXPECT_NE(object->GetShape(), nullptr) << name;
  }
  std::vector<std::pair<std::string, PVec3>> refs = {
      {citygen::kGroundModel, PVec3{0, 0, 0}},
      {citygen::kSkyModel, PVec3{citygen::GetCitySize() / 2, 0, citygen::GetCitySize() / 2}}};
  for (const citygen::SBuilding& b : plan) {
    refs.emplace_back(b.name, b.position);
  }
  for (const auto& [model, position] : refs) {
    auto* ref =
        dynamic_cast<POCharRef*>(main->GetObjectByName(citygen::GetCharRefName(model).c_str()));
    ASSERT_NE(ref, nullptr) << model;
    EXPECT_STREQ(ref->GetCharFileName(), model.c_str());
    ASSERT_NE(ref->GetCharacter(), nullptr) << model;
    const PVec3 at = ref->GetWorldPositionValue();
    EXPECT_NEAR(at.x, position.x, 1e-4f) << model;
    EXPECT_NEAR(at.z, position.z, 1e-4f) << model;
    EXPECT_FALSE(level->FindLevelFile(model.c_str(), "characters/", ".prc", nullptr, 1).IsEmpty())
        << model;
  }
  EXPECT_FALSE(log.Contains("can't find"));
}

// The park's sign turns in the level: its character has the controller of its scene file and
// the looping player of its entity file; each frame of the level's characters the player
// advances and the channel's map turns the panel, a quarter turn per second.
TEST_P(TestCityLoadTest, TheParkSignTurnsWithItsPlayer) {
  PLevel* level = LoadCity(GetParam());
  ASSERT_NE(level, nullptr);
  auto* ref = dynamic_cast<POCharRef*>(
      level->GetMainGroup()->GetObjectByName(citygen::GetCharRefName(citygen::kSignModel).c_str()));
  ASSERT_NE(ref, nullptr);
  PCharacter* sign = ref->GetCharacter();
  ASSERT_NE(sign, nullptr);
  auto* player = dynamic_cast<PAniPlayer*>(sign->GetAniPlayer());
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->GetPlay());
  EXPECT_TRUE(player->GetLoop());
  EXPECT_STREQ(player->GetClipName(), citygen::kSignClip);
  auto* panel = dynamic_cast<PObject*>(sign->GetChildByName(citygen::kSignPanel));
  ASSERT_NE(panel, nullptr);
  auto* characters = dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters());
  ASSERT_NE(characters, nullptr);
  for (int i = 0; i < 10; ++i) {
    characters->FrameMove(0.1f);
  }
  EXPECT_NEAR(player->GetTime(), 1.0f / citygen::kSignTurnSeconds, 1e-4f);
  // A quarter turn about y: (0, sin 45°, 0, cos 45°), within the keys' 16-bit steps.
  const PQuat& q = panel->GetQuaternion();
  EXPECT_NEAR(std::fabs(q.y), 0.70710678f, 1e-3f);
  EXPECT_NEAR(std::fabs(q.w), 0.70710678f, 1e-3f);
  EXPECT_NEAR(q.x, 0.0f, 1e-3f);
  PVec3 at;
  panel->GetWorldPosition(at);
  EXPECT_NEAR(at.y, citygen::kSignHeight, 1e-4f);
}

// The city's sounds: the looping wind of its sound definition everywhere and the hum of the
// first building's machine, both playing from the level's start, each with its effect from
// the audio master; the hum sounds where its building stands.
TEST_P(TestCityLoadTest, TheCityHasItsAmbienceAndItsHum) {
  PGroup* flow = LoadFlowLayer(GetParam());
  ASSERT_NE(flow, nullptr);
  PLevel* level = m_level;
  auto* wind = dynamic_cast<PSound2DBehaviour*>(flow->GetChildByName("cityAmbienceSound"));
  ASSERT_NE(wind, nullptr);
  EXPECT_STREQ(wind->GetFilename(), "cityAmbience");
  auto* ref = dynamic_cast<POCharRef*>(level->GetMainGroup()->GetObjectByName(
      citygen::GetCharRefName(citygen::GetHumBuilding()).c_str()));
  ASSERT_NE(ref, nullptr);
  ASSERT_NE(ref->GetCharacter(), nullptr);
  auto* hum =
      dynamic_cast<PSound3DBehaviour*>(ref->GetCharacter()->GetChildByName(citygen::kHumSound));
  ASSERT_NE(hum, nullptr);
  EXPECT_STREQ(hum->GetFilename(), "cityHum");
  EXPECT_FLOAT_EQ(hum->GetMaxDistance(), 200.0f);
  EXPECT_FLOAT_EQ(hum->GetMinDistance(), 20.0f);
  for (PSoundFX* effect : {wind->GetSoundFX(), hum->GetSoundFX()}) {
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetLoop(), 1);
  }
  EXPECT_EQ(wind->GetPlay(), 1);
  EXPECT_EQ(hum->GetPlay(), 1);
  EXPECT_EQ(hum->GetSoundFX()->Is3D(), 1);
  // The object it follows is the building's: its character's root object.
  ASSERT_EQ(hum->GetOwnerObject(), ref->GetCharacter()->GetRootObject());
  PVec3 building;
  ref->GetWorldPosition(building);
  const PVec3 at = hum->GetOwnerObject()->GetWorldPositionValue();
  EXPECT_NEAR(at.x, building.x, 1e-3f);
  EXPECT_NEAR(at.z, building.z, 1e-3f);
  EXPECT_GT(at.x * at.x + at.z * at.z, 1.0f) << "not at the city's corner";
}

// The park's gate found its marker when the level started; the marker shows and hides with it.
TEST_P(TestCityLoadTest, TheParkGateShowsAndHidesItsMarker) {
  PGroup* flow = LoadFlowLayer(GetParam());
  ASSERT_NE(flow, nullptr);
  auto* gate = dynamic_cast<PProxymitySensor*>(flow->GetChildByName(citygen::kGateSensor));
  ASSERT_NE(gate, nullptr);
  PObject* marker = gate->GetMarker();
  ASSERT_NE(marker, nullptr);
  EXPECT_STREQ(marker->GetName(), citygen::kGateMarker);
  EXPECT_EQ(marker->GetVisible(), 1);
  gate->SetVisible(0);
  EXPECT_EQ(marker->GetVisible(), 0);
  EXPECT_EQ(gate->GetLeavePending(), 1);
  gate->SetVisible(1);
  EXPECT_EQ(marker->GetVisible(), 1);
}

// The park's kiosk crashes on its own char ref: the char ref got its crash data at start-up,
// the camera-range trigger joined the crash behaviour, and the crash its script adds (here
// directly, as no interpreter runs) plays the city's explosion at the kiosk, tips the standing
// kiosk over with the crash clip while drawing loads the char ref's state, and ends on the
// wreck in both variant groups. Coming within the camera range plays the explosion again.
TEST_P(TestCityLoadTest, TheParkKioskCrashesOnItsOwnCharRef) {
  // As the game installs them.
  m_sharedCharacters = true;
  StartEntry(GfxEffectsEntry());
  struct Uninstall {
    ~Uninstall() { StopEntry(GfxEffectsEntry()); }
  } uninstall;
  PLevel* level = LoadCity(GetParam());
  ASSERT_NE(level, nullptr);
  auto* ref = dynamic_cast<POCharRef*>(level->GetMainGroup()->GetObjectByName(
      citygen::GetCharRefName(citygen::kKioskModel).c_str()));
  ASSERT_NE(ref, nullptr);
  PCharacter* kiosk = ref->GetCharacter();
  ASSERT_NE(kiosk, nullptr);
  auto* crash =
      dynamic_cast<PFullInstanceAniBehaviour*>(kiosk->GetNodeByName(citygen::kKioskCrash));
  auto* fx = dynamic_cast<PSpecialFXTrigger*>(kiosk->GetNodeByName(citygen::kKioskFX));
  auto* watch = dynamic_cast<PSpecialFXTrigger*>(kiosk->GetNodeByName(citygen::kKioskNear));
  auto* sound = dynamic_cast<PSound3DBehaviour*>(kiosk->GetNodeByName(citygen::kKioskSound));
  auto* server = dynamic_cast<PSpecialFXCharServer*>(level->GetDNodeByName(citygen::kBlastServer));
  ASSERT_NE(crash, nullptr);
  ASSERT_NE(fx, nullptr);
  ASSERT_NE(watch, nullptr);
  ASSERT_NE(sound, nullptr);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(fx->GetServer(), server);
  EXPECT_EQ(crash->GetEffectTrigger(), fx);
  EXPECT_EQ(crash->GetDistanceTrigger(), watch) << "the camera-range trigger joined the crash";
  PObjSwitch* variants = crash->GetCrashSwitchGroup();
  PObjSwitch* collision = crash->GetCrashCollisionSwitchGroup();
  ASSERT_NE(variants, nullptr);
  ASSERT_NE(collision, nullptr);
  ASSERT_NE(crash->GetCrashPlayer(), nullptr);
  ASSERT_EQ(crash->GetData().size(), 1u);
  PFullInstanceAniData* data = crash->GetData()[0];
  EXPECT_EQ(data->GetCharRef(), ref);
  EXPECT_EQ(ref->GetCharRefUserDataByType(PFullInstanceAniData::s_typeId), data);

  crash->AddAni2(0, 0, 0, citygen::kKioskFX, citygen::kKioskSound, 1, 1);
  ASSERT_EQ(crash->GetAniCount(), 1);
  EXPECT_EQ(crash->GetAni(0).trigger.Get(), fx);
  EXPECT_EQ(crash->GetAni(0).sound3D.Get(), sound);
  // The explosions playing at the kiosk (a pulsed trigger's instance plays on, let go).
  auto playingAtKiosk = [&] {
    const PVec3 spot = citygen::GetKioskPosition();
    int playing = 0;
    for (int i = 0; i < server->GetBehaviours().GetCount(); ++i) {
      auto* instance = dynamic_cast<PSpecialFXBehaviour*>(server->GetBehaviours().Get(i));
      if (instance != nullptr && instance->GetActive() && instance->GetCharRef() != nullptr) {
        const PVec3 at = instance->GetCharRef()->GetWorldMatrix().GetPos();
        playing += std::fabs(at.x - spot.x) < 1e-3f && std::fabs(at.z - spot.z) < 1e-3f;
      }
    }
    return playing;
  };
  EXPECT_EQ(fx->GetObjectCount(), 1) << "a trigger in a character plays at its char ref";
  EXPECT_EQ(playingAtKiosk(), 0);
  crash->StartAni(0, ref);
  EXPECT_TRUE(data->IsPlaying());
  EXPECT_EQ(playingAtKiosk(), 1) << "the crash played the explosion";

  auto* standing = dynamic_cast<PObject*>(kiosk->GetChildByName(citygen::kKioskStanding));
  ASSERT_NE(standing, nullptr);
  auto* characters = dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters());
  ASSERT_NE(characters, nullptr);
  // Drawn, as the level's rendering marks it: its behaviours move after the physics.
  kiosk->SetInScene(1);
  for (int i = 0; i < 15; ++i) {
    characters->FrameMove(1.0f / 30.0f);
  }
  EXPECT_NEAR(data->GetAniTime(), 0.5f, 1e-3f);
  crash->RenderPreProcess(ref, citygen::GetCameraEye());
  crash->BuildRenderQueue(ref);
  EXPECT_EQ(variants->GetWhich(), 0);
  EXPECT_TRUE(crash->GetAnimating());
  EXPECT_GT(std::fabs(standing->GetQuaternion().x), 0.2f) << "half way through the tip";
  for (int i = 0; i < 20; ++i) {
    characters->FrameMove(1.0f / 30.0f);
  }
  EXPECT_FALSE(data->IsPlaying());
  crash->BuildRenderQueue(ref);
  crash->GetCollisionObjects(ref);
  EXPECT_EQ(variants->GetWhich(), 1) << "the wreck";
  EXPECT_EQ(collision->GetWhich(), 1);
  EXPECT_EQ(data->GetTriggerNear(), 1) << "drawn from the camera's place, which is in range";
  EXPECT_NE(server->FindBehaviourForTrigger(watch), nullptr) << "the camera range played it";
  EXPECT_GE(playingAtKiosk(), 1);
  // The level's own explosion still finds a free instance of the pool and takes none over.
  const int atKiosk = playingAtKiosk();
  auto* trigger = dynamic_cast<PSpecialFXTrigger*>(level->GetDNodeByName(citygen::kBlastTrigger));
  ASSERT_NE(trigger, nullptr);
  trigger->SetPlay(1);
  EXPECT_NE(server->FindBehaviourForTrigger(trigger), nullptr);
  EXPECT_EQ(playingAtKiosk(), atKiosk);
}

TEST_P(TestCityLoadTest, TheGroundBuildingsAndCratesAreBodiesOfTheLevelsScene) {
  PLevel* level = LoadCity(GetParam());
  ASSERT_NE(level, nullptr);
  PLevelPhysics* physics = GetLevelPhysicsOf(level);
  ASSERT_NE(physics, nullptr);
  ASSERT_NE(physics->GetScene(), nullptr);
  PxScene& scene = *physics->GetScene();
  auto frames = [&](int count) { Frames(*physics, count); };
  // Actors made while a step was in flight join the scene after it.
  frames(2);
  // The ground's plane and one box per building stand still; the crates move, and the park's
  // blast has its kinematic trigger sphere.
  EXPECT_EQ(scene.getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC),
            PxU32(citygen::GetBuildings().size() + 1));
  // Four crates, the fence board, the bin's body and its piece, the blast's sphere, the walking
  // figure's controller, and each car's body and crash trigger.
  const int cars = int(citygen::GetLanes().size()) * citygen::kCarsPerLane;
  ASSERT_EQ(scene.getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), PxU32(9 + 2 * cars));
  PPxActor* crate = FindActor(scene, "body", citygen::kCrateModel);
  ASSERT_NE(crate, nullptr);
  PxRigidActor* crates[1] = {crate->GetPxActor()};
  EXPECT_EQ(crate->GetGroup(), 0);
  frames(30);  // past the relax phase
  // A crate lifted 3 m falls back onto the ground, and its node follows it.
  auto* body = static_cast<PxRigidDynamic*>(crates[0]);
  const PxVec3 start = body->getGlobalPose().p;
  body->setGlobalPose(PxTransform(PxVec3(start.x + 20.0f, 3.5f, start.z)), true);
  frames(120);
  EXPECT_NEAR(body->getGlobalPose().p.y, 0.5f, 0.1f);
  PVec3 at;
  crate->GetWorldPosition(at);
  EXPECT_NEAR(at.y, 0.5f, 0.1f) << "the node follows its body";
  EXPECT_NEAR(at.x, body->getGlobalPose().p.x, 0.05f);
}

// A city generated at another size loads with everything the plan sizes: an even count of
// blocks (the park off the middle), two buildings on every other block, three cars per lane and
// three walkers each on its own route. The plan's defaults are the bundled city's.
TEST_F(TestCityTest, ACityOfAnotherSizeLoadsWithItsBlocksBuildingsCarsAndWalkers) {
  EXPECT_EQ(citygen::GetCityScale().blocks, citygen::kBlocks);
  EXPECT_EQ(citygen::GetCityScale().carsPerLane, citygen::kCarsPerLane);
  struct ScaleBack {
    ~ScaleBack() { citygen::SetCityScale(citygen::SCityScale{}); }
  } scaleBack;
  citygen::SetCityScale(citygen::SCityScale{4, 3, 3, 2});
  const std::vector<citygen::SBuilding> plan = citygen::GetBuildings();
  ASSERT_EQ(plan.size(), 15u * 2);
  std::set<std::string> routes;
  for (int walker = 0; walker < 3; ++walker) {
    std::string corners;
    for (const PVec3& p : citygen::GetWalkerRoute(walker)) {
      corners += std::to_string(p.x) + "," + std::to_string(p.z) + ";";
    }
    routes.insert(corners);
  }
  EXPECT_EQ(routes.size(), 3u) << "each walker has a block of its own";
  const float lane = citygen::GetCitySize() - 2 * citygen::GetLanes()[0].start.x;
  EXPECT_LT(citygen::GetCarPosition(0, 2).x, lane);

  m_root = m_dir + "/scaled/";
  ASSERT_TRUE(citygen::WriteTestCity(m_root));
  ASSERT_NE(LoadFlowLayer(1), nullptr);  // the routes are objects of the flow layer
  PLevel* level = m_level;
  PGroup* buildings = level->GetLayerByName(citygen::kBuildingsLayer);
  ASSERT_NE(buildings, nullptr);
  EXPECT_EQ(buildings->GetObjectCount(), int(plan.size()) + 3);
  auto* world = dynamic_cast<PWorld*>(level->GetWorld());
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(RpWorld::GetNumWorldSectors(world->GetRpWorld()), 9 * 9);
  PGroup* main = level->GetMainGroup();
  for (int walker = 0; walker < 3; ++walker) {
    const std::string name = citygen::GetWalkerRefName(walker);
    auto* ref = dynamic_cast<POCharRef*>(main->GetObjectByName(name.c_str()));
    ASSERT_NE(ref, nullptr) << name;
    EXPECT_NE(ref->GetCharacter(), nullptr) << name;
    EXPECT_NE(level->GetObjectByName(citygen::GetWalkerRouteName(3, walker).c_str()), nullptr);
  }
  PLevelPhysics* physics = GetLevelPhysicsOf(level);
  ASSERT_NE(physics, nullptr);
  ASSERT_NE(physics->GetScene(), nullptr);
  Frames(*physics, 2);
  PxScene& scene = *physics->GetScene();
  EXPECT_EQ(scene.getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC), PxU32(plan.size() + 1));
  // As in the bundled city, with two more walkers' controllers and each car's two actors.
  const int cars = int(citygen::GetLanes().size()) * 3;
  EXPECT_EQ(scene.getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), PxU32(9 + 2 + 2 * cars));
}

// The fence board hangs from its joint once the level is reset (as a mission starts it) and
// falls when a push breaks it; the bin falls apart into its pieces when its body is wrecked.
TEST_P(TestCityLoadTest, TheFenceHangsFromItsJointUntilItBreaksAndTheBinFallsApart) {
  // Groups reach the level physics for their post-physics nodes, as the game installs it.
  struct Services {
    Services() { StartEntry(PhysicsLevelEntry()); }
    ~Services() { StopEntry(PhysicsLevelEntry()); }
  } services;
  PLevel* level = LoadCity(GetParam());
  ASSERT_NE(level, nullptr);
  PLevelPhysics* physics = GetLevelPhysicsOf(level);
  ASSERT_NE(physics, nullptr);
  PxScene& scene = *physics->GetScene();
  auto frames = [&](int count) { Frames(*physics, count); };
  frames(2);
  physics->RequestReset();
  PPxActor* board = FindActor(scene, citygen::kFenceBoard, citygen::kFenceModel);
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->GetJointCount(), 1);
  PPxJoint* joint = board->GetJoint(0);
  ASSERT_NE(joint->GetPxJoint(), nullptr);
  EXPECT_EQ(joint->GetPxActor1(), nullptr) << "held to the world";
  frames(60);
  ASSERT_FALSE(physics->IsRelaxing());
  const float hung = board->GetDynamicActor()->getGlobalPose().p.y;
  EXPECT_NEAR(hung, 1.5f, 0.05f) << "the joint holds the board up";
  board->AddForce(PVec3{0.0f, 0.0f, 400000.0f}, 0);
  frames(2);
  physics->PostSimulate(1.0f / 60.0f);
  EXPECT_EQ(joint->GetPxJoint(), nullptr) << "the push broke the joint";
  EXPECT_EQ(board->GetJointCount(), 0);
  frames(60);
  EXPECT_LT(board->GetDynamicActor()->getGlobalPose().p.y, 1.0f) << "the board fell";

  PPxActor* body = FindActor(scene, "body", citygen::kBinModel);
  ASSERT_NE(body, nullptr);
  PObject* intact = body->GetParentObject();
  ASSERT_NE(intact, nullptr);
  auto* bin = static_cast<PDebrisSwitch*>(intact->GetParentObject());
  ASSERT_TRUE(bin != nullptr && bin->IsOfType(PDebrisSwitch::s_typeId));
  EXPECT_EQ(bin->GetShownIndex(), bin->GetIntactIndex());
  body->SetInitialTouchForceThreshold(100.0f);
  body->SetTouchForceThreshold(0.000001f);
  EXPECT_EQ(bin->GetWhich(), bin->GetDebrisIndex()) << "wrecked: switched";
  frames(2);
  physics->PostSimulate(1.0f / 60.0f);
  EXPECT_EQ(bin->GetShownIndex(), bin->GetDebrisIndex());
  PPxActor* piece = FindActor(scene, "piece0", citygen::kBinModel);
  ASSERT_NE(piece, nullptr);
  EXPECT_NE(piece->GetVisible(), 0);
  const PVec3 at = citygen::GetBinPosition();
  EXPECT_NEAR(piece->GetDynamicActor()->getGlobalPose().p.x, at.x, 0.3f)
      << "the piece takes the body's place";
  EXPECT_LT(piece->GetDynamicActor()->getGlobalPose().p.y, 2.0f);
  physics->RequestReset();
  EXPECT_EQ(bin->GetShownIndex(), bin->GetIntactIndex()) << "a reset brings the bin back";
  EXPECT_NE(joint->GetPxJoint(), nullptr) << "and the fence's joint";
}

// The game enters the city through its module, as it enters every level: the level's
// physics starts from a reset, so the fence board hangs from its joint from the first frame.
TEST_F(TestCityTest, TheGameStartsTheCityWithTheFenceOnItsJoint) {
  struct Services {
    Services() { StartEntry(PhysicsLevelEntry()); }
    ~Services() { StopEntry(PhysicsLevelEntry()); }
  } services;
  StartCharacters();
  OstrelGameModule module;
  module.Init();
  PLevel* level = m_loader.Enter(m_root, module);
  ASSERT_NE(level, nullptr);
  PLevelPhysics* physics = GetLevelPhysicsOf(level);
  ASSERT_NE(physics, nullptr);
  ASSERT_NE(physics->GetScene(), nullptr);
  EXPECT_EQ(physics->GetResetState(), 0) << "the reset ran at once";
  PPxActor* board = FindActor(*physics->GetScene(), citygen::kFenceBoard, citygen::kFenceModel);
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->GetJointCount(), 1);
  EXPECT_NE(board->GetJoint(0)->GetPxJoint(), nullptr);
  const float start = board->GetDynamicActor()->getGlobalPose().p.y;
  for (int i = 0; i < 90; ++i) {
    if (physics->IsStepInFlight()) {
      physics->GetStepper()->Wait(*physics->GetScene(), true);
    }
    level->FrameMove(1.0f / 60.0f);
  }
  physics->FinishStep();
  EXPECT_NEAR(board->GetDynamicActor()->getGlobalPose().p.y, start, 0.05f)
      << "the board hangs where it was placed";
  module.Leave();
}

// The level physics' packed lists (surfaces, surface pairs, damage types) of the game's
// content, copied beside the written city as the game finds them in its data root.
void CopyContentPhysicsLists(const std::string& root) {
  fs::create_directories(root + "resources");
  for (const char* name : {"pxMaterials", "pxMaterialHits", "pxDamage"}) {
    const std::string file = std::string("resources/") + name + ".prb";
    std::error_code error;
    fs::copy_file(std::string(KORVANTA_BUILD_DIR) + "/game/Data/" + file, root + file,
                  fs::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << file << ": " << error.message();
  }
}

// The script's blast in the park: its explosion grows its kinematic trigger sphere from its
// centre over its duration; every crate around it enters the sphere once, takes the damage of
// the content's "Explosion" type, and is pushed away while inside, also while the blast is out
// of view; the sphere is hidden again when the run ends.
TEST_P(TestCityLoadTest, TheParksBlastReachesEveryCrateOnce) {
  // As the game installs it: groups join the level physics' post-physics lists.
  StartEntry(PhysicsLevelEntry());
  struct Uninstall {
    ~Uninstall() { StopEntry(PhysicsLevelEntry()); }
  } uninstall;
  ASSERT_NO_FATAL_FAILURE(CopyContentPhysicsLists(m_root));
  PLevel* level = LoadCity(GetParam());
  ASSERT_NE(level, nullptr);
  PLevelPhysics* physics = GetLevelPhysicsOf(level);
  ASSERT_NE(physics, nullptr);
  auto* ref = dynamic_cast<POCharRef*>(
      level->GetMainGroup()->GetObjectByName(citygen::GetCharRefName(citygen::kPushModel).c_str()));
  ASSERT_NE(ref, nullptr);
  ASSERT_NE(ref->GetCharacter(), nullptr);
  auto* blast =
      dynamic_cast<PPxExplosion*>(ref->GetCharacter()->GetNodeByName(citygen::kPushBlast));
  ASSERT_NE(blast, nullptr);
  PPxActor* sphere = blast->GetTriggerSphere();
  ASSERT_NE(sphere, nullptr);
  ASSERT_NE(ref->GetCharacter()->GetRootObject(), nullptr);
  EXPECT_EQ(blast->GetTransformObject(), ref->GetCharacter()->GetRootObject())
      << "centred on the model's root";
  EXPECT_EQ(sphere->GetKinematic(), 1);
  EXPECT_EQ(sphere->GetTriggerShape(), 1);
  EXPECT_STREQ(sphere->GetDamageTypeName(), "Explosion");
  std::vector<PPxActor*> crates;
  for (int i = 0;; ++i) {
    auto* crateRef = dynamic_cast<POCharRef*>(level->GetMainGroup()->GetObjectByName(
        (std::string(citygen::kCrateModel) + std::to_string(i) + "Ref").c_str()));
    if (crateRef == nullptr) {
      break;
    }
    auto* body = dynamic_cast<PPxActor*>(crateRef->GetCharacter()->GetObjectByName("body"));
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->GetTouchForceThreshold(), citygen::kCrateToughness);
    crates.push_back(body);
  }
  ASSERT_EQ(crates.size(), 4u);
  auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      if (physics->IsStepInFlight()) {
        physics->GetStepper()->Wait(*physics->GetScene(), true);
      }
      level->FrameMove(1.0f / 60.0f);
    }
  };
  frames(30);  // past the relax phase
  const PVec3 spot = citygen::GetPushPosition();
  auto distance = [&](PPxActor* crate) {
    const PxVec3 p = crate->GetDynamicActor()->getGlobalPose().p;
    return std::hypot(p.x - spot.x, p.z - spot.z);
  };
  std::vector<float> before;
  for (PPxActor* crate : crates) {
    // The blast's character is not culled into the scene: nothing draws here.
    ASSERT_NE(crate->GetDynamicActor(), nullptr);
    before.push_back(distance(crate));
    PPxParams record;
    record.Clear();
    record.SetNodes(crate, sphere);
    EXPECT_FLOAT_EQ(record.GetDamageFactor(crate, *physics), 10.0f)
        << "a crate receives all of the \"Explosion\" type, which the sphere deals at 10";
  }
  blast->EventIn("trigger", blast);  // as the level's script does
  EXPECT_EQ(blast->GetStateIndex(), PPxForceField::kActive);
  EXPECT_TRUE(blast->IsPending()) << "set off mid-step: it starts after the step";
  frames(1);
  EXPECT_NEAR(blast->GetCentre().x, spot.x, 1e-3f);
  EXPECT_NEAR(blast->GetCentre().z, spot.z, 1e-3f);
  int reached = 0;
  std::set<PPxActor*> pushed;  // an actor leaves the list when it is thrown out of the sphere
  for (int frame = 0; frame < int(citygen::kPushDuration * 60.0f); ++frame) {
    frames(1);
    reached = std::max(reached, blast->GetTouchedActors().GetCount());
    for (int i = 0; i < blast->GetPushedActors().GetCount(); ++i) {
      pushed.insert(blast->GetPushedActors().Get(i));
    }
  }
  for (std::size_t i = 0; i < crates.size(); ++i) {
    PPxActor* crate = crates[i];
    EXPECT_TRUE(blast->GetTouchedActors().Contains(crate)) << "within the blast's radius";
    // At least 10 x 200 N of damage, more than its toughness: down to the floor.
    EXPECT_LE(crate->GetTouchForceThreshold(), 1e-6f) << "destroyed by the blast, crate " << i;
    EXPECT_GT(distance(crate), before[i] + 1.0f) << "pushed away from the centre, crate " << i;
  }
  EXPECT_EQ(pushed.size(), 6u)
      << "the crates, the fence board and the bin's body, not the static ground";
  EXPECT_GE(reached, 4);
  frames(30);
  EXPECT_FALSE(blast->IsRunning());
  EXPECT_EQ(sphere->GetVisible(), 0);
  EXPECT_EQ(blast->GetTouchedActors().GetCount(), 0) << "emptied when the run ends";
}

// The level octree culls a char ref by its character's box: each building's is its model's
// footprint and height, read from the geometry whether the layers come as node records or XML.
TEST_P(TestCityLoadTest, EveryBuildingsCharRefHasItsModelsBox) {
  PLevel* level = LoadCity(GetParam());
  ASSERT_NE(level, nullptr);
  for (const citygen::SBuilding& b : citygen::GetBuildings()) {
    auto* ref = dynamic_cast<POCharRef*>(
        level->GetMainGroup()->GetObjectByName(citygen::GetCharRefName(b.name).c_str()));
    ASSERT_NE(ref, nullptr) << b.name;
    ASSERT_NE(ref->GetCharacter(), nullptr) << b.name;
    const PBoundingBox* box = ref->GetWorldBoundingBox();
    EXPECT_NEAR(box->GetMin().x, b.position.x - b.halfX, 0.01f) << b.name;
    EXPECT_NEAR(box->GetMax().x, b.position.x + b.halfX, 0.01f) << b.name;
    EXPECT_NEAR(box->GetMin().z, b.position.z - b.halfZ, 0.01f) << b.name;
    EXPECT_NEAR(box->GetMax().y, b.position.y + b.height, 0.01f) << b.name;
    EXPECT_NEAR(box->GetCentre().x, b.position.x, 0.01f) << b.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TestCityLoadTest, ::testing::Values(1, 0),
                         [](const auto& info) { return info.param ? "Binaries" : "Xml"; });

}  // namespace

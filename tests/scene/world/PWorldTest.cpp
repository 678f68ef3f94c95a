/*
 * These tests take a world node from creation through loading, lighting and release. The fixture
 * gives each test a data folder and known settings, which decide the file ending that a world
 * looks for. A test makes its worlds with Make, loads them or leaves them unloaded, compares the
 * node's own state with that of the RpWorld beneath it, and hands them to Delete. The loading
 * screen test gets its world from the scene provider instead, and the last test gets a node from
 * the factory. The settings are shared between tests, so they are set before and reset after each
 * one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "WorldFiles.h"
#include "core/PDataPaths.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "gfx/camera/PLight.h"
#include "registry/RegisterTypes.h"
#include "render/rw/RpLight.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/world/PWorld.h"
#include "scene/world/PWorldLoadingScreenScene.h"
#include "gfx/camera/PCamera.h"
#include "scene/nodes/PObject.h"
#include "support/ScopedPack.h"

namespace {

class PWorldTest : public testenv::PackFolderTest {
 protected:
  void SetUp() override {
    // A static local is initialised on first use only, so the types are registered once however
    // many tests run in the process. The comma expression supplies the value true.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    m_data = m_dir + "/data/";
    // The junk test writes here through an ofstream, which creates no folders, so the folder has
    // to exist first.
    std::filesystem::create_directories(m_data);
    // The shipped defaults: layer binaries on, binary creation off.
    GetSettings()->SetLoadLayerBinaries(1);
    GetSettings()->SetCreateBinaries(0);
  }
  // The file form test leaves the values of its last case behind, PSP export among them. Without
  // the reset they would carry over into whatever test reads the settings next.
  void TearDown() override { GetSettings()->ResetToDefaults(); }
  static PWorld* Make(const char* name, bool collision) {
    return PWorld::CreateForLevel(name, collision);
  }
  // FinalCleanup has to run while the node still exists, so it comes before the delete. Worlds
  // from Make end here.
  static void Delete(PWorld* world) {
    world->FinalCleanup();
    delete world;
  }
  // An empty world still has a box, 1000 units each way from the origin, although it holds no
  // sectors.
  static void ExpectEmptyBox(PWorld* world) {
    PBoundingBox box;
    world->GetBoundingBox(box);
    for (int axis = 0; axis < 3; ++axis) {
      // Indexing from the address of x reads y and z as the floats that follow it, so this depends
      // on the order of the vector's members.
      EXPECT_EQ((&box.GetMin().x)[axis], -1000.0f);
      EXPECT_EQ((&box.GetMax().x)[axis], 1000.0f);
    }
    EXPECT_EQ(world->GetWorldSectorCount(), 0);
  }
  // Ends in a slash, because file names are appended to it directly.
  std::string m_data;
};

TEST_F(PWorldTest, WorldsRoundTripThroughTheirDefaultFiles) {
  WriteTownFiles(m_data, "town");
  PWorld* render = Make("town", false);
  PWorld* collision = Make("town_C", true);
  EXPECT_TRUE(render->Load(m_data.c_str(), "town"));
  EXPECT_TRUE(collision->Load(m_data.c_str(), "town_C"));
  for (PWorld* world : {render, collision}) {
    EXPECT_EQ(world->GetLoaded(), 1);
    EXPECT_EQ(world->GetWorldSectorCount(), 2);
    PBoundingBox box;
    world->GetBoundingBox(box);
    // The two limits come from different sectors: x = -100 is the edge of the floor and y = 30 the
    // top of the block. A box built from one sector alone would fail one of the checks.
    EXPECT_EQ(box.GetMin().x, -100.0f);
    EXPECT_EQ(box.GetMax().y, 30.0f);
  }
  // The render world took the binary form, the collision world the ".bsx" file.
  EXPECT_EQ(render->GetWorldBinary(), 1);
  EXPECT_EQ(collision->GetWorldBinary(), 0);
  EXPECT_STREQ(render->GetFileName(), "town");
  EXPECT_EQ(RpWorld::GetCollision(collision->GetRpWorld()), 1);
  EXPECT_EQ(collision->GetRenderMode(), 2);
  // The world ambient light moved into the world that was read.
  ASSERT_EQ(render->GetLights().GetCount(), 1);
  EXPECT_EQ(RpWorld::GetNumLights(render->GetRpWorld()), 1);
  Delete(render);
  Delete(collision);
}

// In this table a render world gets ".bwi" when either binary setting is on and PSP export is off.
// The collision world gets ".bsx" even with both binary settings on.
TEST_F(PWorldTest, TheFileFormDependsOnTheSettings) {
  struct Case {
    int layerBinaries, createBinaries, psp;
    bool collision;
    const char* ending;
  };
  const Case cases[] = {
      {1, 0, 0, false, "/data/town.bwi"}, {1, 0, 0, true, "/data/town_C.bsx"},
      {0, 0, 0, false, "/data/town.bsx"}, {0, 1, 0, false, "/data/town.bwi"},
      {1, 0, 1, false, "/data/town.bsx"}, {1, 1, 1, true, "/data/town_C.bsx"},
  };
  for (const Case& c : cases) {
    GetSettings()->SetLoadLayerBinaries(c.layerBinaries);
    GetSettings()->SetCreateBinaries(c.createBinaries);
    GetSettings()->SetEnablePSPExport(c.psp);
    PWorld* world = Make(c.collision ? "town_C" : "town", c.collision);
    // Only the path is formed and nothing is opened, so the cases need no files on disk.
    const std::string path = world->GetLoadPath(m_data.c_str(), world->GetName(), nullptr).c_str();
    EXPECT_EQ(path, m_dir + c.ending);
    Delete(world);
  }
}

TEST_F(PWorldTest, AMissingOrBadFileGivesTheEmptyWorld) {
  PWorld* missing = Make("nowhere", false);
  EXPECT_FALSE(missing->Load(m_data.c_str(), "nowhere"));
  EXPECT_EQ(missing->GetLoaded(), 0);
  // The settings ask for the binary form, but no file was opened, so the flag stays 0. The junk
  // file below differs in just this.
  EXPECT_EQ(missing->GetWorldBinary(), 0);
  ExpectEmptyBox(missing);
  Delete(missing);

  // A file that opens but holds no world keeps the binary flag and gives the empty world.
  std::ofstream(m_data + "junk.bwi", std::ios::binary) << "not a world record";
  PWorld* junk = Make("junk", false);
  EXPECT_FALSE(junk->Load(m_data.c_str(), "junk"));
  EXPECT_EQ(junk->GetWorldBinary(), 1);
  EXPECT_EQ(junk->GetLoaded(), 0);
  ExpectEmptyBox(junk);
  Delete(junk);

  // A world that was never loaded is the same empty world.
  PWorld* fresh = Make("empty", false);
  ExpectEmptyBox(fresh);
  Delete(fresh);
}

TEST_F(PWorldTest, LightsSwitchAndLeaveTheWorld) {
  PWorld* world = Make("town", false);
  PAmbientLight* ambient = world->GetWorldAmbientLight();
  ASSERT_NE(ambient, nullptr);
  EXPECT_STREQ(ambient->GetName(), "worldAmbientLight");
  EXPECT_EQ(ambient->GetIntensity(), 1.0f);
  EXPECT_EQ(RpLight::GetFlags(ambient->GetRwLight()), 0) << "switched off at Init";

  PPointLight* lamp = CreatePPointLight("lamp");
  lamp->InitForObject(nullptr);
  world->AddLight(lamp);
  world->AddLight(lamp);  // listed once
  // The world's own ambient light and the lamp make two. The repeated AddLight must change neither
  // the node's list nor the RpWorld's count.
  EXPECT_EQ(world->GetLights().GetCount(), 2);
  EXPECT_EQ(RpWorld::GetNumLights(world->GetRpWorld()), 2);

  // Disabling first gives EnableLights a definite state to change. The world's ambient light works
  // opposite to the lamp: it is off while the lights are enabled and on while they are disabled.
  world->DisableLights();
  world->EnableLights();
  EXPECT_EQ(RpLight::GetFlags(ambient->GetRwLight()), 0);
  EXPECT_EQ(RpLight::GetFlags(lamp->GetRwLight()), 3);
  EXPECT_EQ(RpWorld::GetLightsOn(world->GetRpWorld()), 1);
  world->DisableLights();
  EXPECT_EQ(RpLight::GetFlags(ambient->GetRwLight()), 3);
  EXPECT_EQ(RpLight::GetFlags(lamp->GetRwLight()), 0);

  world->RemoveLight(lamp);
  EXPECT_EQ(world->GetLights().GetCount(), 1);
  EXPECT_EQ(RpWorld::GetNumLights(world->GetRpWorld()), 1);
  // The lamp belongs to the test. It leaves the world before it is deleted, so that neither light
  // list keeps a pointer to it.
  lamp->FinalCleanup();
  delete lamp;
  Delete(world);
}

// The loading screen's world as its scene makes it: initialised, holding the screen's ambient
// light at the asked intensity and its camera, and letting both go again.
TEST_F(PWorldTest, TheLoadingScreensWorldHoldsItsLightAndCamera) {
  ILoadingScreenScene& scene = WorldLoadingScreenSceneProvider();
  PWorld* world = scene.CreateWorld();
  ASSERT_NE(world, nullptr);
  EXPECT_TRUE(world->IsInitialized());
  ASSERT_NE(world->GetRpWorld(), nullptr);
  PAmbientLight* light = scene.CreateAmbientLight("ambientLoadingScreenLight", 1.0f);
  ASSERT_NE(light, nullptr);
  EXPECT_STREQ(light->GetName(), "ambientLoadingScreenLight");
  EXPECT_EQ(light->GetIntensity(), 1.0f);
  PObject* holder = scene.CreateObject("loadingCameraTrans");
  PCamera* camera = scene.CreateCamera("loadingCamera");
  scene.AttachCamera(holder, camera);
  // Counted before the screen's light is added, so the checks below hold however many lights the
  // new world brings. An index equal to this count means that the light was appended at the end.
  const int lights = world->GetLights().GetCount();

  scene.AddLight(world, light);
  scene.AddCamera(world, camera);
  EXPECT_EQ(world->GetLights().GetCount(), lights + 1);
  EXPECT_EQ(world->GetLights().IndexOf(light), lights);
  EXPECT_EQ(RpWorld::GetNumLights(world->GetRpWorld()), lights + 1);
  EXPECT_EQ(camera->GetWorld(), world);

  scene.RemoveLight(world, light);
  scene.RemoveCamera(world, camera);
  EXPECT_EQ(world->GetLights().IndexOf(light), -1);
  EXPECT_EQ(RpWorld::GetNumLights(world->GetRpWorld()), lights);
  EXPECT_EQ(camera->GetWorld(), nullptr);
  scene.DeleteObject(holder);
  scene.ReleaseLight(light);
  scene.ReleaseWorld(world);
}

TEST_F(PWorldTest, IsRegisteredAsWorld) {
  // The name the factory looks up and the type name the node reports differ by the leading P.
  PNode* node = GetNodeFactory()->CreateNodeByTypeName("PWorld");
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->GetTypeName(), "World");
  delete node;
}

}  // namespace

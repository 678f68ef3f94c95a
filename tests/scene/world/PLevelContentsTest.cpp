#include <gtest/gtest.h>

#include <string>

#include "../level/LevelTestSupport.h"
#include "WorldFiles.h"
#include "engine/PSettings.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/camera/PLevelLight.h"
#include "gfx/camera/PLight.h"
#include "gfx/queues/PRenderSettings.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/curves/PTraffic.h"
#include "scene/query/PCollisionMaster.h"
#include "scene/query/PLevelOctreeSceneManager.h"
#include "scene/world/PLevelContents.h"
#include "scene/world/PWorld.h"

namespace {

// The level with the real contents provider; the import, sounds and progress stay recorded.
class LevelContentsTest : public leveltest::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // Layer binaries on: the render world reads its ".bwi" file.
    GetSettings()->SetLoadLayerBinaries(1);
    InstallLevelContentsProvider(true);
  }
  void TearDown() override {
    LevelTest::TearDown();
    InstallLevelContentsProvider(false);
  }
  // The level "city" with its world files and three layers, loaded and initialised.
  PLevel* LoadCity() {
    WriteTownFiles(m_root + "levels/city/", "city");
    for (const char* layer : {"roads", "blocks", "parks"}) {
      WriteXmlLayer(layer, 10);
    }
    InstallLevelInfo("city", {"roads", "blocks", "parks"}, {});
    PLevel* level = Load();  // "levels\\city\\world", as the game module formats it
    level->LoadScene("city");
    level->InitAfterLoad();
    return level;
  }
};

TEST_F(LevelContentsTest, ACityLoadsRunsAndUnloadsWithItsManagers) {
  PLevel* level = LoadCity();
  ASSERT_NE(level, nullptr);

  // Worlds read from "city.bwi" and "city_C.bsx".
  auto* world = static_cast<PWorld*>(level->GetWorld());
  auto* collision = static_cast<PWorld*>(level->GetCollisionWorld());
  ASSERT_TRUE(world->IsOfType(PWorld::s_typeId));
  ASSERT_TRUE(collision->IsOfType(PWorld::s_typeId));
  EXPECT_EQ(world->GetLoaded(), 1);
  EXPECT_EQ(world->GetWorldBinary(), 1);
  EXPECT_EQ(collision->GetLoaded(), 1);
  EXPECT_EQ(collision->GetRenderMode(), 2);
  EXPECT_EQ(CollisionWorldSource().GetCollisionRpWorld(), collision->GetRpWorld());

  // The octree was built over the render world to depth 6.
  PLevelOctreeSceneManager* octree = level->GetOctree();
  ASSERT_NE(octree, nullptr);
  EXPECT_EQ(octree->GetMaxDepth(), PLevel::kOctreeDepth);
  EXPECT_GE(octree->GetRoot()->GetCell().GetMax().x, 100.0f);

  // No light of its own: the default lights, in the render world with its ambient light.
  auto* lights = static_cast<PLevelLight*>(level->GetLevelLight());
  ASSERT_NE(lights, nullptr);
  EXPECT_EQ(lights, FindLevelLight(level));
  EXPECT_EQ(lights->GetDefaultsCreated(), 1);
  EXPECT_EQ(lights->GetLevel(), level);
  EXPECT_TRUE(lights->HasLight(lights->GetDefaultDirectionalLight()));
  EXPECT_EQ(world->GetLights().IndexOf(lights->GetDefaultAmbientLight()), 1);
  EXPECT_EQ(world->GetLights().GetCount(), 3) << "world ambient, default ambient, directional";
  PAmbientLight* ambient = GetLevelContents().GetAmbientLight(*level);
  ASSERT_NE(ambient, nullptr);
  EXPECT_STREQ(ambient->GetName(), "ambientLevelLight");
  EXPECT_EQ(ambient->GetIntensity(), 1.0f);

  // The level nodes name the camera master and the level light; render settings are direct.
  PNodeHandleArray<PNode>& nodes = level->GetLevelNodes();
  EXPECT_TRUE(nodes.Contains(GetCameraMaster()));
  EXPECT_TRUE(nodes.Contains(lights));
  ASSERT_NE(level->GetRenderSettings(), nullptr);
  EXPECT_STREQ(level->GetRenderSettings()->GetName(), "RenderSettings");
  ASSERT_NE(level->GetLevelParticles(), nullptr);
  EXPECT_STREQ(level->GetLevelParticles()->GetTypeName(), "ParticleMaster");
  ASSERT_NE(level->GetLevelCharacters(), nullptr);
  EXPECT_STREQ(level->GetLevelCharacters()->GetName(), "LevelCharacters");
  ASSERT_NE(level->GetLevelMenuHelper(), nullptr);
  EXPECT_TRUE(nodes.Contains(level->GetLevelMenuHelper()));
  EXPECT_TRUE(level->GetLevelMenuHelper()->IsInitialized()) << "set up with the level";

  // Traffic answers for the current level and moves once per frame.
  PLevelTraffic* traffic = level->GetLevelTraffic();
  ASSERT_NE(traffic, nullptr);
  EXPECT_EQ(TrafficLevel().GetLevelTraffic(), traffic);
  EXPECT_EQ(TrafficLevel().GetLayerGroup("blocks"), level->GetLayerByName("blocks"));
  EXPECT_EQ(&CurrentLevelCurves(), &level->GetLevelCurves());

  for (int frame = 0; frame < 100; ++frame) {
    level->UpdateLayers(1.0f / 60.0f);
    GetGlobalMainGroup()->FrameMove(1.0f / 60.0f);
  }
  EXPECT_NEAR(traffic->GetTrafficTime(), 100.0f / 60.0f, 1e-3f);
  EXPECT_NE(level->GetObjectByName("parks|obj9"), nullptr);

  GetGlobalMainGroup()->UnloadLevel();
  EXPECT_EQ(GetCurrentLevel(), nullptr);
  EXPECT_EQ(FindLevelLight(level), nullptr);
  EXPECT_EQ(CollisionWorldSource().GetCollisionRpWorld(), nullptr);
  EXPECT_EQ(TrafficLevel().GetLevelTraffic(), nullptr);
  EXPECT_TRUE(LevelCurvesAreEmptyDefault());
}

TEST_F(LevelContentsTest, WithoutWorldFilesTheLevelRunsOnEmptyWorlds) {
  InstallLevelInfo("bare", {}, {});
  PLevel* level = Load("levels/bare/world");
  level->LoadScene("bare");
  level->InitAfterLoad();
  auto* world = static_cast<PWorld*>(level->GetWorld());
  EXPECT_EQ(world->GetLoaded(), 0);
  float min[3], max[3];
  ASSERT_TRUE(GetLevelContents().GetWorldBoundingBox(world, min, max));
  EXPECT_EQ(min[1], -1000.0f);
  EXPECT_EQ(max[2], 1000.0f);
  EXPECT_NE(level->GetOctree()->GetRoot(), nullptr);
  GetGlobalMainGroup()->FrameMove(1.0f / 60.0f);
}

// Char refs whose characters are all loaded.
class LoadedCharacters : public PNullOctreeCharRefs {
 public:
  bool HasCharacter(PObject*) override { return true; }
};

TEST_F(LevelContentsTest, CharRefEntriesFollowVisibilityAndLeaveWithTheCharRef) {
  PLevel* level = LoadCity();
  PLevelContents& contents = GetLevelContents();
  // Without its character a char ref's entry waits outside the tree.
  auto* waiting = static_cast<PObject*>(level->GetObjectByName("blocks|obj0"));
  contents.AttachOctreeEntry(*level, waiting);
  ASSERT_NE(contents.FindOctreeEntry(*level, waiting), nullptr);
  EXPECT_EQ(contents.FindOctreeEntry(*level, waiting)->GetNode(), nullptr);

  LoadedCharacters loaded;
  InstallOctreeCharRefs(&loaded);
  PLayer* layer = static_cast<PLayer*>(level->GetLayerByName("roads"));
  auto* shown = static_cast<PObject*>(layer->GetObjectByName("obj0"));
  auto* hidden = static_cast<PObject*>(layer->GetObjectByName("obj1"));
  hidden->SetVisible(0);
  contents.AttachOctreeEntry(*level, shown);
  contents.AttachOctreeEntry(*level, hidden);
  contents.AttachOctreeEntry(*level, shown);  // one entry per char ref
  PSceneManagerEntry* entry = contents.FindOctreeEntry(*level, shown);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetObject(), shown);
  EXPECT_NE(entry->GetNode(), nullptr) << "a visible char ref sits in the tree";
  ASSERT_NE(contents.FindOctreeEntry(*level, hidden), nullptr);
  EXPECT_EQ(contents.FindOctreeEntry(*level, hidden)->GetNode(), nullptr);
  EXPECT_EQ(level->GetOctree()->GetRoot()->GetSubtreeCount(), 1);

  contents.UnregisterCharRef(*level, shown);
  EXPECT_EQ(contents.FindOctreeEntry(*level, shown), nullptr);
  EXPECT_EQ(level->GetOctree()->GetRoot()->GetSubtreeCount(), 0);
  InstallOctreeCharRefs(nullptr);
}

}  // namespace

namespace {

TEST_F(LevelContentsTest, AHiddenLayerTakesItsLightsOutOfTheLevelAndItsWorld) {
  PLevel* level = LoadCity();
  auto* layer = static_cast<PLayer*>(level->GetLayerByName("parks"));
  PObject* post = PObject::CreateNamed("lampPost");
  PPointLight* lamp = CreatePPointLight("lamp");
  post->SetShape(lamp);
  layer->AddChild(post);
  lamp->UpdateLightLists();
  auto* lights = static_cast<PLevelLight*>(level->GetLevelLight());
  auto* world = static_cast<PWorld*>(level->GetWorld());
  ASSERT_TRUE(lights->HasLight(lamp));
  EXPECT_GE(world->GetLights().IndexOf(lamp), 0);

  layer->SetVisible(0);
  EXPECT_FALSE(lights->HasLight(lamp));
  EXPECT_LT(world->GetLights().IndexOf(lamp), 0);
  layer->SetVisible(1);
  EXPECT_TRUE(lights->HasLight(lamp));
  EXPECT_GE(world->GetLights().IndexOf(lamp), 0);
}

}  // namespace

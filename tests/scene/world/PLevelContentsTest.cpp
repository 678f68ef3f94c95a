#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../level/LevelTestSupport.h"
#include "WorldFiles.h"
#include "engine/PSettings.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/camera/PLevelLight.h"
#include "gfx/camera/PLight.h"
#include "gfx/queues/PRenderSettings.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/curves/ITrafficLevel.h"
#include "scene/curves/PTraffic.h"
#include "scene/entities/PEntity.h"
#include "scene/query/PCollisionMaster.h"
#include "scene/query/PLevelOctreeSceneManager.h"
#include "scene/world/PLevelContents.h"
#include "scene/world/PWorld.h"
#include "scene/world/SceneWorldEntry.h"

namespace {

// The level with the real contents provider; the import and progress stay recorded.
class LevelContentsTest : public leveltest::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // Layer binaries on: the render world reads its ".bwi" file.
    GetSettings()->SetLoadLayerBinaries(1);
    StartEntry(SceneWorldEntry());
  }
  void TearDown() override {
    LevelTest::TearDown();
    StopEntry(SceneWorldEntry());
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

// Many entities in one layer: each brings its behaviours after it, once; a behaviour the layer
// already holds stays where it is, one held by another layer or a group moves over. Relisting
// the children and removing entities keep the same order and owners.
TEST_F(LevelContentsTest, EntitiesBringTheirBehavioursIntoTheLayerOnceAndInOrder) {
  std::unique_ptr<PLayer> layer(PLayer::Create("town"));
  std::unique_ptr<PLayer> other(PLayer::Create("other"));
  std::unique_ptr<PGroup> group(PGroup::CreateNamed("group"));
  constexpr int kEntities = 300;
  std::vector<PEntity*> entities;
  std::vector<PBehaviour*> own, shared;
  for (int i = 0; i < kEntities; ++i) {
    entities.push_back(PEntity::Create(("e" + std::to_string(i)).c_str()));
    own.push_back(PBehaviour::CreateNamed(("a" + std::to_string(i)).c_str()));
    shared.push_back(PBehaviour::CreateNamed(("b" + std::to_string(i)).c_str()));
    entities[i]->AddBehaviour(own[i]);
    entities[i]->AddBehaviour(i == 6 ? nullptr : shared[i]);
    if (i % 3 == 1) {
      other->AddChild(shared[i]);
    } else if (i % 3 == 2) {
      group->AddChild(shared[i]);
    }
  }
  layer->AddChild(shared[0]);  // already in the layer before its entity
  for (PEntity* entity : entities) {
    layer->AddChild(entity);
  }
  auto names = [](PDNode& node) {
    std::vector<std::string> out;
    for (PDNode* child : node.GetChildren()) {
      out.emplace_back(child->GetName());
    }
    return out;
  };
  static constexpr const char* kFirst[] = {"b0", "e0", "a0"};
  static constexpr const char* kRelisted[] = {"e0", "b0", "a0"};
  auto expected = [&](bool relisted) {
    std::vector<std::string> out;
    for (int i = 0; i < kEntities; ++i) {
      const std::string n = std::to_string(i);
      if (i == 0) {
        // Relisting takes b0 out with its entity and brings it back before a0.
        for (const char* name : relisted ? kRelisted : kFirst) {
          out.emplace_back(name);
        }
        continue;
      }
      out.push_back("e" + n);
      out.push_back("a" + n);
      if (i != 6) {
        out.push_back("b" + n);
      }
    }
    return out;
  };
  EXPECT_EQ(names(*layer), expected(false));
  EXPECT_EQ(other->GetNumChildren(), 0);
  EXPECT_EQ(group->GetNumChildren(), 0);
  EXPECT_EQ(shared[6]->GetParent(), nullptr);
  EXPECT_EQ(layer->GetDependencyNodeCount(), 3 * kEntities - 1);

  layer->ReadXml(nullptr);
  EXPECT_EQ(names(*layer), expected(true));
  EXPECT_EQ(layer->GetDependencyNodeCount(), 3 * kEntities - 1);
  for (PDNode* child : layer->GetChildren()) {
    EXPECT_EQ(child->GetParent(), layer.get()) << child->GetName();
  }

  // An entity leaves with the behaviours the layer holds, not with one another layer took.
  other->AddChild(own[4]);
  layer->RemoveChild(entities[4]);
  EXPECT_EQ(own[4]->GetParent(), other.get());
  EXPECT_EQ(shared[4]->GetParent(), nullptr);
  EXPECT_EQ(names(*other), std::vector<std::string>{"a4"});
  EXPECT_EQ(layer->GetNumChildren(), 3 * kEntities - 1 - 3);
  EXPECT_EQ(layer->GetDependencyNodeCount(), 3 * kEntities - 1 - 3);
  delete entities[4];
  delete shared[4];
  delete shared[6];
}

// Entities leave a running layer in random order, a few at a time, with the lists read in
// between: every list the layer keeps (children, behaviours, dependency nodes, the frame-move
// lists) holds what it held, less what left, in the same order.
TEST_F(LevelContentsTest, EntitiesLeaveARunningLayerWithEveryListInItsOrder) {
  std::unique_ptr<PLayer> layer(PLayer::Create("town"));
  constexpr int kEntities = 90;
  std::vector<PEntity*> entities;
  for (int i = 0; i < kEntities; ++i) {
    entities.push_back(PEntity::Create(("e" + std::to_string(i)).c_str()));
    for (const char* prefix : {"a", "b"}) {
      PBehaviour* behaviour = PBehaviour::CreateNamed((prefix + std::to_string(i)).c_str());
      if (prefix[0] == 'b') {
        behaviour->SetFrameMoveMode(i % 4 == 0   ? PDNode::kFrameMoveFirst
                                    : i % 5 == 0 ? PDNode::kFrameMoveThird
                                                 : PDNode::kFrameMove);
      }
      entities[i]->AddBehaviour(behaviour);
    }
    layer->AddChild(entities[i]);
  }
  layer->PreInitOnce(nullptr);
  layer->InitOnce(nullptr);
  using Names = std::vector<std::string>;
  auto lists = [&]() {
    std::vector<Names> out(6);
    for (PDNode* child : layer->GetChildren()) {
      out[0].emplace_back(child->GetName());
    }
    const PNodeHandleArray<PDNode>* frameLists[] = {&layer->GetFrameMoveList(),
                                                    &layer->GetFrameMoveFirstList(),
                                                    &layer->GetFrameMoveThirdList()};
    for (int i = 0; i < layer->GetBehaviourCount(); ++i) {
      out[1].emplace_back(layer->GetBehaviour(i)->GetName());
    }
    for (int i = 0; i < layer->GetDependencyNodeCount(); ++i) {
      out[2].emplace_back(layer->GetDependencyNode(i)->GetName());
    }
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i < frameLists[k]->GetCount(); ++i) {
        out[3 + k].emplace_back(frameLists[k]->Get(i)->GetName());
      }
    }
    return out;
  };
  std::vector<Names> expected = lists();
  ASSERT_EQ(expected[0].size(), 3u * kEntities);
  ASSERT_EQ(expected[2].size(), 3u * kEntities);
  ASSERT_FALSE(expected[4].empty());
  ASSERT_FALSE(expected[5].empty());

  std::vector<int> order(kEntities);
  for (int i = 0; i < kEntities; ++i) {
    order[i] = i;
  }
  std::mt19937 rng(3);
  std::shuffle(order.begin(), order.end(), rng);
  for (std::size_t at = 0; at < order.size();) {
    for (std::size_t end = std::min(order.size(), at + 1 + rng() % 7); at < end; ++at) {
      const std::string n = std::to_string(order[at]);
      layer->RemoveChild(entities[order[at]]);
      for (Names& list : expected) {
        std::erase_if(list, [&](const std::string& name) { return name.substr(1) == n; });
      }
    }
    ASSERT_EQ(lists(), expected) << "after " << at << " entities";
  }
  EXPECT_EQ(layer->GetNumChildren(), 0);
  for (PEntity* entity : entities) {
    for (PBehaviour* behaviour : entity->GetBehaviours()) {
      delete behaviour;
    }
    delete entity;
  }
}

// Traffic asks the level's view whether a car's character is in view (the flag the last
// camera cull left on it) and the global character level-of-detail distance.
TEST_F(LevelContentsTest, TrafficSeesTheCullsInViewFlagAndTheCharacterLodDistance) {
  PGroup group;
  auto* charRef = POCharRef::CreateNamed("car");
  group.AddChild(charRef);
  auto* plain = PObject::CreateNamed("plain");
  group.AddChild(plain);
  EXPECT_FALSE(TrafficLevel().IsCharacterInView(nullptr));
  EXPECT_FALSE(TrafficLevel().IsCharacterInView(plain));
  EXPECT_FALSE(TrafficLevel().IsCharacterInView(charRef)) << "no character";
  PCharacter* character = PCharacter::CreateNamed("carModel");
  character->AttachCharRef(charRef);
  for (int inScene : {1, 0}) {
    character->SetInScene(inScene);
    EXPECT_EQ(TrafficLevel().IsCharacterInView(charRef), inScene != 0);
  }

  const float before = PCharacter::GetCharacterLODDistance();
  PCharacter::SetCharacterLODDistance(150.0f);
  EXPECT_EQ(TrafficLevel().GetCharacterLODDistance(), 150.0f);
  PCharacter::SetCharacterLODDistance(before);
  group.RemoveChild(charRef);
  group.RemoveChild(plain);
  delete charRef;  // the character goes with its last char ref
  delete plain;
}

}  // namespace

#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PDNode.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/ILevelGameHooks.h"
#include "scene/level/ILevelImport.h"
#include "scene/level/ILoadProgress.h"
#include "scene/level/ILayerDictionary.h"
#include "support/ScopedPack.h"

class PGameStateBase;
class PLevelInfo;

namespace leveltest {

// One shared call log of every fake below and of the recording nodes.
std::vector<std::string>& Calls();
// The entries from the first that starts with "from" (inclusive) to the first after it that
// starts with "to" (exclusive; the end when absent).
std::vector<std::string> Between(const std::string& from, const std::string& to);

// A node that logs its passes, clean-up and deletion as "<what> <name>".
class RecordingNode : public PDNode {
 public:
  explicit RecordingNode(const char* name) { SetName(name); }
  ~RecordingNode() override;
  void PreInitOnce(PDNode* group) override;
  void InitOnce(PDNode* group) override;
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void FrameMove(float dt) override { ++moves; }
  int moves = 0;
  // The content file open while PostInitOnce ran (CurrentContentFile).
  std::string askedBy;
};

// The per-level managers, the import side, the game hooks and the progress, each
// call logged. Scene files read by LoadSceneFile get one RecordingNode named after the
// group; worlds are RecordingNodes named after the world.
class RecordingNeighbours : public PNullLevelContents,
                            public PNullLevelImport,
                            public ILevelGameHooks,
                            public ILoadProgress {
 public:
  RecordingNeighbours();
  ~RecordingNeighbours() override;

  void CreateOctree(PLevel&) override { Calls().push_back("octree.create"); }
  void LoadEntityDefinitions(PLevel&, PDNode*) override { Calls().push_back("entities.defs"); }
  PNode* CreateWorld(PLevel&, const char* name, bool collision) override;
  void LoadWorld(PLevel&, PNode* world) override;
  PNode* GetLevelNode(PLevel&, LevelNodeKind kind) override;
  void InitParticles(PLevel&) override { Calls().push_back("particles.init"); }
  void BuildOctree(PLevel&, const float*, const float*, int depth) override;
  void InitCharacters(PLevel&, IRenderQueueContainer*) override {
    Calls().push_back("characters.init");
  }
  void InitMenuHelper(PLevel&) override { Calls().push_back("menuHelper.init"); }
  void SetLightLevel(PLevel&) override { Calls().push_back("light.level"); }
  void SetupScreens(PLevel&) override { Calls().push_back("screens.setup"); }
  void InitPhysics(PLevel&, PNode*) override { Calls().push_back("physics.init"); }
  void InitAmbientLight(PLevel&) override { Calls().push_back("ambient.init"); }
  void InitPendingCharacters(PLevel&) override { Calls().push_back("characters.pending"); }
  void CreateDefaultLights(PLevel&) override { Calls().push_back("light.defaults"); }
  void FrameMovePhysics(PLevel&, PNode*, float) override { ++frames; }
  void ClearFlaggedMaterials() override { Calls().push_back("materials.clear"); }
  void ClearDebugCameraToggle() override { Calls().push_back("debugToggle.off"); }
  void WaitForParticleWorkers() override { Calls().push_back("particles.wait"); }
  void CleanupMenuHelper(PLevel&) override { Calls().push_back("menuHelper.cleanup"); }
  void CleanupScreens(PLevel&) override { Calls().push_back("screens.cleanup"); }
  void ClearXmlNodeHandle(PLevel&) override { Calls().push_back("xmlHandle.clear"); }
  void CleanupCharacters(PLevel&) override { Calls().push_back("characters.cleanup"); }
  void CleanupLight(PLevel&) override { Calls().push_back("light.cleanup"); }
  void CleanupAmbientLight(PLevel&) override { Calls().push_back("ambient.cleanup"); }
  void LoadCharRefCharacters(PLevel&, PLayer* layer) override;

  ILayerDictionary* CreateLayerDictionary() override;
  bool LoadSceneFile(const char* path, PGroup* group) override;
  PTextureDictionary* LoadTextureDictionary(const char* path) override;
  void LoadCharDictionary(const char* folder) override;
  void FinishCharDictionary() override { Calls().push_back("import.finishChars"); }
  void ReleaseLevelTextureDictionary() override { Calls().push_back("import.releaseTextures"); }
  void DeleteAnimationLists() override { Calls().push_back("import.animLists"); }

  void LoadLevelLayers(PLevel&) override { Calls().push_back("game.layers"); }

  void SetLoadingText(const char* text) override;
  void UpdateLoadingScreen() override { Calls().push_back("progress.update"); }

  int frames = 0;
  // What the scene files give: paths read, in order, and the content file open meanwhile.
  std::vector<std::string> scenes;
  std::vector<std::string> sceneAskers;
};

// A level loaded from a data root under a fresh folder: "<dir>/data/"; the level path
// "levels\\city\\world" puts the data path at "<dir>/data/levels\\city\\".
class LevelTest : public testenv::PackFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes text to the data root + relative path (folders made).
  void Write(const std::string& relative, const std::string& text);
  // A game state whose current level info lists the layers and screen layers.
  PLevelInfo* InstallLevelInfo(const char* name, const std::vector<const char*>& layers,
                               const std::vector<const char*>& screenLayers);
  PLevel* Load(const char* path = "levels\\city\\world");
  // A layer file with objects "obj0", "obj1", ..., written by the node writer (read back as
  // "_cement" XML); the layer writes no Visible element, so a hidden one gets it added.
  void WriteXmlLayer(const char* name, int objects, int visible = 1);

  std::string m_root;
  RecordingNeighbours m_fakes;
  PGameStateBase* m_state = nullptr;
};

}  // namespace leveltest

/*
 * Replaces the collaborators of level loading with fakes that append text entries to one shared
 * log, so a test can check which calls came and in what order. Constructing the neighbours object
 * installs it behind four global hooks, and destroying it clears them. The fixture prepares a data
 * folder on disk and a game state, then loads through the global main group while fakes and
 * recording nodes write to the log. Files can be written only after SetUp has set the root path.
 */
#include "LevelTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/PContentNames.h"
#include "core/PDataPaths.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/PXmlNodes.h"
#include "engine/game/PGameStateBase.h"
#include "engine/game/PLevelInfo.h"
#include "registry/RegisterTypes.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace leveltest {

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

std::vector<std::string> Between(const std::string& from, const std::string& to) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& call : Calls()) {
    // Matches prefixes only, and the opening entry is never tested against "to". With the log "pre
    // a", "init a", "post a", the call Between("pre", "post") gives "pre a" and "init a". Without
    // a match for "from" the result is empty.
    if (!in && call.rfind(from, 0) == 0) {
      in = true;
    } else if (in && call.rfind(to, 0) == 0) {
      break;
    }
    if (in) {
      out.push_back(call);
    }
  }
  return out;
}

// The name can still be read here because the base part is destroyed after this body.
RecordingNode::~RecordingNode() { Calls().push_back(std::string("delete ") + GetName()); }

void RecordingNode::PreInitOnce(PDNode* group) {
  Calls().push_back(std::string("pre ") + GetName());
  PDNode::PreInitOnce(group);
}

void RecordingNode::InitOnce(PDNode* group) {
  Calls().push_back(std::string("init ") + GetName());
  PDNode::InitOnce(group);
}

void RecordingNode::PostInitOnce(PDNode* group) {
  Calls().push_back(std::string("post ") + GetName());
  // Taken during the pass itself, as the open content file may differ once loading has moved on.
  askedBy = CurrentContentFile();
  PDNode::PostInitOnce(group);
}

void RecordingNode::FinalCleanup() {
  Calls().push_back(std::string("final ") + GetName());
  PDNode::FinalCleanup();
}

namespace {
// A dictionary that logs and keeps nothing.
class RecordingDictionary : public PNullLayerDictionary {
 public:
  void Load(const char* file) override {
    Calls().push_back(std::string("dictionary.load ") + file);
  }
  void Finish() override { Calls().push_back("dictionary.finish"); }
};
}  // namespace

RecordingNeighbours::RecordingNeighbours() {
  InstallLevelContents(this);
  InstallLevelImport(this);
  InstallLevelGameHooks(this);
  InstallLoadProgress(this);
}

// As a fixture member this object outlives TearDown, so the unload there still reaches the fakes.
RecordingNeighbours::~RecordingNeighbours() {
  InstallLevelContents(nullptr);
  InstallLevelImport(nullptr);
  InstallLevelGameHooks(nullptr);
  InstallLoadProgress(nullptr);
}

PNode* RecordingNeighbours::CreateWorld(PLevel&, const char* name, bool collision) {
  Calls().push_back(std::string(collision ? "world.collision " : "world.render ") + name);
  // No pointer is kept here; the node's later deletion shows up in the log as "delete" plus the
  // world name.
  return new RecordingNode(name);
}

void RecordingNeighbours::LoadWorld(PLevel&, PNode* world) {
  Calls().push_back(std::string("world.load ") + world->GetName());
}

PNode* RecordingNeighbours::GetLevelNode(PLevel&, LevelNodeKind kind) {
  // Indexed directly by kind, so the order must follow LevelNodeKind and a new kind needs a new
  // entry.
  static const char* const kNames[] = {"cameraMaster", "characters", "screens",
                                       "light",        "menuHelper", "particles"};
  Calls().push_back(std::string("levelNode ") + kNames[kind]);
  return nullptr;
}

void RecordingNeighbours::BuildOctree(PLevel&, const float*, const float*, int depth) {
  Calls().push_back("octree.build " + std::to_string(depth));
}

void RecordingNeighbours::LoadCharRefCharacters(PLevel&, PLayer*) {
  Calls().push_back("characters.load");
}

ILayerDictionary* RecordingNeighbours::CreateLayerDictionary() {
  Calls().push_back("dictionary.create");
  return new RecordingDictionary;
}

bool RecordingNeighbours::LoadSceneFile(const char* path, PGroup* group) {
  Calls().push_back(std::string("scene ") + group->GetName());
  // Both lists grow together, so sceneAskers[i] is the content file open while scenes[i] was read.
  scenes.push_back(path);
  sceneAskers.push_back(CurrentContentFile());
  group->AddChild(new RecordingNode(group->GetName()));
  return true;
}

PTextureDictionary* RecordingNeighbours::LoadTextureDictionary(const char* path) {
  Calls().push_back(std::string("import.textures ") + path);
  return nullptr;
}

void RecordingNeighbours::LoadCharDictionary(const char* folder) {
  Calls().push_back(std::string("import.chars ") + folder);
}

void RecordingNeighbours::SetLoadingText(const char* text) {
  Calls().push_back(std::string("progress.text ") + text);
}

void LevelTest::SetUp() {
  // The static initialiser runs the registration once per process, however many tests use the
  // fixture.
  static const bool registered = (RegisterAllTypes(), true);
  (void)registered;
  Calls().clear();
  m_root = m_dir + "/data/";
  fs::create_directories(m_root);
  ASSERT_TRUE(SetDataRootPath(m_root.c_str()));
}

void LevelTest::TearDown() {
  // The level goes first, while its game state is still installed; the state is then detached
  // before it is deleted.
  GetGlobalMainGroup()->UnloadLevel();
  GetGlobalMainGroup()->SetGameState(nullptr);
  delete m_state;
  m_state = nullptr;
  GetSettings()->ResetToDefaults();
  SetDataRootPath("");
}

void LevelTest::Write(const std::string& relative, const std::string& text) {
  const fs::path path = m_root + relative;
  fs::create_directories(path.parent_path());
  // Replaces an existing file, and the temporary stream closes at the end of the statement, so the
  // text can be read back at once.
  std::ofstream(path, std::ios::binary) << text;
}

PLevelInfo* LevelTest::InstallLevelInfo(const char* name, const std::vector<const char*>& layers,
                                        const std::vector<const char*>& screenLayers) {
  m_state = PGameStateBase::CreateNamed("gameState");
  auto* info = new PLevelInfo;
  info->SetName(name);
  for (const char* layer : layers) {
    info->GetLayers().Add(layer);
  }
  for (const char* layer : screenLayers) {
    info->GetScreenLayers().Add(layer);
  }
  m_state->AddLevelInfo(info);
  m_state->SetCurrentLevel(info);
  // The main group gets the state only after its current level and layer lists are filled.
  GetGlobalMainGroup()->SetGameState(m_state);
  return info;
}

void LevelTest::WriteXmlLayer(const char* name, int objects, int visible) {
  PLayer layer;
  layer.SetName(name);
  for (int i = 0; i < objects; ++i) {
    auto* object = new PObject;
    object->SetName(("obj" + std::to_string(i)).c_str());
    layer.AddChild(object);
  }
  const std::string path = m_root + "layers/" + name + "_cement.xml";
  // Writing an empty file first creates the layers folder for SaveNodeFile.
  Write(std::string("layers/") + name + "_cement.xml", "");
  ASSERT_TRUE(SaveNodeFile(path.c_str(), "layers", &layer, "UTF-8"));
  if (visible == 0) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string head = std::string("type=\"Layer\">");
    // Inserts just behind the first marker, which the saved text must contain: found at 40, with
    // 13 characters, it puts the element at 53.
    text.insert(text.find(head) + head.size(), "<Visible>0</Visible>");
    Write(std::string("layers/") + name + "_cement.xml", text);
  }
}

PLevel* LevelTest::Load(const char* path) {
  GetGlobalMainGroup()->LoadLevel(path);
  return GetGlobalMainGroup()->GetLevel();
}

}  // namespace leveltest

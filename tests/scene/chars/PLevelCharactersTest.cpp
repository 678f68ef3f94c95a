#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../level/LevelTestSupport.h"
#include "anim/control/PAniController.h"
#include "anim/PAniClip.h"
#include "engine/script/IScriptCharacters.h"
#include "../nodes/NodeRecord.h"
#include "fakes/ScopedInstall.h"
#include "core/PLogChannel.h"
#include "engine/PBehaviour.h"
#include "render/stream/PStream.h"
#include "scene/import/IImportCharacters.h"
#include "core/PLogMaster.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeHandle.h"
#include "engine/PSettings.h"
#include "engine/IScriptHost.h"
#include "engine/PXmlNodes.h"
#include "engine/script/PPythonMaster.h"
#include "engine/script/PScriptConsole.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/queues/PRenderQueueContainer.h"
#include "gfx/queues/PRenderQueues.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwStream.h"
#include "scene/chars/PCharInfoDNode.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PCharacterServices.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/curves/IMotionPathCharRefs.h"
#include "scene/import/PImportMaster.h"
#include "scene/import/PSceneImport.h"
#include "scene/import/PTokenWriter.h"
#include "scene/level/PLayer.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/level/PMainGroup.h"
#include "scene/level/PLevel.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/ILevelImport.h"
#include "scene/level/ILayerDictionary.h"
#include "scene/query/ICollisionCharRefs.h"
#include "engine/PRouteEvent.h"
#include "scene/query/PLevelOctreeSceneManager.h"
#include "scene/world/PLevelContents.h"
#include "scene/chars/SceneCharsEntry.h"
#include "scene/world/SceneWorldEntry.h"

namespace fs = std::filesystem;

// A behaviour of the animation player's type name, for the per-frame lists.
class TestAniPlayer : public PBehaviour {
  PNODE_CLASS(TestAniPlayer, PBehaviour)
};
PNODE_DESCRIPTION(TestAniPlayer) {
  static constexpr PClassDescription kDescription{.typeName = "AniPlayer"};
};
PNODE_DEFINE(TestAniPlayer);

namespace {

// The script console's output, line by line.
class RecordingConsole : public PScriptConsole {
 public:
  void Output(const char* text) override { text_ += text; }
  void RunFile(const char* path) override { files_ += std::string(path) + "\n"; }
  std::string text_;
  std::string files_;  // the script files run, one a line
};

// A model: frames "body" (one triangle on one material) and "lid" under it, and an unnamed
// frame; written through the clump's own writer.
RpClump* MakeClump() {
  RpClump* clump = RpClump::Create();
  RwFrame* root = RwFrame::Create();
  RpClump::SetFrame(clump, root);
  RwFrame* body = RwFrame::Create();
  body->SetName("body");
  RwFrame::AddChild(root, body);
  RwFrame* lid = RwFrame::Create();
  lid->SetName("lid");
  RwFrame::AddChild(body, lid);
  RwFrame::AddChild(root, RwFrame::Create());
  RpGeometry* geometry = RpGeometry::Create(3, 1, kGeometryPositions);
  RpMorphTarget* target = geometry->GetMorphTarget(0);
  const float positions[9] = {-1, 0, 0, 1, 0, 0, 0, 1, 0};
  std::copy(positions, positions + 9, target->GetVertices());
  geometry->GetTriangles()[0] = RpTriangle{{0, 1, 2}, 0};
  target->CalcBoundingSphere();
  RpMaterial* material = RpMaterial::Create();
  geometry->AddMaterial(material, -1);
  RpMaterial::Release(material);
  RpAtomic* atomic = RpAtomic::Create();
  atomic->SetName("bodyShape");
  atomic->SetTypeName("Mesh");
  RpAtomic::SetGeometry(atomic, geometry);
  RwShape::SetFrame(atomic, body);
  RpGeometry::Release(geometry);
  return clump;
}

// The model and its (empty) scene file, which is what the character search looks for.
void WriteModel(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path.substr(0, path.size() - 4) + ".prc", std::ios::binary) << "";
  RpClump* clump = MakeClump();
  RwStream* stream = RwStream::Open(RwStream::kKindFile, RwStream::kModeWrite, path.c_str());
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(clump->StreamWrite(stream));
  RwStream::Close(stream);
  RpClump::Release(clump);
}

class LevelCharactersTest : public leveltest::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    StartEntry(SceneWorldEntry());
    StartEntry(SceneCharsEntry());
    GetPythonMaster()->SetConsole(&m_console);
    // Characters from their ".prc" scene files and ".dfx" models.
    GetSettings()->SetLoadBinaries(0);
  }
  void TearDown() override {
    LevelTest::TearDown();
    GetPythonMaster()->SetConsole(nullptr);
    StopEntry(SceneCharsEntry());
    StopEntry(SceneWorldEntry());
  }

  // The layer "town" with char refs of these file names ("a", "b", ... at x = 0, 3, 6, ...,
  // z = -10), written by the node writer.
  void WriteTown(const std::vector<const char*>& files) {
    PLayer layer;
    layer.SetName("town");
    float x = 0.0f;
    char name[2] = "a";
    for (const char* file : files) {
      POCharRef* charRef = POCharRef::CreateNamed(name);
      charRef->SetCharFileName(file);
      charRef->CreateFrame();
      charRef->SetPosition(PVec3{x, 0.0f, -10.0f});
      layer.AddChild(charRef);
      x += 3.0f;
      ++name[0];
    }
    Write("layers/town_cement.xml", "");
    ASSERT_TRUE(
        SaveNodeFile((m_root + "layers/town_cement.xml").c_str(), "layers", &layer, "UTF-8"));
  }
  PLevel* LoadTown() {
    InstallLevelInfo("city", {"town"}, {});
    PLevel* level = Load();
    level->InitAfterLoad();
    return level;
  }
  POCharRef* CharRef(PLevel* level, const char* name) {
    PLayer* town = static_cast<PLayer*>(level->GetLayerByName("town"));
    PObject* object =
        town != nullptr ? static_cast<PObject*>(town->GetObjectByName(name)) : nullptr;
    return object != nullptr ? object->AsCharRef() : nullptr;
  }
  PLevelCharacters* List(PLevel* level) {
    return static_cast<PLevelCharacters*>(level->GetLevelCharacters());
  }
  static RpGeometry* FirstGeometry(PCharacter* character) {
    RpClump* clump = character->GetClump();
    return clump != nullptr && RpClump::GetNumAtomics(clump) > 0
               ? RpAtomic::GetGeometry(RpClump::GetAtomic(clump, 0))
               : nullptr;
  }

  RecordingConsole m_console;
};

// A character's record carries its model: the record is as long as the character reports, and
// the character read from it has the model's frames and geometry.
TEST_F(LevelCharactersTest, ACharacterRecordCarriesItsModel) {
  PCharacter character;
  character.SetName("crate");
  character.SetClump(MakeClump());
  const std::vector<std::uint8_t> bytes = WriteRecord(character);
  PNode* read = ReadRecord(bytes);
  ASSERT_NE(read, nullptr);
  auto* copy = static_cast<PCharacter*>(read);
  ASSERT_NE(copy->GetClump(), nullptr);
  RpGeometry* geometry = FirstGeometry(copy);
  ASSERT_NE(geometry, nullptr);
  EXPECT_EQ(geometry->GetNumVertices(), 3);
  EXPECT_EQ(geometry->GetNumTriangles(), 1);
  delete read;
}

// A layer's two char refs of one ".dfx" file: the file is loaded once, the second char ref
// gets a clone sharing textures and geometry, and both draw through the level's queues.
TEST_F(LevelCharactersTest, CharRefsOfOneFileLoadOnceCloneAndReachTheRenderQueues) {
  WriteModel(m_root + "characters/box.dfx");
  WriteTown({"box", "box"});
  PLevel* level = LoadTown();
  ASSERT_NE(level, nullptr);
  POCharRef* a = CharRef(level, "a");
  POCharRef* b = CharRef(level, "b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  PCharacter* first = a->GetCharacter();
  PCharacter* second = b->GetCharacter();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->GetCharRef(), a);
  EXPECT_EQ(second->GetCharRef(), b);
  EXPECT_EQ(List(level)->GetCharacters().GetCount(), 2);
  EXPECT_STREQ(second->GetName(), "box");
  EXPECT_EQ(first->GetTextureDictionary(), second->GetTextureDictionary());
  ASSERT_NE(FirstGeometry(first), nullptr);
  EXPECT_EQ(FirstGeometry(first), FirstGeometry(second)) << "clones share the model data";
  EXPECT_NE(first->GetClump(), second->GetClump());

  // The object tree: the root, the frames by name, "N" for the unnamed one.
  for (PCharacter* character : {first, second}) {
    PObject* root = character->GetRootObject();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "char_RootObject");
    auto* body = dynamic_cast<PObject*>(character->GetChildByName("body"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetParentObject(), root);
    EXPECT_NE(character->GetChildByName("lid"), nullptr);
    EXPECT_NE(character->GetChildByName("N"), nullptr);
    EXPECT_NE(body->GetShape(), nullptr);
    EXPECT_TRUE(character->IsPostInitialised());
  }
  // The roots follow their char refs.
  EXPECT_FLOAT_EQ(first->GetRootObject()->GetWorldMatrix().GetPos().x, 0.0f);
  EXPECT_FLOAT_EQ(second->GetRootObject()->GetWorldMatrix().GetPos().x, 3.0f);

  // Both sit in the level's octree.
  ASSERT_NE(a->GetOctreeEntry(), nullptr);
  EXPECT_EQ(level->GetOctree()->GetRoot()->GetSubtreeCount(), 2);

  // A camera at the origin looking along -z sees both; their shapes join the queues.
  PObject* eye = PObject::CreateNamed("eye");
  PCamera* camera = CreatePCamera("eyeShape");
  eye->SetShape(camera);
  eye->InitOnce(nullptr);
  GetCameraMaster()->SetCurrentCamera(camera, 1);
  RwCamera* lens = camera->GetRwCamera();
  const float window[2] = {1.0f, 1.0f};
  RwCamera::SetViewWindow(lens, window);
  RwCamera::SetNearClipPlane(lens, 0.1f);
  RwCamera::SetFarClipPlane(lens, 500.0f);
  RwCamera::GetViewProjection(lens);  // the frustum planes
  level->GetRenderQueueContainer()->Clear();
  LevelContents().CullCharacters(*level, camera);
  EXPECT_EQ(List(level)->GetVisibleCharRefs().GetCount(), 2);
  LevelContents().QueueVisibleCharacters(*level, camera);
  for (PCharacter* character : {first, second}) {
    PShape* shape = static_cast<PObject*>(character->GetChildByName("body"))->GetShape();
    ASSERT_FALSE(shape->GetRenderQueues().IsEmpty());
    PShapeRenderQueueBase* queue = shape->GetRenderQueues()[0];
    ASSERT_NE(queue, nullptr);
    ASSERT_NE(queue->AsShapeRenderQueue(), nullptr);
    EXPECT_GE(queue->AsShapeRenderQueue()->GetShapes().IndexOf(shape), 0)
        << "the shape waits in its queue to be drawn";
  }
  level->GetRenderQueueContainer()->Clear();
  GetCameraMaster()->SetCurrentCamera(nullptr, 1);
  eye->FinalCleanup();
  delete eye;
}

// A char ref with the unique flag gets its own load; a char ref of a file that is missing
// stays without a character, reported on the console.
TEST_F(LevelCharactersTest, UniqueCharRefsLoadAgainAndMissingFilesAreReported) {
  WriteModel(m_root + "characters/box.dfx");
  WriteTown({"box", "ghost"});
  PLevel* level = LoadTown();
  POCharRef* ghost = CharRef(level, "b");
  ASSERT_NE(ghost, nullptr);

  EXPECT_EQ(ghost->GetCharacter(), nullptr);
  EXPECT_NE(m_console.text_.find("Can't load Character 'ghost' for CharRef 'b' in Layer 'town'"),
            std::string::npos)
      << m_console.text_;

  // Char refs added to the live level load at once. Without the character dictionary the
  // first of a file loads its own texture dictionary, the clone for the second shares it,
  // and a unique char ref loads the file again.
  PLayer* town = static_cast<PLayer*>(level->GetLayerByName("town"));
  auto add = [town](const char* name, int unique) {
    POCharRef* charRef = POCharRef::CreateNamed(name);
    charRef->SetCharFileName("crate");
    charRef->SetDictionaryAllowed(0);
    charRef->SetUniqueCharacter(unique);
    town->AddChild(charRef);
    return charRef;
  };
  WriteModel(m_root + "characters/crate.dfx");
  POCharRef* first = add("first", 0);
  POCharRef* second = add("second", 0);
  POCharRef* unique = add("unique", 1);
  for (POCharRef* charRef : {first, second, unique}) {
    ASSERT_NE(charRef->GetCharacter(), nullptr) << charRef->GetName();
  }
  PTextureDictionary* textures = first->GetCharacter()->GetTextureDictionary();
  ASSERT_NE(textures, nullptr);
  EXPECT_EQ(second->GetCharacter()->GetTextureDictionary(), textures);
  EXPECT_EQ(FirstGeometry(second->GetCharacter()), FirstGeometry(first->GetCharacter()));
  EXPECT_NE(unique->GetCharacter()->GetTextureDictionary(), textures);
  EXPECT_NE(FirstGeometry(unique->GetCharacter()), FirstGeometry(first->GetCharacter()));

  // The last char ref of a character takes it along.
  const int characters = List(level)->GetCharacters().GetCount();
  town->RemoveChild(second);
  delete second;
  EXPECT_EQ(List(level)->GetCharacters().GetCount(), characters - 1);
  EXPECT_NE(first->GetCharacter()->GetTextureDictionary(), nullptr);
}

// Definitions: matched ignoring letter case; a "decal" character without one is reported;
// a missing file is written anew, empty.
TEST_F(LevelCharactersTest, DefinitionsApplyByNameIgnoringCase) {
  const std::string defs = m_root + PLevelCharacters::kCharDefsFile;
  {
    auto* category = new PCharInfoCategory;
    category->SetName("props");
    auto* definition = new PCharInfoDNode;
    definition->SetName("BOX");
    definition->SetDynamicObjectRadius(2.0f);
    category->AddCharDef(definition);
    PBaseArray<PNode> list;
    list.Add(category);
    fs::create_directories(fs::path(defs).parent_path());
    ASSERT_TRUE(SaveXmlNodeList(defs.c_str(), "CementCharDefs", list));
    delete category;
  }
  WriteModel(m_root + "characters/box.dfx");
  WriteModel(m_root + "characters/decalStripe.dfx");
  WriteModel(m_root + "characters/crate.dfx");
  WriteTown({"box", "decalStripe", "crate"});
  PLevel* level = LoadTown();
  PCharacter* box = CharRef(level, "a")->GetCharacter();
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->GetCharInfo(), nullptr);
  EXPECT_FLOAT_EQ(CharRef(level, "a")->GetDynamicObjectRadius(), 2.0f);
  EXPECT_EQ(CharRef(level, "c")->GetCharacter()->GetCharInfo(), nullptr);
  EXPECT_NE(m_console.text_.find("No char def for decalStripe\n"), std::string::npos);
  EXPECT_EQ(m_console.text_.find("No char def for crate"), std::string::npos);

  fs::remove(defs);
  GetGlobalMainGroup()->UnloadLevel();
  level = LoadTown();
  EXPECT_TRUE(fs::exists(defs)) << "a missing definitions file is made, empty";
  EXPECT_TRUE(List(level)->GetCharDefs().IsEmpty());

  // A file that cannot be read is reported and kept as it is, never overwritten.
  std::ofstream(defs, std::ios::binary | std::ios::trunc) << "<CementCharDefs><broken";
  GetGlobalMainGroup()->UnloadLevel();
  level = LoadTown();
  EXPECT_TRUE(List(level)->GetCharDefs().IsEmpty());
  std::ifstream kept(defs, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "<CementCharDefs><broken");
}

// In character-dictionary mode a char ref whose character the dictionary lacks is deleted
// when a layer of the live level adds it; the layer then leaves it alone.
TEST_F(LevelCharactersTest, AFailedDictionaryLoadDeletesTheCharRefAndTheLayerStops) {
  WriteModel(m_root + "characters/box.dfx");
  WriteTown({"box"});
  PLevel* level = LoadTown();
  PLayer* town = static_cast<PLayer*>(level->GetLayerByName("town"));
  const int objects = town->GetObjectCount();
  const int entries = level->GetOctree()->GetRoot()->GetSubtreeCount();
  GetSettings()->SetLoadCharDictionary(1);
  POCharRef* charRef = POCharRef::CreateNamed("lost");
  charRef->SetCharFileName("nowhere");
  charRef->SetDictionaryAllowed(1);
  const PNodeHandle<POCharRef> handle(charRef);
  town->AddChild(charRef);
  GetSettings()->SetLoadCharDictionary(0);
  EXPECT_EQ(handle.Get(), nullptr) << "the char ref is deleted";
  EXPECT_EQ(town->GetObjectCount(), objects);
  EXPECT_EQ(town->GetObjectByName("lost"), nullptr);
  EXPECT_EQ(level->GetOctree()->GetRoot()->GetSubtreeCount(), entries);
  EXPECT_EQ(List(level)->GetCharRefs().IndexOf(charRef), -1);
}

// In character-dictionary mode the char refs of the loading level whose characters are missing
// are deleted after the octree gave them entries: the entry is let go before it is freed, so the
// char ref's destructor never reads it.
TEST_F(LevelCharactersTest, AFailedDictionaryLoadWhileTheLevelLoadsLetsGoOfTheOctreeEntry) {
  WriteModel(m_root + "characters/box.dfx");
  WriteTown({"box", "nowhere", "box"});
  GetSettings()->SetLoadCharDictionary(1);
  GetSettings()->SetLoadCharBinaries(1);
  PLevel* level = LoadTown();
  GetSettings()->SetLoadCharDictionary(0);
  GetSettings()->SetLoadCharBinaries(0);
  // No dictionary holds their characters: every char ref goes, each after its entry.
  PLayer* town = static_cast<PLayer*>(level->GetLayerByName("town"));
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_EQ(town->GetObjectByName(name), nullptr) << name;
  }
  EXPECT_TRUE(List(level)->GetCharRefs().IsEmpty());
}

// The per-frame lists: a hidden char ref whose character's only per-frame behaviour is an
// animation player leaves the animated list at the next frame after re-evaluation.
TEST_F(LevelCharactersTest, HiddenCharactersWithOnlyAPlayerLeaveTheAnimatedList) {
  WriteModel(m_root + "characters/box.dfx");
  WriteTown({"box"});
  PLevel* level = LoadTown();
  POCharRef* charRef = CharRef(level, "a");
  PCharacter* character = charRef->GetCharacter();
  auto* player = new TestAniPlayer;
  player->SetName("aniPlayer");
  player->SetFrameMoveMode(PDNode::kFrameMoveFirst);
  character->AddChild(player);
  character->UpdateStatic();
  EXPECT_EQ(character->GetStatic(), 0) << "a character with an animation player is not static";
  PLevelCharacters* list = List(level);
  list->SetForReevaluation(character);
  list->FrameMove(0.1f);
  EXPECT_EQ(list->GetAnimated().IndexOf(character), 0);
  charRef->SetVisible(0);
  EXPECT_EQ(list->GetReevaluation().IndexOf(character), 0) << "hiding flags it";
  list->FrameMove(0.1f);
  EXPECT_EQ(list->GetAnimated().IndexOf(character), -1);
  EXPECT_TRUE(list->GetReevaluation().IsEmpty());
}

// Each frame before the level moves, the level master clears the changed flag of every
// animation control of every character, and of no other node.
TEST_F(LevelCharactersTest, TheFramesResetClearsEveryCharactersAnimationControls) {
  WriteModel(m_root + "characters/box.dfx");
  WriteTown({"box", "box"});
  PLevel* level = LoadTown();
  std::vector<PAniController*> controls;
  for (const char* name : {"a", "b"}) {
    PCharacter* character = CharRef(level, name)->GetCharacter();
    ASSERT_NE(character, nullptr) << name;
    auto* control = PAniController::CreateNamed("control");
    character->AddChild(control);
    ASSERT_EQ(character->GetAniControllers().IndexOf(control), 0) << name;
    control->SetChanged();
    controls.push_back(control);
  }
  LevelMasterProvider().ResetCharacterAnimControls(nullptr);
  for (PAniController* control : controls) {
    EXPECT_TRUE(control->IsChanged()) << "no level, nothing cleared";
  }
  LevelMasterProvider().ResetCharacterAnimControls(level);
  for (PAniController* control : controls) {
    EXPECT_FALSE(control->IsChanged()) << control->GetParent()->GetName();
  }
}

// File-name suffix: tried first, and only when the name lacks it.
TEST_F(LevelCharactersTest, SuffixedNamesAreFoundFirst) {
  WriteModel(m_root + "characters/box.dfx");
  WriteModel(m_root + "characters/box_hd.dfx");
  WriteTown({"box"});
  PLevel* level = LoadTown();
  PLevelCharacters* list = List(level);
  PCharacter* plain = CharRef(level, "a")->GetCharacter();
  auto* suffixed = new PCharacter;
  suffixed->SetName("box_hd");
  list->AddCharacter(suffixed, 0);
  GetSettings()->SetFileNameSuffix("_hd");
  EXPECT_EQ(list->GetCharacterByName("box"), suffixed);
  EXPECT_EQ(list->GetCharacterByName("box_hd"), suffixed);
  list->RemoveCharacter(suffixed);
  EXPECT_EQ(list->GetCharacterByName("box"), plain);
  GetSettings()->SetFileNameSuffix("");
  delete suffixed;
}

// The script module's character functions read the current level's list: its living
// characters by index, the first of a name; nothing outside the list.
TEST_F(LevelCharactersTest, TheScriptFunctionsReadTheCurrentLevelsCharacters) {
  WriteModel(m_root + "characters/box.dfx");
  WriteTown({"box", "box"});
  PLevel* level = LoadTown();
  ASSERT_EQ(GetCurrentLevelCharacters(), List(level));
  IScriptCharacters& script = ScriptCharacters();
  EXPECT_EQ(script.GetCharacterCount(), 2);
  EXPECT_EQ(script.GetCharacter(0), CharRef(level, "a")->GetCharacter());
  EXPECT_EQ(script.GetCharacter(1), CharRef(level, "b")->GetCharacter());
  for (int outside : {-1, 2}) {
    EXPECT_EQ(script.GetCharacter(outside), nullptr) << outside;
  }
  EXPECT_EQ(script.GetCharacterByName("box"), CharRef(level, "a")->GetCharacter());
  EXPECT_EQ(script.GetCharacterByName("ghost"), nullptr);
}

// A log channel that keeps what it is sent.
class LogText : public PLogChannel {
 public:
  LogText() { GetLogMaster()->AddChannel(this); }
  ~LogText() override { GetLogMaster()->RemoveChannel(this); }
  void Write(const char* text) override { text_ += text; }
  std::string text_;
};

// A character file name is a path under the data root. One that leaves it, with slashes,
// backslashes or as an absolute path, loads nothing from outside and is logged, in a layer's
// XML as in a scene statement; from an outside level only a plain name loads.
TEST_F(LevelCharactersTest, CharacterFileNamesStayInsideTheDataFolder) {
  ScopedInstall<ILevelImport> import(&GetSceneImport());
  WriteModel(m_root + "characters/box.dfx");
  fs::create_directories(m_dir + "/outside");
  WriteModel(m_dir + "/outside/evil.dfx");
  std::ofstream(m_dir + "/outside/evil.prc") << "";
  const std::string absolute = m_dir + "/outside/evil";
  struct Case {
    const char* file;
    bool trusted;    // loads for a trusted level
    bool untrusted;  // loads for an outside level
  };
  const Case cases[] = {
      {"box", true, true},
      {"sub/../box", true, false},
      {"../../../../outside/evil", false, false},
      {"..\\..\\..\\..\\outside\\evil", false, false},
      {absolute.c_str(), false, false},
  };
  std::vector<const char*> files;
  for (const Case& c : cases) {
    files.push_back(c.file);
  }
  for (const bool scene : {false, true}) {
    if (scene) {
      fs::remove(m_root + "layers/town_cement.xml");
      PTokenWriter tokens;
      char name[2] = "a";
      for (const char* file : files) {
        tokens.Begin("CharacterRef", name).Field("characterFileName").String(file).End();
        ++name[0];
      }
      Write("layers/town.pra", tokens.GetBytes());
    } else {
      WriteTown(files);
    }
    for (const bool trusted : {true, false}) {
      SCOPED_TRACE(std::string(scene ? "scene statement" : "layer XML") +
                   (trusted ? ", trusted" : ", outside"));
      LogText log;
      GetGlobalMainGroup()->SetNextLevelTrusted(trusted);
      PLevel* level = LoadTown();
      ASSERT_EQ(level->IsTrusted(), trusted);
      char name[2] = "a";
      for (const Case& c : cases) {
        POCharRef* charRef = CharRef(level, name);
        const std::string refused = std::string("outside/evil' of '") + name + "'";
        ++name[0];
        ASSERT_NE(charRef, nullptr) << c.file;
        const bool loads = trusted ? c.trusted : c.untrusted;
        PCharacter* character = charRef->GetCharacter();
        EXPECT_EQ(character != nullptr, loads) << c.file;
        if (character != nullptr) {
          EXPECT_STRNE(character->GetName(), "evil");
        }
        if (!loads && std::strstr(c.file, "outside") != nullptr) {
          EXPECT_NE(log.text_.find(refused), std::string::npos) << c.file << "\n" << log.text_;
        }
      }
      EXPECT_EQ(log.text_.find("/outside/evil.prc'"), std::string::npos) << log.text_;
    }
  }
}

// An outside level's character of a model of the data root (the game's own) reads its
// entities with the game's trust: a route's command is kept. The same entities beside a model
// of the level's own folder lose it, and the script companion of either still does not run.
TEST_F(LevelCharactersTest, AnOutsideLevelsGameModelsReadTheirEntitiesWithTheGamesTrust) {
  ScopedInstall<ILevelImport> import(&GetSceneImport());
  const std::string entities =
      "<layerEntities><entity name=\"fuseEntity\"><Behaviours>"
      "<behaviour type=\"RouteEvent\" name=\"fuse\"><EventInCommand>x = 1</EventInCommand>"
      "</behaviour></Behaviours></entity></layerEntities>";
  for (const std::string folder : {"characters/", "levels/city/characters/"}) {
    WriteModel(m_root + folder + (folder == "characters/" ? "box" : "crate") + ".dfx");
  }
  Write("characters/box.xml", entities);
  Write("characters/box_Attributes.py", "x = 1\n");
  Write("levels/city/characters/crate.xml", entities);
  WriteTown({"box", "crate"});
  m_console.files_.clear();
  LogText log;
  GetGlobalMainGroup()->SetNextLevelTrusted(false);
  PLevel* level = LoadTown();
  ASSERT_FALSE(level->IsTrusted());
  for (const auto& [name, kept] : {std::pair{"a", true}, std::pair{"b", false}}) {
    POCharRef* charRef = CharRef(level, name);
    ASSERT_NE(charRef, nullptr) << name;
    PCharacter* character = charRef->GetCharacter();
    ASSERT_NE(character, nullptr) << name;
    // Outside, the level's own entities make no route at all.
    PDNode* fuse = character->GetDependencyNodeByName("fuse");
    const char* command = fuse != nullptr && fuse->IsOfType(PRouteEvent::s_typeId)
                              ? static_cast<PRouteEvent*>(fuse)->GetEventInCommand()
                              : nullptr;
    EXPECT_EQ(command != nullptr && std::string(command) == "x = 1", kept) << name;
  }
  EXPECT_NE(log.text_.find("class 'PRouteEvent' may not be created here"), std::string::npos)
      << log.text_;
  EXPECT_EQ(m_console.files_.find("box_Attributes.py"), std::string::npos) << m_console.files_;
  level->FrameMove(1.0f / 60.0f);
  GetGlobalMainGroup()->UnloadLevel();
  GetImportMaster().Clear();
}

// An outside level's packed character of the data root (the game's own) is read with the
// game's trust, and a second char ref's copy of it keeps what it holds; the same record in the
// level's own folder loses the route.
TEST_F(LevelCharactersTest, AnOutsideLevelsInstalledPackedCharactersKeepTheirClasses) {
  ScopedInstall<ILevelImport> import(&GetSceneImport());
  for (const std::string path : {"characters/pack.pcb", "levels/city/characters/ownPack.pcb"}) {
    fs::create_directories(fs::path(m_root + path).parent_path());
    PCharacter stored;
    stored.SetName("stored");
    // A switch frame in the model: the copy's objects are made anew from its clump.
    RpClump* clump = MakeClump();
    RwFrame* lever = RwFrame::Create();
    lever->SetName("lever");
    lever->SetTypeName("ObjSwitch");
    RwFrame::AddChild(RpClump::GetFrame(clump), lever);
    stored.SetClump(clump);
    if (PObject* root = stored.GetRootObject()) {
      stored.RemoveChild(root);  // rebuilt from the model when read
    }
    auto* fuse = new PRouteEvent;
    fuse->SetName("fuse");
    fuse->SetEventInCommand("x = 1");
    stored.AddChild(fuse);
    PStream stream;
    ASSERT_EQ(stream.OpenWrite((m_root + path).c_str()), 1);
    stored.WriteToStream(&stream);
    ASSERT_EQ(stream.Close(), 1);
    if (PObject* root = stored.GetRootObject()) {
      stored.AddChild(root);
    }
  }
  WriteTown({"pack", "pack", "ownPack"});
  LogText log;
  GetGlobalMainGroup()->SetNextLevelTrusted(false);
  PLevel* level = LoadTown();
  ASSERT_FALSE(level->IsTrusted());
  for (const auto& [name, kept] :
       {std::pair{"a", true}, std::pair{"b", true}, std::pair{"c", false}}) {
    POCharRef* charRef = CharRef(level, name);
    ASSERT_NE(charRef, nullptr) << name;
    PCharacter* character = charRef->GetCharacter();
    ASSERT_NE(character, nullptr) << name;
    PDNode* fuse = character->GetDependencyNodeByName("fuse");
    EXPECT_EQ(fuse != nullptr && fuse->IsOfType(PRouteEvent::s_typeId), kept) << name;
    PNode* lever = character->GetNodeByName("lever");
    EXPECT_EQ(lever != nullptr && lever->IsOfType(PObjSwitch::s_typeId), kept) << name;
  }
  EXPECT_NE(log.text_.find("class 'PRouteEvent' may not be created here"), std::string::npos)
      << log.text_;
  level->FrameMove(1.0f / 60.0f);
  GetGlobalMainGroup()->UnloadLevel();
  GetImportMaster().Clear();
}

// Characters load in InitAfterLoad, after the layers: an outside level's load is untrusted
// to its end, so a character's companion scripts are ignored there and the untrusted scope
// lasts to the level's first frame. Loaded trusted, the same level differs only in them.
TEST_F(LevelCharactersTest, AnOutsideLevelStaysUntrustedThroughItsCharactersAndFirstFrame) {
  ScopedInstall<ILevelImport> import(&GetSceneImport());
  WriteModel(m_root + "characters/box.dfx");
  PTokenWriter tokens;
  tokens.Begin("Transform", "lid").End();
  Write("characters/box.prc", tokens.GetBytes());
  Write("characters/box_Attributes.py", "x = 1\n");
  WriteTown({"box"});
  for (const bool trusted : {true, false}) {
    SCOPED_TRACE(trusted ? "trusted" : "outside");
    m_console.files_.clear();
    LogText log;
    GetGlobalMainGroup()->SetNextLevelTrusted(trusted);
    PLevel* level = LoadTown();
    ASSERT_EQ(level->IsTrusted(), trusted);
    POCharRef* charRef = CharRef(level, "a");
    ASSERT_NE(charRef, nullptr);
    ASSERT_NE(charRef->GetCharacter(), nullptr) << "the character loads either way";
    EXPECT_EQ(m_console.files_.find("box_Attributes.py") != std::string::npos, trusted)
        << m_console.files_;
    EXPECT_EQ(log.text_.find("box_Attributes.py ignored") != std::string::npos, !trusted)
        << log.text_;
    EXPECT_EQ(level->InOutsideLoad(), !trusted);
    EXPECT_EQ(IsScriptTrustedLoad(), trusted) << "until the first frame";
    level->FrameMove(1.0f / 60.0f);
    EXPECT_FALSE(level->InOutsideLoad());
    EXPECT_TRUE(IsScriptTrustedLoad());
  }
  // The import side keeps the texture dictionaries of every load until it is cleared.
  GetGlobalMainGroup()->UnloadLevel();
  GetImportMaster().Clear();
}

}  // namespace

// A char ref that a motion path moves is marked path driven, which is what the collision
// groups sort by; other nodes are not char refs and stay unmarked.
TEST_F(LevelCharactersTest, MotionPathsMarkTheirCharRefsPathDriven) {
  POCharRef* charRef = POCharRef::CreateNamed("car");
  PObject* plain = PObject::CreateNamed("post");
  EXPECT_EQ(CollisionCharRefs().GetPathDriven(charRef), 0);
  MotionPathCharRefs().SetMovedByMotionPath(charRef, 1);
  MotionPathCharRefs().SetMovedByMotionPath(plain, 1);
  EXPECT_EQ(charRef->GetPathDriven(), 1);
  EXPECT_EQ(CollisionCharRefs().GetPathDriven(charRef), 1);
  EXPECT_EQ(CollisionCharRefs().GetPathDriven(plain), 0);
  MotionPathCharRefs().SetMovedByMotionPath(charRef, 0);
  EXPECT_EQ(CollisionCharRefs().GetPathDriven(charRef), 0);
  delete plain;
  delete charRef;
}

namespace {

// A right-side joint's partner: only the trailing "R" turns into "L".
// A packed clip is read for the character's first animation controller and appended to it;
// without such a controller, or from a record cut short, no clip is made.
TEST_F(LevelCharactersTest, APackedClipJoinsTheFirstAnimationController) {
  PAniClip stored;
  stored.SetName("walk");
  stored.SetStartFrame(2.0f);
  stored.SetEndFrame(12.0f);
  stored.SetFps(30.0f);
  const std::vector<std::uint8_t> record = WriteRecord(stored);
  PCharacter* character = PCharacter::CreateNamed("hero");
  auto read = [&](std::size_t size) {
    PStream in;
    in.OpenReadMemory(record.data(), std::uint32_t(size));
    const bool made = ImportCharacters().ReadPackedClip(character, "walk", &in);
    in.Close();
    return made;
  };
  EXPECT_FALSE(read(record.size())) << "a character without a controller";
  auto* controller = PAniController::CreateNamed("control");
  character->AddChild(controller);
  ASSERT_TRUE(read(record.size()));
  ASSERT_EQ(controller->GetAniClips().GetCount(), 1);
  PAniClip* clip = controller->GetAniClips()[0];
  EXPECT_STREQ(clip->GetName(), "walk");
  EXPECT_EQ(clip->GetAniControl(), controller);
  EXPECT_EQ(clip->GetStartFrame(), 2.0f);
  EXPECT_EQ(clip->GetEndFrame(), 12.0f);
  EXPECT_EQ(clip->GetFps(), 30.0f);
  EXPECT_FALSE(read(record.size() / 2));
  EXPECT_EQ(controller->GetAniClips().GetCount(), 1);
  delete character;
}

TEST(CharacterMirrorTest, OnlyTheTrailingRBecomesL) {
  const std::pair<const char*, const char*> cases[] = {
      {"RightArmR", "RightArmL"}, {"legR", "legL"}, {"R", "L"}, {"Rib", "Rib"}, {"", ""}};
  for (const auto& [name, partner] : cases) {
    EXPECT_STREQ(PCharacter::MirrorPartnerName(name).c_str(), partner) << name;
  }
}

}  // namespace

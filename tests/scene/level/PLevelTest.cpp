/*
 * Checks what a loaded level answers and keeps: lookups by object and layer name, render and debug
 * lists, shared character pools, binary layer files, the layer dictionary, and the view that the
 * engine gets through the level master. The fixture loads two ordinary layers and a screen layer
 * while the level is not yet initialised, so those loads happen at once. Tests then add nodes
 * straight to these layers and question the level; those that need a running level call
 * InitAfterLoad themselves.
 */
#include "engine/replay/PLevelReplay.h"
#include "scene/level/PLevel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LevelTestSupport.h"
#include "render/stream/PStream.h"
#include "engine/PBehaviour.h"
#include "engine/PSettings.h"
#include "engine/ILevelMaster.h"
#include "engine/PXMLDocument.h"
#include "engine/script/PScriptServices.h"
#include "engine/PXmlNodes.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/PSharedCharacter.h"
#include "scene/chars/PTrafficCharServer.h"
#include "scene/level/PLayer.h"
#include "scene/level/PMainGroup.h"
#include "scene/level/PScreenGroup.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PObject.h"
#include "scene/chars/SceneCharsEntry.h"

using leveltest::Calls;
using leveltest::LevelTest;
using Strings = std::vector<std::string>;

namespace {

// The new object becomes a child of the group, and callers use the returned pointer only to look
// at it, without deleting it.
PObject* AddObject(PGroup* group, const char* name) {
  auto* object = new PObject;
  object->SetName(name);
  group->AddChild(object);
  return object;
}

// Layers "a" and "b" read as scene files, and the screen layer "hud".
class PLevelTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // Off while the three ".pra" layers below are read. Tests of binary layers turn it on
    // afterwards, which does not touch the layers already loaded.
    GetSettings()->SetLoadLayerBinaries(0);
    for (const char* name : {"a", "b", "hud"}) {
      Write(std::string("layers/") + name + ".pra", "scene");
    }
    m_level = Load();
    // The order of these loads fixes the indices the tests use: the main group is 0, "a" is 1 and
    // "b" is 2. "hud" goes to the screens and takes no index.
    m_a = m_level->LoadLayer("a");
    m_b = m_level->LoadLayer("b");
    m_hud = m_level->LoadScreenLayer("hud");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the three
    // layers without checking them.
    ASSERT_NE(m_a, nullptr);
    ASSERT_NE(m_b, nullptr);
    ASSERT_NE(m_hud, nullptr);
  }
  // Writes the record of a layer holding objects of the given names to file (under the root).
  void WriteBinaryLayer(const std::string& file, const char* layerName,
                        const std::vector<const char*>& objects) {
    // The temporary layer writes its own record, so the file always has the format that the layer
    // code itself produces.
    PLayer layer;
    layer.SetName(layerName);
    for (const char* object : objects) {
      AddObject(&layer, object);
    }
    Write(file, "");
    PStream stream;
    // A failed ASSERT leaves only this helper; the calling test goes on and has to notice the
    // missing layer itself.
    ASSERT_EQ(stream.OpenWrite((m_root + file).c_str()), 1);
    layer.WriteToStream(&stream);
    // Checked as well, because buffered bytes go out at the close and a failed write may show up
    // only here.
    ASSERT_EQ(stream.Close(), 1);
  }
  PLevel* m_level = nullptr;
  // The layer pointers lead into the level. After a test unloads or reloads a layer, its pointer
  // must not be used again.
  PLayer* m_a = nullptr;
  PLayer* m_b = nullptr;
  PLayer* m_hud = nullptr;
};

// Each layer gets one object that the other lacks, so a hit in the wrong layer cannot go
// unnoticed.
TEST_F(PLevelTest, LayerPathsSearchOnlyTheNamedLayer) {
  PObject* x = AddObject(m_a, "x");
  PObject* y = AddObject(m_b, "y");
  const struct {
    const char* name;
    PDNode* found;
  } cases[] = {
      {"a|x", x},        // in the named layer
      {"b|x", nullptr},  // the named layer only, although "a" has it
      {"x", x},          // no bar: every layer in order
      {"y", y},
      {"zz|x", nullptr},  // no such layer: the whole name, bar included, in every layer
      {"|x", x},          // a leading bar: the whole name, as each layer reads it
      {"a", nullptr},     // a layer's name: the empty name in that layer only
      {nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    EXPECT_EQ(m_level->GetObjectByName(c.name), c.found);
  }
  EXPECT_EQ(m_level->GetLayerByName("a"), m_a);
  EXPECT_EQ(m_level->GetLayerRefByLayerName("b")->GetLayer(), m_b);
  EXPECT_EQ(m_level->GetGroup(2), m_b);
  EXPECT_EQ(m_level->GetGroupCount(), 3) << "the main group, a and b";
}

TEST_F(PLevelTest, ScreenLayersAreFoundOnlyWhenNoLayerHasTheName) {
  EXPECT_EQ(m_level->GetLayerByName("hud"), m_hud);
  EXPECT_TRUE(m_hud->IsOfType(PScreenGroup::s_typeId));
  EXPECT_EQ(m_hud->GetLayerRefNode(), nullptr) << "no back link to a screen reference";
  EXPECT_EQ(m_level->GetLayerRefByLayerName("hud"), nullptr);
  EXPECT_EQ(m_a->GetRenderQueueContainer(), m_level->GetRenderQueueContainer());
  EXPECT_NE(m_hud->GetRenderQueueContainer(), m_level->GetRenderQueueContainer())
      << "screen layers draw through the screens' queues";

  Write("layers/hud2.pra", "scene");
  PLayerRef* ref = m_level->AddLayerRef("hud2");
  EXPECT_EQ(ref->GetState(), PLayerRef::kUnloaded) << "added, not loaded";
  ref->ScheduleLoad(PLayerRef::kLoaded);
  // The lookup goes by the layer's present name, not by its file. After the renaming "hud" exists
  // both as an ordinary layer and as a screen layer, and the answer changes from the screen layer
  // to this one.
  ref->GetLayer()->SetName("hud");
  EXPECT_EQ(m_level->GetLayerByName("hud"), ref->GetLayer()) << "the ordinary layer first";
}

TEST_F(PLevelTest, Registries) {
  PObject target;
  m_level->AddRenderTarget(&target);
  // Adding the same target again changes nothing, so a single removal is enough, and removing it
  // once more is ignored.
  m_level->AddRenderTarget(&target);
  EXPECT_EQ(m_level->GetRenderTargets().GetCount(), 1);
  m_level->RemoveRenderTarget(&target);
  m_level->RemoveRenderTarget(&target);
  EXPECT_EQ(m_level->GetRenderTargets().GetCount(), 0);

  m_level->AddRenderHelper(&target);
  EXPECT_EQ(m_level->GetRenderHelpers().GetCount(), 0) << "RenderHelpers is off";
  GetSettings()->SetRenderHelpers(1);
  // The earlier request was dropped and not kept for later: after the setting is turned on and the
  // target added again, the count is 1 and not 2.
  m_level->AddRenderHelper(&target);
  EXPECT_EQ(m_level->GetRenderHelpers().GetCount(), 1);

  const float from[3] = {0, 1, 2};
  const float to[3] = {3, 4, 5};
  m_level->AddDebugLine(from, to, 1.0f, 0.5f, 0.0f);
  ASSERT_EQ(m_level->GetDebugLines().GetCount(), 1);
  const PDebugLine& line = m_level->GetDebugLines()[0];
  // The colour parts are scaled by 255 and cut off, not rounded: 0.5 gives 127.5 and so 127. The
  // fourth entry, which the caller does not pass, is 255.
  EXPECT_EQ(std::vector<int>(line.colour, line.colour + 4), (std::vector<int>{255, 127, 0, 255}));
  EXPECT_EQ(line.to[2], 5.0f);

  // Every level owns a traffic manager and a replay, which records from the level's start.
  EXPECT_NE(m_level->GetLevelTraffic(), nullptr);
  ASSERT_NE(m_level->GetLevelReplay(), nullptr);
  // The replay exists from the load on, but it starts to record only with InitAfterLoad, which
  // this test does not call.
  EXPECT_FALSE(m_level->GetLevelReplay()->IsRecording());
}

TEST_F(PLevelTest, SharedCharacterBehavioursShareOnePoolOfTheLevel) {
  StartEntry(SceneCharsEntry());
  // The name is what ties behaviours together: both "taxis", although in different layers, have to
  // end up with the same pool.
  auto* first = PSharedCharacterBehaviour::CreateNamed("taxis");
  first->SetCharCount(2);
  m_a->AddChild(first);
  auto* second = PSharedCharacterBehaviour::CreateNamed("taxis");
  second->SetCharCount(3);
  m_b->AddChild(second);
  // The layers' pre-initialisation makes one pool; the level sizes it after loading, in the
  // first behaviour's layer.
  m_level->InitAfterLoad();
  ASSERT_EQ(m_level->GetSharedCharacters().GetCount(), 1);
  PSharedCharacter* pool = m_level->GetSharedCharacters()[0];
  EXPECT_STREQ(pool->GetName(), "taxis");
  // The pool is as large as the largest request, not the sum: counts of 2 and 3 give 3 slots,
  // numbered 0 to 2.
  EXPECT_EQ(pool->GetSlotCount(), 3);
  // Taken as handles because a handle turns null when its node is deleted, which the checks after
  // the cleanups rely on.
  PNodeHandle<POCharRef> last = pool->GetCharRef(2);
  PNodeHandle<POCharRef> firstRef = pool->GetCharRef(0);
  EXPECT_STREQ(last->GetName(), "taxis_Shared2");
  EXPECT_EQ(last->GetParentGroup(), m_a);

  // A pool made once the level is initialised is sized at once.
  auto* buses = PSharedCharacterBehaviour::CreateNamed("buses");
  buses->SetCharCount(1);
  m_b->AddChild(buses);
  // Called by hand because the level's own pre pass is over by the time this behaviour is added.
  buses->PreInitOnce(m_b);
  ASSERT_EQ(m_level->GetSharedCharacters().GetCount(), 2);
  EXPECT_EQ(m_level->GetSharedCharacters()[1]->GetSlotCount(), 1);

  // With the request for 3 gone, the largest one left is 2, so the pool shrinks and slot 2 is
  // deleted. Slot 0 lives on until the first behaviour is cleaned up too.
  second->FinalCleanup();
  EXPECT_EQ(pool->GetSlotCount(), 2);
  EXPECT_EQ(last.Get(), nullptr) << "released and deleted";
  // The last behaviour takes the pool with it.
  first->FinalCleanup();
  // The "buses" pool is the one that remains.
  EXPECT_EQ(m_level->GetSharedCharacters().GetCount(), 1);
  EXPECT_EQ(firstRef.Get(), nullptr);
  StopEntry(SceneCharsEntry());
}

TEST_F(PLevelTest, GroupsByNameReuseOneList) {
  m_level->InitAfterLoad();
  // The result is a reference to a list that the next call fills anew. After the call for "b"
  // below, first also shows the match for "b", so a caller has to use or copy the entries before
  // asking again.
  PBaseArray<PGroup>& first = m_level->GetGroupsByName("a");
  ASSERT_EQ(first.GetCount(), 1);
  EXPECT_EQ(first[0], m_a);
  PBaseArray<PGroup>& second = m_level->GetGroupsByName("b");
  EXPECT_EQ(&first, &second);
  ASSERT_EQ(second.GetCount(), 1);
  EXPECT_EQ(second[0], m_b) << "only the second call's matches";

  GetSettings()->SetFileNameSuffix("Touch");
  // With the suffix "Touch" set, a search for "a" takes groups called "a" and groups called
  // "aTouch".
  m_b->SetName("aTouch");
  PBaseArray<PGroup>& suffixed = m_level->GetGroupsByName("a");
  ASSERT_EQ(suffixed.GetCount(), 2);
  EXPECT_EQ(suffixed[1], m_b) << "name + suffix after the plain matches";
}

// The objects are listed in their record's order, and one added later after them.
TEST_F(PLevelTest, ABinaryLayerReadsItsRecord) {
  GetSettings()->SetLoadLayerBinaries(1);
  // The names are not in alphabetical order, so a list that was sorted on the way through the file
  // would fail.
  const std::vector<const char*> names = {"crate", "barrel", "lamp", "bench", "sign"};
  WriteBinaryLayer("layers/stored.pbl", "stored", names);
  PLayer* layer = m_level->LoadLayer("stored");
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->GetObjectCount(), int(names.size()));
  for (int i = 0; i < int(names.size()); ++i) {
    // The object list and the child list are two views of the same nodes and have to agree entry
    // by entry.
    EXPECT_EQ(layer->GetObject(i), layer->GetChild(i)) << i;
    EXPECT_STREQ(layer->GetObject(i)->GetName(), names[std::size_t(i)]) << i;
  }
  // The path is the name as it was asked for, with neither the folder nor ".pbl".
  EXPECT_STREQ(layer->GetFilePath(), "stored");
  EXPECT_NE(m_level->GetObjectByName("stored|barrel"), nullptr);
  PObject* late = AddObject(layer, "late");
  ASSERT_EQ(layer->GetObjectCount(), int(names.size()) + 1);
  EXPECT_EQ(layer->GetObject(int(names.size())), late);
}

// The file search opens the binary file it finds and reads that one: the first name (suffixed,
// plain, "_cement") in the first folder (the level's, then the data root's) that has one.
TEST_F(PLevelTest, ABinaryLayerIsReadFromTheFileTheSearchFinds) {
  GetSettings()->SetLoadLayerBinaries(1);
  const struct {
    const char* suffix;
    const char* layer;
    std::vector<std::pair<const char*, const char*>> files;  // file, its object
    // The name of the one object in the file that has to be read.
    const char* read;
  } cases[] = {
      {"Touch",
       "b1",
       {{"layers/b1.pbl", "plain"},
        {"layers/b1Touch.pbl", "suffixed"},
        {"layers/b1_cement.pbl", "cement"}},
       "suffixed"},
      {"", "b2", {{"layers/b2.pbl", "plain"}, {"layers/b2_cement.pbl", "cement"}}, "plain"},
      {"Touch", "b3", {{"layers/b3_cement.pbl", "cement"}}, "cement"},
      {"", "b4", {{"layers/b4.pbl", "root"}, {"levels/city/layers/b4.pbl", "level"}}, "level"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layer);
    GetSettings()->SetFileNameSuffix(c.suffix);
    for (const auto& [file, object] : c.files) {
      // Each file holds a single object named after its kind, so the object found in the layer
      // tells which file was read.
      WriteBinaryLayer(file, c.layer, {object});
    }
    PLayer* layer = m_level->LoadLayer(c.layer);
    ASSERT_NE(layer, nullptr);
    // One object only: the contents of the other candidates are not merged in.
    EXPECT_EQ(layer->GetObjectCount(), 1);
    EXPECT_NE(layer->GetChildByName(c.read), nullptr);
  }
}

TEST_F(PLevelTest, AnOpenEditorDocumentGivesItsLayerWithoutAFileSearch) {
  PXMLDocument document;
  document.Create("level");
  PLayer source;
  source.SetName("edited");
  AddObject(&source, "bench");
  // Puts the live layer into the document. No file called "edited" is written, so the "bench"
  // found below can only come from here.
  document.AddNodeElement(&source);
  PLevel::AddLayerDocument(&document);
  PLevel::AddLayerDocument(&document);
  PLayer* layer = m_level->LoadLayer("edited");
  // Documents are registered with the class and not with one level, so the entry would outlast
  // this test's level. As document is a local, it has to be taken out before it goes out of scope.
  PLevel::RemoveLayerDocument(&document);
  ASSERT_NE(layer, nullptr);
  EXPECT_NE(layer->GetChildByName("bench"), nullptr);
  EXPECT_EQ(Calls().back(), "progress.update") << "no scene file read";
}

// A dictionary that hands out one stored layer.
class OneLayerDictionary : public PNullLayerDictionary {
 public:
  // Gives out the layer once; a second request or another name gets null. The layer is made on the
  // spot and not kept here, so it passes to the caller.
  PLayer* TakeLayer(const char* name) override {
    if (std::string(name) != "stored" || taken) {
      return nullptr;
    }
    taken = true;
    PLayer* layer = PLayer::Create("stored");
    AddObject(layer, "fromDictionary");
    return layer;
  }
  bool taken = false;
};

// Replaces only the creation of the dictionary, so the other calls still go to the recording
// fakes. A new dictionary is made per call and not kept here, which leaves its release to the
// caller.
class DictionaryImport : public leveltest::RecordingNeighbours {
 public:
  ILayerDictionary* CreateLayerDictionary() override { return new OneLayerDictionary; }
};

// Runs without the fixture, so it registers the types, creates the fakes, loads and unloads the
// level and resets the settings by itself.
TEST(PLevelDictionaryTest, LayersComeFromTheDictionaryUnlessAbsentAtInitialisation) {
  // A static local is initialised once, so the types are registered a single time however often
  // the test runs in one process. The comma expression runs the call and then gives true.
  static const bool registered = (RegisterAllTypes(), true);
  (void)registered;
  // Has to exist before LoadLevel, during which the level asks for its dictionary.
  DictionaryImport fakes;
  GetSettings()->SetLoadLayerDictionary(1);
  GetGlobalMainGroup()->LoadLevel("levels\\city\\world");
  PLevel* level = GetGlobalMainGroup()->GetLevel();
  PLayerRef* late = level->AddLayerRef("stored");
  level->InitAfterLoad();
  // A reference that is still unloaded when the level is initialised gets this mark and bypasses
  // the dictionary. Its load below therefore lacks the "fromDictionary" child, and the stored
  // layer is still there to be taken.
  EXPECT_EQ(late->GetNoDictionary(), 1) << "not loaded at the initialisation";
  late->ScheduleLoad(PLayerRef::kLoaded);
  EXPECT_EQ(late->GetLayer()->GetChildByName("fromDictionary"), nullptr);

  PLayer* layer = level->LoadLayer("stored");
  EXPECT_EQ(layer, nullptr) << "the level runs: the load waits";
  // LoadLayer added a second reference for the same name at the end of the list. It was not there
  // at the initialisation, so it carries no mark and its load takes the layer from the dictionary.
  PLayerRef* ref = level->GetLayerRefs()[level->GetGroupCount() - 1];
  ref->ProcessSchedule();
  ASSERT_NE(ref->GetLayer(), nullptr);
  EXPECT_NE(ref->GetLayer()->GetChildByName("fromDictionary"), nullptr);
  GetGlobalMainGroup()->UnloadLevel();
  // The settings are shared by the whole process, so the dictionary switch would otherwise carry
  // over into later tests.
  GetSettings()->ResetToDefaults();
}

TEST_F(PLevelTest, VisibilityRetiredObjectsAndReloads) {
  PObject* crate = AddObject(m_a, "crate");
  m_a->SetVisible(0);
  EXPECT_EQ(m_a->GetVisible(), 0);
  EXPECT_EQ(crate->GetVisible(), 1) << "objects keep their own flag";

  // Takes the object out of the layer's list and finalises it, but the node itself stays in memory
  // for now, which is why its state can still be read below.
  m_a->RetireObject(crate);
  EXPECT_EQ(m_a->GetObjectCount(), 0);
  EXPECT_EQ(m_a->GetRetiredObjectCount(), 1);
  EXPECT_EQ(crate->GetNodeState(), 2) << "cleaned up at once";
  m_level->ScheduleLayerUnload("b");
  // Unloading "b" also frees what "a" had retired, so from here on both crate and m_b point to
  // deleted nodes.
  m_level->GetLayerRefByLayerName("b")->ProcessSchedule();
  EXPECT_EQ(m_a->GetRetiredObjectCount(), 0) << "any unload deletes the retired objects";

  PLayerRef* ref = m_level->GetLayerRefByLayerName("a");
  // Read beforehand because the count goes on from the load the fixture has already made.
  const int loads = ref->GetLoadCount();
  ref->ReloadLayer();
  // Carries out the reload. Afterwards the layer is loaded again, the count has gone up by exactly
  // one and the request is back to 0.
  ref->ProcessSchedule();
  EXPECT_EQ(ref->GetState(), PLayerRef::kLoaded);
  EXPECT_EQ(ref->GetLoadCount(), loads + 1);
  EXPECT_EQ(ref->GetReloadRequest(), 0);
}

TEST_F(PLevelTest, TheEngineReachesTheLevelThroughTheMainGroup) {
  ILevelMaster& master = LevelMaster();
  EXPECT_EQ(master.CurrentLevel(), m_level);
  EXPECT_FALSE(master.DebugCameraActive(m_level));
  master.SetDebugCameraActive(m_level, true);
  EXPECT_TRUE(master.DebugCameraActive(m_level));
  master.SetDebugCameraActive(m_level, false);

  Write("layers/c.pra", "scene");
  EXPECT_TRUE(ScriptServices().AddLayerRef("c", false));
  PLayerRef* c = m_level->GetLayerRefByLayerName("c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetState(), PLayerRef::kUnloaded);
  GetSettings()->SetLoadLayerRefsAtStartup(1);
  // The same call with the same arguments now loads as well, because the setting is on. The state
  // is read from the last reference, at index count - 1.
  EXPECT_TRUE(ScriptServices().AddLayerRef("c", false));
  EXPECT_EQ(m_level->GetLayerRefs()[m_level->GetGroupCount() - 1]->GetState(), PLayerRef::kLoaded)
      << "loaded at once while the level is not initialised";

  master.LoadScreenLayer(m_level, "c");
  // "hud" from the fixture and now "c", so one file can serve as an ordinary layer and as a screen
  // layer.
  EXPECT_EQ(m_level->GetLevelScreens()->GetRefs().GetCount(), 2);
}

// An object whose world box has a size frames the debug camera; a flat or empty box, a node
// that is no object and none give nothing.
class BoxedObject : public PObject {
 public:
  // Hands out the member box instead of a computed one, so a test sets the bounds directly.
  PBoundingBox* GetWorldBoundingBox() override { return &box; }
  PBoundingBox box;
};

TEST_F(PLevelTest, TheLevelMasterGivesAnObjectsWorldBoxWhenItHasASize) {
  ILevelMaster& master = LevelMaster();
  float lo[3] = {}, hi[3] = {};
  BoxedObject object;
  PDNode node;
  EXPECT_FALSE(master.WorldBoundingBox(nullptr, lo, hi));
  EXPECT_FALSE(master.WorldBoundingBox(&node, lo, hi));
  EXPECT_FALSE(master.WorldBoundingBox(&object, lo, hi)) << "empty";
  object.box.SetPoint(PVec3{1.0f, 2.0f, 3.0f});
  object.box.UpdateSphere();
  EXPECT_FALSE(master.WorldBoundingBox(&object, lo, hi)) << "a point";
  object.box.AddPoint(PVec3{-1.0f, 4.0f, 6.0f});
  object.box.UpdateSphere();
  ASSERT_TRUE(master.WorldBoundingBox(&object, lo, hi));
  // Adding (-1, 4, 6) to the single point (1, 2, 3) keeps the smaller and the larger value on each
  // axis, which gives (-1, 2, 3) and (1, 4, 6).
  EXPECT_EQ(std::vector<float>(lo, lo + 3), (std::vector<float>{-1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(std::vector<float>(hi, hi + 3), (std::vector<float>{1.0f, 4.0f, 6.0f}));
}

}  // namespace

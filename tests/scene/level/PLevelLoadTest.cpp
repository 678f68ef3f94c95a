/*
 * Drives complete level loads, initialisations, frame updates and unloads against recording fakes,
 * and compares the ordered call lists, the log text and the layer states with fixed expectations.
 * A typical test writes small layer files under the data root m_root, calls Load, and then works
 * through the level, its layer references or the main group. The fakes add their entries to the
 * one list behind Calls(), so a test clears that list before the phase it wants to see alone.
 * Settings that steer a load, such as the file name suffix or the mark for an outside level, have
 * to be in place before that load starts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LevelTestSupport.h"
#include "audio/PAudioMaster.h"
#include "core/PContentNames.h"
#include "core/PDataPaths.h"
#include "core/PLogChannel.h"
#include "core/PLogMaster.h"
#include "engine/PSettings.h"
#include "engine/PXmlNodes.h"
#include "engine/debug/PDebugCamera.h"
#include "engine/replay/PLevelReplay.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/level/PScreenGroup.h"
#include "scene/nodes/PObject.h"
#include "support/TestEnv.h"

using leveltest::Between;
using leveltest::Calls;
using leveltest::LevelTest;
using Strings = std::vector<std::string>;

namespace {

// Collects log text for as long as it is in scope: the constructor registers it as a channel and
// the destructor takes it out again, so a channel on the stack does not stay registered after its
// test. Messages from before its construction are missing, which is why the tests create it just
// before the step whose report they check.
class LoadLog : public PLogChannel {
 public:
  LoadLog() { GetLogMaster()->AddChannel(this); }
  ~LoadLog() override { GetLogMaster()->RemoveChannel(this); }
  void Write(const char* text) override {
    for (const char* c = text; *c != '\0'; ++c) {
      // Carriage returns are dropped so that expected texts need only "\n": a message "a\r\nb" is
      // stored as "a\nb".
      if (*c != '\r') {
        m_text += *c;
      }
    }
  }
  // A plain substring search over all text collected so far, so a match says nothing about how
  // often or in which order messages came.
  bool Contains(const std::string& part) const { return m_text.find(part) != std::string::npos; }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

// Layers read as scene files (".pra"), which the fake import gives one recording node each.
class LevelLoadTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // Set after the base SetUp, so the base cannot undo it. With binaries off the layer loads look
    // for ".pra" files, and the word "scene" is enough content for them because the fake import
    // stands in for the reader.
    GetSettings()->SetLoadLayerBinaries(0);
  }
};

// Compares each phase as a whole list, so a call that is added, dropped or moved fails the test,
// not only one with wrong text.
TEST_F(LevelLoadTest, LoadInitAndUnloadRunInTheirOrders) {
  InstallLevelInfo("city", {"streets", "houses"}, {"hud"});
  for (const char* name : {"streets", "houses", "hud"}) {
    Write(std::string("layers/") + name + ".pra", "scene");
  }
  // The audio master loads the level's sounds with its streams paused, resumes them when the
  // level has started and drops the level's effects and waves at its unload.
  PAudioMaster* audio = GetAudioMaster();
  // Starts from running streams, so the 1 read after Load can only come from the load itself.
  audio->SetPauseStreams(0);
  PLevel* level = Load();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(audio->GetPauseStreams(), 1);
  EXPECT_NE(audio->GetWaveDictionary(), nullptr);
  EXPECT_STREQ(level->GetName(), "city") << "named after the level info";
  EXPECT_EQ(level->GetNodeState(), 0);
  // The two empty worlds, the fixed level nodes and the imports come before any layer. The layers
  // then follow in the order of the level info, ordinary ones first and the screen layer last,
  // each framed by a progress text, an update, and an empty text with another update.
  // "game.layers" closes the load once all three are read.
  EXPECT_EQ(Calls(), (Strings{
                         "octree.create",
                         "world.render empty",
                         "world.collision empty_C",
                         "levelNode cameraMaster",
                         "levelNode characters",
                         "levelNode screens",
                         "levelNode light",
                         "levelNode menuHelper",
                         "import.textures " + m_root + "levels\\city\\world",
                         "import.chars " + m_root + "levels\\city\\",
                         "dictionary.create",
                         "progress.text Loading layer: streets",
                         "progress.update",
                         "scene streets",
                         "progress.text ",
                         "progress.update",
                         "progress.text Loading layer: houses",
                         "progress.update",
                         "scene houses",
                         "progress.text ",
                         "progress.update",
                         "progress.text Loading layer: hud",
                         "progress.update",
                         "scene hud",
                         "progress.text ",
                         "progress.update",
                         "game.layers",
                     }));
  EXPECT_STREQ(level->GetDataPath(), (m_root + "levels\\city\\").c_str());
  // This list starts with the main group's own reference, which counts as loaded too. The screen
  // layer "hud" is not in it, as screens keep their references elsewhere.
  for (PLayerRef* ref : level->GetLayerRefs()) {
    EXPECT_EQ(ref->GetState(), PLayerRef::kLoaded) << ref->GetName();
  }

  Calls().clear();
  level->InitAfterLoad();
  EXPECT_EQ(level->GetNodeState(), 1);
  // Each pass finishes for its layers before the next one starts, so a node's init can count on
  // the pre pass of every layer having run. "hud" takes part in the pre and post passes but has no
  // "init" entry; "screens.setup" comes between those two.
  EXPECT_EQ(Calls(), (Strings{
                         "particles.init",
                         "pre streets",
                         "pre houses",
                         "pre hud",
                         "octree.build 6",
                         "characters.init",
                         "init streets",
                         "init houses",
                         "menuHelper.init",
                         "light.level",
                         "screens.setup",
                         "physics.init",
                         "ambient.init",
                         "post streets",
                         "post houses",
                         "post hud",
                         "characters.pending",
                         "light.defaults",
                     }));
  // The passes leave every layer the parent group of its nodes.
  for (PLayerRef* ref : level->GetLayerRefs()) {
    PLayer* layer = ref->GetLayer();
    // Lets a reference without a layer pass and leaves out the main group, so the two checks below
    // run on "streets" and "houses".
    if (layer != nullptr && layer != level->GetMainGroup()) {
      ASSERT_GT(layer->GetChildren().GetCount(), 0) << layer->GetName();
      EXPECT_EQ(layer->GetChild(0)->GetParentGroup(), layer) << layer->GetName();
    }
  }

  // Load left this at 1. The initialisation has to bring it back to 0, or the running level would
  // keep its streams paused.
  EXPECT_EQ(audio->GetPauseStreams(), 0);

  // One effect is alive before the unload, so the count of 0 afterwards shows a release and not a
  // list that was empty all along.
  ASSERT_NE(audio->CreateSoundFX("hit", 0, 0), nullptr);
  Calls().clear();
  GetGlobalMainGroup()->UnloadLevel();
  EXPECT_EQ(audio->GetSoundFXCount(), 0);
  EXPECT_EQ(audio->GetWaveDictionary(), nullptr);
  EXPECT_EQ(GetGlobalMainGroup()->GetLevel(), nullptr);
  EXPECT_EQ(GetCurrentLevel(), nullptr);
  // The screen layer is finalised before "screens.cleanup" and the ordinary layers after it; the
  // deletes of all three come later, once the characters and lights have been cleaned up. The
  // worlds go near the end, the collision world first, and the textures are released last, when
  // the nodes listed above them are gone.
  EXPECT_EQ(Calls(), (Strings{
                         "dictionary.finish",
                         "import.finishChars",
                         "materials.clear",
                         "debugToggle.off",
                         "particles.wait",
                         "menuHelper.cleanup",
                         "final hud",
                         "screens.cleanup",
                         "final streets",
                         "final houses",
                         "xmlHandle.clear",
                         "characters.cleanup",
                         "light.cleanup",
                         "delete hud",
                         "delete streets",
                         "delete houses",
                         "import.animLists",
                         "ambient.cleanup",
                         "final empty_C",
                         "delete empty_C",
                         "final empty",
                         "delete empty",
                         "import.releaseTextures",
                     }));
}

// The name is the path with its extension cut off, and the data path is the folder part behind the
// data root: "levels\harbour\world.xml" gives the name "levels\harbour\world" and a data path
// ending in "levels\harbour\".
TEST_F(LevelLoadTest, WithoutAGameStateTheLevelIsNamedAfterItsPath) {
  PLevel* level = Load("levels\\harbour\\world.xml");
  ASSERT_NE(level, nullptr);
  EXPECT_STREQ(level->GetName(), "levels\\harbour\\world");
  EXPECT_STREQ(level->GetDataPath(), (m_root + "levels\\harbour\\").c_str());
  EXPECT_EQ(level->GetScriptModule(), nullptr) << "the module comes with a game state";

  // The fixed parts of every level.
  ASSERT_EQ(level->GetGroupCount(), 1);
  PLayer* main = level->GetMainGroup();
  ASSERT_NE(main, nullptr);
  EXPECT_STREQ(main->GetName(), "MainGroup");
  // The main group holds index 0 of the references, so layers loaded later start at index 1.
  EXPECT_STREQ(level->GetLayerRefs()[0]->GetName(), "MainGroupRef");
  EXPECT_EQ(level->GetLayerRefs()[0]->GetState(), PLayerRef::kLoaded);
  ASSERT_NE(level->GetDebugCamera(), nullptr);
  EXPECT_EQ(main->GetChildByName("DebugCamera"), level->GetDebugCamera());
  EXPECT_STREQ(level->GetWorld()->GetName(), "empty");
  EXPECT_STREQ(level->GetCollisionWorld()->GetName(), "empty_C");

  Calls().clear();
  // Has to be set before the next Load, because the texture import runs inside it. In this mode
  // the import gets "global" under the data root instead of the level's own path. That Load also
  // replaces the first level, so level and main are not used after it.
  GetSettings()->SetDictionaryMode(1);
  Load("levels\\other\\world");
  // Between gives the entries from the first match up to, but not including, the second, which
  // leaves the texture import alone.
  EXPECT_EQ(Between("import.textures", "import.chars"),
            Strings{"import.textures " + m_root + "global"});
}

// No Load comes first, so the main group has no level to unload and the call must return before it
// reaches any of the recording fakes.
TEST_F(LevelLoadTest, UnloadWithoutALevelDoesNothing) {
  GetGlobalMainGroup()->UnloadLevel();
  EXPECT_TRUE(Calls().empty());
}

TEST_F(LevelLoadTest, LayerLoadsWaitOnceTheLevelRuns) {
  Write("layers/late.pra", "scene");
  PLevel* level = Load();
  // From this call on the level counts as running. Before it, LoadLayer reads a layer at once, as
  // the other tests use it.
  level->InitAfterLoad();
  Calls().clear();

  LoadLog log;
  // Null does not mean the request is lost here: the call adds a reference in state kLoadScheduled
  // and reads no file. On a running level a caller has to get the layer from that reference later.
  EXPECT_EQ(level->LoadLayer("late"), nullptr) << "nothing loaded on a running level";
  PLayerRef* ref = level->GetLayerRefByLayerName("late");
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->GetState(), PLayerRef::kLoadScheduled);
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(log.Contains("layer 'late': load scheduled while the level runs; it stays pending"));

  // Asking for kLoaded through the reference loads at once, even on a running level.
  ref->ScheduleLoad(PLayerRef::kLoaded);
  EXPECT_EQ(ref->GetState(), PLayerRef::kLoaded);
  EXPECT_EQ(Between("scene", "progress"), Strings{"scene late"});
  // No entry matches "nothing", so the slice runs to the end of the list. The level has already
  // been through its passes, so the late layer gets pre, init and post in one go, straight after
  // its characters are loaded.
  EXPECT_EQ(
      Between("characters.load", "nothing"),
      (Strings{"characters.load", "pre late", "init late", "post late", "characters.pending"}));

  // Unloading only records the request; state 0 acts at once.
  Calls().clear();
  ref->ScheduleUnload();
  EXPECT_EQ(ref->GetState(), PLayerRef::kUnloadScheduled);
  EXPECT_TRUE(Calls().empty());
  // Carries out the recorded request: the node is finalised and then deleted. The reference
  // outlives its layer and gives null for it from then on.
  ref->ProcessSchedule();
  EXPECT_EQ(ref->GetState(), PLayerRef::kUnloaded);
  EXPECT_EQ(Calls(), (Strings{"final late", "delete late"}));
  EXPECT_EQ(ref->GetLayer(), nullptr);
  ref->ScheduleUnload();
  EXPECT_EQ(ref->GetState(), PLayerRef::kUnloaded) << "no layer: the unload is ignored";
}

// Each row names the files on disk and the one that has to be read. The suffixed name wins over
// the plain one, and the plain one over "_cement"; where "_cement" exists as both ".pra" and
// ".xml", the ".pra" is taken.
TEST_F(LevelLoadTest, LayerFileSearchOrder) {
  const struct {
    const char* suffix;
    std::vector<const char*> files;
    // The expected path below the data root without its extension, which is the form in which the
    // fake keeps the scenes it read.
    const char* read;
  } cases[] = {
      {"Touch", {"l1.pra", "l1Touch.pra", "l1_cement.pra"}, "layers/l1Touch"},
      {"", {"l2.pra", "l2Touch.pra", "l2_cement.pra"}, "layers/l2"},
      {"", {"l3_cement.pra", "l3_cement.xml"}, "layers/l3_cement"},
      {"Touch", {"l4_cement.pra"}, "layers/l4_cement"},
  };
  PLevel* level = Load();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    // Set anew for each row, so the empty suffix of the second row replaces "Touch" and
    // "l2Touch.pra" has to be passed over.
    GetSettings()->SetFileNameSuffix(c.suffix);
    for (const char* file : c.files) {
      Write(std::string("layers/") + file, "scene");
    }
    // One level loads the layers of all rows, so without this the comparison would also see the
    // scenes of earlier rows.
    m_fakes.scenes.clear();
    // Skips the 7 characters of "layers/" and takes the two of the layer name: "layers/l1Touch"
    // gives "l1". The loader has to find the suffix or "_cement" ending by itself.
    const std::string name = std::string(c.read).substr(7, 2);
    level->LoadLayer(name.c_str());
    EXPECT_EQ(m_fakes.scenes, Strings{m_root + c.read});
  }
}

// What a layer's nodes ask for, while the layer is read and while its passes run, is asked for
// by the layer's file (named in a refusal); outside the load no file is open.
TEST_F(LevelLoadTest, ALayersFileAsksForWhatItsNodesLoad) {
  InstallLevelInfo("city", {"streets"}, {"hud"});
  for (const char* name : {"streets", "hud"}) {
    Write(std::string("layers/") + name + ".pra", "scene");
  }
  // Ends up as "layers/park_cement.xml". The level info does not list "park", so it is loaded by
  // hand below.
  WriteXmlLayer("park", 1);
  PLevel* level = Load();
  // Has to come before InitAfterLoad; afterwards the call would only schedule the load and return
  // null.
  PLayer* park = level->LoadLayer("park");
  ASSERT_NE(park, nullptr);
  // Only scene files pass through the fake import, so "park", which is read as XML, leaves no
  // entry here.
  EXPECT_EQ(m_fakes.sceneAskers,
            (Strings{m_root + "layers/streets.pra", m_root + "layers/hud.pra"}));
  level->InitAfterLoad();
  const struct {
    const char* layer;
    std::string file;
  } cases[] = {
      {"streets", m_root + "layers/streets.pra"},
      {"hud", m_root + "layers/hud.pra"},
      {"park", m_root + "layers/park_cement.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layer);
    PLayerRef* ref = level->GetLayerRefByLayerName(c.layer);
    // The level does not find screen layers by layer name, so "hud" is looked up among the
    // screens' references by file name. Once ref is set, the remaining entries are passed over.
    for (PScreenGroupRef* screen : level->GetLevelScreens()->GetRefs()) {
      if (ref == nullptr && std::strcmp(screen->GetFileName(), c.layer) == 0) {
        ref = screen;
      }
    }
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->GetLoadedFile(), c.file);
    // The node made by the fake import carries the name of its layer, so the cast succeeds for the
    // two scene layers and gives null for "park".
    if (auto* node =
            dynamic_cast<leveltest::RecordingNode*>(ref->GetLayer()->GetChildByName(c.layer))) {
      EXPECT_EQ(node->askedBy, c.file);
    } else {
      EXPECT_STREQ(c.layer, "park") << "only the XML layer has no recording node";
    }
  }
  // The name has to be reset once the passes are over, otherwise later requests would be put down
  // to the last layer's file.
  EXPECT_STREQ(CurrentContentFile(), "");
}

// Binary mode looks for ".pbl" files, but this layer exists only as "_cement.xml", so the load has
// to go on to the XML reader instead of ending with an empty layer.
TEST_F(LevelLoadTest, ACementXmlLayerReadsAsXmlEvenInBinaryMode) {
  GetSettings()->SetLoadLayerBinaries(1);
  // Two objects and a Visible of 0, both read back below.
  WriteXmlLayer("park", 2, 0);
  PLevel* level = Load();
  PLayer* layer = level->LoadLayer("park");
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(m_fakes.scenes.empty());
  EXPECT_EQ(layer->GetVisible(), 0) << "the file's Visible";
  EXPECT_EQ(layer->GetObjectCount(), 2);
  EXPECT_NE(level->GetObjectByName("park|obj1"), nullptr);
}

// A layer without a file is not null: the caller gets an empty layer, and only the log tells that
// nothing was read.
TEST_F(LevelLoadTest, AMissingLayerIsReportedAndStaysEmpty) {
  PLevel* level = Load();
  LoadLog log;
  PLayer* layer = level->LoadLayer("ghost");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetNumChildren(), 0);
  const std::string dataPath = m_root + "levels\\city\\";
  // The paths stand in the order of the search: the level's own data path, the data root, and then
  // a folder under "levels" with the name of the layer.
  EXPECT_TRUE(
      log.Contains("ERROR: can't find file 'ghost.pra' in following locations (Press "
                   "Ignore for more information) :\n"
                   "Path: '" +
                   dataPath + "layers/ghost.pra' \n" + "Path: '" + m_root + "layers/ghost.pra' \n" +
                   "Path: '" + m_root + "levels/ghost/layers/ghost.pra' \n"))
      << log.Text();
  EXPECT_EQ(log.Text().find("ghostTouch"), std::string::npos) << "only the last search reports";
}

// FindLevelFile returns the folder that holds the file, with its closing slash and without the
// file name, or an empty text when the search fails. The fourth argument can name a level folder,
// and the last one turns on the report of a failed search.
TEST_F(LevelLoadTest, FindLevelFileTriesTheLevelFolderOnlyWhenSet) {
  Write("levels/town/layers/a.pra", "");
  PLevel* level = Load();
  LoadLog log;
  // The file exists, but below "levels/town". With no level folder set or passed, the search must
  // miss it.
  EXPECT_EQ(std::string(level->FindLevelFile("a", "layers/", ".pra", nullptr, 0).c_str()), "");
  EXPECT_TRUE(log.Text().empty()) << "no report without the flag";
  level->SetLevelFolder("town");
  EXPECT_EQ(std::string(level->FindLevelFile("a", "layers/", ".pra", nullptr, 1).c_str()),
            m_root + "levels/town/layers/");
  EXPECT_EQ(std::string(level->FindLevelFile("a", "layers/", ".pra", "town", 0).c_str()),
            m_root + "levels/town/layers/");
  // Folders longer than a short path text are searched and reported whole.
  std::string deep = "town";
  // Adds 60 times 5 characters to the 4 of "town", 304 in all, which is more than a buffer of 256
  // characters could hold.
  for (int i = 0; i < 60; ++i) {
    deep += "/deep";
  }
  Write("levels/" + deep + "/layers/b.pra", "");
  level->SetLevelFolder(deep.c_str());
  EXPECT_EQ(std::string(level->FindLevelFile("b", "layers/", ".pra", nullptr, 0).c_str()),
            m_root + "levels/" + deep + "/layers/");
  // There is no file "c", so this time the report has to carry the long folder uncut.
  EXPECT_EQ(std::string(level->FindLevelFile("c", "layers/", ".pra", nullptr, 1).c_str()), "");
  EXPECT_TRUE(log.Contains("Path: '" + m_root + "levels/" + deep + "/layers/c.pra' \n"))
      << log.Text();
}

// A trusted level's names may reach into sub-folders but never above the data root; the
// file outside is not looked for and the refusal is logged.
TEST_F(LevelLoadTest, TrustedNamesThatLeaveTheDataRootAreRefused) {
  Write("layers/sub/a.pra", "scene");
  // The two files outside exist, beside the data root, so a search that followed the names below
  // would find them. An empty result therefore shows the refusal and not a missing file.
  Write("../outside/layers/a.pra", "scene");
  Write("../outside/world.pra", "scene");
  PLevel* level = Load();
  ASSERT_TRUE(level->IsTrusted());
  LoadLog log;
  // Either kind of slash may lead into a sub-folder. The result leaves out "sub" because the name
  // already carries it.
  EXPECT_EQ(std::string(level->FindLevelFile("sub\\a", "layers/", ".pra", nullptr, 1).c_str()),
            m_root + "layers/");
  // Here ".." only takes back the "x", which leaves "sub/a" inside the data root; no folder "x"
  // has to exist.
  EXPECT_EQ(std::string(level->FindLevelFile("x/../sub/a", "layers/", ".pra", nullptr, 0).c_str()),
            m_root + "layers/");
  // Counted from "levels/city/layers" under the data root, three steps up reach the root and the
  // fourth leaves it, right where "outside" lies.
  for (const char* name : {"../../../../outside/layers/a", "..\\..\\..\\..\\outside\\layers\\a"}) {
    EXPECT_EQ(std::string(level->FindLevelFile(name, "layers/", ".pra", nullptr, 1).c_str()), "");
  }
  EXPECT_TRUE(
      log.Contains("file name '../../../../outside/layers/a.pra' leaves the data folder; "
                   "refused"))
      << log.Text();
  Calls().clear();
  // A scene name starts at the level's folder "levels/city", so three steps up already leave the
  // data root.
  level->LoadScene("../../../outside/world");
  EXPECT_TRUE(log.Contains("scene name '../../../outside/world' leaves the data folder; refused"))
      << log.Text();
  // The refusal comes before any work: no scene is read, and the current worlds are neither
  // replaced nor finalised.
  EXPECT_TRUE(m_fakes.scenes.empty());
  EXPECT_TRUE(Calls().empty());
}

// The new pair of worlds is created and loaded before the old pair is finalised and deleted, with
// the collision world first in both steps, and the scene is read into the main group at the end.
// The second load shows that loaded worlds are released just like the empty ones.
TEST_F(LevelLoadTest, LoadSceneReleasesTheWorldsItReplaces) {
  PLevel* level = Load();
  Calls().clear();
  level->LoadScene("harbour");
  level->LoadScene("bay");
  EXPECT_EQ(Calls(), (Strings{
                         "world.collision harbour_C",
                         "world.load harbour_C",
                         "world.render harbour",
                         "world.load harbour",
                         "final empty_C",
                         "delete empty_C",
                         "final empty",
                         "delete empty",
                         "scene MainGroup",
                         "world.collision bay_C",
                         "world.load bay_C",
                         "world.render bay",
                         "world.load bay",
                         "final harbour_C",
                         "delete harbour_C",
                         "final harbour",
                         "delete harbour",
                         "scene MainGroup",
                     }));
  EXPECT_STREQ(level->GetWorld()->GetName(), "bay");
  EXPECT_STREQ(level->GetCollisionWorld()->GetName(), "bay_C");
  Strings worlds;
  PNodeHandleArray<PNode>& nodes = level->GetLevelNodes();
  for (int i = 0; i < nodes.GetCount(); ++i) {
    const std::string name = nodes.Get(i)->GetName();
    // Searching backwards from position 0 can only match at the start, so each test is for a
    // prefix. Cameras, lights and the other fixed nodes drop out, while a leftover entry of a
    // replaced world would show up.
    if (name.rfind("bay", 0) == 0 || name.rfind("harbour", 0) == 0 || name.rfind("empty", 0) == 0) {
      worlds.push_back(name);
    }
  }
  EXPECT_EQ(worlds, (Strings{"bay", "bay_C"})) << "no level node points at a released world";
}

TEST_F(LevelLoadTest, ALevelRunsAHundredFramesAndUnloadsClean) {
  for (int i = 0; i < 6; ++i) {
    WriteXmlLayer(("block" + std::to_string(i)).c_str(), 20);
  }
  InstallLevelInfo("city", {"block0", "block1", "block2", "block3", "block4", "block5"}, {});
  PLevel* level = Load();
  level->InitAfterLoad();
  for (int frame = 0; frame < 100; ++frame) {
    level->UpdateLayers(1.0f / 60.0f);
    GetGlobalMainGroup()->FrameMove(1.0f / 60.0f);
  }
  EXPECT_EQ(m_fakes.frames, 100);
  // Both calls in the loop get the step, yet the level time moves on once per frame: 100 steps of
  // 1/60 come to about 1.6667. The tolerance takes up the rounding of the repeated float
  // additions.
  EXPECT_NEAR(level->GetLevelTime(), 100.0f / 60.0f, 1e-4f);
  // Six blocks and the main group.
  EXPECT_EQ(level->GetGroupCount(), 7);
  EXPECT_NE(level->GetObjectByName("block5|obj19"), nullptr);
  GetGlobalMainGroup()->UnloadLevel();
  EXPECT_EQ(GetGlobalMainGroup()->GetLevel(), nullptr);
}

// The level records from its start and keeps the recording in the save folder when it ends:
// the range from its start to its end and its event recorder's empty block; without a save
// folder (the default shell) nothing is written anywhere.
TEST_F(LevelLoadTest, ALevelKeepsItsRecordingInTheSaveFolderWhenItEnds) {
  // GetSaveFolder hands out a pointer into path, so the object has to stay alive, with path
  // unchanged, for as long as it is set as the shell.
  struct Folder : IReplayShell {
    std::string path;
    const char* GetSaveFolder() override { return path.c_str(); }
  };
  SetReplayLevel(&ReplayLevelProvider());
  for (const bool withFolder : {true, false}) {
    SCOPED_TRACE(withFolder ? "a save folder" : "none");
    Folder folder;
    // The slash belongs to the folder text, because the file name is added to it directly.
    folder.path = testenv::FreshDir(withFolder ? "kept" : "none") + "/";
    if (withFolder) {
      SetReplayShell(&folder);
    }
    WriteXmlLayer("block", 1);
    InstallLevelInfo("city", {"block"}, {});
    PLevel* level = Load();
    level->InitAfterLoad();
    ASSERT_NE(level->GetLevelReplay(), nullptr);
    EXPECT_TRUE(level->GetLevelReplay()->IsRecording());
    EXPECT_EQ(level->GetLevelReplay()->GetRecorderCount(), 1);
    // 30 steps of 1/30 make the recording one second long, which is the 1.0 expected as the end of
    // its range.
    for (int frame = 0; frame < 30; ++frame) {
      level->UpdateLayers(1.0f / 30.0f);
      GetGlobalMainGroup()->FrameMove(1.0f / 30.0f);
    }
    GetGlobalMainGroup()->UnloadLevel();
    // Comes after the unload, since that is when the recording is written, and before folder goes
    // out of scope at the end of this pass.
    SetReplayShell(nullptr);
    std::ifstream file(folder.path + kReplayDataFileName, std::ios::binary);
    // Without a save folder there is no file to open, and reading from the failed stream gives an
    // empty text.
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!withFolder) {
      EXPECT_EQ(bytes, "");
      std::ifstream here(kReplayDataFileName);
      EXPECT_FALSE(here.good()) << "nothing in the working folder";
      continue;
    }
    // Two floats and one int of 4 bytes each: bytes 0 to 7 hold the start and end of the range,
    // bytes 8 to 11 the count.
    ASSERT_EQ(bytes.size(), 12u);
    float range[2] = {};
    // Starts at -1, so the 0 checked below has to come from the file.
    int count = -1;
    std::memcpy(range, bytes.data(), sizeof range);
    std::memcpy(&count, bytes.data() + 8, sizeof count);
    EXPECT_FLOAT_EQ(range[0], 0.0f);
    EXPECT_NEAR(range[1], 1.0f, 1e-3f);
    EXPECT_EQ(count, 0);
  }
  SetReplayLevel(nullptr);
}

TEST_F(LevelLoadTest, AnOutsideLevelReadsOnlyPlainNamesAndPlacedClasses) {
  // A layer file whose records ask for a class the editor does not place.
  {
    // SaveNodeFile writes this layer from live nodes, so the file is well formed and only the
    // camera's class can cause the refusal. The block ends the layer's life before the level loads
    // the file.
    PLayer layer;
    layer.SetName("trap");
    auto* camera = new PDebugCamera;
    camera->SetName("spy");
    layer.AddChild(camera);
    auto* object = new PObject;
    object->SetName("crate");
    layer.AddChild(object);
    Write("layers/trap_cement.xml", "");
    ASSERT_TRUE(
        SaveNodeFile((m_root + "layers/trap_cement.xml").c_str(), "layers", &layer, "UTF-8"));
  }
  // "../secret" points here from "layers/". As a missing file would give an empty layer, the null
  // below stands for a refused name.
  Write("secret.pra", "scene");
  // Holds for the next load only and has to come before it; the Load at the end of the test sets
  // nothing and gets the default back.
  GetGlobalMainGroup()->SetNextLevelTrusted(false);
  PLevel* level = Load();
  EXPECT_FALSE(level->IsTrusted());
  LoadLog log;
  EXPECT_EQ(level->LoadLayer("../secret"), nullptr);
  EXPECT_TRUE(log.Contains("layer name '../secret' is not a plain file name; refused"));
  EXPECT_EQ(level->GetLayerRefByLayerName("../secret"), nullptr);
  EXPECT_TRUE(m_fakes.scenes.empty());

  PLayer* layer = level->LoadLayer("trap");
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(log.Contains("class 'PDebugCamera' may not be created here; refused"));
  // Only the refused node is dropped. Reading goes on with its sibling "crate", which follows it
  // in the file.
  EXPECT_EQ(layer->GetChildByName("spy"), nullptr);
  EXPECT_NE(layer->GetChildByName("crate"), nullptr) << "placed classes still load";

  // The next level is trusted again.
  Load();
  EXPECT_TRUE(GetGlobalMainGroup()->GetLevel()->IsTrusted());
}

// The type and name of every node below node, depth first.
void TreeOf(PDNode* node, const std::string& indent, Strings& out) {
  for (int i = 0; i < node->GetNumChildren(); ++i) {
    PDNode* child = node->GetChild(i);
    // The indent puts the depth into the text: the lid inside the crate gives two spaces, its type
    // name and "lid". A node that moved to another depth therefore changes the list.
    out.push_back(indent + child->GetTypeName() + " " + child->GetName());
    TreeOf(child, indent + "  ", out);
  }
}

// Reads one file under both rules and compares the whole trees, so an outside load that also lost,
// renamed or moved another node would fail.
TEST_F(LevelLoadTest, TheSameLevelLoadedTrustedAndOutsideDiffersOnlyInWhatOutsideRulesDrop) {
  {
    PLayer layer;
    layer.SetName("town");
    auto* crate = new PObject;
    crate->SetName("crate");
    auto* lid = new PObject;
    lid->SetName("lid");
    crate->AddChild(lid);
    layer.AddChild(crate);
    // Stands between two permitted objects, so the reader has to pass over it and still pick up
    // "post" after it.
    auto* spy = new PDebugCamera;
    spy->SetName("spy");
    layer.AddChild(spy);
    auto* post = new PObject;
    post->SetName("post");
    layer.AddChild(post);
    Write("layers/town_cement.xml", "");
    ASSERT_TRUE(
        SaveNodeFile((m_root + "layers/town_cement.xml").c_str(), "layers", &layer, "UTF-8"));
  }
  Strings trees[2];
  for (const bool trusted : {true, false}) {
    SCOPED_TRACE(trusted ? "trusted" : "outside");
    GetGlobalMainGroup()->SetNextLevelTrusted(trusted);
    PLevel* level = Load();
    ASSERT_EQ(level->IsTrusted(), trusted);
    PLayer* layer = level->LoadLayer("town");
    ASSERT_NE(layer, nullptr);
    // Index 0 holds the tree of the trusted load and index 1 that of the outside load.
    TreeOf(layer, "", trees[trusted ? 0 : 1]);
  }
  // The outside load drops the class the editor does not place, and nothing else.
  Strings expected = trees[0];
  std::erase_if(expected, [](const std::string& line) { return line.ends_with(" spy"); });
  // Had the trusted load lost the camera as well, both trees would agree and the comparison below
  // would prove nothing.
  ASSERT_NE(expected.size(), trees[0].size()) << "the trusted load keeps it";
  EXPECT_EQ(trees[1], expected);
  // Loads once more without the mark, so the test does not end with an outside level in the main
  // group.
  Load();
}

}  // namespace

/*
 * Checks group dictionaries and texture dictionaries from their bytes or files through to lookup
 * and Finish. The group tests build a dictionary in a memory stream, load it and look at entry
 * counts, used flags and log lines. One test goes through a whole level, to see Finish bring in a
 * layer that the level did not name. The texture tests cover file names, the switch that turns
 * loading off, and a save that is loaded again. Settings are global, so tests that depend on one
 * set it before they load.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../level/LevelTestSupport.h"
#include "ImportTestSupport.h"
#include "render/stream/PStream.h"
#include "engine/PSettings.h"
#include "fakes/ScopedInstall.h"
#include "render/rw/RwTexDictionary.h"
#include "scene/import/PGroupDictionary.h"
#include "scene/import/PSceneImport.h"
#include "scene/import/PTextureDictionary.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"

using importtest::ImportTest;
using importtest::LogCapture;

namespace {

// The bytes of a dictionary of groups of these names, with the final marker replaced.
std::string DictionaryBytes(const std::vector<const char*>& names, int finalMarker = 0) {
  // The unique pointers own the groups until the bytes are written; the writer gets a parallel
  // array of plain pointers to the same groups.
  std::vector<std::unique_ptr<PGroup>> groups;
  std::vector<PDNode*> pointers;
  for (const char* name : names) {
    groups.emplace_back(PGroup::CreateNamed(name));
    pointers.push_back(groups.back().get());
  }
  PStream stream;
  stream.OpenWriteMemory();
  EXPECT_EQ(WriteGroupDictionary(stream, pointers.data(), int(pointers.size())), 1);
  std::string bytes(reinterpret_cast<const char*>(stream.GetMemory().data),
                    stream.GetMemory().size);
  stream.Close();
  // The last four bytes are the final marker, so overwriting them leaves the groups before it as
  // they were. With -1 the dictionary ends in a marker that is neither 1 nor 0.
  bytes.replace(bytes.size() - 4, 4, reinterpret_cast<const char*>(&finalMarker), 4);
  return bytes;
}

class GroupDictionaryTest : public ImportTest {
 protected:
  PGroupDictionary& Load(const std::string& bytes) {
    m_dictionary.LoadFromMemory(bytes.data(), std::uint32_t(bytes.size()), "a/layerDictionary.dic");
    return m_dictionary;
  }
  PGroupDictionary m_dictionary;
};

TEST_F(GroupDictionaryTest, MarkersEndTheDictionary) {
  struct Case {
    const char* what;
    std::string bytes;
    int entries;
  };
  // The cuts count back from the end of "marker 1, group, 0". Minus 4 drops the final marker,
  // minus 2 leaves half of it, and minus 8 also takes four bytes of the group, which then gives no
  // entry.
  std::string one = DictionaryBytes({"a"});
  const Case cases[] = {
      {"marker 1, group, 0", one, 1},
      {"final marker -1", DictionaryBytes({"a"}, -1), 1},
      {"no final marker", one.substr(0, one.size() - 4), 1},
      {"marker cut off", one.substr(0, one.size() - 2), 1},
      {"group cut off", one.substr(0, one.size() - 8), 0},
      {"two groups", DictionaryBytes({"a", "b"}), 2},
  };
  for (const Case& c : cases) {
    PGroupDictionary dictionary;
    dictionary.LoadFromMemory(c.bytes.data(), std::uint32_t(c.bytes.size()), "test.dic");
    EXPECT_EQ(dictionary.GetCount(), c.entries) << c.what;
    // State 2 is reached even when the only group is cut off, so the state alone does not tell
    // that entries were read.
    EXPECT_EQ(dictionary.GetState(), 2) << c.what;
  }
}

TEST_F(GroupDictionaryTest, LookupsNormaliseSlashesTakeTheSuffixAndTheFirstMatch) {
  Load(DictionaryBytes({"layers/roads", "cityTouch", "twin", "twin"}));
  ASSERT_EQ(m_dictionary.GetCount(), 4);
  // HasGroup only asks and leaves the used flag at 0, while GetGroup below sets it to 1. Finish
  // relies on that flag for its report.
  EXPECT_EQ(m_dictionary.HasGroup("layers\\roads"), 1);
  EXPECT_EQ(m_dictionary.GetEntry(0)->used, 0);
  EXPECT_EQ(m_dictionary.GetGroup("layers\\roads"), m_dictionary.GetEntry(0)->group);
  EXPECT_EQ(m_dictionary.GetEntry(0)->used, 1);

  EXPECT_EQ(m_dictionary.GetGroup("city"), nullptr);
  // With the suffix set, "city" finds "cityTouch". "twin" has no entry with the suffix and falls
  // back to the plain name, where the earlier of the two equal entries wins. Case counts, so
  // "Twin" finds nothing.
  GetSettings()->SetFileNameSuffix("Touch");
  EXPECT_EQ(m_dictionary.GetGroup("city"), m_dictionary.GetEntry(1)->group);
  EXPECT_EQ(m_dictionary.GetGroup("twin"), m_dictionary.GetEntry(2)->group);
  EXPECT_EQ(m_dictionary.GetGroup("Twin"), nullptr);

  PDNode* twin = m_dictionary.GetEntry(2)->group;
  // RemoveGroup takes out the entry but leaves the group alive, so the test deletes it afterwards.
  // The other "twin" stays: 4 entries become 3.
  m_dictionary.RemoveGroup(twin);
  delete twin;
  EXPECT_EQ(m_dictionary.GetCount(), 3);
}

TEST_F(GroupDictionaryTest, MissingFileLeavesItEmptyAndFinishReportsUnusedGroups) {
  PGroupDictionary missing;
  // A missing file is no error for the caller: the state stays 0 and lookups on the empty
  // dictionary return null.
  missing.Load((m_root + "none.dic").c_str());
  EXPECT_EQ(missing.GetCount(), 0);
  EXPECT_EQ(missing.GetState(), 0);
  EXPECT_EQ(missing.GetGroup("a"), nullptr);

  Load(DictionaryBytes({"taken", "idle"}));
  // The lookup marks the entry as used, and the test owns the group from here on. "idle" is never
  // asked for, so Finish has exactly one group to report.
  std::unique_ptr<PDNode> taken(m_dictionary.GetGroup("taken"));
  LogCapture log;
  m_dictionary.Finish();
  EXPECT_FALSE(log.Contains("Group never used: taken")) << log.Text();
  EXPECT_TRUE(log.Contains("Group never used: idle")) << log.Text();
}

TEST_F(GroupDictionaryTest, FinishOnAllUsedGroupsLogsNothing) {
  Load(DictionaryBytes({"only"}));
  std::unique_ptr<PDNode> only(m_dictionary.GetGroup("only"));
  LogCapture log;
  m_dictionary.Finish();
  EXPECT_FALSE(log.Contains("Group never used")) << log.Text();
  EXPECT_FALSE(log.Contains("Used now")) << log.Text();
}

// The level takes its layer dictionary from the import side; Finish loads the layer the
// level never asked for.
class LayerDictionaryFinishTest : public leveltest::LevelTest {};

TEST_F(LayerDictionaryFinishTest, FinishLoadsUnusedLayers) {
  // The level loader reaches dictionaries through the installed ILevelImport, so the real scene
  // import has to be in place before Load.
  ScopedInstall<ILevelImport> import(&GetSceneImport());
  std::vector<std::unique_ptr<PLayer>> layers;
  layers.emplace_back(PLayer::Create("roads"));
  layers.emplace_back(PLayer::Create("spare"));
  PDNode* groups[] = {layers[0].get(), layers[1].get()};
  PStream stream;
  stream.OpenWriteMemory();
  ASSERT_EQ(WriteGroupDictionary(stream, groups, 2), 1);
  Write(
      "levels/city/layerDictionary.dic",
      std::string(reinterpret_cast<const char*>(stream.GetMemory().data), stream.GetMemory().size));
  stream.Close();
  GetSettings()->SetLoadLayerDictionary(1);
  // The level names only "roads", though the dictionary file holds "roads" and "spare". That
  // leaves one unused entry for Finish.
  InstallLevelInfo("city", {"roads"}, {});
  PLevel* level = Load();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->GetLayerRefByLayerName("roads"), nullptr);
  ASSERT_EQ(level->GetLayerRefByLayerName("spare"), nullptr);

  level->GetLayerDictionary()->Finish();
  PLayerRef* spare = level->GetLayerRefByLayerName("spare");
  ASSERT_NE(spare, nullptr);
  EXPECT_NE(spare->GetLayer(), nullptr);
}

class TextureDictionaryTest : public ImportTest {};

TEST_F(TextureDictionaryTest, FileNamesTakeTheSuffix) {
  EXPECT_EQ(std::string(PTextureDictionary::MakeFileName("lv/city").c_str()),
            "lv/city_textures.dic");
  // The suffix goes between "_textures" and the extension, not at the end of the name.
  GetSettings()->SetFileNameSuffix("Touch");
  EXPECT_EQ(std::string(PTextureDictionary::MakeFileName("lv/city").c_str()),
            "lv/city_texturesTouch.dic");
}

TEST_F(TextureDictionaryTest, LoadingOffGivesAnEmptyDictionaryAndNoLog) {
  GetSettings()->SetLoadTextureDictionary(0);
  LogCapture log;
  // Made on the heap so that the test can choose when it dies and then see that the current
  // dictionary is cleared with it.
  auto* dictionary = new PTextureDictionary;
  // The result 0 means nothing was read, yet a dictionary with no textures exists, so MakeCurrent
  // still has something to install.
  EXPECT_EQ(dictionary->Load((m_root + "city").c_str()), 0);
  ASSERT_NE(dictionary->GetDictionary(), nullptr);
  EXPECT_EQ(RwTexDictionary::GetTextures(dictionary->GetDictionary()).GetCount(), 0);
  EXPECT_FALSE(log.Contains("texture dict")) << log.Text();

  dictionary->MakeCurrent();
  EXPECT_EQ(RwTexDictionary::GetCurrent(), dictionary->GetDictionary());
  delete dictionary;
  EXPECT_EQ(RwTexDictionary::GetCurrent(), nullptr);
}

TEST_F(TextureDictionaryTest, MissingFileLogsFailedAndSavedFileLoadsBack) {
  GetSettings()->SetLoadTextureDictionary(1);
  LogCapture log;
  PTextureDictionary missing;
  EXPECT_EQ(missing.Load((m_root + "none").c_str()), 0);
  EXPECT_NE(missing.GetDictionary(), nullptr);
  EXPECT_TRUE(log.Contains("Loading texture dict: " + m_root + "none_textures.dic"));
  EXPECT_TRUE(log.Contains("Failed!"));

  // Load adds "_textures.dic" by itself, so the file is saved under the full name and loaded as
  // "empty".
  std::string saved = m_root + "empty_textures.dic";
  ASSERT_EQ(missing.Save(saved.c_str()), 1);
  PTextureDictionary again;
  EXPECT_EQ(again.Load((m_root + "empty").c_str()), 1);
  // The shared TearDown resets the file name suffix but not this setting, so the test turns it off
  // itself.
  GetSettings()->SetLoadTextureDictionary(0);
}

}  // namespace

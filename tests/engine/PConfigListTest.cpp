/*
 * Checks how a list of configuration nodes is loaded from an XML source or from its packed binary
 * twin. Load hands both paths and the shared list to the loader: file times choose the file,
 * reading the XML also writes the twin, and a broken source falls back to the twin. Reading the
 * XML appends to the list, while reading the twin replaces its content. The list holds plain
 * pointers that the tests own, so they delete the nodes between loads. Nodes have one-letter
 * names, which lets Names show content and order as one short string.
 */
#include "engine/PConfigList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "LogCapture.h"
#include "core/PArray.h"
#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "engine/game/PLevelInfo.h"
#include "fakes/SceneNodeFakes.h"
#include "support/ScopedPack.h"

namespace {

namespace fs = std::filesystem;

// A data root "<dir>/game/Data/" with its "resources" folder; the XML sources are in
// "<dir>/media/config/" ("../media/config/" from the folder that holds the data folder).
class PConfigListTest : public testenv::PackFolderTest {
 protected:
  // The node types are registered first because both readers create nodes from their type names.
  // The resources folder has to exist as well, since writing the twin fails without it.
  void SetUp() override {
    RegisterEngineWithGroupFakes();
    fs::create_directories(Path("game/Data/resources"));
    ASSERT_TRUE(SetDataRootPath((m_dir + "/game/Data/").c_str()));
  }
  void TearDown() override {
    // DeleteAll frees the nodes still listed, whereas Clear just drops the pointers.
    m_nodes.DeleteAll();
    SetDataRootPath("");
  }

  // Makes one LevelInfo node for each character, so "xy" gives the nodes x and y, each with two
  // level parts and the layers a and b.
  static std::string Infos(const std::string& names) {
    std::string text = "<levelinfos>";
    for (char name : names) {
      text += std::string("<node name=\"") + name +
              "\" type=\"LevelInfo\"><NumLevelParts>2</NumLevelParts>"
              "<Layers>a, b</Layers></node>";
    }
    return text + "</levelinfos>";
  }
  void WriteXml(const std::string& text) { packtest::WriteText(XmlFile(), text); }
  std::string XmlFile() const { return Path("media/config/levelinfos.xml"); }
  std::string Binary() const { return Path("game/Data/resources/levelinfos.prb"); }
  int Load() {
    return LoadConfigList(Binary().c_str(), "../media/config/levelinfos.xml", m_nodes, 0);
  }
  std::string Names() const {
    std::string names;
    for (PNode* node : m_nodes) {
      names += node->GetName();
    }
    return names;
  }
  // Sets a time relative to now, so a test can make one file clearly newer without waiting.
  void SetTime(const std::string& path, int secondsFromNow) {
    fs::last_write_time(path,
                        fs::file_time_type::clock::now() + std::chrono::seconds(secondsFromNow));
  }

  PArray<PNode> m_nodes;
};

// The hash starts at 5381 and takes h * 33 + byte for each character: "a" gives 177573 + 97 =
// 177670, and 0xE9 gives 177573 - 23 = 177550.
TEST_F(PConfigListTest, NameHashTakesBytesAsSigned) {
  EXPECT_EQ(ConfigListNameHash("", 0), 5381);
  EXPECT_EQ(ConfigListNameHash("a", 1), 5381 * 33 + 'a');
  EXPECT_EQ(ConfigListNameHash("\xE9", 1), 5381 * 33 - 23) << "0xE9 counts as -23";
  // Wraps at 32 bits: eight bytes overflow.
  std::uint32_t h = 5381;
  for (char c : std::string("levelinfos.prb")) {
    // Computed unsigned because wrapping is defined there, while signed overflow is not.
    h = h * 33u + std::uint32_t(c);
  }
  EXPECT_EQ(ConfigListNameHash("levelinfos.prb", 14), std::int32_t(h));
}

TEST_F(PConfigListTest, ReadsTheXmlAndWritesItsPackedTwinThenReadsTheTwin) {
  WriteXml(Infos("xy"));
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(Names(), "xy");
  ASSERT_TRUE(packtest::FileExists(Binary()));
  const std::string bytes = packtest::ReadText(Binary());
  // The twin starts with the name length 14 at offset 0, the name at 4, its hash at 18 and the
  // node count at 22; records begin at 26. The size check keeps the cuts below in range.
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(bytes.substr(0, 18), std::string("\x0e\0\0\0levelinfos.prb", 18));
  const std::int32_t hash = ConfigListNameHash("levelinfos.prb", 14);
  EXPECT_EQ(bytes.substr(18, 4), std::string(reinterpret_cast<const char*>(&hash), 4));
  EXPECT_EQ(bytes.substr(22, 4), std::string("\x02\0\0\0", 4));
  EXPECT_EQ(bytes.substr(26, 4), std::string("\0\0\0\0", 4)) << "records with their type by name";

  // Without its source the twin is read; it replaces what the list held.
  fs::remove(XmlFile());
  // Reading the twin drops the old pointers without deleting the nodes. The test therefore keeps
  // hold of both: kept frees y, and x stays listed during the load and is deleted afterwards.
  PNode* earlier = m_nodes[0];
  std::unique_ptr<PNode> kept(m_nodes[1]);
  m_nodes.Clear();
  m_nodes.Add(earlier);
  ASSERT_EQ(Load(), 1);
  delete earlier;
  ASSERT_EQ(Names(), "xy");
  auto* info = dynamic_cast<PLevelInfo*>(m_nodes[1]);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetNumLevelParts(), 2);
  ASSERT_EQ(info->GetLayers().GetCount(), 2);
  // The layers text "a, b" is split at the comma and the blank is removed, and this survives the
  // trip through the twin.
  EXPECT_STREQ(info->GetLayers()[1].c_str(), "b");
}

TEST_F(PConfigListTest, FileTimesDecideWhichFileIsRead) {
  WriteXml(Infos("a"));
  ASSERT_EQ(Load(), 1);
  m_nodes.DeleteAll();

  WriteXml(Infos("b"));  // the source changes; with equal times the twin still wins
  SetTime(XmlFile(), 0);
  SetTime(Binary(), 0);
  // The two calls above read the clock separately, so their times can differ slightly. Copying one
  // time to the other makes them exactly equal.
  fs::last_write_time(XmlFile(), fs::last_write_time(Binary()));
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(Names(), "a");
  m_nodes.DeleteAll();

  SetTime(XmlFile(), 60);  // a newer source rebuilds the twin
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(Names(), "b");
  m_nodes.DeleteAll();
  fs::remove(XmlFile());
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(Names(), "b");
}

TEST_F(PConfigListTest, XmlAppendsAndAnEmptySourceWritesAnEmptyTwin) {
  WriteXml("<levelinfos></levelinfos>");
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(packtest::ReadText(Binary()).size(), 4u + 14u + 4u + 4u) << "name, hash and count 0";
  ASSERT_EQ(Load(), 1);  // the source is not newer: the empty twin
  EXPECT_EQ(m_nodes.GetCount(), 0);

  WriteXml(Infos("n"));
  // Without the newer time the empty twin would win and the XML would not be read.
  SetTime(XmlFile(), 60);
  m_nodes.Add(PLevelInfo::CreateNamed("h"));
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(Names(), "hn") << "reading the XML appends";
}

TEST_F(PConfigListTest, UnreadableSourcesFallBackOrFail) {
  LogCapture log;
  EXPECT_EQ(Load(), 0) << "no XML, no twin";
  EXPECT_EQ(m_nodes.GetCount(), 0);

  WriteXml(Infos("k"));
  ASSERT_EQ(Load(), 1);
  m_nodes.DeleteAll();
  // The complete node z stands before the error, yet it does not appear in the result.
  WriteXml(
      "<levelinfos><node name=\"z\" type=\"LevelInfo\"/><node");  // a parse error: the twin is read
  SetTime(XmlFile(), 60);
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(Names(), "k");
  EXPECT_TRUE(log.Contains("levelinfos.xml")) << "the parse error names the file";
  m_nodes.DeleteAll();

  WriteXml(Infos("q"));  // the twin cannot be written: 0, with the nodes of the XML
  SetTime(XmlFile(), 120);
  // The twin has to go first, since a folder can be removed this way only when it is empty. The
  // load then answers 0 although the list is filled, so 0 does not mean there is nothing to free.
  fs::remove(Binary());
  fs::remove(Path("game/Data/resources"));
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(Names(), "q");
}

TEST_F(PConfigListTest, RenamedOrDamagedTwinsReadAsEmpty) {
  WriteXml(Infos("mn"));
  ASSERT_EQ(Load(), 1);
  m_nodes.DeleteAll();
  const std::string bytes = packtest::ReadText(Binary());

  // Copied under another name: the stored name no longer ends the path.
  packtest::WriteText(Path("game/Data/resources/other.prb"), bytes);
  // A node already in the list makes the emptying visible; the unique_ptr frees it, as the reader
  // does not. A twin that fails its name or hash check still answers 1, unlike a missing file,
  // which answers 0.
  m_nodes.Add(PLevelInfo::CreateNamed("before"));
  std::unique_ptr<PNode> before(m_nodes[0]);
  EXPECT_EQ(ReadConfigListBinary(Path("game/Data/resources/other.prb").c_str(), m_nodes), 1);
  EXPECT_EQ(m_nodes.GetCount(), 0);
  // The name still ends the path but the last component differs: the hash does not match.
  packtest::WriteText(Path("game/Data/resources/xlevelinfos.prb"), bytes);
  EXPECT_EQ(ReadConfigListBinary(Path("game/Data/resources/xlevelinfos.prb").c_str(), m_nodes), 1);
  EXPECT_EQ(m_nodes.GetCount(), 0);

  struct Case {
    const char* what;
    std::string bytes;
    const char* logged;
    int count;
  };
  // Overwrites the count at offset 22 with 0x0fffffff, about 268 million nodes, far more than the
  // file can hold.
  std::string huge = bytes.substr(0, 22) + std::string("\xff\xff\xff\x0f", 4) + bytes.substr(26);
  // Five bytes less reach into the second record, so the first node is kept and the count is 1.
  std::string cut = bytes.substr(0, bytes.size() - 5);
  // Claims a name of 64 bytes while 10 follow.
  std::string shortName = std::string("\x40\0\0\0levelinfos", 14);
  const Case cases[] = {
      {"count past the end", huge, "node count", 0},
      {"last record cut off", cut, "record 1 of 2", 1},
      {"name length past the end", shortName, nullptr, 0},
  };
  for (const Case& c : cases) {
    LogCapture log;
    // Each case is written to the original path, so the name and hash checks cannot be what
    // rejects it.
    packtest::WriteText(Binary(), c.bytes);
    EXPECT_EQ(ReadConfigListBinary(Binary().c_str(), m_nodes), 1) << c.what;
    EXPECT_EQ(m_nodes.GetCount(), c.count) << c.what;
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.Contains(c.logged)) << c.what << ": " << log.Text();
      EXPECT_TRUE(log.Contains("levelinfos.prb")) << c.what;
    }
    m_nodes.DeleteAll();
  }
  EXPECT_EQ(ReadConfigListBinary(Path("game/Data/resources/missing.prb").c_str(), m_nodes), 0);
}

}  // namespace

// The count written has to be 2, not 3. Otherwise the reader would look for a third record and log
// its absence.
TEST_F(PConfigListTest, EmptyEntriesAreNotCountedInThePackedTwin) {
  m_nodes.Add(PLevelInfo::CreateNamed("a"));
  m_nodes.Add(nullptr);
  m_nodes.Add(PLevelInfo::CreateNamed("b"));
  ASSERT_TRUE(WriteConfigListBinary(Binary().c_str(), m_nodes));
  m_nodes.DeleteAll();
  LogCapture log;
  EXPECT_EQ(ReadConfigListBinary(Binary().c_str(), m_nodes), 1);
  EXPECT_EQ(m_nodes.GetCount(), 2);
  EXPECT_FALSE(log.Contains("record")) << log.Text();
}

/*
 * Checks that nodes and string lists survive being saved to XML and read back, how a path is
 * resolved against the data root, and what a failed load leaves behind. The second half guards the
 * nesting bound: Parse has to refuse a text that TinyXML would nest too deeply before TinyXML
 * recurses into it. For that, the expected nesting is measured on the tree TinyXML itself builds
 * from a short text, and the same markup is then repeated far past the bound.
 */
#include "engine/PXMLDocument.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <memory>
#include <string>

#include "LogCapture.h"
#include "PersistCompare.h"
#include "PersistTestClasses.h"
#include "core/PArray.h"
#include "core/PDataPaths.h"
#include "core/PStringArray.h"
#include "core/PackTestFiles.h"
#include "engine/PXmlNodes.h"
#include "support/ScopedPack.h"

namespace {

class PXMLDocumentTest : public testenv::PackFolderTest {
 protected:
  // Loading creates nodes from the type names in the file, so the classes must be registered
  // before a test reads one.
  void SetUp() override { RegisterPersistTestClasses(); }
};

TEST_F(PXMLDocumentTest, NodeListFileRoundTrip) {
  std::unique_ptr<PPersistNode> tree(MakeSampleTree());
  PPersistMesh mesh;
  mesh.SetName("box");
  // The array only borrows its nodes: the tree stays with its unique_ptr and the mesh lives on the
  // stack.
  PBaseArray<PNode> nodes;
  nodes.Add(tree.get());
  nodes.Add(&mesh);
  const std::string path = Path("sub/nodes.xml");
  ASSERT_TRUE(SaveXmlNodeList(path.c_str(), "Options", nodes)) << "the missing folder is made";
  const std::string text = packtest::ReadText(path);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(
      text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<Options>\n", 0),
      0u)
      << text;

  PArray<PNode> read;
  ASSERT_TRUE(LoadXmlNodeList(path.c_str(), "list", read, true));
  ASSERT_EQ(read.GetCount(), 2);
  ExpectSameNode(tree.get(), read[0]);
  ExpectSameNode(&mesh, read[1]);
  // The loaded nodes belong to the caller, who has to delete them.
  read.DeleteAll();

  PNode* single = nullptr;
  // The file holds two nodes, and the first one is returned; the caller owns it.
  ASSERT_TRUE(LoadSingleNode(path.c_str(), "one", single, true));
  std::unique_ptr<PNode> owned(single);
  ExpectSameNode(tree.get(), single);
}

TEST_F(PXMLDocumentTest, LoadReadsBelowTheFolderAboveTheDataRoot) {
  packtest::WriteText(Path("Data/Levels/a.xml"),
                      "<Profiles><node name=\"m\" type=\"Mesh\"/></Profiles>");
  // The root is the Data folder itself, while the path loaded below starts with "Data/". It is
  // therefore resolved from the folder above the root, and the document keeps the name as it was
  // given.
  ASSERT_TRUE(SetDataRootPath((m_dir + "/Data/").c_str()));
  PXMLDocument document;
  EXPECT_TRUE(document.Load("Data/Levels/a.xml", "doc", false));
  EXPECT_STREQ(document.GetName(), "doc");
  EXPECT_STREQ(document.GetFileName().c_str(), "Data/Levels/a.xml");
  EXPECT_NE(document.FindNodeElementByType("Mesh"), nullptr);
  EXPECT_NE(document.FindNodeElementByNameAndType("m", "Mesh"), nullptr);
  // Type names are matched with case.
  EXPECT_EQ(document.FindNodeElementByNameAndType("m", "mesh"), nullptr);
  std::unique_ptr<PNode> mesh(document.CreateNodeByType("Mesh"));
  ASSERT_NE(mesh, nullptr);
  EXPECT_STREQ(mesh->GetName(), "m");
  // The data root is shared by the whole process, so it is put back before anything else uses it.
  SetDataRootPath("");

  LogCapture log;
  EXPECT_FALSE(document.Load(Path("missing.xml").c_str(), "doc", true));
  // The document loaded before is dropped by the failed load and does not remain readable.
  EXPECT_EQ(document.GetTiXmlDocument(), nullptr);
  EXPECT_EQ(log.Text(), "") << "a file that cannot be read is not logged";
}

TEST_F(PXMLDocumentTest, AFileWithAParseErrorIsNotUsedInPart) {
  const std::string path = Path("broken.xml");
  packtest::WriteText(
      path,
      "<Profiles><node name=\"m\" type=\"Mesh\"/>\n<node name=\"n\" type=\"Mesh\"></Profiles>");
  LogCapture log;
  PXMLDocument document;
  EXPECT_FALSE(document.Load(path.c_str(), "doc", true));
  EXPECT_EQ(document.GetTiXmlDocument(), nullptr);
  EXPECT_NE(log.Text().find("broken.xml"), std::string::npos)
      << "the error names the file: " << log.Text();
  EXPECT_NE(log.Text().find("line 2"), std::string::npos) << log.Text();

  PArray<PNode> read;
  EXPECT_FALSE(LoadXmlNodeList(path.c_str(), "list", read, true));
  EXPECT_EQ(read.GetCount(), 0) << "no node of what precedes the error";
  PNode* single = nullptr;
  EXPECT_FALSE(LoadSingleNode(path.c_str(), "one", single, true));
  EXPECT_EQ(single, nullptr);
  // The string list must stay empty as well, so every loader refuses the broken file as a whole.
  StringArray names;
  EXPECT_FALSE(LoadStringArrayFile(path.c_str(), "names", names, true));
  EXPECT_EQ(names.GetCount(), 0);
}

TEST_F(PXMLDocumentTest, SaveKeepsADeclarationThatIsThere) {
  const char text[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?><Options><a/></Options>";
  PXMLDocument document;
  // The size includes the terminating zero, which Parse accepts as part of the length.
  ASSERT_TRUE(document.Parse(text, int(sizeof text)));
  const std::string path = Path("kept.xml");
  // The encoding passed to Save does not replace the one already declared: the file still says
  // ISO-8859-1.
  ASSERT_TRUE(document.Save(path.c_str(), "UTF-8"));
  EXPECT_EQ(packtest::ReadText(path),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<Options>\n    <a />\n</Options>\n");
  EXPECT_FALSE(document.Save(Path("no/such/folder/x.xml").c_str(), "UTF-8"))
      << "only the last folder of the path is made";
}

TEST_F(PXMLDocumentTest, StringArrayFiles) {
  StringArray names;
  names.Add("first");
  names.Add("second one");
  const std::string path = Path("names.xml");
  ASSERT_TRUE(SaveStringArrayFile(path.c_str(), "Names", names, "UTF-8"));
  // The strings are stored as one text joined by commas and split again on loading.
  EXPECT_NE(packtest::ReadText(path).find("<Names>first,second one</Names>"), std::string::npos);
  StringArray read;
  // Loading appends. The entry already there stays at index 0, so the two strings read land at 1
  // and 2.
  read.Add("kept");
  ASSERT_TRUE(LoadStringArrayFile(path.c_str(), "names", read, true));
  ASSERT_EQ(read.GetCount(), 3);
  EXPECT_STREQ(read[2].c_str(), "second one");
}

}  // namespace

// How deep TinyXML's own tree nests elements.
int TreeDepth(const TiXmlNode* node) {
  // Only elements count; text, comments and declarations add no level. A node without child
  // elements gives 0, so a document holding <r><a/></r> gives 2. The function recurses once per
  // level and is meant for small trees.
  int deepest = 0;
  for (const TiXmlNode* child = node->FirstChild(); child != nullptr;
       child = child->NextSibling()) {
    if (child->ToElement() != nullptr) {
      deepest = std::max(deepest, 1 + TreeDepth(child));
    }
  }
  return deepest;
}

// Texts whose elements TinyXML nests once per unit although a byte-wise reading of the markup
// sees them closed, commented out or quoted: each is refused past the bound, as plain nesting
// is, and never reaches the parser's recursion. Texts of the same markup that do not nest are
// read.
TEST_F(PXMLDocumentTest, NestingIsCountedAsTheParserReadsTheText) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* what;
    std::string head;
    std::string unit;
  } cases[] = {
      {"plain", "<r>", "<a>"},
      // In UTF-8 a lead byte takes the next three bytes, here the start of a comment.
      {"lead byte over a comment start", bom + "<r>\xF0<!--", "<a>"},
      {"lead byte, UTF-8 declared", "<?xml version=\"1.0\" encoding=\"utf-8\"?><r>\xF0<!--", "<a>"},
      {"lead byte, encoding named by a reference",
       "<?xml version=\"1.0\" encoding=\"UTF&#45;8\"?><r>\xF0<!--", "<a>"},
      // A hexadecimal reference is checked back to its last 'x' only.
      {"reference over an end tag", "<r>", "<a>&#x</x;"},
      {"reference in an attribute", "<r>", "<a v='&#x'/></x;'>"},
      // White space the parser skips before a quoted value: "/>" is inside the value.
      {"vertical tab before a quote", "<r>", "<a b=\v\"/>\">"},
      {"byte-order mark before a quote", bom + "<r>", "<a b=" + bom + "\"/>\">"},
      {"end tag with white space", "<r>", "<a><b></b\n>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Five units are enough to show the effect: the root plus one level per unit gives a depth of
    // at least 6. The text is never closed, but the tree built up to its end can still be
    // measured.
    std::string small = c.head;
    for (int i = 0; i < 5; ++i) {
      small += c.unit;
    }
    TiXmlDocument parsed;
    parsed.Parse(small.c_str());
    ASSERT_NE(parsed.RootElement(), nullptr);
    EXPECT_GE(TreeDepth(&parsed), 1 + 5) << "the parser nests once per unit";

    std::string deep = c.head;
    // With this many units, recursion per element could exhaust the stack, so the refusal has to
    // come before TinyXML parses the text.
    for (int i = 0; i < 100000; ++i) {
      deep += c.unit;
    }
    LogCapture log;
    PXMLDocument document;
    EXPECT_FALSE(document.Parse(deep.data(), int(deep.size()), "deep.xml"));
    EXPECT_TRUE(log.Contains("XML document 'deep.xml': elements nest more than 512 deep"))
        << log.Text();
  }

  // The root counts as a level: 511 nested units make 512, which is read, and 512 units make 513,
  // which is refused. The last two texts repeat their unit 600 times side by side, so the depth
  // stays small and a count of opening marks alone would refuse them wrongly.
  const struct {
    const char* what;
    const char* head;
    const char* unit;
    const char* close;  // once per unit at the end
    int units;
    bool read;
  } others[] = {
      {"at the bound", "<r>", "<a>", "</a>", 511, true},
      {"one past the bound", "<r>", "<a>", "</a>", 512, false},
      // Byte-wise in a single-byte encoding: a UTF-8 lead byte takes nothing with it.
      {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>", "<a>\xE9</a>", "", 600,
       true},
      {"quoted and commented markup", "<r>",
       "<a x='<b>' y=\"</r>\"/><!-- <c> --><![CDATA[<d>]]><?x <e>?><!X <f>>", "", 600, true},
  };
  for (const auto& c : others) {
    SCOPED_TRACE(c.what);
    std::string text = c.head;
    for (int n = 0; n < c.units; ++n) {
      text += c.unit;
    }
    // The closing tags follow after all units, which is what nests the units inside one another;
    // an empty closer leaves them as siblings.
    for (int n = 0; n < c.units; ++n) {
      text += c.close;
    }
    text += "</r>";
    PXMLDocument document;
    EXPECT_EQ(document.Parse(text.data(), int(text.size())), c.read);
  }
}

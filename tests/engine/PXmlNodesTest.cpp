/*
 * Checks how nodes become XML elements and are read back, and how the document wrapper parses,
 * reports and queries text. Write tests build a node in memory and compare the printed element;
 * read tests parse a string, create nodes from it and look at their members. The round trip joins
 * both ways and leaves the comparison to ExpectSameNode. The fixture registers the test classes
 * first, because the reader finds a class by the type name in the markup. Log messages count as
 * results, so a LogCapture stands before the call it watches.
 */
#include "engine/PXmlNodes.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "LogCapture.h"
#include "PersistCompare.h"
#include "PersistTestClasses.h"
#include "core/PArray.h"
#include "core/PStdArray.h"
#include "engine/PContentLimits.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeHandle.h"
#include "engine/PXMLDocument.h"
#include "fakes/SceneNodeFakes.h"

namespace {

std::string Print(const TiXmlNode* node) {
  TiXmlPrinter printer;
  // Stream printing drops indentation and line breaks, so a whole element can be compared with one
  // literal.
  printer.SetStreamPrinting();
  node->Accept(&printer);
  return printer.CStr();
}

// The text of the node element's child tag, or "(none)" when there is no such child.
std::string ChildText(TiXmlElement* element, const char* tag) {
  TiXmlElement* child = element->FirstChildElement(tag);
  if (child == nullptr) {
    return "(none)";
  }
  // GetText gives null for an element without text; the empty string keeps "present but empty"
  // apart from "(none)".
  return child->GetText() != nullptr ? child->GetText() : "";
}

// A node of class PPersistNode read from one "node" element with the given children.
std::unique_ptr<PPersistNode> ReadNode(const std::string& children) {
  std::string text = "<root><node name=\"n\" type=\"PersistNode\">" + children + "</node></root>";
  PXMLDocument document;
  EXPECT_TRUE(document.Parse(text.c_str(), int(text.size())));
  PNode* node = document.CreateRootNode();
  EXPECT_NE(node, nullptr);
  // The node outlives the local document and belongs to the caller from here on.
  return std::unique_ptr<PPersistNode>(static_cast<PPersistNode*>(node));
}

class PXmlNodesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterPersistTestClasses(); }
};

// The type text is the typeName of the class description, not the C++ class name, and the node
// name becomes an XML attribute rather than a child element.
TEST_F(PXmlNodesTest, NodeWithoutAttributesIsABareElement) {
  PPersistMesh mesh;
  mesh.SetName("box");
  std::unique_ptr<TiXmlElement> element(NodeToXmlElement(&mesh));
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(Print(element.get()), "<node name=\"box\" type=\"Mesh\" />");
}

// Pins the text of each attribute kind. Floats take six decimals unless that would lose the value:
// 1e-9f would print as 0.000000, so it becomes 1e-09. List items are joined with a comma and a
// space, and an empty list has no element.
TEST_F(PXmlNodesTest, AttributeTextForms) {
  PPersistNode node;
  node.m_speed = 2.5f;
  node.m_position = {1.0f, 2.5f, -3.0f};
  node.m_color = {0.25f, 0.5f, 1.0f, 0.75f};
  node.m_rotation = {0.0f, 0.0f, 0.5f, 1.0f};
  node.m_count = -12;
  node.m_on = 1;
  node.m_label = "a b";
  for (int v : {4, 15, -5}) {
    node.m_ints.Add(v);
  }
  node.m_floats.Add(0.5f);
  node.m_floats.Add(1e-9f);
  node.m_strings.Add("x");
  node.m_strings.Add("y z");
  std::unique_ptr<TiXmlElement> element(NodeToXmlElement(&node));
  struct Case {
    const char* tag;
    const char* text;
  } cases[] = {
      {"Speed", "2.500000"},
      {"Position", "1.000000, 2.500000, -3.000000"},
      {"Color", "0.250000, 0.500000, 1.000000, 0.750000"},
      {"Rotation", "0.000000, 0.000000, 0.500000, 1.000000"},
      {"Count", "-12"},
      {"On", "1"},
      {"Label", "a b"},
      {"Ints", "4, 15, -5"},
      {"Floats", "0.500000, 1e-09"},
      {"Strings", "x, y z"},
      {"Nodes", "(none)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChildText(element.get(), c.tag), c.text) << c.tag;
  }
  TiXmlElement* part = element->FirstChildElement("Part");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(Print(part),
            "<Part><node name=\"\" type=\"PersistPart\"><Weight>0.000000</Weight></node></Part>");
}

// The text must give back the same bits, so memcmp is used: == would accept 0.0 for -0.0. The
// inner check fixes the choice of form. 0.1f prints as 0.100000, which reads back exactly and so
// must be the text; 1.0f / 3.0f prints as 0.333333, which reads back as another float, so a
// different form is needed.
TEST_F(PXmlNodesTest, FloatsReadBackUnchanged) {
  for (float v : {1e-7f, 1e-38f, 1.4e-45f, 3.4028235e38f, 0.1f, 1.0f / 3.0f, -0.0f, 123.456789f,
                  16777217.0f, -2.5f}) {
    PPersistNode node;
    node.m_speed = v;
    std::unique_ptr<TiXmlElement> element(NodeToXmlElement(&node));
    std::string text = ChildText(element.get(), "Speed");
    float back = std::strtof(text.c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&back, &v, 4), 0) << text;
    // The widest value, 3.4028235e38f, takes 39 digits, a point and six decimals, 46 characters in
    // all.
    char plain[64];
    std::snprintf(plain, sizeof plain, "%f", v);
    float plainBack = std::strtof(plain, nullptr);
    if (std::memcmp(&plainBack, &v, 4) == 0) {
      EXPECT_EQ(text, plain) << "values that \"%f\" keeps are written as \"%f\"";
    }
  }
}

TEST_F(PXmlNodesTest, TreeRoundTripsThroughText) {
  std::unique_ptr<PPersistNode> tree(MakeSampleTree());
  PXMLDocument out;
  out.Create("Nodes");
  out.AddNodeElement(tree.get());
  PString text;
  out.DumpInto(text);
  PXMLDocument in;
  ASSERT_TRUE(in.Parse(text.c_str(), text.GetLength()));
  // Set up after the parse, so an empty log means that creating the nodes raised no complaint.
  LogCapture log;
  std::unique_ptr<PNode> read(in.CreateRootNode());
  EXPECT_EQ(log.Text(), "");
  ExpectSameNode(tree.get(), read.get());
}

// Missing or unreadable components take a default instead of failing: "1, 2" gives z = 0, and the
// "x" in " 4.5 ,x, 6" gives y = 0. A missing quaternion w becomes 1. A bool takes the words true
// and false or a number, which is kept as it is, so 7 stays 7.
TEST_F(PXmlNodesTest, ElementValuesAsRead) {
  struct Case {
    const char* children;
    int on;
    PVec3 position;
    PQuat rotation;
  } cases[] = {
      {"<On>true</On><Position>1, 2</Position>", 1, {1, 2, 0}, {0, 0, 0, 1}},
      {"<On>false</On><Position> 4.5 ,x, 6</Position><Rotation>1,2,3</Rotation>",
       0,
       {4.5f, 0, 6},
       {1, 2, 3, 1}},
      {"<On>7</On><Position/><Rotation>0.5</Rotation>", 7, {0, 0, 0}, {0.5f, 0, 0, 1}},
      {"<On></On>", 0, {0, 0, 0}, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    std::unique_ptr<PPersistNode> node = ReadNode(c.children);
    EXPECT_EQ(node->m_on, c.on);
    EXPECT_EQ(node->m_position.x, c.position.x);
    EXPECT_EQ(node->m_position.y, c.position.y);
    EXPECT_EQ(node->m_position.z, c.position.z);
    EXPECT_EQ(node->m_rotation.x, c.rotation.x);
    EXPECT_EQ(node->m_rotation.w, c.rotation.w);
  }
}

// Puts each bad text into a scalar, a vector, a quaternion and a list at once. The affected
// component keeps the value a fresh node has, while the list drops just the bad item, so "0.5,
// nan, 2" gives 0.5 and 2. 1e999 belongs here because it overflows to infinity. Count comes last
// and shows that reading goes on after a refusal.
TEST_F(PXmlNodesTest, NonFiniteValuesAreRefusedWithALogAndKeepTheirValue) {
  const char* const bad[] = {"nan", "inf", "-infinity", "1e999"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    const std::string t(text);
    LogCapture log;
    std::unique_ptr<PPersistNode> node =
        ReadNode("<Speed>" + t + "</Speed><Position>1, " + t + ", 3</Position><Rotation>0, 0, " +
                 t + "</Rotation><Floats>0.5, " + t + ", 2</Floats><Count>4</Count>");
    EXPECT_EQ(node->m_speed, PPersistNode().m_speed);
    EXPECT_EQ(node->m_position.y, PPersistNode().m_position.y);
    EXPECT_EQ(node->m_rotation.z, PPersistNode().m_rotation.z);
    ASSERT_EQ(node->m_floats.GetCount(), 2);  // the finite items stay
    EXPECT_EQ(node->m_floats[1], 2.0f);
    EXPECT_EQ(node->m_count, 4);
    EXPECT_TRUE(log.Contains("attribute 'Speed' of PersistNode 'n' is not a finite number"));
    EXPECT_TRUE(log.Contains("attribute 'Position'"));
    EXPECT_TRUE(log.Contains("attribute 'Floats'"));
  }
}

// The limit works as a clamp: 1025 becomes 1024, -5 becomes 0, and 0 and 1024 pass unchanged. A
// message is expected exactly when the kept value differs from the number in the text. The cases
// and the message spell out 1024, so a new limit for CharCount means changing them too.
TEST_F(PXmlNodesTest, CountsWithAStatedLimitAreHeldToItWithTheFileAndAttributeLogged) {
  const int most = ContentCountLimit("CharCount");
  ASSERT_GT(most, 0);
  struct Case {
    const char* text;
    int kept;
  } cases[] = {{"0", 0}, {"1024", most}, {"1025", most}, {"2147483647", most}, {"-5", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text =
        std::string("<root><node name=\"p\" type=\"PersistPool\"><CharCount>") + c.text +
        "</CharCount><Count>2147483647</Count></node></root>";
    LogCapture log;
    PXMLDocument document;
    ASSERT_TRUE(document.Parse(text.c_str(), int(text.size()), "crafted.xml"));
    std::unique_ptr<PNode> node(document.CreateRootNode());
    ASSERT_NE(node, nullptr);
    auto* pool = static_cast<PPersistPool*>(node.get());
    EXPECT_EQ(pool->m_charCount, c.kept);
    EXPECT_EQ(pool->m_count, 2147483647);  // a count with no stated limit is kept
    const bool outside = c.kept != std::atoi(c.text);
    EXPECT_EQ(log.Contains("content file 'crafted.xml': CharCount"), outside) << log.Text();
    EXPECT_EQ(log.Contains("of PersistPool 'p' is outside 0..1024"), outside) << log.Text();
  }
}

// Leading characters that start no number are skipped, so "item12" gives 12, while an item without
// digits gives -1, as both empty items of "+3,," do. 99999999999 is clamped to the largest int.
// The smallest int is written as -2147483647 - 1, because 2147483648 does not fit an int before
// the minus is applied.
TEST_F(PXmlNodesTest, IntListItemsKeepTheirSign) {
  struct Case {
    const char* text;
    std::vector<int> values;
  } cases[] = {
      {"4, 15, -5", {4, 15, -5}},
      {"4, 15, x", {4, 15, -1}},
      {"\t7\n,item12, -2147483648,99999999999", {7, 12, int(-2147483647 - 1), 2147483647}},
      {"+3,,", {3, -1, -1}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<PPersistNode> node = ReadNode(std::string("<Ints>") + c.text + "</Ints>");
    ASSERT_EQ(node->m_ints.GetCount(), int(c.values.size())) << c.text;
    for (size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_EQ(node->m_ints[int(i)], c.values[i]) << c.text;
    }
  }
}

// An absent element leaves the list alone and a present one replaces it: {1} survives two reads
// without Ints and then becomes {5, 6}, not {1, 5, 6}.
TEST_F(PXmlNodesTest, ListsAreReplacedOnlyWhenTheirElementIsThere) {
  PPersistNode node;
  node.m_ints.Add(1);
  node.m_floats.Add(2.0f);
  node.m_strings.Add("old");
  std::unique_ptr<TiXmlElement> element(NodeToXmlElement(&node));
  // Since an empty list writes nothing, reading such an element into a filled node leaves the old
  // items in place.
  PPersistNode empty;
  std::unique_ptr<TiXmlElement> emptyElement(NodeToXmlElement(&empty));
  for (const char* tag : {"Ints", "Floats", "Strings", "Nodes"}) {
    EXPECT_EQ(emptyElement->FirstChildElement(tag), nullptr)
        << tag << ": an empty list writes no element";
  }

  TiXmlElement none("node");
  ReadNodeAttributesXml(&node, &none);
  TiXmlDocument other;
  other.Parse("<node><Count>3</Count></node>");
  ReadNodeAttributesXml(&node, other.RootElement());
  EXPECT_EQ(node.m_count, 3);
  EXPECT_EQ(node.m_ints.GetCount(), 1);
  EXPECT_EQ(node.m_strings.GetCount(), 1);

  TiXmlDocument lists;
  lists.Parse("<node><Ints>5,6</Ints><Floats>0.25</Floats><Strings> a ,b</Strings></node>");
  ReadNodeAttributesXml(&node, lists.RootElement());
  ASSERT_EQ(node.m_ints.GetCount(), 2);
  EXPECT_EQ(node.m_ints[0], 5);
  ASSERT_EQ(node.m_floats.GetCount(), 1);
  EXPECT_EQ(node.m_floats[0], 0.25f);
  ASSERT_EQ(node.m_strings.GetCount(), 2);
  EXPECT_STREQ(node.m_strings[0].c_str(), "a");
}

// Sends three kinds of node through AddNodeList. The loose entity gets no element. The layer keeps
// its plain child under Children, while its entity goes into the layerEntities element after the
// layer's own, built by PPersistLayer::EntitiesElement. The mesh is written as usual.
TEST_F(PXmlNodesTest, EntitiesAreLeftOutAndLayersBringTheirEntities) {
  auto* layer = new PPersistLayer;
  layer->SetName("ground");
  auto* inLayer = new FakeEntity;
  inLayer->SetName("crate");
  layer->AddChild(inLayer);
  auto* plain = new PDNode;
  plain->SetName("plain");
  layer->AddChild(plain);
  FakeEntity loose;
  loose.SetName("loose");
  PPersistMesh mesh;
  mesh.SetName("box");

  // Holds heap and stack nodes side by side, so the array must not delete them; the layer is
  // deleted by hand at the end.
  PBaseArray<PNode> nodes;
  nodes.Add(layer);
  nodes.Add(&loose);
  nodes.Add(&mesh);
  PXMLDocument document;
  document.Create("levelEntities");
  document.AddNodeList(nodes);
  EXPECT_EQ(Print(document.GetRootElement()),
            "<levelEntities>"
            "<node name=\"ground\" type=\"Layer\"><Children><node name=\"plain\" type=\"DNode\" "
            "/></Children></node>"
            "<layerEntities><entity name=\"crate\" /></layerEntities>"
            "<node name=\"box\" type=\"Mesh\" />"
            "</levelEntities>");

  PArray<PNode> read;
  document.ReadNodeList(read);
  ASSERT_EQ(read.GetCount(), 2) << "the entity element is no node";
  ASSERT_EQ(static_cast<PDNode*>(read[0])->GetNumChildren(), 1);
  EXPECT_EQ(static_cast<PDNode*>(read[0])->GetChild(0)->GetParent(), read[0]);
  read.DeleteAll();
  delete layer;
}

// One bad entry must not cost its neighbours: after NoSuchClass node b is still read, after Gone
// its list still gets c, and after the unknown Bogus tag Speed still becomes 3.
TEST_F(PXmlNodesTest, UnknownClassesTagsAndTypesAreSkippedWithALog) {
  LogCapture log;
  const char text[] =
      "<root><node name=\"a\" type=\"NoSuchClass\"><Speed>1</Speed></node>"
      "<node name=\"b\" type=\"PersistNode\"><Nodes><node type=\"Gone\"/><node name=\"c\" "
      "type=\"PersistLeaf\"/></Nodes>"
      "<Bogus>9</Bogus><Speed>3</Speed></node></root>";
  PXMLDocument document;
  ASSERT_TRUE(document.Parse(text, int(sizeof text - 1)));
  // Taken before a node is read, so the comparison at the end shows that neither skipped nor
  // deleted entries leave a node alive.
  const int before = PLiveNodes::GetCount();
  PArray<PNode> read;
  document.ReadNodeList(read);
  ASSERT_EQ(read.GetCount(), 1);
  auto* b = static_cast<PPersistNode*>(read[0]);
  EXPECT_EQ(b->m_speed, 3.0f);
  ASSERT_EQ(b->m_nodes.GetCount(), 1);
  EXPECT_STREQ(b->m_nodes[0]->GetName(), "c");
  EXPECT_TRUE(log.Contains("no class for node type 'NoSuchClass'")) << log.Text();
  EXPECT_TRUE(log.Contains("no class for node type 'Gone'")) << log.Text();

  TiXmlElement element("Weird");
  // Code 13 fails with a message, whereas ATTRTYPE_UNKNOWN counts as handled and returns true.
  EXPECT_FALSE(ReadXmlAttribute(b, &element, "Weird", 13));
  EXPECT_TRUE(log.Contains("has type code 13, which has no XML form")) << log.Text();
  EXPECT_TRUE(ReadXmlAttribute(b, &element, "Weird", ATTRTYPE_UNKNOWN));
  TiXmlElement parent("node");
  EXPECT_FALSE(WriteXmlAttribute("Weird", 13, &element, &parent));
  // A list is walked only through list operations of its own type.
  PStdArray<int> ints;
  ints.Add(1);
  for (const PAttrListOps* ops :
       {static_cast<const PAttrListOps*>(nullptr), &PAttrDetail::kListOps<PStdArray<float>>}) {
    log.Clear();
    EXPECT_FALSE(WriteXmlAttribute("Ints", ATTRTYPE_INT_LIST, &ints, ops, &parent));
    EXPECT_TRUE(log.Contains("list attribute 'Ints' has no list operations of its type"))
        << log.Text();
  }
  // Refused writes must not leave an empty tag behind in the parent.
  EXPECT_EQ(parent.FirstChild(), nullptr);
  read.DeleteAll();
  EXPECT_EQ(PLiveNodes::GetCount(), before);
}

// The length may include the terminator or not; both forms must give the same document. A failed
// parse must leave no document, even when a root element was already read, and must log its
// reason.
TEST_F(PXmlNodesTest, ParseCopiesAnUnterminatedBufferAndRefusesBadText) {
  const std::string text = "<Options><a x=\"1\"/></Options>";
  PXMLDocument terminated, bare;
  EXPECT_TRUE(terminated.Parse(text.c_str(), int(text.size()) + 1));
  EXPECT_TRUE(bare.Parse(text.data(), int(text.size())));
  EXPECT_EQ(Print(terminated.GetTiXmlDocument()), Print(bare.GetTiXmlDocument()));

  // None of the 600 tags is closed, yet the message expected is the one about depth.
  std::string deep;
  for (int i = 0; i < 600; ++i) {
    deep += "<a>";
  }
  struct Case {
    std::string text;
    const char* logged;
  } cases[] = {
      {"no xml here", "XML document '(XML text)'"},
      {"", "no text"},
      {deep, "nest more than 512 deep"},
      {"<!-- only a comment -->", "no root element"},
      // A root element read before the error does not make the document usable.
      {"<Options><a></Options>", "Error reading end tag"},
      {"<Options><node name=\"z\" type=\"Mesh\"/><node", "(line 1, column"},
      {"<Options a=\"1\" a=\"2\"/>", "Error parsing Element"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    PXMLDocument document;
    EXPECT_FALSE(document.Parse(c.text.data(), int(c.text.size())));
    EXPECT_EQ(document.GetTiXmlDocument(), nullptr);
    EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
  }
  {
    // A source given names the text in the log.
    LogCapture log;
    PXMLDocument document;
    EXPECT_FALSE(document.Parse("<a>", 3, "options.xml"));
    EXPECT_TRUE(log.Contains("XML document 'options.xml': ")) << log.Text();
    EXPECT_STREQ(document.GetFileName().c_str(), "options.xml");
  }
  // Markup that does not nest is not counted.
  std::string flat = "<r>";
  // Each round hides a tag in an attribute value, a comment and a CDATA section. Counting just one
  // of these kinds as an opening tag would reach 600 and pass the limit of 512.
  for (int i = 0; i < 600; ++i) {
    flat += "<a x='<b>'/><!-- <c> --><![CDATA[<d>]]>";
  }
  flat += "</r>";
  PXMLDocument document;
  EXPECT_TRUE(document.Parse(flat.data(), int(flat.size())));
}

// The GetBool fallback of 5 is neither 0 nor 1, which tells a default from a parsed value: "ja"
// gives 1, "nein" gives 0, and "Yes" falls back. GetInt clamps 99999999999 to the largest int and
// falls back for text that is no number and for a missing element.
TEST_F(PXmlNodesTest, NamedChildAccessors) {
  const char text[] =
      "<Options><Sound volume=\"80\" big=\"99999999999\" on=\"ja\" off=\"nein\" odd=\"Yes\" "
      "name=\"loud\"/>"
      "<List>a, b ,c</List></Options>";
  PXMLDocument document;
  ASSERT_TRUE(document.Parse(text, int(sizeof text)));
  EXPECT_EQ(document.GetInt("Sound", "volume", -1), 80);
  EXPECT_EQ(document.GetInt("Sound", "big", -1), 2147483647);
  EXPECT_EQ(document.GetInt("Sound", "name", -1), -1);
  EXPECT_EQ(document.GetInt("Missing", "volume", -1), -1);
  EXPECT_STREQ(document.GetString("Sound", "name", "?"), "loud");
  EXPECT_STREQ(document.GetString("Sound", "none", "?"), "?");
  EXPECT_EQ(document.GetBool("Sound", "on", 5), 1);
  EXPECT_EQ(document.GetBool("Sound", "off", 5), 0);
  EXPECT_EQ(document.GetBool("Sound", "odd", 5), 5) << "compared case-sensitively";
  StringArray list;
  document.GetStringArray("List", list);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_STREQ(list[1].c_str(), "b");
  document.SetStringArray("Copy", list);
  // The new element is the last child, and its items are joined by bare commas, unlike the comma
  // and space of node list attributes.
  EXPECT_EQ(Print(document.GetRootElement()->LastChild()), "<Copy>a,b,c</Copy>");

  PString dump;
  PXMLDocument none;
  EXPECT_STREQ(none.DumpInto(dump), "No document!");
}

}  // namespace

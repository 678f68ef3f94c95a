/*
 * Describes the node classes of the persistence tests, registers them and builds a sample tree.
 * The descriptions hold rows that tie an attribute name to its accessors; giving the same member
 * pointer twice makes both reading and writing use the field directly. RegisterPersistTestClasses
 * has to run before markup naming these types is read. The layer also supplies a function that
 * turns its entity children into an element of their own.
 */
#include "PersistTestClasses.h"

#include <tinyxml.h>

#include "engine/PNodeClass.h"
#include "engine/PNodeDescription.h"
#include "engine/PXmlNodes.h"
#include "fakes/SceneNodeFakes.h"

PNODE_DESCRIPTION(PPersistPart) {
  static constexpr PClassRow kRows[] = {
      Attr::Float<&Self::m_weight, &Self::m_weight>("Weight").Listed(0),
  };
  static constexpr PClassDescription kDescription{.typeName = "PersistPart", .rows = kRows};
};
PNODE_DEFINE(PPersistPart);

// Part is the one row with a single accessor: the part is a member, so there is no pointer to
// replace and its contents are filled in place.
PNODE_DESCRIPTION(PPersistNode) {
  static constexpr PClassRow kRows[] = {
      Attr::Float<&Self::m_speed, &Self::m_speed>("Speed").Listed(0),
      Attr::Vec3<&Self::m_position, &Self::m_position>("Position").Listed(1),
      Attr::Color<&Self::m_color, &Self::m_color>("Color").Listed(2),
      Attr::Quat<&Self::m_rotation, &Self::m_rotation>("Rotation").Listed(3),
      Attr::Int<&Self::m_count, &Self::m_count>("Count").Listed(4),
      Attr::Bool<&Self::m_on, &Self::m_on>("On").Listed(5),
      Attr::String<&Self::m_label, &Self::m_label>("Label").Listed(6),
      Attr::IntList<&Self::m_ints, &Self::m_ints>("Ints").Listed(7),
      Attr::FloatList<&Self::m_floats, &Self::m_floats>("Floats").Listed(8),
      Attr::StringList<&Self::m_strings, &Self::m_strings>("Strings").Listed(9),
      Attr::NodeList<&Self::m_nodes, &Self::m_nodes>("Nodes").Listed(10),
      Attr::Node<&Self::m_part>("Part").Listed(11),
  };
  static constexpr PClassDescription kDescription{.typeName = "PersistNode", .rows = kRows};
};
PNODE_DEFINE(PPersistNode);

// Numbering starts again at 0 although the base uses 0 to 11, because the class has a block of its
// own.
PNODE_DESCRIPTION(PPersistLeaf) {
  static constexpr PClassRow kRows[] = {
      Attr::Int<&Self::m_level, &Self::m_level>("Level").Listed(0),
  };
  static constexpr PClassDescription kDescription{.typeName = "PersistLeaf", .rows = kRows};
};
PNODE_DEFINE(PPersistLeaf);

PNODE_DESCRIPTION(PPersistPool) {
  static constexpr PClassRow kRows[] = {
      Attr::Int<&Self::m_charCount, &Self::m_charCount>("CharCount").Listed(0),
  };
  static constexpr PClassDescription kDescription{.typeName = "PersistPool", .rows = kRows};
};
PNODE_DEFINE(PPersistPool);

PNODE_DESCRIPTION(PPersistMesh) {
  static constexpr PClassDescription kDescription{.typeName = "Mesh"};
};
PNODE_DEFINE(PPersistMesh);

PNODE_DESCRIPTION(PPersistLayer) {
  static constexpr PClassDescription kDescription{.typeName = "Layer"};
};
PNODE_DEFINE(PPersistLayer);

// Returns a new element that the caller has to link or free. It comes back even when the layer
// holds no entity, then without children. The cast relies on the function being installed for this
// class's type id.
TiXmlElement* PPersistLayer::EntitiesElement(PNode* node) {
  auto* layer = static_cast<PPersistLayer*>(node);
  auto* element = new TiXmlElement("layerEntities");
  for (int i = 0; i < layer->GetNumChildren(); ++i) {
    PDNode* child = layer->GetChild(i);
    if (!child->IsOfType(FakeEntity::s_typeId)) {
      continue;
    }
    auto* entity = new TiXmlElement("entity");
    entity->SetAttribute("name", child->GetName());
    // LinkEndChild takes over the entity element, so it is not deleted here.
    element->LinkEndChild(entity);
  }
  return element;
}

void RegisterPersistTestClasses() {
  RegisterSceneNodeFakes();
  BindFakeClass("PMesh", PPersistMesh::GetClassInfo());
  BindFakeClass("PLayer", PPersistLayer::GetClassInfo());
  RegisterNodeClass(PPersistPart::GetClassInfo());
  RegisterNodeClass(PPersistNode::GetClassInfo());
  RegisterNodeClass(PPersistLeaf::GetClassInfo());
  RegisterNodeClass(PPersistPool::GetClassInfo());
  SetLayerEntitiesElementFn(PPersistLayer::s_typeId, &PPersistLayer::EntitiesElement);
}

// The caller owns the tree; nodes put into m_nodes are deleted by the destructor of PPersistNode.
// The values include 1e-7f, which six decimals would reduce to 0, and a label with a comma, which
// must stay one string although list items are split at commas.
PPersistNode* MakeSampleTree() {
  auto* root = new PPersistNode;
  root->SetName("root");
  root->m_speed = 1e-7f;
  root->m_position = {1.0f, 2.5f, -3.0f};
  root->m_color = {0.25f, 0.5f, 1.0f, 1.0f / 3.0f};
  root->m_rotation = {0.0f, -0.0f, 0.70710677f, 0.70710677f};
  root->m_count = -5;
  root->m_on = 1;
  root->m_label = "road, north";
  for (int v : {4, 15, -5, 2147483647, int(-2147483647 - 1)}) {
    root->m_ints.Add(v);
  }
  for (float v : {0.5f, 1e-9f, -3.4e38f, 123.456789f}) {
    root->m_floats.Add(v);
  }
  root->m_strings.Add("alpha");
  root->m_strings.Add("beta gamma");
  root->m_part.SetName("part");
  root->m_part.m_weight = 2.75f;

  auto* listed = new PPersistLeaf;  // empty name
  listed->m_level = 9;
  // A field inherited from PPersistNode, so both the base's block and the leaf's own carry values.
  listed->m_ints.Add(-1);
  auto* inner = new PPersistNode;
  inner->SetName("inner");
  inner->m_speed = 0.1f;
  listed->m_nodes.Add(inner);
  root->m_nodes.Add(listed);
  auto* second = new PPersistNode;
  second->SetName("second");
  second->m_strings.Add("only");
  root->m_nodes.Add(second);

  auto* child = new PPersistLeaf;
  child->SetName("child");
  child->m_level = -42;
  child->m_label = "kid";
  auto* grandchild = new PDNode;
  grandchild->SetName("grandchild");
  child->AddChild(grandchild);
  root->AddChild(child);
  return root;
}

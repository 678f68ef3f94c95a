#pragma once
// Node classes for the record and XML tests: every listed attribute kind, a class with a
// block of its own below it, and stand-ins for a mesh, a layer and an entity.
#include "core/PArray.h"
#include "core/PStdArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "core/PQuat.h"
#include "core/PVector.h"
#include "engine/PDNode.h"

class TiXmlElement;

// Held inside a PPersistNode; node references are read into it in place.
class PPersistPart : public PNode {
  PNODE_CLASS(PPersistPart, PNode)
 public:
  float m_weight = 0.0f;
};

// One listed attribute of every kind, in block order.
class PPersistNode : public PDNode {
  PNODE_CLASS(PPersistNode, PDNode)
 public:
  ~PPersistNode() override { m_nodes.DeleteAll(); }

  float m_speed = 0.0f;
  PVec3 m_position{};
  PVec4 m_color{};
  PQuat m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
  int m_count = 0;
  int m_on = 0;
  PString m_label;
  PStdArray<int> m_ints;
  PStdArray<float> m_floats;
  StringArray m_strings;
  PArray<PNode> m_nodes;
  PPersistPart m_part;
};

// A block of its own after its base's.
class PPersistLeaf : public PPersistNode {
  PNODE_CLASS(PPersistLeaf, PPersistNode)
 public:
  int m_level = 0;
};

// A count with a stated content limit ("CharCount") beside one without ("Count" of the base).
class PPersistPool : public PPersistNode {
  PNODE_CLASS(PPersistPool, PPersistNode)
 public:
  int m_charCount = 7;
};

// Type name "Mesh", no attributes.
class PPersistMesh : public PNode {
  PNODE_CLASS(PPersistMesh, PNode)
};

// Bound to "PLayer": its entity children go into its "layerEntities" element.
class PPersistLayer : public PDNode {
  PNODE_CLASS(PPersistLayer, PDNode)
 public:
  static TiXmlElement* EntitiesElement(PNode* layer);
};

// A tree that uses every attribute kind: "root" with a leaf child, two nodes in its node
// list (one with a list of its own), awkward floats, signed ints and an empty name.
PPersistNode* MakeSampleTree();

// The engine classes and the scene stand-ins (tests/fakes), then the classes above: the
// mesh under "PMesh", the layer under "PLayer", the rest under their own names. Installs
// the layer's entity element.
void RegisterPersistTestClasses();

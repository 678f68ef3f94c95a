#pragma once
#include "core/PBaseArray.h"

class PNode;
class PStringArray;
class TiXmlElement;
struct PAttrListOps;

// The XML node format: a node is an element "node" with the attributes "name" and "type"
// (its type name) and one child element per enumerated attribute, tag = attribute name,
// content by type code:
//   float "%f"; vec3 "%f, %f, %f"; colour and quaternion "%f, %f, %f, %f"; int and bool
//   "%i"; string the text; int, float and string lists the items joined by ", " (no element
//   when empty); node list one "node" child per node (no element when empty); node
//   reference the node's element as the only child.
// A float whose "%f" text would not read back to the same value is written in its shortest
// exact form instead. Reading splits lists at ',' and trims tab, newline and space; an
// int-list item is the value of its trailing digits with a '-' right before them kept, -1
// when it ends in no digit.
//
// Nodes that are entities give no element. Layers are followed by their "layerEntities"
// element (SetLayerEntitiesElementFn).

// New "node" element of the node, or null for an entity.
TiXmlElement* NodeToXmlElement(PNode* node);
// The node's WriteXml, then (when it returns nonzero) one element per enumerated attribute.
// False when the class enumerates nothing (count -1) or an attribute had no XML form.
bool WriteNodeAttributesXml(PNode* node, TiXmlElement* element);
// Appends the element name for a value as the factory's get gives it. A list (int, float,
// string or node list) is walked through list, its row's list operations (PAttrRow::list,
// PNodeFactory::GetAttributeRow); a list without them, or with those of another list type,
// is refused (logged). True when made or when an empty list was skipped; false for a type
// without XML form.
bool WriteXmlAttribute(const char* name, int type, const void* value, const PAttrListOps* list,
                       TiXmlElement* parent);
// The same for a value that is no list.
bool WriteXmlAttribute(const char* name, int type, const void* value, TiXmlElement* parent);
// The same for a string list or a node list that the caller holds.
bool WriteXmlAttribute(const char* name, const PStringArray& list, TiXmlElement* parent);
bool WriteXmlAttribute(const char* name, const PBaseArray<PNode>& list, TiXmlElement* parent);

// A new node of the element's class ("P" + "type"), named and read from its children; null
// when the class cannot be created.
PNode* XmlElementToNode(TiXmlElement* element);
// Reads each child element as the attribute its tag names, then calls the node's ReadXml
// (not for an element without children). False for a null node.
bool ReadNodeAttributesXml(PNode* node, TiXmlElement* element);
// Hands the element's value to the attribute's set. True when the type is handled
// (unknown attributes included), false with nothing set otherwise.
bool ReadXmlAttribute(PNode* node, TiXmlElement* element, const char* name, int type);
// Sets the attribute named by the element's tag to each item of its comma list.
void SetAttributeFromListElement(PNode* node, TiXmlElement* element);
// Appends a text child of the items joined by ",".
void WriteStringArrayToElement(TiXmlElement* element, const PStringArray& array);
// Appends each comma-separated, trimmed item of the element's text.
void ReadStringArrayFromElement(TiXmlElement* element, PStringArray& array);

// How a layer builds its "layerEntities" element: the layer class installs the function
// with its type id. Without one, no node counts as a layer.
using PLayerEntitiesElementFn = TiXmlElement* (*)(PNode* layer);
void SetLayerEntitiesElementFn(int layerTypeId, PLayerEntitiesElementFn fn);
// The layer's new "layerEntities" element, or null when the node is not a layer.
TiXmlElement* LayerEntitiesElement(PNode* node);

// While alive, errors of the node readers name this file (the document's own file name
// is used by PXMLDocument).
class PXmlSourceScope {
 public:
  explicit PXmlSourceScope(const char* source);
  ~PXmlSourceScope();
  PXmlSourceScope(const PXmlSourceScope&) = delete;
  PXmlSourceScope& operator=(const PXmlSourceScope&) = delete;

 private:
  const char* m_previous;
};

// The file the node readers name in their errors ("(XML text)" when none is known).
const char* XmlNodeSource();

// File functions, each on a temporary document.
bool LoadXmlNodeList(const char* path, const char* nodeName, PBaseArray<PNode>& array,
                     bool asGiven);
bool SaveXmlNodeList(const char* path, const char* rootName, const PBaseArray<PNode>& array);
// True when a node was created into outNode.
bool LoadSingleNode(const char* path, const char* nodeName, PNode*& outNode, bool asGiven);
bool SaveNodeFile(const char* path, const char* rootName, PNode* node, const char* encoding);
bool LoadStringArrayFile(const char* path, const char* nodeName, PStringArray& array, bool asGiven);
bool SaveStringArrayFile(const char* path, const char* rootName, const PStringArray& array,
                         const char* encoding);

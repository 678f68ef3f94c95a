/*
 * Turns nodes into "node" elements and back. Writing walks the attributes the node factory lists
 * and gives each a child element, tagged with the attribute's name, whose text form follows its
 * type code; reading looks the type up again from the tag. Node and node-list attributes recurse
 * through the same functions, bounded by depth counters. The counters, the source name for log
 * lines and the layer function are plain statics, so all of it must run on one thread. The file
 * functions at the end wrap a short-lived PXMLDocument.
 */
#include "engine/PXmlNodes.h"

#include <tinyxml.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/PMath.h"
#include "core/PQuat.h"
#include "core/PStringArray.h"
#include "core/PVector.h"
#include "engine/PAttributeTypes.h"
#include "engine/PEngineLog.h"
#include "engine/PNode.h"
#include "engine/PContentLimits.h"
#include "engine/PNodeClassNames.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "engine/PXMLDocument.h"

namespace {

// Borrowed, not copied: the string must outlive the PXmlSourceScope that set it. Null or empty
// reads as (XML text).
const char* s_source = nullptr;

const char* Source() { return s_source != nullptr && *s_source != '\0' ? s_source : "(XML text)"; }

int s_layerTypeId = 0;
PLayerEntitiesElementFn s_layerFn = nullptr;

// Node elements nest through node lists and references; a node tree in memory may also
// refer back to itself through a reference. Both directions stop at the document depth.
constexpr int kMaxNodeDepth = PXMLDocument::kMaxDepth;
// One counter per direction, both back at 0 when the outermost call returns; a write depth of 0
// marks the start of a new outermost write.
int s_writeDepth = 0;
int s_readDepth = 0;
int s_entityTypeId = 0;  // looked up once per outermost write

// Holds one level for the length of a call and gives it back on whichever return ends it. With the
// limit of 512, level 512 passes and 513 is too deep.
class DepthScope {
 public:
  explicit DepthScope(int& depth) : m_depth(depth) { ++m_depth; }
  ~DepthScope() { --m_depth; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;
  bool TooDeep() const { return m_depth > kMaxNodeDepth; }

 private:
  int& m_depth;
};

// --- text forms -------------------------------------------------------------------------

constexpr int kFloatTextSize = 64;

// "%f", or the shortest text that reads back exactly when "%f" would not.
int FloatText(float value, char (&out)[kFloatTextSize]) {
  // Six decimals: 0.5 becomes 0.500000 and reads back exactly, while a third becomes 0.333333,
  // which is another float, so it takes the second path and becomes 0.33333334. The largest float
  // needs 46 characters here, so the buffer is wide enough.
  int n = std::snprintf(out, sizeof out, "%f", value);
  float back = std::strtof(out, nullptr);
  // Compares bits, so -0.0 and 0.0 count as different. The bits of a NaN may change on the way, so
  // any NaN read back is accepted for one.
  if (n > 0 && n < kFloatTextSize &&
      (std::memcmp(&back, &value, sizeof value) == 0 || (std::isnan(value) && std::isnan(back)))) {
    return n;
  }
  std::to_chars_result r = std::to_chars(out, out + sizeof out - 1, value);
  *r.ptr = '\0';
  return int(r.ptr - out);
}

void AppendFloat(std::string& text, float value) {
  char buffer[kFloatTextSize];
  text.append(buffer, std::size_t(FloatText(value, buffer)));
}

void AppendFloats(std::string& text, const float* values, int n) {
  for (int i = 0; i < n; ++i) {
    if (i > 0) {
      text += ", ";
    }
    AppendFloat(text, values[i]);
  }
}

void AppendInt(std::string& text, int value) {
  char buffer[16];
  std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, r.ptr);
}

float ParseFloat(const char* text) { return text != nullptr ? std::strtof(text, nullptr) : 0.0f; }

// Comma-separated parts read as floats (leading blanks skipped, trailing text ignored);
// parts that are missing take their default.
void ParseFloats(const char* text, float* out, int n, const float* defaults) {
  // part is null once the commas run out, and the remaining values take their defaults. An empty
  // part between or after commas is not missing: it reads as 0, since strtof finds no number
  // there.
  const char* part = text;
  for (int i = 0; i < n; ++i) {
    if (part == nullptr) {
      out[i] = defaults[i];
      continue;
    }
    out[i] = std::strtof(part, nullptr);
    part = std::strchr(part, ',');
    if (part != nullptr) {
      ++part;
    }
  }
}

// A decimal integer (leading blanks and a sign allowed), clamped to the int range; 0 for
// no text or no digits.
int ParseInt(const char* text) {
  if (text == nullptr) {
    return 0;
  }
  // strtol stops at the first other character, so 12.7 gives 12. Beyond the range of long it
  // returns that range's end, which the two checks then bring down to int.
  long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) {
    return INT_MAX;
  }
  if (value < INT_MIN) {
    return INT_MIN;
  }
  return int(value);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of the item's trailing digits, negative when a '-' stands right before them;
// -1 when the item does not end in a digit.
int ParseIntItem(const char* item, int length) {
  // Works back from the end: item12 gives 12, a-5 gives -5 and 3.14 gives 14. Empty items and 7x
  // give -1, the same as a real -1.
  int start = length;
  while (start > 0 && IsDigit(item[start - 1])) {
    --start;
  }
  if (start == length) {
    return -1;
  }
  bool negative = start > 0 && item[start - 1] == '-';
  // The negative side reaches one further, 2147483648, so INT_MIN itself can be read. It needs
  // long long, as does the negation below.
  long long limit = negative ? -(long long)INT_MIN : INT_MAX;
  long long value = 0;
  for (int i = start; i < length; ++i) {
    value = value * 10 + (item[i] - '0');
    // Stopping at the limit keeps value below 2^31 before each step, so a long run of digits
    // cannot overflow long long.
    if (value >= limit) {
      value = limit;
      break;
    }
  }
  return int(negative ? -value : value);
}

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Calls f(item, length) for each part of text between commas, trimmed of tab, newline and
// space at both ends. Empty parts are items too; no text gives none.
template <class F>
void ForEachItem(const char* text, F&& f) {
  // The text "a, ,b" gives a, an empty item and b; an empty but non-null text gives one empty
  // item. The pointer goes into text with no terminator at length, so a callback that needs a C
  // string copies the item first.
  if (text == nullptr) {
    return;
  }
  const char* part = text;
  for (;;) {
    const char* comma = std::strchr(part, ',');
    const char* end = comma != nullptr ? comma : part + std::strlen(part);
    const char* b = part;
    while (b < end && IsTrimmed(*b)) {
      ++b;
    }
    const char* e = end;
    while (e > b && IsTrimmed(e[-1])) {
      --e;
    }
    f(b, int(e - b));
    if (comma == nullptr) {
      return;
    }
    part = comma + 1;
  }
}

// --- elements ---------------------------------------------------------------------------

TiXmlElement* AppendElement(TiXmlElement* parent, const char* name, const std::string& text) {
  TiXmlElement* element = new TiXmlElement(name);
  if (!text.empty()) {
    element->LinkEndChild(new TiXmlText(text));
  }
  parent->LinkEndChild(element);
  return element;
}

// An id of 0 or less makes no node an entity. NodeToXmlElement sets the id, so the answer holds
// within a write.
bool IsEntity(PNode* node) { return s_entityTypeId > 0 && node->IsOfType(s_entityTypeId); }

const char* TypeName(PNode* node) { return node->GetTypeName(); }

// Empties a list attribute through its row's list operations, whatever its array type.
void ClearList(PNode* node, const char* name) {
  // The reader sets list items one by one, so the items already held must go first. An attribute
  // without a row or list operations is left as it is.
  const PAttrRow* row = GetNodeFactory()->GetAttributeRow(node, name);
  if (row == nullptr || row->list == nullptr) {
    return;
  }
  if (void* list = row->get(node)) {
    row->list->clear(list);
  }
}

}  // namespace

const char* XmlNodeSource() { return Source(); }

// Scopes nest: the destructor puts back the outer name, so a document read during another's
// reading does not leave its name behind. They must end in reverse order, as locals do.
PXmlSourceScope::PXmlSourceScope(const char* source) : m_previous(s_source) { s_source = source; }

PXmlSourceScope::~PXmlSourceScope() { s_source = m_previous; }

void SetLayerEntitiesElementFn(int layerTypeId, PLayerEntitiesElementFn fn) {
  s_layerTypeId = layerTypeId;
  s_layerFn = fn;
}

TiXmlElement* LayerEntitiesElement(PNode* node) {
  if (node == nullptr || s_layerFn == nullptr || s_layerTypeId <= 0 ||
      !node->IsOfType(s_layerTypeId)) {
    return nullptr;
  }
  return s_layerFn(node);
}

// --- writing ----------------------------------------------------------------------------

TiXmlElement* NodeToXmlElement(PNode* node) {
  if (node == nullptr) {
    return nullptr;
  }
  if (s_writeDepth == 0) {
    s_entityTypeId = FindTypeId("PEntity");
  }
  DepthScope depth(s_writeDepth);
  if (depth.TooDeep()) {
    PENGINE_ERROR("XML node writer: node '%s' nested more than %d deep (left out)", node->GetName(),
                  kMaxNodeDepth);
    return nullptr;
  }
  // An entity gives null, so neither a list nor a reference holding one writes an element for it.
  if (IsEntity(node)) {
    return nullptr;
  }
  TiXmlElement* element = new TiXmlElement("node");
  element->SetAttribute("name", node->GetName());
  // XmlElementToNode puts a P before this text to find the class again.
  element->SetAttribute("type", TypeName(node));
  WriteNodeAttributesXml(node, element);
  return element;
}

bool WriteNodeAttributesXml(PNode* node, TiXmlElement* element) {
  if (node == nullptr || element == nullptr) {
    return false;
  }
  // The node's own writer goes first. 0 means it has done the work, and the rows are not walked;
  // other values fall through to them.
  if (node->WriteXml(element) == 0) {
    return true;
  }
  PNodeFactory* factory = GetNodeFactory();
  int count = factory->GetAttributeCount(node);
  if (count < 0) {
    return false;
  }
  bool written = true;
  for (int i = 0; i < count; ++i) {
    const char* name = factory->GetAttributeName(node, i);
    int type = factory->GetAttributeType(node, name);
    const PAttrRow* row = factory->GetAttributeRow(node, name);
    const void* value = row != nullptr ? row->get(node) : nullptr;
    // One attribute that fails does not stop the rest, it turns the result false. Without a row
    // the value is null: numbers and strings then fail, while lists count as written.
    if (!WriteXmlAttribute(name, type, value, row != nullptr ? row->list : nullptr, element)) {
      written = false;
    }
  }
  return written;
}

bool WriteXmlAttribute(const char* name, int type, const void* value, TiXmlElement* parent) {
  return WriteXmlAttribute(name, type, value, nullptr, parent);
}

bool WriteXmlAttribute(const char* name, const PStringArray& list, TiXmlElement* parent) {
  return WriteXmlAttribute(name, ATTRTYPE_STRING_LIST, &list, &PAttrDetail::kListOps<PStringArray>,
                           parent);
}

bool WriteXmlAttribute(const char* name, const PBaseArray<PNode>& list, TiXmlElement* parent) {
  return WriteXmlAttribute(name, ATTRTYPE_NODE_LIST, &list,
                           &PAttrDetail::kListOps<PBaseArray<PNode>>, parent);
}

bool WriteXmlAttribute(const char* name, int type, const void* value, const PAttrListOps* list,
                       TiXmlElement* parent) {
  if (name == nullptr || *name == '\0' || parent == nullptr) {
    return false;
  }
  std::string text;
  switch (type) {
    case ATTRTYPE_FLOAT:
      if (value == nullptr) {
        return false;
      }
      AppendFloat(text, *static_cast<const float*>(value));
      break;
    case ATTRTYPE_FLOAT3:
      if (value == nullptr) {
        return false;
      }
      AppendFloats(text, static_cast<const float*>(value), 3);
      break;
    case ATTRTYPE_FLOAT4:
    case ATTRTYPE_QUATERNION:
      if (value == nullptr) {
        return false;
      }
      AppendFloats(text, static_cast<const float*>(value), 4);
      break;
    case ATTRTYPE_INT:
    case ATTRTYPE_BOOL:
      if (value == nullptr) {
        return false;
      }
      // A bool is held as an int and written as its number, such as 1, not as true.
      AppendInt(text, *static_cast<const int*>(value));
      break;
    case ATTRTYPE_STRING:
      if (value == nullptr) {
        return false;
      }
      text = static_cast<const char*>(value);
      break;
    case ATTRTYPE_INT_LIST:
    case ATTRTYPE_FLOAT_LIST:
    case ATTRTYPE_STRING_LIST:
    case ATTRTYPE_NODE_LIST: {
      if (value == nullptr) {
        return true;
      }
      // The items are cast by the type code below, so operations of another type would have them
      // read as the wrong thing.
      if (list == nullptr || list->type != type) {
        PENGINE_ERROR(
            "XML node writer: list attribute '%.200s' has no list operations of its type "
            "(left out)",
            name);
        return false;
      }
      const int count = list->count(value);
      // An empty list leaves no element, so reading the file back does not touch that attribute: a
      // list the new node starts with stays.
      if (count == 0) {
        return true;
      }
      if (type == ATTRTYPE_NODE_LIST) {
        TiXmlElement* element = AppendElement(parent, name, text);
        for (int i = 0; i < count; ++i) {
          // For node lists at returns the node itself, not the address of a slot. Null nodes,
          // entities and nodes too deep are skipped, though the list's element stays.
          auto* item = static_cast<PNode*>(const_cast<void*>(list->at(value, i)));
          if (TiXmlElement* child = NodeToXmlElement(item)) {
            element->LinkEndChild(child);
          }
        }
        return true;
      }
      for (int i = 0; i < count; ++i) {
        if (i > 0) {
          text += ", ";
        }
        const void* item = list->at(value, i);
        if (type == ATTRTYPE_INT_LIST) {
          AppendInt(text, *static_cast<const int*>(item));
        } else if (type == ATTRTYPE_FLOAT_LIST) {
          AppendFloat(text, *static_cast<const float*>(item));
        } else {
          text += static_cast<const char*>(item);
        }
      }
      break;
    }
    case ATTRTYPE_NODE: {
      // Written even for a null node or an entity, then with no child; the reader leaves the held
      // node alone in that case.
      TiXmlElement* element = AppendElement(parent, name, text);
      PNode* node = static_cast<PNode*>(const_cast<void*>(value));
      if (TiXmlElement* child = NodeToXmlElement(node)) {
        element->LinkEndChild(child);
      }
      return true;
    }
    default:
      return false;
  }
  AppendElement(parent, name, text);
  return true;
}

// --- reading ----------------------------------------------------------------------------

PNode* XmlElementToNode(TiXmlElement* element) {
  if (element == nullptr) {
    return nullptr;
  }
  DepthScope depth(s_readDepth);
  if (depth.TooDeep()) {
    PENGINE_ERROR("XML node file '%s': node elements nested more than %d deep (left out)", Source(),
                  kMaxNodeDepth);
    return nullptr;
  }
  const char* type = element->Attribute("type");
  if (type == nullptr || *type == '\0') {
    return nullptr;
  }
  char className[256];
  std::size_t length = std::strlen(type);
  PNode* node = nullptr;
  // Two extra bytes, for the P and the terminator, so types of up to 254 characters fit; a longer
  // one ends in the warning below.
  if (length + 2 <= sizeof className) {
    className[0] = 'P';
    std::memcpy(className + 1, type, length + 1);
    node = CreateNodeByClassName(className);
  }
  if (node == nullptr) {
    PENGINE_WARNING("XML node file '%s': no class for node type '%.200s' (element skipped)",
                    Source(), type);
    return nullptr;
  }
  const char* name = element->Attribute("name");
  if (name != nullptr && *name != '\0') {
    node->SetName(name);
  }
  ReadNodeAttributesXml(node, element);
  return node;
}

bool ReadNodeAttributesXml(PNode* node, TiXmlElement* element) {
  if (node == nullptr) {
    return false;
  }
  if (element == nullptr) {
    return true;
  }
  TiXmlElement* child = element->FirstChildElement();
  // Returns before ReadXml, so a node's own reader is not called for an element without children.
  if (child == nullptr) {
    return true;
  }
  PNodeFactory* factory = GetNodeFactory();
  for (; child != nullptr; child = child->NextSiblingElement()) {
    const char* name = child->Value();
    ReadXmlAttribute(node, child, name, factory->GetAttributeType(node, name));
  }
  // Comes after the loop so that the node's own reader finds the attributes already set; it gets
  // the whole element.
  node->ReadXml(element);
  return true;
}

// True means the type was handled, even when the value was refused; false is for null arguments or
// a type without an XML form.
bool ReadXmlAttribute(PNode* node, TiXmlElement* element, const char* name, int type) {
  if (node == nullptr || element == nullptr || name == nullptr) {
    return false;
  }
  PNodeFactory* factory = GetNodeFactory();
  const char* text = element->GetText();
  // A value with a part that is not a finite number is refused: the attribute keeps its value.
  auto finite = [&](const float* values, int n) {
    if (AllFinite(values, n)) {
      return true;
    }
    PENGINE_ERROR(
        "XML node file '%s': attribute '%.200s' of %s '%.200s' is not a finite number "
        "(refused, the value stays)",
        Source(), name, TypeName(node), node->GetName());
    return false;
  };
  switch (type) {
    case ATTRTYPE_FLOAT: {
      float value = ParseFloat(text);
      if (finite(&value, 1)) {
        factory->SetAttribute(node, name, &value);
      }
      return true;
    }
    case ATTRTYPE_FLOAT3: {
      static constexpr float kDefaults[3] = {0.0f, 0.0f, 0.0f};
      PVec3 value;
      ParseFloats(text, &value.x, 3, kDefaults);
      if (finite(&value.x, 3)) {
        factory->SetAttribute(node, name, &value);
      }
      return true;
    }
    case ATTRTYPE_FLOAT4:
    case ATTRTYPE_QUATERNION: {
      // Colours are opaque and quaternions the identity where parts are missing.
      static constexpr float kDefaults[4] = {0.0f, 0.0f, 0.0f, 1.0f};
      PVec4 value;
      // The text "0.5, 0.5" gives 0.5, 0.5, 0, 1. A quaternion is passed on as the same four
      // floats.
      ParseFloats(text, &value.x, 4, kDefaults);
      if (finite(&value.x, 4)) {
        factory->SetAttribute(node, name, &value);
      }
      return true;
    }
    case ATTRTYPE_INT: {
      int value = ParseInt(text);
      if (const int most = ContentCountLimit(name); most > 0) {
        value = BoundContentCount(Source(), node, name, value, most);
      }
      factory->SetAttribute(node, name, &value);
      return true;
    }
    case ATTRTYPE_BOOL: {
      // The exact words true and false, else a number: yes has no digits and gives 0, while 2
      // stays 2.
      int value = text == nullptr                   ? 0
                  : std::strcmp(text, "true") == 0  ? 1
                  : std::strcmp(text, "false") == 0 ? 0
                                                    : ParseInt(text);
      factory->SetAttribute(node, name, &value);
      return true;
    }
    case ATTRTYPE_STRING:
      factory->SetAttribute(node, name, text != nullptr ? text : "");
      return true;
    case ATTRTYPE_INT_LIST: {
      ClearList(node, name);
      ForEachItem(text, [&](const char* item, int length) {
        // An item without digits at its end is passed on as -1, not skipped.
        int value = ParseIntItem(item, length);
        factory->SetAttribute(node, name, &value);
      });
      return true;
    }
    case ATTRTYPE_FLOAT_LIST: {
      ClearList(node, name);
      std::string item;
      bool refused = false;
      ForEachItem(text, [&](const char* begin, int length) {
        item.assign(begin, std::size_t(length));
        float value = std::strtof(item.c_str(), nullptr);
        // Items that are not finite are dropped: 1, nan, 3 passes on 1 and 3. finite is called
        // here for its log line, and refused limits that to one per list.
        if (AllFinite(&value, 1)) {
          factory->SetAttribute(node, name, &value);
        } else if (!refused) {
          refused = !finite(&value, 1);
        }
      });
      return true;
    }
    case ATTRTYPE_STRING_LIST: {
      ClearList(node, name);
      // Takes the attribute's name from the element's tag, which must therefore be the name
      // cleared above.
      SetAttributeFromListElement(node, element);
      return true;
    }
    case ATTRTYPE_NODE_LIST:
      // The list is not cleared first, unlike the other list types.
      for (TiXmlElement* child = element->FirstChildElement(); child != nullptr;
           child = child->NextSiblingElement()) {
        if (PNode* item = XmlElementToNode(child)) {
          factory->SetAttribute(node, name, item);
        }
      }
      return true;
    case ATTRTYPE_NODE: {
      // Filled in place: the node the attribute already holds takes the child's name and
      // attributes. Nothing is created.
      PNode* target = static_cast<PNode*>(factory->GetAttribute(node, name));
      TiXmlElement* child = element->FirstChildElement();
      if (target != nullptr && child != nullptr) {
        // This path recurses without XmlElementToNode, so it counts its level itself.
        DepthScope depth(s_readDepth);
        if (depth.TooDeep()) {
          PENGINE_ERROR("XML node file '%s': node elements nested more than %d deep (left out)",
                        Source(), kMaxNodeDepth);
          return true;
        }
        const char* childName = child->Attribute("name");
        // A missing name empties the target's, where XmlElementToNode keeps it. The child's type
        // is not compared with the target's class.
        target->SetName(childName != nullptr ? childName : "");
        ReadNodeAttributesXml(target, child);
      }
      return true;
    }
    case ATTRTYPE_UNKNOWN:
      return true;
    default:
      PENGINE_WARNING(
          "XML node file '%s': attribute '%.200s' of %s '%.200s' has type code %d, "
          "which has no XML form (ignored)",
          Source(), name, TypeName(node), node->GetName(), type);
      return false;
  }
}

void SetAttributeFromListElement(PNode* node, TiXmlElement* element) {
  if (node == nullptr || element == nullptr) {
    return;
  }
  PNodeFactory* factory = GetNodeFactory();
  const char* name = element->Value();
  std::string item;
  ForEachItem(element->GetText(), [&](const char* begin, int length) {
    item.assign(begin, std::size_t(length));
    factory->SetAttribute(node, name, item.c_str());
  });
}

void WriteStringArrayToElement(TiXmlElement* element, const PStringArray& array) {
  if (element == nullptr) {
    return;
  }
  std::string text;
  for (int i = 0; i < array.GetCount(); ++i) {
    if (i > 0) {
      // No blank after the comma, unlike list attributes; the reader takes both, as it trims the
      // items.
      text += ',';
    }
    text += array[i].c_str();
  }
  element->LinkEndChild(new TiXmlText(text));
}

void ReadStringArrayFromElement(TiXmlElement* element, PStringArray& array) {
  if (element == nullptr) {
    return;
  }
  std::string item;
  ForEachItem(element->GetText(), [&](const char* begin, int length) {
    item.assign(begin, std::size_t(length));
    array.Add(item.c_str());
  });
}

// --- file functions ---------------------------------------------------------------------

bool LoadXmlNodeList(const char* path, const char* nodeName, PBaseArray<PNode>& array,
                     bool asGiven) {
  PXMLDocument document;
  bool loaded = document.Load(path, nodeName, asGiven);
  // Needs no check of loaded: a failed load leaves no tree, and then nothing is added.
  document.ReadNodeList(array);
  return loaded;
}

bool SaveXmlNodeList(const char* path, const char* rootName, const PBaseArray<PNode>& array) {
  PXMLDocument document;
  document.Create(rootName);
  document.AddNodeList(array);
  return document.Save(path, "UTF-8");
}

bool LoadSingleNode(const char* path, const char* nodeName, PNode*& outNode, bool asGiven) {
  PXMLDocument document;
  outNode = nullptr;
  if (!document.Load(path, nodeName, asGiven)) {
    return false;
  }
  outNode = document.CreateRootNode();
  return outNode != nullptr;
}

bool SaveNodeFile(const char* path, const char* rootName, PNode* node, const char* encoding) {
  PXMLDocument document;
  document.Create(rootName);
  document.AddNodeElement(node);
  if (TiXmlElement* entities = LayerEntitiesElement(node)) {
    // The root exists, since Create has just made it. The entities follow as a sibling of the
    // layer's element.
    document.GetRootElement()->LinkEndChild(entities);
  }
  return document.Save(path, encoding);
}

bool LoadStringArrayFile(const char* path, const char* nodeName, PStringArray& array,
                         bool asGiven) {
  PXMLDocument document;
  bool loaded = document.Load(path, nodeName, asGiven);
  // The items are the root's own text, not that of a child; a null root after a failed load is
  // ignored.
  ReadStringArrayFromElement(document.GetRootElement(), array);
  return loaded;
}

bool SaveStringArrayFile(const char* path, const char* rootName, const PStringArray& array,
                         const char* encoding) {
  PXMLDocument document;
  document.Create(rootName);
  WriteStringArrayToElement(document.GetRootElement(), array);
  return document.Save(path, encoding);
}

/*
 * Owns one TinyXML tree and moves content between it, files and engine nodes. Text reaches the
 * tree through Parse, which checks the nesting on a padded copy before TinyXML's recursive parser
 * sees it; Load and LoadDisk set the file name first, so that Parse can name the file in its log
 * lines. The functions of PXmlNodes build and write the nodes, while this class picks the elements
 * and links new ones to the root. Without a tree the lookups give null or their fallback and the
 * adding calls do nothing.
 */
#include "engine/PXMLDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <tinyxml.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/MemMgr/MemMgr.h"
#include "core/CResourcePack.h"
#include "core/PDataPaths.h"
#include "core/PFileIo.h"
#include "core/PFileUtils.h"
#include "core/PStringArray.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PXmlNesting.h"
#include "engine/PXmlNodes.h"

PNODE_DESCRIPTION(PXMLDocument) {
  static constexpr PClassDescription kDescription{.typeName = "XMLDocument"};
};
PNODE_DEFINE(PXMLDocument);

namespace {

// Zero bytes after the text handed to TinyXML.
constexpr std::size_t kParsePadding = 8;

}  // namespace

PXMLDocument::PXMLDocument() = default;

PXMLDocument::~PXMLDocument() { DeleteDocument(); }

// Frees each element of the tree too, so pointers got from GetRootElement or the Find calls are
// dead after Create, Parse, Load or LoadDisk. The null stands for no document in the other
// methods.
void PXMLDocument::DeleteDocument() {
  delete m_document;
  m_document = nullptr;
}

TiXmlElement* PXMLDocument::GetRootElement() const {
  return m_document != nullptr ? m_document->RootElement() : nullptr;
}

void PXMLDocument::Create(const char* rootName) {
  DeleteDocument();
  m_fileName = "";
  const char* name = rootName != nullptr ? rootName : "";
  m_document = new TiXmlDocument(name);
  m_document->LinkEndChild(new TiXmlElement(name));
}

bool PXMLDocument::Parse(const char* text, int length, const char* source) {
  // The old tree goes before any check, so each false return below leaves the document empty
  // rather than with stale content.
  DeleteDocument();
  if (source != nullptr) {
    m_fileName = source;
  }
  const char* origin = m_fileName.IsEmpty() ? "(XML text)" : m_fileName.c_str();
  if (text == nullptr || length <= 0) {
    PENGINE_ERROR("XML document '%s': no text", origin);
    return false;
  }
  // Always a terminated copy with zeros to spare: in UTF-8 mode TinyXML steps over a
  // multi-byte character's whole length even where the text ends inside it, up to three
  // bytes past the terminator.
  const std::size_t bytes =
      text[length - 1] == '\0' ? std::size_t(length) - 1 : std::size_t(length);
  // The copy belongs to this function and is freed on each way out; the tree keeps its own strings
  // and does not refer to it.
  char* copy = static_cast<char*>(PHeapManager::Alloc(bytes + kParsePadding, 0));
  if (copy == nullptr) {
    return false;
  }
  std::memcpy(copy, text, bytes);
  std::memset(copy + bytes, 0, kParsePadding);
  text = copy;
  // Must run before the parse: TinyXML recurses for each nested element, and a text nested deep
  // enough would use up the stack. A chain of 512 open elements passes, one of 513 is refused.
  bool tooDeep = XmlNestsDeeperThan(text, kMaxDepth);
  if (!tooDeep) {
    m_document = new TiXmlDocument();
    // Without the tab size TinyXML keeps no line and column of each node; a text that fails
    // is parsed again with them, for the error's place.
    m_document->SetTabSize(0);
    m_document->Parse(text, nullptr, TIXML_DEFAULT_ENCODING);
  }
  if (tooDeep) {
    PHeapManager::Free(copy);
    PENGINE_ERROR("XML document '%s': elements nest more than %d deep (refused)", origin,
                  kMaxDepth);
    return false;
  }
  // A document with a parse error is refused as a whole, even when a root element was read
  // before the error: no caller works on what precedes it.
  if (m_document->Error()) {
    // The first tree holds no positions, so the failing text is read once more with the default
    // tab size; the copy is still needed for that and is freed after it.
    TiXmlDocument located;
    located.Parse(text, nullptr, TIXML_DEFAULT_ENCODING);
    PENGINE_ERROR("XML document '%s': %s (line %d, column %d)", origin, located.ErrorDesc(),
                  located.ErrorRow(), located.ErrorCol());
    PHeapManager::Free(copy);
    DeleteDocument();
    return false;
  }
  PHeapManager::Free(copy);
  if (m_document->RootElement() == nullptr) {
    PENGINE_ERROR("XML document '%s': no root element", origin);
    DeleteDocument();
    return false;
  }
  return true;
}

bool PXMLDocument::Load(const char* path, const char* nodeName, bool asGiven) {
  DeleteDocument();
  m_fileName = path != nullptr ? path : "";
  PString prefix;
  if (!asGiven) {
    const char* root = GetDataRootPath();
    int length = int(std::strlen(root));
    // Cuts the last five characters off the root: one of 12 characters gives a prefix of 7. With
    // five or fewer the prefix stays empty.
    if (length > 5) {
      prefix.SetN(root, length - 5);
    }
  }
  int length = 0;
  void* data = ReadWholeFileWithPrefix(path, &length, prefix.c_str());
  if (data == nullptr) {
    return false;
  }
  bool parsed = Parse(static_cast<const char*>(data), length);
  // The name is set even when the parse failed; when the file could not be read it stays as it
  // was.
  SetName(nodeName != nullptr ? nodeName : "");
  PHeapManager::Free(data);
  return parsed;
}

bool PXMLDocument::LoadDisk(const char* path, long maxBytes) {
  DeleteDocument();
  m_fileName = path != nullptr ? path : "";
  const int fd = path != nullptr ? open(path, O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) {
    return false;
  }
  struct stat info;
  bool read = false;
  std::vector<char> text;
  // Asked of the open descriptor, so the type and size belong to the very file that is read next,
  // even if the path is renamed meanwhile.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    PENGINE_ERROR("XML document '%s': not a regular file", path);
  } else if (info.st_size > maxBytes || info.st_size > 0x7ffffff0) {
    PENGINE_ERROR("XML document '%s': %lld bytes, more than the %ld allowed (refused)", path,
                  static_cast<long long>(info.st_size), maxBytes);
  } else {
    // The size is at most 0x7ffffff0 here, which keeps the int length passed to Parse in range.
    text.resize(std::size_t(info.st_size));
    bool failed = false;
    read = ReadFully(fd, text.data(), text.size(), &failed) == text.size() && !failed;
    if (!read) {
      PENGINE_ERROR("XML document '%s': could not be read whole", path);
    }
  }
  close(fd);
  return read && Parse(text.data(), int(text.size()));
}

void PXMLDocument::SwapTree(PXMLDocument& other, const char* fileName) {
  // Pointers and names change hands and no nodes are copied, so elements of both trees stay valid,
  // now under the other document. The other one receives this document's old name before it is
  // overwritten.
  std::swap(m_document, other.m_document);
  std::swap(m_fileName, other.m_fileName);
  m_fileName = fileName != nullptr ? fileName : "";
}

bool PXMLDocument::Save(const char* path, const char* encoding) {
  if (m_document == nullptr || path == nullptr || *path == '\0') {
    return false;
  }
  PString file(path);
  NormalisePath(file, false);
  const char* slash = std::strrchr(file.c_str(), '/');
  // A slash in first place means the root folder, which needs no making. One level is made at
  // most: for a/b/c.xml mkdir creates a/b, and fails when a is missing.
  if (slash != nullptr && slash != file.c_str()) {
    PString folder;
    folder.SetN(file.c_str(), int(slash - file.c_str()));
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) {
      mkdir(folder.c_str(), 0777);
    }
  }
  // The declaration stays in the tree, so a later Save finds it and ignores its encoding argument,
  // as happens for a tree parsed from a text with one. Both insert calls store a copy of the local
  // object.
  TiXmlNode* first = m_document->FirstChild();
  if (first == nullptr || first->ToDeclaration() == nullptr) {
    TiXmlDeclaration declaration("1.0", encoding != nullptr ? encoding : "", "yes");
    if (first != nullptr) {
      m_document->InsertBeforeChild(first, declaration);
    } else {
      m_document->InsertEndChild(declaration);
    }
  }
  // The text TinyXML's file printing gives (four-space indent, "\n"), into one buffer.
  TiXmlPrinter printer;
  m_document->Accept(&printer);
  const std::size_t size = printer.Size();
  return size <= 0x7fffffff && WriteWholeFile(file.c_str(), printer.CStr(), int(size));
}

// Appends to text rather than replacing it; the pointer returned is into text and lasts until text
// is next changed.
const char* PXMLDocument::DumpInto(PString& text) {
  if (m_document == nullptr) {
    text += "No document!";
    return text.c_str();
  }
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  printer.SetLineBreak("\n");
  m_document->Accept(&printer);
  text += printer.CStr();
  return text.c_str();
}

TiXmlElement* PXMLDocument::FindChild(const char* child) const {
  TiXmlElement* root = GetRootElement();
  return root != nullptr && child != nullptr ? root->FirstChildElement(child) : nullptr;
}

int PXMLDocument::GetInt(const char* child, const char* attribute, int fallback) const {
  TiXmlElement* element = FindChild(child);
  const char* text = element != nullptr ? element->Attribute(attribute) : nullptr;
  if (text == nullptr) {
    return fallback;
  }
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an old ERANGE would be misread.
  errno = 0;
  long value = std::strtol(text, &end, 10);
  // No digits at all gives the fallback, while trailing text is ignored: 12px gives 12.
  if (end == text) {
    return fallback;
  }
  // Clamps instead of wrapping: 99999999999 gives 0x7fffffff and -99999999999 the lowest int.
  // ERANGE covers platforms whose long has 32 bits, where the comparisons cannot be true.
  if (errno == ERANGE || value > 0x7fffffffL || value < -0x7fffffffL - 1) {
    return value < 0 ? int(-0x7fffffffL - 1) : 0x7fffffff;
  }
  return int(value);
}

const char* PXMLDocument::GetString(const char* child, const char* attribute,
                                    const char* fallback) const {
  TiXmlElement* element = FindChild(child);
  const char* text = element != nullptr ? element->Attribute(attribute) : nullptr;
  return text != nullptr ? text : fallback;
}

int PXMLDocument::GetBool(const char* child, const char* attribute, int fallback) const {
  const char* text = GetString(child, attribute, nullptr);
  if (text == nullptr) {
    return fallback;
  }
  for (const char* yes : {"yes", "ja", "true", "1"}) {
    if (std::strcmp(text, yes) == 0) {
      return 1;
    }
  }
  for (const char* no : {"no", "nein", "false", "0"}) {
    if (std::strcmp(text, no) == 0) {
      return 0;
    }
  }
  return fallback;
}

void PXMLDocument::GetStringArray(const char* child, PStringArray& array) const {
  if (TiXmlElement* element = FindChild(child)) {
    ReadStringArrayFromElement(element, array);
  }
}

void PXMLDocument::SetStringArray(const char* child, const PStringArray& array) {
  TiXmlElement* root = GetRootElement();
  if (root == nullptr || child == nullptr) {
    return;
  }
  // A child with the same tag is not replaced, and GetStringArray reads the first one it finds.
  TiXmlElement* element = new TiXmlElement(child);
  WriteStringArrayToElement(element, array);
  root->LinkEndChild(element);
}

void PXMLDocument::ReadNodeList(PBaseArray<PNode>& array) {
  TiXmlElement* root = GetRootElement();
  if (root == nullptr) {
    return;
  }
  // Log lines of the node reader name this file while the scope lives; it holds the pointer, so
  // m_fileName must stay as it is until the loop ends.
  PXmlSourceScope source(m_fileName.c_str());
  for (TiXmlElement* child = root->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (PNode* node = XmlElementToNode(child)) {
      array.Add(node);
    }
  }
}

PNode* PXMLDocument::CreateRootNode() {
  TiXmlElement* root = GetRootElement();
  if (root == nullptr) {
    return nullptr;
  }
  PXmlSourceScope source(m_fileName.c_str());
  return XmlElementToNode(root->FirstChildElement());
}

TiXmlElement* PXMLDocument::FindNodeElementByType(const char* typeName) const {
  TiXmlElement* root = GetRootElement();
  if (root == nullptr || typeName == nullptr) {
    return nullptr;
  }
  for (TiXmlElement* child = root->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const char* type = child->Attribute("type");
    // The attribute holds the class name without its leading P, so PXMLDocument is looked up as
    // XMLDocument.
    if (type != nullptr && std::strcmp(type, typeName) == 0) {
      return child;
    }
  }
  return nullptr;
}

PNode* PXMLDocument::CreateNodeByType(const char* typeName) {
  TiXmlElement* element = FindNodeElementByType(typeName);
  if (element == nullptr) {
    return nullptr;
  }
  PXmlSourceScope source(m_fileName.c_str());
  return XmlElementToNode(element);
}

TiXmlElement* PXMLDocument::FindNodeElementByNameAndType(const char* name,
                                                         const char* typeName) const {
  TiXmlElement* root = GetRootElement();
  if (root == nullptr || name == nullptr || typeName == nullptr) {
    return nullptr;
  }
  for (TiXmlElement* child = root->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const char* childName = child->Attribute("name");
    const char* type = child->Attribute("type");
    if (childName != nullptr && type != nullptr && std::strcmp(childName, name) == 0 &&
        std::strcmp(type, typeName) == 0) {
      return child;
    }
  }
  return nullptr;
}

void PXMLDocument::AddNodeElement(PNode* node) {
  TiXmlElement* root = GetRootElement();
  if (root == nullptr) {
    return;
  }
  // Made after the root check because the new element has no owner until it is linked.
  if (TiXmlElement* element = NodeToXmlElement(node)) {
    root->LinkEndChild(element);
  }
}

void PXMLDocument::AddNodeList(const PBaseArray<PNode>& array) {
  TiXmlElement* root = GetRootElement();
  if (root == nullptr) {
    return;
  }
  for (int i = 0; i < array.GetCount(); ++i) {
    PNode* node = array.GetAt(i);
    AddNodeElement(node);
    if (TiXmlElement* entities = LayerEntitiesElement(node)) {
      root->LinkEndChild(entities);
    }
  }
}

/*
 * Keeps each node's name in one of three places: the shared empty string, the node's own short
 * buffer or a heap block. FreeName tells them apart by comparing pointers, so m_name must hold one
 * of these three. The constructor registers the node with PLiveNodes and the destructor takes it
 * out. Dumps append to two process-wide strings, and attribute access goes to the node factory
 * with the node itself as the subject.
 */
#include "engine/PNode.h"

#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "core/PString.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeHandle.h"

namespace {

// Allocated on first use and not deleted, so the text stays usable while other statics are
// destroyed at exit.
PString& DumpText() {
  static PString* text = new PString();
  return *text;
}

PString& DumpDetailsText() {
  static PString* text = new PString();
  return *text;
}

}  // namespace

PNODE_DESCRIPTION(PNode) {
  // The "Name" attribute and the ten rows that close every class's script table.
  static constexpr PClassRow kRows[] = {
      Script::Method<&PNode::GetTypeName>("GetTypeName"),
      Script::Method<&PNode::GetExtendTypeName>("GetExtendTypeName"),
      Script::Method<&PNode::IsOfType>("IsOfType"),
      Attr::Property<ATTRTYPE_STRING, "Name", &PNode::GetName, &PNode::SetName>().SetterFirst(),
      Script::Method<&PNode::GetUpperType>("GetUpperType"),
      Script::Method<&PNode::Equals>("Equals"),
      Script::Method<&PNode::GetExtendType>("GetExtendType"),
      Script::Method<&PNode::Dump>("Dump"),
      Script::Method<&PNode::DumpDetails>("DumpDetails"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Node",
      .rows = kRows,
      .chain = kChainEnd,
      .creatable = false,
  };
};
PNODE_DEFINE_INFO(PNode)

PNode::PNode() : m_name(s_emptyName), m_serial(PLiveNodes::Add(this)) {}

PNode::~PNode() {
  PLiveNodes::Remove(m_serial);
  FreeName();
}

char* PNode::NewNameBuffer(std::size_t n) {
  // Up to 15 characters plus the terminator fit. A short buffer already in use is passed over,
  // because the caller still needs the old text while it copies.
  if (n < kShortName && m_name != m_shortName) {
    return m_shortName;
  }
  return static_cast<char*>(PHeapManager::Alloc(n + 1, PHEAP_ARRAYS));
}

void PNode::FreeName() {
  if (m_name != s_emptyName && m_name != m_shortName) {
    PHeapManager::Free(m_name);
  }
}

PNode* PNode::Clone(PNode* target) { return target; }

void PNode::FinalCleanup() { m_nodeState = kCleanedUp; }

void PNode::SetName(const char* name) {
  if (name == nullptr) {
    name = "";
  }
  const std::size_t n = std::strlen(name);
  // Compares with the current text, not the buffer's capacity: after a 20-character name is cut to
  // "abc", a 10-character name takes a new buffer although the old block would hold it.
  if (m_name == s_emptyName || std::strlen(m_name) < n) {
    char* buffer = NewNameBuffer(n);
    if (buffer == nullptr) {
      return;  // quiet heap failure: the old name stays
    }
    // The text may be the current name: copied before that buffer is freed.
    std::memmove(buffer, name, n + 1);
    FreeName();
    m_name = buffer;
    return;
  }
  std::memmove(m_name, name, n + 1);
}

const char* PNode::DumpInto(PString& text) {
  text.AppendFormat("%s: '%s'\n", GetTypeName(), GetName());
  return text.c_str();
}

const char* PNode::DumpDetailsInto(PString& text) {
  DumpInto(text);
  return text.c_str();
}

const char* PNode::Dump() { return DumpInto(DumpText()); }

const char* PNode::DumpDetails() { return DumpDetailsInto(DumpDetailsText()); }

void PNode::ResetDumpTexts() {
  DumpText() = "";
  DumpDetailsText() = "";
}

void* PNode::GetAttribute(const char* name) { return GetNodeFactory()->GetAttribute(this, name); }

int PNode::SetAttribute(const char* name, const void* value) {
  return GetNodeFactory()->SetAttribute(this, name, value);
}

int PNode::GetAttributeType(const char* name) {
  return GetNodeFactory()->GetAttributeType(this, name);
}

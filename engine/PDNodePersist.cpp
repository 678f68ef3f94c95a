// PDNode's part of the node record and of the XML node format: its persistent children.
#include <vector>

#include "render/stream/PStream.h"
#include "engine/PDNode.h"
#include "engine/PEngineLog.h"
#include "engine/PXmlNodes.h"

namespace {

// The children read so far of every record being read, a nested record's above its
// parent's: one block serves every list (records are read on one thread).
std::vector<PDNode*>& ReadChildren() {
  static auto* children = new std::vector<PDNode*>;
  return *children;
}

}  // namespace

int PDNode::GetStreamSize(PStream* stream) {
  PBaseArray<PDNode> children;
  GetPersistentChildren(children);
  int size = PNode::GetStreamSize(stream) + 4;
  for (PDNode* child : children) {
    size += child->GetStreamSize(stream);
  }
  return size;
}

int PDNode::WriteToStream(PStream* stream) {
  PNode::WriteToStream(stream);
  PBaseArray<PDNode> children;
  GetPersistentChildren(children);
  stream->WriteInt(children.GetCount());
  for (PDNode* child : children) {
    child->WriteToStream(stream);
  }
  return 1;
}

int PDNode::ReadFromStream(PStream* stream) {
  if (PNode::ReadFromStream(stream) == 0) {
    return 0;
  }
  std::int32_t count = 0;
  if (!stream->ReadCount(count, 12)) {
    return 0;  // a record takes at least its header and name
  }
  if (count <= 0) {
    return 1;
  }
  std::vector<PDNode*>& read = ReadChildren();
  const size_t first = read.size();
  bool whole = true;
  for (int i = 0; i < count; ++i) {
    PNode* node = stream->ReadNewNode();
    if (node == nullptr) {
      if (stream->HasError()) {
        whole = false;
        break;
      }
      continue;  // a record of a class that cannot be created was skipped
    }
    if (!node->IsOfType(PDNode::s_typeId)) {
      PENGINE_ERROR("node record: %s '%s' cannot be a child of %s '%s' (freed)",
                    node->GetTypeName(), node->GetName(), GetTypeName(), GetName());
      delete node;
      continue;
    }
    read.push_back(static_cast<PDNode*>(node));
  }
  int needed = m_children.GetCount() + int(read.size() - first);
  if (needed > m_children.GetCapacity()) {
    m_children.SetCapacity(needed);
  }
  // The children were made a whole subtree ago and have left the cache: each one's links
  // are fetched a few adds ahead.
  constexpr size_t kAhead = 8;
  for (size_t i = first; i < read.size(); ++i) {
    if (i + kAhead < read.size()) {
      __builtin_prefetch(&read[i + kAhead]->m_parent, 1);
    }
    AddChild(read[i]);
  }
  read.resize(first);
  return whole ? 1 : 0;
}

int PDNode::WriteXml(TiXmlElement* element) {
  PBaseArray<PDNode> persistent;
  GetPersistentChildren(persistent);
  if (persistent.IsEmpty()) {
    return 1;
  }
  PBaseArray<PNode> children;
  children.SetCapacity(persistent.GetCount());
  for (PDNode* child : persistent) {
    children.Add(child);
  }
  return WriteXmlAttribute("Children", children, element) ? 1 : 0;
}

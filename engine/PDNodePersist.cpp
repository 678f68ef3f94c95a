// PDNode's part of the node record and of the XML node format: its persistent children.
#include "render/stream/PStream.h"
#include "engine/PDNode.h"
#include "engine/PEngineLog.h"
#include "engine/PXmlNodes.h"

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
  // Room for the stored count up to a bound: each level of a nested record may claim a
  // count as large as the bytes left, so a larger list grows as it is read.
  constexpr int kReservedChildren = 4096;
  const int needed =
      m_children.GetCount() + (count < kReservedChildren ? count : kReservedChildren);
  if (needed > m_children.GetCapacity()) {
    m_children.SetCapacity(needed);
  }
  // Each child is added as soon as it is read, while it is still in the cache.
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
    AddChild(static_cast<PDNode*>(node));
  }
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

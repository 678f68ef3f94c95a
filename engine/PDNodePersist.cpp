// PDNode's part of the node record and of the XML node format: its persistent children.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "render/stream/PStream.h"
#include "engine/PDNode.h"
#include "engine/PEngineLog.h"
#include "engine/PXmlNodes.h"

namespace {

// The children that the child lists being read still expect (records are read on one thread).
std::uint64_t s_expectedChildren = 0;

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
  // Room for the stored children up front, as far as the bytes left hold them beyond the
  // children the enclosing lists still expect (every child takes a record of at least 12
  // bytes): nested lists cannot claim the same bytes, so the room made stays within the data.
  const std::uint64_t fit = stream->BytesLeft() / 12;
  const std::uint64_t unclaimed = fit > s_expectedChildren ? fit - s_expectedChildren : 0;
  const std::int64_t needed = m_children.GetCount() + std::int64_t(std::min<std::uint64_t>(
                                                          std::uint64_t(count), unclaimed));
  if (needed > m_children.GetCapacity() && needed <= INT32_MAX) {
    m_children.SetCapacity(int(needed));
  }
  s_expectedChildren += std::uint64_t(count);
  // Each child is added as soon as it is read, while it is still in the cache.
  bool whole = true;
  for (int i = 0; i < count; ++i) {
    --s_expectedChildren;  // the one read now holds its own children
    PNode* node = stream->ReadNewNode();
    if (node == nullptr) {
      if (stream->HasError()) {
        s_expectedChildren -= std::uint64_t(count - 1 - i);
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

#include "engine/PNodeRecord.h"

#include <cstring>

#include "PC/Utils/MemMgr/MemMgr.h"
#include "core/PStream.h"
#include "engine/PEngineLog.h"
#include "engine/PNode.h"

int PNode::GetStreamSize(PStream* stream) {
  return stream->GetRecordHeaderSize(GetTypeName()) + 4 + int(std::strlen(m_name)) +
         GetAttributesSize(stream);
}

int PNode::WriteToStream(PStream* stream) {
  stream->WriteRecordHeader(GetUpperType(), GetTypeName(), GetStreamSize(stream));
  stream->WriteString(m_name);
  WriteAttributes(stream);
  return 1;
}

int PNode::ReadFromStream(PStream* stream) {
  std::int32_t length = stream->ReadInt();
  if (stream->HasError()) return 0;
  char* name = const_cast<char*>(SharedEmptyName());
  if (length > 0) {
    if (std::uint32_t(length) > stream->BytesLeft()) {
      stream->SetError("node name longer than the bytes left");
      return 0;
    }
    name = static_cast<char*>(PHeapManager::Alloc(std::size_t(length) + 1, PHEAP_ARRAYS));
    if (name == nullptr) return 0;
    if (stream->Read(name, length) != length) {
      PHeapManager::Free(name);
      return 0;
    }
    name[length] = '\0';
  }
  if (m_name != SharedEmptyName()) PHeapManager::Free(m_name);
  m_name = name;
  ReadAttributes(stream);
  return stream->HasError() ? 0 : 1;
}

PNode* ReadNewNode(PStream* stream) {
  SNodeRecordHeader header;
  if (!stream->ReadRecordHeader(header)) return nullptr;
  const std::uint32_t left = stream->BytesLeft();  // after the header
  PNodeFactory* factory = GetNodeFactory();
  const char* file = stream->GetFileName().c_str();
  int typeId = header.typeId;
  if (typeId == 0) {
    typeId = factory->FindTypeId(header.className.c_str());
    if (typeId == 0)
      PENGINE_ERROR("node record of unknown class %s in %s skipped", header.className.c_str(), file);
  } else if (typeId < 0 || typeId > factory->GetTypeCount()) {
    PENGINE_ERROR("node record of unregistered type id %d in %s skipped", typeId, file);
    typeId = 0;
  }
  PNode* node = typeId != 0 ? factory->CreateNode(typeId) : nullptr;
  if (node == nullptr) {
    stream->SkipRecordRest(header);
    return nullptr;
  }
  if (node->ReadFromStream(stream) == 0) {
    delete node;
    return nullptr;
  }
  // The size field bounds the record: a body that ran past it is rejected, one that ended
  // early has the rest skipped so that the next record starts where it should.
  const std::uint32_t bodyEnd = left - std::uint32_t(header.size - header.headerSize);
  if (stream->BytesLeft() < bodyEnd) {
    stream->SetError("node record read past its size");
    delete node;
    return nullptr;
  }
  if (stream->BytesLeft() > bodyEnd) {
    SNodeRecordHeader rest;
    rest.size = std::int32_t(stream->BytesLeft() - bodyEnd);
    rest.headerSize = 0;
    stream->SkipRecordRest(rest);
  }
  return node;
}

int ReadNodeInto(PStream* stream, PNode* target) {
  SNodeRecordHeader header;
  if (!stream->ReadRecordHeader(header)) return 0;
  return target->ReadFromStream(stream);
}

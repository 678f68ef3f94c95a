// Node records: header (type id or class name, record size), name, the attribute blocks of
// the node's class chain base first, then the class data of the classes that have any.
#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "render/stream/PStream.h"
#include "engine/PEngineLog.h"
#include "engine/PNode.h"
#include "engine/PNodeClassNames.h"
#include "engine/PNodeFactory.h"
#include "engine/PNodeRecordBytes.h"

namespace {

// Records nest through child lists and node-list blocks; deeper ones are skipped whole.
constexpr int kMaxRecordDepth = 512;
int s_recordDepth = 0;

// The record being read: its stream and the read count at its end.
struct SOpenRecord {
  const PStream* stream = nullptr;
  std::uint32_t end = 0;
};
SOpenRecord s_openRecord;

const char* StreamName(const PStream* stream) {
  const char* name = stream->GetFileName().c_str();
  return *name != '\0' ? name : "(memory)";
}

// The header of the record being started. Its class name is needed only until the node is
// made, before nested records are read, so one header (and its name buffer) serves every
// record; records are read on one thread, as the depth above counts.
SNodeRecordHeader& StartedHeader() {
  static SNodeRecordHeader* header = new SNodeRecordHeader;
  return *header;
}

// The class of the last record read by name: records of one list mostly share it.
struct SLastClass {
  uint32_t nameSerial = 0;  // of the started header when it named the class
  int typeId = 0;
  uint32_t version = 0;
};

// The node of the class named in header, through the last class read by name when the
// header still holds that name and the registry has not changed since.
PNode* CreateByName(PNodeFactory* factory, const SNodeRecordHeader& header) {
  static SLastClass last;
  if (last.typeId != 0 && last.nameSerial == header.nameSerial &&
      last.version == factory->GetNamesVersion()) {
    return factory->CreateNode(last.typeId);
  }
  const char* name = header.className.c_str();
  PNode* node = CreateNodeByClassName(name);
  const int typeId = factory->FindTypeId(name);
  if (node != nullptr && typeId != 0) {
    last.nameSerial = header.nameSerial;
    last.typeId = typeId;
    last.version = factory->GetNamesVersion();
  }
  return node;
}

// Skips what is left of a record of size bytes of which used bytes have been read.
void SkipRest(PStream* stream, std::int32_t size, std::uint32_t used) {
  SNodeRecordHeader rest;
  rest.size = size - std::int32_t(used);
  rest.headerSize = 0;
  if (rest.size > 0) {
    stream->SkipRecordRest(rest);
  }
}

}  // namespace

int PNode::GetStreamSize(PStream* stream) {
  return stream->GetNodeHeaderSize(this) + 4 + int(std::strlen(m_name)) + GetAttributesSize(stream);
}

int PNode::WriteToStream(PStream* stream) {
  stream->WriteNodeHeader(this);
  stream->WriteString(m_name);
  WriteAttributes(stream);
  return 1;
}

int PNode::ReadFromStream(PStream* stream) {
  std::int32_t length = 0;
  if (!stream->ReadCount(length, 1)) {
    return 0;
  }
  char* name = const_cast<char*>(SharedEmptyName());
  if (length > 0 && std::size_t(length) < kShortName &&
      stream->TryReadShort(m_shortName, std::uint32_t(length))) {
    // A short name straight from a memory block into the short buffer: that read cannot fail.
    m_shortName[length] = '\0';
    name = m_shortName;
  } else if (length > 0) {
    // Read beside the current name, which stays when the read fails: into a new buffer, or
    // for a short name that already fills the short buffer, into a local copy first.
    char local[kShortName];
    const bool inPlace = std::size_t(length) < kShortName && m_name == m_shortName;
    char* into = inPlace ? local : NewNameBuffer(std::size_t(length));
    if (into == nullptr) {
      return 0;
    }
    if (stream->Read(into, length) != length) {
      if (into != local && into != m_shortName) {
        PHeapManager::Free(into);
      }
      return 0;
    }
    into[length] = '\0';
    name = into;
    if (inPlace) {
      name = m_shortName;
      std::memcpy(name, local, std::size_t(length) + 1);
    }
  }
  if (name != m_name) {
    FreeName();
  }
  m_name = name;
  ReadAttributes(stream);
  return stream->HasError() ? 0 : 1;
}

std::uint32_t NodeRecordBytesLeft(const PStream& stream) {
  if (s_openRecord.stream != &stream) {
    return stream.BytesLeft();
  }
  const std::uint32_t at = stream.GetReadCount();
  return at < s_openRecord.end ? s_openRecord.end - at : 0;
}

int PStream::GetNodeHeaderSize(PNode* node) { return GetRecordHeaderSize(node->GetTypeName()); }

int PStream::WriteNodeHeader(PNode* node) {
  WriteRecordHeader(node->GetUpperType(), node->GetTypeName(), node->GetStreamSize(this));
  return 1;
}

PNode* PStream::ReadNewNode() { return ReadNode(nullptr); }

PNode* PStream::ReadNode(PNode* target) {
  const std::uint32_t start = GetReadCount();
  SNodeRecordHeader& header = StartedHeader();
  if (!ReadRecordHeader(header)) {
    PENGINE_ERROR(
        "node record in '%s': header cut off or its size (%d) does not fit the bytes left",
        StreamName(this), header.size);
    return nullptr;
  }
  const std::int32_t size = header.size;  // nested records reuse the header
  if (s_recordDepth >= kMaxRecordDepth) {
    PENGINE_ERROR("node record in '%s': records nested more than %d deep (skipped)",
                  StreamName(this), kMaxRecordDepth);
    SkipRecordRest(header);
    return nullptr;
  }
  PNode* node = target;
  if (node == nullptr) {
    PNodeFactory* factory = GetNodeFactory();
    if (header.typeId == 0) {
      node = CreateByName(factory, header);
    } else if (header.typeId < 0 || header.typeId > factory->GetTypeCount()) {
      PENGINE_ERROR("node record in '%s': type id %d is not registered (record skipped)",
                    StreamName(this), header.typeId);
      SkipRecordRest(header);
      return nullptr;
    } else {
      node = factory->CreateNode(header.typeId);
    }
    if (node == nullptr) {
      PENGINE_ERROR(
          "node record in '%s': no class for %s%.200s (record skipped)", StreamName(this),
          header.typeId == 0 ? "" : "type id ",
          header.typeId == 0 ? header.className.c_str() : factory->GetTypeNameById(header.typeId));
      SkipRecordRest(header);
      return nullptr;
    }
  }
  ++s_recordDepth;
  const SOpenRecord outer = s_openRecord;
  s_openRecord = {this, start + std::uint32_t(size)};
  int read = node->ReadFromStream(this);
  s_openRecord = outer;
  --s_recordDepth;
  const std::uint32_t used = GetReadCount() - start;
  if (read == 0 || HasError() || used > std::uint32_t(size)) {
    PENGINE_ERROR("node record in '%s': %s '%s' is cut off or runs past its size of %d bytes",
                  StreamName(this), node->GetTypeName(), node->GetName(), size);
    SetError("node record cut off or past its size");
    if (node != target) {
      delete node;
    }
    return nullptr;
  }
  if (used < std::uint32_t(size)) {
    PENGINE_WARNING("node record in '%s': %s '%s' left %u of its bytes unread (skipped)",
                    StreamName(this), node->GetTypeName(), node->GetName(),
                    std::uint32_t(size) - used);
    SkipRest(this, size, used);
  }
  return node;
}

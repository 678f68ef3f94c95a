#include <cstring>

#include "core/PStream.h"
#include "core/PString.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeRecord.h"

// The block layouts of the attribute type codes: int32, float32, three or four floats,
// strings as length and bytes, lists as int32 count and elements, node lists as count and
// node records, a node reference as one record.

namespace {

int ListCount(const PAttrRow& row, const void* list) {
  return list != nullptr && row.list != nullptr ? row.list->count(list) : 0;
}

int TextSize(const void* text) {
  return 4 + (text != nullptr ? int(std::strlen(static_cast<const char*>(text))) : 0);
}

PNode* NodeAt(const PAttrRow& row, const void* list, int i) {
  return static_cast<PNode*>(const_cast<void*>(row.list->at(list, i)));
}

// Count of the elements a list block holds; false when the stream cannot hold them.
bool ReadListCount(PStream* stream, std::uint32_t elementBytes, std::int32_t& count) {
  if (!stream->ReadCount(count, elementBytes)) return false;
  if (count < 0) count = 0;
  return true;
}

}  // namespace

int PAttrBlockSize(const PAttrRow& row, PStream* stream, PNode* node) {
  void* value = row.get != nullptr ? row.get(node) : nullptr;
  switch (row.type) {
    case ATTRTYPE_FLOAT:
    case ATTRTYPE_INT:
    case ATTRTYPE_BOOL:
      return 4;
    case ATTRTYPE_FLOAT3:
      return 12;
    case ATTRTYPE_FLOAT4:
    case ATTRTYPE_QUATERNION:
      return 16;
    case ATTRTYPE_STRING:
      return TextSize(value);
    case ATTRTYPE_INT_LIST:
    case ATTRTYPE_FLOAT_LIST:
      return 4 + 4 * ListCount(row, value);
    case ATTRTYPE_STRING_LIST: {
      int size = 4;
      for (int i = 0, n = ListCount(row, value); i < n; ++i) size += TextSize(row.list->at(value, i));
      return size;
    }
    case ATTRTYPE_NODE_LIST: {
      int size = 4;
      for (int i = 0, n = ListCount(row, value); i < n; ++i)
        if (PNode* element = NodeAt(row, value, i)) size += element->GetStreamSize(stream);
      return size;
    }
    case ATTRTYPE_NODE:
      return value != nullptr ? static_cast<PNode*>(value)->GetStreamSize(stream) : 0;
    default:
      return 0;
  }
}

void PAttrBlockWrite(const PAttrRow& row, PStream* stream, PNode* node) {
  void* value = row.get != nullptr ? row.get(node) : nullptr;
  static const float kZero[4] = {};
  const void* fixed = value != nullptr ? value : kZero;
  switch (row.type) {
    case ATTRTYPE_FLOAT:
      stream->WriteFloat(*static_cast<const float*>(fixed));
      break;
    case ATTRTYPE_INT:
    case ATTRTYPE_BOOL:
      stream->WriteInt(*static_cast<const std::int32_t*>(fixed));
      break;
    case ATTRTYPE_FLOAT3:
      stream->WriteVec3(*static_cast<const PVec3*>(fixed));
      break;
    case ATTRTYPE_FLOAT4:
      stream->WriteVec4(*static_cast<const PVec4*>(fixed));
      break;
    case ATTRTYPE_QUATERNION:
      stream->WriteQuat(*static_cast<const PQuat*>(fixed));
      break;
    case ATTRTYPE_STRING:
      stream->WriteString(static_cast<const char*>(value));
      break;
    case ATTRTYPE_INT_LIST:
    case ATTRTYPE_FLOAT_LIST: {
      const int n = ListCount(row, value);
      stream->WriteInt(n);
      for (int i = 0; i < n; ++i) stream->Write(row.list->at(value, i), 4);
      break;
    }
    case ATTRTYPE_STRING_LIST: {
      const int n = ListCount(row, value);
      stream->WriteInt(n);
      for (int i = 0; i < n; ++i) stream->WriteString(static_cast<const char*>(row.list->at(value, i)));
      break;
    }
    case ATTRTYPE_NODE_LIST: {
      const int n = ListCount(row, value);
      int present = 0;
      for (int i = 0; i < n; ++i) present += NodeAt(row, value, i) != nullptr;
      stream->WriteInt(present);
      for (int i = 0; i < n; ++i)
        if (PNode* element = NodeAt(row, value, i)) element->WriteToStream(stream);
      break;
    }
    case ATTRTYPE_NODE:
      if (value != nullptr) static_cast<PNode*>(value)->WriteToStream(stream);
      break;
    default:
      break;
  }
}

void PAttrBlockRead(const PAttrRow& row, PStream* stream, PNode* node) {
  auto set = [&](const void* value) {
    if (row.set != nullptr) row.set(node, value);
  };
  switch (row.type) {
    case ATTRTYPE_FLOAT: {
      float v = stream->ReadFloat();
      set(&v);
      break;
    }
    case ATTRTYPE_INT:
    case ATTRTYPE_BOOL: {
      std::int32_t v = stream->ReadInt();
      set(&v);
      break;
    }
    case ATTRTYPE_FLOAT3:
      set(stream->ReadVec3());
      break;
    case ATTRTYPE_FLOAT4:
      set(stream->ReadVec4());
      break;
    case ATTRTYPE_QUATERNION:
      set(stream->ReadQuat());
      break;
    case ATTRTYPE_STRING: {
      PString text;
      stream->ReadString(text);
      set(text.c_str());
      break;
    }
    case ATTRTYPE_INT_LIST:
    case ATTRTYPE_FLOAT_LIST:
    case ATTRTYPE_STRING_LIST:
    case ATTRTYPE_NODE_LIST: {
      std::int32_t n;
      const std::uint32_t elementBytes = row.type == ATTRTYPE_NODE_LIST ? 8 : 4;
      if (!ReadListCount(stream, elementBytes, n)) break;
      void* list = row.get != nullptr ? row.get(node) : nullptr;
      if (list != nullptr && row.list != nullptr) row.list->clear(list);
      for (std::int32_t i = 0; i < n && !stream->HasError(); ++i) {
        if (row.type == ATTRTYPE_NODE_LIST) {
          PNode* element = ReadNewNode(stream);
          if (element == nullptr) continue;
          const int before = ListCount(row, list);
          set(element);
          if (ListCount(row, list) == before) delete element;  // refused by the list
        } else if (row.type == ATTRTYPE_STRING_LIST) {
          PString text;
          if (stream->ReadString(text) != 0) set(text.c_str());
        } else if (row.type == ATTRTYPE_INT_LIST) {
          std::int32_t v = stream->ReadInt();
          set(&v);
        } else {
          float v = stream->ReadFloat();
          set(&v);
        }
      }
      break;
    }
    case ATTRTYPE_NODE: {
      void* target = row.get != nullptr ? row.get(node) : nullptr;
      if (target != nullptr) {
        ReadNodeInto(stream, static_cast<PNode*>(target));
      } else {
        stream->SkipNodeRecord();
      }
      break;
    }
    default:
      break;
  }
}

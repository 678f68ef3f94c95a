// The binary block encodings of listed attribute rows (PNodeDescription.h), by type code:
//   float, int, bool    4 bytes            vec3                 12 bytes (x, y, z)
//   colour, quaternion  16 bytes           string               int32 length, the bytes
//   int and float list  int32 count, 4 bytes per value
//   string list         int32 count, each string as above
//   node list           int32 count, one node record per element
//   node reference      int32 1 and the node's record, or int32 0 when there is none; the
//                       record is read into the node the attribute already holds; an
//                       embedded one is the record alone
// Reading hands every value to the row's set, as the attribute would take it; lists are
// emptied first. A row without get has no bytes.
#include <cstring>

#include "render/stream/PStream.h"
#include "core/PMath.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PEngineLog.h"
#include "engine/PNode.h"
#include "engine/PNodeDescription.h"

namespace {

const char* BlockStreamName(PStream* stream) {
  const char* name = stream->GetFileName().c_str();
  return *name != '\0' ? name : "(memory)";
}

// Hands a node read from a node-list block to set; a node the list does not take is freed.
void AddListNode(const PAttrRow& row, PNode* node, void* list, PNode* item) {
  // The item has no owner yet, so without a set function to take it, it is deleted here.
  if (row.set == nullptr) {
    delete item;
    return;
  }
  // The list's count shows whether set took the item: 3 before and 4 after means the list has it,
  // 3 and still 3 means it was refused. Without a list there is nothing to compare, and the item
  // is left to set.
  int before = list != nullptr ? row.list->count(list) : 0;
  row.set(node, item);
  if (list != nullptr && row.list->count(list) == before) {
    PENGINE_ERROR("node record: '%s' of %s '%s' refused a %s read for it (freed)", row.name,
                  node->GetTypeName(), node->GetName(), item->GetTypeName());
    delete item;
  }
}

}  // namespace

// Has to give exactly the bytes PAttrBlockWrite produces for the same row. Fixed-size types are
// answered without calling get; the others depend on the current value. The string "abc" takes 4 +
// 3 = 7 bytes, a list of three ints 4 + 12 = 16, and the string list "ab", "c" 4 + 6 + 5 = 15.
int PAttrBlockSize(const PAttrRow& row, PStream* stream, PNode* node) {
  if (row.get == nullptr) {
    return 0;
  }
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
    default:
      break;
  }
  const void* value = row.get(node);
  switch (row.type) {
    case ATTRTYPE_STRING:
      return 4 + (value != nullptr ? int(std::strlen(static_cast<const char*>(value))) : 0);
    case ATTRTYPE_INT_LIST:
    case ATTRTYPE_FLOAT_LIST:
      return 4 + (value != nullptr ? 4 * row.list->count(value) : 0);
    case ATTRTYPE_STRING_LIST: {
      int size = 4;
      int count = value != nullptr ? row.list->count(value) : 0;
      for (int i = 0; i < count; ++i) {
        size += 4 + int(std::strlen(static_cast<const char*>(row.list->at(value, i))));
      }
      return size;
    }
    case ATTRTYPE_NODE_LIST: {
      int size = 4;
      int count = value != nullptr ? row.list->count(value) : 0;
      for (int i = 0; i < count; ++i) {
        auto* item = static_cast<PNode*>(const_cast<void*>(row.list->at(value, i)));
        // Empty elements add nothing, since the writer leaves them out of both the count and the
        // records.
        if (item != nullptr) {
          size += item->GetStreamSize(stream);
        }
      }
      return size;
    }
    case ATTRTYPE_NODE: {
      auto* item = static_cast<PNode*>(const_cast<void*>(value));
      // Only a reference that is not embedded has the 4-byte presence flag, which is there even
      // when no node follows.
      return (row.embedded ? 0 : 4) + (item != nullptr ? item->GetStreamSize(stream) : 0);
    }
    default:
      return 0;
  }
}

void PAttrBlockWrite(const PAttrRow& row, PStream* stream, PNode* node) {
  if (row.get == nullptr) {
    return;
  }
  const void* value = row.get(node);
  static constexpr float kZero[4] = {};
  // A null value is written as zeros, so the block keeps the 4, 12 or 16 bytes that PAttrBlockSize
  // reports for its type. Four floats cover the largest case.
  const void* fixed = value != nullptr ? value : kZero;
  switch (row.type) {
    case ATTRTYPE_FLOAT:
      stream->WriteFloat(*static_cast<const float*>(fixed));
      return;
    case ATTRTYPE_INT:
    case ATTRTYPE_BOOL:
      stream->WriteInt(*static_cast<const int*>(fixed));
      return;
    case ATTRTYPE_FLOAT3:
      stream->WriteVec3(*static_cast<const PVec3*>(fixed));
      return;
    case ATTRTYPE_FLOAT4:
    case ATTRTYPE_QUATERNION:
      stream->WriteVec4(*static_cast<const PVec4*>(fixed));
      return;
    case ATTRTYPE_STRING:
      stream->WriteString(static_cast<const char*>(value));
      return;
    case ATTRTYPE_INT_LIST:
    case ATTRTYPE_FLOAT_LIST: {
      int count = value != nullptr ? row.list->count(value) : 0;
      stream->WriteInt(count);
      for (int i = 0; i < count; ++i) {
        stream->Write(row.list->at(value, i), 4);
      }
      return;
    }
    case ATTRTYPE_STRING_LIST: {
      int count = value != nullptr ? row.list->count(value) : 0;
      stream->WriteInt(count);
      for (int i = 0; i < count; ++i) {
        stream->WriteString(static_cast<const char*>(row.list->at(value, i)));
      }
      return;
    }
    case ATTRTYPE_NODE_LIST: {
      int total = value != nullptr ? row.list->count(value) : 0;
      int count = 0;
      // Counts the non-null elements first, because the count precedes the records. Five elements
      // with two empty ones write 3 and then three records; writing 5 would make the reader look
      // for two records that do not exist.
      for (int i = 0; i < total; ++i) {
        count += row.list->at(value, i) != nullptr;
      }
      stream->WriteInt(count);
      for (int i = 0; i < total; ++i) {
        if (auto* item = static_cast<PNode*>(const_cast<void*>(row.list->at(value, i)))) {
          item->WriteToStream(stream);
        }
      }
      return;
    }
    case ATTRTYPE_NODE: {
      auto* item = static_cast<PNode*>(const_cast<void*>(value));
      if (!row.embedded) {
        stream->WriteInt(item != nullptr ? 1 : 0);
      }
      if (item != nullptr) {
        item->WriteToStream(stream);
      }
      return;
    }
    default:
      return;
  }
}

// Int, bool and float values are copied into one static slot per type, so the next call for the
// same type overwrites the earlier result. The value must point to 4 readable bytes for these
// types; for others the caller's own pointer comes back.
void* PAttrScratchCopy(int type, void* value) {
  switch (type) {
    case ATTRTYPE_INT:
      std::memcpy(&PAttributeScratch::intValue, value, 4);
      return &PAttributeScratch::intValue;
    case ATTRTYPE_BOOL:
      std::memcpy(&PAttributeScratch::boolValue, value, 4);
      return &PAttributeScratch::boolValue;
    case ATTRTYPE_FLOAT:
      std::memcpy(&PAttributeScratch::floatValue, value, 4);
      return &PAttributeScratch::floatValue;
    default:
      return value;
  }
}

int PAttrBoundCount(PStream* stream, PNode* node, const char* rowName, int value, int most) {
  return BoundContentCount(BlockStreamName(stream), node, rowName, value, most);
}

// Refusing a value leaves the stream without an error: its bytes are already consumed, so reading
// can go on with the next one.
bool PAttrFiniteOrRefused(PStream* stream, PNode* node, const char* rowName, const float* values,
                          int n) {
  if (AllFinite(values, n)) {
    return true;
  }
  PENGINE_ERROR(
      "node record in '%s': '%s' of %s '%s' is not a finite number (refused, the value stays)",
      BlockStreamName(stream), rowName, node->GetTypeName(), node->GetName());
  return false;
}

// Consumes the bytes in the order PAttrBlockWrite wrote them. Plain values return from the first
// switch, embedded nodes follow, and what remains starts with an int32 count or presence flag.
// Once the stream has an error, further blocks return at once and their attributes stay as they
// are.
void PAttrBlockRead(const PAttrRow& row, PStream* stream, PNode* node) {
  if (row.get == nullptr || stream->HasError()) {
    return;
  }
  auto set = [&](const void* value) {
    // The error is tested after the read, so a value from a failed read never reaches the
    // attribute. A row without set still has its bytes read, which keeps the following blocks in
    // place.
    if (row.set != nullptr && !stream->HasError()) {
      row.set(node, value);
    }
  };
  auto setString = [&] { PAttrReadString(stream, set); };
  // A value with a part that is not a finite number is refused (logged once for a list).
  bool refused = false;
  auto setFloats = [&](const float* values, int n) {
    // One bad part refuses the whole value, so a vec3 with a NaN in y changes nothing. In a float
    // list each value is judged alone: four values with one NaN leave three in the list.
    if (AllFinite(values, n)) {
      set(values);
    } else if (!refused && !stream->HasError()) {
      refused = true;
      PAttrFiniteOrRefused(stream, node, row.name, values, n);
    }
  };
  switch (row.type) {
    case ATTRTYPE_FLOAT: {
      float value = stream->ReadFloat();
      setFloats(&value, 1);
      return;
    }
    case ATTRTYPE_INT:
    case ATTRTYPE_BOOL: {
      int value = stream->ReadInt();
      // The limit is looked up by the row's name and applies to ints only; a result of 0 or less
      // means there is none. Set then receives what PAttrBoundCount returned.
      if (const int most = ContentCountLimit(row.name); row.type == ATTRTYPE_INT && most > 0) {
        value = PAttrBoundCount(stream, node, row.name, value, most);
      }
      set(&value);
      return;
    }
    case ATTRTYPE_FLOAT3: {
      PVec3 value = *stream->ReadVec3();
      // Passes x, y and z as an array of three floats, which relies on their lying next to each
      // other with x first.
      setFloats(&value.x, 3);
      return;
    }
    case ATTRTYPE_FLOAT4:
    case ATTRTYPE_QUATERNION: {
      PVec4 value = *stream->ReadVec4();
      setFloats(&value.x, 4);
      return;
    }
    case ATTRTYPE_STRING:
      setString();
      return;
    default:
      break;
  }
  if (row.type == ATTRTYPE_NODE && row.embedded) {
    auto* target = static_cast<PNode*>(row.get(node));
    if (target == nullptr || stream->ReadNode(target) == nullptr) {
      // An embedded record has no flag in front of it. If it has no target or cannot be read, the
      // start of the next block is unknown, so the error stops all later blocks.
      stream->SetError("embedded node record unreadable");
    }
    return;
  }
  std::int32_t count = 0;
  // The fewest bytes an item is taken to need, for checking the claimed count against what is left
  // in the stream. A string needs at least the 4 bytes of its length.
  const std::uint32_t itemBytes = row.type == ATTRTYPE_NODE_LIST ? 12 : 4;
  if (row.type == ATTRTYPE_NODE) {
    count = stream->ReadInt();
  } else if (!stream->ReadCount(count, itemBytes)) {
    PENGINE_ERROR("node record in '%s': '%s' of %s '%s' claims %d items, more than the bytes left",
                  BlockStreamName(stream), row.name, node->GetTypeName(), node->GetName(), count);
    return;
  }
  if (stream->HasError()) {
    return;
  }
  void* list = row.type != ATTRTYPE_NODE ? row.get(node) : nullptr;
  // Cleared only after the count was accepted, so a bad count leaves the old contents. A row
  // without set keeps its list too, as nothing could refill it.
  if (list != nullptr && row.set != nullptr) {
    row.list->clear(list);
  }
  switch (row.type) {
    case ATTRTYPE_INT_LIST:
      // An error midway ends the loop; the items already handed to set stay in the list.
      for (int i = 0; i < count && !stream->HasError(); ++i) {
        int value = stream->ReadInt();
        set(&value);
      }
      return;
    case ATTRTYPE_FLOAT_LIST:
      for (int i = 0; i < count && !stream->HasError(); ++i) {
        float value = stream->ReadFloat();
        setFloats(&value, 1);
      }
      return;
    case ATTRTYPE_STRING_LIST:
      for (int i = 0; i < count && !stream->HasError(); ++i) {
        setString();
      }
      return;
    case ATTRTYPE_NODE_LIST:
      for (int i = 0; i < count && !stream->HasError(); ++i) {
        // A null item is passed over while the stream has no error, so the list can end up shorter
        // than the count.
        if (PNode* item = stream->ReadNewNode()) {
          AddListNode(row, node, list, item);
        }
      }
      return;
    case ATTRTYPE_NODE: {
      // Flag 0 leaves a node the attribute already holds untouched; it is neither cleared nor
      // released.
      if (count == 0) {
        return;
      }
      // Only 0 and 1 are ever written, so another value means the reader is not where a flag
      // should be.
      if (count != 1) {
        PENGINE_ERROR("node record in '%s': '%s' of %s '%s' has presence flag %d",
                      BlockStreamName(stream), row.name, node->GetTypeName(), node->GetName(),
                      count);
        stream->SetError("node reference with a bad presence flag");
        return;
      }
      auto* target = static_cast<PNode*>(row.get(node));
      // The record fills the held node in place and set is not called, so the pointer stays the
      // same. Without a node the record is skipped, so that the next block is read from its own
      // start.
      if (target != nullptr) {
        stream->ReadNode(target);
      } else {
        stream->SkipNodeRecord();
      }
      return;
    }
    default:
      return;
  }
}

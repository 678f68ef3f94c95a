/*
 * Fills the node factory's callback tables for a class and copies described attribute values
 * between nodes. Registration gets an id for the class name; binding then checks it, stores it in
 * the class's static and sets the callbacks under it. Copying works from the same class info,
 * through its rows' get and set.
 */
#include "engine/PNodeClass.h"

#include "engine/PEngineLog.h"
#include "engine/PNode.h"
#include "engine/PNodeDescription.h"

bool BindNodeClass(int typeId, const PNodeClassInfo& info) {
  PNodeFactory* factory = GetNodeFactory();
  if (typeId <= 0 || typeId > factory->GetTypeCount()) {
    PENGINE_ERROR("node factory: class %s cannot take type id %d (%d ids registered)",
                  info.className, typeId, factory->GetTypeCount());
    return false;
  }
  *info.typeId = static_cast<std::uint16_t>(typeId);
  // Read back from the 16-bit static, so the callbacks go under the very id the class will answer
  // with.
  const int id = *info.typeId;
  factory->SetCreateCallback(id, info.create);
  factory->SetIsOfTypeCallback(id, info.isOfType);
  if (info.importMap) {
    return true;
  }
  factory->SetSizeCallback(id, info.size);
  factory->SetReadCallback(id, info.read);
  factory->SetWriteCallback(id, info.write);
  factory->SetSetAttributeCallback(id, info.setAttribute);
  factory->SetGetAttributeCallback(id, info.getAttribute);
  factory->SetAttributeTypeCallback(id, info.attributeType);
  factory->SetAttributeCountCallback(id, info.attributeCount);
  factory->SetAttributeNameCallback(id, info.attributeName);
  factory->SetAttributeRowCallback(id, info.attributeRow);
  return true;
}

int RegisterNodeClass(const PNodeClassInfo& info) {
  int id = RegisterTypeName(info.className);
  return id != 0 && BindNodeClass(id, info) ? id : 0;
}

void PAttrRefuseNode(const char* className, PNode* node) {
  PENGINE_ERROR("attribute: a %s named '%s' is not a %s; ignored", node->GetTypeName(),
                node->GetName(), className);
}

void PCopyDescribedRows(const PNodeClassInfo& info, PNode* from, PNode* to) {
  for (int i = 0; i < info.rowCount; ++i) {
    const PAttrRow& row = info.rows[i];
    if (row.get == nullptr || row.set == nullptr || row.type == ATTRTYPE_NODE ||
        row.type == ATTRTYPE_NODE_LIST) {
      continue;
    }
    if (row.list != nullptr) {
      const void* items = row.get(from);
      void* own = row.get(to);
      // When both nodes give the same list object, clearing it would empty the source before the
      // copy.
      if (items == nullptr || own == nullptr || items == own) {
        continue;
      }
      // List members append on set, so without this a target {9} given {1, 2} would end as {9, 1,
      // 2}.
      row.list->clear(own);
      const int count = row.list->count(items);
      for (int n = 0; n < count; ++n) {
        row.set(to, row.list->at(items, n));
      }
      continue;
    }
    const void* value = row.get(from);
    // A null text still overwrites the target's old one; a null of another type leaves the target
    // unchanged.
    if (value == nullptr && row.type == ATTRTYPE_STRING) {
      value = "";
    }
    if (value != nullptr) {
      row.set(to, value);
    }
  }
}

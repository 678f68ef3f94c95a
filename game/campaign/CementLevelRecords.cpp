/*
 * Reads level records through one checked cast, so that a null or foreign node yields null, false
 * or 0 and is never treated as a PCementLevel.
 */
#include "game/campaign/CementLevelRecords.h"

#include "editor/PCementLevel.h"

PCementLevel* AsCementLevel(PNode* node) {
  return node != nullptr && node->IsOfType(PCementLevel::s_typeId)
             ? static_cast<PCementLevel*>(node)
             : nullptr;
}

bool IsWorkshopLevel(PNode* node) {
  const PCementLevel* level = AsCementLevel(node);
  return level != nullptr && level->GetWorkshopLevel() != 0;
}

uint64_t PublishedFileIdOf(PNode* record) {
  const PCementLevel* level = AsCementLevel(record);
  return level != nullptr ? level->GetPublishedFileIDValue() : 0;
}

/*
 * Carries animated values into node attributes through tables of named rows. Binding stores a
 * value pointer in the slot beside its row, and applying later runs the row writers of the filled
 * slots. Creators registered with the master supply the map that suits a node's type.
 */
#include "anim/PIMap.h"

#include <strings.h>

#include "anim/PIMapRows.h"
#include "engine/PBehaviour.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PIMap) {
  static constexpr PClassDescription kDescription{.typeName = "IMap", .chain = kChainEnd};
};
PNODE_DEFINE(PIMap);

PIMAP_DESCRIBE(PIMapBehaviour, "IMapBehaviour");

PIMAP_DESCRIBE(PIMapEntity, "IMapEntity");

bool PIMapBindRow(const PIMapRow* rows, int count, PValuePtr** slots, const char* name,
                  PValuePtr* value) {
  if (name == nullptr) {
    return false;
  }
  // The first matching row wins, and binding a name again replaces its slot. A null value empties
  // the slot yet still returns true, so the base map is not asked.
  for (int i = 0; i < count; ++i) {
    if (strcasecmp(name, rows[i].name) == 0) {
      slots[i] = value;
      return true;
    }
  }
  return false;
}

void PIMapWriteRows(const PIMapRow* rows, int count, PValuePtr* const* slots, PNode* target,
                    int targetType) {
  // The row writers cast the target without checking, so this type test must come first.
  if (target == nullptr || !target->IsOfType(targetType)) {
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (slots[i] != nullptr) {
      rows[i].write(*target, *slots[i]);
    }
  }
}

// The row count must equal the one given to PIMAP_ROWS, since a missing row would leave a null
// name for the comparison.
const PIMapRow PIMapBehaviour::kRows[] = {
    pimap::Bool<PBehaviour, &PBehaviour::SetActive>("Active"),
};
PIMAP_ROWS_DEFINE(PIMapBehaviour, PBehaviour)

void PInputMapperMaster::Add(PIMapCreato* creator) {
  if (creator == nullptr) {
    return;
  }
  if (m_count == kMaxCreators) {
    PENGINE_ERROR("input mapper master: no room for another map creator");
    return;
  }
  m_creators[m_count++] = creator;
}

void PInputMapperMaster::Remove(PIMapCreato* creator) {
  for (int i = 0; i < m_count; ++i) {
    if (m_creators[i] == creator) {
      // Closing the gap keeps registration order, which decides between creators that know the
      // same type.
      for (int j = i + 1; j < m_count; ++j) {
        m_creators[j - 1] = m_creators[j];
      }
      --m_count;
      return;
    }
  }
}

PIMap* PInputMapperMaster::CreateMapFor(PNode* node) {
  if (node == nullptr) {
    return nullptr;
  }
  // Types form the outer loop, so a later creator that knows a more derived type beats an earlier
  // one that knows only its base.
  for (int t = node->GetUpperType(); t > 0; t = node->GetExtendType(t)) {
    for (int i = 0; i < m_count; ++i) {
      if (PIMap* map = m_creators[i]->CreateMap(t)) {
        map->SetTarget(node);
        return map;
      }
    }
  }
  return nullptr;
}

PInputMapperMaster* GetInputMapperMaster() {
  static PInputMapperMaster master;
  return &master;
}

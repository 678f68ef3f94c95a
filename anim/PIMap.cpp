#include "anim/PIMap.h"

#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PIMap) {
  static constexpr PClassDescription kDescription{.typeName = "IMap", .chain = kChainEnd};
};
PNODE_DEFINE(PIMap);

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

/*
 * Expands one event list under different macro definitions: first to count its entries, then to
 * fill a record array of exactly that size, groups before events. Each record is entered in two
 * dictionaries, by name and by id. Lookups go through GetBuiltRegistry, so they work even when
 * nothing has called RegisterEventTypes yet.
 */
#include "engine/PEventTypes.h"

#include "core/PDictionary.h"
#include "core/PStringDictionary.h"

namespace {

// Every group and every event adds 1 to the sum, so a group with three events counts as 4.
#define PEVENT_GROUP(id, name) +1
#define PEVENT(n, name) +1
#define PEVENT_GROUP_END()
constexpr int kRecordCount = 0
#include "engine/PEventTypeList.h"
    ;
#undef PEVENT_GROUP
#undef PEVENT
#undef PEVENT_GROUP_END

struct Registry {
  PStringDictionary<SEnumDef> byName;
  PDictionary<int, SEnumDef> byId;
  SEnumDef records[kRecordCount];
  int used = 0;
};

Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

void Insert(Registry& r, const char* groupName, const char* name, int groupId, int id) {
  SEnumDef* def = &r.records[r.used++];
  *def = SEnumDef{groupName, name, groupId, id};
  r.byName.Set(def->name, def);
  r.byId.Set(def->id, def);
}

Registry& GetBuiltRegistry() {
  Registry& r = GetRegistry();
  if (r.byId.GetCount() == 0 || r.byName.GetCount() == 0) {
    RegisterEventTypes();
  }
  return r;
}

}  // namespace

void RegisterEventTypes() {
  Registry& r = GetRegistry();
  if (r.used == kRecordCount) {
    return;  // built: the records are never made twice
  }
  r.used = 0;
#define PEVENT_GROUP(id, name) \
  Insert(r, ePEventGroup::kGroupName, #name, ePEventGroup::kGroupId, id);
#define PEVENT(n, name)
#define PEVENT_GROUP_END()
#include "engine/PEventTypeList.h"
#undef PEVENT_GROUP
#undef PEVENT
#undef PEVENT_GROUP_END

// The block opened here is closed by PEVENT_GROUP_END, which keeps groupId and groupName local to
// one group's events.
#define PEVENT_GROUP(id, name) \
  {                            \
    const int groupId = id;    \
    const char* groupName = #name "Event";
// Must stay the same formula as the header's constants: group id 10001 would give 20000 + n.
#define PEVENT(n, name) Insert(r, groupName, #name, groupId, (groupId - 9999) * 10000 + n);
#define PEVENT_GROUP_END() }
#include "engine/PEventTypeList.h"
#undef PEVENT_GROUP
#undef PEVENT
#undef PEVENT_GROUP_END
}

int GetEventIdByName(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    return 0;
  }
  const SEnumDef* def = GetBuiltRegistry().byName.Get(name);
  return def != nullptr ? def->id : 0;
}

const char* GetEventNameById(int id) {
  const SEnumDef* def = GetBuiltRegistry().byId.Get(id);
  return def != nullptr ? def->name : "";
}

int GetEventGroupById(int id) {
  const SEnumDef* def = GetBuiltRegistry().byId.Get(id);
  return def != nullptr ? def->groupId : kUnknownEventGroup;
}

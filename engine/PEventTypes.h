#pragma once

// The event type registry: every event group and event by name and by id. Built once (at
// start-up, or on the first lookup) and read-only afterwards. Main thread only.

// One registered name: the enumeration it belongs to, its own name, the enumeration's id and
// its id. The texts are static.
struct SEnumDef {
  const char* groupName;
  const char* name;
  int groupId;
  int id;
};

// Event group ids: entries of the enumeration "ePEventGroup" (id 10000).
namespace ePEventGroup {
inline constexpr int kGroupId = 10000;
inline constexpr const char* kGroupName = "ePEventGroup";
#define PEVENT_GROUP(id, name) inline constexpr int name = id;
#define PEVENT(n, name)
#define PEVENT_GROUP_END()
#include "engine/PEventTypeList.h"
#undef PEVENT_GROUP
#undef PEVENT
#undef PEVENT_GROUP_END
}  // namespace ePEventGroup

// Event ids, one namespace per group named after the group's events ("ePhysicsEvent"):
// ePhysicsEvent::ePhysicsContactStarted is 160014, ePhysicsEvent::kGroupId 10015.
#define PEVENT_GROUP(id, name) \
  namespace name##Event {      \
    inline constexpr int kGroupId = id;
#define PEVENT(n, name) inline constexpr int name = (kGroupId - 9999) * 10000 + n;
#define PEVENT_GROUP_END() }
#include "engine/PEventTypeList.h"
#undef PEVENT_GROUP
#undef PEVENT
#undef PEVENT_GROUP_END

// The group id answered for an id that is not registered.
inline constexpr int kUnknownEventGroup = 10020;

// Creates and inserts every record: the groups, then the events group by group. A name or
// id registered again replaces the earlier record under that key (so "eVisibilityChanged"
// names 200001). Running it again changes nothing.
void RegisterEventTypes();

// The id of a registered name (group names included); 0 for null, "" and unknown names.
int GetEventIdByName(const char* name);
// The name of a registered id; "" when unknown.
const char* GetEventNameById(int id);
// The group id of a registered id (10000 for a group); 10020 when unknown.
int GetEventGroupById(int id);

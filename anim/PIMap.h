#pragma once
#include "engine/PNode.h"
#include "engine/PNodeHandle.h"

class PValuePtr;

// An input map: carries animated values (value pointers bound by attribute name) into one
// target node. The base knows no attribute and writes nothing; each node type's map knows
// its attributes.
class PIMap : public PNode {
  PNODE_CLASS(PIMap, PNode)

 public:
  // Remembers the value pointer for the attribute; the base ignores it.
  virtual void BindAttribute(const char* name, PValuePtr* value) {}
  // Writes every bound value into the target; the base writes nothing.
  virtual void Apply(float dt) {}

  void SetTarget(PNode* node) { m_target = node; }
  // Null once the target is deleted.
  PNode* GetTarget() const { return m_target.Get(); }
  bool IsEnabled() const { return m_enabled != 0; }
  void SetEnabled(bool on) { m_enabled = on ? 1 : 0; }
  int GetMemSize() { return 0; }

 private:
  PNodeHandle<PNode> m_target;
  int m_enabled = 1;
};

// One attribute of a map's table: its name and how a bound value is written into the target
// (the target is of the map's target class when the writer runs).
struct PIMapRow {
  const char* name;
  void (*write)(PNode& target, PValuePtr& value);
};

// Binds the value pointer to the row of that name (compared ignoring case); false when no row
// has the name.
bool PIMapBindRow(const PIMapRow* rows, int count, PValuePtr** slots, const char* name,
                  PValuePtr* value);
// Every bound row, in table order, into a target of that type; nothing for another target.
void PIMapWriteRows(const PIMapRow* rows, int count, PValuePtr* const* slots, PNode* target,
                    int targetType);

// Declares a map's own table of rows, its slots and its two operations (defined by
// PIMAP_ROWS_DEFINE): own names bind first, then the base map's; Apply writes the own rows in
// table order, then runs the base map's Apply.
#define PIMAP_ROWS(Count)                                          \
 public:                                                           \
  static constexpr int kRowCount = Count;                          \
  static const PIMapRow kRows[Count];                              \
  void BindAttribute(const char* name, PValuePtr* value) override; \
  void Apply(float dt) override;                                   \
  PValuePtr* GetOwnBound(int row) const { return m_rows[row]; }    \
                                                                   \
 private:                                                          \
  PValuePtr* m_rows[Count] = {};                                   \
                                                                   \
 public:

#define PIMAP_ROWS_DEFINE(Map, TargetClass)                                       \
  void Map::BindAttribute(const char* name, PValuePtr* value) {                   \
    if (!PIMapBindRow(kRows, kRowCount, m_rows, name, value)) {                   \
      UpperClass::BindAttribute(name, value);                                     \
    }                                                                             \
  }                                                                               \
  void Map::Apply(float dt) {                                                     \
    PIMapWriteRows(kRows, kRowCount, m_rows, GetTarget(), TargetClass::s_typeId); \
    UpperClass::Apply(dt);                                                        \
  }

// The behaviour's map: "Active" (bool) through the behaviour's SetActive.
class PIMapBehaviour : public PIMap {
  PNODE_CLASS(PIMapBehaviour, PIMap)
  PIMAP_ROWS(1)
};

// The entity's map: the behaviour's, with no attribute of its own.
class PIMapEntity : public PIMapBehaviour {
  PNODE_CLASS(PIMapEntity, PIMapBehaviour)
};

// Makes the input maps of the node types a module knows.
class PIMapCreato {
 public:
  virtual ~PIMapCreato() = default;
  // A new map for nodes of exactly that type id, or null.
  virtual PIMap* CreateMap(int typeId) = 0;
};

// The registered map creators, in registration order (not owned).
class PInputMapperMaster {
 public:
  void Add(PIMapCreato* creator);
  // Takes a creator off the list (tests and module shutdown).
  void Remove(PIMapCreato* creator);
  // The map of the most derived type of the node's chain that a creator knows (earlier
  // creators first for one type), with the node as target; null when none knows any.
  PIMap* CreateMapFor(PNode* node);
  int GetCreatorCount() const { return m_count; }

 private:
  static constexpr int kMaxCreators = 16;
  PIMapCreato* m_creators[kMaxCreators] = {};
  int m_count = 0;
};

PInputMapperMaster* GetInputMapperMaster();

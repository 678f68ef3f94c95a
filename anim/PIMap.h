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

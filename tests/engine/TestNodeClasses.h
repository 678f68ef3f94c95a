#pragma once
// Small node classes that exercise every form of the class description.
#include "core/PArray.h"
#include "core/PStdArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "core/PQuat.h"
#include "core/PVector.h"
#include "engine/PNode.h"

class PTestLeaf;

// Data members of every attribute kind, set and read in place.
class PTestBase : public PNode {
  PNODE_CLASS(PTestBase, PNode)
 public:
  PTestBase() = default;
  ~PTestBase() override { m_nodes.DeleteAll(); }

  float m_speed = 1.5f;
  int m_count = 3;
  bool m_flag = false;  // not 32 bits: read through the bool scratch
  int m_switch = 0;     // a 32-bit bool
  PString m_label;
  PVec3 m_position{1.0f, 2.0f, 3.0f};
  PVec4 m_color{0.1f, 0.2f, 0.3f, 0.4f};
  PQuat m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
  PStdArray<int> m_ints;
  PStdArray<float> m_floats;
  StringArray m_strings;
  PArray<PNode> m_nodes;
  PTestLeaf* m_partner = nullptr;
};

// Accessor functions: computed gets, setters with conversions, lambdas, a typed node list.
class PTestLeaf : public PTestBase {
  PNODE_CLASS(PTestLeaf, PTestBase)
 public:
  int GetLevel() const { return m_level; }
  void SetLevel(int level) { m_level = level; }
  float GetRatio() const { return m_ratio; }
  void SetRatio(double ratio) { m_ratio = float(ratio); }
  bool IsOpen() const { return m_open; }
  void SetOpen(bool open) { m_open = open; }
  const char* GetTitle() const { return m_title.c_str(); }
  void SetTitle(const PString& title) { m_title = title; }
  PVec3 GetOffset() const { return m_offset; }
  void SetOffset(const PVec3& offset) { m_offset = offset; }
  PBaseArray<PTestLeaf>& GetFriends() { return m_friends; }
  void AddFriend(PTestLeaf* leaf) { m_friends.Add(leaf); }
  PTestLeaf* GetFirstFriend() { return m_friends.IsEmpty() ? nullptr : m_friends.GetAt(0); }

  int m_level = 7;
  float m_ratio = 0.25f;
  bool m_open = false;
  PString m_title;
  PVec3 m_offset{};
  PBaseArray<PTestLeaf> m_friends;
  int m_secret = 0;  // reached through lambdas only
};

// Ends its chain itself and repeats PNode's Name case.
class PTestOwnName : public PTestBase {
  PNODE_CLASS(PTestOwnName, PTestBase)
};

// Ends its chain with no row at all: not even Name is known.
class PTestSilent : public PTestBase {
  PNODE_CLASS(PTestSilent, PTestBase)
};

// Set, get and type go to different classes; the list starts with PTestBase's.
class PTestSplit : public PTestLeaf {
  PNODE_CLASS(PTestSplit, PTestLeaf)
};

// Registered with create and is-of-type only.
class PTestMap : public PNode {
  PNODE_CLASS(PTestMap, PNode)
};

// Not created by the factory.
class PTestAbstract : public PNode {
  PNODE_CLASS(PTestAbstract, PNode)
 public:
  virtual void Run() = 0;
};

// Property rows: "Gain" (its attribute set refuses negative values, scripts set any),
// "Level" (listed, setter first in the script table), a script method between them and the
// script pair "Label" that is no attribute.
class PTestProperty : public PNode {
  PNODE_CLASS(PTestProperty, PNode)
 public:
  float GetGain() const { return m_gain; }
  void SetGain(float gain) { m_gain = gain; }
  int GetLevel() const { return m_level; }
  void SetLevel(int level) { m_level = level; }
  const char* GetLabel() const { return m_label.c_str(); }
  void SetLabel(const char* label) { m_label = label; }
  void Reset() { m_gain = 0.0f, m_level = 0; }

 private:
  float m_gain = 1.0f;
  int m_level = 0;
  PString m_label;
};

// Registers PNode and the test classes in a fresh factory; returns false on any failure.
bool RegisterTestClasses();

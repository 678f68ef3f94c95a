#pragma once
// Node classes for the node-record fuzz target and its seed tool: one with a listed row of
// every block layout, and a subclass, registered in a fresh factory.
#include "core/PArray.h"
#include "core/PStdArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "core/PQuat.h"
#include "core/PVector.h"
#include "engine/PNode.h"

class PFuzzRecord : public PNode {
  PNODE_CLASS(PFuzzRecord, PNode)
 public:
  ~PFuzzRecord() override { m_nodes.DeleteAll(); }
  float m_float = 0.0f;
  int m_int = 0;
  int m_bool = 0;
  PString m_text;
  PVec3 m_vec3{};
  PVec4 m_color{};
  PQuat m_quat{};
  PStdArray<int> m_ints;
  PStdArray<float> m_floats;
  StringArray m_strings;
  PArray<PNode> m_nodes;
};

class PFuzzChild : public PFuzzRecord {
  PNODE_CLASS(PFuzzChild, PFuzzRecord)
 public:
  PFuzzChild() { m_owned = new PFuzzRecord(); }
  ~PFuzzChild() override { delete m_owned; }
  PFuzzRecord* m_owned;  // a node reference read in place
};

void RegisterFuzzNodeClasses();

#pragma once
// The binding runtime shared by every binding set: the registry of flattened method tables by
// type id, the module method list that becomes the module "torva", and the script objects
// that stand for nodes. Filled at start-up, before the interpreter starts; read-only after.
// Main thread only.
#include "engine/script/PScriptTypes.h"

class PNode;
struct PNodeClassInfo;
struct PScriptRow;

// A class's method table: its own rows first, then each upper type's, ending with PNode's.
struct PScriptMethodTable {
  const PScriptRow* const* rows;
  int count;
};

// A module function: (module, argument tuple) -> new reference, or null with an error set.
using PScriptFunction = PyObject* (*)(PyObject* self, PyObject* args);

class PScriptBinding {
 public:
  static constexpr int kMaxTypes = 512;
  static constexpr int kMaxModuleRows = 3000;

  // Stores the table under the id (ids outside 1..kMaxTypes-1 are refused with a log line).
  static void SetTypeMethodTable(int typeId, const PScriptMethodTable* table);
  static const PScriptMethodTable* GetTypeMethodTable(int typeId);
  // Appends {copy of name, function, flags}; a null name appends the terminating row. False
  // (logged) when the list is full.
  static bool AddModuleFunction(const char* name, PScriptFunction function, int flags);
  static int GetModuleFunctionCount();
  static const char* GetModuleFunctionName(int index);
  static PScriptFunction GetModuleFunction(int index);

  // One binding set, the layout every set follows: for each class name of the set in order,
  // "Create<Class>" and "Get<Class>Type" (not for PNode, nor for reserved "Unknown" slots);
  // then for each built class (classes, any order) the flattened table under its id, in the
  // set's order. firstId is the id of names[0].
  static void RegisterSet(const char* const* names, int count, int firstId,
                          const PNodeClassInfo& (*const* classes)(), int classCount);
  // The flattened table of a described class (own rows, then the upper types' rows, up to an
  // end-of-chain row). The table lives until ResetRegistrations.
  static const PScriptMethodTable* MakeTable(const PNodeClassInfo& info);

  // Handles on nodes of this type (whatever script type they have) raise a ReferenceError
  // when used after the node was deleted, in place of answering None.
  static void SetStaleHandlesRaise(int typeId);

  // Forgets every table and module row (registration runs again; tests). The module, once
  // made, keeps its own copy of the list.
  static void ResetRegistrations();
};

// Script objects of nodes. A handle keeps the node's pointer and serial: once the node is
// deleted it reads null and answers None to every attribute, or raises a ReferenceError for
// the types of SetStaleHandlesRaise.
// A new handle of the script type of typeId on node (null node included); null with an error
// set only when the type cannot be made.
PyObject* PScriptWrapNode(PNode* node, int typeId);
// None for a null node, else PScriptWrapNode.
PyObject* PScriptWrapNodeOrNone(PNode* node, int typeId);
// Whether the object is a node handle of any node script type.
bool PScriptIsNode(PyObject* object);
// The node of a handle, null for a deleted node or another object.
PNode* PScriptGetNode(PyObject* object);
// Converts a node argument: None gives null, a handle its node (null when deleted); another
// object sets a TypeError naming the function and position and answers false.
bool PScriptNodeArgument(PyObject* object, const char* function, int position, PNode*& node);
// The shared attribute lookup of every node script type.
PyObject* NodeGetAttr(PyObject* object, PyObject* name);

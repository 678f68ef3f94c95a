#pragma once

// Type codes of node attributes, shared by the attribute tables, XML node files, scripts
// and the editor. The value behind a get pointer and the value that set reads:
//   FLOAT       one float                  FLOAT3      three floats x, y, z
//   FLOAT4      colour: red, green, blue, alpha      QUATERNION  x, y, z, w
//   INT         int32                      BOOL        int32, 0 false, nonzero true
//   STRING      the characters themselves (zero-terminated)
//   INT_LIST    get: the PStdArray<int>; set: one int32, appended
//   STRING_LIST get: the PStringArray;    set: one text, appended
//   FLOAT_LIST  get: the PStdArray<float>; set: one float, appended
//   NODE_LIST   get: the node array;       set: the node itself, appended
//   NODE        get: the node itself;      set: the node itself
//   UNKNOWN     the name is not an attribute of the class
// FLOAT4X4 and TEXTURE are used by user attributes only.
enum PAttributeType : int {
  ATTRTYPE_FLOAT = 0,
  ATTRTYPE_FLOAT3 = 1,
  ATTRTYPE_FLOAT4 = 2,
  ATTRTYPE_FLOAT4X4 = 3,
  ATTRTYPE_TEXTURE = 4,
  ATTRTYPE_INT = 5,
  ATTRTYPE_BOOL = 6,
  ATTRTYPE_STRING = 7,
  ATTRTYPE_QUATERNION = 8,
  ATTRTYPE_INT_LIST = 9,
  ATTRTYPE_STRING_LIST = 10,
  ATTRTYPE_FLOAT_LIST = 11,
  ATTRTYPE_NODE_LIST = 12,
  ATTRTYPE_NODE = 14,
  ATTRTYPE_UNKNOWN = 1000,
};

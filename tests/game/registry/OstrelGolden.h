#pragma once
#include <string>
#include <vector>

#include "support/ClassGolden.h"

// The game's class table and its attribute tables, as transcribed in tests/data/registry.
namespace ostrelgolden {

using classgolden::AttributeRow;
using classgolden::ClassRow;

inline std::vector<ClassRow> Classes() { return classgolden::Classes("ostrel.tsv", 142); }

inline std::vector<AttributeRow> AttributesOf(const std::string& className) {
  return classgolden::AttributesOf("ostrel_attributes.tsv", className);
}

}  // namespace ostrelgolden

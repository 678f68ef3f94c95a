#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestEnv.h"

// The game's class table and its attribute tables, as transcribed in tests/data/registry.
namespace ostrelgolden {

struct ClassRow {
  int id = 0;
  std::string className;
  std::string upper;
  int enumerated = 0;
  std::string block;  // "<bytes> + ..." for a fresh node: the leading number
};

struct AttributeRow {
  std::string className;
  int index = -1;  // among the class's own enumerated ones; -1: by name only
  std::string name;
  int code = 0;
};

inline std::vector<std::vector<std::string>> ReadTable(const char* file) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(testenv::DataDir() + "/registry/" + file);
  EXPECT_TRUE(in.good()) << file;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string c; std::getline(fields, c, '\t');) {
      row.push_back(c);
    }
    rows.push_back(row);
  }
  return rows;
}

inline std::vector<ClassRow> Classes() {
  std::vector<ClassRow> out;
  for (const auto& r : ReadTable("ostrel.tsv")) {
    out.push_back({std::stoi(r[0]), r[1], r[2], std::stoi(r[3]), r[4]});
  }
  EXPECT_EQ(out.size(), 142u);
  return out;
}

inline std::vector<AttributeRow> Attributes() {
  std::vector<AttributeRow> out;
  for (const auto& r : ReadTable("ostrel_attributes.tsv")) {
    out.push_back({r[0], r[1] == "-" ? -1 : std::stoi(r[1].substr(1)), r[2], std::stoi(r[3])});
  }
  return out;
}

inline std::vector<AttributeRow> AttributesOf(const std::string& className) {
  std::vector<AttributeRow> out;
  for (const AttributeRow& row : Attributes()) {
    if (row.className == className) {
      out.push_back(row);
    }
  }
  return out;
}

// Every class of the game's list is built.
inline bool NotBuilt(const std::string&) { return false; }

}  // namespace ostrelgolden

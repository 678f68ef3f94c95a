// Every node the factory creates starts from its class's initial values alone: the factory
// default-initialises, so a member that a constructor leaves unset would read whatever the heap
// held before. The test dumps every creatable class (its record, every attribute row of its
// chain and what its script getters answer) in two child processes whose fresh heap blocks
// AddressSanitizer fills with 0x00 and with 0xff, and names each class whose two dumps differ.
// A member that none of these shows is out of its reach.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/stream/PStream.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNode.h"
#include "engine/PNodeDescription.h"
#include "engine/script/PScriptRow.h"
#include "editor/EditorEntry.h"
#include "game/registry/OstrelTypes.h"
#include "game/master/GameMasterEntry.h"
#include "registry/RegisterTypes.h"
#include "registry/RegistryEntry.h"
#include "support/TestEnv.h"

extern char** environ;

namespace {

// Set in a child: the file it writes its dump to.
constexpr const char kDumpVariable[] = "KORVANTA_FRESH_NODE_DUMP";

// Every module's table of built classes. A module that binds classes joins this list; the
// test fails for a created class that none of them describes.
std::vector<PModuleClasses> BuiltModules() {
  return {GetEngineClasses(),     GetEngineImportMaps(),  GetPhysicsClasses(),
          GetPhysicsImportMaps(), GetGameModuleClasses(), GetCementClasses(),
          GetOstrelClasses(),     GetOstrelImportMaps()};
}

void AppendHex(std::string& out, const std::uint8_t* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
}

// The text as one line: bytes outside printable ASCII (and the backslash) as \xHH.
void AppendText(std::string& out, const char* text) {
  out += '"';
  for (const char* c = text; *c != '\0'; ++c) {
    const auto b = static_cast<std::uint8_t>(*c);
    if (b < 0x20 || b >= 0x7f || b == '\\' || b == '"') {
      out += "\\x";
      AppendHex(out, &b, 1);
    } else {
      out += *c;
    }
  }
  out += '"';
}

// Floats by their bits, so that every stored bit counts.
void AppendFloats(std::string& out, const void* values, int n) {
  for (int i = 0; i < n; ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, static_cast<const float*>(values) + i, 4);
    char text[16];
    std::snprintf(text, sizeof text, "%s%08x", i > 0 ? " " : "", bits);
    out += text;
  }
}

std::vector<std::uint8_t> Record(PNode* node) {
  PStream out;
  out.OpenWriteMemory();
  node->WriteToStream(&out);
  std::vector<std::uint8_t> bytes(out.GetMemory().data,
                                  out.GetMemory().data + out.GetMemory().size);
  out.Close();
  return bytes;
}

void AppendRecord(std::string& out, PNode* node) {
  const std::vector<std::uint8_t> bytes = Record(node);
  AppendHex(out, bytes.data(), bytes.size());
}

// A referenced node: its class, name and record.
void AppendNode(std::string& out, PNode* node) {
  if (node == nullptr) {
    out += "null";
    return;
  }
  out += node->GetTypeName();
  out += ' ';
  AppendText(out, node->GetName());
  out += ' ';
  AppendRecord(out, node);
}

// One element of a list row, as the row's list operations hand it out.
void AppendElement(std::string& out, int type, const void* element) {
  switch (type) {
    case ATTRTYPE_INT_LIST:
      out += std::to_string(*static_cast<const int*>(element));
      break;
    case ATTRTYPE_FLOAT_LIST:
      AppendFloats(out, element, 1);
      break;
    case ATTRTYPE_STRING_LIST:
      AppendText(out, static_cast<const char*>(element));
      break;
    default:
      AppendNode(out, static_cast<PNode*>(const_cast<void*>(element)));
      break;
  }
}

// The value a row's get gives for the node, in the layout of the row's type code.
void AppendValue(std::string& out, const PAttrRow& row, PNode* node) {
  const void* value = row.get(node);
  if (value == nullptr) {
    out += "null";
    return;
  }
  switch (row.type) {
    case ATTRTYPE_FLOAT:
      AppendFloats(out, value, 1);
      return;
    case ATTRTYPE_FLOAT3:
      AppendFloats(out, value, 3);
      return;
    case ATTRTYPE_FLOAT4:
    case ATTRTYPE_QUATERNION:
      AppendFloats(out, value, 4);
      return;
    case ATTRTYPE_INT:
    case ATTRTYPE_BOOL:
      out += std::to_string(*static_cast<const int*>(value));
      return;
    case ATTRTYPE_STRING:
      AppendText(out, static_cast<const char*>(value));
      return;
    case ATTRTYPE_NODE:
      AppendNode(out, static_cast<PNode*>(const_cast<void*>(value)));
      return;
    case ATTRTYPE_INT_LIST:
    case ATTRTYPE_FLOAT_LIST:
    case ATTRTYPE_STRING_LIST:
    case ATTRTYPE_NODE_LIST: {
      if (row.list == nullptr) {
        out += "list without operations";
        return;
      }
      const int count = row.list->count(value);
      out += '[' + std::to_string(count) + ']';
      for (int i = 0; i < count; ++i) {
        out += ' ';
        AppendElement(out, row.type, row.list->at(value, i));
      }
      return;
    }
    default:
      out += "type " + std::to_string(row.type);
      return;
  }
}

// What a script method answered.
void AppendResult(std::string& out, const PScriptResult& result) {
  switch (result.kind) {
    case PScriptResult::kOne:
      out += "1";
      return;
    case PScriptResult::kNone:
      out += "None";
      return;
    case PScriptResult::kInt:
      out += std::to_string(result.i);
      return;
    case PScriptResult::kFloat:
      AppendFloats(out, &result.f, 1);
      return;
    case PScriptResult::kString:
      if (result.s == nullptr) {
        out += "None";
      } else {
        AppendText(out, result.s);
      }
      return;
    case PScriptResult::kNode:
      AppendNode(out, result.node);
      return;
    case PScriptResult::kNodeArray: {
      if (result.array == nullptr) {
        out += "None";
        return;
      }
      const int count = result.ops->count(result.array);
      out += '[' + std::to_string(count) + ']';
      for (int i = 0; i < count; ++i) {
        out += ' ';
        AppendNode(out, result.ops->get(result.array, i));
      }
      return;
    }
    case PScriptResult::kStringArray: {
      if (result.array == nullptr) {
        out += "None";
        return;
      }
      const auto& list = *static_cast<const PStringArray*>(result.array);
      out += '[' + std::to_string(list.GetCount()) + ']';
      for (int i = 0; i < list.GetCount(); ++i) {
        out += ' ';
        AppendText(out, list[i].c_str());
      }
      return;
    }
    case PScriptResult::kVec3:
      AppendFloats(out, result.v, 3);
      return;
    case PScriptResult::kQuat:
    case PScriptResult::kColor:
      AppendFloats(out, result.v, 4);
      return;
    default:
      out += "kind " + std::to_string(int(result.kind));
      return;
  }
}

// A script method that only reads: no arguments and a name that asks.
bool IsScriptGetter(const PScriptRow& row) {
  if (row.call == nullptr || row.argumentCount != 0) {
    return false;
  }
  for (const char* prefix : {"Get", "Is", "Has"}) {
    if (std::strncmp(row.name, prefix, std::strlen(prefix)) == 0) {
      return true;
    }
  }
  return false;
}

// One line "script <class>.<method> <result>" for each script getter of the node's method
// table: the class's own rows, then those of its script upper types up to an end of the chain.
void AppendScriptGetters(std::string& out, const PNodeClassInfo* info, PNode* node) {
  for (const PNodeClassInfo* c = info; c != nullptr;
       c = c->scriptUpper != nullptr ? &c->scriptUpper() : nullptr) {
    int i = 0;
    for (; i < c->scriptRowCount && c->scriptRows[i].name != nullptr; ++i) {
      const PScriptRow& row = c->scriptRows[i];
      if (!IsScriptGetter(row)) {
        continue;
      }
      PScriptResult result;
      row.call(node, nullptr, result);
      out += "script ";
      out += c->className;
      out += '.';
      out += row.name;
      out += ' ';
      AppendResult(out, result);
      out += '\n';
    }
    if (i < c->scriptRowCount) {
      return;
    }
  }
}

// The dump of every class the factory creates, by id: "class <name>", "record <hex>", then one
// line "<class>.<row> <value>" for each readable row of the class and its upper types, then
// what its script getters answer.
std::string DumpFreshNodes() {
  std::map<int, const PNodeClassInfo*> infos;
  for (const PModuleClasses& module : BuiltModules()) {
    for (int i = 0; i < module.count; ++i) {
      const PNodeClassInfo& info = module.classes[i]();
      infos[*info.typeId] = &info;
    }
  }
  PNodeFactory& factory = *GetNodeFactory();
  std::string out;
  for (int id = 1; id <= factory.GetTypeCount(); ++id) {
    PNode* node = factory.CreateNode(id);
    if (node == nullptr) {
      continue;
    }
    out += "class ";
    out += GetTypeNameById(id);
    out += "\nrecord ";
    AppendRecord(out, node);
    out += '\n';
    auto found = infos.find(id);
    if (found == infos.end()) {
      out += "described by no module of the test\n";
    }
    for (const PNodeClassInfo* info = found != infos.end() ? found->second : nullptr;
         info != nullptr; info = info->upper != nullptr ? &info->upper() : nullptr) {
      for (int r = 0; r < info->rowCount; ++r) {
        const PAttrRow& row = info->rows[r];
        if (row.get == nullptr) {
          continue;
        }
        out += info->className;
        out += '.';
        out += row.name;
        out += ' ';
        AppendValue(out, row, node);
        out += '\n';
      }
    }
    if (found != infos.end()) {
      AppendScriptGetters(out, found->second, node);
    }
    delete node;
  }
  return out;
}

// A dump as class name -> its lines, in class order.
struct ClassDump {
  std::string name;
  std::vector<std::string> lines;
};

std::vector<ClassDump> ParseDump(const std::string& text) {
  std::vector<ClassDump> classes;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("class ", 0) == 0) {
      classes.push_back({line.substr(6), {}});
    } else if (!classes.empty()) {
      classes.back().lines.push_back(line);
    }
  }
  return classes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// How two record lines differ: the first byte offset whose bytes differ.
std::string RecordDifference(const std::string& a, const std::string& b) {
  const std::string prefix = "record ";
  const std::string x = a.substr(prefix.size());
  const std::string y = b.substr(prefix.size());
  std::size_t i = 0;
  while (i + 1 < x.size() && i + 1 < y.size() && x.compare(i, 2, y, i, 2) == 0) {
    i += 2;
  }
  std::ostringstream text;
  text << "record byte " << i / 2 << " (of " << x.size() / 2 << " and " << y.size() / 2
       << " bytes): 0x" << x.substr(i, 2) << " vs 0x" << y.substr(i, 2);
  return text.str();
}

// Starts this test in a child that writes its dump to path, with fresh heap blocks filled with
// fill; stdout goes nowhere. The child's process id, or -1.
pid_t StartChild(const std::string& path, int fill) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Every block, however large, is filled; leaks are the parent's to report.
  const std::string options = std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                              ":malloc_fill_byte=" + std::to_string(fill) +
                              ":max_malloc_fill_size=268435456:detect_leaks=0";
  const std::string dump = std::string(kDumpVariable) + "=" + path;
  // The test's own settings (filter, shards, output files) stay with the parent.
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0 && std::strncmp(*e, "GTEST_", 6) != 0) {
      env.push_back(*e);
    }
  }
  env.push_back(const_cast<char*>(options.c_str()));
  env.push_back(const_cast<char*>(dump.c_str()));
  env.push_back(nullptr);
  char exe[] = "/proc/self/exe";
  char brief[] = "--gtest_brief=1";
  char* argv[] = {exe, const_cast<char*>(filter.c_str()), brief, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe, &actions, nullptr, argv, env.data()) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The child's exit status, or -1 when it did not exit normally.
int WaitChild(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

TEST(FreshNodeTest, NoNodeDependsOnWhatTheHeapHeldBefore) {
  GetNodeFactory()->Reset();
  const SEntry* const entries[] = {&RegistryEntry(), &EditorEntry(), &GameMasterEntry()};
  RegisterEntryClasses(entries);
  if (const char* path = std::getenv(kDumpVariable)) {
    std::ofstream(path, std::ios::binary) << DumpFreshNodes();
    return;
  }
#if !KORVANTA_ASAN
  GTEST_SKIP() << "needs AddressSanitizer's fill of fresh heap blocks (the sanitizer build)";
#endif
  const std::string dir = testenv::FreshDir();
  const int fills[2] = {0x00, 0xff};
  std::string paths[2];
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    paths[i] = dir + "/fill" + std::to_string(fills[i]) + ".txt";
    children[i] = StartChild(paths[i], fills[i]);
  }
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(WaitChild(children[i]), 0) << "the child with heap fill " << fills[i];
  }
  const std::vector<ClassDump> zero = ParseDump(ReadFile(paths[0]));
  const std::vector<ClassDump> ones = ParseDump(ReadFile(paths[1]));

  // Both children dumped every class this process creates.
  int creatable = 0;
  for (int id = 1; id <= GetNodeFactory()->GetTypeCount(); ++id) {
    if (PNode* node = GetNodeFactory()->CreateNode(id)) {
      ++creatable;
      delete node;
    }
  }
  ASSERT_GT(creatable, 0);
  ASSERT_EQ(int(zero.size()), creatable);
  ASSERT_EQ(int(ones.size()), creatable);

  for (int c = 0; c < creatable; ++c) {
    const ClassDump& a = zero[c];
    const ClassDump& b = ones[c];
    ASSERT_EQ(a.name, b.name);
    if (a.lines.size() != b.lines.size()) {
      ADD_FAILURE() << a.name << " reads the heap's earlier contents: " << a.lines.size()
                    << " lines of dump (heap 0x00) vs " << b.lines.size() << " (heap 0xff)";
      continue;
    }
    for (std::size_t l = 0; l < a.lines.size(); ++l) {
      EXPECT_NE(a.lines[l], "described by no module of the test")
          << a.name << ": add its module's table of built classes to BuiltModules";
      if (a.lines[l] == b.lines[l]) {
        continue;
      }
      if (l == 0) {
        ADD_FAILURE() << a.name << " reads the heap's earlier contents: "
                      << RecordDifference(a.lines[l], b.lines[l]);
      } else {
        ADD_FAILURE() << a.name << " reads the heap's earlier contents: " << a.lines[l]
                      << " (heap 0x00) vs " << b.lines[l] << " (heap 0xff)";
      }
    }
  }
}

}  // namespace

// qmrbuild <rules source> <module.qmr> [<built-in copy .cpp>]
// Packs the crash report's instruction rules into a rule module, and optionally writes the
// same bytes as the program's built-in copy. Same bytes on every run.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/qmrbuild/QmrRules.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qmrbuild <rules> <module.qmr> [<copy.cpp>]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "qmrbuild: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  SQmrSource source;
  std::string error;
  if (!ParseQmrSource(text.str(), &source, &error)) {
    std::fprintf(stderr, "qmrbuild: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::vector<uint8_t> module = PackQmrModule(source);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(module.data()), static_cast<long>(module.size()));
  if (!out) {
    std::fprintf(stderr, "qmrbuild: cannot write %s\n", argv[2]);
    return 1;
  }
  if (argc > 3) {
    std::ofstream copy(argv[3], std::ios::trunc);
    copy << "// Written by qmrbuild from the crash rules source.\n"
         << "#include \"core/crash/BuiltinRuleModule.h\"\n\n"
         << "extern const unsigned char kBuiltinRuleModule[] = {";
    for (size_t i = 0; i < module.size(); ++i) {
      copy << (i % 16 == 0 ? "\n    " : " ") << static_cast<int>(module[i]) << ",";
    }
    copy << "\n};\nextern const unsigned long kBuiltinRuleModuleSize = " << module.size() << ";\n";
    if (!copy) {
      std::fprintf(stderr, "qmrbuild: cannot write %s\n", argv[3]);
      return 1;
    }
  }
  return 0;
}

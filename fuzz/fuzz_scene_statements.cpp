// Scene files are outside input: any bytes must load as statements into a group, or end the
// load, without reading out of bounds or losing a node (animation statements included).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzImport.h"
#include "FuzzLoosePack.h"
#include "engine/IScriptHost.h"
#include "scene/import/PSceneLoader.h"

namespace {

void Check(bool condition) { FuzzCheck(condition); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) {
    return 0;
  }
  FuzzLoosePack();
  RegisterImportFuzzClasses();
  static const int fd = ::memfd_create("fuzz-scene", 0);
  Check(fd >= 0);
  Check(::ftruncate(fd, 0) == 0 && ::pwrite(fd, data, size, 0) == ssize_t(size));
  // The loader adds ".pra" to the base; a link of that name points at the bytes.
  static const std::string path = [] {
    char dir[] = "/tmp/fuzz-scene-file-XXXXXX";
    Check(::mkdtemp(dir) != nullptr);
    std::string base = std::string(dir) + "/scene";
    char target[64];
    std::snprintf(target, sizeof target, "/proc/self/fd/%d", fd);
    Check(::symlink(target, (base + ".pra").c_str()) == 0);
    return base;
  }();
  PScriptTrustScope untrusted(false);
  PNodeCreateFilterScope placed(&AdmitPlacedClass);
  PGroup* group = PGroup::CreateNamed("fuzz");
  Check(LoadSceneFile(path.c_str(), nullptr, group, "") == 1);
  group->FinalCleanup();
  delete group;
  return 0;
}

#include "core/Version.h"

#include <cstdio>

int main(int, char**) {
  std::printf("Korvanta %s\n", TorvaVersion());
  return 0;
}

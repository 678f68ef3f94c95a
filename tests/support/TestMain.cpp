#include <gtest/gtest.h>

// The sanitizer runtime's __tls_get_addr hook takes a dynamic TLS block that happens to start
// 16 bytes into a page for one with an old glibc header and reads a length from before it; the
// leak check at exit then scans that range and dies. Dynamic TLS belongs to libraries opened
// at run time (the GL driver), whose blocks the leak check need not see.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

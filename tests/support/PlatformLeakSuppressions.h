#pragma once

// LeakSanitizer suppressions for what SDL, D-Bus, udev, ALSA, Mesa and LLVM keep allocated until the
// process ends, in the suppressions format (one "leak:<module>" per line). A test executable
// that opens SDL or a GL window returns it from __lsan_default_suppressions; a test that starts
// the game hands it over in a file (LSAN_OPTIONS=suppressions=...).
inline const char* PlatformLeakSuppressions() {
  return "leak:libLLVM\nleak:libgallium\nleak:swrast_dri\nleak:libEGL_mesa\nleak:libGLX_mesa\nleak:"
         "dri\n"
         "leak:libglapi\nleak:libSDL2\nleak:libdbus\nleak:libudev\nleak:libasound\n";
}

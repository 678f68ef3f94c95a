#include "platform/os/OsGLWindow.h"

#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Without a display server the window is refused with a message that says so, instead of SDL
// quietly drawing into a driver that shows nothing.
TEST(OsGLWindow, NoDisplayIsRefused) {
  testenv::ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
  testenv::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  for (const char* display : {static_cast<const char*>(nullptr), ":987"}) {
    testenv::ScopedEnv x11("DISPLAY", display);
    OsGLWindowDesc desc;
    desc.title = "test";
    desc.width = 64;
    desc.height = 64;
    EXPECT_FALSE(OsCreateGLWindow(desc)) << (display ? display : "unset");
    EXPECT_NE(std::string(OsGLLastError()).find("no display"), std::string::npos)
        << OsGLLastError();
    EXPECT_FALSE(OsHasGLWindow());
  }
}

}  // namespace

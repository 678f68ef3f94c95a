/*
 * The fallback screenshot writer: it ignores the pixels, logs the path and returns 0, meaning
 * failure.
 */
#include "render/device/IDeviceTextures.h"

#include "core/CLogFile.h"

int PNullDeviceTextures::WriteScreenshot(const char* path, const uint8_t*, int, int, int, int) {
  CLogFile::Printf(g_pLogFile, 0, "SaveScreenshot: no image writer for %s", path);
  return 0;
}

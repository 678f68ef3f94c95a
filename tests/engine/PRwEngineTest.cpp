/*
 * Stores values in the settings node, starts the engine entry and reads them back through the
 * installed RwEngine layer, then stops the entry and finds the default layer in place again.
 */
#include "engine/PRwEngine.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/PConsolePrint.h"
#include "engine/PSettings.h"
#include "render/rw/IRwEngine.h"
#include "engine/EngineEntry.h"

namespace {

std::string g_console;

TEST(PRwEngine, TheLayerReadsTheSettingsAndPrintsToTheConsole) {
  PSettings* settings = GetSettings();
  settings->SetPlatformTarget(1);
  settings->SetFileNameSuffix("hd");
  SetConsolePrint([](const char* text) { g_console += text; });
  StartEntry(EngineEntry());
  EXPECT_STREQ(RwEngine().FileNameSuffix(), "hd");
  EXPECT_EQ(RwEngine().PlatformTarget(), 1);
  RwEngine().ConsolePrint("line\n");
  EXPECT_EQ(g_console, "line\n");

  StopEntry(EngineEntry());
  EXPECT_TRUE(PInstalled<IRwEngine>::IsDefault());
  // Console hook and settings are process-wide, so both are put back for later tests.
  SetConsolePrint(nullptr);
  settings->ResetToDefaults();
}

}  // namespace

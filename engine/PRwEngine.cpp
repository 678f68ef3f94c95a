/*
 * Answers the Rw object layer from the settings node and passes its text to the script console,
 * through one stateless object for the whole process.
 */
#include "engine/PRwEngine.h"

#include "engine/PConsolePrint.h"
#include "engine/PSettings.h"
#include "render/rw/IRwEngine.h"

namespace {
class RwEngineServices : public IRwEngine {
 public:
  const char* FileNameSuffix() override { return GetSettings()->GetFileNameSuffix(); }
  int PlatformTarget() override { return GetSettings()->GetPlatformTarget(); }
  void ConsolePrint(const char* text) override { PConsolePrint(text); }
};
RwEngineServices g_services;
}  // namespace

IRwEngine& RwEngineProvider() { return g_services; }

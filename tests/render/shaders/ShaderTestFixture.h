#pragma once
#include <memory>
#include <string>

#include "core/CLogFile.h"
#include "render/device/RenderTestFixture.h"
#include "render/shaders/CShaderMaster.h"

#include "core/CResourcePack.h"

// A started render device with the shader library installed and started over the bundled
// shader sources, its cache in a fresh folder of its own (or the program's, m_sharedCache); the log at level 4
// (the render fakes' log).
class ShaderTest : public RenderDeviceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Shuts the library down and starts it again over the same cache folder (a second start).
  void Restart();
  std::string LogText() const;
  bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }

  std::string m_dir;
  std::string m_cacheDir;
  // Set by a fixture whose tests leave the cache alone: the program's tests then share one
  // cache folder, and only the first compiles the shaders (most of a test's time on llvmpipe
  // under the sanitizers).
  bool m_sharedCache = false;
  std::unique_ptr<CResourcePack> m_pack;
};

// Counts the runtime's program-stage binds (glUseProgramStages) on top of the recording loader,
// and makes the driver refuse every program binary on demand.
namespace shaderbinds {
void* Loader(const char* name);
int Count();
void RefuseBinaries(bool refuse);
void Reset();  // the count to 0, binaries accepted
}  // namespace shaderbinds

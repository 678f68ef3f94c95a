// Replay data files come from the user's save folder: any bytes must load or be refused
// without reading out of bounds, and a refused file leaves no records and no name behind.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/replay/PLevelReplay.h"
#include "engine/replay/PReplayData.h"
#include "engine/replay/PReplayRecorder.h"
#include "core/CResourcePack.h"
#include "core/CResourcePackWriter.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// The save folder: a fresh folder with an empty pack, so that the file functions reach it.
struct SaveFolder : IReplayShell {
  std::string folder;
  CResourcePack* pack = nullptr;
  SaveFolder() {
    char name[] = "/tmp/fuzz_replay_XXXXXX";
    Check(mkdtemp(name) != nullptr);
    folder = std::string(name) + "/";
    const std::string packPath = folder + "Torva.rsc";
    Check(CResourcePackWriter().Write(packPath));
    pack = new CResourcePack(packPath.c_str());
    SetReplayShell(this);
  }
  const char* GetSaveFolder() override { return folder.c_str(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SaveFolder save;
  std::ofstream(save.folder + "fuzz.prp", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<long>(size));
  PLevelReplay replay;
  PEventReplayRecorder first;
  PEventReplayRecorder second;
  replay.AddRecorder(&first);
  replay.AddRecorder(&second);
  if (replay.LoadReplay("fuzz")) {
    const int records = first.GetRecordCount() + second.GetRecordCount();
    Check(8 + static_cast<std::size_t>(records) * PEvent::kEmptyRecordSize <= size);
  } else {
    Check(replay.GetReplayFileName()[0] == 0);
    Check(first.GetRecordCount() == 0 && second.GetRecordCount() == 0);
  }
  return 0;
}
